// The write table's rows for the article editor (its sections, prices,
// translations and linked lines), the category editor and the supplier
// document import.
#include "write_table.h"

#include "../catalog/catalog_fixture.h"
#include "../../screens/entities/entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_language_controller.h"
#include "screens/catalog/catalog_links_controller.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/catalog/category_form_controller.h"
#include "screens/supplier_import/supplier_import_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/supplier_import/supplier_import.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

// Gives each write a factory that stocks a fake server and builds the screen doing the write.
// catalogWrites() lists the factories; one such as _prices() fills server->rows, registers its
// write and read on the FakeBackend, and then builds a Screen around the real controller, whose
// constructor, the supplier import's aside, waits for its first reads. write() puts values into
// the controller, whose requests reach the registered handlers, and these change the same shared
// Server the reads answer from. shown() and keepsTyped() report what is left on the screen.
// Handlers must be registered before the screen is built.
const QString _reference = QStringLiteral("CAF001");

// The fields a request carried, without its article's reference.
Row _carried(const FakeBackend::Request &request)
{
    Row fields = EntityEditorFixture::sentFields(request);
    // Dropped because the price, link and translation rows held by the fake server have no
    // reference column, and the screens that send them work on _reference alone.
    fields.remove(u"Referencia");
    return fields;
}

// A new stamp for each write the server applies, this one's or a colleague's.
QString _stamp(const Server &server, const char *prefix)
{
    // With both counters at 0 the prefix S- gives S-1, which differs from the S-0 a seeded price
    // starts with. The number follows the counters alone, so two calls with the counters unchanged
    // give the same stamp.
    return QString::fromLatin1(prefix) + QString::number(server.applied + server.colleagues + 1);
}

// Whether the server's row is the one a request names by these keys.
bool _names(const Row &row, const Row &sent, const QList<std::pair<QString, QString>> &keys)
{
    // Each pair holds the column's name in the server's row and then its name in the request,
    // since the two can differ, as Codigo_Lingua and Codigo_Lingua_ do. Blanks around a value do
    // not count. An empty list of pairs would match every row, which for a delete means removing
    // them all.
    for (const auto &[rowKey, sentKey] : keys) {
        if (row.value(rowKey).trimmed() != sent.value(sentKey).trimmed())
            return false;
    }
    return true;
}

// Runs the event loop until the panel has finished reading. The screens call it from their
// constructors, which have no result to fail with, so a read that does not end in time stops the
// whole test program through qFatal().
void _waitIdle(const CatalogLineController &panel)
{
    if (!QTest::qWaitFor([&panel] { return !panel.busy(); }, TestSupport::waitLimitMs))
        qFatal("the list was not read");
}

// --- the article's prices -------------------------------------------------

enum class LineWrite { create, change, remove };

// A closed-box price line with its period, as the server lists it.
Row _boxedPrice()
{
    // The stamp S-0 is the starting point for later writes, and type C with start 0 gives the key
    // C|0 that PricesScreen looks for. The price and the end date differ from what the change case
    // types, so a write that was applied can be told from one that was not.
    return Row{{"Tipo", "C"},       {"Descricao", "Caixa fechada"}, {"Inicio", "0"},
               {"Fim", "0"},        {"Preco_Venda", "1.20"},        {"Desconto", "0"},
               {"Data_Inicio", "2026-01-01"},                       {"Data_Fim", "2026-06-30"},
               {"Dia", ""},         {"Data", "S-0"}};
}

// Stands in for the price dialog: the controller calls the callback where a user would fill the
// form, and gets _typed back. write() therefore sets _typed and _slot before it calls edit(). The
// callback holds this, so the object must stay where it was built, which the unique_ptr handed to
// the table allows.
class PricesScreen : public Screen {
public:
    PricesScreen(std::shared_ptr<BrevantService> service, LineWrite kind)
        : _panel(CatalogFixture::articles(service),
                 [this](std::optional<Row>, RowList, std::optional<Row>) { return _edited(); })
        , _kind(kind)
    {
        _panel.setReference(_reference);
        _waitIdle(_panel);
    }
    QCoro::Task<> write(bool carriable) override
    {
        // Empty for a write that can go out; otherwise a suffix placed in one value of the row,
        // which is Fim, Data_Inicio or Data depending on the kind.
        const QString bad = carriable ? QString() : uncarriable;
        switch (_kind) {
        case LineWrite::create: {
            // From 10 units at 1,50 each. A line from 10 units already
            // listed (another user's, seen in the list read again) is
            // changed to it, as the user would.
            _typed = Row{{"Tipo", "Q"},         {"Inicio", "10"},    {"Fim", "50" + bad},
                         {"Preco_Venda", "1.5"}, {"Desconto", "0"},   {"Data_Inicio", ""},
                         {"Data_Fim", ""},       {"Dia", ""}};
            // With no line of type Q from 10 listed, edit() gets no row and the slot is the empty
            // one of a new line. When there is one, its stamp joins _typed, so that the values are
            // those of a change to that row.
            const std::optional<Row> listed = _listed(QStringLiteral("Q|10"));
            _slot = listed ? QStringLiteral("Q|10") : QString();
            if (listed)
                _typed.insert(QStringLiteral("Data"), listed->value(u"Data"));
            co_await _panel.edit(listed);
            break;
        }
        // A list without C|0 does not stop the change: the edit then starts from _boxedPrice() and
        // its S-0 stamp.
        case LineWrite::change: {
            // At 1,50, no longer ending in June.
            const Row line = _listed(QStringLiteral("C|0")).value_or(_boxedPrice());
            _slot = QStringLiteral("C|0");
            // Against the seeded line the price goes from 1.20 to 1.5 and the end date becomes
            // blank; the start date stays, and carries the suffix when there is one.
            _typed = Row{{"Tipo", "C"},         {"Inicio", "0"},       {"Fim", "0"},
                         {"Preco_Venda", "1.5"}, {"Desconto", "0"},     {"Data_Inicio", "2026-01-01" + bad},
                         {"Data_Fim", ""},       {"Dia", ""},           {"Data", line.value(u"Data")}};
            co_await _panel.edit(line);
            break;
        }
        case LineWrite::remove: {
            // Of the two seeded lines this takes the one from 1; the one from 51 must be left
            // alone. If the line is gone, the row handed over holds no more than the Data put in
            // below.
            Row line = _listed(QStringLiteral("Q|1")).value_or(Row());
            // A delete has no typed text, so the suffix goes into the stamp that is handed over
            // with the row.
            line.insert(QStringLiteral("Data"), line.value(u"Data") + bad);
            co_await _panel.remove(line);
            break;
        }
        }
    }
    QString shown() const override { return _panel.error(); }
    bool keepsTyped() const override
    {
        // A delete leaves nothing to keep. Otherwise the whole row is compared, stamp and suffix
        // included, under the slot the last write() chose; a wrong slot would look like lost
        // input.
        return _kind == LineWrite::remove || _panel.typed(_slot) == _typed;
    }

private:
    // A copy: a member handed to co_return is moved from.
    QCoro::Task<std::optional<Row>> _edited() { co_return std::optional<Row>(_typed); }
    std::optional<Row> _listed(const QString &key) const
    {
        for (const Row &row : _panel.rows()) {
            if (CatalogLineWrite::priceKey(row) == key)
                return row;
        }
        return std::nullopt;
    }

    CatalogPricesController _panel;
    LineWrite _kind;
    Row _typed;
    QString _slot;
};

std::unique_ptr<Screen> _prices(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, LineWrite kind)
{
    // Type and start together name a price line, on the server as in _listed().
    const QList<std::pair<QString, QString>> key{{"Tipo", "Tipo"}, {"Inicio", "Inicio"}};
    // Merges the sent fields into the matching line and leaves columns that were not sent as they
    // were. A request that names no held line changes nothing.
    const auto change = [key](Server &held, const FakeBackend::Request &request) {
        const Row sent = _carried(request);
        for (Row &row : held.rows) {
            if (!_names(row, sent, key))
                continue;
            for (const auto &[name, value] : sent)
                row.insert(name, value);
            // Set after the copy, so a stamp among the sent fields cannot take the place of the
            // new one.
            row.insert(QStringLiteral("Data"), _stamp(held, "S-"));
        }
    };
    switch (kind) {
    case LineWrite::create:
        // A new line has every column; those the request leaves out, empty.
        serveWrite(backend, "Catalog.Price.Create", server, [](Server &held, const FakeBackend::Request &request) {
            Row line;
            for (const char *column : {"Tipo", "Descricao", "Inicio", "Fim", "Preco_Venda", "Desconto", "Data_Inicio",
                                       "Data_Fim", "Dia"})
                line.insert(QString::fromLatin1(column), QString());
            for (const auto &[key, value] : _carried(request))
                line.insert(key, value);
            line.insert(QStringLiteral("Data"), _stamp(held, "S-"));
            held.rows.append(line);
        });
        // The repeat of a create that another user's line took the place of.
        serveWrite(backend, "Catalog.Price.Update", server, change);
        break;
    case LineWrite::change:
        server->rows = {_boxedPrice()};
        serveWrite(backend, "Catalog.Price.Update", server, change);
        break;
    case LineWrite::remove: {
        // Both lines become type Q, one from 1 and one from 51; the loop goes through pointers so
        // that it changes these two rows and not copies. The second is the one the colleague's
        // delete in the table names by its start.
        Row first = _boxedPrice(), second = _boxedPrice();
        for (auto [row, start] : {std::pair{&first, "1"}, std::pair{&second, "51"}}) {
            row->insert(QStringLiteral("Tipo"), QStringLiteral("Q"));
            row->insert(QStringLiteral("Inicio"), QString::fromLatin1(start));
        }
        server->rows = {first, second};
        serveWrite(backend, "Catalog.Price.Delete", server, [key](Server &held, const FakeBackend::Request &request) {
            const Row sent = _carried(request);
            held.rows.removeIf([&](const Row &row) { return _names(row, sent, key); });
        });
        break;
    }
    }
    serveRead(backend, QStringLiteral("Catalog.Price.Query"), server);
    return std::make_unique<PricesScreen>(std::move(service), kind);
}

// --- the article's components, compatibles and industrialisation ---------

QString _linkAction(CatalogLinkKind kind)
{
    return kind == CatalogLinkKind::component    ? QStringLiteral("Catalog.Component")
           : kind == CatalogLinkKind::compatible ? QStringLiteral("Catalog.Compatible")
                                                 : QStringLiteral("Catalog.Industry");
}

// The line as the editor gives it, with `bad` in its first value.
Row _linkValues(CatalogLinkKind kind, const QString &bad)
{
    // The column for the linked article depends on the kind, so its name is asked of the
    // controller. The suffix lands in Quantidade, or in Observacoes for a compatible, which has no
    // quantity.
    const QString target = CatalogLinksController::targetKey(kind);
    switch (kind) {
    case CatalogLinkKind::component:
        return Row{{target, "LEI01"},      {"Quantidade", "2" + bad}, {"Factor", "1"},
                   {"Largura", "0"},       {"Altura", "0"},           {"Resto", "0"},
                   {"Preco_Venda", "0.5"}, {"Apresenta", "true"},     {"Fixo", "false"}};
    case CatalogLinkKind::compatible:
        return Row{{target, "LEI01"}, {"Observacoes", "Serve quente" + bad}};
    case CatalogLinkKind::industry:
        break;
    }
    return Row{{target, "LEI01"},       {"Quantidade", "2" + bad}, {"Factor", "1"},  {"Largura", "0"},
               {"Altura", "0"},         {"Preco_Custo", "0.4"},    {"Resto", "0"},   {"Fixo", "true"}};
}

// A line of another article, and the one a change or delete starts from.
Row _listedLink(CatalogLinkKind kind, const QString &target)
{
    Row line = _linkValues(kind, QString());
    line.insert(CatalogLinksController::targetKey(kind), target);
    line.insert(QStringLiteral("Descricao"), QStringLiteral("Artigo ") + target);
    // A listed line has quantity 1 where the editor types 2, so a change shows. A compatible has
    // no quantity, and this condition keeps the column from being added to it.
    if (line.contains(u"Quantidade"))
        line.insert(QStringLiteral("Quantidade"), QStringLiteral("1"));
    line.insert(QStringLiteral("Data"), QStringLiteral("L-") + target);
    return line;
}

// Covers three kinds of link with one controller class. As with the prices, the callback returns
// _typed where the user would type; what is new is that write() may take a line out or change it
// in place of creating one, depending on what the list holds by then.
class LinksScreen : public Screen {
public:
    LinksScreen(std::shared_ptr<BrevantService> service, CatalogLinkKind kind, LineWrite write)
        : _panel(kind, CatalogFixture::articles(service),
                 [this](CatalogLinkKind, std::optional<Row>, QString, std::optional<Row>) { return _edited(); })
        , _kind(kind)
        , _write(write)
    {
        _panel.setReference(_reference);
        _waitIdle(_panel);
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : uncarriable;
        // Looked up once, before anything is sent. After the removal below it still holds the old
        // row, so the next condition has to exclude a compatible by its kind and not by listed
        // alone.
        const std::optional<Row> listed = _listed();
        if (_write == LineWrite::remove) {
            Row line = listed.value_or(Row());
            line.insert(QStringLiteral("Data"), line.value(u"Data") + bad);
            co_await _panel.remove(line);
            co_return;
        }
        _typed = _linkValues(_kind, bad);
        // A line of the article already listed (another user's, seen in
        // the list read again) is changed to what was typed, as the user
        // would; a compatible, which cannot be, is taken out first.
        if (listed && _write == LineWrite::create && !CatalogLinksController::changeable(_kind))
            co_await _panel.remove(*listed);
        // For a create this holds only when the kind can be changed; a change whose line is
        // missing falls through and makes a new one.
        if (listed && (_write == LineWrite::change || CatalogLinksController::changeable(_kind))) {
            _typed.insert(QStringLiteral("Data"), listed->value(u"Data"));
            // The slot is the kind's number, a bar and the target being changed; a new line has no
            // target yet, so its slot ends at the bar.
            _slot = QString::number(int(_kind)) + QStringLiteral("|LEI01");
            co_await _panel.edit(*listed);
            co_return;
        }
        _slot = QString::number(int(_kind)) + u'|';
        co_await _panel.edit(std::nullopt);
    }
    QString shown() const override { return _panel.error(); }
    bool keepsTyped() const override { return _write == LineWrite::remove || _panel.typed(_slot) == _typed; }

private:
    // A copy: a member handed to co_return is moved from.
    QCoro::Task<std::optional<Row>> _edited() { co_return std::optional<Row>(_typed); }
    std::optional<Row> _listed() const
    {
        for (const Row &row : _panel.rows()) {
            if (_panel.target(row) == u"LEI01")
                return row;
        }
        return std::nullopt;
    }

    CatalogLinksController _panel;
    CatalogLinkKind _kind;
    LineWrite _write;
    Row _typed;
    QString _slot;
};

std::unique_ptr<Screen> _links(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                               std::shared_ptr<Server> server, CatalogLinkKind kind, LineWrite write)
{
    const QString target = CatalogLinksController::targetKey(kind);
    const QList<std::pair<QString, QString>> key{{target, target}};
    // ACU01 is there from the start in each case, as a line that the write must not touch. LEI01
    // joins it for a change or a delete, while a create must find it absent at first, or write()
    // would change or replace it.
    server->rows = {_listedLink(kind, "ACU01")};
    if (write != LineWrite::create)
        server->rows.append(_listedLink(kind, "LEI01"));
    // One handler serves both Create and Update: a line for the same target is merged into, and a
    // new one is appended when there is none. So a second create for LEI01 gives one line, not
    // two.
    const auto store = [key](Server &held, const FakeBackend::Request &request) {
        const Row sent = _carried(request);
        bool found = false;
        for (Row &row : held.rows) {
            if (!_names(row, sent, key))
                continue;
            found = true;
            for (const auto &[name, value] : sent)
                row.insert(name, value);
            row.insert(QStringLiteral("Data"), _stamp(held, "L-"));
        }
        if (!found) {
            Row line = sent;
            line.insert(QStringLiteral("Descricao"), QStringLiteral("Leite"));
            line.insert(QStringLiteral("Data"), _stamp(held, "L-"));
            held.rows.append(line);
        }
    };
    const auto drop = [key](Server &held, const FakeBackend::Request &request) {
        const Row sent = _carried(request);
        held.rows.removeIf([&](const Row &row) { return _names(row, sent, key); });
    };
    const QString action = _linkAction(kind);
    if (write == LineWrite::remove) {
        serveWrite(backend, action + ".Delete", server, drop);
    } else {
        // A create's repeat may change the line another user made; a
        // compatible's takes it out first, which is not this write.
        serveWrite(backend, action + ".Create", server, store);
        serveWrite(backend, action + ".Update", server, store);
        backend.setResponder(action + ".Delete", [server, drop](const FakeBackend::Request &request) {
            Server &held = *server;
            drop(held, request);
            return FakeBackend::okRows({});
        });
    }
    serveRead(backend, action + ".Query", server);
    return std::make_unique<LinksScreen>(std::move(service), kind, write);
}

// --- the article's translations -------------------------------------------

Row _translation(const QString &language, const QString &text)
{
    // The stamp is tied to the language, as in T-EN. Entidade must stay the same value the delete
    // sends, as deletes match on it as well as on the language.
    return Row{{"Descricao", text}, {"Codigo_Lingua", language}, {"Entidade", "%"}, {"Activo", "1"},
               {"Data", "T-" + language}};
}

// Differs from the other line screens in having no row to start an edit from: create() takes no
// argument, and typed() needs no slot because there is one form to keep.
class LanguageScreen : public Screen {
public:
    LanguageScreen(std::shared_ptr<BrevantService> service, LineWrite write)
        : _panel(CatalogFixture::articles(service), [this](RowList, std::optional<Row>) { return _edited(); })
        , _write(write)
    {
        _panel.setReference(_reference);
        // Idle is not enough here: the languages on offer come from a read of their own, and an
        // empty option list counts as not yet there.
        if (!QTest::qWaitFor([this] { return !_panel.busy() && !_panel.options().isEmpty(); },
                             TestSupport::waitLimitMs))
            qFatal("the translations were not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : uncarriable;
        const std::optional<Row> english = _listed(QStringLiteral("EN"));
        if (_write == LineWrite::remove) {
            Row translation = english.value_or(Row());
            translation.insert(QStringLiteral("Data"), translation.value(u"Data") + bad);
            co_await _panel.remove(translation);
            co_return;
        }
        // A translation is never changed: one in that language already
        // there (another user's, seen in the list read again) is deleted
        // first, as the user would.
        if (english)
            co_await _panel.remove(*english);
        // The editor's field has a trailing underscore, Codigo_Lingua_, where the listed row has
        // Codigo_Lingua; _listed() reads the latter.
        _typed = Row{{"Codigo_Lingua_", "EN"}, {"Descricao", "Espresso coffee" + bad}};
        co_await _panel.create();
    }
    QString shown() const override { return _panel.error(); }
    bool keepsTyped() const override { return _write == LineWrite::remove || _panel.typed() == _typed; }

private:
    // A copy: a member handed to co_return is moved from.
    QCoro::Task<std::optional<Row>> _edited() { co_return std::optional<Row>(_typed); }
    std::optional<Row> _listed(const QString &language) const
    {
        for (const Row &row : _panel.rows()) {
            if (row.value(u"Codigo_Lingua") == language)
                return row;
        }
        return std::nullopt;
    }

    CatalogLanguageController _panel;
    LineWrite _write;
    Row _typed;
};

std::unique_ptr<Screen> _languages(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                   std::shared_ptr<Server> server, LineWrite write)
{
    server->rows = {_translation("FR", "Café")};
    if (write == LineWrite::remove)
        server->rows.prepend(_translation("EN", "Coffee"));
    // The language arrives under Codigo_Lingua_ and is held under Codigo_Lingua, hence the pair
    // with two names. Entidade has to agree too, so a translation with another value there would
    // stay.
    const auto drop = [](Server &held, const FakeBackend::Request &request) {
        const Row sent = _carried(request);
        held.rows.removeIf([&](const Row &row) {
            return _names(row, sent, {{"Codigo_Lingua", "Codigo_Lingua_"}, {"Entidade", "Entidade"}});
        });
    };
    if (write == LineWrite::remove) {
        serveWrite(backend, "Catalog.Language.Delete", server, drop);
    } else {
        serveWrite(backend, "Catalog.Language.Create", server, [](Server &held, const FakeBackend::Request &request) {
            const Row sent = _carried(request);
            // Builds the row from two of the sent fields, which also moves the language to the
            // column name used in lists. The T-EN stamp that _translation() gives is then replaced
            // by a numbered one such as T-1.
            Row translation = _translation(sent.value(u"Codigo_Lingua_"), sent.value(u"Descricao"));
            translation.insert(QStringLiteral("Data"), _stamp(held, "T-"));
            held.rows.append(translation);
        });
        // Taking out another user's translation is not this write.
        backend.setResponder("Catalog.Language.Delete", [server, drop](const FakeBackend::Request &request) {
            Server &held = *server;
            drop(held, request);
            return FakeBackend::okRows({});
        });
    }
    // A fixed answer, the same before and after the write. It must not be empty, or the
    // constructor of LanguageScreen would wait until its limit and abort.
    backend.setReply("Catalog.Language.Options",
                     FakeBackend::okRows({Row{{"Codigo_Lingua", "EN"}, {"Descricao", "Inglês"}},
                                          Row{{"Codigo_Lingua", "FR"}, {"Descricao", "Francês"}}}));
    serveRead(backend, QStringLiteral("Catalog.Language.Query"), server);
    return std::make_unique<LanguageScreen>(std::move(service), write);
}

// --- the article's sections ------------------------------------------------

enum class ArticleWrite { created, base, extended };

// Drives the whole article form through one of three saves: a new article, or an existing one on
// its main fields or on the Complemento tab. No editor callback takes part; values go in with
// setText() and save() sends them.
class ArticleScreen : public Screen {
public:
    ArticleScreen(std::shared_ptr<BrevantService> service, ArticleWrite kind)
        : _form(kind == ArticleWrite::created ? Row{{"Activo", "1"}} : CatalogFixture::existingArticle(),
                kind == ArticleWrite::created, QString(), CatalogFixture::articles(service), {})
        , _kind(kind)
    {
        if (!QTest::qWaitFor([this] { return _form.lookupsLoaded(); }, TestSupport::waitLimitMs))
            qFatal("the lookups did not load");
        if (kind == ArticleWrite::extended)
            run(_form.selectTab(CatalogFormController::complemento));
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : uncarriable;
        if (_kind == ArticleWrite::created)
            _form.setText(QStringLiteral("Referencia"), QStringLiteral("PAO01"));
        if (_kind == ArticleWrite::extended)
            _form.setText(QStringLiteral("Fabricante"), QStringLiteral("Moagem do Norte") + bad);
        else
            _form.setText(QStringLiteral("Descricao"), QStringLiteral("Pão de forma") + bad);
        co_await _form.save();
    }
    QString shown() const override { return _form.error().value_or(QString()); }
    bool keepsTyped() const override
    {
        // The comparison is with the text without a suffix, so it fits a write() that was called
        // as carriable. Reading it back from the form shows whether a failed save cleared the
        // field.
        return _kind == ArticleWrite::extended ? _form.text(QStringLiteral("Fabricante")) == u"Moagem do Norte"
                                               : _form.text(QStringLiteral("Descricao")) == u"Pão de forma";
    }

private:
    CatalogFormController _form;
    ArticleWrite _kind;
};

// The server's articles: a save writes the section's fields with a new
// stamp of that section.
std::unique_ptr<Screen> _article(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                 std::shared_ptr<Server> server, ArticleWrite kind)
{
    if (kind != ArticleWrite::created)
        server->rows = {CatalogFixture::existingArticle()};
    // The handler returns the reply itself, because the confirmation has to carry the stamps the
    // save has just produced.
    serveWriteAnswered(backend, "Catalog.Save", server, [](Server &held, const FakeBackend::Request &request) {
        const Row sent = EntityEditorFixture::sentFields(request);
        // The new row is given an extended stamp, X-1, at once: a base save sets just the base
        // stamp, and the confirmation below sends both.
        if (held.rows.isEmpty())
            held.rows.append(Row{{"Referencia", sent.value(u"Referencia")}, {"Data_Extenso", "X-1"}});
        const bool extended = sent.value(u"Section") == u"Extended";
        // Fields that steer the save and stay out of the row. Were the sent stamps copied, an old
        // one could replace the stamp of the section that was not saved.
        static const QStringList control{"Section", "Create", "Data", "Data_Extenso", "Extenso_Codigo", "Extenso"};
        Row &article = held.rows.first();
        for (const auto &[key, value] : sent) {
            if (!control.contains(key))
                article.insert(key, value);
        }
        // The two sections are stamped apart: a base save moves Data to a value like B-1 and
        // leaves Data_Extenso as it was, and an extended save does the reverse with the prefix X-.
        article.insert(extended ? QStringLiteral("Data_Extenso") : QStringLiteral("Data"),
                       _stamp(held, extended ? "X-" : "B-"));
        return CatalogFixture::confirmSave(request, article.value(u"Data"), article.value(u"Data_Extenso"));
    });
    serveRead(backend, QStringLiteral("Catalog.Read"), server);
    return std::make_unique<ArticleScreen>(std::move(service), kind);
}

// --- the category editor ----------------------------------------------------

class CategoryScreen : public Screen {
public:
    // A new category starts with Activo set and no code; an existing one is BEB, which must match
    // the row that _category() puts on the server.
    CategoryScreen(std::shared_ptr<BrevantService> service, bool isNew)
        : _form(isNew ? Row{{"Activo", "1"}} : Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}}, isNew,
                CatalogFixture::categories(service), {}),
          _isNew(isNew)
    {
        if (!QTest::qWaitFor([this] { return !_form.loading(); }, TestSupport::waitLimitMs))
            qFatal("the option lists did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        // After a failed save the editor asks for its lists again first.
        if (_form.error())
            co_await _form.load();
        if (_isNew)
            _form.setText(QStringLiteral("Categoria"), QStringLiteral("SOB"));
        _form.setText(QStringLiteral("Descricao"),
                      QStringLiteral("Sobremesas") + (carriable ? QString() : uncarriable));
        co_await _form.save();
    }
    QString shown() const override { return _form.error().value_or(QString()); }
    bool keepsTyped() const override { return _form.text(QStringLiteral("Descricao")) == u"Sobremesas"; }

private:
    CategoryFormController _form;
    bool _isNew;
};

std::unique_ptr<Screen> _category(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                  std::shared_ptr<Server> server, bool isNew)
{
    if (!isNew)
        server->rows = {Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}}};
    serveWriteAnswered(backend, isNew ? "Category.Create" : "Category.Update", server,
                       [isNew](Server &held, const FakeBackend::Request &request) {
                           const Row sent = EntityEditorFixture::sentFields(request);
                           if (isNew) {
                               held.rows.append(sent);
                           } else {
                               for (const auto &[key, value] : sent)
                                   held.rows.first().insert(key, value);
                           }
                           // A created row was appended, so it is the last one; for an update
                           // there is a single row, both first and last. That is why the stamp can
                           // be set on last() for either.
                           held.rows.last().insert(QStringLiteral("Data"), _stamp(held, "C-"));
                           return FakeBackend::okRows({Row{{"Categoria", sent.value(u"Categoria")}, {"Saved", "1"}}});
                       });
    serveRead(backend, QStringLiteral("Category.Query"), server);
    return std::make_unique<CategoryScreen>(std::move(service), isNew);
}

// --- the supplier document import -------------------------------------------

const QString _importKey = QStringLiteral("Supplier.Document.Import/");

// The import of one invoice line (10,00 + 23 %), mapped and ready: the
// update after the document and its line are made is the write.
class SupplierUpdateScreen : public Screen {
public:
    explicit SupplierUpdateScreen(std::shared_ptr<BrevantService> service)
        : _import(service, WriteTable::testSession)
    {
        // The store is process-wide, so the memory one set here serves until the destructor takes
        // it away; two such screens at once would take it from each other.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SupplierImport &model = _import.model();
        // One unit at 10 with 23 % tax gives 2.3 of tax and 12.3 in total, the same figures as in
        // the header of write() and in the Total reply. Change one and the others have to follow.
        model.lines = {QJsonObject{{"referencia_externa", "ATL-100"},
                                   {"descricao", "Café em grão 1 kg"},
                                   {"quantidade", 1},
                                   {"preco", 10},
                                   {"desconto1", 0},
                                   {"iva_percentagem", 23},
                                   {"factor", 1}}};
        model.supplierCode = QStringLiteral("F7");
        model.documentType = QStringLiteral("FacF");
        model.seriesCode = QStringLiteral("2026");
        model.entryWarehouse = QStringLiteral("A1");
        model.internalReferences = {{0, QStringLiteral("CAFE1")}};
        model.vatCodes = {{0, QStringLiteral("N23")}};
        model.fileName = QStringLiteral("ft118.pdf");
        model.attachFile = false;
    }
    ~SupplierUpdateScreen() override { PreferenceStore::setInstance(nullptr); }
    QCoro::Task<> write(bool carriable) override
    {
        // Due at the end of the month: only the update carries it.
        SupplierImport &model = _import.model();
        // Rebuilt on each call, so a carriable write after a refused one brings a due date without
        // the suffix. The line is taken from the model, which keeps the two in step.
        model.analysis = QJsonObject{
            {"cabecalho", QJsonObject{{"numero_externo", "FT 2026/118"},
                                      {"data_documento", "2026-12-01"},
                                      {"data_vencimento", "2026-12-31" + (carriable ? QString() : uncarriable)},
                                      {"desconto_geral1", 0},
                                      {"desconto_geral2", 0},
                                      {"base", 10.0},
                                      {"iva", 2.3},
                                      {"total", 12.3},
                                      {"observacoes", "Entrega parcial"}}},
            {"linhas", QJsonArray{model.lines.first()}}};
        co_await _import.commit();
    }
    QString shown() const override { return _import.error().value_or(QString()); }
    // Found done, the import goes on and is confirmed, saying nothing.
    QString unknownWords() const override { return QString(); }
    bool keepsTyped() const override
    {
        // What has to survive is progress, not text: the document has its number, so it was made,
        // and the update is still marked as owed.
        return !_import.model().documentNumber.isEmpty() && _import.model().updatePending;
    }

private:
    SupplierImportController _import;
};

std::unique_ptr<Screen> _supplierUpdate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    for (const char *operation : {"FindDocument", "SaveMapping", "CreateLine", "SaveValidation"})
        backend.setReply(_importKey + QLatin1String(operation), FakeBackend::okRows({}));
    backend.setReply(_importKey + "Total", FakeBackend::okRows({Row{{"Valor_Debito", "10"},
                                                                     {"Valor_Credito", "0"},
                                                                     {"Valor_Impostos", "2.3"},
                                                                     {"Valor_Total", "12.3"}}}));
    // The document made as the server makes it: its fields and today's date.
    backend.setResponder("Supplier.Document.Create", [server](const FakeBackend::Request &request) {
        Row document{{"Documento", "1234"}};
        for (const auto &[key, value] : EntityEditorFixture::sentFields(request))
            document.insert(key, value);
        // Inserted after the sent fields, so the server's own date replaces one sent under that
        // name.
        document.insert(QStringLiteral("Data_Documento"), QStringLiteral("2026-12-18"));
        // Replaces the rows, so there is one document however often it is created. The update
        // writes to first(), which needs this to have run before it.
        server->rows = {document};
        return FakeBackend::okRows({Row{{"Documento", "1234"}}});
    });
    serveWrite(backend, "Supplier.Document.Update", server, [](Server &held, const FakeBackend::Request &request) {
        for (const auto &[key, value] : EntityEditorFixture::sentFields(request))
            held.rows.first().insert(key, value);
    });
    serveRead(backend, QStringLiteral("Supplier.Document.Read"), server);
    return std::make_unique<SupplierUpdateScreen>(std::move(service));
}

} // namespace

// The table is a static local, built on the first call and returned by reference after that. The
// colleague's values are tied to the seeds above: Inicio 51, ACU01 and FR name the rows that the
// factories add for another user to delete, so a seed and its table row have to change together.
const Cases &WriteTable::catalogWrites()
{
    using Kind = CatalogLinkKind;
    // Each helper returns a factory holding copies of the enum values; a reference would be left
    // dangling once this function has returned. The auto parameters stand for the service and
    // server pointers.
    const auto prices = [](LineWrite write) {
        return [write](FakeBackend &b, auto service, auto server) { return _prices(b, service, server, write); };
    };
    const auto links = [](Kind kind, LineWrite write) {
        return [kind, write](FakeBackend &b, auto service, auto server) {
            return _links(b, service, server, kind, write);
        };
    };
    const auto languages = [](LineWrite write) {
        return [write](FakeBackend &b, auto service, auto server) { return _languages(b, service, server, write); };
    };
    const auto article = [](ArticleWrite write) {
        return [write](FakeBackend &b, auto service, auto server) { return _article(b, service, server, write); };
    };
    // Another user's line of the same start, type or linked article, with
    // one value of its own; another user's delete of another line.
    static const Cases cases{
        {"catalog Price.Create",
         {"Catalog.Price.Create", "Catalog.Price.Query", prices(LineWrite::create), {}, false,
          Colleague{"Preco_Venda", "1.80"}, true}},
        {"catalog Price.Update",
         {"Catalog.Price.Update", "Catalog.Price.Query", prices(LineWrite::change), {}, false,
          Colleague{"Data_Fim", "2026-12-31"}}},
        {"catalog Price.Delete",
         {"Catalog.Price.Delete", "Catalog.Price.Query", prices(LineWrite::remove), {}, false,
          Colleague{"Inicio", "51"}}},
        {"catalog Component.Create",
         {"Catalog.Component.Create", "Catalog.Component.Query", links(Kind::component, LineWrite::create), {}, false,
          Colleague{"Quantidade", "3"}, true}},
        {"catalog Component.Update",
         {"Catalog.Component.Update", "Catalog.Component.Query", links(Kind::component, LineWrite::change), {}, false,
          Colleague{"Fixo", "true"}}},
        {"catalog Component.Delete",
         {"Catalog.Component.Delete", "Catalog.Component.Query", links(Kind::component, LineWrite::remove), {}, false,
          Colleague{"Referencia_Componente", "ACU01"}}},
        {"catalog Compatible.Create",
         {"Catalog.Compatible.Create", "Catalog.Compatible.Query", links(Kind::compatible, LineWrite::create), {},
          false, Colleague{"Observacoes", "Serve frio"}, true}},
        {"catalog Compatible.Delete",
         {"Catalog.Compatible.Delete", "Catalog.Compatible.Query", links(Kind::compatible, LineWrite::remove), {},
          false, Colleague{"Referencia_Compativeis", "ACU01"}}},
        {"catalog Industry.Create",
         {"Catalog.Industry.Create", "Catalog.Industry.Query", links(Kind::industry, LineWrite::create), {}, false,
          Colleague{"Preco_Custo", "0.45"}, true}},
        {"catalog Industry.Update",
         {"Catalog.Industry.Update", "Catalog.Industry.Query", links(Kind::industry, LineWrite::change), {}, false,
          Colleague{"Quantidade", "3"}}},
        {"catalog Industry.Delete",
         {"Catalog.Industry.Delete", "Catalog.Industry.Query", links(Kind::industry, LineWrite::remove), {}, false,
          Colleague{"Referencia_Industria", "ACU01"}}},
        {"catalog Language.Create",
         {"Catalog.Language.Create", "Catalog.Language.Query", languages(LineWrite::create), {}, false,
          Colleague{"Descricao", "Espresso"}, true}},
        {"catalog Language.Delete",
         {"Catalog.Language.Delete", "Catalog.Language.Query", languages(LineWrite::remove), {}, false,
          Colleague{"Codigo_Lingua_", "FR"}}},
        {"catalog Catalog.Save, new",
         {"Catalog.Save", "Catalog.Read", article(ArticleWrite::created), {}, false,
          Colleague{"Descricao", "Pão de centeio"}, true}},
        {"catalog Catalog.Save",
         {"Catalog.Save", "Catalog.Read", article(ArticleWrite::base), {}, false,
          Colleague{"Descricao", "Pão de centeio"}}},
        {"catalog Catalog.Save, Complemento",
         {"Catalog.Save", "Catalog.Read", article(ArticleWrite::extended), {}, false,
          Colleague{"Fabricante", "Moagem do Sul"}}},
        {"catalog Category.Create",
         {"Category.Create", "Category.Query",
          [](FakeBackend &b, auto service, auto server) { return _category(b, service, server, true); }, {}, false,
          Colleague{"Descricao", "Doces"}, true}},
        {"catalog Category.Update",
         {"Category.Update", "Category.Query",
          [](FakeBackend &b, auto service, auto server) { return _category(b, service, server, false); }, {}, false,
          Colleague{"Descricao", "Doces"}}},
        {"catalog Supplier.Document.Update",
         {"Supplier.Document.Update", "Supplier.Document.Read",
          [](FakeBackend &b, auto service, auto server) { return _supplierUpdate(b, service, server); }, {}, false,
          Colleague{"Data_Vencimento", "2027-01-31"}}},
    };
    return cases;
}
