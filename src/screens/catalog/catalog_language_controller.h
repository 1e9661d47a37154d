#pragma once

#include "services/catalog_line_pages.h"
#include "services/row.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

// The translations of one article and the languages the server offers. A
// translation is added or deleted, never changed; each write counts only
// when the list read again bears it out.
class CatalogLanguageController : public QObject {
    Q_OBJECT
public:
    using Execute = std::function<QCoro::Task<RowList>(QString, QString, Row)>;
    // The language options → Codigo_Lingua_ and Descricao, or none.
    using Editor = std::function<QCoro::Task<std::optional<Row>>(RowList)>;

    CatalogLanguageController(Execute execute, Editor editor, QObject *parent = nullptr);

    void setDialogParent(QWidget *parent) { _dialogParent = parent; }
    void setReference(const QString &reference);
    const QString &reference() const { return _reference; }

    const RowList &rows() const { return _rows; }
    const RowList &options() const { return _options; }
    RowList filtered() const;
    CatalogLinePages pages() const;
    RowList pageRows() const;
    bool busy() const { return _busy; }
    const QString &error() const { return _error; }
    void setSearch(const QString &text);
    void setPageSize(int size);
    void previousPage();
    void nextPage();

    static const QStringList &columns();
    QStringList cells(const Row &translation) const;
    // The option's name for the translation's code, else "Língua indisponível".
    QString language(const Row &translation) const;

    QCoro::Task<bool> load(bool withOptions = true);
    QCoro::Task<> create();
    QCoro::Task<> remove(Row translation);

Q_SIGNALS:
    void changed();

private:
    void _fail(std::exception_ptr failure, const QString &fallback);

    Execute _execute;
    Editor _editor;
    QPointer<QWidget> _dialogParent;
    QString _reference;
    RowList _rows;
    RowList _options;
    QString _search;
    QString _error;
    bool _busy = false;
    int _page = 0;
    int _pageSize = 10;
};
