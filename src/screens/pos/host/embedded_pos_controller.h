#pragma once

#include "models/app_config.h"
#include "pos/models/global_data.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "models/brevant_session.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

// The data side of the point-of-sale host: the point-of-sale session made
// from the back-office one, the device settings read and the language they
// bring, the access check and the kind of terminal to show. While it exists
// it is the point of sale's expired-session handler: an expired session
// emits expired() instead of the point of sale's own warning.
class EmbeddedPosController : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, failed, ready };

    EmbeddedPosController(BrevantSession session, QString endpoint, QObject *parent = nullptr);
    // Removes the expired-session handler, unless a newer host replaced it.
    ~EmbeddedPosController() override;

    const BrevantSession &session() const { return _session; }
    const GlobalData &data() const { return _data; }
    Phase phase() const { return _phase; }
    // The settings of the last read; none when nothing is stored.
    const std::optional<AppConfig> &config() const { return _config; }
    // The settings' terminal kind; mesaZero when nothing is stored.
    PosTerminal terminal() const;
    // Whether the user may use that kind of terminal.
    bool allowed() const;

    // Reads the settings and makes the point of sale's language current:
    // the configured one, else the session's. A newer read drops an older
    // one's outcome.
    QCoro::Task<> load();

    // The language the point of sale runs in, made current.
    static void usePosLanguage(const std::optional<AppConfig> &config, const QString &sessionLanguage);

Q_SIGNALS:
    void changed();
    // The point-of-sale session expired; the host closes with true.
    void expired();

private:
    BrevantSession _session;
    GlobalData _data;
    Phase _phase = Phase::loading;
    std::optional<AppConfig> _config;
    LatestRequest _loads;
    PosSessionNavigation::ReactionId _handler = 0;
};
