/*
 * Splits dictated text into pieces and matches each against one line pattern, giving stock lines
 * with a quantity, a reference and an optional note.
 */
#include "pos/services/stock/stock_voice.h"

#include "support/number_text.h"

#include <QRegularExpression>

QString StockVoiceItem::label() const
{
    return note.trimmed().isEmpty() ? reference : reference + QStringLiteral(" · ") + note;
}

namespace StockVoice {

QList<StockVoiceItem> parse(const QString &text, qint64 stamp)
{
    static const QRegularExpression separators(QStringLiteral("\\s*[;\\n\\r]+\\s*"));
    // White space must follow the linking word, so "dos" still matches although "do" is tried
    // first.
    static const QRegularExpression line(QStringLiteral("^([0-9]+(?:[,.][0-9]+)?)\\s+(?:do|da|de|dos|das|d)\\s+(.+)$"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<StockVoiceItem> items;
    const QStringList pieces = text.trimmed().split(separators, Qt::SkipEmptyParts);
    for (const QString &raw : pieces) {
        const QString piece = raw.trimmed();
        const QRegularExpressionMatch match = line.match(piece);
        if (!match.hasMatch())
            continue;
        const QString quantity = NumberText::pointText(match.captured(1)).value_or(QStringLiteral("1"));
        QStringList words = match.captured(2).trimmed().split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        // The first word is the reference and the rest is the note: "45 do L50 caixa azul" gives
        // 45, "L50" and "caixa azul".
        const QString reference = words.takeFirst();
        // The number counts accepted lines only, so skipped pieces leave no gap: with stamp 7 the
        // identifiers are "7-0", "7-1" and so on.
        items.append({QString::number(stamp) + u'-' + QString::number(items.size()), quantity, reference,
                      words.join(u' ')});
    }
    return items;
}

} // namespace StockVoice
