/*
 * Builds a fiscal record from a row whose field names vary. fromFields() pairs each value with an
 * alias list and a lookup: first() takes the first text that is not blank, firstMoney() prefers an
 * amount above zero, and firstFiscalValue() passes over zero-like texts. The lookups try exact
 * names before normalized ones, so a field spelled as listed outranks one that matches loosely.
 * PosFiscalData then judges whether the values found identify a document.
 */
#include "pos/models/pos_fiscal_data.h"

#include "support/money_text.h"

namespace {

// Leaves what follows the label: "ATCUD: 0" gives "0" and "ATCUD:" gives an empty text. Every
// colon goes and the case changes, so the result suits tests, not display.
QString _withoutAtcud(const QString &value)
{
    QString text = value.toUpper();
    text.remove(QStringLiteral("ATCUD"));
    text.remove(u':');
    return text.trimmed();
}

// Alias names of each value, in the order they are tried.
struct Aliases {
    QStringList documentNumber{"Numero_Documento", "NumeroDocumento", "Num_Documento", "NumDocumento",
                               "DocumentNumber",   "InvoiceNo",       "InvoiceNumber", "No"};
    QStringList internalId{"Documento", "Documento_Id", "DocumentoID", "DocumentId", "ID_Documento", "IdDocumento"};
    QStringList documentType{"Tipo_Documento", "TipoDocumento", "Doc_Type", "DocumentType"};
    QStringList series{"Serie", "Series"};
    QStringList date{"Data_Documento", "DataDocumento", "Data_Talao", "Data", "Date", "IssueDate"};
    QStringList atcud{"ATCUD", "Atcud", "CodigoATCUD", "Codigo_ATCUD", "ATCUDCodigo", "ATCUD_Codigo"};
    QStringList qrText{"QRCode", "QR_Code", "QrCode", "QR", "CodigoQR", "QrData"};
    QStringList hash{"Hash", "HASH", "Assinatura", "Signature", "Chave", "ChaveDocumento"};
    QStringList uniqueId{"uNike", "UNike", "Unique", "UniqueId"};
    QStringList companyName{"Empresa_Nome", "Nome_Empresa", "Nome_Emitente", "Emitente_Nome",
                            "Empresa",      "CompanyName",  "NomeComercial"};
    QStringList companyAddress{"Morada", "Empresa_Morada", "Morada_Empresa", "Endereco", "Address"};
    QStringList companyVat{"NIF_Empresa", "Nif_Empresa", "Empresa_NIF", "Contribuinte_Empresa", "NIF", "CompanyVat"};
    QStringList companyPhone{"Telefone", "Empresa_Telefone", "Telefone_Empresa", "Phone"};
    // Case, dots and underscores vanish in normalizeKey(), so "UE.Empresa.Cabecalho" and
    // "ue_empresa_cabecalho" both become "ueempresacabecalho". "Cabeçalho" loses its ç and becomes
    // "cabealho", which does not match "cabecalho", so it needs its own entry.
    QStringList companyHeader{"Cabecalho",
                              "Cabeçalho",
                              "UE_Empresa_Cabecalho",
                              "Ue_Empresa_Cabecalho",
                              "ue_empresa_cabecalho",
                              "UE.Empresa.Cabecalho",
                              "ue.empresa.cabecalho",
                              "Empresa.Cabecalho",
                              "Empresa_Cabecalho",
                              "Cabecalho_Empresa",
                              "Header"};
    QStringList customerName{"Nome",        "xNome",        "XNome",         "X_Nome",       "Nome_Cliente",
                             "NomeCliente", "Cliente_Nome", "Nome_Entidade", "NomeEntidade", "Entidade_Nome",
                             "Nome_Talao",  "NomeTalao",    "Cliente",       "CustomerName"};
    QStringList customerVat{"Contribuinte", "Contribuinte_Cliente", "Cliente_Contribuinte",
                            "NIF_Cliente",  "Nif_Cliente",          "NIF",
                            "Nif",          "CustomerVat"};
    QStringList notes{"Obs", "Observacao", "Observacoes"};
    QStringList netAmount{"Valor_Liquido", "Valor_Incidencia", "Subtotal", "Valor_Subtotal"};
    QStringList taxAmount{"Valor_Impostos", "Valor_Imposto", "Impostos", "IVA"};
    QStringList discountAmount{"Valor_Descontos", "Valor_Desconto", "Descontos"};
    QStringList totalAmount{"Valor_Total", "Total", "TotalDocumento"};
    QStringList certification{"Certificacao", "Texto_Certificacao", "Processado"};
    QStringList atSubmission{"EnvioAT", "EnviadoAT", "DataEnvioAT", "ComunicacaoAT"};
};

const Aliases &_aliases()
{
    // Built on the first call and shared afterwards; the language makes this initialization
    // thread-safe.
    static const Aliases aliases;
    return aliases;
}

// Aliases go through the same normalizeKey() as the row's keys; otherwise the two sides could not
// be compared.
QStringList _normalized(const QStringList &aliases)
{
    QStringList normalized;
    normalized.reserve(aliases.size());
    for (const QString &alias : aliases)
        normalized.append(PosFiscalParser::normalizeKey(alias));
    return normalized;
}

} // namespace

bool PosFiscalData::hasValue(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

bool PosFiscalData::hasFiscalValue(const std::optional<QString> &value)
{
    if (!hasValue(value))
        return false;
    // A label without a code, or with a bare "0", does not count. This compares text, so "00"
    // passes here, whereas isZeroLike() reads the value as an amount.
    const QString text = _withoutAtcud(*value);
    return !text.isEmpty() && text != u"0";
}

bool PosFiscalData::hasFiscalIdentity() const
{
    // One of the three is enough. The number only has to be non-blank, so "0" counts there but not
    // as an ATCUD or QR text.
    return hasValue(documentNumber) || hasFiscalValue(atcud) || hasFiscalValue(qrText);
}

PosFiscalData PosFiscalParser::fromFields(const Row &fields)
{
    PosFiscalData data;
    data.documentNumber = first(fields, _aliases().documentNumber);
    data.internalId = first(fields, _aliases().internalId);
    data.documentType = first(fields, _aliases().documentType);
    data.series = first(fields, _aliases().series);
    data.date = parseDate(first(fields, _aliases().date));
    data.atcud = first(fields, _aliases().atcud);
    // QR text and hash stay unset when the row holds just a zero-like text. The ATCUD above keeps
    // such a text, and hasFiscalIdentity() discounts it later.
    data.qrText = firstFiscalValue(fields, _aliases().qrText);
    data.hash = firstFiscalValue(fields, _aliases().hash);
    data.uniqueId = first(fields, _aliases().uniqueId);
    data.companyName = first(fields, _aliases().companyName);
    data.companyAddress = first(fields, _aliases().companyAddress);
    data.companyVat = first(fields, _aliases().companyVat);
    data.companyPhone = first(fields, _aliases().companyPhone);
    data.companyHeader = first(fields, _aliases().companyHeader);
    data.customerName = customerNameFromFields(fields);
    data.customerVat = customerVatFromFields(fields);
    data.notes = first(fields, _aliases().notes);
    data.netAmount = first(fields, _aliases().netAmount);
    // Tax and total use firstMoney(), so a zero under an early alias does not hide a real amount
    // under a later one. Net and discount take the first text found, zero included.
    data.taxAmount = firstMoney(fields, _aliases().taxAmount);
    data.discountAmount = first(fields, _aliases().discountAmount);
    data.totalAmount = firstMoney(fields, _aliases().totalAmount);
    data.certification = first(fields, _aliases().certification);
    data.atSubmission = first(fields, _aliases().atSubmission);
    // Keeps the whole row, so values that no alias covers can still be read.
    data.fields = fields;
    return data;
}

QString PosFiscalParser::customerNameFromFields(const Row &fields)
{
    // No match gives an empty text, so callers need not handle a missing value.
    return first(fields, _aliases().customerName).value_or(QString());
}

QString PosFiscalParser::customerVatFromFields(const Row &fields)
{
    return first(fields, _aliases().customerVat).value_or(QString());
}

QString PosFiscalParser::normalizeKey(QStringView key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        // Only ASCII letters and digits survive: "Doc_Type" gives "doctype", and accented letters
        // are dropped, not replaced by their base letter.
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c);
        else if (c >= u'A' && c <= u'Z')
            out.append(QChar(c.unicode() + ('a' - 'A')));
    }
    return out;
}

std::optional<QString> PosFiscalParser::first(const Row &row, const QStringList &aliases)
{
    // The outer loop runs over the aliases, so when a row holds several of them the one listed
    // first wins.
    for (const QString &alias : aliases) {
        const QString value = row.value(alias).trimmed();
        if (!value.isEmpty())
            return value;
    }
    // Reached when no exact name gave any text. From here the row's own order decides between
    // matches, not the order of the aliases.
    const QStringList normalized = _normalized(aliases);
    for (const auto &[key, value] : row) {
        if (!value.trimmed().isEmpty() && normalized.contains(normalizeKey(key)))
            return value.trimmed();
    }
    return std::nullopt;
}

QStringList PosFiscalParser::valuesFor(const Row &row, const QStringList &aliases)
{
    QStringList values;
    // Skips blanks and repeats but keeps the order of arrival. The second pass meets the exact
    // matches again, and this is what stops them from being listed twice.
    const auto add = [&values](const QString &value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty() && !values.contains(trimmed))
            values.append(trimmed);
    };
    for (const QString &alias : aliases)
        add(row.value(alias));
    const QStringList normalized = _normalized(aliases);
    for (const auto &[key, value] : row) {
        if (normalized.contains(normalizeKey(key)))
            add(value);
    }
    return values;
}

std::optional<QString> PosFiscalParser::firstMoney(const Row &row, const QStringList &aliases)
{
    const QStringList values = valuesFor(row, aliases);
    for (const QString &value : values) {
        if (MoneyText::readCentsOr0(value) > 0)
            return value;
    }
    // With no amount above zero, the first text is returned as it stands, so a document that
    // really totals zero still reports its value. Nothing comes back only when every candidate was
    // blank.
    return values.isEmpty() ? std::nullopt : std::optional<QString>(values.first());
}

std::optional<QString> PosFiscalParser::firstFiscalValue(const Row &row, const QStringList &aliases)
{
    // There is no fallback as in firstMoney(): when each candidate is zero-like, the value is
    // reported as missing.
    for (const QString &value : valuesFor(row, aliases)) {
        if (!isZeroLike(value))
            return value;
    }
    return std::nullopt;
}

std::optional<QDateTime> PosFiscalParser::parseDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString iso = text->trimmed();
    if (iso.isEmpty())
        return std::nullopt;
    // ISO 8601 puts a T between date and time, so "yyyy-MM-dd HH:mm:ss" is turned into that form.
    // Trimming came first, otherwise a trailing space would become a stray T.
    for (QChar &c : iso) {
        if (c.isSpace())
            c = u'T';
    }
    // Text in another order, such as dd-MM-yyyy, does not parse and gives nothing. A date without
    // a time is read as midnight.
    const QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

bool PosFiscalParser::isZeroLike(const QString &value)
{
    const QString text = _withoutAtcud(value);
    if (text.isEmpty())
        return true;
    // Text that cannot be read as an amount, such as a real code, is not zero-like; it has to read
    // as exactly zero cents.
    const auto cents = MoneyText::readCents(text);
    return cents && *cents == 0;
}
