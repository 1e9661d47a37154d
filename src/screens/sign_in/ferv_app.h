#pragma once

#include <QWidget>

class FervAppController;
class PageStack;

// The root view: the splash while the program starts, the failure screen
// with its retry, then the sign-in screen, on the window's page stack.
class FervApp : public QWidget {
    Q_OBJECT
public:
    explicit FervApp(FervAppController *controller, QWidget *parent = nullptr);

    FervAppController *controller() const { return _controller; }
    PageStack *pages() const { return _pages; }

private:
    void _showStage();

    FervAppController *_controller;
    PageStack *_pages;
};
