#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BrevantService;
class SupplierImport;

// What the import dialog does: one step at a time over the import model,
// each failure kept as the translated text shown at the top. Steps asked
// for while one runs are dropped.
class SupplierImportController : public QObject {
    Q_OBJECT
public:
    // A line without article: asks for a new article made for it and gives
    // its reference, or none when the user gave up.
    using NewArticle = std::function<QCoro::Task<std::optional<QString>>(QJsonObject)>;
    using Step = std::function<QCoro::Task<>()>;

    SupplierImportController(std::shared_ptr<BrevantService> service, BrevantSession session,
                             QObject *parent = nullptr);

    SupplierImport &model() const { return *_model; }
    bool busy() const { return _operation.isBusy(); }
    const std::optional<QString> &error() const { return _error; }
    // Rows of "Warehouse", "FinancialCategory", "CostCenter" and "Key".
    RowList lookup(const QString &name) const { return _lookups.value(name); }
    // Whether the choices may still change: nothing runs, nothing created.
    bool editable() const;
    bool creationUnconfirmed() const;
    // What the dialog closes with: the created document, when there is one.
    std::optional<Row> result() const;

    QCoro::Task<> run(Step step);
    // Chooses a PDF or XML file, checks its size, analyses it and loads the
    // lists; a cancelled choice changes nothing.
    QCoro::Task<> pick();
    QCoro::Task<> commit();
    QCoro::Task<> adjust();
    QCoro::Task<> chooseSupplier(QString code);
    QCoro::Task<> chooseDocumentType(QString code);
    QCoro::Task<> chooseReference(int line, QString reference);
    // Plain choices, steps all the same: a pick clears the message it
    // answers, and none lands while a step runs.
    QCoro::Task<> chooseSeries(QString code);
    QCoro::Task<> chooseCurrency(QString code);
    QCoro::Task<> chooseWarehouse(QString code);
    QCoro::Task<> chooseLineMember(int line, QString member, QString code);
    // Not a step: the box follows the user's tick at once.
    void setAttachFile(bool attach);
    // The article search of one line; not a step: it never sets busy.
    QCoro::Task<RowList> searchArticles(QString text);

    // The choices as a pick list offers them: one entry per distinct code
    // in first place with its last description; empty codes left out.
    static QList<std::pair<QString, QString>> entries(const RowList &rows, const QStringList &codeKeys,
                                                      const QStringList &descriptionKeys);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _pick();
    QCoro::Task<> _loadLookups();

    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    std::shared_ptr<SupplierImport> _model;
    std::optional<QString> _error;
    QHash<QString, RowList> _lookups;
    // One step at a time; its failure is the error shown.
    GuardedOperation _operation;
};
