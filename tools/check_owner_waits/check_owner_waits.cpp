// Reads the sources under src/ and fails on a hand-written owner check right
// after a wait: a statement with co_await followed by an `if` whose
// condition is `!owner` or has it as one alternative (`if (!owner || ...)`,
// `if (... || !owner)`), where `owner` is a QPointer of that file. Such a wait
// goes through `whileAlive(owner, task)` (support/guarded_operation.h), which
// ends the operation quietly when the owner went, whether the wait succeeded
// or failed; a hand-written check after it misses the failed wait.
//
// A check that must stay (its callers take a gone owner in terms of their
// own, not as OwnerGone) says so in a comment between the wait and the check
// that begins "Checked by hand:" and gives the reason.
//
// usage: check_owner_waits <src folder>

#include "source_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

namespace {

// Where the statement that ends just before `end` (its `;`) begins: the
// first character after the `;`, `{` or `}` that precedes it outside any
// brackets, so a lambda or a braced list inside the statement stays in it.
qsizetype _statementStart(const QString &code, qsizetype end)
{
    int depth = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        const QChar c = code[i];
        if (c == u')' || c == u']' || (c == u'}' && depth > 0))
            ++depth;
        else if ((c == u'(' || c == u'[' || c == u'{') && depth > 0)
            --depth;
        else if (depth == 0 && (c == u';' || c == u'{' || c == u'}'))
            return i + 1;
    }
    return 0;
}

// The owner an `if` condition tests for being gone: an alternative of the
// condition, outside brackets, that is `!name` with `name` among `owners`.
QString _ownerTested(const QString &condition, const QSet<QString> &owners)
{
    static const QRegularExpression negated(QStringLiteral("^!\\s*(\\w+)$"));
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= condition.size(); ++i) {
        const bool end = i == condition.size();
        const QChar c = end ? QChar() : condition[i];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        if (end || (depth == 0 && c == u'|' && i + 1 < condition.size() && condition[i + 1] == u'|')) {
            const auto alternative = negated.match(condition.mid(from, i - from).trimmed());
            if (alternative.hasMatch() && owners.contains(alternative.captured(1)))
                return alternative.captured(1);
            from = i + 2;
            ++i;
        }
    }
    return {};
}

// Where the bracket opened at `open` closes, or -1.
qsizetype _closing(const QString &code, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code[i] == u'(')
            ++depth;
        else if (code[i] == u')' && --depth == 0)
            return i;
    }
    return -1;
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
    static const QRegularExpression pointer(QStringLiteral("\\bQPointer<[^;(){}=]*>\\s+(\\w+)\\s*[({=;,)]"));
    static const QRegularExpression check(QStringLiteral("\\bif\\s*\\("));
    static const QRegularExpression wait(QStringLiteral("\\bco_await\\b"));
    static const QRegularExpression kept(QStringLiteral("\\bChecked by hand:"));
    int found = 0;
    const bool read = SourceText::forEachSource(root.path(), [&](const QString &path, const QString &text) {
        const QString code = SourceText::withoutComments(text, SourceText::Literals::blanked);
        QSet<QString> owners;
        for (auto names = pointer.globalMatch(code); names.hasNext();)
            owners.insert(names.next().captured(1));
        for (auto checks = check.globalMatch(code); checks.hasNext();) {
            const auto match = checks.next();
            const qsizetype open = match.capturedEnd() - 1;
            const qsizetype close = _closing(code, open);
            if (close < 0)
                continue;
            const QString owner = _ownerTested(code.mid(open + 1, close - open - 1), owners);
            if (owner.isEmpty())
                continue;
            // The statement before the check, on an earlier line, is a wait.
            qsizetype end = match.capturedStart() - 1;
            while (end >= 0 && code[end].isSpace())
                --end;
            if (end < 0 || code[end] != u';' || !code.mid(end, match.capturedStart() - end).contains(u'\n'))
                continue;
            const qsizetype start = _statementStart(code, end);
            if (!code.mid(start, end - start).contains(wait))
                continue;
            if (text.mid(end, match.capturedStart() - end).contains(kept))
                continue;
            std::printf("%s:%lld: `!%s` checked after a wait; await through whileAlive(%s, ...)\n",
                        qPrintable(root.relativeFilePath(path)),
                        SourceText::lineOf(code, match.capturedStart()),
                        qPrintable(owner), qPrintable(owner));
            ++found;
        }
    });
    if (!read)
        return 2;
    if (found) {
        std::printf("%d owner check(s) written by hand after a wait\n", found);
        return 1;
    }
    std::printf("no owner check written by hand after a wait\n");
    return 0;
}
