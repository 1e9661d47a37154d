/*
 * Sorts ticket lines, folds them into the rows of the ticket panel and tells which lines count for
 * a partial payment. Quantities are handled as whole thousandths and money as whole cents, and
 * both become text again only when the panel rows are built. agruparLinhas does not sort: it goes
 * through the lines as given, so their order decides which line owns a row and which ones only add
 * notes to it.
 */
#include "pos/models/pos_pedido_utils.h"

#include "support/money_text.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {

std::optional<qint64> _wholeNumber(const QString &text)
{
    // Blank text or text such as "1,5" gives no number, which is kept apart from a real 0.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Quantities are read in thousandths, the precision they are sold in.
qint64 _quantity(const QString &text)
{
    // Unreadable text counts as zero, which keeps the line's own row off the panel and out of a
    // partial payment.
    return MoneyText::readScaled(text, 3).value_or(0);
}

QString _formatQtd(qint64 thousandths)
{
    // 2000 gives "2", while 1500 gives "1,500".
    if (thousandths % 1000 == 0)
        return QString::number(thousandths / 1000);
    return MoneyText::formatScaled(thousandths, 3);
}

QString _cleanDetail(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"-")
        return {};
    static const QRegularExpression separators(QStringLiteral("[\\r\\n;]+"));
    QStringList kept;
    // Line ends and semicolons both separate notes, and a lone "-" stands for none: "sem gelo; -;
    // bem passado" becomes two lines.
    for (const QString &piece : trimmed.split(separators)) {
        const QString note = piece.trimmed();
        if (!note.isEmpty() && note != u"-")
            kept.append(note);
    }
    return kept.join(u'\n');
}

QString _linhaFlavorText(const LinhaPos &linha)
{
    QString name = linha.Descricao.trimmed();
    if (name.isEmpty())
        name = linha.Referencia.trimmed();
    const QString flavours = _cleanDetail(linha.Flavours);
    if (flavours.isEmpty())
        return name;
    if (name.isEmpty())
        return flavours;
    return name + u'\n' + flavours;
}

struct AggLinha {
    QString referencia;
    QString descricao;
    qint64 quantidade = 0; // thousandths
    qint64 total = 0; // cents
    QStringList detalhes;

    void addDetail(const QString &detail)
    {
        // Compares the whole text, not its single lines, so "Bacon" and "Bacon" followed by
        // "Queijo" are both kept.
        if (!detail.isEmpty() && !detalhes.contains(detail))
            detalhes.append(detail);
    }
};

} // namespace

QList<LinhaPos> ordenarLinhasPorNumero(const QList<LinhaPos> &linhas)
{
    struct Keyed {
        qsizetype position;
        std::optional<qint64> numero;
        std::optional<qint64> numeroDocumento;
    };
    QList<Keyed> keyed;
    keyed.reserve(linhas.size());
    for (qsizetype i = 0; i < linhas.size(); ++i)
        keyed.append({i, _wholeNumber(linhas[i].Numero_Linha), _wholeNumber(linhas[i].Numero_Linha_Documento)});

    // Numbered lines first, by number; the rest keep their order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        // Past this test both lines have a number or neither has. Two without one compare as
        // equal, and the stable sort then leaves them in input order.
        if (a.numero.has_value() != b.numero.has_value())
            return a.numero.has_value();
        return a.numero && *a.numero < *b.numero;
    });
    // Within one line number, the lines whose document line number reads are
    // put in that order among their own places; the others stay where they
    // are. Comparing a readable with an unreadable document number by input
    // position alone would not be a consistent order.
    for (qsizetype start = 0; start < keyed.size();) {
        qsizetype end = start + 1;
        // A line without a number ends its run at once, so it forms a group of one and is not
        // moved by its document number.
        while (end < keyed.size() && keyed[start].numero && keyed[end].numero == keyed[start].numero)
            ++end;
        QList<qsizetype> places;
        QList<Keyed> numbered;
        for (qsizetype i = start; i < end; ++i) {
            if (keyed[i].numeroDocumento) {
                places.append(i);
                numbered.append(keyed[i]);
            }
        }
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const Keyed &a, const Keyed &b) { return *a.numeroDocumento < *b.numeroDocumento; });
        // Document numbers 30, none, 10 occupy places 0 and 2 of the group, and sorting gives 10,
        // none, 30.
        for (qsizetype i = 0; i < places.size(); ++i)
            keyed[places[i]] = numbered[i];
        start = end;
    }

    QList<LinhaPos> ordered;
    ordered.reserve(linhas.size());
    for (const Keyed &entry : keyed)
        ordered.append(linhas[entry.position]);
    return ordered;
}

QList<LinhaUI> agruparLinhas(const QList<LinhaPos> &linhas)
{
    QList<AggLinha> rows;
    // Holds indexes rather than pointers, because appending to rows may move its elements.
    QHash<QString, qsizetype> rowByNumber;
    qsizetype latest = -1;
    for (const LinhaPos &linha : linhas) {
        const qint64 quantidade = _quantity(linha.Quantidade);
        const qint64 valor = MoneyText::readCentsOr0(linha.Valor);
        const qint64 total = MoneyText::readCentsOr0(linha.Valor_Linha_Total);
        const QString numero = linha.Numero_Linha.trimmed();

        // A numbered line joins the row that first used its number. One without number or value
        // joins the row started last; if there is none yet, owner stays -1 and the line starts a
        // row itself.
        qsizetype owner = -1;
        if (!numero.isEmpty())
            owner = rowByNumber.value(numero, -1);
        else if (valor == 0 && total == 0)
            owner = latest;
        if (owner >= 0) {
            // A joined line adds only its text; quantity and total stay those of the line that
            // started the row.
            rows[owner].addDetail(_cleanDetail(_linhaFlavorText(linha)));
            continue;
        }

        AggLinha row;
        row.referencia = linha.Referencia;
        row.descricao = linha.Descricao;
        row.quantidade = quantidade;
        row.total = total;
        row.addDetail(_cleanDetail(linha.Flavours));
        rows.append(row);
        latest = rows.size() - 1;
        if (!numero.isEmpty())
            rowByNumber.insert(numero, latest);
    }

    QList<LinhaUI> shown;
    for (const AggLinha &row : rows) {
        // Dropped only now, after grouping: a row without quantity still owns its number, so the
        // notes of its lines disappear with it instead of landing on another row.
        if (row.quantidade <= 0)
            continue;
        shown.append({row.referencia, row.descricao, _formatQtd(row.quantidade), MoneyText::formatCents(row.total),
                      row.detalhes.join(u'\n')});
    }
    return shown;
}

QString lineNotes(const LinhaPos &linha)
{
    return _cleanDetail(linha.Flavours);
}

bool linhaContaParaParcial(const LinhaPos &linha)
{
    // Either value is enough, and a negative one passes too, as the test is only for not zero.
    return _quantity(linha.Quantidade) > 0
        && (MoneyText::readCentsOr0(linha.Valor) != 0 || MoneyText::readCentsOr0(linha.Valor_Linha_Total) != 0);
}
