/*
 * Turns workspace rows into the text shown in table cells, in the details view and in lookup
 * lists. tableValue() picks the first non-blank field of a column and passes it through the
 * formatting rule of the current module. displayRows() sorts by that same displayed text, using
 * the column and direction that setSort() remembers. The details functions are independent of this
 * state and work from the row alone.
 */
#include "screens/workspace/workspace_cells.h"

#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_filters.h"
#include "services/catalog/catalog_result_sort.h"
#include "services/catalog/catalog_validation.h"
#include "support/number_text.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// The text is trimmed and lower-cased before comparing, so the words passed in must be lower case
// themselves or they can never match.
bool _isYes(const QString &text, std::initializer_list<QStringView> yes)
{
    const QString normal = text.trimmed().toLower();
    return std::any_of(yes.begin(), yes.end(), [&normal](QStringView word) { return normal == word; });
}

// The list says "Sim" only for a flag that says so: a blank one is "Não".
QString _activeText(const QString &text)
{
    return FervText::tr(_isYes(text, {u"1", u"true", u"sim"}) ? QStringLiteral("Sim") : QStringLiteral("Não"));
}

bool _isActiveColumn(const WorkspaceColumn &column)
{
    return column.keys.contains(u"Activo") || column.keys.contains(u"Ativo");
}

// The two amount columns are recognised by their exact titles, so renaming one in the column list
// turns its formatting off. Text that cannot be read as a number is shown unchanged.
QString _documentSearchCell(const QString &text, const WorkspaceColumn &column)
{
    if (column.title == u"Valor Doc." || column.title == u"Valor Dívida") {
        const auto number = NumberText::readCommaAsPoint(text);
        return number ? bvFormatNumber(*number) : text;
    }
    return text;
}

QString _currentAccountCell(const Row &row, const QString &text, const WorkspaceColumn &column)
{
    // value(0) yields an empty string for a column without keys, so such a column simply falls
    // through to the checks below.
    if (column.keys.value(0) == u"Documento") {
        if (text == u"0")
            return {};
        const QString number = row.firstNonBlank({u"Numero_Documento"});
        const QString type = row.firstNonBlank({u"Tipo_Documento"});
        if (number.isEmpty() || type.isEmpty())
            return text;
        const QString series = row.firstNonBlank({u"Serie"});
        // Type "FT", series "A" and number "12" give "FT A/12"; without a series the result is "FT
        // 12".
        return type + u' ' + (series.isEmpty() ? QString() : series + u'/') + number;
    }
    if (column.numeric) {
        const auto number = catalogNumber(text);
        // A zero debit or credit is left blank, so each line shows only the side that moved. Zero
        // in other numeric columns is still printed.
        const bool movement = column.keys.contains(u"Valor_Debito") || column.keys.contains(u"Valor_Credito");
        if (number && *number == 0 && movement)
            return {};
        return number ? bvFormatNumber(*number) : text;
    }
    return text;
}

// Maps field names to Portuguese labels, which detailsFields() passes through FervText::tr() on
// each use. A field missing here appears under its own name.
const QList<std::pair<QString, QString>> &_detailLabels()
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("Codigo"), QStringLiteral("Código")},
        {QStringLiteral("Descricao"), QStringLiteral("Descrição")},
        {QStringLiteral("Contribuinte"), QStringLiteral("Contribuinte")},
        {QStringLiteral("Tipo"), QStringLiteral("Tipo")},
        {QStringLiteral("Pais"), QStringLiteral("País")},
        {QStringLiteral("Alias"), QStringLiteral("Nome abreviado")},
        {QStringLiteral("Unidade"), QStringLiteral("Unidade")},
        {QStringLiteral("Categoria"), QStringLiteral("Categoria")},
        {QStringLiteral("EAN"), QStringLiteral("Código de barras")},
        {QStringLiteral("Preco"), QStringLiteral("Preço de venda")},
        {QStringLiteral("Iva_Incluido"), QStringLiteral("IVA incluído")},
        {QStringLiteral("Entidade"), QStringLiteral("Entidade")},
        {QStringLiteral("Data"), QStringLiteral("Data")},
        {QStringLiteral("Valor"), QStringLiteral("Valor total")},
        {QStringLiteral("Moeda"), QStringLiteral("Moeda")},
        {QStringLiteral("Estado"), QStringLiteral("Estado")},
    };
    return labels;
}

} // namespace

WorkspaceCells::WorkspaceCells(const WorkspaceController &workspace, QObject *parent)
    : QObject(parent), _workspace(workspace)
{ }

// A description in the row itself wins; otherwise the code is looked up in the loaded categories
// by exact match. An unknown code gives an empty cell, not the code.
QString WorkspaceCells::_categoryLabel(const Row &row) const
{
    const QString label = row.firstNonBlank({u"Descricao_Categoria", u"Categoria_Descricao"});
    if (!label.isEmpty())
        return label;
    const QString code = row.firstNonBlank({u"Categoria", u"Codigo_Categoria"});
    if (code.isEmpty())
        return {};
    for (const LookupEntry &category : _workspace.filters().catalogCategories()) {
        if (category.code == code)
            return category.description;
    }
    return {};
}

QString WorkspaceCells::tableValue(const Row &row, const WorkspaceColumn &column) const
{
    using Rules = WorkspaceCellRules;
    const Rules rules = _workspace.module().cellRules;
    // Handled before the general lookup, which would show whatever the column's first non-blank
    // key holds, without resolving a code to its description.
    if (rules == Rules::catalog && column.title == u"Categoria")
        return _categoryLabel(row);
    const QString text = row.firstNonBlank(column.keys);
    switch (rules) {
    case Rules::documentSearch:
        return _documentSearchCell(text, column);
    case Rules::currentAccount:
        return _currentAccountCell(row, text, column);
    case Rules::catalog:
    case Rules::categories:
        return _isActiveColumn(column) ? _activeText(text) : text;
    case Rules::plain:
        break;
    }
    return text;
}

void WorkspaceCells::setSort(QString columnTitle)
{
    // The direction must be worked out before _sortColumn is overwritten. Choosing "Preço" sorts
    // ascending, choosing it again descending, and moving on to "Código" starts ascending again.
    _sortAscending = _sortColumn == columnTitle ? !_sortAscending : true;
    _sortColumn = std::move(columnTitle);
    Q_EMIT changed();
}

RowList WorkspaceCells::displayRows() const
{
    const RowList &rows = _workspace.rows();
    if (!_workspace.module().sortable || !_sortColumn)
        return rows;
    const QList<WorkspaceColumn> &all = _workspace.columns();
    const auto column = std::find_if(all.begin(), all.end(),
                                     [this](const WorkspaceColumn &c) { return c.title == *_sortColumn; });
    // The remembered title may belong to a column the current module does not have; the rows then
    // keep their original order.
    if (column == all.end())
        return rows;

    // Sorting uses the formatted cell text, so flags are ordered as "Sim" and "Não" and categories
    // by description, not by their stored codes.
    return sortCatalogResults(rows, _sortAscending, column->numeric,
                              [this, &column](const Row &row) { return tableValue(row, *column); });
}

QString WorkspaceCells::detailsTitle(const Row &row)
{
    // Only the presence of the field counts: a row with a blank Descricao gets a blank title, not
    // "Detalhes".
    return row.contains(u"Descricao") ? row.value(u"Descricao") : FervText::tr(QStringLiteral("Detalhes"));
}

QList<std::pair<QString, QString>> WorkspaceCells::detailsFields(const Row &row)
{
    QList<std::pair<QString, QString>> fields;
    for (const auto &[name, value] : row) {
        // Blank values are skipped before the flag is interpreted, so an empty Iva_Incluido is
        // left out instead of being shown as "Não".
        if (name == u"Total" || value.trimmed().isEmpty())
            continue;
        QString label = name;
        for (const auto &[field, text] : _detailLabels()) {
            if (field == name) {
                label = text;
                break;
            }
        }
        QString shown = value;
        if (name == u"Iva_Incluido")
            shown = _isYes(value, {u"true", u"1"}) ? QStringLiteral("Sim") : QStringLiteral("Não");
        // Only the yes/no text is translated; other values are row data and are shown exactly as
        // stored.
        fields.append({FervText::tr(label), name == u"Iva_Incluido" ? FervText::tr(shown) : shown});
    }
    return fields;
}

QList<LookupEntry> WorkspaceCells::lookupRows(const RowList &rows, const QStringList &codeKeys,
                                              const QStringList &descriptionKeys)
{
    return LookupValues::parse(rows, codeKeys, descriptionKeys);
}

QList<LookupEntry> WorkspaceCells::lookupWithCurrent(const QList<LookupEntry> &values, const QString &current)
{
    return LookupValues::offered(values, current);
}
