#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The transient notice of a window: one line of text, an optional action,
// bottom-centred over the window's content, hiding itself after a while. A
// new notice replaces the one shown.
class Toast : public QFrame {
    Q_OBJECT
public:
    // msec <= 0 keeps the notice until it is replaced or its action is used.
    static void show(QWidget *anyWidgetInWindow, const QString &text, int msec = 4000, const QString &actionLabel = {},
                     std::function<void()> action = {});
    static void dismiss(QWidget *anyWidgetInWindow);
    // The text shown now; empty when no notice is shown.
    static QString currentText(QWidget *anyWidgetInWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Toast(QWidget *window);
    static Toast *_find(QWidget *anyWidgetInWindow, bool create);
    void _show(const QString &text, int msec, const QString &actionLabel, std::function<void()> action);
    void _place();

    QLabel *_text;
    QPushButton *_action;
    QTimer *_timer;
    std::function<void()> _onAction;
};
