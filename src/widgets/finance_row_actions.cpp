/*
 * Works out from a finance row which status and PDF buttons its cell has, and what a click on them
 * does. The constructor settles the flags and image names once; buttons() turns them into drawable
 * cells and press() runs the matching action. pdfEnabled() is shared by both, so a button drawn as
 * disabled does not act either.
 */
#include "widgets/finance_row_actions.h"

#include "services/finance/finance_document.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// Made once per image: every row of a long list draws the same few.
const QIcon &_icon(const QString &name, bool settled)
{
    static QHash<QString, QIcon> icons;
    // The tinted variant has its own key, so it does not replace the plain icon of the same image.
    const QString key = settled ? name + QStringLiteral("-settled") : name;
    auto found = icons.find(key);
    if (found == icons.end()) {
        QPixmap image(QStringLiteral(":/assets/classic/%1.png").arg(name));
        image = image.scaled(15, 15, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (settled) {
            // A paid document: the open mark in one blue, its shape kept.
            QPainter painter(&image);
            // SourceIn keeps the image's transparency and replaces its colour, so the fill takes
            // the mark's shape instead of covering the square.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), BvLook::Colour::title);
        }
        found = icons.insert(key, QIcon(image));
    }
    // Refers into the cache, where a later insert can move entries: copy it before the next call.
    return *found;
}

} // namespace

FinanceRowActions::FinanceRowActions(Row row, bool wide, bool printing, Action print, Action status)
    : _row(std::move(row)), _wide(wide), _printing(printing), _print(std::move(print)), _status(std::move(status))
{
    _document = financeNamesDocument(_row);
    if (!_document)
        return;
    // The order decides: system wins over cancelled, and cancelled over settled. _settled is set
    // only in the last branch, so it goes with the "-settled" name alone.
    _system = financeFlag(_row.value(u"Sistema"));
    if (_system)
        _statusImage = QStringLiteral("prohibition");
    else if (financeFlag(_row.value(u"Anulado")))
        _statusImage = QStringLiteral("Marc");
    else {
        _settled = financeFlag(_row.value(u"Abatido"));
        _statusImage = _settled ? QStringLiteral("marc_green-settled") : QStringLiteral("marc_green");
    }
    if (!_printing)
        _pdfImage = _system ? QStringLiteral("prohibition") : QStringLiteral("document-pdf");
}

int FinanceRowActions::width() const
{
    // 48 applies only to a row that is neither wide nor names a document.
    return _document || _wide ? 136 : 48;
}

bool FinanceRowActions::pdfEnabled() const
{
    return _document && !_system && !_printing && bool(_print);
}

CellButtons FinanceRowActions::buttons() const
{
    if (!_document)
        return {};
    // The suffix is not part of the asset's name: "marc_green-settled" loads "marc_green", and the
    // flag passed to _icon() asks for the tint.
    const QString image = _settled ? _statusImage.chopped(int(qstrlen("-settled"))) : _statusImage;
    CellButton state{.name = QStringLiteral("statusButton"), .icon = _icon(image, _settled)};
    state.toolTip = FervText::tr(QStringLiteral("Ver estado / anular"));
    CellButton document{.name = QStringLiteral("pdfButton")};
    document.toolTip =
        FervText::tr(_system ? QStringLiteral("Documento de sistema") : QStringLiteral("Ver documento (PDF)"));
    document.busy = _printing;
    document.enabled = pdfEnabled();
    if (!_printing)
        document.icon = _icon(_pdfImage, false);
    // Same order as the Button enum, whose values press() compares with.
    return {state, document};
}

void FinanceRowActions::press(int button) const
{
    if (!_document)
        return;
    // The status action stays available while a print runs; any other button number does nothing.
    if (button == status && _status)
        _status();
    else if (button == pdf && pdfEnabled())
        _print();
}

CellButtonsDelegate::Layout FinanceRowActions::layout()
{
    return {.look = CellButtonsDelegate::Look::tool, .iconSize = QSize(15, 15), .spacing = 4, .margin = 0,
            .alignment = Qt::AlignRight};
}
