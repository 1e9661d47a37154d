#pragma once

#include "screens/catalog/catalog_line_controller.h"
#include "services/catalog/catalog_line_editor.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The lines by which an article names other articles: its components, its
// compatibles and its industrialisation. Each line is identified by the
// linked article; a write counts only when the list read again bears it
// out: a new line of that article holding every value sent, the line
// holding them after a change, the line gone after a delete.
class CatalogLinksController : public CatalogLineController {
    Q_OBJECT
public:
    // (kind, line to change or none, the article's reference, what was typed
    // for it before) → the editor's result, or none.
    using Editor = std::function<QCoro::Task<std::optional<Row>>(CatalogLinkKind, std::optional<Row>, QString,
                                                                 std::optional<Row>)>;

    CatalogLinksController(CatalogLinkKind kind, CatalogService service, Editor editor, QObject *parent = nullptr);

    CatalogLinkKind kind() const { return _kind; }
    // Another kind empties the list and reads its own; the search, the page
    // size and the error stay.
    void setKind(CatalogLinkKind kind) { setShown(kind, _reference); }
    // The kind and the reference at once, so that only one list is read.
    void setShown(CatalogLinkKind kind, const QString &reference);

    // The field of the linked article's reference.
    static QString targetKey(CatalogLinkKind kind);
    static const CatalogLineForm &form(CatalogLinkKind kind);
    static QStringList columns(CatalogLinkKind kind);
    static QStringList cells(CatalogLinkKind kind, const Row &line);
    // Only compatibles cannot be changed.
    static bool changeable(CatalogLinkKind kind) { return kind != CatalogLinkKind::compatible; }
    // The Portuguese sources of the panel's texts.
    static QString blankText(CatalogLinkKind kind);
    static QString emptyText(CatalogLinkKind kind);
    QString target(const Row &line) const;

    QCoro::Task<bool> refresh();
    // Adds (no line) or changes a line. Never throws.
    QCoro::Task<> edit(std::optional<Row> line);
    QCoro::Task<> remove(Row line);

protected:
    bool _passes(const Row &line, const QString &search) const override;
    QCoro::Task<bool> _reread() override { return refresh(); }
    QString _shownKey() const override;

private:
    CatalogLinkKind _kind;
    Editor _editor;
};
