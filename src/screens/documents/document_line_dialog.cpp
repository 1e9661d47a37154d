/*
 * Edits one document line, or takes the reason for cancelling a document, in a dialog that a
 * coroutine opens and awaits. The line dialog copies the incoming line into a single map of texts,
 * builds its inputs from that map, and has the editable ones write every change back to it. Saving
 * therefore reads the map, not the widgets, and stores a result only once the checks pass. Visible
 * texts, VAT entries and message heights are set in one retranslation step that can run again
 * without losing what was typed. The cancellation dialog follows the same open, confirm and return
 * path with a single text.
 */
#include "screens/documents/document_line_dialog.h"

#include "services/documents/document_record.h"
#include "services/documents/document_rules.h"
#include "support/number_text.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Plain text format makes markup characters in a message appear literally instead of being
// rendered.
QLabel *_errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    label->hide();
    return label;
}

// The VAT list's width, and the most it grows to show its entries whole.
constexpr int _vatWidth = 160;
// The list box takes the width its entries need within these two bounds: a need of 120 gives 160,
// 210 stays 210, and 400 is held at 300.
constexpr int _widestVat = 300;

// Lines a field's message may wrap to; past them it is cut, the whole text
// its tooltip.
constexpr int _messageLines = 6;

// A field's message, wrapped to the field's width, in room kept while it is
// empty (see _keepMessageRoom) so that a message moves no field.
ElidedLabel *_fieldMessage(QWidget *parent)
{
    auto *label = new ElidedLabel({}, _messageLines, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, BvLook::Colour::fieldError);
    label->setPalette(palette);
    // sizePolicy() returns a copy, so the changed policy has to be set back. Retaining the size is
    // what makes the layout reserve the label's height while it is hidden.
    QSizePolicy kept = label->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    label->setSizePolicy(kept);
    label->hide();
    return label;
}

// A field: its label above, the input, its message below.
QWidget *_framed(const QString &label, QWidget *input, QWidget *error, int width)
{
    // The box starts without a parent and gets one when the caller adds it to a layout. Adding the
    // caption, input and message to the box's own layout moves them under it.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(FervText::tr(label));
    // Keeps the untranslated label, so that _retranslate translates from the source each time and
    // not from a text already translated.
    caption->setProperty("sourceLabel", label);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    layout->addWidget(caption);
    // The caption is the input's label for assistive tools.
    caption->setBuddy(input);
    layout->addWidget(input);
    // Null for inputs that have no check on saving, such as the VAT list, the warehouse list and
    // the notes.
    if (error)
        layout->addWidget(error);
    box->setFixedWidth(width);
    return box;
}

// The code becomes the entry's value and the description its label, so selections are made and
// reported by code.
QList<BvValueListEntry> _entries(const QList<LookupEntry> &values)
{
    QList<BvValueListEntry> entries;
    for (const LookupEntry &value : values)
        entries.append({value.code, value.description});
    return entries;
}

} // namespace

DocumentLineDialog::DocumentLineDialog(DocumentLineSetup setup, QWidget *parent)
    : QDialog(parent), _setup(std::move(setup))
{
    // Must come before any input is built, since each takes its starting text from _values. A key
    // the line lacks gets an empty text, and a key without an editable input keeps what arrived
    // until save() returns it.
    for (const QString &key : DocumentRecord::lineKeys())
        _values.insert(key, _setup.line.value(key, ""));
    auto *layout = new QVBoxLayout(this);
    // The title heads the dialog as well as its window.
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("line-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(_title);
    _message = _errorLabel(this);
    _message->setObjectName(QStringLiteral("line-message"));
    _message->setWordWrap(true);
    _message->setText(_setup.message.value_or(QString()));
    _message->setVisible(_setup.message.has_value());
    layout->addWidget(_message);
    auto *fields = new QWidget;
    fields->setFixedWidth(820);
    auto *flow = new FlowLayout(fields, 12, 12);

    const auto field = [this](const QString &key, const QString &label, int width, bool readOnly = false) {
        // _input also registers the message label under the key, so it has to finish before
        // _errors is read in the next statement. Inside one call's argument list that order would
        // not be guaranteed.
        QLineEdit *edit = _input(key, label, width, readOnly);
        return _framed(label, edit, _errors.value(key), width);
    };
    flow->addWidget(field("Linha", "Linha", 90, true));
    flow->addWidget(field("Referencia", "Referência", 170, true));
    _article = new QPushButton(ShippedIcon::icon(QStringLiteral("search")), QString());
    _article->setObjectName(QStringLiteral("line-article"));
    _article->setEnabled(false);
    _article->setFixedWidth(120);
    flow->addWidget(_article);
    flow->addWidget(field("Descricao", "Descrição", 390, _setup.lockDescription));
    flow->addWidget(field("Quantidade", "Qtd.", 100));
    flow->addWidget(field("Unidade", "Un.", 90));
    flow->addWidget(field("Preco", "Preço", 110));
    flow->addWidget(field("Desconto", "Desc.", 90));
    // The hint only suggests a keyboard to input methods and rejects nothing; the numbers are
    // checked in save().
    for (const char *key : {"Quantidade", "Preco", "Desconto"})
        _inputs.value(QString::fromLatin1(key))->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    _vat = new BvValueList;
    _vat->setObjectName(QStringLiteral("line-vat"));
    _vat->setSearchable(false);
    // Clearing the choice arrives as an invalid QVariant, whose toString() is empty, so the line
    // then carries an empty VAT code.
    _vat->setOnChanged([this](const QVariant &value) { _values.insert(QStringLiteral("IVA"), value.toString()); });
    _vatBox = _framed("IVA", _vat, nullptr, _vatWidth);
    flow->addWidget(_vatBox);

    const QString warehouse = _values.value(u"Armazem").trimmed();
    auto *warehouses = new BvValueList(BvFieldDecoration{}, _entries(LookupValues::offered(_setup.warehouses, warehouse)));
    warehouses->setObjectName(QStringLiteral("line-warehouse"));
    warehouses->setSearchable(false);
    // An empty code is passed as a null value, meaning no choice, rather than as a code that
    // happens to be empty.
    warehouses->setInitialValue(warehouse.isEmpty() ? QVariant() : QVariant(warehouse));
    warehouses->setOnChanged(
        [this](const QVariant &value) { _values.insert(QStringLiteral("Armazem"), value.toString()); });
    // 150, or less in a window too narrow for it.
    flow->addWidget(_framed("Armazém", warehouses, nullptr, bvFitWidth(parent, 150)));

    _notes = new QPlainTextEdit(_values.value(u"Observacoes"));
    _notes->setObjectName(QStringLiteral("line-notes"));
    // Three lines high.
    const QMargins margins = _notes->contentsMargins();
    // Adds to the three text lines everything that surrounds them: the document margin above and
    // below, the widget's margins and both frame edges. With a line spacing of 16 and a document
    // margin of 4, the first two terms give 48 + 8 = 56.
    _notes->setFixedHeight(3 * _notes->fontMetrics().lineSpacing() + int(2 * _notes->document()->documentMargin())
                           + margins.top() + margins.bottom() + 2 * _notes->frameWidth());
    connect(_notes, &QPlainTextEdit::textChanged, this,
            [this] { _values.insert(QStringLiteral("Observacoes"), _notes->toPlainText()); });
    flow->addWidget(_framed("Observações", _notes, nullptr, 760));
    layout->addWidget(fields);

    auto *buttons = new QDialogButtonBox(this);
    _back = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    // Keeps this button, the first one added to the box, from being picked as the one Enter
    // presses, which would discard the edits.
    _back->setAutoDefault(false);
    _save = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    _save->setObjectName(QStringLiteral("line-save"));
    _save->setStyleSheet(BvLook::buttonSheet());
    connect(_back, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to save() and not to accept(), so the dialog stays open while a field fails its
    // check.
    connect(_save, &QPushButton::clicked, this, &DocumentLineDialog::save);
    layout->addWidget(buttons);
    // Stays last: _retranslate uses the title, the buttons, the VAT list and its box, so all of
    // them must exist by then.
    FervText::build(this, [this] { _retranslate(); });
}

void DocumentLineDialog::_retranslate()
{
    setWindowTitle(FervText::tr(QStringLiteral("Editar linha")));
    _title->setText(windowTitle());
    // The search goes through all nested children and so reaches the captions inside the field
    // boxes. Labels without the property, such as the title and the message, are left alone.
    for (QLabel *label : findChildren<QLabel *>()) {
        const QVariant source = label->property("sourceLabel");
        if (source.isValid())
            label->setText(FervText::tr(source.toString()));
    }
    _article->setText(FervText::tr(QStringLiteral("Artigo")));
    _back->setText(FervText::tr(QStringLiteral("VOLTAR")));
    _save->setText(FervText::tr(QStringLiteral("SALVAR")));
    _keepMessageRoom();
    // A code the list lacks still shows, labelled with its rate.
    const QString vat = _setup.line.value(u"IVA", "").trimmed();
    // A rate that does not read as a number is shown as it was written, and without a rate the
    // label is just the translated word.
    const QString rate = _setup.line.value(u"Taxa_IVA", "").trimmed();
    QString vatLabel = FervText::tr(QStringLiteral("IVA"));
    if (!rate.isEmpty()) {
        const std::optional<double> value = NumberText::readCommaAsPoint(rate);
        vatLabel += u' ' + (value ? bvFormatNumber(*value, 2) : rate) + u'%';
    }
    // Works on a copy, so running this again starts from the setup's own list and cannot prepend
    // the line's code twice. The code comes from the original line, not from _values, and so stays
    // on offer after the user picks another.
    QList<LookupEntry> vatCodes = _setup.vatCodes;
    if (!vat.isEmpty() && std::none_of(vatCodes.cbegin(), vatCodes.cend(),
                                       [&vat](const LookupEntry &entry) { return entry.code == vat; }))
        vatCodes.prepend(LookupEntry{vat, vatLabel});
    // Entries go in first, because both the width measured next and the selection below depend on
    // them.
    _vat->setEntries(_entries(vatCodes));
    // Wide enough for "Intermédia 13%" and its like, whole.
    _vatBox->setFixedWidth(std::clamp(_vat->widthForEntries(), _vatWidth, _widestVat));
    // Taken from _values, so a choice made since opening survives the rebuilding of the entries.
    const QString chosen = _values.value(u"IVA").trimmed();
    _vat->setInitialValue(chosen.isEmpty() ? QVariant() : QVariant(chosen));
}

// Registers the input, its message label and its width under the same key, which is how save(),
// fieldError() and _keepMessageRoom() find them. The text is set before the signal is connected,
// and later changes go to _values untrimmed.
QLineEdit *DocumentLineDialog::_input(const QString &key, const QString &label, int width, bool readOnly)
{
    auto *edit = new QLineEdit(_values.value(key));
    edit->setObjectName(QStringLiteral("line-") + key);
    edit->setAccessibleName(FervText::tr(label));
    edit->setReadOnly(readOnly);
    edit->setFixedWidth(width);
    connect(edit, &QLineEdit::textChanged, this, [this, key](const QString &text) { _values.insert(key, text); });
    _inputs.insert(key, edit);
    ElidedLabel *message = _fieldMessage(this);
    message->setObjectName(QStringLiteral("line-message-") + key);
    _errors.insert(key, message);
    _messageWidths.insert(key, width);
    return edit;
}

// Has to cover each text that save() can show for the key; a longer one missing here could be cut
// off in the height reserved. Keys that save() does not check return an empty list.
QStringList DocumentLineDialog::_possibleMessages(const QString &key)
{
    if (key == u"Referencia" || key == u"Descricao")
        return {FervText::tr(QStringLiteral("Obrigatório"))};
    if (key == u"Quantidade" || key == u"Preco" || key == u"Desconto")
        return DocumentRules::decimalErrors(DocumentRules::lineRule(key));
    return {};
}

void DocumentLineDialog::_keepMessageRoom()
{
    // Room for the longest message each field may show, wrapped to its
    // width: the fields below and the buttons stay put when one shows.
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        ElidedLabel *label = it.value();
        const int width = _messageWidths.value(it.key());
        // Starting at one gives fields without possible messages a single line of room too.
        qsizetype lines = 1;
        for (const QString &text : _possibleMessages(it.key()))
            lines = std::max(lines, ElidedLabel::lines(text, label->font(), width, _messageLines).size());
        const QFontMetrics metrics(label->font());
        // The first line takes the font's height and each further one a line spacing: with a
        // height of 15 and a spacing of 17, three lines need 15 + 2 * 17 = 49.
        label->setFixedHeight(metrics.height() + int(lines - 1) * metrics.lineSpacing());
    }
}

// isHidden() reports only an explicit hide, so this also answers correctly before the dialog is on
// screen. An unknown key gives nothing, like a field without an error.
std::optional<QString> DocumentLineDialog::fieldError(const QString &key) const
{
    const ElidedLabel *label = _errors.value(key);
    if (!label || label->isHidden())
        return std::nullopt;
    return label->text();
}

// Runs every check before deciding, so all failing fields show their messages together, and a
// field that now passes has its old message cleared.
void DocumentLineDialog::save()
{
    bool valid = true;
    const auto show = [&](const QString &key, const std::optional<QString> &error) {
        if (ElidedLabel *label = _errors.value(key)) {
            label->setText(error.value_or(QString()));
            label->setVisible(error.has_value());
        }
        valid = valid && !error;
    };
    for (const char16_t *key : {u"Referencia", u"Descricao"}) {
        const QString name = QString::fromUtf16(key);
        // Trimmed before the test, so a text of spaces alone counts as missing.
        show(name, _values.value(name).trimmed().isEmpty()
                       ? std::optional<QString>(FervText::tr(QStringLiteral("Obrigatório")))
                       : std::nullopt);
    }
    for (const char16_t *key : {u"Quantidade", u"Preco", u"Desconto"}) {
        const QString name = QString::fromUtf16(key);
        show(name, DocumentRules::decimalError(_values.value(name), DocumentRules::lineRule(name)));
    }
    if (!valid)
        return;
    // The line's number is carried over from the setup, as it arrived, because it tells which line
    // the values belong to.
    Row result{{QStringLiteral("Numero_Linha_Documento"), _setup.line.value(u"Numero_Linha_Documento", "")}};
    // Values stay texts and are only trimmed here: " 2 " is returned as "2".
    for (const QString &key : DocumentRecord::lineKeys())
        result.insert(key, _values.value(key).trimmed());
    // Set before closing, since present() reads it once the dialog is done. Leaving through the
    // back button keeps it empty.
    _result = result;
    accept();
}

QCoro::Task<std::optional<Row>> DocumentLineDialog::present(QWidget *parent, DocumentLineSetup setup)
{
    // The parent may delete the dialog while the coroutine is suspended; the QPointer then turns
    // null and the caller gets no result.
    QPointer<DocumentLineDialog> dialog = new DocumentLineDialog(std::move(setup), parent);
    co_await openDialog(dialog);
    std::optional<Row> result;
    if (dialog) {
        // Copies the values out before the dialog is scheduled for deletion, as result() returns a
        // reference to its member. It also hides QDialog::result(), which would give the dialog
        // code.
        result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}

DocumentCancelDialog::DocumentCancelDialog(QWidget *parent, const QString &typed)
    : QDialog(parent), _reason(new QLineEdit(this))
{
    setWindowTitle(FervText::tr(QStringLiteral("Anular documento")));
    auto *layout = new QVBoxLayout(this);
    // The title heads the dialog as well as its window.
    auto *title = new QLabel(windowTitle());
    title->setObjectName(QStringLiteral("cancel-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(title);
    auto *caption = new QLabel(FervText::tr(QStringLiteral("Motivo da anulação")));
    layout->addWidget(caption);
    _reason->setObjectName(QStringLiteral("cancel-reason"));
    // Set ahead of the initial text, so a longer one is cut to the maximum as well.
    _reason->setMaxLength(DocumentRules::reasonMaximum);
    _reason->setAccessibleName(caption->text());
    layout->addWidget(_reason);
    auto *buttons = new QDialogButtonBox(this);
    auto *back = buttons->addButton(FervText::tr(QStringLiteral("Voltar")), QDialogButtonBox::RejectRole);
    auto *confirmButton =
        buttons->addButton(FervText::tr(QStringLiteral("Confirmar anulação")), QDialogButtonBox::AcceptRole);
    confirmButton->setObjectName(QStringLiteral("cancel-confirm"));
    confirmButton->setEnabled(false);
    connect(_reason, &QLineEdit::textChanged, this, [confirmButton](const QString &text) {
        confirmButton->setEnabled(DocumentRules::reasonAccepted(text));
    });
    // Comes after the connection, so that an acceptable starting reason enables the confirm button
    // at once. An empty one emits no change and leaves the button disabled.
    _reason->setText(typed);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, &DocumentCancelDialog::confirm);
    layout->addWidget(buttons);
}

// Checks the reason again because this method is public and can be called without the button,
// whose enabled state is the other guard.
void DocumentCancelDialog::confirm()
{
    if (!DocumentRules::reasonAccepted(_reason->text()))
        return;
    _accepted = _reason->text().trimmed();
    accept();
}

// `typed` is taken by value so that the coroutine owns its text. Nothing is returned when the user
// goes back or the dialog is destroyed while open.
QCoro::Task<std::optional<QString>> DocumentCancelDialog::present(QWidget *parent, QString typed)
{
    QPointer<DocumentCancelDialog> dialog = new DocumentCancelDialog(parent, typed);
    co_await openDialog(dialog);
    std::optional<QString> reason;
    if (dialog) {
        reason = dialog->reason();
        dialog->deleteLater();
    }
    co_return reason;
}
