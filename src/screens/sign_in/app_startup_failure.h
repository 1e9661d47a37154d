#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Start-up failed: the title, an error sign, the reason in the interface
// language and a retry button.
class AppStartupFailure : public QWidget {
    Q_OBJECT
public:
    explicit AppStartupFailure(QString title, QWidget *parent = nullptr);

Q_SIGNALS:
    void retry();

private:
    void _retranslate();

    QLabel *_message;
    QPushButton *_retry;
};
