#pragma once

#include "pos/services/tickets/classic_table_statuses.h"
#include "screens/pos/tables/classic_table_choice.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The table selector of the restaurant terminals, without its window: the
// typed number, the tables offered with the state of each, the load of both
// from the server and the choice.
//
// A load reads the table list (POS.Tables) and then, once it has answered,
// the open tickets (POS.Get "%"). A table with an open ticket is occupied.
// When the open tickets cannot be read the tables' state is unknown: no
// table is shown as free, and a message offers to read them again. When the
// table list cannot be read the tables 0 to the table count are offered,
// with a message too.
class ClassicTableSelectorController : public QObject {
    Q_OBJECT
public:
    enum class TileState { free, occupied, unknown };
    // What a table's tile shows.
    struct Tile {
        QString table; // "7"
        QString number; // "07"
        QString text; // the total, "Livre", "Ocupada" or the unknown-state text
        QString accessibleName; // "Mesa 07, 12,50 €"
        TileState state = TileState::free;
    };

    explicit ClassicTableSelectorController(ClassicTableChoice choice, QObject *parent = nullptr);

    // Loads the tables and their state; nothing while a load runs. Never
    // throws: a failure is kept as a load problem.
    QCoro::Task<> load();

    bool loading() const { return _loading; }
    const QStringList &tables() const { return _tables; }
    // The occupied tables; empty while their state is unknown.
    const QMap<QString, ClassicTableStatus> &statuses() const { return _statuses; }
    bool statusesKnown() const { return _statusesKnown; }
    Tile tile(const QString &table) const;

    // "POS 1 · Mesa" on restaurante.
    QString title() const;
    // The display of the typed number.
    const QString &number() const { return _number; }
    // Any change of the display's text clears the error.
    void setNumber(const QString &number);
    // The choice's error (Portuguese source), or none; errorText() as shown.
    const std::optional<QString> &error() const { return _error; }
    QString errorText() const;
    // What the last load could not read (Portuguese sources), in order;
    // loadProblemText() as shown. Empty after a load that read everything.
    const QStringList &loadProblems() const { return _loadProblems; }
    QString loadProblemText() const;

    // A keypad key ("0" to "9", "C", "⌫"); ignored while loading.
    void press(const QString &key);
    // Chooses the given table, else the typed one; ignored while loading.
    // The table number without leading zeros when it is offered (chosen() is
    // emitted), else none with the error set.
    std::optional<QString> select(const std::optional<QString> &text = std::nullopt);

    // The texts of this page (Portuguese sources).
    static QString unknownTableText();
    static QString notOfferedText();
    static QString statusesUnreadText();
    static QString tablesUnreadText();

Q_SIGNALS:
    // Any state shown has changed.
    void changed();
    // A load has ended: the tables or their state may be new.
    void tablesChanged();
    void chosen(const QString &table);

private:
    void _setError(std::optional<QString> error);

    ClassicTableChoice _choice;
    QString _number;
    QStringList _tables;
    QMap<QString, ClassicTableStatus> _statuses;
    bool _statusesKnown = true;
    bool _loading = false;
    std::optional<QString> _error;
    QStringList _loadProblems;
};
