// Reads the back office's screens (src/screens, the point of sale's aside)
// and fails on a back-end action name written there ("Document.Create",
// "Lookup.Seller"): a screen's controller calls its area's service in
// src/services/<area>/, which owns the actions, their fields and the reading
// of their replies. The point of sale's screens call pos/services the same way.
//
// usage: check_screen_actions <src folder>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

namespace {

// Wire field names that look like actions; the screens bind them to inputs.
const QSet<QString> _fieldKeys{
    QStringLiteral("Pos.Descricao"),
    QStringLiteral("Cod.Desbloqueio"),
};

// The text with comments blanked, line breaks kept, so string literals still
// count and lines still number.
QString _withoutComments(const QString &text)
{
    QString out = text;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n')
                out[i++] = u' ';
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            while (i < n && !(text[i] == u'*' && i + 1 < n && text[i + 1] == u'/')) {
                if (text[i] != u'\n')
                    out[i] = u' ';
                ++i;
            }
            if (i < n) {
                out[i] = out[i + 1] = u' ';
                i += 2;
            }
        } else if (c == u'"' || c == u'\'') {
            // Skip the literal whole, so a "//" inside it is not a comment.
            ++i;
            while (i < n && text[i] != c && text[i] != u'\n')
                i += text[i] == u'\\' ? 2 : 1;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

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
    QDirIterator it(screens, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(pos))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QString code = _withoutComments(QString::fromUtf8(file.readAll()));
        for (auto names = action.globalMatch(code); names.hasNext();) {
            const auto match = names.next();
            if (_fieldKeys.contains(match.captured(1)))
                continue;
            std::printf("%s:%lld: action \"%s\" named in a screen; call the area's service\n",
                        qPrintable(root.relativeFilePath(path)),
                        static_cast<long long>(code.left(match.capturedStart()).count(u'\n') + 1),
                        qPrintable(match.captured(1)));
            ++found;
        }
    }
    if (found) {
        std::printf("%d action name(s) in back-office screens\n", found);
        return 1;
    }
    std::printf("no back-office screen names an action\n");
    return 0;
}
