#pragma once

#include "services/documents/document_lookups.h"
#include "services/values/lookup_values.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class DocumentEditorController;

// The document editor's value lists: read one after another when it opens,
// the series again whenever the type changes, the entity's addresses, and
// the company header. Part of the editor, which owns it.
class DocumentEditorLookups {
public:
    explicit DocumentEditorLookups(DocumentEditorController &editor);

    const QList<LookupEntry> &list(DocumentList which) const;
    bool loading() const { return _loading; }
    // None until the value lists are read.
    const std::optional<QString> &companyHeader() const { return _companyHeader; }
    // Address code → the address line the map shows, for addresses with a
    // street.
    const QHash<QString, QString> &mapAddresses() const { return _mapAddresses; }

    // Reads every list and the company header; the editor's lookupsLoaded
    // follows.
    QCoro::Task<> load();
    QCoro::Task<> loadAddresses(QString entity);
    // Reads the series of the current type again; failures reach the caller.
    QCoro::Task<> reloadSeriesForType();
    // A type chosen in the header: its series are read, failures unshown.
    QCoro::Task<> chooseType(QString code);

private:
    DocumentEditorController &_editor;
    QMap<DocumentList, QList<LookupEntry>> _lists;
    bool _loading = false;
    std::optional<QString> _companyHeader;
    QHash<QString, QString> _mapAddresses;
    LatestRequest _seriesReads;
};
