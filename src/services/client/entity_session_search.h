#pragma once

#include "models/row.h"
#include "support/shared_task.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// A server-side entity search needs at least 3 letters or digits, of any
// script, anywhere in the text.
bool hasMinimumEntitySearch(const QString &text);

// The initial entity list of one company session. The server sends at most
// 51 rows; 51 means it has more than it sent, and only 50 are kept.
class EntityInitialList {
public:
    // Throws FormatException for more than 51 rows or a row without a code.
    static EntityInitialList fromServer(const RowList &rows);

    const RowList &rows() const { return _rows; }
    int count() const { return _count; }
    bool searchLocally() const { return _count != 51; }

private:
    RowList _rows;
    int _count = 0;
};

struct EntitySearchResult {
    RowList rows;
    bool mayBeIncomplete = false;
};

// The per-sign-in cache of initial entity lists, one per session key. While
// a list is complete, searches filter it in memory; otherwise typed searches
// go to the server.
class EntitySessionSearch {
public:
    using InitialLoader = std::function<QCoro::Task<RowList>()>;
    using ServerSearch = std::function<QCoro::Task<RowList>(QString)>;

    EntitySessionSearch();
    ~EntitySessionSearch();
    EntitySessionSearch(const EntitySessionSearch &) = delete;
    EntitySessionSearch &operator=(const EntitySessionSearch &) = delete;

    // The cached list for the key, or one load shared by every caller.
    QCoro::Task<EntityInitialList> initialize(QString key, InitialLoader loader, bool reload);
    QCoro::Task<EntitySearchResult> search(QString key, InitialLoader loader, QString query, bool reload,
                                           ServerSearch serverSearch);
    void clear();

private:
    QHash<QString, SharedTask<EntityInitialList>> _entries;
};
