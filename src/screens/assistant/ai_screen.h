#pragma once

#include "models/brevant_session.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AiController;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The assistant chat page: the options bar, the conversation as cards, a
// busy row with the progress text, and the question field. Its flows live in
// AiController.
class AiScreen : public QWidget {
    Q_OBJECT
public:
    // The back-office server address is not used: the assistant is a
    // service of its own.
    AiScreen(BrevantSession session, QString serverAddress, QWidget *parent = nullptr);
    // Over a controller made beforehand (tests point it at the fake back end).
    explicit AiScreen(AiController *controller, QWidget *parent = nullptr);

    AiController *controller() const { return _controller; }
    QPlainTextEdit *input() const { return _input; }
    QPushButton *sendButton() const { return _send; }
    QComboBox *modelBox() const { return _model; }
    QComboBox *programBox() const { return _program; }
    QComboBox *themeBox() const { return _theme; }
    QComboBox *previousBox() const { return _previous; }
    QToolButton *undoButton() const { return _undo; }
    QToolButton *clearButton() const { return _clear; }
    QLabel *busyText() const { return _busyText; }
    QWidget *conversation() const { return _cards; }

    // Starts loading the previous questions; the page calls it when made.
    void start();

    // The question field grows from one line to this many, then scrolls.
    static constexpr int inputLines = 4;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _rebuildCards();
    QWidget *_card(qsizetype index);
    void _fillOptions();
    void _toBottom();
    void _sendInput();
    void _fitInput();
    QCoro::Task<std::optional<QString>> _askComment();

    AiController *_controller;
    QToolButton *_undo = nullptr;
    QToolButton *_bottom = nullptr;
    QToolButton *_clear = nullptr;
    QLabel *_title = nullptr;
    QComboBox *_model = nullptr;
    QComboBox *_program = nullptr;
    QComboBox *_theme = nullptr;
    QComboBox *_previous = nullptr;
    QList<QLabel *> _captions; // above the model, program and theme lists
    QScrollArea *_scroll = nullptr;
    QWidget *_cards = nullptr;
    QVBoxLayout *_cardList = nullptr;
    QWidget *_busyRow = nullptr;
    QLabel *_busyText = nullptr;
    QPlainTextEdit *_input = nullptr;
    QPushButton *_send = nullptr;
    int _shownRevision = -1;
    // The question field's text as last seen, to tell one letter typed.
    QString _inputText;
};
