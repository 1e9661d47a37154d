// Reads the #include lines under src/ and fails on one that goes against the
// layers: support, platform, texts, models, services, widgets, screens, main.
// Each may use only the layers below it; within a layer, folders (read to
// three levels, so screens/pos/sales and screens/pos/payment are two) may use
// each other but form no circle. The base layers never include a Qt Widgets header.
//
// usage: check_layers <src folder> <Qt Widgets include folder>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {

struct Layer {
    const char *prefix;
    int rank;
};

// Longest prefixes first, so "pos/models" wins over nothing.
constexpr Layer _layers[] = {
    {"support/", 0},  {"platform/", 1},     {"texts/", 2},   {"models/", 3},  {"pos/models/", 3},
    {"services/", 4}, {"pos/services/", 4}, {"widgets/", 5}, {"screens/", 6}, {"main.cpp", 7},
};
constexpr int _lastBaseRank = 4;

// The layer of a path under src/, or -1.
int _rank(const QString &path)
{
    for (const Layer &layer : _layers) {
        if (path.startsWith(QLatin1String(layer.prefix)))
            return layer.rank;
    }
    return -1;
}

// The folder a file belongs to for the circle check: its own folder, read to
// three levels (pos/services/close, screens/pos/sales), or "." at the top.
QString _folder(const QString &path)
{
    QStringList parts = path.split(u'/');
    parts.removeLast();
    if (parts.size() > 3)
        parts.resize(3);
    return parts.isEmpty() ? QStringLiteral(".") : parts.join(u'/');
}

// Finds a circle in the folder graph; returns it as "a -> b -> a", or empty.
QString _circle(const QHash<QString, QSet<QString>> &edges)
{
    QHash<QString, int> state; // 0 new, 1 on the path, 2 done
    QStringList path;
    QString found;
    std::function<bool(const QString &)> visit = [&](const QString &node) {
        state[node] = 1;
        path.append(node);
        for (const QString &next : edges.value(node)) {
            if (state.value(next) == 1) {
                found = path.mid(path.indexOf(next)).join(QStringLiteral(" -> ")) + QStringLiteral(" -> ") + next;
                return true;
            }
            if (state.value(next) == 0 && visit(next))
                return true;
        }
        path.removeLast();
        state[node] = 2;
        return false;
    };
    for (auto it = edges.begin(); it != edges.end(); ++it) {
        if (state.value(it.key()) == 0 && visit(it.key()))
            return found;
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: check_layers <src folder> <Qt Widgets include folder>\n");
        return 2;
    }
    const QDir root(QFileInfo(args[1]).absoluteFilePath());
    const QDir widgetHeaders(args[2]);
    static const QRegularExpression local(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    static const QRegularExpression system(QStringLiteral("^\\s*#\\s*include\\s+<([^>]+)>"));

    QStringList faults;
    QHash<QString, QSet<QString>> folderEdges;
    QDirIterator files(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString file = root.relativeFilePath(files.next());
        const int rank = _rank(file);
        if (rank < 0) {
            faults.append(file + QStringLiteral(": not in any layer"));
            continue;
        }
        QFile source(root.filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            faults.append(file + QStringLiteral(": cannot be read"));
            continue;
        }
        ++count;
        QTextStream in(&source);
        int lineNumber = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNumber;
            const QString where = file + u':' + QString::number(lineNumber) + QStringLiteral(": ");
            if (const auto match = local.match(line); match.hasMatch()) {
                const QString target = match.captured(1);
                if (!QFile::exists(root.filePath(target)))
                    continue; // moc output and the like
                const int targetRank = _rank(target);
                if (targetRank > rank)
                    faults.append(where + QStringLiteral("includes \"%1\", a layer above").arg(target));
                else if (targetRank == rank && _folder(target) != _folder(file))
                    folderEdges[_folder(file)].insert(_folder(target));
            } else if (const auto header = system.match(line); header.hasMatch() && rank <= _lastBaseRank) {
                const QString name = header.captured(1);
                if (name.startsWith(QLatin1String("QtWidgets/")) || widgetHeaders.exists(name))
                    faults.append(where + QStringLiteral("includes the Qt Widgets header <%1>").arg(name));
            }
        }
    }
    if (const QString circle = _circle(folderEdges); !circle.isEmpty())
        faults.append(QStringLiteral("folders include each other: ") + circle);

    for (const QString &fault : faults)
        std::fprintf(stderr, "%s\n", qPrintable(fault));
    std::printf("%d files read, %lld faults\n", count, static_cast<long long>(faults.size()));
    return faults.isEmpty() ? 0 : 1;
}
