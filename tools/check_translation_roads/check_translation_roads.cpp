// Reads src/ and fails where code outside texts/ calls the translation
// engine's own translating functions: it translates through FervText
// (tr, message, format, formatNamed, ...) or, for the point of sale's keyed
// texts, PosText. Asking the engine what it holds (contains, code, load)
// stays open.
//
// usage: check_translation_roads <src folder>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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
    // A call, so a comment that names the function in passing does not count.
    static const QRegularExpression road(
        QStringLiteral("\\b(BvTranslations::(?:translate|translateMessage)|bvTr|bvTrNullable)\\s*\\("));
    int found = 0;
    QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(texts))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
            for (auto calls = road.globalMatch(code); calls.hasNext();) {
                std::printf("%s:%lld: %s called outside texts/; translate through FervText\n",
                            qPrintable(root.relativeFilePath(path)), static_cast<long long>(i + 1),
                            qPrintable(calls.next().captured(1)));
                ++found;
            }
        }
    }
    if (found) {
        std::printf("%d call(s) of the translation engine outside texts/\n", found);
        return 1;
    }
    std::printf("code outside texts/ translates through FervText\n");
    return 0;
}
