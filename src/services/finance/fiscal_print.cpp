/*
 * Builds the address of a fiscal report from a print row and gathers the e-mail addresses for the
 * documents that row names. The address takes one of two routes: a single document's own report,
 * or the fiscal report with its session parameters. The address gathering queries document by
 * document, and looks up an entity's addresses the first time that entity appears.
 */
#include "services/finance/fiscal_print.h"

#include "services/print/document_email_recipients.h"
#include "support/format_exception.h"

#include <QSet>

QUrl fiscalPrintUri(const Row &row)
{
    QUrl url = DocumentPrint::reportServer(row);
    // A path of the server's own is kept; the default fills in for a bare host or a lone slash.
    if (url.path().isEmpty() || url.path() == u"/")
        url.setPath(QStringLiteral("/login.aspx"));

    const QString singleReport = row.value(u"Relatorio_Documento").trimmed();
    if (!singleReport.isEmpty()) {
        Row document = row;
        // The copy puts the single report's name where documentPrintParameters can read it as
        // `Relatorio`, leaving the caller's row untouched.
        document.insert(QStringLiteral("Relatorio"), row.value(u"Relatorio_Documento"));
        return DocumentPrint::withParameters(url, documentPrintParameters(document));
    }

    PrintParameters parameters{{QStringLiteral("m"), QStringLiteral("fiscal")}};
    const QString document = row.value(u"Documento").trimmed();
    if (!document.isEmpty()) {
        // The first pair is changed in place so that "m" stays ahead of "d" and the parameters
        // below.
        parameters.first().second = QStringLiteral("fiscal-document");
        parameters.append({QStringLiteral("d"), document});
    }
    static const QList<std::pair<QString, QString>> required{
        {QStringLiteral("s"), QStringLiteral("Sessao")},     {QStringLiteral("e"), QStringLiteral("Empresa")},
        {QStringLiteral("u"), QStringLiteral("Utilizador")}, {QStringLiteral("p"), QStringLiteral("Pais")},
        {QStringLiteral("c"), QStringLiteral("Codigo_Lingua")}, {QStringLiteral("r"), QStringLiteral("Relatorio")},
    };
    for (const auto &[name, key] : required) {
        const QString value = row.value(key).trimmed();
        // Values are checked one at a time in the list's order, so a failure concerns the first
        // blank key and not the whole set.
        if (value.isEmpty())
            DocumentPrint::requireValues(row, {key});
        parameters.append({name, value});
    }
    return DocumentPrint::withParameters(url, parameters);
}

QCoro::Task<QStringList> loadFiscalEmailRecipients(Row row, PrintQuery query)
{
    // `Documentos` wins whenever the row has it, even when it is empty. A list such as "12,
    // 10,,12" becomes 12 and 10: blanks and repeats are dropped and the first order is kept.
    const QString listed = row.contains(u"Documentos") ? row.value(u"Documentos") : row.value(u"Documento", QString());
    QStringList documents;
    for (const QString &part : listed.split(u',')) {
        const QString document = part.trimmed();
        if (!document.isEmpty() && !documents.contains(document))
            documents.append(document);
    }
    if (documents.isEmpty())
        throw FormatException(QStringLiteral("O servidor não devolveu o documento."));

    QStringList collected;
    QSet<QString> entitiesMet;
    // One document after the other, never side by side.
    for (const QString &document : std::as_const(documents)) {
        const RowList rows = co_await query(QStringLiteral("Fiscal.Document.Print.Query"), document);
        const Row first = rows.isEmpty() ? Row() : rows.first();
        const QString entity = first.value(u"Entidade").trimmed();
        // One document without an entity fails the whole gathering, so no partial list is
        // returned.
        if (entity.isEmpty())
            throw FormatException(QStringLiteral("O servidor não devolveu a entidade do documento."));
        const QString userEmail = first.value(u"E_Mail_Utilizador", QString());
        // Added before the entity is tested, because the user's address counts even for entity "0"
        // or one already met, whose own addresses are not looked up.
        collected.append(userEmail);
        if (entity == u"0" || entitiesMet.contains(entity))
            continue;
        entitiesMet.insert(entity);
        const QStringList found = co_await loadDocumentEmailRecipients(document, entity, query, userEmail);
        collected.append(found);
    }
    co_return documentEmailRecipients(collected);
}
