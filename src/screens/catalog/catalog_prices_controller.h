#pragma once

#include "screens/catalog/catalog_line_controller.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>


// The price lines of one article: read, filtered, paged, and written one
// line at a time. A write counts only when the list read again bears it out
// in every value sent; the replies of the writes themselves are never read.
class CatalogPricesController : public CatalogLineController {
    Q_OBJECT
public:
    // (line or none, every line loaded, what was typed for it before) → the
    // editor's result, or none.
    using Editor = std::function<QCoro::Task<std::optional<Row>>(std::optional<Row>, RowList, std::optional<Row>)>;

    CatalogPricesController(CatalogService service, Editor editor, QObject *parent = nullptr);

    // The cells of a line, in column order.
    static QStringList cells(const Row &line);
    static const QStringList &columns();

    // True when a new list was taken.
    QCoro::Task<bool> refresh();
    // Adds (no line) or changes a line. Never throws.
    QCoro::Task<> edit(std::optional<Row> line);
    QCoro::Task<> remove(Row line);

protected:
    bool _passes(const Row &line, const QString &search) const override;
    QCoro::Task<bool> _reread() override { return refresh(); }

private:
    Editor _editor;
};
