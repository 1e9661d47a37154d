#pragma once

#include "pos/models/global_data.h"
#include "pos/services/close/classic_payment_request.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The document fields of the payment step: the series of the document type
// (read from the server), the original document and reason of a credit
// note, and the seller and warehouse with the choices the server lists.
// Part of ClassicPaymentController, which chooses the type and reads the
// type's series again through loadSeries().
class ClassicPaymentDocument : public QObject {
    Q_OBJECT
public:
    ClassicPaymentDocument(GlobalData session, QString seller, QString warehouse, QObject *parent = nullptr);

    // Types whose document takes no payment (TL, VM) and credit notes (DB,
    // NC).
    static bool isNoPaymentType(const QString &type);
    static bool isCreditNoteType(const QString &type);

    // Starts the seller and warehouse lookups, in that order; none is
    // awaited.
    void loadChoices();
    // Back to series "A" with no options, before the series of another
    // type are read.
    void clearSeries();
    // Reads the series of `type`; a read that a later one overtook is
    // dropped.
    void loadSeries(const QString &type);

    const QString &series() const { return _series; }
    void setSeries(const QString &series);
    const QStringList &seriesOptions() const { return _seriesOptions; }
    bool loadingSeries() const { return _loadingSeries; }
    // Whether the chosen series is one the server numbers.
    bool numbered() const { return !_loadingSeries && _seriesOptions.contains(_series.trimmed()); }
    const QString &originalDocumentType() const { return _originalType; }
    // Only VB and RC are taken.
    void setOriginalDocumentType(const QString &type);
    const QString &originalSeries() const { return _originalSeries; }
    void setOriginalSeries(const QString &text) { _originalSeries = text; }
    const QString &originalNumber() const { return _originalNumber; }
    void setOriginalNumber(const QString &text) { _originalNumber = text; }
    const QString &reason() const { return _reason; }
    void setReason(const QString &text) { _reason = text; }
    // What a credit note still lacks, the first missing field's text.
    std::optional<QString> creditNoteRefusal() const;

    const QString &seller() const { return _seller; }
    void setSeller(const QString &seller);
    const QStringList &sellers() const { return _sellers; }
    const QString &warehouse() const { return _warehouse; }
    void setWarehouse(const QString &code);
    const QList<std::pair<QString, QString>> &warehouses() const { return _warehouses; }

    // The series and the original document, into the request.
    void fill(ClassicPaymentRequest &request) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _readSeries(quint64 id, QString type);
    QCoro::Task<> _readSellers();
    QCoro::Task<> _readWarehouses();

    GlobalData _session;
    // The type whose series are shown.
    QString _type;
    QString _series = QStringLiteral("A");
    QStringList _seriesOptions;
    bool _loadingSeries = false;
    LatestRequest _seriesReads;
    QString _originalType;
    QString _originalSeries;
    QString _originalNumber;
    QString _reason;

    QString _seller;
    QStringList _sellers;
    QString _warehouse;
    QList<std::pair<QString, QString>> _warehouses;
};
