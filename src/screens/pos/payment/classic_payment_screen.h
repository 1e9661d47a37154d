#pragma once

#include "pos/services/close/classic_payment_request.h"
#include "screens/pos/payment/classic_payment_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

class ClassicButton;
class ClassicCanvas;
class PageStack;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTextEdit;
class QVBoxLayout;

// The payment step of the touch point of sale, as one fixed page over the
// sales screen and drawn as it is (the canvas with its background, the
// brand header, sprite buttons): document type and series, customer, payment keypad and
// parts, discount, partial close and table join. The close flow opens it
// with the ticket as it stands and the operations that change the ticket;
// it closes with a ClassicPaymentRequest (finish) or with nothing ("Voltar").
// All the logic is in its ClassicPaymentController; this page lays out,
// binds and forwards.
class ClassicPaymentScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassicPaymentScreen(ClassicPaymentInput input, QWidget *parent = nullptr);
    ~ClassicPaymentScreen() override;

    // Pushes the page on the stack and completes with its request, or none
    // when the user leaves.
    static QCoro::Task<std::optional<ClassicPaymentRequest>> open(PageStack *stack, ClassicPaymentInput input);

    ClassicPaymentController *controller() const { return _controller; }
    ClassicCanvas *canvas() const { return _canvas; }
    // A control by its stable key ("payment-amount-display",
    // "discount-percent", "payment-part-0" ...), or none.
    QWidget *control(const QString &key) const;
    // "Voltar": leaves without a request, unless a discount or a join runs.
    void leave();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TypeButton {
        ClassicButton *button;
        QString code;
        const char *key;
    };
    void _build();
    void _buildCustomer();
    void _buildDocument();
    void _buildCreditNote();
    void _retranslate();
    void _refresh();
    void _refreshSummary();
    QWidget *_partRow(int index, const PosInvoicePaymentPart &part);
    // A text of the summary at `points` of the layout, in the page's colour.
    QLabel *_summaryLabel(const QString &text, bool bold, double points, QWidget *parent) const;
    void _refreshCustomer();
    void _refreshDocument();
    void _finish();
    void _showPending();
    void _showJoinFailure();
    ClassicButton *_button(QRect rect, int points, bool blue = false);
    // A label whose text shrinks to fit, when `shrinks`.
    QLabel *_label(QRect rect, double points, bool bold = false, Qt::Alignment alignment = Qt::AlignLeft,
                   bool shrinks = false);
    QLineEdit *_field(QRect rect, const QString &key = {});
    template<typename W> W *_keyed(W *widget, const QString &key);

    ClassicPaymentController *_controller;
    QStackedLayout *_faces = nullptr;
    ClassicCanvas *_canvas = nullptr;
    QWidget *_busy = nullptr;
    QHash<QString, QWidget *> _keyedControls;

    QLabel *_user = nullptr;
    ClassicButton *_back = nullptr;
    QList<TypeButton> _typeButtons;
    QList<TypeButton> _methodButtons;
    QLabel *_positionLabel = nullptr;
    bool _commandPosition = false; // a command card's number, not a table's
    QLabel *_position = nullptr;
    QLabel *_missingCaption = nullptr;
    QLabel *_missingValue = nullptr;
    QWidget *_summary = nullptr;
    QVBoxLayout *_summaryLayout = nullptr;
    ClassicButton *_partial = nullptr;
    ClassicButton *_join = nullptr;
    QLabel *_paymentHeading = nullptr;
    QLabel *_amount = nullptr;
    QList<ClassicButton *> _keys;
    ClassicButton *_insertClose = nullptr;

    // Customer block.
    QLabel *_taxCaption = nullptr;
    QLabel *_nameCaption = nullptr;
    QLabel *_emailCaption = nullptr;
    QLineEdit *_taxField = nullptr;
    QLineEdit *_nameField = nullptr;
    QLineEdit *_emailField = nullptr;
    QLabel *_taxText = nullptr;
    QLabel *_nameText = nullptr;
    QLabel *_emailText = nullptr;

    // Document block.
    QList<std::pair<QWidget *, QRect>> _documentControls; // placed at a shift of 0
    QLabel *_documentHeading = nullptr;
    QLabel *_sellerCaption = nullptr;
    QComboBox *_sellerChoice = nullptr;
    QLabel *_sellerText = nullptr;
    QLabel *_warehouseCaption = nullptr;
    QComboBox *_warehouseChoice = nullptr;
    QLabel *_seriesCaption = nullptr;
    QComboBox *_seriesChoice = nullptr;
    QLineEdit *_seriesField = nullptr;
    QLabel *_notesHeading = nullptr;
    QPushButton *_notesBox = nullptr;
    QLabel *_discountHeading = nullptr;
    QList<QWidget *> _discountControls;
    QLineEdit *_discountPercent = nullptr;
    QLineEdit *_discountAmount = nullptr;
    ClassicButton *_execute = nullptr;

    // Credit-note block.
    QList<QWidget *> _creditNoteControls;
    QLabel *_creditTypeCaption = nullptr;
    QComboBox *_originalType = nullptr;
    QLabel *_originalSeriesCaption = nullptr;
    QLabel *_originalNumberCaption = nullptr;
    QLineEdit *_originalSeries = nullptr;
    QLineEdit *_originalNumber = nullptr;
    QLabel *_reasonCaption = nullptr;
    QLineEdit *_reason = nullptr;

    bool _refreshing = false;
};
