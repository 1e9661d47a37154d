/*
 * Keeps the editable state of one article and saves it in two sections, Base and Extended, each
 * with its own stamp. The record fills _texts and _flags, values() turns them into a row, and
 * _original holds what counts as saved, so the difference between the two is what a save sends.
 * save() checks, writes and, when the outcome is unclear, hands over to _settleSave(), which reads
 * the article back. A newly created article has to be read once through readCreatedArticle()
 * before its Extended section can be edited. The coroutines test whether the form still exists
 * after they wait.
 */
#include "screens/catalog/catalog_form_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/catalog/catalog_save.h"
#include "services/catalog/catalog_validation.h"
#include "services/values/record_flag.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <exception>

namespace {

// Thrown as a service error when a read back does not match the article that was just written.
const QString _unconfirmed = QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.");

// whenBlank is the value a flag takes when the record holds nothing for it.
struct FlagField {
    QString key;
    bool whenBlank;
};

// The one list of flags: the keys, the starting values and what setFlag() accepts derive from it.
// Extenso is missing because values() computes it from the service flag.
const QList<FlagField> &_flagFields()
{
    static const QList<FlagField> flags{
        {"Activo", true},        {"Servico", false}, {"Vendedor", true},
        {"POS", false},          {"Porte", false},   {"Iva_Incluido", false},
        {"Iva_Incluido_Fornecedor", false}, {"Mono", false}, {"Estoque", false},
    };
    return flags;
}

// The pick lists whose failure shows under their field.
const QStringList _failureShown{"Informacao_Adicional", "Centro_Custo", "Categoria_Financeira"};

// Accepts "1" and "true" in any case and with blanks around them; all other text, empty text
// included, counts as no.
bool _isYes(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    return lower == u"1" || lower == u"true";
}

} // namespace

// These keys decide which texts exist. setText() ignores a key outside this list, and values()
// sends only these texts, so a new field has to be added here first.
const QStringList &CatalogFormController::textKeys()
{
    static const QStringList keys{
        "Referencia",       "Descricao",          "Categoria",           "Categoria_Financeira", "Unidade",
        "EAN",              "Preco_Venda",        "Pontos",              "Ordem",                "PDV_Nome",
        "Imagem",           "Grupo_Imposto",      "Informacao_Adicional", "Centro_Custo",        "Codigo_Iva_Empresa",
        "Preco_Ultima_Compra", "Valor_Tara",      "IVA",                 "Retencao_Fonte",       "Origem",
        "Codigo_NCM",       "EAN_Pack",           "Excepcao_IPI",        "Tipo_Produto",         "Conteudo",
        "Area",             "Area_Unidade",       "Peso_Liquido",        "Peso_Bruto",           "Peso_Unidade",
        "Volume_Unidade",   "Factor_Saida",       "Factor_Entrada",      "Caixa_Saida",          "Caixa_Entrada",
        "Tara",             "Densidade",          "Cor",                 "Marca_Modelo",         "Pais_Fabricacao",
        "Fabricante",       "Distribuidor",       "Prateleira",          "CEST",                 "Preco_Minimo_Venda",
        "Preco_Maximo_Venda", "Existencias",      "Maximo_Existencias",  "Minimo_Existencias",   "Desconto_Maximo",
        "Margem",           "Armazem",            "Localizacao",         "Stock_Minimo",         "Stock_Maximo",
        "Ponto_Encomenda",  "Peso",               "Volume",              "Comprimento",          "Largura",
        "Altura",           "Comissao",           "Percentagem_Comissao", "Conta_Contabil",      "Dado_Tributario_Entrada",
        "Dado_Tributario_Saida", "Observacoes",
    };
    return keys;
}

const QStringList &CatalogFormController::flagKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const FlagField &entry : _flagFields())
            list << entry.key;
        return list;
    }();
    return keys;
}

// The record's own value wins when it is not blank, and comes back trimmed. Otherwise some keys
// fall back to another field of the record or to a fixed default, and the rest start empty.
QString CatalogFormController::startValue(const Row &record, const QString &key)
{
    const QString own = record.value(key).trimmed();
    if (!own.isEmpty())
        return own;
    if (key == u"Referencia") {
        // The first filled one, as it came.
        for (const QStringView name : {u"Codigo", u"Artigo"}) {
            // Codigo is tried before Artigo. The blank test uses a trimmed copy, but the text is
            // returned with its spaces.
            const QString code = record.value(name, QString(""));
            if (!code.trimmed().isEmpty())
                return code;
        }
        return QString("");
    }
    if (key == u"Descricao")
        return record.firstPresent({u"Nome"}, QString(""));
    if (key == u"Preco_Venda")
        return record.firstPresent({u"Preco"}, QString(""));
    if (key == u"Cor")
        return QStringLiteral("rgb(255, 255, 255)");
    // The defaults use a decimal comma and as many decimals as the field's scale in numericSpec().
    if (key == u"Margem" || key == u"Desconto_Maximo")
        return QStringLiteral("0,00");
    if (key == u"Existencias" || key == u"Stock_Maximo" || key == u"Ponto_Encomenda" || key == u"Stock_Minimo")
        return QStringLiteral("0,000");
    if (key == u"Ordem")
        return QStringLiteral("0");
    return QString("");
}

// Gives the total number of digits and how many of them are decimals. {19, 4} therefore leaves 15
// digits before the separator. A key without an entry is not a numeric input.
std::optional<CatalogFormController::NumericSpec> CatalogFormController::numericSpec(const QString &key)
{
    static const QHash<QString, NumericSpec> inputs{
        {"Preco_Venda", {19, 4}},     {"Preco_Ultima_Compra", {19, 4}}, {"Valor_Tara", {19, 4}},
        {"Preco_Minimo_Venda", {19, 4}}, {"Preco_Maximo_Venda", {19, 4}}, {"Pontos", {10, 0}},
        {"Retencao_Fonte", {5, 2}},   {"Margem", {5, 2}},              {"Desconto_Maximo", {5, 2}},
        {"Existencias", {18, 3}},     {"Stock_Maximo", {18, 3}},       {"Ponto_Encomenda", {10, 3}},
        {"Stock_Minimo", {10, 3}},    {"Factor_Saida", {6, 2}},        {"Factor_Entrada", {6, 2}},
        {"Caixa_Saida", {18, 4}},     {"Caixa_Entrada", {18, 4}},      {"Peso_Liquido", {18, 4}},
        {"Peso_Bruto", {18, 4}},      {"Tara", {7, 4}},                {"Densidade", {8, 6}},
        {"Area", {18, 5}},            {"Volume", {18, 5}},             {"Altura", {10, 3}},
        {"Comprimento", {10, 3}},     {"Largura", {10, 3}},
    };
    const auto found = inputs.constFind(key);
    return found == inputs.cend() ? std::nullopt : std::optional<NumericSpec>(*found);
}

// Judges the text while it is being typed, so unfinished forms such as "-" or "12," must pass. For
// Margem with {5, 2} the pattern allows three digits and two decimals: "123,45" is accepted, while
// "1234" and "1,234" are not. Comma and point both count as the separator.
bool CatalogFormController::acceptsNumberEdit(const QString &key, const QString &text)
{
    const auto entry = numericSpec(key);
    if (!entry || text.isEmpty() || text == u"-")
        return true;
    // A scale of 0 gets a pattern without a separator, so Pontos with {10, 0} takes up to ten
    // digits and no decimals.
    const QString pattern = entry->scale > 0
        ? QStringLiteral("^-?\\d{0,%1}([.,]\\d{0,%2})?$").arg(entry->precision - entry->scale).arg(entry->scale)
        : QStringLiteral("^-?\\d{0,%1}$").arg(entry->precision);
    return QRegularExpression(pattern).match(text).hasMatch();
}

// Reads the first three runs of digits as red, green and blue, whatever stands around them. With
// fewer than three the result is white.
QColor CatalogFormController::swatchColour(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> parts;
    for (auto it = digits.globalMatch(text); it.hasNext() && parts.size() < 3;) {
        bool ok = false;
        const int value = it.next().captured().toInt(&ok);
        // A run too long for an int fails to convert and counts as 255.
        parts << (ok ? value : 255);
    }
    if (parts.size() < 3)
        return QColor(255, 255, 255);
    // Only the low eight bits are kept, so the parts are valid for QColor: 300 becomes 44, not
    // 255.
    return QColor(parts[0] & 0xFF, parts[1] & 0xFF, parts[2] & 0xFF);
}

// Writes the form that swatchColour() reads back and that the default for Cor uses.
QString CatalogFormController::rgbText(const QColor &colour)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// The order of the names must follow the tab numbers. A number outside the list gives an empty
// name.
QString CatalogFormController::tabName(int tab)
{
    static const QStringList names{"Ficha",      "Complemento", "Preços",  "Componentes", "Industrialização",
                                   "Compatíveis", "Comissões",  "Língua", "C/C"};
    return names.value(tab);
}

// Lists the inputs that _validateTab() checks before a save from that tab. An input missing here
// gets no message from that check, and tabs without a list pass it.
QStringList CatalogFormController::tabInputs(int tab)
{
    switch (tab) {
    case ficha:
        return {"Referencia", "Descricao", "EAN", "Preco_Venda", "Pontos", "PDV_Nome", "Retencao_Fonte", "Origem",
                "Codigo_NCM", "EAN_Pack", "Excepcao_IPI", "Imagem", "Observacoes"};
    case complemento:
        return {"Preco_Ultima_Compra", "Margem",     "Desconto_Maximo", "Valor_Tara",     "Preco_Minimo_Venda",
                "Preco_Maximo_Venda",  "Existencias", "Stock_Maximo",   "Ponto_Encomenda", "Stock_Minimo",
                "Factor_Saida",        "Caixa_Saida", "Factor_Entrada", "Caixa_Entrada",  "Tara",
                "Densidade",           "Conteudo",    "Area",           "Altura",         "Comprimento",
                "Largura",             "Peso_Liquido", "Peso_Bruto",    "Volume",         "Fabricante",
                "Distribuidor",        "Prateleira",  "CEST"};
    case commissions:
        // Plain inputs without a rule.
        return {};
    default:
        return {};
    }
}

CatalogFormController::CatalogFormController(Row record, bool isNew, QString defaultCountry, CatalogService service,
                                             Callbacks callbacks, QObject *parent)
    : QObject(parent), _service(std::move(service)), _callbacks(std::move(callbacks)), _record(std::move(record)),
      _isNew(isNew)
{
    // The two stamps go back with each save, one for each section. An absent value is stored as an
    // empty string.
    _data = _record.value(u"Data", QString(""));
    _extensoData = _record.value(u"Data_Extenso", QString(""));
    _extensoCode = _record.value(u"Extenso_Codigo", QString(""));
    _extensoActive = _isYes(_record.value(u"Activo_Extenso"));
    for (const QString &key : textKeys())
        _texts.insert(key, startValue(_record, key));
    if (_texts.value(QStringLiteral("Ordem")).trimmed().isEmpty())
        _texts.insert(QStringLiteral("Ordem"), QStringLiteral("0"));
    // A blank flag takes its own default here: Activo starts on, for example, and Servico off.
    for (const FlagField &entry : _flagFields())
        _flags.insert(entry.key, readRecordFlag(_record.value(entry.key), entry.whenBlank));
    // The state that later saves are compared with. It is taken through values(), so both sides
    // are trimmed and built alike and an untouched form shows no differences.
    _original = values();
    // After the saved copy: a country filled in here is a change to save.
    if (_texts.value(QStringLiteral("Pais_Fabricacao")).isEmpty()) {
        const QString company = _record.value(u"Pais_Empresa");
        _texts.insert(QStringLiteral("Pais_Fabricacao"), company.isEmpty() ? defaultCountry : company);
    }
    // Started last, because the coroutine reads and writes the texts prepared above.
    TaskStarter::start(this, _loadLookups());
}

// Unknown keys and unchanged text end here without a signal, which also stops a loop between a
// field and its refresh.
void CatalogFormController::setText(const QString &key, const QString &text)
{
    if (!_texts.contains(key) || _texts.value(key) == text)
        return;
    _texts.insert(key, text);
    // A field put right loses its message at once; one still wrong keeps it.
    if (_fieldErrors.contains(key)) {
        // Checked again only when a message is already shown, so typing does not bring up a new
        // error before the next save.
        if (const auto message = _inputError(key))
            _fieldErrors.insert(key, *message);
        else
            _fieldErrors.remove(key);
    }
    Q_EMIT changed();
}

void CatalogFormController::setFlag(const QString &key, bool on)
{
    if (!_flags.contains(key) || _flags.value(key) == on)
        return;
    _flags.insert(key, on);
    // A service article has no Complemento.
    if (key == u"Servico" && on && _tab == complemento)
        _tab = ficha;
    Q_EMIT changed();
}

// Maps the text to a choice from 0 to 99. Text that is not a number or lies outside that range,
// such as "120", is offered as 0 while the stored text stays unchanged.
int CatalogFormController::orderChoice() const
{
    bool ok = false;
    const int order = text(QStringLiteral("Ordem")).trimmed().toInt(&ok);
    return ok && order >= 0 && order <= 99 ? order : 0;
}

void CatalogFormController::chooseOrder(int order)
{
    setText(QStringLiteral("Ordem"), QString::number(order));
}

// Converts six hex digits to the stored form: "#FF8000" splits into 255, 128 and 0 and is stored
// as "rgb(255, 128, 0)". Text of another shape is ignored.
void CatalogFormController::chooseColour(const QString &hex)
{
    static const QRegularExpression shape(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!shape.match(hex).hasMatch())
        return;
    const uint value = hex.mid(1).toUInt(nullptr, 16);
    setText(QStringLiteral("Cor"), rgbText(QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)));
}

// Tells whether an Extended save can be sent. It needs an existing, active Extended record with
// both its code and its stamp, and an article that is neither a service nor still waiting to be
// read after its creation.
bool CatalogFormController::extendedWritable() const
{
    return !isService() && !_isNew && !_created && _extensoActive && !_extensoCode.isEmpty()
        && !_extensoData.isEmpty();
}

std::optional<QString> CatalogFormController::fieldError(const QString &key) const
{
    const auto found = _fieldErrors.constFind(key);
    return found == _fieldErrors.cend() ? std::nullopt : std::optional<QString>(*found);
}

// The Complemento tab depends on the service flag and the account tab on the article being stored,
// so the result changes as the form is edited or saved.
bool CatalogFormController::tabShown(int tab) const
{
    if (tab == complemento)
        return !isService();
    if (tab == account)
        return !_isNew;
    return tab >= 0 && tab < tabCount;
}

QList<int> CatalogFormController::shownTabs() const
{
    QList<int> tabs;
    for (int tab = 0; tab < tabCount; ++tab) {
        if (tabShown(tab))
            tabs << tab;
    }
    return tabs;
}

QString CatalogFormController::_orderMessage(const QString &first, const QString &second) const
{
    return FervText::tr(QStringLiteral("GRAVAR")) + QStringLiteral(": ") + FervText::tr(first) + QStringLiteral(" → ")
        + FervText::tr(second);
}

// Changes tabs unless a save is running or the tab is not shown. Complemento has conditions of its
// own: an unsaved article must be saved first, and one just created must first be read back.
QCoro::Task<> CatalogFormController::selectTab(int tab)
{
    if (_saving || !tabShown(tab))
        co_return;
    if (tab == complemento && _isNew) {
        _error = _orderMessage(QStringLiteral("Ficha"), QStringLiteral("Complemento"));
        Q_EMIT changed();
        co_return;
    }
    if (tab == complemento && _created) {
        // The read supplies the Extended code and stamp that extendedWritable() asks for. If it
        // fails, the tab stays where it was and the read has already set the error.
        const bool read = co_await whileAlive(this, readCreatedArticle());
        if (!read)
            co_return;
    }
    _tab = tab;
    _error.reset();
    Q_EMIT changed();
}

// Builds the row used for comparing and saving, with texts trimmed and flags as record text. Its
// set of keys depends on the service flag: a service leaves out the Extended texts as well as Mono
// and Estoque.
Row CatalogFormController::values() const
{
    const bool service = isService();
    Row values;
    for (const QString &key : textKeys()) {
        if (service && CatalogKeys::extendedTexts().contains(key))
            continue;
        values.insert(key, _texts.value(key).trimmed());
    }
    for (const QString &key : {QStringLiteral("Activo"), QStringLiteral("Servico"), QStringLiteral("Extenso"),
                               QStringLiteral("Vendedor"), QStringLiteral("POS"), QStringLiteral("Porte"),
                               QStringLiteral("Iva_Incluido"), QStringLiteral("Iva_Incluido_Fornecedor")}) {
        // Extenso is no choice of the user: it is the opposite of the service flag.
        values.insert(key, key == u"Extenso" ? recordFlagText(!service) : recordFlagText(flag(key)));
    }
    if (!service) {
        values.insert(QStringLiteral("Mono"), recordFlagText(flag(QStringLiteral("Mono"))));
        values.insert(QStringLiteral("Estoque"), recordFlagText(flag(QStringLiteral("Estoque"))));
    }
    return values;
}

// The check of one input: the two required ones of the Ficha, then the
// number rules.
std::optional<QString> CatalogFormController::_inputError(const QString &key) const
{
    const QString typed = text(key);
    if ((key == u"Referencia" || key == u"Descricao") && typed.trimmed().isEmpty())
        return QStringLiteral("Obrigatório");
    return catalogFieldError(key, typed);
}

// Starts from an empty map, so messages from another tab vanish, then checks the inputs of the
// current tab.
bool CatalogFormController::_validateTab()
{
    _fieldErrors.clear();
    for (const QString &key : tabInputs(_tab)) {
        if (const auto message = _inputError(key))
            _fieldErrors.insert(key, *message);
    }
    return _fieldErrors.isEmpty();
}

// Saves the section that belongs to the current tab: Extended from Complemento, Base from the
// others. The steps are ordering rules, checks, a look at the existing article when creating, the
// write, and then either taking over the confirmed stamps or settling a failure.
QCoro::Task<> CatalogFormController::save()
{
    // Stops a second save while one is waiting; _saving is set further down, before the first
    // wait.
    if (_saving)
        co_return;
    const Row current = values();
    const QString section = _tab == complemento ? QStringLiteral("Extended") : QStringLiteral("Base");
    const bool extended = section == u"Extended";
    if (extended && !extendedWritable()) {
        _error = _orderMessage(QStringLiteral("Ficha"), QStringLiteral("Complemento"));
        Q_EMIT changed();
        co_return;
    }
    // The Extended changes go first, then the Base.
    if (!extended && extendedWritable() && !catalogSectionChanges(current, _original, QStringLiteral("Extended")).isEmpty()) {
        // A Base save with Extended changes pending sends nothing. It moves to the Complemento tab
        // and shows the order to follow, since a successful Base update leaves the form through
        // the back callback.
        _tab = complemento;
        _error = _orderMessage(QStringLiteral("Complemento"), QStringLiteral("Ficha"));
        Q_EMIT changed();
        co_return;
    }
    const std::optional<QString> message = catalogSaveError(current, isService());
    // Runs even when the first check has already failed, so the messages under the fields are
    // filled in together with the general error.
    const bool inputsPass = _validateTab();
    if (message || !inputsPass) {
        _error = message.value_or(QStringLiteral("Obrigatório"));
        Q_EMIT changed();
        co_return;
    }

    _saving = true;
    _error.reset();
    _savedSection.reset();
    Q_EMIT changed();

    const QPointer<CatalogFormController> self(this);
    // Remembered because _isNew is cleared after the write, while the later steps still have to
    // know that this was a create.
    const bool wasNew = _isNew;
    // Taken from the copy in current, so edits made during the wait do not slip into the request.
    const Row changes = catalogSectionChanges(current, _original, section, _isNew);
    // A new article is told from one already there by the article as it
    // stood when the create started.
    RowList before;
    // The list stays empty when the reference is not in use. It is needed only if the create ends
    // with an unknown outcome.
    if (wasNew) {
        try {
            const std::optional<Row> existing =
                co_await whileAlive(this, _service.readArticle(current.value(u"Referencia").trimmed()));
            if (existing)
                before.append(*existing);
        } catch (...) {
            if (isOwnerGone(std::current_exception()))
                co_return;
            // Nothing has been written at this point, so a failed read simply ends the save and
            // the user can try again.
            _error = BrevantErrorText::forDisplay(std::current_exception());
            _saving = false;
            Q_EMIT changed();
            co_return;
        }
    }
    std::exception_ptr failure;
    try {
        Row request = changes;
        // The keys from here on are added whether they changed or not: they name the article, the
        // section and the kind of write, and carry the stamps.
        request.insert(QStringLiteral("Referencia"), current.value(u"Referencia"));
        request.insert(QStringLiteral("Section"), section);
        request.insert(QStringLiteral("Create"), recordFlagText(_isNew));
        request.insert(QStringLiteral("Data"), _data);
        request.insert(QStringLiteral("Data_Extenso"), _extensoData);
        if (extended)
            request.insert(QStringLiteral("Extenso_Codigo"), _extensoCode);
        request.insert(QStringLiteral("Extenso"), current.value(u"Extenso"));
        // Copied before the wait, because the form and its callbacks may be gone when the write
        // returns.
        const auto saved = _callbacks.saved;
        // Awaited without whileAlive, so the coroutine goes on after the form is closed and can
        // still report the save.
        const Row confirmed = co_await _service.saveSection(request);
        if (saved)
            co_await saved(confirmed);
        // Checked by hand: the host hears of the save also when the form
        // went while it was written.
        if (!self)
            co_return;
        // From now on another save is an update.
        _isNew = false;
        for (const auto &[key, value] : current) {
            // Only the section just written becomes the new saved state. Pending differences in
            // the other section remain and still count as changes.
            if (CatalogKeys::isExtended(key) == extended)
                _original.insert(key, value);
        }
        if (extended) {
            _extensoData = confirmed.value(u"Data_Extenso", QString(""));
        } else {
            // Without a stamp in the reply the old one is kept.
            if (confirmed.contains(u"Data"))
                _data = confirmed.value(u"Data");
            // Marks an article that exists but has not been read back; it stays set until
            // readCreatedArticle() succeeds.
            _created = _created || wasNew;
        }
        _savedSection = section;
        Q_EMIT changed();
        if (wasNew) {
            // Fetches the stamps and the Extended values of the new article. This call handles its
            // own failure and leaves the message in _error, so a failed read does not turn the
            // save into a failed one.
            co_await readCreatedArticle();
        } else if (!extended) {
            // A finished Base update closes the form. _saving is reset before the callback because
            // the code returns right after it, without touching a member again.
            _saving = false;
            if (_callbacks.back)
                _callbacks.back();
            co_return;
        }
    } catch (...) {
        // A catch block cannot contain co_await, so the exception is kept and dealt with below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An unknown outcome means the write may have happened, so the article is read back before
    // anything is said. Other failures are shown as they are.
    if (failure && WriteOutcomes::ofFailure(failure) == WriteOutcome::unknown)
        co_await _settleSave(failure, current, section, wasNew, changes, before);
    else if (failure)
        _error = BrevantErrorText::forDisplay(failure);
    _saving = false;
    Q_EMIT changed();
}

// Finds out whether a write with an unknown outcome took place, by reading the section again. The
// arguments are taken by value so that they live in the coroutine frame throughout the waits.
QCoro::Task<> CatalogFormController::_settleSave(std::exception_ptr failure, Row current, QString section, bool wasNew,
                                                 Row changes, RowList before)
{
    const bool extended = section == u"Extended";
    // The stamp that went out with the request, kept so the read back can be judged against it.
    const QString stampSent = extended ? _extensoData : _data;
    const QString reference = current.value(u"Referencia").trimmed();
    // Shared with the reread function, which gets it to store the row it finds; the new stamp is
    // taken from there.
    auto read = std::make_shared<Row>();
    // Unset for an update. For a create it is set even if the list inside is empty, so the two
    // cases stay apart.
    std::optional<RowList> created;
    if (wasNew)
        created = before;
    // Captures copies and not the form, so running it does not depend on the form's life.
    auto reread = [service = _service, reference, section, stampSent, created, changes, read] {
        return service.rereadSection(reference, section, stampSent, created, changes, read);
    };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _error = text;
                      Q_EMIT changed();
                  },
                  reread));
    if (settled.done()) {
        // Written: from here on as after a confirmed save, so a repeat
        // updates with the new stamp instead of writing it again.
        _isNew = false;
        for (const auto &[key, value] : current) {
            if (CatalogKeys::isExtended(key) == extended)
                _original.insert(key, value);
        }
        if (extended) {
            _extensoData = read->value(u"Data_Extenso", QString(""));
        } else {
            _data = read->value(u"Data", QString(""));
            _created = _created || wasNew;
        }
        _savedSection = section;
        // Completes a create that turned out to have been written, as save() does after a
        // confirmed one.
        if (wasNew)
            co_await whileAlive(this, readCreatedArticle());
    }
    _error = settled.text;
}

// Reads a newly created article back and takes over its stamps, its Extended code and its Extended
// values. Returns true when that worked; otherwise it sets _error and returns false, and _created
// keeps its value so that the read can be repeated.
QCoro::Task<bool> CatalogFormController::readCreatedArticle()
{
    const QPointer<CatalogFormController> self(this);
    const QString reference = text(QStringLiteral("Referencia")).trimmed();
    std::exception_ptr failure;
    try {
        const std::optional<Row> found = co_await whileAlive(this, _service.readArticle(reference));
        const QString stamp = found ? found->value(u"Data", QString("")) : QString();
        // The article must exist and carry a stamp. If a stamp is already known, the two must
        // match: with "A" known, reading "B" means another write came between. An empty known
        // stamp accepts the one found.
        if (!found || stamp.isEmpty() || (!_data.isEmpty() && stamp != _data))
            throw BrevantException(_unconfirmed, BrevantException::serviceError);
        const Row &row = *found;
        // Kept aside because the loop below may overwrite the country with a blank one from the
        // record.
        const QString country = text(QStringLiteral("Pais_Fabricacao"));
        _data = stamp;
        _extensoData = row.value(u"Data_Extenso", QString(""));
        _extensoCode = row.value(u"Extenso_Codigo", QString(""));
        _extensoActive = _isYes(row.value(u"Activo_Extenso"));
        for (const QString &key : CatalogKeys::extendedTexts()) {
            // Keys missing from the reply leave the text in the form untouched.
            if (row.contains(key) && _texts.contains(key))
                _texts.insert(key, row.value(key));
        }
        // Read back, only "1" and "true" set these two ("sim" does not).
        static const QStringList extendedFlags{"Mono", "Estoque"};
        for (const QString &key : extendedFlags) {
            if (row.contains(key))
                _flags.insert(key, _isYes(row.value(key)));
        }
        // Built after the texts and flags were replaced, so the Extended part of the saved state
        // matches what was read and shows no changes. The Base part of _original is left alone.
        const Row current = values();
        for (const QString &key : CatalogKeys::extended()) {
            if (current.contains(key))
                _original.insert(key, current.value(key));
        }
        // A country typed before counts as a change to save.
        if (text(QStringLiteral("Pais_Fabricacao")).isEmpty())
            _texts.insert(QStringLiteral("Pais_Fabricacao"), country);
        // Cleared only after everything was taken over; this lifts one of the bars in
        // extendedWritable().
        _created = false;
        Q_EMIT changed();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure may be that the form itself is gone, and then no member may be touched.
    if (!self)
        co_return false;
    _error = BrevantErrorText::forDisplay(failure);
    Q_EMIT changed();
    co_return false;
}

// The current text is passed along with the loaded list, so the offer is worked out with the value
// in the field. Before loading the list is empty.
QList<LookupEntry> CatalogFormController::lookupEntries(const QString &key) const
{
    return LookupValues::offered(_lookups.value(key), text(key));
}

std::optional<QString> CatalogFormController::lookupError(const QString &key) const
{
    const auto found = _lookupErrors.constFind(key);
    return found == _lookupErrors.cend() ? std::nullopt : std::optional<QString>(*found);
}

QString CatalogFormController::panelReference() const
{
    return text(QStringLiteral("Referencia")).trimmed();
}

QCoro::Task<RowList> CatalogFormController::searchArticles(QString text)
{
    return _service.searchArticles(std::move(text));
}

// Loads the pick lists one after another and then the company's country. Results are gathered
// locally and published together at the end, so the form gets a single refresh.
QCoro::Task<> CatalogFormController::_loadLookups()
{
    const QPointer<CatalogFormController> self(this);
    const CatalogService service = _service;
    QHash<QString, QList<LookupEntry>> replies;
    QHash<QString, QString> errors;
    for (const QString &field : CatalogService::lookupFields()) {
        try {
            const QList<LookupEntry> entries = co_await whileAlive(this, service.lookup(field));
            replies.insert(field, entries);
        } catch (...) {
            // A form that is gone ends the loop. Another failure affects just its own field, and
            // the next list is still loaded.
            if (isOwnerGone(std::current_exception()))
                co_return;
            // Fields outside the short list fail silently and end up with an empty pick list.
            if (_failureShown.contains(field))
                errors.insert(field, BrevantErrorText::forDisplay(std::current_exception()));
        }
    }
    try {
        const std::optional<QString> country = co_await whileAlive(this, service.companyCountry());
        // Tested after the wait, so a country filled in earlier or typed meanwhile is not
        // overwritten.
        if (country && text(QStringLiteral("Pais_Fabricacao")).trimmed().isEmpty())
            _texts.insert(QStringLiteral("Pais_Fabricacao"), *country);
    } catch (...) {
        // The country stays as it is.
    }
    // The catch above also swallows the exception for a form that is gone, so its life is tested
    // again before the members are written.
    if (!self)
        co_return;
    // Each field gets an entry; one without a reply receives an empty list.
    for (const QString &field : CatalogService::lookupFields())
        _lookups.insert(field, replies.value(field));
    _lookupErrors = errors;
    // Set even when some lists failed: it says that loading has ended, not that it succeeded.
    _lookupsLoaded = true;
    Q_EMIT changed();
}
