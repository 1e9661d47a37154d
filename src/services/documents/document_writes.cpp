#include "services/documents/document_writes.h"

#include "services/documents/document_record.h"
#include "services/documents/document_service.h"
#include "support/number_text.h"

#include <QSet>

namespace DocumentWrites {

namespace {

using Expected = WriteOutcomes::Expected;
using Reread = WriteOutcomes::Reread;
using Sent = WriteOutcomes::Sent;

// A blank number is a zero, as the lines show it.
bool _sameNumber(const QString &held, const QString &sent)
{
    const auto number = [](const QString &text) {
        return NumberText::read(text.trimmed().isEmpty() ? QStringLiteral("0") : text);
    };
    const std::optional<double> a = number(held), b = number(sent);
    return a && b ? *a == *b : WriteOutcomes::sameValue(held, sent);
}

Sent _lineSent(const Row &line)
{
    // The description may come back as the article's: not compared.
    Sent sent;
    sent.add(QStringLiteral("Referencia"), line.value(u"Referencia"));
    for (const QString &name : {QStringLiteral("Quantidade"), QStringLiteral("Preco"), QStringLiteral("Desconto")}) {
        if (line.contains(name))
            sent.add(name, line.value(name), _sameNumber);
    }
    return sent;
}

} // namespace

QString lineKey(const Row &line)
{
    return line.value(u"Numero_Linha_Documento").trimmed();
}

Expected lineCreated(const Row &line)
{
    return Expected::added(lineKey, _lineSent(line));
}

Expected lineUpdated(const Row &line)
{
    return Expected::changed(lineKey, lineKey(line), _lineSent(line));
}

Expected lineDeleted(const Row &line)
{
    return Expected::removed(lineKey, lineKey(line));
}

Expected paymentSaved(const Row &record)
{
    const Sent sent = Sent()
                          .add(QStringLiteral("Tipo_Pagamento"), record.value(u"Pagamento_Forma"))
                          .add(QStringLiteral("Valor"), record.value(u"Pagamento_Valor"), _sameNumber)
                          .add(QStringLiteral("Data_Pagamento"), record.value(u"Pagamento_Data"))
                          .add(QStringLiteral("Numero_Deposito"), record.value(u"Pagamento_Numero_Deposito"));
    return Expected::addedUnkeyed(sent);
}

Expected sealSaved(const QString &seal)
{
    return Expected::addedUnkeyed(Sent().add(QStringLiteral("Lacres"), seal));
}

Expected fileSaved(const DocumentAttachment &file)
{
    const Sent sent = Sent()
                          .add({QStringLiteral("Nome_Ficheiro"), QStringLiteral("Ficheiro_Nome")}, file.name)
                          .add({QStringLiteral("Descricao"), QStringLiteral("Ficheiro_Descricao")}, file.description);
    return Expected::addedUnkeyed(sent);
}

Expected duplicatesMade(const Row &record, int quantity)
{
    const std::optional<double> value = NumberText::read(record.value(u"Duplicata_Valor"));
    return Expected::judged([quantity, value](const RowList &before, const RowList &after) {
        if (after == before)
            return Reread::notShown;
        if (after.size() != quantity)
            return Reread::unclear;
        double total = 0;
        for (const Row &bill : after) {
            if (before.contains(bill))
                return Reread::unclear; // not replaced as a whole
            total += NumberText::read(bill.value(u"Valor")).value_or(0);
        }
        // Cents, so that a sum of decimals compares whole.
        if (value && qRound64(total * 100) != qRound64(*value * 100))
            return Reread::unclear;
        return Reread::shown;
    });
}

Expected linesCopied()
{
    return Expected::added(lineKey, Sent());
}

Expected linesDeleted()
{
    return Expected::judged([](const RowList &before, const RowList &after) {
        if (before.isEmpty())
            return Reread::unclear;
        QSet<QString> now;
        for (const Row &line : after)
            now.insert(lineKey(line));
        qsizetype left = 0;
        for (const Row &line : before)
            left += now.contains(lineKey(line)) ? 1 : 0;
        if (left == 0)
            return Reread::shown;
        return left == before.size() ? Reread::notShown : Reread::unclear;
    });
}

Expected discountApplied()
{
    return Expected::judged([](const RowList &before, const RowList &after) {
        return after == before ? Reread::notShown : Reread::unclear;
    });
}

Reread headerSaved(const Row &record, const Row &shown, const std::optional<Row> &stored)
{
    static const QSet<QString> serverKeys{"Documento", "Estado",   "Sub_Total",   "Credito_Total", "Desconto_Global",
                                          "IVA_Total", "Total",    "LinhaEAN",    "LinhaProduto",  "LinhaDescricao",
                                          "LinhaQuantidade", "LinhaPreco", "LinhaDesconto", "LinhaIVA"};
    Sent sent;
    for (const QString &key : DocumentRecord::headerKeys()) {
        if (serverKeys.contains(key) || key.startsWith(u"Comando") || key.startsWith(u"Pagamento_")
            || key.startsWith(u"Ficheiro_") || key.startsWith(u"Lacre_") || !record.contains(key))
            continue;
        // Filled in by the editor, not typed: the duplicates' value from the
        // total, their first date from the document's while it follows it.
        if (key == u"Duplicata_Valor"
            || (key == u"Duplicata_Inicio" && record.value(key) == record.value(u"Data")))
            continue;
        sent.add(key, record.value(key));
    }
    // Read as the editor reads a header, so the names and forms match what
    // was sent.
    return WriteOutcomes::changed(
        shown, stored ? std::optional<Row>(DocumentRecord::startRecord(*stored, false, QString())) : std::nullopt,
        sent);
}

} // namespace DocumentWrites
