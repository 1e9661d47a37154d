#pragma once

// What the source checks share: reading the sources and blanking what is not
// code, so a check's patterns match code alone and line numbers still hold.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <cstdio>

namespace SourceText {

enum class Literals { kept, blanked };

// The text with comments blanked (and, when asked, the contents of string
// and character literals, their quotes kept), line breaks kept.
inline QString withoutComments(const QString &text, Literals literals)
{
    QString out = text;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto blank = [&out](qsizetype at) {
        if (out[at] != u'\n')
            out[at] = u' ';
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n')
                blank(i++);
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            while (i < n && !(text[i] == u'*' && i + 1 < n && text[i + 1] == u'/'))
                blank(i++);
            if (i < n) {
                out[i] = out[i + 1] = u' ';
                i += 2;
            }
        } else if (c == u'"' || c == u'\'') {
            // The literal whole, so a "//" inside it is not a comment.
            ++i;
            while (i < n && text[i] != c && text[i] != u'\n') {
                const qsizetype step = text[i] == u'\\' && i + 1 < n ? 2 : 1;
                for (qsizetype k = i; k < i + step && literals == Literals::blanked; ++k)
                    blank(k);
                i += step;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// The line of position `at`, from 1.
inline long long lineOf(const QString &code, qsizetype at)
{
    return code.left(at).count(u'\n') + 1;
}

// Calls visit(path, text) for every .cpp and .h under `folder`; false (said
// on stderr) when one cannot be read.
template<typename Visit>
bool forEachSource(const QString &folder, Visit visit)
{
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return false;
        }
        visit(path, QString::fromUtf8(file.readAll()));
    }
    return true;
}

} // namespace SourceText
