// The write table's rows for the article editor, its prices and the category editor.
#include "write_table.h"

#include "../catalog/catalog_fixture.h"
#include "../../screens/entities/entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/catalog/category_form_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

// --- the article's prices -------------------------------------------------

class PricesScreen : public Screen {
public:
    explicit PricesScreen(std::shared_ptr<BrevantService> service)
        : _panel(CatalogFixture::articles(service), [this](std::optional<Row>, RowList) { return _edited(); })
    {
        _panel.setReference(QStringLiteral("CAF001"));
        if (!QTest::qWaitFor([this] { return !_panel.busy(); }, TestSupport::waitLimitMs))
            qFatal("the prices were not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _price = Row{{"Tipo", "1"},         {"Inicio", "1"},    {"Fim", "99"},
                     {"Preco_Venda", "2.5"}, {"Desconto", "0"}, {"Descricao", carriable ? "Loja" : "Loja" + uncarriable}};
        return _panel.edit(std::nullopt);
    }
    QString shown() const override { return _panel.error(); }

private:
    QCoro::Task<std::optional<Row>> _edited() { co_return _price; }

    CatalogPricesController _panel;
    Row _price;
};


class ArticleScreen : public Screen {
public:
    ArticleScreen(std::shared_ptr<BrevantService> service, bool isNew)
        : _form(isNew ? Row{{"Activo", "1"}} : CatalogFixture::existingArticle(), isNew, QString(),
                CatalogFixture::articles(service), {}),
          _isNew(isNew)
    {
        if (!QTest::qWaitFor([this] { return _form.lookupsLoaded(); }, TestSupport::waitLimitMs))
            qFatal("the lookups did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : uncarriable;
        if (_isNew)
            _form.setText(QStringLiteral("Referencia"), QStringLiteral("PAO01"));
        _form.setText(QStringLiteral("Descricao"), QStringLiteral("Pão de forma") + bad);
        co_await _form.save();
    }
    QString shown() const override { return _form.error().value_or(QString()); }

private:
    CatalogFormController _form;
    bool _isNew;
};

// The server's articles: a save writes the section's fields with a new stamp.
std::unique_ptr<Screen> _article(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                 std::shared_ptr<Server> server, bool isNew)
{
    if (!isNew)
        server->rows = {CatalogFixture::existingArticle()};
    serveWriteAnswered(backend, "Catalog.Save", server, [](Server &held, const FakeBackend::Request &request) {
        const Row sent = EntityEditorFixture::sentFields(request);
        if (held.rows.isEmpty())
            held.rows.append(Row{{"Referencia", sent.value(u"Referencia")}, {"Data_Extenso", "X-1"}});
        const QString stamp = QStringLiteral("B-%1").arg(held.applied + 1);
        for (const auto &[key, value] : sent) {
            if (key != u"Section" && key != u"Create" && key != u"Data_Extenso")
                held.rows.first().insert(key, value);
        }
        held.rows.first().insert(QStringLiteral("Data"), stamp);
        return CatalogFixture::confirmSave(request, stamp, QStringLiteral("X-1"));
    });
    serveRead(backend, QStringLiteral("Catalog.Read"), server);
    return std::make_unique<ArticleScreen>(std::move(service), isNew);
}

// The category editor: a new category, or an existing one.
class CategoryScreen : public Screen {
public:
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
                       if (isNew)
                           held.rows.append(sent);
                       else
                           held.rows.first().insert(QStringLiteral("Descricao"), sent.value(u"Descricao"));
                       return FakeBackend::okRows({Row{{"Categoria", sent.value(u"Categoria")}, {"Saved", "1"}}});
                   });
    serveRead(backend, QStringLiteral("Category.Query"), server);
    return std::make_unique<CategoryScreen>(std::move(service), isNew);
}

// A user's permissions on a kanban card: one switch turned on.

} // namespace

const Cases &WriteTable::catalogWrites()
{
    static const Cases cases{
        {"catalog Price.Create",
         {"Catalog.Price.Create", "Catalog.Price.Query",
          [](FakeBackend &b, auto service, auto server) {
              serveWrite(b, "Catalog.Price.Create", server, [](Server &held, const FakeBackend::Request &request) {
                  held.rows.append(request.children("xml"));
              });
              serveRead(b, "Catalog.Price.Query", server);
              return std::make_unique<PricesScreen>(service);
          }}},
        {"catalog Catalog.Save, new",
         {"Catalog.Save", "Catalog.Read",
          [](FakeBackend &b, auto service, auto server) { return _article(b, service, server, true); }}},
        {"catalog Catalog.Save",
         {"Catalog.Save", "Catalog.Read",
          [](FakeBackend &b, auto service, auto server) { return _article(b, service, server, false); }}},
        {"catalog Category.Create",
         {"Category.Create", "Category.Query",
          [](FakeBackend &b, auto service, auto server) { return _category(b, service, server, true); }}},
        {"catalog Category.Update",
         {"Category.Update", "Category.Query",
          [](FakeBackend &b, auto service, auto server) { return _category(b, service, server, false); }}},
    };
    return cases;
}
