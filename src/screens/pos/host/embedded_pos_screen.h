#pragma once

#include "models/app_config.h"
#include "models/brevant_session.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class EmbeddedPosController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The point of sale inside the back-office workspace, pushed as a page: it
// reads the device settings, makes the point of sale's language current,
// checks the user's access and shows the screen of the configured kind of
// terminal. It closes with true only when the point-of-sale session
// expired; every other way out closes it without a result.
class EmbeddedPosScreen : public QWidget {
    Q_OBJECT
public:
    // `endpoint`: the back-office client's service address.
    EmbeddedPosScreen(BrevantSession session, QString endpoint, QWidget *parent = nullptr);
    ~EmbeddedPosScreen() override;

    EmbeddedPosController *controller() const { return _controller; }
    // The terminal screen shown now, or null.
    QWidget *terminalScreen() const { return _screen; }

    // Opens the device settings above the point of sale and, when they have
    // closed, reads them again and chooses the screen again.
    QCoro::Task<> configure();

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _reloadConfig();
    void _leave();
    void _dropScreen();
    void _onExpired();

    EmbeddedPosController *_controller;
    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_settings = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_failure = nullptr;
    QLabel *_failureText = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_denied = nullptr;
    QPointer<QWidget> _screen;
    std::optional<PosTerminal> _screenTerminal;
};
