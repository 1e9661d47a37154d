/*
 * Shows a receipt controller as a modal form: the widgets are built once, and a full repaint
 * follows each change the controller signals. What the user types or picks goes straight to the
 * controller, so a repaint can overwrite the widgets from it without losing input. The buttons
 * start controller tasks, whose progress and failures come back through the same signal. Inputs
 * and combo boxes are kept in maps under the controller's own names, which is how the repaint
 * pairs a widget with its value. The widgets must exist before the first repaint, and a confirmed
 * creation closes the dialog as accepted.
 */
#include "screens/finance/receipt_dialog.h"

#include "screens/finance/receipt_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/finance/debt_selection.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/date_picker.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One label of two lines, such as "1  Dados do recibo" over "Documento que será emitido". Callers
// pass the Portuguese texts; they are translated here, so they must not come translated already.
QLabel *_heading(const QString &number, const QString &title, const QString &line, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(number + QStringLiteral("  ") + FervText::tr(title) + u'\n' + FervText::tr(line));
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(BvLook::css(BvLook::Colour::title)));
    return label;
}

// Blank text, spaces included, becomes "-"; other text is returned untrimmed, so " 12 " keeps its
// spaces.
QString _orDash(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

// The controller is a child of the dialog and goes with it. It sends its opening requests while it
// is constructed and starts out busy, so the form first appears disabled with the progress bar
// running.
ReceiptDialog::ReceiptDialog(DebtReceiptService service, QString entity, QString currency, QString listKind,
                             qint64 amount, PrintRow print, QWidget *parent)
    : QDialog(parent), _controller(new ReceiptController(std::move(service), std::move(entity), std::move(currency),
                                                         std::move(listKind), amount, std::move(print), this))
{
    setObjectName(QStringLiteral("receiptDialog"));
    setModal(true);
    setWindowTitle(FervText::tr(QStringLiteral("Processar recebimento")));
    _build();
    // Connected after the build, because the repaint reaches for every widget. The direct call
    // below draws the state as it stands now, whatever was signalled before this connection.
    connect(_controller, &ReceiptController::changed, this, &ReceiptDialog::_refresh);
    connect(_controller, &ReceiptController::receiptCreated, this, &QDialog::accept);
    _refresh();
}

// Makes a line edit tied to the controller input of that name; the name must be one the controller
// knows, as the repaint reads it back by the same key. A length of 0 leaves Qt's own limit.
QLineEdit *ReceiptDialog::_addInput(const QString &name, int maxLength)
{
    auto *input = new QLineEdit(this);
    input->setObjectName(name);
    if (maxLength > 0)
        input->setMaxLength(maxLength);
    input->setText(_controller->input(name));
    // textEdited fires for the user's typing and not for setText, so a repaint does not echo back
    // into the controller. setInput signals nothing either, so a keystroke causes no repaint.
    connect(input, &QLineEdit::textEdited, this, [this, name](const QString &text) { _controller->setInput(name, text); });
    _inputs.insert(name, input);
    return input;
}

// Runs once, from the constructor. The combo boxes and the payments table stay empty here; the
// repaint fills them.
void ReceiptDialog::_build()
{
    auto *outer = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    // The title in bold, the line under it in plain muted type.
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(FervText::tr(QStringLiteral("Processar recebimento")), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    titles->addWidget(title);
    auto *subtitle = new QLabel(FervText::tr(QStringLiteral("Confirme o documento e indique a forma de pagamento")), this);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // "Total selecionado" and its amount in a box of their own.
    auto *totalFrame = new QFrame(this);
    totalFrame->setObjectName(QStringLiteral("totalBox"));
    // The style is bound to the object name because QLabel is a QFrame too: without the selector
    // both labels inside would get the border as well.
    totalFrame->setStyleSheet(QStringLiteral("#totalBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                  .arg(BvLook::css(BvLook::Colour::seedTint), BvLook::css(BvLook::Colour::cardBorder),
                                       QString::number(BvLook::Radius::button)));
    auto *totalBox = new QVBoxLayout(totalFrame);
    totalBox->setContentsMargins(12, 6, 12, 6);
    totalBox->setSpacing(2);
    totalBox->addWidget(new QLabel(FervText::tr(QStringLiteral("Total selecionado")), totalFrame));
    // Written once and left alone by the repaint, since the controller's amount does not change
    // after construction.
    _total = new QLabel(bvFormatCents(_controller->amount()), totalFrame);
    _total->setObjectName(QStringLiteral("total"));
    _total->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    _total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalBox->addWidget(_total);
    header->addWidget(totalFrame, 0, Qt::AlignTop);
    _cancel = new QPushButton(FervText::tr(QStringLiteral("Cancelar")), this);
    _cancel->setObjectName(QStringLiteral("cancel"));
    _cancel->setStyleSheet(BvLook::buttonSheet(true));
    // The sheets pad only sideways: the height is the shared buttons'.
    _cancel->setFixedHeight(BvLook::Space::buttonHeight);
    // Goes through the dialog's own reject, so the busy check there covers this button as it does
    // Escape.
    connect(_cancel, &QPushButton::clicked, this, &ReceiptDialog::reject);
    header->addWidget(_cancel, 0, Qt::AlignTop);
    outer->addLayout(header);

    // 1: the receipt document.
    outer->addWidget(_heading(QStringLiteral("1"), QStringLiteral("Dados do recibo"),
                              QStringLiteral("Documento que será emitido"), this));
    auto *document = new QGridLayout;
    // The kind is the lookup rows' "Kind" and also the map key, so the same word later finds both
    // the combo box and its rows.
    const auto choice = [this](const QString &kind) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(kind);
        combo->setMinimumWidth(200);
        _choices.insert(kind, combo);
        return combo;
    };
    QComboBox *type = choice(QStringLiteral("Type"));
    QComboBox *series = choice(QStringLiteral("Series"));
    // activated reports a user's pick, not an index set by code, so refilling the boxes does not
    // call back here. Picking a type empties the series and repaints at once: the series box then
    // lists that type's rows with none selected.
    connect(type, &QComboBox::activated, this,
            [this, type](int at) { _controller->setDocumentType(type->itemData(at).toString()); });
    connect(series, &QComboBox::activated, this,
            [this, series](int at) { _controller->setSeries(series->itemData(at).toString()); });
    document->addWidget(new QLabel(FervText::tr(QStringLiteral("Tipo de documento")), this), 0, 0);
    document->addWidget(type, 1, 0);
    document->addWidget(new QLabel(FervText::tr(QStringLiteral("Série")), this), 0, 1);
    document->addWidget(series, 1, 1);
    // Puts a label in row 2 and, under it in row 3, the input with its calendar button. The button
    // is kept in a list so that the repaint can disable it while busy.
    const auto dated = [this, document](const QString &name, const QString &label, int column) {
        document->addWidget(new QLabel(FervText::tr(label), this), 2, column);
        auto *box = new QHBoxLayout;
        box->addWidget(_addInput(name));
        auto *calendar = new QToolButton(this);
        calendar->setObjectName(name + QStringLiteral("Calendar"));
        calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        calendar->setToolTip(FervText::format(QStringLiteral("Escolher {p0}"), {FervText::tr(label)}));
        connect(calendar, &QToolButton::clicked, this, [this, name] { _pickDate(name); });
        _calendars.append(calendar);
        box->addWidget(calendar);
        document->addLayout(box, 3, column);
    };
    dated(QStringLiteral("Data_Documento"), QStringLiteral("Data do documento"), 0);
    dated(QStringLiteral("Data_Pagamento"), QStringLiteral("Data do pagamento"), 1);
    document->addWidget(new QLabel(FervText::tr(QStringLiteral("Referência externa")), this), 4, 0);
    document->addWidget(_addInput(QStringLiteral("Referencia_Externa"), 25), 5, 0);
    document->addWidget(new QLabel(FervText::tr(QStringLiteral("Observações")), this), 4, 1);
    document->addWidget(_addInput(QStringLiteral("Observacoes"), 2000), 5, 1);
    outer->addLayout(document);

    // 2: the payments.
    outer->addWidget(_heading(QStringLiteral("2"), QStringLiteral("Forma de pagamento"),
                              QStringLiteral("Adicione uma ou mais formas até completar o total"), this));
    auto *payment = new QGridLayout;
    // The first text of a pair is the visible label, the quoted name in the call is the key:
    // "Número" is shown, "Numero" is stored. A braced list is evaluated left to right, so the
    // widgets are created, and by default tabbed through, in this order.
    const QList<std::pair<QString, QWidget *>> fields{
        {QStringLiteral("Valor"), _addInput(QStringLiteral("Valor"))},
        {QStringLiteral("Tipo de pagamento"), choice(QStringLiteral("Payment"))},
        {QStringLiteral("Conta"), choice(QStringLiteral("Account"))},
        {QStringLiteral("Banco"), _addInput(QStringLiteral("Banco"), 5)},
        {QStringLiteral("Número"), _addInput(QStringLiteral("Numero"), 50)},
        {QStringLiteral("N.º depósito"), _addInput(QStringLiteral("Numero_Deposito"), 50)}};
    for (int i = 0; i < fields.size(); ++i) {
        // Three fields to a line, each line taking a label row and a widget row. Field 4,
        // "Número", has its label at row 2, column 1 and its input at row 3. Six fields fill rows
        // 0 to 3, which is why the button below goes in row 4.
        payment->addWidget(new QLabel(FervText::tr(fields[i].first), this), (i / 3) * 2, i % 3);
        payment->addWidget(fields[i].second, (i / 3) * 2 + 1, i % 3);
    }
    _inputs.value(QStringLiteral("Valor"))->setAlignment(Qt::AlignRight);
    QComboBox *paymentType = _choices.value(QStringLiteral("Payment"));
    QComboBox *account = _choices.value(QStringLiteral("Account"));
    // A placeholder shows while no index is selected. The controller chooses no payment type or
    // account by itself, whereas document type and series start on the first matching lookup row.
    paymentType->setPlaceholderText(FervText::tr(QStringLiteral("Selecione um tipo de pagamento")));
    account->setPlaceholderText(FervText::tr(QStringLiteral("Selecione a conta")));
    connect(paymentType, &QComboBox::activated, this,
            [this, paymentType](int at) { _controller->setPaymentType(paymentType->itemData(at).toString()); });
    connect(account, &QComboBox::activated, this,
            [this, account](int at) { _controller->setAccount(account->itemData(at).toString()); });
    _add = new QPushButton(FervText::tr(QStringLiteral("Adicionar pagamento")), this);
    _add->setObjectName(QStringLiteral("addPayment"));
    _add->setStyleSheet(BvLook::buttonSheet(true));
    _add->setFixedHeight(BvLook::Space::buttonHeight);
    // The controller ignores the press while it is loading, busy or finishing; the outcome arrives
    // through its changed signal, not here.
    connect(_add, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->addPayment()); });
    payment->addWidget(_add, 4, 0);
    outer->addLayout(payment);

    _payments = new QTableWidget(0, 6, this);
    _payments->setObjectName(QStringLiteral("payments"));
    _payments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _payments->setSelectionMode(QAbstractItemView::NoSelection);
    _payments->verticalHeader()->setVisible(false);
    _payments->horizontalHeader()->setStretchLastSection(true);
    // The column order must match the cells the repaint builds: bank comes before account here,
    // the reverse of the input fields above.
    _payments->setHorizontalHeaderLabels({FervText::tr(QStringLiteral("Valor")),
                                          FervText::tr(QStringLiteral("Tipo pagamento")),
                                          FervText::tr(QStringLiteral("Banco")), FervText::tr(QStringLiteral("Conta")),
                                          FervText::tr(QStringLiteral("Número")),
                                          FervText::tr(QStringLiteral("Nº Depósito"))});
    _payments->setMinimumHeight(120);
    outer->addWidget(_payments);

    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("error"));
    // Plain text keeps markup in a server message literal and still breaks at newlines, which some
    // of the controller's messages contain.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    outer->addWidget(_error);
    _progress = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a moving bar with no percentage, as the length of a request
    // is unknown.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    outer->addWidget(_progress);
    _issue = new QPushButton(FervText::tr(QStringLiteral("Processar recebimento")), this);
    _issue->setObjectName(QStringLiteral("issue"));
    _issue->setStyleSheet(BvLook::buttonSheet());
    _issue->setFixedHeight(BvLook::Space::buttonHeight);
    connect(_issue, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->issue()); });
    outer->addWidget(_issue, 0, Qt::AlignRight);
    resize(760, 640);
}

// Rebuilds one combo box from the controller's rows and selects the current code again. Signals
// are blocked so that clearing and refilling do not look like index changes.
void ReceiptDialog::_fillChoice(const QString &kind, const QString &current)
{
    QComboBox *combo = _choices.value(kind);
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const Row &row : _controller->choices(kind))
        combo->addItem(row.value(u"Descricao", FervText::tr(QStringLiteral("Sem descrição"))),
                       row.value(u"Codigo", QString()));
    // Needed even when nothing is chosen, because adding the first item to an empty box selects
    // it. An empty code is not searched for, since it would match a row without "Codigo"; a code
    // missing from the list also ends at -1.
    combo->setCurrentIndex(current.isEmpty() ? -1 : combo->findData(current));
}

// Repaints everything from the controller, and may run midway through an operation, when the
// controller signals a step while still busy. It changes nothing in the controller, so it can be
// repeated freely.
void ReceiptDialog::_refresh()
{
    const ReceiptController &c = *_controller;
    const bool busy = c.busy();
    _fillChoice(QStringLiteral("Type"), c.documentType());
    _fillChoice(QStringLiteral("Series"), c.series());
    _fillChoice(QStringLiteral("Payment"), c.paymentType());
    _fillChoice(QStringLiteral("Account"), c.account());
    for (auto it = _inputs.cbegin(); it != _inputs.cend(); ++it) {
        // Unchanged fields are skipped because setText would move the cursor to the end and drop
        // the undo history. After 30.00 of 100.00 is recorded, "Valor" holds the remaining 70.00
        // in the controller, and that field is rewritten.
        if (it.value()->text() != c.input(it.key()))
            it.value()->setText(c.input(it.key()));
        it.value()->setEnabled(!busy);
    }
    for (QComboBox *combo : _choices)
        combo->setEnabled(!busy);
    for (QToolButton *calendar : _calendars)
        calendar->setEnabled(!busy);
    _cancel->setEnabled(c.canCancel());
    _add->setEnabled(c.canAdd());
    // Visible once at least one payment is listed and exactly 0 remains. After a creation that
    // could not be confirmed it stays visible but disabled, as the controller is still finishing:
    // no second receipt can be started from here.
    _issue->setVisible(c.showsIssue());
    _issue->setEnabled(c.canIssue());
    _progress->setVisible(busy);
    _error->setText(c.error() ? BrevantErrorText::localize(*c.error()) : QString());
    _error->setVisible(c.error().has_value());
    const RowList &rows = c.paymentRows();
    _payments->setRowCount(int(rows.size()));
    for (int line = 0; line < rows.size(); ++line) {
        const Row &row = rows[line];
        // Starts as the raw text, so a conversion that throws leaves it in place. A missing
        // "Valor" counts as "0", the same default the controller uses when it sums the payments.
        QString amount = row.value(u"Valor", QString());
        try {
            amount = bvFormatCents(debtCents(row.value(u"Valor", QStringLiteral("0"))));
        } catch (const std::exception &) {
            // Shown as the server wrote it; the payments count as unverified.
        }
        const QStringList cells{amount,
                                _orDash(row.value(u"Descricao", QString())),
                                _orDash(row.value(u"Banco", QString())),
                                _orDash(row.value(u"Conta", QString())),
                                _orDash(row.value(u"Numero", QString())),
                                _orDash(row.value(u"Numero_Deposito", QString()))};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            if (column == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces; lowering the row count
            // above has already dropped surplus rows.
            _payments->setItem(line, column, item);
        }
    }
}

// Opens the picker on the input's current text without blocking the caller. The lambda captures
// nothing on purpose: its closure is gone after this statement, while parameters taken by value
// live on in the coroutine.
void ReceiptDialog::_pickDate(const QString &name)
{
    TaskStarter::start(this, [](QPointer<ReceiptDialog> self, QString name) -> QCoro::Task<> {
        if (!self)
            co_return;
        // If the dialog goes while the picker is open, whileAlive throws instead of returning, so
        // self may be used below without another check.
        const std::optional<QDate> picked = co_await whileAlive(self, pickDate(self, self->_controller->input(name)));
        if (!picked)
            co_return;
        self->_controller->setInput(name, picked->toString(QStringLiteral("yyyy-MM-dd")));
        // setInput does not signal, so without this call the field would keep showing the old
        // date.
        self->_refresh();
    }(this, name));
}

// Visibility is asked relative to the dialog, so the text is also returned while the dialog itself
// is not on screen; with no error the result is empty.
QString ReceiptDialog::errorText() const
{
    return _error->isVisibleTo(this) ? _error->text() : QString();
}

// Does nothing when no receipt was created or no print callback was given.
QCoro::Task<> ReceiptDialog::printCreated()
{
    return _controller->printCreated();
}

// Cancel, Escape and the window's close button all arrive here. While busy they are ignored, so
// the dialog stays until a payment or creation under way has reported its outcome; this also holds
// during the opening requests. Acceptance takes another path and comes after the busy flag is
// cleared.
void ReceiptDialog::reject()
{
    if (_controller->busy())
        return;
    QDialog::reject();
}
