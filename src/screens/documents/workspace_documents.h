#pragma once

#include "screens/workspace/workspace_cells.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_lookups.h"
#include "services/documents/document_service.h"
#include "widgets/row_search_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class WorkspaceController;

// What the workspace does for its documents module: the customer and
// document-type choices its list is narrowed by, picking a customer, a new
// document with its defaults, opening a listed document (read again first)
// and closing the editor. The choices live in the workspace's filters, so
// they survive switching modules.
class WorkspaceDocuments : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceDocuments(WorkspaceController &workspace, QObject *parent = nullptr);

    // How the customer pick dialog is shown; tests answer it.
    void setPicker(RowPicker picker) { _picker = std::move(picker); }
    // How the deletion question is shown: (document id, language code, the
    // deletion, the re-read that judges a deletion of unknown outcome) →
    // true once the deletion was confirmed or found done. Tests answer it.
    using DeleteAsker = std::function<QCoro::Task<bool>(QString, QString, std::function<QCoro::Task<>()>,
                                                        std::function<QCoro::Task<WriteOutcomes::Reread>()>)>;
    void setDeleteAsker(DeleteAsker asker) { _deleteAsker = std::move(asker); }

    // Loads customers and types, chooses a customer and a type when none is,
    // then reloads the list.
    QCoro::Task<> prepare();
    // Customers with open documents; a failure leaves none, without a message.
    QCoro::Task<> loadEntities();
    // The company's customer document types after "<Todos>"; a failure
    // leaves "<Todos>" alone.
    QCoro::Task<> loadTypes();
    const QList<LookupEntry> &entities() const { return _entities; }
    bool loadingEntities() const { return _loadingEntities; }
    bool loadingTypes() const { return _loadingTypes; }
    // The chosen customer's row, as picked or built from code and name.
    const std::optional<Row> &entity() const { return _entity; }

    QCoro::Task<RowList> searchEntities(QString text);
    // Customers for a new document: from 3 characters, at most 50.
    QCoro::Task<RowList> searchNewEntities(QString text);

    void setEntity(const QString &code, const QString &name, std::optional<Row> row = std::nullopt);
    void ensureEntity();
    // The filter's clear button: every customer, then a reload.
    void clearEntity();
    // A customer chosen in the filter's list, then a reload.
    void chooseEntity(const QString &code);
    // A type chosen in the filter ("" for none), then a reload.
    void chooseType(const QString &code);

    // The pick dialog's settings.
    RowPickRequest pickRequest(bool requireConfirmation, bool forNewDocument);
    // True when a customer was chosen.
    QCoro::Task<bool> pickEntity(bool requireConfirmation = false, bool forNewDocument = false);

    // "NOVO": a new document for a customer picked now, with its defaults.
    QCoro::Task<> newDocument();
    // A listed document, read again first; nothing for a row without key.
    // True once it opened.
    QCoro::Task<bool> openDocument(Row row);
    // The open document was saved: the workspace holds it as saved (a
    // created one then opens in a fresh editor) and reloads its list.
    void documentSaved(Row header);
    void closeDocument();
    // Deletes a listed or open document after asking; one at a time. Once
    // confirmed, the editor of that document closes, the list reloads and a
    // notice says so.
    QCoro::Task<> deleteDocument(Row row);
    // The documents service over the workspace's client and session.
    DocumentService documentService() const;
    // Advanced by every document opened, so the screen builds a fresh editor.
    int openCount() const { return _openCount; }

    // The first whole number of 0 or more among the payment-day keys.
    static int paymentDays(const Row &details);
    // A yyyy-MM-dd date plus whole days (an unreadable date is today).
    static QString addDays(const QString &date, int days);

Q_SIGNALS:
    void changed();

private:
    DocumentLookups _lookups() const;
    QCoro::Task<Row> _entityDetails(QString code);
    QCoro::Task<RowList> _entityAddresses(QString code);
    QCoro::Task<QString> _defaultSeries(QString type);
    void _reload();

    WorkspaceController &_workspace;
    RowPicker _picker;
    DeleteAsker _deleteAsker;
    QList<LookupEntry> _entities;
    std::optional<Row> _entity;
    bool _loadingEntities = false;
    bool _loadingTypes = false;
    int _openCount = 0;
};
