/*
 * Declares the sign-in widget, which holds its controller and plain pointers to child widgets that
 * Qt's parent tree owns. State flows one way into the view: the controller signals, and the
 * private methods rewrite texts, visibility and layout from it.
 */
#pragma once

#include <QWidget>
#include <memory>

class BrevantService;
class LoginController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QBoxLayout;
class BusyIndicator;

// The sign-in screen: connections, user and password, the demonstration
// sign-in. It binds to a LoginController and opens the company screen above
// itself on the window's page stack.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(std::shared_ptr<BrevantService> client, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // Still owned by the screen; the pointer must not outlive it.
    LoginController *controller() const { return _controller; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _arrange();
    void _login(bool demo);
    void _setPasswordHidden(bool hidden);

    LoginController *_controller;
    // Null until _build has run, like the widgets below.
    QStackedLayout *_stages = nullptr;
    QWidget *_card = nullptr;
    QBoxLayout *_cardLayout = nullptr;
    QLabel *_logo = nullptr;
    QLabel *_title = nullptr;
    QLabel *_connectionLabel = nullptr;
    QComboBox *_connections = nullptr;
    QLineEdit *_user = nullptr;
    QLineEdit *_password = nullptr;
    QAction *_reveal = nullptr;
    QLabel *_userError = nullptr;
    QLabel *_passwordError = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_signIn = nullptr;
    BusyIndicator *_signInBusy = nullptr;
    QPushButton *_demo = nullptr;
    QPushButton *_configure = nullptr;
    QPushButton *_website = nullptr;
    QLabel *_version = nullptr;
    // Starts in agreement with the echo mode that _build sets.
    bool _passwordHidden = true;
    // The layout last applied by _arrange; it means nothing until the logo has a picture.
    bool _wide = false;
};
