/*
 * Shows one of three stacked widgets, chosen by setHtml from the optional it keeps: the spinner
 * while that holds no value, the note when the text is empty or only whitespace, the browser
 * otherwise.
 */
#include "widgets/document_search_company_header.h"

#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/safe_text_browser.h"

#include <QLabel>
#include <QVBoxLayout>

DocumentSearchCompanyHeader::DocumentSearchCompanyHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("companyHeader"));
    setMinimumHeight(58);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _spinner = new BusyIndicator(BvLook::seed, 18, this);
    _note = new QLabel(this);
    _note->setTextFormat(Qt::PlainText);
    _browser = new SafeTextBrowser(this);
    _browser->setFrameShape(QFrame::NoFrame);
    _browser->setMaximumHeight(90);
    _spinner->setObjectName(QStringLiteral("company-header-loading"));
    _note->setObjectName(QStringLiteral("company-header-missing"));
    _browser->setObjectName(QStringLiteral("company-header-text"));
    layout->addWidget(_spinner, 0, Qt::AlignLeft);
    layout->addWidget(_note);
    layout->addWidget(_browser);
    FervText::build(this, [this] { _retranslate(); });
    // Begins in the waiting state; the three widgets must exist by now, as setHtml shows or hides
    // each.
    setHtml(std::nullopt);
}

void DocumentSearchCompanyHeader::setHtml(const std::optional<QString> &html)
{
    // Compared before _html is overwritten: "<p>A</p>" given twice in a row reaches the browser
    // once.
    const bool same = html == _html && _html.has_value();
    _html = html;
    _spinner->setVisible(!_html);
    _note->setVisible(_html && _html->trimmed().isEmpty());
    _browser->setVisible(_html && !_html->trimmed().isEmpty());
    if (!same && _html && !_html->trimmed().isEmpty())
        _browser->setAnswer(*_html);
}

bool DocumentSearchCompanyHeader::waiting() const
{
    return !_html.has_value();
}

QString DocumentSearchCompanyHeader::shownNote() const
{
    // Asked relative to this widget, so the note counts as shown even while the header or its
    // window is hidden.
    return _note->isVisibleTo(this) ? _note->text() : QString();
}

void DocumentSearchCompanyHeader::_retranslate()
{
    _note->setText(FervText::tr(QStringLiteral("Cabeçalho da empresa não recebido.")));
}
