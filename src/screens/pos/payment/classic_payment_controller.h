#pragma once

#include "models/row.h"
#include "pos/models/classic_brand.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_entity_search_result.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/close/classic_payment_request.h"
#include "pos/services/close/pos_partial_close_line.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class ClassicPaymentAdjustments;
class ClassicPaymentCustomer;
class ClassicPaymentDocument;

// The ticket as an operation of the close flow leaves it.
struct ClassicTicketState {
    qint64 totalCents = 0;
    QList<LinhaPos> lines;
};

// What the close flow hands the payment step when it opens it.
struct ClassicPaymentInput {
    GlobalData session{GlobalData::Fields{}};
    QString ticket; // the open ticket being paid
    qint64 totalCents = 0; // its total at opening
    QList<LinhaPos> lines; // its lines at opening
    QString position; // table or command card
    QString positionLabel; // "Comanda" on command-card terminals, else "Posição"
    // The point of sale's document type: the type tickets are open under and
    // the default type of the closing document.
    QString documentType;
    // The ticket's customer and tax number; each empty when it has none.
    QString taxId;
    QString customerName;
    QString customerEmail;
    QString customerCode;
    bool customerChosen = false;
    QString seller; // the seller and warehouse shown at opening
    QString warehouse;
    bool tableZero = false; // hides the position
    ClassicBrand brand = ClassicBrand::kestrow; // of the header, as the sales screen's
    QString user; // shown under the brand
    QString country; // the company's, for tax numbers

    // Applies a discount (percent in hundred-thousandths, 10 % = 1000000, or
    // an amount in cents) to the ticket on the server and answers the
    // ticket's new total and lines; throws when the server does not confirm
    // or the ticket changed.
    std::function<QCoro::Task<ClassicTicketState>(qint64 percentScaled, qint64 amountCents)> onDiscount;
    // The customer whose tax number this is, or none; throws only when the
    // search fails.
    std::function<QCoro::Task<std::optional<PosEntitySearchResult>>(QString taxId)> findCustomerByTaxId;
    // Joins the tickets into the one being paid and answers the new total and
    // lines; throws when the join is not confirmed. Absent on table-zero and
    // command-card terminals.
    std::function<QCoro::Task<ClassicTicketState>(QStringList tickets)> onJoinTables;
};

// The payment step of the touch point of sale without its window: the
// document type and series, the customer and tax number, the amount typed
// on the keypad, the payment split into parts, a discount, a partial close
// and a table join. It ends with finish(), which checks everything and
// gives the ClassicPaymentRequest, or with nothing when the user leaves.
// Money is kept in cents; the amount text is what the keypad edits and is
// read once where it is used. Its own server traffic is read-only lookups;
// discount and join go through the close flow's operations. The document
// fields (ClassicPaymentDocument) and the customer fields
// (ClassicPaymentCustomer) are parts of it the screen edits directly.
class ClassicPaymentController : public QObject {
    Q_OBJECT
public:
    // Asks the user which lines and quantities to close (the partial-close
    // page); none when the user leaves it.
    using PartialChooser =
        std::function<QCoro::Task<std::optional<QList<PosPartialCloseLine>>>(QString reference, QList<LinhaPos> lines)>;
    // Asks the user which open tables to join: the candidates' rows (Mesa,
    // Talao, a total); the chosen tickets in the order they were ticked, or
    // none.
    using JoinChooser = std::function<QCoro::Task<std::optional<QStringList>>(RowList candidates)>;

    explicit ClassicPaymentController(ClassicPaymentInput input, QObject *parent = nullptr);
    ~ClassicPaymentController() override;

    const ClassicPaymentInput &input() const { return _in; }
    void setPartialChooser(PartialChooser chooser) { _partialChooser = std::move(chooser); }

    // Starts the seller, warehouse and series lookups, in that order; none is
    // awaited.
    void start();

    // ---- Amount, method and parts ----
    const QString &amountText() const { return _amountText; }
    bool freshAmount() const { return _fresh; }
    // What the amount shows: "0,00" for TL and VM, else the amount text.
    QString shownAmount() const;
    // A keypad key: "0" to "9", "," or "C".
    void press(const QString &key);
    const QString &paymentMethod() const { return _method; }
    void selectPayment(const QString &code);
    const QList<PosInvoicePaymentPart> &paymentParts() const { return _parts; }
    // The typed amount as a part; false, with a notice, when it is not above
    // zero or more than what remains.
    bool addPaymentPart();
    void removePaymentPart(int index);
    // The label of a method code: Dinheiro, Cheque, Visa, Multibanco; another
    // code upper-cased; "Pagamento" for none.
    static QString paymentLabel(const QString &code);

    // ---- Totals, in cents ----
    qint64 currentTotalCents() const { return _currentTotal; }
    const QList<LinhaPos> &currentLines() const { return _currentLines; }
    // The ticket total, or the chosen lines' total in a partial close.
    qint64 payableCents() const;
    qint64 partsTotalCents() const;
    qint64 typedCents() const;
    // "Falta": payable less parts less what the user typed (an amount the
    // screen offered is not a payment yet), between 0 and the payable.
    qint64 remainingCents() const;
    // Payable less parts, between 0 and the payable: offered after a part.
    qint64 remainderBeforeTypingCents() const;
    // Cash to hand back: what parts and the typed amount pass the payable by.
    qint64 changeCents() const;

    // ---- Document ----
    const QString &documentType() const { return _type; }
    void selectDocumentType(const QString &code);
    bool isCreditNote() const;
    bool isNoPayment() const;
    // The series, the original document of a credit note, seller and
    // warehouse.
    ClassicPaymentDocument &document() { return *_document; }
    const ClassicPaymentDocument &document() const { return *_document; }

    // ---- Customer ----
    ClassicPaymentCustomer &customer() { return *_customer; }
    const ClassicPaymentCustomer &customer() const { return *_customer; }

    // ---- Discount and join ----
    ClassicPaymentAdjustments &adjustments() { return *_adjustments; }
    const ClassicPaymentAdjustments &adjustments() const { return *_adjustments; }

    // ---- Partial close ----
    const QList<PosPartialCloseLine> &partialLines() const { return _partialLines; }
    QCoro::Task<> selectPartial();

    // Leaving is refused while a discount or a join runs.
    bool canLeave() const;

    // The checks of "Inserir/Fechar", in order; the request when all pass
    // (also sent as finished), none otherwise (with a notice, or after a
    // typed amount became a part).
    QCoro::Task<std::optional<ClassicPaymentRequest>> finish();

Q_SIGNALS:
    void changed();
    // A transient notice for the user.
    void notice(const QString &text);
    void finished(const ClassicPaymentRequest &request);

private:
    void _writeAmount(qint64 cents);
    std::optional<QString> _refusal() const;
    ClassicPaymentRequest _request(const QList<PosInvoicePaymentPart> &parts, qint64 amountCents) const;
    void _adoptTicket(const ClassicTicketState &ticket);

    ClassicPaymentInput _in;
    PartialChooser _partialChooser;

    QString _method = QStringLiteral("N");
    QString _type;
    QString _amountText;
    bool _fresh = true;
    QList<PosInvoicePaymentPart> _parts;
    QList<PosPartialCloseLine> _partialLines;
    qint64 _currentTotal = 0;
    QList<LinhaPos> _currentLines;

    ClassicPaymentDocument *_document = nullptr;
    ClassicPaymentCustomer *_customer = nullptr;
    ClassicPaymentAdjustments *_adjustments = nullptr;
};
