#pragma once

#include "models/brevant_session.h"

#include <QWidget>
#include <memory>

class BrevantService;
class CompanyController;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// The company screen: the workspace of the current session with the company
// selector, the blocking overlay during a switch, and the page shown when a
// switch could be neither confirmed nor undone.
class CompanyWorkspace : public QWidget {
    Q_OBJECT
public:
    CompanyWorkspace(std::shared_ptr<BrevantService> client, QList<BrevantSession> sessions, QWidget *parent = nullptr);
    ~CompanyWorkspace() override;

    CompanyController *controller() const { return _controller; }
    // The workspace shown for the current session; replaced by each switch.
    QWidget *workspace() const { return _workspace; }

private:
    void _refresh();
    void _retranslate();
    void _rebuildWorkspace();
    void _setOverlay(bool shown);
    void _close();

    CompanyController *_controller;
    QStackedLayout *_pages;
    QWidget *_main;
    QVBoxLayout *_mainLayout;
    QWidget *_workspace = nullptr;
    QLabel *_unconfirmedText;
    QPushButton *_backToLogin;
    QWidget *_overlay = nullptr;
};
