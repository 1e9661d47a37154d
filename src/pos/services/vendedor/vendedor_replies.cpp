/*
 * Turns reply texts of the salesperson requests into customers, lookups, addresses, products and
 * the words shown to the user. A reply first becomes rows, then first picks each field by any of
 * its accepted names, and the parse functions drop rows that lack their required fields and stop
 * at a limit where one applies. The overloads that take rows serve callers that have already read
 * the reply. The list helpers work on parsed lookups, and the failure functions turn a caught
 * exception into text. The functions change nothing outside themselves; some texts depend on the
 * current language.
 */
#include "pos/services/vendedor/vendedor_replies.h"

#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "texts/pos_text.h"

namespace {

QStringView _localName(QStringView name)
{
    // Drops a namespace prefix: "a:Nome" gives "Nome". A colon in first place is no prefix and the
    // name stays whole. The result is a view into the argument and must not outlive it.
    const qsizetype colon = name.indexOf(u':');
    return colon > 0 ? name.mid(colon + 1) : name;
}

bool _named(QStringView name, const QStringList &names)
{
    for (const QString &candidate : names) {
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

VendedorEntity _entity(const Row &row)
{
    using VendedorReplies::first;
    // A field the row does not carry stays empty; whether the record is usable is decided in
    // parseEntities, not here.
    VendedorEntity entity;
    entity.code = first(row, {"Entidade", "Entity"});
    entity.name = first(row, {"Nome", "Name"});
    entity.alias = first(row, {"Alias"});
    entity.taxNumber = first(row, {"Contribuinte", "VatNumber", "NIF"});
    entity.country = first(row, {"Pais", "PAIS", "Country"});
    entity.activity = first(row, {"Actividade", "Atividade", "Activity"});
    entity.color = first(row, {"Cor", "Color"});
    entity.address = first(row, {"Morada1", "Morada", "Address"});
    entity.doorNumber = first(row, {"Numero", "Number"});
    entity.locality = first(row, {"Localidade", "District"});
    entity.state = first(row, {"Estado_Descricao", "StateDescription", "Estado", "State"});
    entity.city = first(row, {"Municipio_Descricao", "Cidade_Descricao", "CityDescription", "Municipio", "Cidade",
                              "City"});
    entity.postalCode = first(row, {"Codigo_Postal", "ZipCode", "CP"});
    entity.postalDescription = first(row, {"Descricao_Postal", "Zip"});
    entity.contact = first(row, {"Nome_Contacto", "Contact"});
    entity.phone = first(row, {"Telefone", "Phone"});
    entity.mobile = first(row, {"Telemovel", "Mobile"});
    entity.email = first(row, {"E_Mail", "Email"});
    entity.notes = first(row, {"Observacoes", "Note"});
    return entity;
}

QString _pick(const QString &mine, const QString &theirs)
{
    // Blank text never replaces a known value, so a merge can fill or change a field but not clear
    // it. The chosen text is returned untrimmed.
    return theirs.trimmed().isEmpty() ? mine : theirs;
}

// The document as every screen writes it, "ENC A/1", where the reply names
// its series (apart, or in the number); a number that already carries its
// type is written once. Without a series: the type and the number apart.
QStringList _documentName(const QString &type, const QString &series, const QString &number)
{
    // With no number only the type is left, which may itself be empty; both callers remove empty
    // parts before joining.
    if (number.isEmpty())
        return {type};
    // Type "ENC" with number "enc A/1" gives "enc A/1" alone. The space in the test keeps a number
    // that merely begins with the same letters from matching.
    if (!type.isEmpty() && number.startsWith(type + u' ', Qt::CaseInsensitive))
        return {number};
    // Series "A" and number "1" make "A/1"; a number that already holds a slash is taken to carry
    // its series and is left alone.
    QString numbered = number;
    if (!series.isEmpty() && !number.contains(u'/'))
        numbered = series + u'/' + number;
    // Two parts are returned so that the caller's separator falls between them: type "ENC" and
    // number "1" read "ENC 1" in documentLabel and "ENC · 1" in summarizeClose.
    if (!numbered.contains(u'/'))
        return {type, number};
    return {type.isEmpty() ? numbered : type + u' ' + numbered};
}

} // namespace

VendedorEntity VendedorEntity::mergedWith(const VendedorEntity &other) const
{
    VendedorEntity merged;
    // Must name every field of the struct: one added there and forgotten here would come out empty
    // in the merged record, even when both sides hold it.
    auto fields = {&VendedorEntity::code,       &VendedorEntity::name,       &VendedorEntity::alias,
                   &VendedorEntity::taxNumber,  &VendedorEntity::country,    &VendedorEntity::activity,
                   &VendedorEntity::color,      &VendedorEntity::address,    &VendedorEntity::doorNumber,
                   &VendedorEntity::locality,   &VendedorEntity::state,      &VendedorEntity::city,
                   &VendedorEntity::postalCode, &VendedorEntity::postalDescription, &VendedorEntity::contact,
                   &VendedorEntity::phone,      &VendedorEntity::mobile,     &VendedorEntity::email,
                   &VendedorEntity::notes};
    for (QString VendedorEntity::*field : fields)
        merged.*field = _pick(this->*field, other.*field);
    return merged;
}

namespace VendedorReplies {

RowList rows(const QString &reply)
{
    return tableOrEmpresaRows(reply);
}

QString first(const Row &row, const QStringList &names)
{
    // The row's own order decides, not the order of the names: the first field matching any of
    // them ends the search, even if its value is blank. Asked for "Numero" and "Number", a row
    // that holds Number first gives Number.
    for (const auto &[name, value] : row) {
        if (_named(_localName(name), names))
            return value.trimmed();
    }
    return {};
}

bool isFault(const std::optional<QString> &reply)
{
    // A missing reply counts as a fault, and testing it first keeps the dereference from running
    // on an empty optional.
    return !reply || PosReplyJudge::judge(*reply).failed();
}

QString firstResponseValue(const QString &reply)
{
    static const QStringList names{QStringLiteral("Entidade"), QStringLiteral("Entity"), QStringLiteral("Numero")};
    // An optional, so that "not met yet" differs from "met but empty": once a matching leaf is
    // taken, even an empty one, later matches do not replace it.
    std::optional<QString> found;
    PosReplyReader::Reading reading;
    reading.failure = PosReplyReader::Failure::reported;
    // Besides the elements known to carry XML, any value that holds escaped markup is treated as a
    // carrier, so a code wrapped inside such text can be found too.
    reading.carries = [](QStringView name, QStringView value) {
        return PosReplyReader::carriesXml(name, value) || PosReplyReader::isEscaped(value);
    };
    // The names are equal candidates: whichever comes first in the reply wins, so a Numero ahead
    // of an Entidade is the one returned.
    reading.leaf = [&](QStringView name, const QString &value, bool plain) {
        if (plain && !found && _named(name, names))
            found = value;
    };
    // Both callbacks report whether a value has been found. The test in leaf still guards the
    // first value, whatever else is delivered.
    reading.end = [&](QStringView) { return found.has_value(); };
    reading.document = [&] { return found.has_value(); };
    PosReplyReader::read(reply, reading);
    return found.value_or(QString());
}

QList<VendedorEntity> parseEntities(const QString &reply)
{
    // Customers are read by the search's own row rule, not by rows as the other parse functions
    // do.
    return parseEntities(entitySearchRows(reply));
}

QList<VendedorEntity> parseEntities(const RowList &rows)
{
    QList<VendedorEntity> entities;
    for (const Row &row : rows) {
        VendedorEntity entity = _entity(row);
        // A customer needs both code and name. Skipped rows do not count towards maxEntities,
        // since the size is tested only after an append.
        if (entity.code.isEmpty() || entity.name.isEmpty())
            continue;
        entities.append(std::move(entity));
        if (entities.size() == maxEntities)
            break;
    }
    return entities;
}

const QStringList &lookupDescriptionNames()
{
    static const QStringList names{QStringLiteral("Descricao"), QStringLiteral("Description"), QStringLiteral("Nome"),
                                   QStringLiteral("Name")};
    return names;
}

QList<VendedorLookup> parseLookups(const QString &reply, const QStringList &codeNames,
                                 const QStringList &descriptionNames, std::optional<int> maxItems)
{
    return parseLookups(rows(reply), codeNames, descriptionNames, maxItems);
}

QList<VendedorLookup> parseLookups(const RowList &found, const QStringList &codeNames,
                                 const QStringList &descriptionNames, std::optional<int> maxItems)
{
    QList<VendedorLookup> list;
    for (const Row &row : found) {
        // The order of the braces follows the struct: code first, then description.
        VendedorLookup entry{first(row, codeNames), first(row, descriptionNames)};
        if (entry.code.isEmpty())
            continue;
        // An entry without a description shows its code instead: code "SP" alone becomes "SP" with
        // description "SP". offered later leaves such entries out.
        if (entry.description.isEmpty())
            entry.description = entry.code;
        list.append(std::move(entry));
        // Without maxItems the whole list is read.
        if (maxItems && list.size() == *maxItems)
            break;
    }
    return list;
}

QList<VendedorAddress> parseAddresses(const QString &reply)
{
    return parseAddresses(rows(reply));
}

QList<VendedorAddress> parseAddresses(const RowList &found)
{
    QList<VendedorAddress> list;
    for (const Row &row : found) {
        VendedorAddress address{first(row, {"Codigo_Morada", "AddressCode", "Codigo"}),
                              first(row, {"Address", "Morada", "Descricao"})};
        // Only the code is required; an address may be kept with an empty description.
        if (address.code.isEmpty())
            continue;
        list.append(std::move(address));
        if (list.size() == maxAddresses)
            break;
    }
    return list;
}

QList<ProdutoPos> parseProducts(const QString &reply)
{
    return parseProducts(rows(reply));
}

QList<ProdutoPos> parseProducts(const RowList &found)
{
    QList<ProdutoPos> list;
    for (const Row &row : found) {
        ProdutoPos product;
        product.Referencia = first(row, {"Referencia", "Reference", "Produto"});
        product.Descricao = first(row, {"Descricao", "Description"});
        product.Preco_Venda = first(row, {"Preco_Venda", "Preco", "Price"});
        product.Unidade = first(row, {"Unidade", "Type"});
        product.Stock = first(row, {"Stock"});
        product.Servico = first(row, {"Servico"});
        product.Existencias = first(row, {"Existencias"});
        // Reference and description are both required. Price, unit, stock and the rest stay as
        // text and may be empty, so whoever calculates with them must handle that.
        if (product.Referencia.isEmpty() || product.Descricao.isEmpty())
            continue;
        list.append(std::move(product));
        if (list.size() == maxProducts)
            break;
    }
    return list;
}

QString documentLabel(const Row &row)
{
    const QString number = first(row, {"Documento", "Document", "Talao", "Talão", "Numero", "Number", "NFe"});
    // No number means no label, even when the row names a type; summarizeClose differs and still
    // shows the type.
    if (number.isEmpty())
        return {};
    const QString type = first(row, {"Tipo_Documento", "Tipo", "Type", "Descricao", "Description"});
    const QString series = first(row, {"Serie", "Series", "Serie_Documento"});
    // Type "ENC", series "A" and number "1" give "ENC A/1". Empty parts are removed next so that a
    // missing type leaves no leading space.
    QStringList parts = _documentName(type, series, number);
    parts.removeAll(QString());
    return parts.join(u' ');
}

QString summarizeClose(const QString &reply)
{
    RowList found;
    // Every exception is swallowed, so found stays empty and the text falls back to the plain
    // sentence. A summary that cannot be read must not look like a failed close.
    try {
        found = rows(reply);
    } catch (...) {
        // A reply that does not read gives the plain summary.
    }
    return summarizeClose(found);
}

QString summarizeClose(const RowList &found)
{
    // In the interface language: the screen shows it as it is.
    const QString generated = PosText::current().literal(QStringLiteral("Talão/Documento gerado"));
    if (found.isEmpty())
        return generated + u'.';
    // Only the first row is summarized; further rows are ignored.
    const Row &row = found.first();
    const QString number = first(row, {"Documento", "Document", "Talao", "Talão", "Numero", "Number", "NFe"});
    const QString type = first(row, {"Tipo_Documento", "Tipo", "Type", "Descricao", "Description"});
    const QString series = first(row, {"Serie", "Series", "Serie_Documento"});
    const QString total = first(row, {"Total", "Valor", "Value"});
    // With type "ENC", series "A", number "1" and total "12.50" the parts join as the generated
    // text, then "ENC A/1", then "Total 12.50", with " · " between them. A part that is missing
    // takes its separator with it.
    QStringList parts{generated};
    parts << _documentName(type, series, number);
    parts.removeAll(QString());
    if (!total.isEmpty())
        parts << QStringLiteral("Total ") + total;
    return parts.join(QStringLiteral(" · "));
}

QList<VendedorLookup> withCurrent(QList<VendedorLookup> list, const QString &code)
{
    // Compared trimmed and in capitals, so " sp " finds an entry "SP". If nothing matches, "SP" is
    // put first as both code and description; a blank code adds nothing.
    const QString wanted = code.trimmed().toUpper();
    if (wanted.isEmpty())
        return list;
    for (const VendedorLookup &entry : std::as_const(list)) {
        if (entry.code.trimmed().toUpper() == wanted)
            return list;
    }
    list.prepend({wanted, wanted});
    return list;
}

std::optional<VendedorLookup> byValue(const QList<VendedorLookup> &list, const QString &value)
{
    const QString wanted = value.trimmed().toLower();
    for (const VendedorLookup &entry : list) {
        // Code and description are tested entry by entry, so an earlier entry matching by
        // description wins over a later one matching by code. byCode is the choice when only the
        // code may match.
        if (entry.code.trimmed().toLower() == wanted || entry.description.trimmed().toLower() == wanted)
            return entry;
    }
    return std::nullopt;
}

std::optional<VendedorLookup> byCode(const QList<VendedorLookup> &list, const QString &code)
{
    const QString wanted = code.trimmed().toLower();
    for (const VendedorLookup &entry : list) {
        if (entry.code.trimmed().toLower() == wanted)
            return entry;
    }
    return std::nullopt;
}

QList<VendedorLookup> offered(const QList<VendedorLookup> &list)
{
    QList<VendedorLookup> shown;
    QStringList seen;
    for (const VendedorLookup &entry : list) {
        const QString code = entry.code.trimmed();
        // The first entry of a code decides for all its duplicates. The comparison is
        // case-sensitive here, so "sp" and "SP" count as two codes.
        if (code.isEmpty() || seen.contains(code))
            continue;
        // Recorded before the label is checked, so a code whose first entry has no label of its
        // own stays out even if a later duplicate has one.
        seen << code;
        const QString label = entry.description.trimmed();
        // A label that only repeats the code is not offered: "SP" with "sp" is dropped, "SP" with
        // "São Paulo" is kept. The code goes on as stored, the label trimmed.
        if (!label.isEmpty() && label.compare(code, Qt::CaseInsensitive) != 0)
            shown.append({entry.code, label});
    }
    return shown;
}

QString failureWords(const std::exception_ptr &error)
{
    // Needed before the rethrow, as std::rethrow_exception must not be given a null pointer.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const PosRequestError &failure) {
        // A request that was not sent is explained in the program's translated words, a refused
        // one in the detail the error carries. Confirmed and unknown outcomes, like any other
        // exception, give an empty text, so the caller needs words of its own for them.
        switch (failure.outcome()) {
        case WriteOutcome::notSent:
            return PosText::current().literal(failure.message());
        case WriteOutcome::refused:
            return failure.detail();
        case WriteOutcome::confirmed:
        case WriteOutcome::unknown:
            break;
        }
    } catch (...) {
    }
    return {};
}

QString readFailureText(const std::exception_ptr &error)
{
    const PosText text = PosText::current();
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const PosRequestError &failure) {
        const QString reason = text.message(failure.message());
        const QString said = failure.detail().trimmed();
        // The detail is added only when it says something new: reason "Refused" with detail "No
        // stock" reads "Refused: No stock", while a detail already contained in the reason is not
        // repeated.
        return said.isEmpty() || reason.contains(said) ? reason : reason + QStringLiteral(": ") + said;
    } catch (...) {
    }
    // Reached with a null error as well as with any exception other than PosRequestError.
    return text.message(error);
}

bool isBrazil(const QString &country)
{
    // The whole trimmed text must match, in any case: " br " passes, "BR - Brasil" does not.
    const QString code = country.trimmed().toUpper();
    return code == u"BR" || code == u"BRA" || code == u"BRASIL";
}

} // namespace VendedorReplies
