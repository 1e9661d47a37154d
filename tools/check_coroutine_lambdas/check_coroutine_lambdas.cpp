// Reads the sources under src/ and fails on a lambda that captures by value
// inside a co_await expression. g++ 12 destroys such a closure twice once
// the coroutine resumes, so its captures (a QString, a Row, a std::function)
// are freed twice: the program built by g++ crashes where clang's runs.
// Name the lambda first (`const auto write = [...] {...}; co_await run(write);`).
// Captures of `this` and by reference are trivially destroyed and allowed.
//
// usage: check_coroutine_lambdas <src folder>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

namespace {

// The text with comments and the contents of string and character literals
// blanked, line breaks kept, so brackets and lines still count.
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

// Where the statement or argument holding position `from` ends: a ';' at its
// own depth, or the bracket that closes around it.
qsizetype _end(const QString &code, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth < 0)
                return i;
        } else if (c == u';' && depth == 0) {
            return i;
        }
    }
    return code.size();
}

bool _byValue(const QString &captures)
{
    for (const QString &part : captures.split(u',', Qt::SkipEmptyParts)) {
        const QString capture = part.trimmed();
        if (capture != u"this" && !capture.startsWith(u'&'))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_coroutine_lambdas <src folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    static const QRegularExpression await(QStringLiteral("\\bco_await\\b"));
    static const QRegularExpression lambda(QStringLiteral("(?<![\\w\\]\\)>])\\[([^\\[\\]]*)\\]\\s*(?:\\(|\\{|mutable|->)"));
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
        for (auto awaits = await.globalMatch(code); awaits.hasNext();) {
            const auto match = awaits.next();
            const qsizetype end = _end(code, match.capturedEnd());
            const QString expression = code.mid(match.capturedEnd(), end - match.capturedEnd());
            for (auto lambdas = lambda.globalMatch(expression); lambdas.hasNext();) {
                const auto inner = lambdas.next();
                if (!_byValue(inner.captured(1)))
                    continue;
                const qsizetype at = match.capturedEnd() + inner.capturedStart();
                std::printf("%s:%lld: lambda capturing [%s] inside a co_await expression; name it first\n",
                            qPrintable(root.relativeFilePath(path)), static_cast<long long>(code.left(at).count(u'\n') + 1),
                            qPrintable(inner.captured(1).simplified()));
                ++found;
            }
        }
    }
    if (found) {
        std::printf("%d lambda(s) capturing by value inside co_await expressions\n", found);
        return 1;
    }
    std::printf("no lambda captures by value inside a co_await expression\n");
    return 0;
}
