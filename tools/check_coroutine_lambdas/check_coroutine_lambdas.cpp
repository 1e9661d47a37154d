// Reads the sources under src/ and fails on a lambda that captures by value
// inside a co_await expression. g++ 12 destroys such a closure twice once
// the coroutine resumes, so its captures (a QString, a Row, a std::function)
// are freed twice: the program built by g++ crashes where clang's runs.
// Name the lambda first (`const auto write = [...] {...}; co_await run(write);`).
// Captures of `this` and by reference are trivially destroyed and allowed.
//
// usage: check_coroutine_lambdas <src folder>

#include "source_text.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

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
    const bool read = SourceText::forEachSource(root.path(), [&](const QString &path, const QString &text) {
        const QString code = SourceText::withoutComments(text, SourceText::Literals::blanked);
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
                            qPrintable(root.relativeFilePath(path)), SourceText::lineOf(code, at),
                            qPrintable(inner.captured(1).simplified()));
                ++found;
            }
        }
    });
    if (!read)
        return 2;
    if (found) {
        std::printf("%d lambda(s) capturing by value inside co_await expressions\n", found);
        return 1;
    }
    std::printf("no lambda captures by value inside a co_await expression\n");
    return 0;
}
