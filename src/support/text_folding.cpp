#include "support/text_folding.h"

QString foldAccents(const QString &text)
{
    static const QString accented = QStringLiteral("áàâãäéèêëíìîïóòôõöúùûüç");
    static const QString plain = QStringLiteral("aaaaaeeeeiiiiooooouuuuc");
    QString folded = text.toLower();
    for (QChar &c : folded) {
        // Every accented letter lies between à and ü: the rest stays as it is.
        if (c.unicode() < 0xE0 || c.unicode() > 0xFC)
            continue;
        const qsizetype at = accented.indexOf(c);
        if (at >= 0)
            c = plain.at(at);
    }
    return folded;
}
