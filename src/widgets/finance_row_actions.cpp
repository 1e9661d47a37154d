#include "widgets/finance_row_actions.h"

#include "services/finance/finance_document.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

QIcon _icon(const QString &name, bool settled)
{
    QPixmap image(QStringLiteral(":/assets/classic/%1.png").arg(name));
    image = image.scaled(15, 15, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (settled) {
        // A paid document: the open mark in one blue, its shape kept.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), BvLook::Colour::title);
    }
    return QIcon(image);
}

QToolButton *_button(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(15, 15));
    return button;
}

} // namespace

FinanceRowActions::FinanceRowActions(Row row, bool wide, bool printing, Action print, Action status, QWidget *parent)
    : QWidget(parent), _row(std::move(row))
{
    const bool document = financeNamesDocument(_row);
    setFixedWidth(document || wide ? 136 : 48);
    if (!document)
        return;

    const bool system = financeFlag(_row.value(u"Sistema"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addStretch(1);

    _status = _button(this, QStringLiteral("statusButton"));
    bool settled = false;
    if (system)
        _statusImage = QStringLiteral("prohibition");
    else if (financeFlag(_row.value(u"Anulado")))
        _statusImage = QStringLiteral("Marc");
    else {
        _statusImage = QStringLiteral("marc_green");
        settled = financeFlag(_row.value(u"Abatido"));
    }
    _status->setIcon(_icon(_statusImage, settled));
    if (settled)
        _statusImage += QStringLiteral("-settled");
    connect(_status, &QToolButton::clicked, this, [status] {
        if (status)
            status();
    });
    layout->addWidget(_status);

    if (printing) {
        _spinner = new BusyIndicator(BvLook::seed, 18, this);
        _spinner->setObjectName(QStringLiteral("printingSpinner"));
        layout->addWidget(_spinner);
    } else {
        _pdf = _button(this, QStringLiteral("pdfButton"));
        _pdfImage = system ? QStringLiteral("prohibition") : QStringLiteral("document-pdf");
        _pdf->setIcon(_icon(_pdfImage, false));
        _pdf->setEnabled(!system && print);
        connect(_pdf, &QToolButton::clicked, this, [print] {
            if (print)
                print();
        });
        layout->addWidget(_pdf);
    }
    FervText::build(this, [this] { _retranslate(); });
}

void FinanceRowActions::_retranslate()
{
    if (_status)
        _status->setToolTip(FervText::tr(QStringLiteral("Ver estado / anular")));
    if (_pdf)
        _pdf->setToolTip(FervText::tr(financeFlag(_row.value(u"Sistema")) ? QStringLiteral("Documento de sistema")
                                                                           : QStringLiteral("Ver documento (PDF)")));
}
