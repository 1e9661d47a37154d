#pragma once

#include "screens/agenda/agenda_controller.h"

#include <QDialog>
#include <QHash>
#include <QWidget>
#include <memory>

class AgendaEditorController;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The appointment book: filters, the period, the month, week, day and list
// views, and the booking editor. Its flows live in AgendaController.
class AgendaScreen : public QWidget {
    Q_OBJECT
public:
    AgendaScreen(std::shared_ptr<BrevantService> service, BrevantSession session, QWidget *parent = nullptr);
    // Over a controller made beforehand (tests, benchmarks); not started.
    explicit AgendaScreen(AgendaController *controller, QWidget *parent = nullptr);
    ~AgendaScreen() override;

    AgendaController *controller() const { return _controller; }
    QLineEdit *fromField() const { return _from; }
    QLineEdit *toField() const { return _to; }
    QPushButton *searchButton() const { return _searchButton; }
    QPushButton *newButton() const { return _new; }
    QLabel *errorLabel() const { return _error; }
    QWidget *body() const { return _view; }
    QScrollArea *bodyScroll() const { return _scroll; }
    QComboBox *filterBox(const QString &kind) const { return _filters.value(kind); }

    void start();
    // Lays the current view out again (the controller changed).
    void refresh();
    // Opens the editor for a booking (read first) or a new one at the slot.
    void openEditor(std::optional<Row> booking, QDateTime slot = {});

private:
    void _build();
    void _retranslate();
    void _rebuildView();
    QWidget *_tile(const Row &booking);
    QWidget *_dayView();
    QWidget *_listView();
    QWidget *_grid(bool month);
    void _pickDate(QLineEdit *field);
    void _run(QCoro::Task<> &&task);

    AgendaController *_controller;
    QLabel *_title = nullptr;
    QHash<QString, QComboBox *> _filters;
    QHash<QString, QLabel *> _filterLabels;
    QLabel *_fromLabel = nullptr;
    QLabel *_toLabel = nullptr;
    QLineEdit *_from = nullptr;
    QLineEdit *_to = nullptr;
    QToolButton *_fromPick = nullptr;
    QToolButton *_toPick = nullptr;
    QLabel *_searchLabel = nullptr;
    QLineEdit *_search = nullptr;
    QPushButton *_searchButton = nullptr;
    QPushButton *_previous = nullptr;
    QPushButton *_next = nullptr;
    QPushButton *_today = nullptr;
    QLabel *_viewTitle = nullptr;
    QButtonGroup *_views = nullptr;
    QPushButton *_new = nullptr;
    QLabel *_error = nullptr;
    QStackedWidget *_bodyStack = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_view = nullptr;
    // The day the day view shows, kept to tell a redraw from another day.
    std::optional<QDate> _shownDay;
};

// The dialog in which one booking is created or changed. Accepted after a
// confirmed save; "Fechar" rejects it.
class AgendaEditorDialog : public QDialog {
    Q_OBJECT
public:
    AgendaEditorDialog(AgendaEditorController *controller, QWidget *parent = nullptr);

    AgendaEditorController *controller() const { return _controller; }
    QLineEdit *field(const QString &name) const { return _fields.value(name); }
    QPlainTextEdit *notes() const { return _notes; }
    QComboBox *timeBox() const { return _time; }
    QComboBox *choiceBox(const QString &field) const { return _choices.value(field); }
    QPushButton *saveButton() const { return _save; }
    QLabel *errorLabel() const { return _error; }

    void save();

private:
    void _refresh();

    AgendaEditorController *_controller;
    QHash<QString, QLineEdit *> _fields;
    QHash<QString, QComboBox *> _choices;
    QPlainTextEdit *_notes = nullptr;
    QComboBox *_time = nullptr;
    QToolButton *_pickDate = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_close = nullptr;
    QLabel *_error = nullptr;
};
