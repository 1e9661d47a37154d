#include "services/documents/document_writes.h"

#include "services/documents/document_record.h"
#include "services/values/record_flag.h"
#include "support/number_text.h"

#include <QDate>
#include <QSet>
#include <algorithm>

namespace DocumentWrites {

namespace {

using Expected = WriteOutcomes::Expected;
using Reread = WriteOutcomes::Reread;
using Sent = WriteOutcomes::Sent;

const QString _number = QStringLiteral("Documento");
const QString _lineId = QStringLiteral("Numero_Linha_Documento");

// A blank number is a zero, as the lines show it.
bool _sameNumber(const QString &held, const QString &sent)
{
    const auto number = [](const QString &text) {
        return NumberText::read(text.trimmed().isEmpty() ? QStringLiteral("0") : text);
    };
    const std::optional<double> a = number(held), b = number(sent);
    return a && b ? *a == *b : WriteOutcomes::sameValue(held, sent);
}

// Codes the server may give back in another case.
bool _sameCode(const QString &held, const QString &sent)
{
    return held.trimmed().compare(sent.trimmed(), Qt::CaseInsensitive) == 0;
}

// A date the server may give back with the moment it was written.
bool _sameDay(const QString &held, const QString &sent)
{
    return held.trimmed().left(10) == sent.trimmed().left(10);
}

bool _isLineNumber(const QString &key)
{
    return key == u"Quantidade" || key == u"Preco" || key == u"Desconto";
}

// Header keys a save sends that the stored header does not keep as sent:
// the number, the state and the totals are the server's; the inline line
// inputs and the panels' inputs only ride along. The bills' value follows
// the total, and their first date the document's while it is the same.
bool _keptAsSent(const QString &key, const Row &body)
{
    static const QSet<QString> server{"Documento",  "Estado",          "Sub_Total",  "Credito_Total",
                                      "Desconto_Global", "IVA_Total", "Total",      "LinhaEAN",
                                      "LinhaProduto",    "LinhaDescricao", "LinhaQuantidade", "LinhaPreco",
                                      "LinhaDesconto",   "LinhaIVA"};
    if (server.contains(key) || key.startsWith(u"Comando") || key.startsWith(u"Pagamento_")
        || key.startsWith(u"Ficheiro_") || key.startsWith(u"Lacre_") || key == u"Duplicata_Valor")
        return false;
    return key != u"Duplicata_Inicio" || body.value(key) != body.value(u"Data");
}

// The header fields of a body, each under the names the document's read may
// give it; the blank ones only where the write sends them.
Sent _headerSent(const Row &body, bool blanks)
{
    Sent sent;
    for (const QString &key : DocumentRecord::headerKeys()) {
        const QString value = body.value(key).trimmed();
        if (!_keptAsSent(key, body) || (!blanks && value.isEmpty()))
            continue;
        QStringList names = DocumentRecord::serverNames(key);
        if (key == u"Nome")
            names << QStringLiteral("Cliente") << QStringLiteral("Fornecedor");
        Sent::Same same;
        if (key == u"Entidade" || key == u"Tipo" || key == u"Serie")
            same = _sameCode;
        else if (key == u"Data")
            same = _sameDay;
        sent.add(names, value, same);
    }
    return sent;
}

QStringList _suffixed(const QStringList &names, const QString &suffix)
{
    QStringList out;
    for (const QString &name : names)
        out << name + suffix;
    return out;
}

// The state as the editor reads it: its flags over its Estado; none when
// the row gives neither.
std::optional<QString> _state(const Row &row)
{
    if (readRecordFlag(row.value(u"Anulado", ""), false))
        return QStringLiteral("Anulado");
    if (readRecordFlag(row.value(u"Fechado", ""), false))
        return QStringLiteral("Fechado");
    if (row.contains(u"Estado"))
        return row.value(u"Estado");
    return std::nullopt;
}

std::optional<QDate> _day(const QString &text)
{
    const QDate day = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// Whether the bills fall due `spacing` days apart from the start date (the
// first on it, or one spacing after it) and are protested `protest` days
// after their due date; none when a bill lacks the date that would tell.
std::optional<bool> _billsDated(const RowList &bills, const QString &start, const QString &spacing,
                                const QString &protest)
{
    QList<std::pair<QDate, std::optional<QDate>>> dates;
    for (const Row &bill : bills) {
        const std::optional<QDate> due = _day(bill.firstNonBlank({u"Data_Vencimento", u"Vencimento", u"Data"}));
        if (!due)
            return std::nullopt;
        dates.append({*due, _day(bill.value(u"Data_Protesto"))});
    }
    std::sort(dates.begin(), dates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    bool gapOk = false, protestOk = false;
    const int gap = spacing.trimmed().toInt(&gapOk);
    const int delay = protest.trimmed().toInt(&protestOk);
    const std::optional<QDate> first = _day(start);
    if (!gapOk || !first || dates.isEmpty())
        return std::nullopt;
    if (dates.first().first != *first && dates.first().first != first->addDays(gap))
        return false;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        if (i > 0 && dates[i - 1].first.addDays(gap) != dates[i].first)
            return false;
        if (!protestOk)
            continue;
        if (!dates[i].second)
            return std::nullopt;
        if (*dates[i].second != dates[i].first.addDays(delay))
            return false;
    }
    return true;
}

} // namespace

QString lineKey(const Row &line)
{
    return line.value(_lineId).trimmed();
}

DocumentWrite save(const Row &record, const RowList &lines, bool isNew)
{
    DocumentWrite write{DocumentRecord::saveBody(record, lines), {}};
    write.sent = _headerSent(write.fields, !isNew);
    if (!isNew)
        return write;
    // A creation also made the lines it sent, each in its place.
    write.sent.add(QStringLiteral("Total_Linhas"), write.fields.value(u"Total_Linhas"));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n + 1);
        for (const auto &[key, value] : lines[n]) {
            // The place is the suffix; the line's total is the server's.
            if (key == u"Linha" || key == u"Total_Linha" || key == _lineId || value.trimmed().isEmpty())
                continue;
            write.sent.add(_suffixed(DocumentRecord::serverLineNames(key), suffix), value.trimmed(),
                           _isLineNumber(key) ? Sent::Same(_sameNumber) : Sent::Same());
        }
    }
    return write;
}

DocumentWrite action(DocumentAction action, const QString &number, const Row &record,
                     const std::optional<QString> &reason)
{
    const QString trimmedReason = reason.value_or(QString()).trimmed();
    DocumentWrite write{DocumentRecord::actionBody(record, number, reason ? &trimmedReason : nullptr), {}};
    const Row &body = write.fields;
    switch (action) {
    case DocumentAction::finalise:
        write.sent = _headerSent(body, true);
        write.sent.add(QStringLiteral("Estado"), QStringLiteral("Fechado"), _sameCode);
        break;
    case DocumentAction::cancel:
        // The reason goes as the header's Motivo.
        write.sent = _headerSent(body, false);
        write.sent.add(QStringLiteral("Estado"), QStringLiteral("Anulado"), _sameCode);
        break;
    case DocumentAction::payment: {
        // The payments list shows the deposit number, blank too; an account
        // is compared where it was sent.
        write.sent.add(QStringLiteral("Tipo_Pagamento"), body.value(u"Pagamento_Forma"), _sameCode)
            .add(QStringLiteral("Valor"), body.value(u"Pagamento_Valor"), _sameNumber)
            .add(QStringLiteral("Data_Pagamento"), body.value(u"Pagamento_Data"), _sameDay)
            .add(QStringLiteral("Numero_Deposito"), body.value(u"Pagamento_Numero_Deposito"));
        const QString account = body.value(u"Pagamento_Conta").trimmed();
        if (!account.isEmpty())
            write.sent.add({QStringLiteral("Conta"), QStringLiteral("Pagamento_Conta")}, account, _sameCode);
        break;
    }
    default:
        break;
    }
    return write;
}

DocumentWrite line(const QString &number, const Row &line, bool create, const std::optional<Row> &stored)
{
    Row body{{_number, number}};
    if (!create)
        body.insert(_lineId, line.value(_lineId).trimmed());
    for (const auto &[name, value] : line)
        body.insert(name, value);
    // The number rules have passed them (a blank discount too).
    for (const QString &name : QStringList{"Quantidade", "Preco", "Desconto"})
        body.insert(name, NumberText::pointText(line.value(name, "")).value_or(QString()));
    if (create) {
        body.remove(_lineId);
    } else {
        body.remove(u"Lote");
        body.remove(u"Total_Linha");
    }

    // The lines read are that document's, and an update's line is found by
    // its id.
    const auto storedValue = [&stored](const QStringList &names) -> std::optional<QString> {
        if (!stored)
            return std::nullopt;
        for (const QString &name : names) {
            if (stored->contains(name))
                return stored->value(name);
        }
        return std::nullopt;
    };
    const QString code = body.value(u"IVA").trimmed();
    const std::optional<QString> storedCode = storedValue(DocumentRecord::serverLineNames(QStringLiteral("IVA")));
    Sent sent;
    for (const auto &[name, value] : body) {
        if (name == _number || name == _lineId)
            continue;
        const QStringList names = DocumentRecord::serverLineNames(name);
        const Sent::Same same = _isLineNumber(name) ? Sent::Same(_sameNumber) : Sent::Same();
        const QString text = value.trimmed();
        // The rate goes back as the line was read: with another VAT code
        // the server's rate follows the code, which is compared.
        if (name == u"Taxa_IVA" && !create && storedCode && !_sameCode(*storedCode, code))
            continue;
        if (!text.isEmpty()) {
            sent.add(names, text, same);
        } else if (create && _isLineNumber(name)) {
            sent.add(names, text, same); // the server's zero
        } else if (!create) {
            // Not sent: the line keeps what it held.
            if (const std::optional<QString> held = storedValue(names))
                sent.add(names, *held, same);
        }
        // A blank description or VAT code of a new line is the server's to fill.
    }
    return DocumentWrite{body, sent};
}

DocumentWrite seal(const QString &number, const QString &seal)
{
    return DocumentWrite{Row{{_number, number}, {QStringLiteral("Lacres"), seal}},
                         Sent().add(QStringLiteral("Lacres"), seal.trimmed())};
}

DocumentWrite file(const QString &number, const DocumentAttachment &file)
{
    const QString size = QString::number(file.contents.size());
    const Row fields{
        {_number, number},
        {QStringLiteral("Ficheiro_Nome"), file.name},
        {QStringLiteral("Ficheiro_Tipo"), file.type},
        {QStringLiteral("Ficheiro_Descricao"), file.description},
        {QStringLiteral("Ficheiro_Tamanho"), size},
        {QStringLiteral("Ficheiro_Conteudo"), QString::fromLatin1(file.contents.toBase64())},
    };
    // The files list gives the content by its size only.
    const Sent sent = Sent()
                          .add({QStringLiteral("Nome_Ficheiro"), QStringLiteral("Ficheiro_Nome")}, file.name)
                          .add({QStringLiteral("Tipo_Ficheiro"), QStringLiteral("Ficheiro_Tipo")}, file.type)
                          .add({QStringLiteral("Descricao"), QStringLiteral("Ficheiro_Descricao")}, file.description)
                          .add({QStringLiteral("Tamanho_Ficheiro"), QStringLiteral("Ficheiro_Tamanho")}, size);
    return DocumentWrite{fields, sent};
}

DocumentWrite duplicates(const QString &number, const Row &record)
{
    Row fields{{_number, number}};
    for (const auto &[name, value] : DocumentRecord::headerBody(record))
        fields.insert(name, value);
    fields.insert(_number, number);
    // The bills tell by a rule of their own (duplicatesMade).
    return DocumentWrite{fields, {}};
}

Expected lineCreated(const DocumentWrite &write)
{
    return Expected::added(lineKey, write.sent);
}

Expected lineUpdated(const QString &id, const DocumentWrite &write)
{
    return Expected::changed(lineKey, id, write.sent);
}

Expected lineDeleted(const Row &line)
{
    return Expected::removed(lineKey, lineKey(line));
}

Expected paymentSaved(const DocumentWrite &write)
{
    return Expected::addedUnkeyed(write.sent);
}

Expected sealSaved(const DocumentWrite &write)
{
    return Expected::addedUnkeyed(write.sent);
}

Expected fileSaved(const DocumentWrite &write)
{
    return Expected::addedUnkeyed(write.sent);
}

Expected duplicatesMade(const DocumentWrite &write, int quantity)
{
    const Row &sent = write.fields;
    const std::optional<double> value = NumberText::read(sent.value(u"Duplicata_Valor"));
    const QString start = sent.value(u"Duplicata_Inicio");
    const QString spacing = sent.value(u"Duplicata_Espacamento");
    const QString protest = sent.value(u"Duplicata_Protesto");
    const QString place = sent.value(u"Duplicata_Emissao").trimmed();
    return Expected::judged([=](const RowList &before, const RowList &after) {
        if (after == before)
            return Reread::notShown;
        if (after.size() != quantity)
            return Reread::unclear;
        double total = 0;
        for (const Row &bill : after) {
            if (before.contains(bill))
                return Reread::unclear; // not replaced as a whole
            // A place of issue the bills do not give cannot tell.
            if (!place.isEmpty()
                && !_sameCode(bill.firstPresent({u"Duplicata_Emissao", u"Local_Emissao", u"Emissao"}, QString()), place))
                return Reread::unclear;
            total += NumberText::read(bill.value(u"Valor")).value_or(0);
        }
        // Cents, so that a sum of decimals compares whole.
        if (value && qRound64(total * 100) != qRound64(*value * 100))
            return Reread::unclear;
        return _billsDated(after, start, spacing, protest).value_or(false) ? Reread::shown : Reread::unclear;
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

Reread headerSaved(const DocumentWrite &write, const Row &shown, const std::optional<Row> &stored)
{
    if (!stored)
        return WriteOutcomes::changed(shown, std::nullopt, write.sent);
    Row read = *stored;
    if (const std::optional<QString> state = _state(*stored))
        read.insert(QStringLiteral("Estado"), *state);
    return WriteOutcomes::changed(shown, read, write.sent);
}

} // namespace DocumentWrites
