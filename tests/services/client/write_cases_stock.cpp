// The write table's rows for the stock terminal.
#include "write_table.h"

#include "pos_device_server.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "screens/pos/stock/pos_stock_controller.h"
#include "services/client/soap_transport.h"
#include "widgets/dialogs.h"

#include <QUrl>

using namespace WriteTable;
using TestSupport::run;

namespace {

// The article the terminal lists, as the server holds it: 10 on hand before
// the lines it was sent, each entrance adding its quantity, a count setting it.
Row _article(const Server &server)
{
    double onHand = 10;
    for (const Row &line : server.rows) {
        const double quantity = line.value(QStringLiteral("Qty")).toDouble();
        onHand = line.value(QStringLiteral("Query")) == u"Entrance" ? onHand + quantity : quantity;
    }
    return Row{{"Referencia", "L50"}, {"Descricao", "Lixa_grão 50"}, {"Stock", "1"},
               {"Existencias", QString::number(onHand)}};
}

// The terminal's session, its requests going to `address`.
GlobalData _sessionAt(const QString &address)
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("5b0c7e2a-1f3d-4e6a-8b9c-0d1e2f3a4b5c"),
                       .codigoLingua = QStringLiteral("PT"),
                       .nivel = QStringLiteral("1"),
                       .apiUrl = address});
}

// A line of the stock terminal, tapped with its supplier and quantity.
class StockScreen : public Screen {
public:
    StockScreen(const FakeBackend &backend, PosStockMode mode)
        : _address(backend.url()), _controller(_sessionAt(_address.toString()))
    {
        _controller.setMode(mode);
        if (!run(_controller.fetchProducts(QStringLiteral("L50"))).ok() || _controller.state().products.size() != 1)
            qFatal("the article was not listed");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _controller.setSupplier(QStringLiteral("7"));
        _controller.setQuantity(QStringLiteral("4"));
        _controller.setUnit(QStringLiteral("Un"));
        // A receipt's documents are left open; a line that may have gone
        // through is not sent again before the user has checked.
        const auto dialogs = std::static_pointer_cast<ScriptedDialogs>(Dialogs::instance());
        dialogs->clear();
        dialogs->setNextAnswer(false);
        // Not sent: the line goes to a server whose certificate the device
        // does not trust, refused in the handshake.
        QUrl address = _address;
        if (!carriable) {
            if (!_untrusted && !(_untrusted = std::make_unique<PosDeviceServer::UntrustedServer>())->start())
                qFatal("the untrusted server did not start");
            address = _untrusted->url();
        }
        const PosStockController::State &state = _controller.state();
        const PosStockController::LineValues values{state.quantity, state.gross,    state.unit,
                                                    state.mode,     state.supplier, _sessionAt(address.toString())};
        co_await _controller.sendProduct(state.products.first(), true, values);
    }
    QString shown() const override { return _controller.state().notice; }
    QString notSentWords() const override
    {
        return SoapTransport::noReplyText(SoapTransport::NoReply::untrustedCertificate);
    }
    QString refusedWords() const override
    {
        return QStringLiteral("Não foi possível enviar Lixa grão 50. SqlException: A referência não existe.");
    }
    bool keepsTyped() const override
    {
        const PosStockController::State &state = _controller.state();
        return state.quantity == u"4" && state.supplier == u"7" && state.products.size() == 1
            && state.products.first().Referencia == u"L50";
    }

private:
    QUrl _address;
    std::unique_ptr<PosDeviceServer::UntrustedServer> _untrusted;
    PosStockController _controller;
};

std::unique_ptr<Screen> _stockLine(FakeBackend &backend, std::shared_ptr<Server> server, PosStockMode mode)
{
    serveWrite(
        backend, FakeBackend::mobKey(QStringLiteral("SaveStock")), server,
        [](Server &held, const FakeBackend::Request &request) {
            Row line;
            for (const char *name : {"Query", "Entity", "Product", "Qty", "GrossQty", "Type"})
                line.insert(name, request.elementText(QString::fromLatin1(name)));
            held.rows.append(line);
        },
        FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Table><Status>OK</Status></Table>"))));
    backend.setMobResponder(QStringLiteral("POS.ReadProduct"), [server](const FakeBackend::Request &) {
        return FakeBackend::okMobRows({_article(*server)});
    });
    return std::make_unique<StockScreen>(backend, mode);
}

// What the terminal says of a line whose reply was lost: the quantity on
// hand it read again, which another user's like line would move alike.
QString _unclear(const char *onHand)
{
    return QStringLiteral("O servidor não confirmou o envio de Lixa grão 50: pode ter sido registado. O artigo lido "
                          "de novo mostra %1 em stock, número que não distingue este envio de outro igual. Confira os "
                          "movimentos de stock do artigo ou o documento de stock antes de enviar de novo.")
        .arg(QLatin1String(onHand));
}

} // namespace

const Cases &WriteTable::stockWrites()
{
    // No read of the terminal tells its line from a colleague's: each stays
    // held until the user chooses to send it again.
    static const Cases cases{
        // Another supplier's delivery of the same quantity moves the stock alike.
        {"stock entrance",
         {FakeBackend::mobKey(QStringLiteral("SaveStock")), FakeBackend::mobKey(QStringLiteral("POS.ReadProduct")),
          [](FakeBackend &b, auto, auto server) { return _stockLine(b, server, PosStockMode::entrance); },
          _unclear("14"), false, Colleague{QStringLiteral("Entity"), QStringLiteral("8")}}},
        // A colleague's count of the same quantity in bars sets the same figure.
        {"stock count",
         {FakeBackend::mobKey(QStringLiteral("SaveStock")), FakeBackend::mobKey(QStringLiteral("POS.ReadProduct")),
          [](FakeBackend &b, auto, auto server) { return _stockLine(b, server, PosStockMode::inventory); },
          _unclear("4"), false, Colleague{QStringLiteral("Type"), QStringLiteral("Br")}}},
    };
    return cases;
}
