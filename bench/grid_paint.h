#pragma once

#include "fake_backend.h"
#include "paired.h"

#include "models/row.h"
#include "services/client/brevant_service.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTableView>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// Grids timed from a reply to the view painted, against a bare QTableView
// of the same rows, paired in one run. Each load answers one of two
// variants of the rows, told apart by a mark in the first row's texts, so
// that every load brings rows the view has not shown yet, and "painted"
// means a view of the grid received its paint event showing the new rows:
// the same watch, on both sides alike. A grid told apart otherwise watches
// its viewports (ViewportWatch).
namespace GridPaint {

// The variant the server answers now; set by the side about to load.
inline std::atomic<int> &variant()
{
    static std::atomic<int> current{0};
    return current;
}

inline QString mark(int variant)
{
    return QStringLiteral(" #v%1").arg(variant);
}

// The rows with the variant's mark on every text of the first row.
inline RowList marked(RowList rows, int variant)
{
    if (rows.isEmpty())
        return rows;
    Row first;
    for (const auto &[name, value] : rows.first())
        first.insert(name, value + mark(variant));
    rows.first() = first;
    return rows;
}

// Sees every paint event of an item view's viewport: done once `wanted`
// views of `lines` lines have painted with the mark in their first line.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    void expect(int variant, int lines, int views = 1)
    {
        _mark = mark(variant);
        _lines = lines;
        _wanted = views;
        _seen.clear();
    }
    bool done() const { return _wanted > 0 && _seen.size() >= _wanted; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || _wanted <= 0)
            return false;
        auto *view = qobject_cast<QAbstractItemView *>(watched->parent());
        if (view && view->viewport() == watched && _shows(view->model()))
            _seen.insert(view);
        return false;
    }

private:
    bool _shows(const QAbstractItemModel *model) const
    {
        if (!model || model->rowCount() != _lines)
            return false;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->index(0, column).data().toString().contains(_mark))
                return true;
        }
        return false;
    }

    QString _mark;
    int _lines = 0;
    int _wanted = 0;
    QSet<QObject *> _seen;
};

// Sees the paint events of the viewports it is armed with: done once each
// has painted since, while its view's model held `lines` lines (any number
// when negative).
class ViewportWatch : public QObject {
public:
    void arm(const QList<QWidget *> &viewports, int lines = -1)
    {
        for (QWidget *viewport : viewports) {
            if (!_watched.contains(viewport)) {
                viewport->installEventFilter(this);
                _watched.insert(viewport);
            }
        }
        _wanted = QSet<QObject *>(viewports.cbegin(), viewports.cend());
        _lines = lines;
    }
    bool done() const { return _wanted.isEmpty(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !_wanted.contains(watched))
            return false;
        const auto *view = qobject_cast<QAbstractItemView *>(watched->parent());
        if (_lines < 0 || (view && view->model() && view->model()->rowCount() == _lines))
            _wanted.remove(watched);
        return false;
    }

private:
    QSet<QObject *> _watched;
    QSet<QObject *> _wanted;
    int _lines = -1;
};

// Runs the event loop until `done` holds; false after `limitMs`.
inline bool spinUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop until `watch` (a PaintWatch or a ViewportWatch) is
// done; one never done fails the verdict.
template<typename Watch>
void awaitPaint(const Watch &watch, int limitMs = 60000)
{
    if (!spinUntil([&watch] { return watch.done(); }, limitMs))
        Paired::failed() = true;
}

// Seconds from `load` called to the paints `watch` waits for.
template<typename Watch>
double timeToPaint(const Watch &watch, const std::function<void()> &load)
{
    const double start = Paired::now(Paired::Clock::wall);
    load();
    awaitPaint(watch);
    return Paired::now(Paired::Clock::wall) - start;
}

// The least a table shows: a row's text under each key.
class BareModel : public QAbstractTableModel {
public:
    explicit BareModel(QStringList keys) : _keys(std::move(keys)) { }

    void setRows(RowList rows)
    {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_keys.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return _rows.at(index.row()).value(_keys.at(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return _keys.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList _keys;
    RowList _rows;
};

// A side's toggle between the two variants: each load of a side brings
// the rows it did not show last.
struct Toggle {
    int next = 0;
    int take()
    {
        const int now = next;
        next = 1 - next;
        variant().store(now);
        return now;
    }
};

// A bare view of the keys, shown at the size of the grid it stands beside.
struct BareView {
    BareModel model;
    QTableView view;
    Toggle toggle;

    BareView(QStringList keys, QSize size) : model(std::move(keys))
    {
        view.setModel(&model);
        view.resize(size);
        view.show();
    }

    // Seconds from a read of the next variant to its `lines` rows painted.
    double load(PaintWatch &watch, int lines, const std::function<RowList()> &read)
    {
        watch.expect(toggle.take(), lines);
        return timeToPaint(watch, [this, &read] { model.setRows(read()); });
    }
};

// One side of a pair: each call loads once and gives the seconds it timed.
using Side = std::function<double()>;

// A verdict's figures: the pairs' ratios, and each side's seconds per call
// over the pairs.
struct Verdict {
    Paired::Spread ratio;
    Paired::Spread program;
    Paired::Spread bare;
};

// `pairs` pairs of `calls` loads of each side, A then B, after one untimed
// load of each (its time printed under the verdict); prints the median of
// the pairs' ratios against `goal`.
inline Verdict ratio(const char *name, const Side &program, const Side &bare, double goal, int calls = 3,
                     int pairs = Paired::defaultPairs)
{
    Paired::failed() = false;
    Paired::firstCall([&program] { program(); });
    Paired::firstCall([&bare] { bare(); });
    std::vector<double> ratios;
    std::vector<double> programs;
    std::vector<double> bares;
    for (int pair = 0; pair < pairs && !Paired::failed(); ++pair) {
        double a = 0, b = 0;
        for (int call = 0; call < calls; ++call)
            a += program();
        for (int call = 0; call < calls; ++call)
            b += bare();
        ratios.push_back(a / std::max(b, 1e-12));
        programs.push_back(a / calls);
        bares.push_back(b / calls);
    }
    return {Paired::report(name, ratios, goal, calls), Paired::spread(programs), Paired::spread(bares)};
}

// Rows made by `row` for 0 to count - 1, marked as `variant`.
inline RowList rows(int count, const std::function<Row(int)> &row, int variant)
{
    RowList made;
    made.reserve(count);
    for (int i = 0; i < count; ++i)
        made.append(row(i));
    return marked(std::move(made), variant);
}

// The visible item view under `root` whose model holds `lines` lines.
inline QAbstractItemView *shownView(const QObject *root, int lines)
{
    for (auto *view : root->findChildren<QAbstractItemView *>()) {
        if (view->isVisible() && view->model() && view->model()->rowCount() == lines)
            return view;
    }
    return nullptr;
}

// The reply of each variant of the rows `row` makes.
inline std::array<QByteArray, 2> replies(int count, const std::function<Row(int)> &row)
{
    return {FakeBackend::rows(rows(count, row, 0)), FakeBackend::rows(rows(count, row, 1))};
}

// The back end answers `operation` with the reply of the variant set now.
inline void answerVariants(FakeBackend &backend, const QString &operation, const std::array<QByteArray, 2> &bodies)
{
    backend.setResponder(operation, [bodies](const FakeBackend::Request &) {
        return FakeBackend::ok(bodies.at(std::size_t(variant().load())));
    });
}

// The cases named as the program's argument, or all of them.
template<typename Case>
QList<Case> chosen(QList<Case> cases, int argc, char **argv)
{
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!only.isEmpty())
        cases.removeIf([&only](const Case &one) { return QString::fromLatin1(one.name) != only; });
    return cases;
}

// A screen's verdict against a bare view of the size of the screen's view:
// `shown` is the view that shows the lines, null when they did not show
// (then the verdict fails, with `failure` said); `bare` makes the bare side
// at that size. False when it failed.
inline bool screenVerdict(const QByteArray &name, const QByteArray &failure, QAbstractItemView *shown,
                          const Side &program, const std::function<Side(QSize)> &bare, double goal = 2.0)
{
    if (Paired::failed() || !shown) {
        std::printf("PAIRED %s FAILED\n", failure.constData());
        std::fflush(stdout);
        return false;
    }
    ratio(name.constData(), program, bare(shown->size()), goal);
    return true;
}

// Each case's screen against its bare view, both reading through a client
// of `url`: `verdict` names a verdict and `failure` a screen that did not
// show its lines, "%1" standing for the case's name and "%2" for the lines.
// A Screen is made of a client, the case and the watch, and has table() and
// load(watch); a Bare is made of a client, the case and a size, and has
// load(watch). False when a screen did not show its lines.
template<typename Screen, typename Bare, typename Case>
bool caseVerdicts(const QList<Case> &cases, const QUrl &url, int lines, const QString &verdict,
                  const QString &failure)
{
    PaintWatch watch;
    bool loaded = true;
    for (const Case &one : cases) {
        Paired::failed() = false;
        Screen screen(BrevantService::create({.api = url.toString()}), one, watch);
        const auto bare = [&](QSize size) {
            auto side = std::make_shared<Bare>(BrevantService::create({.api = url.toString()}), one, size);
            return Side([side, &watch] { return side->load(watch); });
        };
        const QString name = QString::fromLatin1(one.name);
        loaded = screenVerdict(verdict.arg(name).toUtf8(), failure.arg(name).arg(lines).toUtf8(), screen.table(),
                               [&screen, &watch] { return screen.load(watch); }, bare)
            && loaded;
    }
    return loaded;
}

} // namespace GridPaint
