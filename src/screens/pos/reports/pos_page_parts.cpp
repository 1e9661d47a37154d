/*
 * Builds the widgets the pages have in common: a label, a top bar, a busy view and a failed-load
 * view. The widgets belong to the parent passed in, while the bar's layout has no owner until the
 * page installs it. The title and the error text start empty, for the caller to fill.
 */
#include "screens/pos/reports/pos_page_parts.h"

#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace PosPageParts {

QLabel *plainLabel(QWidget *parent, const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, parent);
    // Left to itself, QLabel guesses the format and would render text that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

Bar bar(QWidget *page)
{
    Bar parts{new QHBoxLayout, new QPushButton(page), new QLabel(page)};
    parts.back->setObjectName(QStringLiteral("pageBack"));
    parts.back->setIcon(ShippedIcon::icon(QStringLiteral("arrow-left")));
    // The stack is looked up at the click, so the bar can be built before the page is on one; with
    // none found the click does nothing.
    QObject::connect(parts.back, &QPushButton::clicked, page, [page] {
        if (PageStack *stack = PageStack::of(page))
            stack->pop(page);
    });
    QFont bold = parts.title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    parts.title->setFont(bold);
    parts.layout->addWidget(parts.back);
    parts.layout->addWidget(parts.title, 1);
    return parts;
}

QWidget *busyView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    auto *progress = new QProgressBar(view);
    // A minimum and maximum of 0 make Qt show a moving busy bar.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    layout->addStretch();
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

ErrorView errorView(QWidget *parent, std::function<void()> retry)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    auto *icon = new QLabel(view);
    icon->setPixmap(ShippedIcon::icon(QStringLiteral("error")).pixmap(48));
    ErrorView parts{view, plainLabel(view), bvButton({}, std::move(retry), false, view)};
    parts.text->setObjectName(QStringLiteral("pageError"));
    layout->addStretch();
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(parts.text);
    layout->addWidget(parts.retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    return parts;
}

} // namespace PosPageParts
