#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QToolButton;

// "Artigo interno": searches the supplier's articles and closes with the
// reference chosen, or one made by "Novo artigo"; a failed search shows its
// text inside the dialog.
class SupplierArticleSearch : public QDialog {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<RowList>(QString)>;
    using NewArticle = std::function<QCoro::Task<std::optional<QString>>()>;

    SupplierArticleSearch(Search search, NewArticle newArticle, QWidget *parent = nullptr);

    const std::optional<QString> &chosen() const { return _chosen; }
    QLineEdit *field() const { return _field; }
    QListWidget *list() const { return _list; }
    const RowList &rows() const { return _rows; }
    QCoro::Task<> search();
    QCoro::Task<> newArticle();
    void choose(int row);

    static QCoro::Task<std::optional<QString>> present(QWidget *parent, Search search, NewArticle newArticle);

private:
    Search _search;
    NewArticle _newArticle;
    std::optional<QString> _chosen;
    RowList _rows;
    bool _searching = false;
    QLineEdit *_field;
    QToolButton *_searchButton;
    QProgressBar *_progress;
    QLabel *_error;
    QListWidget *_list;
};
