/*
 * Edits a row of key and text pairs in a modal dialog. The constructor builds a line edit or a
 * value list for each key, and both write user changes straight into _values, the map that
 * values() returns and a save sends. save() and remove() both run through _run, where _writing
 * signals the busy state to _refresh and hands a failure to a toast. A successful write accepts
 * the dialog; after a failed one it stays open with _values intact.
 */
#include "screens/pos/customers/pos_entity_tab_dialog.h"

#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Maps a field key to the key of its label text. A key outside the table comes back unchanged, so
// an unexpected field is looked up under its own name instead of losing its label.
QString _labelKey(const QString &key)
{
    static const QHash<QString, QString> keys{{"Entidade", "entity"},
                                              {"Contacto", "contact"},
                                              {"Nome", "name"},
                                              {"Observacoes", "notes"},
                                              {"Sistema", "system"},
                                              {"Data", "date"},
                                              {"Codigo_Morada", "addressCode"},
                                              {"Morada", "address"},
                                              {"Numero", "number"},
                                              {"Morada2", "addressComplement"},
                                              {"Localidade", "locality"},
                                              {"Pais", "country"},
                                              {"Estado", "state"},
                                              {"Municipio", "city"},
                                              {"Codigo_Postal", "zipCode"},
                                              {"Descricao_Postal", "zipDescription"},
                                              {"Vendedor", "seller"}};
    return keys.value(key, key);
}

} // namespace

// The busy callback reaches _refresh, which uses _close, _saveButton and _progress unchecked.
// Those exist only once the body has run, so no write may start before the constructor ends.
PosEntityTabDialog::PosEntityTabDialog(QString title, Row fields, QHash<QString, QList<LookupEntry>> lookups, bool canDelete,
                                       Save save, Delete remove, QWidget *parent)
    : QDialog(parent), _title(std::move(title)), _values(std::move(fields)), _save(std::move(save)),
      _remove(std::move(remove)),
      _writing(this, {.setBusy = [this](bool) { _refresh(); },
                      // The dialog stays open above the card.
                      .failed = [this](std::exception_ptr failure) {
                          Toast::show(this, PosEntityFormController::errorText(failure));
                      }})
{
    setModal(true);
    // A card without the window's frame, its title heading the content; the
    // box that fills it edges it in the accent colour along the card's own
    // rounded corners.
    drawDialogAsCard(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("tabDialogBox"));
    // The selector names this one frame, so the border and background do not cascade to the labels
    // and fields inside it.
    box->setStyleSheet(QStringLiteral("#tabDialogBox { background: %1; border: 2px solid %2; border-radius: %3px; }")
                           .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::seed),
                                QString::number(BvLook::Radius::dialog)));
    outer->addWidget(box);
    auto *layout = new QVBoxLayout(box);
    _heading = new QLabel(this);
    _heading->setTextFormat(Qt::PlainText);
    QFont font = _heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    _heading->setFont(font);
    layout->addWidget(_heading);

    auto *form = new QFormLayout;
    for (const auto &[key, value] : _values) {
        // Only a key given a list is one: the current text alone would make
        // any filled field (a contact's name, a street) a list of one entry
        // that cannot be typed over.
        const QList<LookupEntry> entries = lookups.contains(key) ? withCurrent(lookups.value(key), value)
                                                                 : QList<LookupEntry>();
        QWidget *field = nullptr;
        // A read-only key gets a line edit even when a list was given for it, since a list would
        // let the user change it. A given list that is empty still becomes a value list if the
        // field has text, because withCurrent adds that text as an entry.
        if (!entries.isEmpty() && !isReadOnly(key)) {
            QList<BvValueListEntry> items;
            for (const LookupEntry &entry : entries)
                items.append({entry.code, entry.description});
            auto *list = new BvValueList({}, items, this);
            // Blank text is passed as a null QVariant rather than as an empty code. The trimming
            // affects the list alone: _values keeps the original text, spaces included, until a
            // choice is made.
            list->setInitialValue(value.trimmed().isEmpty() ? QVariant() : QVariant(value.trimmed()));
            // The handler runs long after this loop, so it captures its own copy of the key
            // instead of a reference into the iteration.
            const QString name = key;
            list->setOnChanged([this, name](const QVariant &chosen) {
                // A cleared choice is stored as an empty string, so the key stays in the row and
                // the save sends it as blank.
                if (!_writing.isBusy())
                    _values.insert(name, chosen.isNull() ? QStringLiteral("") : chosen.toString());
            });
            _lists.insert(key, list);
            field = list;
        } else {
            auto *edit = new QLineEdit(value, this);
            edit->setReadOnly(isReadOnly(key));
            const QString name = key;
            // textEdited fires for typing but not for setText, so setValue has to update _values
            // itself.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, name](const QString &text) { _values.insert(name, text); });
            _edits.insert(key, edit);
            field = edit;
        }
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        _labels.insert(key, label);
        form->addRow(label, field);
    }
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    if (canDelete) {
        _delete = new QPushButton(this);
        _delete->setStyleSheet(BvLook::buttonSheet(true));
        _delete->setFixedHeight(BvLook::Space::buttonHeight);
        // The constructor's parameters remove and save hide the members of the same name, so
        // this-> is needed to reach the coroutines that go through the busy guard.
        connect(_delete, &QPushButton::clicked, this, [this] { TaskStarter::start(this, this->remove()); });
        buttons->addWidget(_delete);
    }
    buttons->addStretch();
    _close = new QPushButton(this);
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    _saveButton = new QPushButton(this);
    _saveButton->setStyleSheet(BvLook::buttonSheet(false));
    _saveButton->setFixedHeight(BvLook::Space::buttonHeight);
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, [this] { TaskStarter::start(this, this->save()); });
    // Stands in for "Salvar" while a write runs.
    _progress = new BusyIndicator(BvLook::seed, 20, this);
    _progress->hide();
    buttons->addWidget(_close);
    buttons->addWidget(_saveButton);
    buttons->addWidget(_progress);
    layout->addLayout(buttons);
    // Comes last because _retranslate uses the heading, the labels and both fixed buttons without
    // a check. Only _delete may be null there.
    FervText::build(this, [this] { _retranslate(); });
}

void PosEntityTabDialog::_retranslate()
{
    _heading->setText(FervText::tr(_title));
    setWindowTitle(_heading->text());
    const PosText texts = PosText::current();
    for (auto it = _labels.cbegin(); it != _labels.cend(); ++it)
        it.value()->setText(texts.ui(_labelKey(it.key())));
    if (_delete)
        _delete->setText(FervText::tr(QStringLiteral("Eliminar")));
    _close->setText(FervText::tr(QStringLiteral("Fechar")));
    _saveButton->setText(FervText::tr(QStringLiteral("Salvar")));
}

Row PosEntityTabDialog::values() const
{
    return _values;
}

// Changes the row and whichever widget shows the key. A key without a widget is still inserted,
// and so becomes part of what a save sends.
void PosEntityTabDialog::setValue(const QString &key, const QString &text)
{
    _values.insert(key, text);
    if (QLineEdit *edit = _edits.value(key))
        edit->setText(text);
    if (BvValueList *list = _lists.value(key))
        list->setInitialValue(text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed()));
}

bool PosEntityTabDialog::isReadOnly(const QString &key)
{
    return key == u"Entidade" || key == u"Sistema" || key == u"Data";
}

// Keeps a stored code selectable when the list lacks it. With entries PT and ES, a current " FR "
// gives FR, PT, ES, the added entry using its code as description too; "ES" or blank text returns
// the list as it was.
QList<LookupEntry> PosEntityTabDialog::withCurrent(const QList<LookupEntry> &list, const QString &current)
{
    const QString code = current.trimmed();
    if (code.isEmpty())
        return list;
    for (const LookupEntry &value : list) {
        if (value.code == code)
            return list;
    }
    QList<LookupEntry> withIt{{code, code}};
    withIt += list;
    return withIt;
}

QCoro::Task<> PosEntityTabDialog::save()
{
    return _run(false);
}

QCoro::Task<> PosEntityTabDialog::remove()
{
    return _run(true);
}

QCoro::Task<> PosEntityTabDialog::_run(bool deleting)
{
    // _values is read when the guard calls this lambda, not when the dialog opened, so the save
    // gets the latest edits. A delete passes no fields.
    const auto write = [this, deleting] { return deleting ? _remove() : _save(_values); };
    const bool written = co_await _writing.run(write);
    // On false the dialog stays open, so the user can correct the fields and try again.
    if (written)
        accept();
}

// Derives each widget's state from _writing alone, so the same call serves both the start and the
// end of a write. _delete is null when deleting was not allowed.
void PosEntityTabDialog::_refresh()
{
    if (_delete)
        _delete->setEnabled(!_writing.isBusy());
    _close->setEnabled(!_writing.isBusy());
    _saveButton->setEnabled(!_writing.isBusy());
    _saveButton->setVisible(!_writing.isBusy());
    _progress->setVisible(_writing.isBusy());
    for (BvValueList *list : std::as_const(_lists))
        list->setEnabled(!_writing.isBusy());
}
