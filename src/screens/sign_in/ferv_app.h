#pragma once

#include "pos/services/transport/pos_session_navigation.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

class FervAppController;
class PageStack;

// The root view: the splash while the program starts, the failure screen
// with its retry, then the sign-in screen, on the window's page stack. When
// a point-of-sale session expires outside the point-of-sale host it warns
// and goes back to a fresh sign-in screen.
class FervApp : public QWidget {
    Q_OBJECT
public:
    explicit FervApp(FervAppController *controller, QWidget *parent = nullptr);
    ~FervApp() override;

    FervAppController *controller() const { return _controller; }

    // Shows the window for the first time: 1280 by 800, or smaller where the
    // screen's available area cannot hold that with the window's frame.
    void showFirst();
    // Where the first window's contents go on a screen whose available area
    // is `available`, the window manager's frame being `frame`: the wanted
    // size bounded by the room, framed and centred in the area.
    static QRect firstGeometry(const QRect &available, const QMargins &frame);
    PageStack *pages() const { return _pages; }

protected:
    // While a ticket's close runs, asks before quitting; a close left that
    // way stays pending, and the point of sale reviews it at its next start.
    void closeEvent(QCloseEvent *event) override;

private:
    static QCoro::Task<> _askBeforeQuitting(QPointer<FervApp> self);
    void _showStage();
    static QCoro::Task<> _returnToSignIn(QPointer<FervApp> self);

    FervAppController *_controller;
    PageStack *_pages;
    PosSessionNavigation::ReactionId _navigator = 0;
    bool _asking = false;
    bool _quitDuringClose = false;
};
