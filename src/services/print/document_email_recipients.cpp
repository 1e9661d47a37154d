/*
 * Gathers e-mail addresses from server rows and reduces them to one clean list. The loader settles
 * the entity first, because its queries need that code, then passes each reply through
 * emailsInRows. The joined list is cleaned once more at the end, since two replies may hold the
 * same address.
 */
#include "services/print/document_email_recipients.h"

#include "support/format_exception.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <vector>

QStringList documentEmailRecipients(const QStringList &texts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString address = text.trimmed();
        if (!isSingleDocumentEmail(address))
            continue;
        const QString folded = address.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept.append(address);
    }
    return kept;
}

bool isSingleDocumentEmail(const QString &text)
{
    static const QRegularExpression whole(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@,;<>]+@[^\\s@,;<>]+\\.[^\\s@,;<>]+")));
    // Checked before matching, which also bounds the text the pattern can backtrack over.
    if (text.size() > 254)
        return false;
    // The domain's dot may be any of its dots with a character on each side:
    // the pattern's backtracking finds one when there is one.
    return whole.match(text).hasMatch();
}

QStringList emailsInRows(const RowList &rows)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList found;
    for (const Row &row : rows) {
        for (const auto &[key, value] : row) {
            // "E_Mail" becomes "email" and counts; "numero" must be the whole name. Values that
            // are no address, such as a phone number, fall out in the final cleaning.
            const QString name = QString(key).toLower().remove(u'_');
            if (!name.contains(u"email") && name != u"mail" && name != u"numero")
                continue;
            found.append(value.split(separators, Qt::SkipEmptyParts));
        }
    }
    return documentEmailRecipients(found);
}

QCoro::Task<QStringList> loadDocumentEmailRecipients(QString documentId, QString entityCode, PrintQuery query,
                                                     QString userEmail)
{
    QString entity = entityCode.trimmed();
    if (entity.isEmpty()) {
        const RowList document = co_await query(QStringLiteral("Document.Read"), documentId);
        if (!document.isEmpty())
            entity = document.first().value(u"Entidade").trimmed();
    }
    if (entity.isEmpty())
        throw FormatException(QStringLiteral("O servidor não devolveu a entidade do documento."));

    // Tasks start at once: both reads, then every contact method, run side by side.
    QCoro::Task<RowList> readTask = query(QStringLiteral("Entity.Read"), entity);
    QCoro::Task<RowList> contactsTask = query(QStringLiteral("Entity.Contact.Query"), entity);
    const RowList record = co_await std::move(readTask);
    const RowList contacts = co_await std::move(contactsTask);

    std::vector<QCoro::Task<RowList>> methodTasks;
    for (const Row &contact : contacts) {
        const QString name = contact.value(u"Contacto");
        if (name.trimmed().isEmpty())
            continue;
        // The blank check trims, but the name goes as received: entity "C1" and contact "Ana" ask
        // for "C1|Ana".
        methodTasks.push_back(query(QStringLiteral("Entity.ContactMethod.Query"), entity + u'|' + name));
    }
    QStringList collected = emailsInRows(record);
    // Awaited in contact order, not in order of arrival, so the result's order doesn't depend on
    // timing.
    for (QCoro::Task<RowList> &task : methodTasks) {
        const RowList methods = co_await std::move(task);
        collected.append(emailsInRows(methods));
    }
    collected.append(userEmail);
    co_return documentEmailRecipients(collected);
}
