// Reads src/ and fails where code outside texts/ calls the translation
// engine's own translating functions: it translates through FervText
// (tr, message, format, formatNamed, ...) or, for the point of sale's keyed
// texts, PosText. Asking the engine what it holds (contains, code, load)
// stays open.
//
// usage: check_translation_roads <src folder>

#include "source_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_translation_roads <src folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString texts = root.filePath(QStringLiteral("texts")) + u'/';
    // A call in code: comments and literals are blanked first.
    static const QRegularExpression road(
        QStringLiteral("\\b(BvTranslations::(?:translate|translateMessage)|bvTr|bvTrNullable)\\s*\\("));
    int found = 0;
    const bool read = SourceText::forEachSource(root.path(), [&](const QString &path, const QString &text) {
        if (path.startsWith(texts))
            return;
        const QString code = SourceText::withoutComments(text, SourceText::Literals::blanked);
        for (auto calls = road.globalMatch(code); calls.hasNext();) {
            const auto call = calls.next();
            std::printf("%s:%lld: %s called outside texts/; translate through FervText\n",
                        qPrintable(root.relativeFilePath(path)), SourceText::lineOf(code, call.capturedStart()),
                        qPrintable(call.captured(1)));
            ++found;
        }
    });
    if (!read)
        return 2;
    if (found) {
        std::printf("%d call(s) of the translation engine outside texts/\n", found);
        return 1;
    }
    std::printf("code outside texts/ translates through FervText\n");
    return 0;
}
