// Reads the back office's screens (src/screens, the point of sale's aside)
// and fails on a back-end action name written there ("Document.Create",
// "Lookup.Seller"): a screen's controller calls its area's service in
// src/services/<area>/, which owns the actions, their fields and the reading
// of their replies. The point of sale's screens call pos/services the same way.
//
// usage: check_screen_actions <src folder>

#include "source_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

namespace {

// Wire field names that look like actions; the screens bind them to inputs.
const QSet<QString> _fieldKeys{
    QStringLiteral("Pos.Descricao"),
    QStringLiteral("Cod.Desbloqueio"),
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_screen_actions <src folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString screens = root.filePath(QStringLiteral("screens"));
    const QString pos = root.filePath(QStringLiteral("screens/pos")) + u'/';
    static const QRegularExpression action(QStringLiteral("\"([A-Z][A-Za-z]*(?:\\.[A-Z][A-Za-z]*)+)\""));
    int found = 0;
    const bool read = SourceText::forEachSource(screens, [&](const QString &path, const QString &text) {
        if (path.startsWith(pos))
            return;
        const QString code = SourceText::withoutComments(text, SourceText::Literals::kept);
        for (auto names = action.globalMatch(code); names.hasNext();) {
            const auto match = names.next();
            if (_fieldKeys.contains(match.captured(1)))
                continue;
            std::printf("%s:%lld: action \"%s\" named in a screen; call the area's service\n",
                        qPrintable(root.relativeFilePath(path)), SourceText::lineOf(code, match.capturedStart()),
                        qPrintable(match.captured(1)));
            ++found;
        }
    });
    if (!read)
        return 2;
    if (found) {
        std::printf("%d action name(s) in back-office screens\n", found);
        return 1;
    }
    std::printf("no back-office screen names an action\n");
    return 0;
}
