// Reads the sources under src/ and fails on a hand-written owner check right
// after a wait: a statement with co_await followed by `if (!owner)` or
// `if (!owner || ...)`, where `owner` is a QPointer of that file. Such a wait
// goes through `whileAlive(owner, task)` (support/guarded_operation.h), which
// ends the operation quietly when the owner went, whether the wait succeeded
// or failed; a hand-written check after it misses the failed wait.
//
// usage: check_owner_waits <src folder>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

namespace {

// The text with comments and the contents of string and character literals
// blanked, line breaks kept, so statements and lines still count.
QString _code(const QString &text)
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
            ++i;
            while (i < n && text[i] != c && text[i] != u'\n') {
                if (text[i] == u'\\' && i + 1 < n)
                    out[i++] = u' ';
                out[i++] = u' ';
            }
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
        std::fprintf(stderr, "usage: check_owner_waits <src folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    static const QRegularExpression pointer(QStringLiteral("\\bQPointer<[^;(){}=]*>\\s+(\\w+)\\s*[({=;]"));
    // A statement that waits, then the check on the next line.
    static const QRegularExpression check(
        QStringLiteral("\\bco_await\\b[^;{}]*;\\s*\\n\\s*if\\s*\\(\\s*!\\s*(\\w+)\\s*(\\)|\\|\\|)"));
    int found = 0;
    QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QString code = _code(QString::fromUtf8(file.readAll()));
        QSet<QString> owners;
        for (auto names = pointer.globalMatch(code); names.hasNext();)
            owners.insert(names.next().captured(1));
        for (auto checks = check.globalMatch(code); checks.hasNext();) {
            const auto match = checks.next();
            if (!owners.contains(match.captured(1)))
                continue;
            std::printf("%s:%lld: `if (!%s` after a wait; await through whileAlive(%s, ...)\n",
                        qPrintable(root.relativeFilePath(path)),
                        static_cast<long long>(code.left(match.capturedStart(1)).count(u'\n') + 1),
                        qPrintable(match.captured(1)), qPrintable(match.captured(1)));
            ++found;
        }
    }
    if (found) {
        std::printf("%d owner check(s) written by hand after a wait\n", found);
        return 1;
    }
    std::printf("no owner check written by hand after a wait\n");
    return 0;
}
