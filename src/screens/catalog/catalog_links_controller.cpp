/*
 * Reads, displays and writes the lines that link one article to others, for whichever of three
 * kinds is current. refresh() hands the base class a read bound to the kind; edit() and remove()
 * first wait for the user, then hand the base class a write together with the texts for its
 * failures. The kind can change during such a wait, so both keep the kind they began with and stop
 * if it is no longer the current one. The static functions turn a kind into its columns, cells and
 * texts, which the panel uses to draw.
 */
#include "screens/catalog/catalog_links_controller.h"

#include "services/catalog/catalog_line_values.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

namespace {

QString _cell(const Row &line, const QString &key)
{
    return line.value(key).trimmed();
}

// The answer is translated here, when the cell is made, so cells have to be made again for another
// language to show.
QString _yesNo(const QString &text)
{
    return FervText::tr(CatalogLineValue::flag(text) ? QStringLiteral("Sim") : QStringLiteral("Não"));
}

// The texts that differ by kind, as Portuguese sources.
struct KindTexts {
    const char *loadFailed;
    const char *saveFailed;
    const char *deleteFailed;
    const char *duplicate;
    const char *notConfirmed;
};

// The tables are static, so the reference returned stays valid across the waits of a coroutine.
// Industry is the result after the switch, which also gives the function a value to return on
// every path. The texts are UTF-8 bytes and need QString::fromUtf8, because fromLatin1 would spoil
// the accents.
const KindTexts &_texts(CatalogLinkKind kind)
{
    static const KindTexts component{"Não foi possível carregar a lista de componente.",
                                     "Não foi possível gravar o componente.",
                                     "Não foi possível eliminar o componente.", "Este artigo já está associado.",
                                     "A gravação não foi confirmada pelo servidor."};
    static const KindTexts compatible{"Não foi possível carregar a lista de compatível.",
                                      "Não foi possível gravar o compatível.",
                                      "Não foi possível eliminar o compatível.", "Este artigo já está associado.",
                                      "A gravação não foi confirmada pelo servidor."};
    static const KindTexts industry{"Não foi possível carregar a industrialização.",
                                    "Não foi possível gravar a industrialização.", "Não foi possível eliminar o artigo.",
                                    "O artigo já existe na industrialização.",
                                    "A operação não foi confirmada pelo servidor."};
    switch (kind) {
    case CatalogLinkKind::component:
        return component;
    case CatalogLinkKind::compatible:
        return compatible;
    case CatalogLinkKind::industry:
        break;
    }
    return industry;
}

} // namespace

CatalogLinksController::CatalogLinksController(CatalogLinkKind kind, CatalogService service, Editor editor,
                                               QObject *parent)
    : CatalogLineController(std::move(service), parent)
    , _kind(kind)
    , _editor(std::move(editor))
{
}

const CatalogLineForm &CatalogLinksController::form(CatalogLinkKind kind)
{
    return CatalogLineForm::of(kind);
}

QString CatalogLinksController::targetKey(CatalogLinkKind kind)
{
    return form(kind).targetKey;
}

// The order and number must match what cells() returns for the same kind: ten for a component,
// three for a compatible and ten for industry. A column added here needs its cell there at the
// same position.
QStringList CatalogLinksController::columns(CatalogLinkKind kind)
{
    switch (kind) {
    case CatalogLinkKind::component:
        return {"Referência", "Descrição", "Qtd.", "Factor", "Largura", "Altura", "Preço", "Resto", "Show?", "Fixo?"};
    case CatalogLinkKind::compatible:
        return {"Referência", "Descrição", "Observações"};
    case CatalogLinkKind::industry:
        break;
    }
    return {"Referência", "Descrição", "Qtd.", "Factor", "Largura", "Altura", "Custo", "Resto", "Fixo?", "Subtotal"};
}

QStringList CatalogLinksController::cells(CatalogLinkKind kind, const Row &line)
{
    // The first two cells are common to the three kinds; only the field holding the reference
    // differs. The switch then appends eight cells for a component, one for a compatible or eight
    // for industry.
    QStringList cells{_cell(line, targetKey(kind)), _cell(line, QStringLiteral("Descricao"))};
    // The number of decimals is chosen per field and per kind: a quantity is asked for with 5 for
    // a component but with 3 for industry.
    const auto number = [&line](const char *key, int decimals) {
        return CatalogLineValue::numberText(_cell(line, QString::fromLatin1(key)), decimals);
    };
    switch (kind) {
    case CatalogLinkKind::component:
        cells << number("Quantidade", 5) << number("Factor", 2) << number("Largura", 4) << number("Altura", 4)
              << number("Preco_Venda", 2) << number("Resto", 4) << _yesNo(line.value(u"Apresenta"))
              << _yesNo(line.value(u"Fixo"));
        break;
    case CatalogLinkKind::compatible:
        cells << _cell(line, QStringLiteral("Observacoes"));
        break;
    case CatalogLinkKind::industry:
        cells << number("Quantidade", 3) << number("Factor", 2) << number("Largura", 2) << number("Altura", 2)
              << number("Preco_Custo", 2) << number("Resto", 2) << _yesNo(line.value(u"Fixo"))
              << number("subtotal", 2);
        break;
    }
    return cells;
}

QString CatalogLinksController::blankText(CatalogLinkKind kind)
{
    return kind == CatalogLinkKind::industry
               ? QStringLiteral("Grave primeiro a ficha do artigo para definir a industrialização.")
               : QStringLiteral("Grave primeiro a ficha do artigo.");
}

QString CatalogLinksController::emptyText(CatalogLinkKind kind)
{
    switch (kind) {
    case CatalogLinkKind::component:
        return QStringLiteral("Nenhum componente encontrado");
    case CatalogLinkKind::compatible:
        return QStringLiteral("Nenhum compatível encontrado");
    case CatalogLinkKind::industry:
        break;
    }
    return QStringLiteral("Nenhum registo encontrado");
}

QString CatalogLinksController::target(const Row &line) const
{
    return _cell(line, targetKey(_kind));
}

// Three cases: the same kind leaves everything to setReference(); another kind with another
// reference changes the kind first and then calls it; another kind with the same reference resets
// the list here, because the reference itself has not changed.
void CatalogLinksController::setShown(CatalogLinkKind kind, const QString &reference)
{
    if (kind == _kind) {
        setReference(reference);
        return;
    }
    // Set before setReference() is called, since refresh() and _shownKey() take the kind from this
    // field.
    _kind = kind;
    // Compared after trimming, so " A7 " counts as the same reference as a held "A7" and goes on
    // to the reset below.
    if (reference.trimmed() != _reference) {
        setReference(reference);
        return;
    }
    // The old kind's lines go and the page returns to the first before changed() is emitted;
    // otherwise a listener would draw them with the new kind's columns and cells. With an empty
    // reference the list simply stays empty, as there is nothing to read.
    _rows.clear();
    _page = 0;
    Q_EMIT changed();
    if (!_reference.isEmpty())
        TaskStarter::start(this, refresh());
}

// The kind is part of the key, so the same article under two kinds gives two different keys.
QString CatalogLinksController::_shownKey() const
{
    return QString::number(int(_kind)) + u'|' + _reference;
}

// A line passes if its description or its linked reference contains the text, whatever the case:
// "PAR" finds "Parafuso". An empty search passes each line, because every string contains the
// empty one.
bool CatalogLinksController::_passes(const Row &line, const QString &search) const
{
    const QString needle = search.toLower();
    return line.value(u"Descricao").toLower().contains(needle) || target(line).toLower().contains(needle);
}

QCoro::Task<bool> CatalogLinksController::refresh()
{
    // The service and the kind are captured by value, so this read keeps asking for the kind it
    // was made for even if _kind changes before it runs or ends.
    const Read read = [service = _service, kind = _kind](QString reference) {
        return service.links(kind, std::move(reference));
    };
    return _readList(read, QString::fromUtf8(_texts(_kind).loadFailed), _kind == CatalogLinkKind::industry);
}

// Returns without a message when busy, without a reference, or when asked to change a line of a
// kind that cannot be changed. Otherwise it waits for the editor, checks the result against the
// current list and writes it.
QCoro::Task<> CatalogLinksController::edit(std::optional<Row> line)
{
    if (_busy || _reference.isEmpty() || (line && !changeable(_kind)))
        co_return;
    // Kept from before the wait: setShown() may change _kind while the editor is open, and the
    // slot, the target field and the write must all belong to one kind.
    const CatalogLinkKind kind = _kind;
    // What was typed is kept by kind and line: a component's never opens a compatible.
    const QString slot = QString::number(int(kind)) + u'|' + (line ? target(*line) : QString());
    const std::optional<Row> result = co_await whileAlive(this, _editor(kind, line, _reference, typed(slot)));
    // No result means the editor was left without saving, so the entry under this slot is dropped
    // and nothing is written.
    if (!result) {
        _dropTyped(slot);
        co_return;
    }
    // The panel has moved to another kind, so this result no longer concerns the list on show and
    // is not written.
    if (_kind != kind)
        co_return;
    const KindTexts &texts = _texts(kind);
    const QString key = targetKey(kind);
    const QString linked = result->value(key).trimmed();
    // Checked for additions only: a line being changed is already in the list and would be found
    // as its own duplicate. The error is announced through changed() and nothing is sent.
    if (!line && _find(key, linked)) {
        _error = QString::fromUtf8(texts.duplicate);
        Q_EMIT changed();
        co_return;
    }
    const CatalogLineWrite write = CatalogLineWrite::link(kind, _reference, *result, line.has_value());
    // A line still listed came back otherwise; any other line is not there.
    const auto notConfirmed = [this, key, linked, changing = line.has_value(), &texts] {
        if (changing && _find(key, linked))
            return QStringLiteral("A alteração não foi confirmada pelo servidor.");
        return QString::fromUtf8(texts.notConfirmed);
    };
    co_await _write(write, QString::fromUtf8(texts.saveFailed), notConfirmed, slot, *result);
}

// Asks before deleting. Declining, or a change of kind while the question is open, ends it with
// nothing sent.
QCoro::Task<> CatalogLinksController::remove(Row line)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const CatalogLinkKind kind = _kind;
    const QString description = _cell(line, QStringLiteral("Descricao"));
    QString title;
    QString question;
    // Industry has a sentence of its own; the other two kinds share one. The description fills
    // {p0}, so "Parafuso" gives «Parafuso» in the question.
    if (kind == CatalogLinkKind::industry) {
        title = FervText::tr(QStringLiteral("Eliminar industrialização"));
        question = FervText::format(QStringLiteral("Eliminar o artigo «{p0}» desta industrialização?"), {description});
    } else {
        // Translated by itself, because it enters the title as a value and not as part of the
        // source text.
        const QString word = FervText::tr(kind == CatalogLinkKind::component ? QStringLiteral("componente")
                                                                             : QStringLiteral("compatível"));
        title = FervText::format(QStringLiteral("Eliminar {p0}"), {word});
        question = FervText::format(QStringLiteral("Eliminar «{p0}»?"), {description});
    }
    const QString yes = FervText::tr(QStringLiteral("Eliminar"));
    const QString no = FervText::tr(QStringLiteral("Cancelar"));
    // Held in the coroutine, so the dialogs object outlives the wait for the answer.
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await whileAlive(this, dialogs->confirm(_dialogParent, title, question, yes, no));
    if (!confirmed || _kind != kind)
        co_return;
    const auto notConfirmed = [] { return QStringLiteral("A eliminação não foi confirmada pelo servidor."); };
    co_await _write(CatalogLineWrite::linkRemoval(kind, _reference, line),
                    QString::fromUtf8(_texts(kind).deleteFailed), notConfirmed);
}
