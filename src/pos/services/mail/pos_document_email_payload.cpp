#include "pos/services/mail/pos_document_email_payload.h"

#include "services/client/brevant_exception.h"
#include "support/format_exception.h"
#include "support/xml_tree.h"

#include <QRegularExpression>
#include <initializer_list>

namespace {

// Escaped documents inside the reply are opened this many levels down.
constexpr int _escapedLevels = 2;

bool _bool(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim";
}

bool _named(const XmlElement &element, std::initializer_list<QStringView> names)
{
    for (QStringView name : names) {
        if (element.name == name)
            return true;
    }
    return false;
}

// The text of the row's first child, in the row's order, named any alias.
QString _first(const XmlElement &row, std::initializer_list<QStringView> aliases)
{
    for (const XmlElement &child : row.children) {
        if (_named(child, aliases))
            return child.text;
    }
    return QString();
}

QString _firstTextByName(const QString &reply, std::initializer_list<QStringView> names)
{
    const auto root = XmlTree::parse(reply);
    if (!root)
        return QString();
    QString found;
    bool done = false;
    XmlTree::walk(*root, [&](const XmlElement &element) {
        if (!done && _named(element, names)) {
            found = element.text;
            done = true;
        }
    });
    return found;
}

void _collectRows(const XmlElement &root, int level, QList<XmlElement> &rows)
{
    XmlTree::walk(root, [&](const XmlElement &element) {
        bool isRow = false;
        for (const XmlElement &child : element.children)
            isRow = isRow || child.name == u"SmtpHost";
        if (isRow)
            rows.append(element);
        if (!element.children.isEmpty() || level >= _escapedLevels)
            return;
        const QString text = element.text.trimmed();
        if (!text.contains(u"<Table") && !text.contains(u"<NewDataSet"))
            return;
        if (const auto inner = XmlTree::parse(text))
            _collectRows(*inner, level + 1, rows);
    });
}

QList<XmlElement> _payloadRows(const QString &reply)
{
    QString error;
    const auto root = XmlTree::parse(reply, &error);
    if (!root)
        throw FormatException(error);
    QList<XmlElement> rows;
    _collectRows(*root, 0, rows);
    return rows;
}

} // namespace

PosDocumentEmailPayload PosDocumentEmailPayload::fromSoapResponse(const QString &reply)
{
    const QString error = _firstTextByName(reply, {u"Error", u"Erro"}).trimmed();
    if (!error.isEmpty())
        throw BrevantException(error, std::nullopt, true);
    const QList<XmlElement> rows = _payloadRows(reply);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu os dados de envio."));
    const XmlElement &row = rows.first();

    PosDocumentEmailPayload payload;
    payload.smtpHost = _first(row, {u"SmtpHost", u"Host", u"Site"}).trimmed();
    bool isNumber = false;
    const int port = _first(row, {u"SmtpPort", u"Port", u"Accao"}).trimmed().toInt(&isNumber);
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
    payload._validate();
    return payload;
}

void PosDocumentEmailPayload::_validate() const
{
    const std::pair<const QString *, const char *> required[] = {
        {&smtpHost, "Falta o servidor SMTP."},       {&smtpUser, "Falta o utilizador SMTP."},
        {&smtpPassword, "Falta a senha SMTP."},      {&fromEmail, "Falta o email do remetente."},
        {&documentXml, "Falta o XML do documento."},
    };
    for (const auto &[value, message] : required) {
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
    if (shown.isEmpty())
        return company;
    if (company.isEmpty())
        return shown;
    return shown + QStringLiteral(" - ") + company;
}

QString PosDocumentEmailPayload::xmlFileName() const
{
    QString name = _safeName(documentLabel.trimmed().isEmpty() ? subject() : documentLabel);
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
    name.replace(underscores, QStringLiteral("_"));
    if (name.startsWith(u'_'))
        name.remove(0, 1);
    if (name.endsWith(u'_'))
        name.chop(1);
    return name;
}
