#pragma once

#include "models/brevant_session.h"

#include <QWidget>
#include <memory>

class BrevantService;
class BvValueList;
class KanbanBoardView;
class KanbanScreenController;
class PageBar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;

// The kanban page: the template, date and filter bars, the error banner and
// the board. Pushed on the window's page stack by the workspace shortcut.
class KanbanScreen : public QWidget {
    Q_OBJECT
public:
    KanbanScreen(std::shared_ptr<BrevantService> client, BrevantSession session, QWidget *parent = nullptr);
    ~KanbanScreen() override;

    KanbanScreenController *controller() const { return _controller; }
    KanbanBoardView *board() const { return _board; }
    // The column under the page bar, which scrolls as a whole.
    QScrollArea *page() const { return _page; }
    // Runs the first lookup; the constructor leaves it to the caller so tests
    // can set the controller up first.
    void start();

Q_SIGNALS:
    void back();

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _pickDate(QLineEdit *field);
    void _load();

    BrevantSession _session;
    KanbanScreenController *_controller;
    PageBar *_bar;
    QScrollArea *_page;
    BvValueList *_template;
    QCheckBox *_open;
    QLabel *_openLabel;
    QLineEdit *_begin;
    QLineEdit *_end;
    QLabel *_beginLabel;
    QLabel *_endLabel;
    QList<QToolButton *> _calendars;
    QCheckBox *_hide;
    BvValueList *_priority;
    QSlider *_progress;
    QLabel *_progressText;
    QLineEdit *_filter;
    QLabel *_filterLabel;
    QLabel *_fontLabel;
    QSlider *_font;
    QLabel *_fontText;
    QLabel *_refreshLabel;
    QSlider *_refreshSlider;
    QLabel *_refreshText;
    QPushButton *_create;
    QPushButton *_reset;
    QToolButton *_reload;
    QProgressBar *_busy;
    QWidget *_banner;
    QLabel *_error;
    QPushButton *_retry;
    QLabel *_empty;
    KanbanBoardView *_board;
};
