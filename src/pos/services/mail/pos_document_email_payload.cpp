/*
 * Turns the reply text of the back end into a checked PosDocumentEmailPayload and derives the
 * names shown for the document. fromSoapResponse reads the same reply twice, first for an error
 * text and then for rows of settings, fills the payload from the first row and ends with
 * _validate. The naming methods build on each other: label feeds subject, and xmlFileName takes
 * the label or the subject through _safeName.
 */
#include "pos/services/mail/pos_document_email_payload.h"

#include "models/row.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "services/client/brevant_exception.h"

#include <QRegularExpression>
#include <initializer_list>

namespace {

// Escaped documents inside the reply are opened this many levels down.
constexpr int _escapedLevels = 2;

// Any other text gives false, the empty one included, so a reply without a security flag counts as
// not secure.
bool _bool(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim";
}

// The value of the row's first child, in the row's order, named any alias.
QString _first(const Row &row, std::initializer_list<QStringView> aliases)
{
    // The row's order decides, not the order of the aliases: with Host placed before SmtpHost in
    // the row, Host wins although it is listed second. Names must match in case too.
    for (const auto &[name, value] : row) {
        for (QStringView alias : aliases) {
            if (name == alias)
                return value;
        }
    }
    return QString();
}

// The text of the reply's first element named Error or Erro; empty when
// there is none or the reply does not read.
QString _error(const QString &reply)
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r = PosReplyReader::asWritten();
        r.row = [](const PosReplyReader::Element &element) -> std::optional<Row> {
            if (element.name != u"Error" && element.name != u"Erro")
                return std::nullopt;
            return Row{{QStringLiteral("text"), element.text.toString()}};
        };
        // A reply that cannot be read must not end the work here: fromSoapResponse goes on to
        // _payloadRows, which reads the same text with replyThrows and raises the problem there.
        r.failure = PosReplyReader::Failure::reported;
        return r;
    }();
    const RowList rows = PosReplyReader::read(reply, reading).rows;
    return rows.isEmpty() ? QString() : rows.first().value(u"text");
}

// Every element with a SmtpHost child, as its children's trimmed texts (the
// first of each name), in the reply and in the data sets escaped inside it.
RowList _payloadRows(const QString &reply)
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r = PosReplyReader::asWritten();
        r.row = [](const PosReplyReader::Element &element) -> std::optional<Row> {
            bool isRow = false;
            // SmtpHost alone marks a row. Host and Site are accepted later as aliases, but an
            // element that has just those is passed over.
            for (const PosReplyReader::Field &field : element.fields)
                isRow = isRow || field.name == u"SmtpHost";
            if (!isRow)
                return std::nullopt;
            Row row;
            for (const PosReplyReader::Field &field : element.fields) {
                // Keeps the first of several children with one name; the later ones are dropped.
                if (!row.contains(field.name))
                    row.append(field.name, field.text.trimmed());
            }
            return row;
        };
        // Text inside the reply is opened as a document of its own when it holds one of these
        // opening tags; the test is on the start of the name, so "<Table1>" passes as well.
        r.carries = [](QStringView, QStringView trimmed) {
            return trimmed.contains(u"<Table") || trimmed.contains(u"<NewDataSet");
        };
        r.deepest = _escapedLevels;
        r.failure = PosReplyReader::Failure::replyThrows;
        return r;
    }();
    return PosReplyReader::read(reply, reading).rows;
}

} // namespace

PosDocumentEmailPayload PosDocumentEmailPayload::fromSoapResponse(const QString &reply)
{
    // The error is looked for before the rows, so a reply that carries both is treated as refused.
    // An error element holding just blanks is ignored.
    const QString error = _error(reply).trimmed();
    if (!error.isEmpty())
        throw BrevantException(error, std::nullopt, true);
    const RowList rows = _payloadRows(reply);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu os dados de envio."));
    const Row &row = rows.first();

    PosDocumentEmailPayload payload;
    payload.smtpHost = _first(row, {u"SmtpHost", u"Host", u"Site"}).trimmed();
    bool isNumber = false;
    const int port = _first(row, {u"SmtpPort", u"Port", u"Accao"}).trimmed().toInt(&isNumber);
    // A missing, non-numeric or int-overflowing port falls back to 587: "465" gives 465, while ""
    // and "abc" give 587.
    payload.smtpPort = isNumber ? port : 587;
    payload.smtpUser = _first(row, {u"SmtpUser", u"User"}).trimmed();
    payload.smtpPassword = _first(row, {u"SmtpPassword", u"Password"}).trimmed();
    payload.fromEmail = _first(row, {u"FromEmail", u"E_Mail", u"Email"}).trimmed();
    payload.smtpSecure = _bool(_first(row, {u"SmtpSecure", u"Secure"}));
    payload.smtpSecurity = _first(row, {u"SmtpSecurity", u"Caminho"}).trimmed();
    payload.documentXml = _first(row, {u"DocumentXml", u"SAF", u"Xml"}).trimmed();
    payload.documentType = _first(row, {u"DocumentType", u"Tipo_Documento"}).trimmed();
    payload.documentSeries = _first(row, {u"DocumentSeries", u"Serie"}).trimmed();
    payload.documentNumber = _first(row, {u"DocumentNumber", u"Numero_Documento"}).trimmed();
    payload.documentLabel = _first(row, {u"DocumentLabel", u"Documento"}).trimmed();
    payload.companyName = _first(row, {u"CompanyName", u"Empresa_Nome", u"Descricao"}).trimmed();
    // Must come after all the assignments, since it checks the members. The port has its default
    // and the document and company names have fallbacks, so none of them is required.
    payload._validate();
    return payload;
}

void PosDocumentEmailPayload::_validate() const
{
    // The order of this table decides which message the user sees when several settings are
    // missing: without host and password, the host is named. The pointers refer to this object's
    // own members.
    const std::pair<const QString *, const char *> required[] = {
        {&smtpHost, "Falta o servidor SMTP."},       {&smtpUser, "Falta o utilizador SMTP."},
        {&smtpPassword, "Falta a senha SMTP."},      {&fromEmail, "Falta o email do remetente."},
        {&documentXml, "Falta o XML do documento."},
    };
    for (const auto &[value, message] : required) {
        // A plain isEmpty is enough for a payload from fromSoapResponse, which trims these texts
        // before storing them.
        if (value->isEmpty())
            throw BrevantException(QString::fromUtf8(message));
    }
}

QString PosDocumentEmailPayload::label() const
{
    const QString label = documentLabel.trimmed();
    if (!label.isEmpty())
        return label;
    QStringList parts;
    // Blank parts leave no double space: "FS", "A", "15" gives "FS A 15", and without the series
    // "FS 15". With all three blank the label is empty.
    for (const QString &part : {documentType, documentSeries, documentNumber}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(u' ');
}

QString PosDocumentEmailPayload::subject() const
{
    const QString shown = label();
    const QString company = companyName.trimmed();
    // With the label and the company both blank the result is empty, which xmlFileName has to
    // allow for.
    if (shown.isEmpty())
        return company;
    if (company.isEmpty())
        return shown;
    return shown + QStringLiteral(" - ") + company;
}

QString PosDocumentEmailPayload::xmlFileName() const
{
    // Without a label the company gets into the name: "FS A 15 - Loja" becomes
    // "FS_A_15_-_Loja.xml".
    QString name = _safeName(documentLabel.trimmed().isEmpty() ? subject() : documentLabel);
    // A text with no permitted character, such as "///", is reduced to nothing by _safeName and
    // would leave a bare ".xml".
    if (name.isEmpty())
        name = QStringLiteral("documento");
    return name + QStringLiteral(".xml");
}

QString PosDocumentEmailPayload::_safeName(const QString &text)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString name = text;
    name.replace(other, QStringLiteral("_"));
    // Needed because an underscore already in the text can end up beside a new one: "A_ /B" first
    // becomes "A__B", then "A_B".
    name.replace(underscores, QStringLiteral("_"));
    // Runs are already collapsed, so each end has at most one underscore and removing one is
    // enough. For "_" alone this leaves an empty text, which the next test passes over.
    if (name.startsWith(u'_'))
        name.remove(0, 1);
    if (name.endsWith(u'_'))
        name.chop(1);
    return name;
}
