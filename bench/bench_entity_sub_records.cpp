// The grids of an entity's sub-records that grow with the data, 5,000 lines
// each: from the tab's request to its lines painted, against a bare
// QTableView of the same rows read through the same request and reader
// (within 2x). The grids: the entity editor's addresses (nine columns and an
// edit button per line) and files (two buttons per line), and the point of
// sale customer card's prices. The screen is built and shown, its value lists
// read, before the timer starts; the fake back end answers from a thread of
// its own, so its work is charged to neither side. "Painted" is a paint of
// the grid's viewport while its model holds the 5,000 lines, on both sides.
// What runs outside the clocks (the screen built, shown and closed, the bare
// view emptied) is timed too and printed under each verdict.
// For information, each grid given the rows in hand against the bare view
// given the same, without the request.
#include "grid_paint.h"

#include "fake_backend.h"
#include "offscreen.h"
#include "server_thread.h"
#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_editor_view.h"
#include "screens/entities/entity_sub_record_panel.h"
#include "screens/entities/entity_sub_records.h"
#include "screens/entities/sub_record_table.h"
#include "screens/pos/customers/pos_entity_form_card.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "services/client/brevant_service.h"
#include "services/entities/entity_service.h"

#include <QApplication>
#include <QCoroTask>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int _lines = 5000;
const QString _entity = QStringLiteral("C0001");

RowList _addresses()
{
    const QStringList towns{"Lisboa", "Porto", "Braga", "Faro", "Coimbra", "Évora"};
    RowList rows;
    rows.reserve(_lines);
    for (int i = 1; i <= _lines; ++i) {
        rows.append(Row{{"Codigo_Morada", QString::number(i)},
                        {"Morada1", QStringLiteral("Rua da Liberdade %1").arg(i)},
                        {"Numero", QString::number(i % 300)},
                        {"Morada2", QStringLiteral("Loja %1").arg(i % 12)},
                        {"Localidade", towns.at(i % towns.size())},
                        {"Pais_Descricao", QStringLiteral("Portugal")},
                        {"Codigo_Postal", QStringLiteral("4%1-001").arg(i % 1000, 3, 10, QLatin1Char('0'))},
                        {"Descricao_Postal", towns.at((i + 1) % towns.size())},
                        {"Correspondencia", i % 2 ? QStringLiteral("1") : QStringLiteral("0")}});
    }
    return rows;
}

RowList _files()
{
    RowList rows;
    rows.reserve(_lines);
    for (int i = 1; i <= _lines; ++i) {
        rows.append(Row{{"Ficheiro", QString::number(i)},
                        {"NOME", QStringLiteral("Fatura %1").arg(i)},
                        {"Nome_Ficheiro", QStringLiteral("fatura-%1.pdf").arg(i)},
                        {"Data", QStringLiteral("2026-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                        {"HL", QStringLiteral("https://files.example.pt/%1.pdf").arg(i)},
                        {"Sistema", i % 10 ? QStringLiteral("0") : QStringLiteral("1")}});
    }
    return rows;
}

RowList _prices()
{
    RowList rows;
    rows.reserve(_lines);
    for (int i = 1; i <= _lines; ++i) {
        rows.append(Row{{"Referencia", QStringLiteral("ART%1").arg(i)},
                        {"Descricao", QStringLiteral("Artigo %1 de padaria").arg(i)},
                        {"Preco", QStringLiteral("%1,%2").arg(i % 90).arg(i % 100, 2, 10, QLatin1Char('0'))},
                        {"Data", QStringLiteral("2026-05-01")}});
    }
    return rows;
}

// The columns' first keys: what the bare view shows of each row.
QStringList _keys(const QList<BvColumn> &columns)
{
    QStringList keys;
    for (const BvColumn &column : columns)
        keys << column.keys.value(0);
    return keys;
}

// Runs events until `done` holds, at most 30 seconds.
void _runUntil(const std::function<bool()> &done)
{
    if (!GridPaint::spinUntil(done, 30000))
        Paired::failed() = true;
}

// Runs what is pending, the deletions and the paints they cause included.
void _settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A bare QTableView in a window of the screen's size.
struct Bare {
    GridPaint::BareView bare;
    GridPaint::ViewportWatch watch;

    explicit Bare(QStringList keys) : bare(std::move(keys), QSize(1280, 860)) { _settle(); }

    // Seconds from the read to the rows painted; emptying the view before
    // is timed apart.
    double show(const std::function<RowList()> &read)
    {
        Paired::untimedStep([this] {
            bare.model.setRows({});
            _settle();
        });
        watch.arm({bare.view.viewport()}, _lines);
        const double start = Paired::now(Paired::Clock::wall);
        bare.model.setRows(read());
        _runUntil([this] { return watch.done(); });
        const double seconds = Paired::now(Paired::Clock::wall) - start;
        if (bare.model.rowCount() != _lines)
            Paired::failed() = true;
        return seconds;
    }
};

// One grid's verdict: `screen` and `bare` each give the seconds of one call.
void _verdict(const char *name, const GridPaint::Side &screen, const GridPaint::Side &bare, double goal, int calls)
{
    const GridPaint::Verdict verdict = GridPaint::ratio(name, screen, bare, goal, calls);
    std::printf("        per call: screen median %.1f ms, bare median %.1f ms\n", verdict.program.median * 1e3,
                verdict.bare.median * 1e3);
}

// The entity editor, shown on its Ficha with its value lists read; a tap on
// a tab then reads the tab's rows. Building, showing and closing the editor
// are timed apart.
double _editorTab(const EntityService &service, int tab)
{
    const double built = Paired::now(Paired::Clock::wall);
    auto *controller = new EntityEditorController(Row{{"Entidade", _entity}, {"Nome", "Padaria Central"}}, false,
                                                  service);
    auto view = std::make_unique<EntityEditorView>(controller);
    view->resize(1280, 860);
    view->show();
    _runUntil([controller] { return !controller->lookupsLoading(); });
    _settle();
    Paired::noteUntimed(Paired::now(Paired::Clock::wall) - built);
    GridPaint::ViewportWatch watch;
    watch.arm({view->subRecords()->table()->viewport()}, _lines);
    const double start = Paired::now(Paired::Clock::wall);
    view->tabButton(tab)->click();
    _runUntil([&watch] { return watch.done(); });
    const double seconds = Paired::now(Paired::Clock::wall) - start;
    if (view->subRecords()->table()->model()->rowCount() != _lines)
        Paired::failed() = true;
    Paired::untimedStep([&view] {
        view.reset();
        _settle();
    });
    return seconds;
}

// The customer card of the point of sale, the same way.
double _cardTab(PosEntitySearchController *search, int tab)
{
    const double built = Paired::now(Paired::Clock::wall);
    auto *form = new PosEntityFormController(Row{{"Entidade", _entity}, {"Nome", "Padaria Central"}, {"Pais", "PT"}},
                                             false, PosEntityFormController::callbacksOf(search), search);
    auto card = std::make_unique<PosEntityFormCard>(form);
    card->resize(1280, 860);
    card->show();
    _runUntil([form] { return !form->lists().lookupsLoading(); });
    _settle();
    Paired::noteUntimed(Paired::now(Paired::Clock::wall) - built);
    auto *table = card->findChild<QTableView *>();
    GridPaint::ViewportWatch watch;
    watch.arm({table->viewport()}, _lines);
    const double start = Paired::now(Paired::Clock::wall);
    card->tabButton(tab)->click();
    _runUntil([&watch] { return watch.done(); });
    const double seconds = Paired::now(Paired::Clock::wall) - start;
    if (table->model()->rowCount() != _lines)
        Paired::failed() = true;
    Paired::untimedStep([&card, form] {
        card.reset();
        delete form;
        _settle();
    });
    return seconds;
}

// The editor's grid alone in a page that scrolls, given the rows in hand.
struct GridOnly {
    QScrollArea page;
    SubRecordTable *table = new SubRecordTable(QStringLiteral("grid"));
    GridPaint::ViewportWatch watch;

    GridOnly()
    {
        page.setWidgetResizable(true);
        page.setWidget(table);
        page.resize(1280, 860);
        page.show();
        _settle();
    }

    double show(int tab, const RowList &rows)
    {
        Paired::untimedStep([this, tab] {
            table->showRows(tab, {});
            _settle();
        });
        watch.arm({table->viewport()}, _lines);
        const double start = Paired::now(Paired::Clock::wall);
        table->showRows(tab, rows);
        _runUntil([this] { return watch.done(); });
        return Paired::now(Paired::Clock::wall) - start;
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    const RowList addresses = _addresses();
    const RowList files = _files();
    const RowList prices = _prices();
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [addresses, files, prices](FakeBackend &backend) {
                                 backend.setReply(QStringLiteral("Entity.Address.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(addresses)));
                                 backend.setReply(QStringLiteral("Entity.File.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(files)));
                                 backend.setReply(QStringLiteral("Ver_Precos"),
                                                  FakeBackend::ok(FakeBackend::rows(prices)));
                             });
    const EntityService service(BrevantService::create({.api = server.url().toString()}),
                                BrevantSession{.sessao = QStringLiteral("S"), .empresa = QStringLiteral("1")});
    const GlobalData session({.sessao = "S1", .pais = "PT", .apiUrl = server.url().toString()});
    PosEntitySearchController search(session);
    const int calls = 2;

    const auto readRows = [&service](EntitySubRecord kind) {
        return QCoro::waitFor(service.subRecords(kind, _entity));
    };
    {
        Bare bare(_keys(EntitySubRecords::columns(EntitySubRecords::addresses)));
        _verdict("entity addresses, 5,000 lines, request to paint / bare",
                 [&] { return _editorTab(service, EntitySubRecords::addresses); },
                 [&] { return bare.show([&] { return readRows(EntitySubRecord::address); }); }, 2.0, calls);
    }
    {
        Bare bare(_keys(EntitySubRecords::columns(EntitySubRecords::files)));
        _verdict("entity files, 5,000 lines, request to paint / bare",
                 [&] { return _editorTab(service, EntitySubRecords::files); },
                 [&] { return bare.show([&] { return readRows(EntitySubRecord::file); }); }, 2.0, calls);
    }
    {
        Bare bare(_keys(EntitySubRecords::cardPriceColumns()));
        _verdict("customer card prices, 5,000 lines, request to paint / bare",
                 [&] { return _cardTab(&search, 8); },
                 [&] {
                     return bare.show([&] {
                         return QCoro::waitFor(
                             PosBvEntityService::readLookup(QStringLiteral("Soap_Bv.Ver_Precos"), session, _entity));
                     });
                 },
                 2.0, calls);
    }
    {
        GridOnly grid;
        Bare bare(_keys(EntitySubRecords::columns(EntitySubRecords::addresses)));
        _verdict("entity addresses grid given 5,000 rows / bare",
                 [&] { return grid.show(EntitySubRecords::addresses, addresses); },
                 [&] { return bare.show([&] { return addresses; }); }, 0, 4);
    }
    PreferenceStore::setInstance(nullptr);
    return 0;
}
