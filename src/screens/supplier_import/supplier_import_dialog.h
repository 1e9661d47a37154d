#pragma once

#include "screens/supplier_import/supplier_import_controller.h"
#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QDialog>
#include <memory>
#include <optional>

class BrevantService;
class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The full-window dialog in which one supplier document file is imported:
// choose the file, review what the converter read, correct the choices,
// import, then open the created document. Closes with the created
// document's number ("Documento"), or with none.
class SupplierImportDialog : public QDialog {
    Q_OBJECT
public:
    using NewArticle = SupplierImportController::NewArticle;

    SupplierImportDialog(std::shared_ptr<BrevantService> service, BrevantSession session, NewArticle onNewArticle,
                         QWidget *parent = nullptr);

    SupplierImportController *controller() const { return _controller; }
    const std::optional<Row> &result() const { return _result; }

    // Opens the dialog over `parent`, completes with its result and deletes it.
    static QCoro::Task<std::optional<Row>> present(QWidget *parent, std::shared_ptr<BrevantService> service,
                                                   BrevantSession session, NewArticle onNewArticle);

    // The back or escape request closes only while no step runs.
    void reject() override;
    // Closes with the created document, when there is one.
    void finish();

private:
    void _refresh();
    QWidget *_review();
    QWidget *_list(const QString &label, const QString &current, const RowList &rows, const QStringList &codeKeys,
                   const QStringList &descriptionKeys, std::function<void(QString)> onChange);
    QWidget *_lineCard(int line);
    QCoro::Task<> _reference(int line);
    void _showJson();

    SupplierImportController *_controller;
    NewArticle _onNewArticle;
    std::optional<Row> _result;
    QLabel *_title;
    QToolButton *_close;
    QProgressBar *_progress;
    QScrollArea *_scroll;
    // The failure the body showed last: a new one is scrolled into view.
    std::optional<QString> _shownError;
    // The number of the document made, once shown.
    QString _shownDocument;
};
