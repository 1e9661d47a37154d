#pragma once

#include "models/brevant_session.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <memory>

class BrevantService;

// The company screen's state: the current session, the companies the user
// may enter and the company switch with its outcomes. A new session means a
// new workspace; the screen rebuilds it on sessionReplaced().
class CompanyController : public QObject {
    Q_OBJECT
public:
    CompanyController(std::shared_ptr<BrevantService> client, QList<BrevantSession> sessions,
                      QObject *parent = nullptr);

    const std::shared_ptr<BrevantService> &client() const { return _client; }
    const BrevantSession &current() const { return _current; }
    const QList<BrevantCompany> &companies() const { return _companies; }
    bool loading() const { return _loading; }
    bool listFailed() const { return _listFailed; }
    bool switching() const { return _switching; }
    bool unconfirmed() const { return _unconfirmed; }
    bool selectorEnabled() const { return !_switching && !_loading; }
    // "<company>:<session GUID>": a new value means a new workspace.
    QString workspaceId() const { return _current.empresa + u':' + _current.sessao; }

    // Applies the first session's language and reads the company list.
    QCoro::Task<> open();
    QCoro::Task<> loadCompanies();
    QCoro::Task<> select(QString company);

Q_SIGNALS:
    void changed();
    void sessionReplaced();
    // Pages and dialogs above the company screen must close.
    void closeAbove();
    void notice(const QString &text);

private:
    void _replaceSession(const BrevantSession &session);

    std::shared_ptr<BrevantService> _client;
    BrevantSession _current;
    QList<BrevantCompany> _companies;
    bool _loading = true;
    bool _listFailed = false;
    bool _switching = false;
    bool _unconfirmed = false;
};
