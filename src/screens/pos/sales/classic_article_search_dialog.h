#pragma once

#include "pos/models/global_data.h"
#include "pos/models/produto_pos.h"
#include "screens/pos/sales/pos_scan_field_dialog.h"

#include <QCoroTask>
#include <optional>

class ClassicArticleSearchController;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

// The article search of the classic point of sale: a search field (with
// its scan and search buttons), a progress bar while a search runs, a line
// of message and the articles found; tapping one closes the dialog with it.
// The field keeps the keyboard from the moment the dialog opens, so a
// barcode reader typing as a keyboard loses nothing; its Enter runs the
// search and never closes the dialog.
class ClassicArticleSearchDialog : public PosScanFieldDialog {
    Q_OBJECT
public:
    ClassicArticleSearchDialog(GlobalData session, QString entityCode, QWidget *parent = nullptr);
    ~ClassicArticleSearchDialog() override;

    // Opens the dialog over the parent and completes with the article
    // picked, or none when it is cancelled or closed.
    static QCoro::Task<std::optional<ProdutoPos>> choose(QWidget *parent, GlobalData session, QString entityCode);

    ClassicArticleSearchController *controller() const { return _controller; }
    const std::optional<ProdutoPos> &picked() const { return _picked; }

    QLineEdit *field() const { return _field; }
    QToolButton *scanButton() const { return _scan; }
    QToolButton *searchButton() const { return _search; }
    QProgressBar *progress() const { return _progress; }
    QLabel *messageLabel() const { return _message; }
    QListWidget *list() const { return _list; }
    QPushButton *cancelButton() const { return _cancel; }

private:
    void _refresh();
    void _submit();
    QCoro::Task<> _runScan();
    void _pick(const ProdutoPos &product);

    ClassicArticleSearchController *_controller;
    std::optional<ProdutoPos> _picked;
    QList<ProdutoPos> _shown; // the rows of the list
    QLineEdit *_field = nullptr;
    QToolButton *_scan = nullptr;
    QToolButton *_search = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_message = nullptr;
    QListWidget *_list = nullptr;
    QPushButton *_cancel = nullptr;
};
