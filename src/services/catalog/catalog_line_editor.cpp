/*
 * Holds the forms for the three kinds of linked-article line and the state of the one being
 * edited. The constructor fills the texts and flags from the line, overlaid with what was typed
 * before; choose() and the setters change them; save() checks them and builds the row to send. The
 * form drives all of this by its keys, so a field is added in the form's lists and not in the
 * state's code.
 */
#include "services/catalog/catalog_line_editor.h"

#include "services/catalog/catalog_line_values.h"
#include "support/number_text.h"

namespace {

// Falls back when the first value is empty, not only when its key is absent.
QString _firstOf(const Row &row, const char *key, const char *other)
{
    const QString value = row.value(QString::fromLatin1(key));
    return value.isEmpty() ? row.value(QString::fromLatin1(other)) : value;
}

} // namespace

// Each number reads key, label, digits, decimals and the text for a line that lacks it. save()
// walks the last list only, so a number or flag left out of it is shown but not sent. That list
// has its own order: Preco_Venda comes after Resto there, before it on screen.
const CatalogLineForm &CatalogLineForm::component()
{
    static const CatalogLineForm form{
        "Referencia_Componente",
        {{"Quantidade", "Quantidade", 13, 5, "1"},
         {"Factor", "Factor", 13, 2, "1"},
         {"Largura", "Largura", 13, 4, "0"},
         {"Altura", "Altura", 13, 4, "0"},
         {"Preco_Venda", "Preço", 13, 2, "0"},
         {"Resto", "Resto", 13, 4, "0"}},
        {"Apresenta", "Fixo"},
        false,
        {"Quantidade", "Factor", "Largura", "Altura", "Resto", "Preco_Venda", "Apresenta", "Fixo"}};
    return form;
}

const CatalogLineForm &CatalogLineForm::compatible()
{
    static const CatalogLineForm form{"Referencia_Compativeis", {}, {}, true, {}};
    return form;
}

const CatalogLineForm &CatalogLineForm::industry()
{
    static const CatalogLineForm form{
        "Referencia_Industria",
        {{"Quantidade", "Quantidade", 13, 5, "1"},
         {"Factor", "Factor", 4, 2, "1"},
         {"Largura", "Largura", 14, 4, "0"},
         {"Altura", "Altura", 14, 4, "0"},
         {"Preco_Custo", "Custo", 15, 4, "0"},
         {"Resto", "Resto", 14, 4, "0"}},
        {"Fixo"},
        false,
        {"Quantidade", "Factor", "Largura", "Altura", "Preco_Custo", "Resto", "Fixo"}};
    return form;
}

const CatalogLineForm &CatalogLineForm::of(CatalogLinkKind kind)
{
    switch (kind) {
    case CatalogLinkKind::component:
        return component();
    case CatalogLinkKind::compatible:
        return compatible();
    case CatalogLinkKind::industry:
        // Leaves the switch for the return below, so that each path returns a form.
        break;
    }
    return industry();
}

// Keeps a reference to `form`, not a copy, so the form must outlive the editor; the static ones
// above last for the whole run.
CatalogLineEditorState::CatalogLineEditorState(const CatalogLineForm &form, std::optional<Row> line,
                                               std::optional<Row> typed)
    : _form(form)
    , _line(std::move(line))
{
    // What the user typed for a write that did not count as done goes over
    // the line; the linked article of a line being changed stays its own.
    Row start = _line.value_or(Row());
    if (typed) {
        for (const auto &[key, value] : *typed) {
            if (!_line || key != _form.targetKey)
                start.insert(key, value);
        }
    }
    _target = start.value(_form.targetKey);
    _description = start.value(QStringLiteral("Descricao"));
    // A result carries no description: the reference stands for it.
    if (typed && _description.isEmpty())
        _description = _target;
    // `missing` stands in only for an absent key; a value present but empty stays empty.
    for (const CatalogLineForm::Number &number : _form.numbers)
        _texts.insert(number.key, start.contains(number.key) ? start.value(number.key) : number.missing);
    for (const QString &key : _form.flags)
        _flags.insert(key, CatalogLineValue::flag(start.value(key, QStringLiteral("1"))));
    if (_form.remark)
        _texts.insert(QStringLiteral("Observacoes"), start.value(QStringLiteral("Observacoes")));
}

void CatalogLineEditorState::choose(const Row &article)
{
    _target = _firstOf(article, "Referencia", "Codigo");
    _description = _firstOf(article, "Descricao", "Nome");
}

void CatalogLineEditorState::setText(const QString &key, const QString &text)
{
    _texts.insert(key, text);
    if (!_invalid.contains(key))
        return;
    for (const CatalogLineForm::Number &number : _form.numbers) {
        if (number.key == key && CatalogLineValue::validNumber(text, number.digits, number.decimals))
            _invalid.remove(key);
    }
}

std::optional<Row> CatalogLineEditorState::save()
{
    _invalid.clear();
    // Checked before the numbers, so without an article invalid() is empty even when a number is
    // wrong.
    if (_target.isEmpty()) {
        _check = Check::noArticle;
        return std::nullopt;
    }
    // Goes through all the numbers without stopping at the first bad one, so the user sees each
    // wrong field at once.
    for (const CatalogLineForm::Number &number : _form.numbers)
        if (!CatalogLineValue::validNumber(text(number.key), number.digits, number.decimals))
            _invalid.insert(number.key);
    if (!_invalid.isEmpty()) {
        _check = Check::invalidNumber;
        return std::nullopt;
    }
    _check = Check::passed;
    Row result{{_form.targetKey, _target}};
    for (const QString &key : _form.resultKeys) {
        if (_form.flags.contains(key))
            result.insert(key, flag(key) ? QStringLiteral("true") : QStringLiteral("false"));
        else
            result.insert(key, NumberText::pointText(text(key)).value_or(QString()));
    }
    // Trimmed before the cut, so that leading blanks do not use up the 200 characters.
    if (_form.remark)
        result.insert(QStringLiteral("Observacoes"), text(QStringLiteral("Observacoes")).trimmed().left(remarkLength));
    // The form has no field for Data: a changed line carries its original value on, and a new line
    // sends none.
    if (_line)
        result.insert(QStringLiteral("Data"), _line->value(QStringLiteral("Data")));
    return result;
}
