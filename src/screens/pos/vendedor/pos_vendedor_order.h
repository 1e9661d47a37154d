#pragma once

#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QString>
#include <exception>

class ManualClock;
class Pause;

// The salesperson terminal's order: the article search, one line sent per
// tap, and the close; a write the server never confirmed is repeated only
// when asked for a second time. A part of its controller, on the
// controller's state.
class PosVendedorOrder {
public:
    explicit PosVendedorOrder(PosVendedorController &owner);
    ~PosVendedorOrder();

    void setClock(ManualClock *clock);

    // From the form to the order, once a customer is chosen.
    void startRequest();
    void setArticleSearch(const QString &text);
    void submitArticleSearch();
    void setQuantity(const QString &text);
    void setPrice(const QString &text);
    void setDiscount(const QString &text);
    void setUnit(const QString &text); // no changed(): the field shows it already
    bool closeEnabled() const;
    QCoro::Task<> searchProducts(QString text);
    QCoro::Task<> prepareAndSendProduct(ProdutoPos product);
    QCoro::Task<> sendProduct(ProdutoPos product);
    QCoro::Task<> closeRequest();
    // The lines and what is known of their writes.
    void clearLines();

private:
    // The failure's words, then why it was not sent or what the server said.
    void _setFailure(const QString &portuguese, const std::exception_ptr &error);
    bool _unconfirmedLine(const QString &reference) const;

    PosVendedorController &_owner;
    PosVendedorController::State &_state; // the owner's
    const GlobalData &_session;
    Pause *_articlePause;
    LatestRequest _articleSearches;
};
