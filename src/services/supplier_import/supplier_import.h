#pragma once

#include "models/brevant_session.h"
#include "services/entities/entity_files.h"
#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

class BrevantService;

// The server's totals of a created document against the printed ones.
struct SupplierImportValidation {
    struct Totals {
        double subtotal = 0;
        double iva = 0;
        double total = 0;
    };
    QString fornecedor;
    QString documento;
    Totals pdf; // printed: cents-rounded magnitudes
    Totals document; // the server's "Total" reply, the same way
    bool subtotalMatches = false;
    bool ivaMatches = false;
    bool totalMatches = false;
    bool resultado = false;

    // The record as JSON, members in their order, the whole analysis under
    // "pdf" (given as compact JSON text).
    QByteArray toJson(const QByteArray &analysisJson) const;
};

// One supplier document file turned into a purchase document: the server's
// converter reads the file, the model maps supplier, type, series, currency,
// warehouse and each line's article, VAT code and classification, checks
// the printed totals, then creates the document line by line and reads it
// back. Every step awaits each request before the next; a failed step stops
// and keeps what it had set. Failures the model raises itself are
// BrevantException with code SERVICE_ERROR.
//
// Keep it in a shared_ptr: a step in flight holds the model alive.
class SupplierImport : public std::enable_shared_from_this<SupplierImport> {
public:
    static inline const QString action = QStringLiteral("Supplier.Document.Import");
    // The file limit of entity files: 25 MB of 1,048,576 bytes.
    static constexpr qint64 maximumFileSize = EntityFiles::maximumSize;

    SupplierImport(std::shared_ptr<BrevantService> service, BrevantSession session);
    static std::shared_ptr<SupplierImport> create(std::shared_ptr<BrevantService> service, BrevantSession session);

    std::shared_ptr<BrevantService> service;
    BrevantSession session;
    QJsonObject analysis;
    QByteArray analysisText; // the converter's JSON as received
    QList<QJsonObject> lines;
    RowList supplierRows;
    RowList documentTypeRows;
    RowList seriesRows;
    RowList currencyRows;
    QMap<int, QString> internalReferences;
    QMap<int, QString> vatCodes;
    QString supplierCode;
    QString documentType;
    QString seriesCode;
    QString currency = QStringLiteral("EUR");
    QString entryWarehouse;
    QString documentNumber;
    QString fileName;
    QByteArray fileContent; // Base64, kept as bytes: the file may be 25 MB
    qint64 fileSize = 0;
    bool attachFile = true;
    bool confirmed = false;
    bool createAttempted = false;
    // The document made and its lines written, its update not yet borne
    // out: commit sends the update again (it writes the same values however
    // often it lands) and goes on from there.
    bool updatePending = false;
    std::optional<SupplierImportValidation> validation;
    // The address that ends one supplier's printed sales-conditions
    // sentence, removed from the notes; a setting, empty by default.
    QString noticeWebsite;

    static QString text(const QJsonObject &object, const QStringList &keys);
    static QString text(const Row &row, const QStringList &keys);
    static double number(const QJsonValue &value);
    QJsonObject header() const;
    // The first 25 characters of the supplier's document number.
    QString externalReference() const;
    // The analysis as compact JSON, its members in the converter's order.
    QByteArray analysisJson() const;

    // Reads a chosen file whole after checking its size; refuses an empty
    // one or one over the limit before reading it.
    struct ChosenFile {
        QString name;
        QByteArray bytes;
    };
    static ChosenFile readFile(const QString &path);

    // The converter's JSON decoded: the object, a copy of each of its lines
    // and the text as received. A text that does not decode throws
    // FormatException; one that is not an object, or whose lines are not
    // objects, std::runtime_error.
    struct Analysis {
        QJsonObject analysis;
        QList<QJsonObject> lines;
        QByteArray text;
    };
    static Analysis readAnalysis(QByteArray json);

    // `content`: Base64 fields, sent after `fields` (see BrevantExecuteOptions).
    QCoro::Task<RowList> call(QString operation, Row fields = {}, QList<std::pair<QString, QByteArray>> content = {});
    // The same for an operation that changes nothing (readOnly): it may go
    // once more when its connection closed before any answer.
    QCoro::Task<RowList> callReadOnly(QString operation, Row fields = {});
    QCoro::Task<> analyze(QString name, QByteArray bytes);
    QCoro::Task<> resolve();
    QCoro::Task<> loadSeries();
    QCoro::Task<> classify(int line);
    QCoro::Task<> chooseReference(int line, QString reference);
    void validateCalculatedTotals() const;

    QCoro::Task<Row> commit();
    QString observations() const;
    QCoro::Task<> adjust();
    QCoro::Task<> refreshValidation();

    // Whether "Ajustar" may run: a created document whose validation record
    // differs.
    bool canAdjust() const;

private:
    // Every amount of the header and the lines reads where it is there, and
    // each line has its quantity and price.
    void _checkNumbers() const;
    void _checkHeaderNumbers() const;
    void _checkMapped() const;
    Row _documentFields() const;
    // A write's fields and what the data read again must hold of them,
    // built together.
    struct Write {
        Row fields;
        WriteOutcomes::Sent sent;
    };
    Write _updateWrite() const;
    Write _adjustWrite() const;
    // The writes after the creation, each told apart when it may have
    // been written without an answer.
    QCoro::Task<> _createLines();
    // From the update on: the update, the file, the analysis, the totals and
    // the document read back.
    QCoro::Task<Row> _complete();
    QCoro::Task<> _update();
    QCoro::Task<> _attach();
};
