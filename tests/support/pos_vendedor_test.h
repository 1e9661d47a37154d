#pragma once

#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "texts/pos_text.h"

#include <QObject>
#include <QTest>
#include <memory>

// What the tests of the salesperson terminal share: a fake back end that
// answers the lookups with no rows and knows one EU tax number, sessions and
// controllers on it, and a customer chosen with the order open.
Q_DECLARE_METATYPE(FakeBackend::Reply)

using Controller = PosVendedorController;
using Field = PosVendedorController::Field;
using Section = PosVendedorController::Section;

namespace {

// How a write ends, as the server or the road makes it end.
enum class Mode {
    notSent, // refused on the device: the configured server is plain http
    refused, // the server says no, and writes nothing
    appliedNoReply, // the server writes, then the connection drops
    appliedPage, // the server writes, then a proxy's error page comes back
};

} // namespace

Q_DECLARE_METATYPE(Mode)

class PosVendedorTest : public QObject {
protected:
    static QString _lit(const QString &portuguese, const QString &p0 = {})
    {
        return PosText::current().literal(portuguese, {{QStringLiteral("p0"), p0}});
    }

    static QString _ui(const QString &key)
    {
        return PosText::current().ui(key);
    }

    static FakeBackend::Reply _slow(FakeBackend::Reply reply, int ms)
    {
        reply.delayMs = ms;
        return reply;
    }

    static FakeBackend::Reply _rows(const RowList &rows)
    {
        return FakeBackend::ok(FakeBackend::mobRows(rows));
    }

    FakeBackend *_backend = nullptr;

    GlobalData _session(const QString &nivel = QStringLiteral("2"), const QString &pos = QStringLiteral("N"),
                        const QString &vendedor = QStringLiteral("Sim"), bool ownAddress = true) const
    {
        return GlobalData({.empresa = "1",
                           .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                           .codigoLingua = "PT",
                           .pais = "PT",
                           .nivel = nivel,
                           .pos = pos,
                           .vendedor = vendedor,
                           .apiUrl = ownAddress ? _backend->url().toString() : QString()});
    }

    // `ownAddress` false: the session posts to the configured server.
    std::unique_ptr<Controller> _controller(bool ownAddress = true) const
    {
        QUrl vat = _backend->url();
        vat.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
        return std::make_unique<Controller>(_session("2", "N", "Sim", ownAddress), nullptr, vat);
    }

    // Ana (PT) chosen, with two delivery addresses; the order section open.
    void _choose(Controller &controller)
    {
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &) {
            return _rows({{{"Entidade", "7"}, {"Nome", "Ana Lda"}, {"Contribuinte", "501964843"}, {"Pais", "PT"}}});
        });
        _backend->setMobReply("ReadAddress", _rows({{{"Codigo_Morada", "1"}, {"Morada", "Rua A"}},
                                                    {{"Codigo_Morada", "2"}, {"Morada", "Rua B"}}}));
        TestSupport::run(controller.search().selectClient({.code = "7", .name = "Ana Lda"}));
        QCOMPARE(controller.state().addressCode, QString("1"));
        controller.order().startRequest();
        QCOMPARE(controller.state().section, Section::encomenda);
    }

    static ProdutoPos _article(const QString &price = QStringLiteral("3.20"))
    {
        return ProdutoPos{.Referencia = "CAF01", .Descricao = "Café em grão", .Preco_Venda = price, .Unidade = "Kg"};
    }

    void _start()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->answerCheckVat({{"PT501964843", {"Loja Exemplo, Lda", "Rua 1, Lisboa"}}});
        _backend->setMobReply("", _rows({})); // lookups and anything unscripted: no rows
    }

    void _stop()
    {
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }
};
