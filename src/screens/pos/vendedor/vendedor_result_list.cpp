/*
 * Shows found customers as a column of tappable rows and emits the whole entity of the row tapped.
 * Each new list replaces all the rows, and an empty one leaves the column empty.
 */
#include "screens/pos/vendedor/vendedor_result_list.h"

#include "screens/pos/vendedor/vendedor_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace VendedorWidgets;

VendedorResultList::VendedorResultList(QWidget *parent) : QWidget(parent), _rows(new QVBoxLayout(this))
{
    _rows->setContentsMargins(0, 0, 0, 0);
}

void VendedorResultList::setResults(const QList<VendedorEntity> &results)
{
    // An unchanged list keeps its rows, so a refresh of the screen does not replace them under the
    // user's finger.
    if (_shown == results)
        return;
    _shown = results;
    // deleteLater: the tap that ran the choice may still be on a row's stack.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        // `takeAt` hands over the layout item, deleted below, but not its widget. That one is
        // hidden at once because it lives on until the event loop deletes it.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const VendedorEntity &entity : results) {
        // The entity is captured by copy, so the row does not depend on the list passed in.
        auto *row = new TapFrame([this, entity] { Q_EMIT chosen(entity); }, this);
        row->setObjectName(QStringLiteral("vendedorResult"));
        auto *line = new QHBoxLayout(row);
        line->addWidget(symbol(QStringLiteral("person"), 22, row));
        auto *texts = new QVBoxLayout;
        auto *name = text(row, 1.0, true);
        name->setText(entity.name);
        auto *detail = text(row, BvLook::FontSize::hint, false, BvLook::Colour::mutedText);
        detail->setText(entity.code + QStringLiteral(" · ") + entity.taxNumber);
        texts->addWidget(name);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        line->addWidget(symbol(QStringLiteral("chevron-right"), 20, row));
        _rows->addWidget(row);
    }
}
