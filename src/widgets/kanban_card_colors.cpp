/*
 * Holds the card colours in three forms: the named list to choose from, the palette's swatches,
 * and the reading of a stored text into a QColor. Reading is lenient and falls back to a default,
 * while isKanbanHexColour() is strict and suits checking input before it is kept. A name has its
 * own shade in kanbanColor(), which need not match the hex in the named list: "Green" is #008000
 * there but 0x4CAF50 when read by name.
 */
#include "widgets/kanban_card_colors.h"

#include <QHash>
#include <QRegularExpression>

const QList<KanbanCardColor> &KanbanCardColor::all()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QList<KanbanCardColor> colours{
        {QStringLiteral("White"), QStringLiteral("Branco"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("Gray"), QStringLiteral("Cinzento"), QStringLiteral("#808080")},
        {QStringLiteral("Black"), QStringLiteral("Preto"), QStringLiteral("#000000")},
        {QStringLiteral("Navy"), QStringLiteral("Azul-marinho"), QStringLiteral("#000080")},
        {QStringLiteral("Blue"), QStringLiteral("Azul"), QStringLiteral("#0000FF")},
        {QStringLiteral("Teal"), QStringLiteral("Verde-azulado"), QStringLiteral("#008080")},
        {QStringLiteral("Green"), QStringLiteral("Verde"), QStringLiteral("#008000")},
        {QStringLiteral("Yellow"), QStringLiteral("Amarelo"), QStringLiteral("#FFFF00")},
        {QStringLiteral("Khaki"), QStringLiteral("Caqui"), QStringLiteral("#F0E68C")},
        {QStringLiteral("Orange"), QStringLiteral("Laranja"), QStringLiteral("#FFA500")},
        {QStringLiteral("Red"), QStringLiteral("Vermelho"), QStringLiteral("#FF0000")},
        {QStringLiteral("Pink"), QStringLiteral("Rosa"), QStringLiteral("#FFC0CB")},
        {QStringLiteral("Purple"), QStringLiteral("Roxo"), QStringLiteral("#800080")},
    };
    return colours;
}

QColor kanbanColor(const QString &text)
{
    // Anchored at both ends, so exactly six digits match: "#FFF" or eight digits go on to the name
    // lookup and end at the default.
    static const QRegularExpression sixHex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{6}")));
    QString digits = text;
    if (const qsizetype hash = digits.indexOf(u'#'); hash >= 0)
        digits.remove(hash, 1);
    // "#1B7485" becomes "1B7485", then 0x1B7485, and the top byte makes it 0xFF1B7485, fully
    // opaque.
    if (sixHex.match(digits).hasMatch())
        return QColor(QRgb(0xff000000u | digits.toUInt(nullptr, 16)));

    // Grey and the bright colours are the Material 500 shades.
    static const QHash<QString, QRgb> names{
        {QStringLiteral("navy"), 0x000080},  {QStringLiteral("gray"), 0x9E9E9E},   {QStringLiteral("grey"), 0x9E9E9E},
        {QStringLiteral("khaki"), 0xF0E68C}, {QStringLiteral("yellow"), 0xFFEB3B}, {QStringLiteral("green"), 0x4CAF50},
        {QStringLiteral("red"), 0xF44336},   {QStringLiteral("blue"), 0x2196F3},   {QStringLiteral("orange"), 0xFF9800},
        {QStringLiteral("white"), 0xFFFFFF}, {QStringLiteral("black"), 0x000000},  {QStringLiteral("pink"), 0xE91E63},
        {QStringLiteral("teal"), 0x009688},  {QStringLiteral("purple"), 0x9C27B0},
    };
    // Looks up the text as given, not the digits, so "Red" is found but "#red" gets the default.
    // The table holds no alpha, which is added here.
    return QColor(QRgb(0xff000000u | names.value(text.toLower(), 0x1B7485)));
}

const QStringList &kanbanPaletteSwatches()
{
    // These match the hex values of KanbanCardColor::all() except for teal, which is #1B7485 here
    // and #008080 there. Each one must pass isKanbanHexColour(), or a tapped swatch could not be
    // saved.
    static const QStringList swatches{
        QStringLiteral("#000080"), QStringLiteral("#1B7485"), QStringLiteral("#008000"), QStringLiteral("#0000FF"),
        QStringLiteral("#800080"), QStringLiteral("#FF0000"), QStringLiteral("#FFA500"), QStringLiteral("#FFFF00"),
        QStringLiteral("#F0E68C"), QStringLiteral("#FFC0CB"), QStringLiteral("#808080"), QStringLiteral("#000000"),
        QStringLiteral("#FFFFFF"),
    };
    return swatches;
}

bool isKanbanHexColour(const QString &text)
{
    // The "#" is required here, unlike in kanbanColor(): "1B7485" is read as a colour there but
    // refused here.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{6}")));
    return pattern.match(text).hasMatch();
}
