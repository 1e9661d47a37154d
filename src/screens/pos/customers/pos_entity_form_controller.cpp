/*
 * Holds the editable state of one customer record and turns it into save requests. The constructor
 * fills the fields, type and flags from the record, keeps a snapshot of them, then starts loading
 * the lookups. Edits come in through the setters, which emit a signal after a change so that
 * listeners read the new state back. Saving checks the tax number of a new customer, then the
 * required fields, and hands the values and the emptied keys to a callback, so the work outside
 * goes through functions given at construction. Caption and error text helpers complete it.
 */
#include "screens/pos/customers/pos_entity_form_controller.h"

#include "models/entity_record_schema.h"
#include "screens/entities/entity_sub_records.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_form_tabs.h"
#include "screens/pos/customers/pos_entity_form_tax_id.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <utility>

namespace {

// The card's own texts: key, then pt es gl ca eu fr it nl de ga en.
const QHash<QString, QStringList> &_cardTexts()
{
    // Each list follows the order of _cardLanguages, eleven entries from Portuguese to English,
    // because bvText picks by position; a list that is too short would give an empty caption. The
    // first entry is also the text bvText looks up in BvTranslations, so rewording it changes that
    // lookup as well.
    static const QHash<QString, QStringList> texts{
        {"record",
         {"Ficha", "Ficha", "Ficha", "Fitxa", "Fitxa", "Fiche", "Scheda", "Fiche", "Details", "Sonraí", "Details"}},
        {"contacts",
         {"Contactos", "Contactos", "Contactos", "Contactes", "Kontaktuak", "Contacts", "Contatti", "Contacten",
          "Kontakte", "Teagmhálacha", "Contacts"}},
        {"addresses",
         {"Moradas", "Direcciones", "Enderezos", "Adreces", "Helbideak", "Adresses", "Indirizzi", "Adressen",
          "Adressen", "Seoltaí", "Addresses"}},
        {"brandModel",
         {"Marca / Modelo", "Marca / Modelo", "Marca / Modelo", "Marca / Model", "Marka / Modeloa", "Marque / Modèle",
          "Marca / Modello", "Merk / Model", "Marke / Modell", "Branda / Samhail", "Brand / Model"}},
        {"prices",
         {"Preços", "Precios", "Prezos", "Preus", "Prezioak", "Prix", "Prezzi", "Prijzen", "Preise", "Praghsanna",
          "Prices"}},
        {"maps",
         {"Mapas", "Mapas", "Mapas", "Mapes", "Mapak", "Cartes", "Mappe", "Kaarten", "Karten", "Léarscáileanna",
          "Maps"}},
        {"newContact",
         {"Novo contacto", "Nuevo contacto", "Novo contacto", "Nou contacte", "Kontaktu berria", "Nouveau contact",
          "Nuovo contatto", "Nieuw contact", "Neuer Kontakt", "Teagmháil nua", "New contact"}},
        {"newAddress",
         {"Nova morada", "Nueva dirección", "Novo enderezo", "Nova adreça", "Helbide berria", "Nouvelle adresse",
          "Nuovo indirizzo", "Nieuw adres", "Neue Adresse", "Seoladh nua", "New address"}},
        {"editMaps",
         {"Editar mapas", "Editar mapas", "Editar mapas", "Editar mapes", "Mapak editatu", "Modifier les cartes",
          "Modifica mappe", "Kaarten bewerken", "Karten bearbeiten", "Cuir léarscáileanna in eagar", "Edit maps"}},
    };
    return texts;
}

// Position here is the column in _cardTexts, so a new language needs an entry at the same place in
// every list there. English has to stay last, as bvText falls back to the last column.
const QStringList &_cardLanguages()
{
    static const QStringList languages{"pt", "es", "gl", "ca", "eu", "fr", "it", "nl", "de", "ga", "en"};
    return languages;
}

// Keys that bvText passes on to PosText under the same name. A key that is neither here, nor in
// _cardTexts, nor handled by name in bvText is shown as the bare key.
const QSet<QString> &_posTextKeys()
{
    static const QSet<QString> keys{"entity",
                                    "active",
                                    "private",
                                    "type",
                                    "customer",
                                    "supplier",
                                    "name",
                                    "shortName",
                                    "color",
                                    "country",
                                    "activity",
                                    "contact",
                                    "phone",
                                    "mobile",
                                    "address",
                                    "number",
                                    "addressComplement",
                                    "locality",
                                    "state",
                                    "city",
                                    "zipCode",
                                    "zipDescription",
                                    "priceType",
                                    "discount1",
                                    "discount2",
                                    "paymentTerm",
                                    "creditLimit",
                                    "notes",
                                    "back",
                                    "createEntity",
                                    "editEntity",
                                    "createCustomer",
                                    "editCustomer"};
    return keys;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes the decimal digits of other
// scripts.
bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

PosEntityFormController::Callbacks PosEntityFormController::callbacksOf(PosEntitySearchController *search)
{
    // The card lives under the search controller, so the pointer outlives it.
    Callbacks callbacks;
    callbacks.lookup = [search](QString name, QString query) { return search->lookup(name, query); };
    callbacks.execute = [search](QString name, QString query, Row fields) {
        return search->execute(name, query, fields);
    };
    callbacks.close = [search] { search->closeRecord(); };
    callbacks.save = [search](Row fields, QStringList cleared) { return search->save(fields, cleared); };
    return callbacks;
}

PosEntityFormController::PosEntityFormController(Row record, bool isNew, Callbacks callbacks, QObject *parent,
                                                 std::optional<QUrl> vatEndpoint)
    : QObject(parent), _record(std::move(record)), _isNew(isNew), _callbacks(std::move(callbacks)),
      _lists(std::make_unique<PosEntityFormLists>(*this)),
      _taxId(std::make_unique<PosEntityFormTaxId>(*this, std::move(vatEndpoint))),
      _tabs(std::make_unique<PosEntityFormTabs>(*this))
{
    // The helpers were built in the initializer list with a reference to this object while the
    // fields were still empty, so they can't read field values in their constructors. The keys
    // added here are also the ones setField accepts.
    for (const QString &key : recordKeys())
        _fields.append(key, initialValue(_record, key));
    const QString rowType = initialValue(_record, QStringLiteral("Tipo_Entidade"));
    // A new record starts as "C" whatever its row says, and so does an existing one whose row has
    // no type.
    _type = (_isNew || rowType.isEmpty()) ? QStringLiteral("C") : rowType;
    _active = boolValue(_record, QStringLiteral("Activo"), true);
    _private = boolValue(_record, QStringLiteral("Privado"));
    // The snapshot is taken before the default tax number is put in below. If the user then
    // empties that number, clearedKeys doesn't report it, because the record had none to begin
    // with.
    _initialValues = _valuesOf(_fields, _type, _active, _private);
    // An existing Portuguese customer without a tax number is the final consumer.
    if (!_isNew && field(QStringLiteral("Contribuinte")).trimmed().isEmpty() && countryCode() == u"PT")
        _fields.insert(QStringLiteral("Contribuinte"), QStringLiteral("999999990"));
    TaskStarter::start(this, _lists->loadLookups());
}

PosEntityFormController::~PosEntityFormController() = default;

const QStringList &PosEntityFormController::recordKeys()
{
    return EntityRecordSchema::posKeys();
}

const QStringList &PosEntityFormController::requiredKeys()
{
    return EntityRecordSchema::requiredKeys();
}

QString PosEntityFormController::initialValue(const Row &record, const QString &key)
{
    return EntityRecordSchema::startValue(record, key);
}

bool PosEntityFormController::boolValue(const Row &record, const QString &key, bool fallback)
{
    return EntityRecordSchema::flag(record, key, fallback);
}

// Changes a field from the controller's side and names it in fieldChanged, which setField doesn't
// emit for the key it is given. Writing the same text again emits nothing.
void PosEntityFormController::_write(const QString &key, const QString &text)
{
    if (_fields.value(key) == text)
        return;
    _fields.insert(key, text);
    Q_EMIT fieldChanged(key);
}

void PosEntityFormController::setField(const QString &key, const QString &text)
{
    // Unknown keys are ignored, and equal text ends the call, so a listener that sends back the
    // value it was just given doesn't start another round of signals.
    if (!_fields.contains(key) || _fields.value(key) == text)
        return;
    // Stored before the split below, which reads the postal code back from the fields. The changed
    // signal waits until the end, when the dependent fields are settled too.
    _fields.insert(key, text);
    if (_isNew && key == u"Codigo_Postal")
        _splitPostalOverflow();
    if (_isNew && key == u"Contribuinte") {
        _taxId->clearViesObservation();
        _taxId->drop();
    }
    Q_EMIT changed();
}

// Keeps at most ten digits in the postal code and moves the rest, from the eleventh digit on, to
// the front of the postal description. "1234-567 890 12 Porto" leaves "1234-567 890" and puts "12
// Porto" before any description already there. Separators don't count, so a code with ten digits
// or fewer stays as it is.
void PosEntityFormController::_splitPostalOverflow()
{
    // The writes below emit fieldChanged, and a slot that answers by calling setField would come
    // back in here while only one of the two fields is updated.
    if (_postalSplitting)
        return;
    const QString code = field(QStringLiteral("Codigo_Postal"));
    int digits = 0;
    qsizetype at = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (_isDigit(code[i]) && ++digits == 11) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    _postalSplitting = true;
    QString kept = code.left(at);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    QStringList description{code.mid(at).trimmed(), field(QStringLiteral("Descricao_Postal")).trimmed()};
    // Drops empty parts so that the join leaves no stray space when there was no description.
    description.removeAll(QString());
    _write(QStringLiteral("Codigo_Postal"), kept);
    _write(QStringLiteral("Descricao_Postal"), description.join(u' '));
    _postalSplitting = false;
}

void PosEntityFormController::setActive(bool active)
{
    if (_saving || _isNew) // only an existing customer can be made inactive
        return;
    _active = active;
    Q_EMIT changed();
}

void PosEntityFormController::setPrivate(bool isPrivate)
{
    if (_saving)
        return;
    _private = isPrivate;
    Q_EMIT changed();
    // Only switching the flag on raises the notice, and it follows the changed signal.
    if (isPrivate)
        Q_EMIT notice(PosText::current().ui(QStringLiteral("originalButtonPending")));
}

void PosEntityFormController::setType(const QString &type)
{
    // A new customer's type is fixed, and values() sends "C" for it in any case.
    if (_saving || _isNew)
        return;
    _type = type.isEmpty() ? QStringLiteral("C") : type;
    Q_EMIT changed();
}

QString PosEntityFormController::countryCode() const
{
    return EntityTaxIdService::countryCode(field(QStringLiteral("Pais")));
}

// Text made only of spaces counts as blank. The result keeps the order of requiredKeys, and save()
// reports its first entry through saveRefused.
QStringList PosEntityFormController::missingRequired() const
{
    QStringList missing;
    for (const QString &key : requiredKeys()) {
        if (field(key).trimmed().isEmpty())
            missing.append(key);
    }
    return missing;
}

QString PosEntityFormController::saveRefusal() const
{
    // Stays empty until a save has been refused for blank fields, so a form just opened shows no
    // complaint.
    if (!_showRequired)
        return QString();
    // Every field still blank by its caption, so none is learnt one save at
    // a time; the list shrinks as they are filled.
    static const QHash<QString, QString> captions{{"Nome", "name"},
                                                  {"Morada1", "address"},
                                                  {"Localidade", "locality"},
                                                  {"Codigo_Postal", "zipCode"},
                                                  {"Descricao_Postal", "zipDescription"}};
    QStringList blank;
    // A required key without a caption above falls through to bvText as it is, and bvText returns
    // a key it doesn't know unchanged, so the field is still listed under its raw name.
    for (const QString &key : missingRequired())
        blank << bvText(captions.value(key, key));
    if (blank.isEmpty())
        return QString();
    return FervText::format(QStringLiteral("Campos obrigatórios por preencher: {p0}."), {blank.join(u", ")});
}

QCoro::Task<> PosEntityFormController::save()
{
    if (_saving)
        co_return;
    if (_isNew) {
        co_await whileAlive(this, _taxId->checkTaxId());
        if (_taxId->taxIdError())
            co_return; // nothing is sent; the error stays under the field
    }
    // Read after the wait for the tax check, so fields edited in the meantime count with their
    // present text.
    if (const QStringList missing = missingRequired(); !missing.isEmpty()) {
        _showRequired = true;
        Q_EMIT changed();
        Q_EMIT saveRefused(missing.first());
        co_return;
    }
    // Set before the request goes out; until it is reset, another save and the type, active and
    // private setters return at once.
    _saving = true;
    Q_EMIT changed();
    // The controller can be destroyed while the request is awaited, for example if the card is
    // closed. No member may be touched after the wait until this pointer has been tested.
    const QPointer<PosEntityFormController> self(this);
    std::exception_ptr failure;
    try {
        co_await _callbacks.save(values(), clearedKeys());
    } catch (...) {
        // The failure is only stored here, so that the test for a destroyed controller comes
        // before anything is emitted.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        Q_EMIT notice(errorText(failure));
    // Reached after success and failure alike; the fields keep their text, so a failed save can be
    // tried again.
    _saving = false;
    Q_EMIT changed();
}

// Shared by the starting snapshot and values(), so clearedKeys compares two rows converted in the
// same way.
Row PosEntityFormController::_valuesOf(const Row &fields, const QString &type, bool active, bool isPrivate)
{
    return EntityRecordSchema::savedValues(fields, type, active, isPrivate);
}

Row PosEntityFormController::values() const
{
    return _valuesOf(_fields, _isNew ? QStringLiteral("C") : _type, _active, _private);
}

// Lists the keys that had text when the record was opened and are blank now. A value that went
// from "912" to spaces is listed, while one that was blank from the start is not. A new record has
// nothing stored to clear, so its list is empty.
QStringList PosEntityFormController::clearedKeys() const
{
    if (_isNew)
        return {};
    QStringList cleared;
    const Row now = values();
    for (const auto &[key, value] : now) {
        if (value.trimmed().isEmpty() && !_initialValues.value(key).trimmed().isEmpty())
            cleared.append(key);
    }
    return cleared;
}

void PosEntityFormController::close()
{
    if (_callbacks.close)
        _callbacks.close();
}

// The form field comes first; only when it is blank is the code taken from the original record.
// The result is trimmed, and empty when neither has one.
QString PosEntityFormController::entityCode() const
{
    const QString own = field(QStringLiteral("Entidade"));
    if (!own.trimmed().isEmpty())
        return own.trimmed();
    return _record.firstPresent({u"Codigo", u"Entidade"}, QStringLiteral("")).trimmed();
}

QList<BvColumn> PosEntityFormController::tableColumns(int tab)
{
    return EntitySubRecords::cardColumns(tab);
}

QString PosEntityFormController::bvText(const QString &key)
{
    const PosText texts = PosText::current();
    const auto own = _cardTexts().constFind(key);
    if (own != _cardTexts().constEnd()) {
        const QString portuguese = own->first();
        // A translation registered for the Portuguese text wins over the card's own table.
        if (BvTranslations::contains(portuguese))
            return FervText::tr(portuguese);
        // Only the part before the first hyphen counts: "de-AT" becomes "de", column 8. A language
        // not in the list gives -1, and the next line then takes the last column, English.
        const qsizetype column = _cardLanguages().indexOf(texts.translationCode().section(u'-', 0, 0).toLower());
        return own->value(column >= 0 ? column : _cardLanguages().size() - 1);
    }
    if (key == u"companyVat")
        return texts.ui(QStringLiteral("vat"));
    if (key == u"none")
        return texts.ui(QStringLiteral("noResults"));
    if (_posTextKeys().contains(key))
        return texts.ui(key);
    return key;
}

QString PosEntityFormController::errorText(std::exception_ptr error)
{
    static const BrevantErrorText::FailureArea area{
        [](const std::exception &failure) -> std::optional<QString> {
            // This error type carries its own text for the user, so it is tried before the general
            // point of sale texts.
            if (const auto *action = dynamic_cast<const PosEntityActionError *>(&failure))
                return action->userText();
            return BrevantErrorText::pointOfSale().own(failure);
        },
        BrevantErrorText::pointOfSale().unexpected};
    return BrevantErrorText::forDisplay(error, area);
}
