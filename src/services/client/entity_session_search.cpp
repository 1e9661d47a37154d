/*
 * Answers entity searches from one cached initial list per key, and asks the server when that list
 * may be cut short. A search first awaits initialize, which starts the key's load or joins the one
 * in _entries; fromServer then checks the rows and records how many came. That count picks the
 * path: up to 50 rows are filtered in memory, while 51 sends a long enough query to the server.
 */
#include "services/client/entity_session_search.h"

#include "support/format_exception.h"

bool hasMinimumEntitySearch(const QString &text)
{
    int found = 0;
    const QString trimmed = text.trimmed();
    for (auto it = trimmed.begin(); it != trimmed.end(); ++it) {
        char32_t cp = it->unicode();
        // A character beyond U+FFFF takes two QChars; joined here, it counts once, and the extra
        // step skips its second half.
        if (it->isHighSurrogate() && it + 1 != trimmed.end() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        if (QChar::isLetterOrNumber(cp) && ++found == 3)
            return true;
    }
    return false;
}

EntityInitialList EntityInitialList::fromServer(const RowList &rows)
{
    static const QString invalid = QStringLiteral("Invalid entity initial list");
    if (rows.size() > 51)
        throw FormatException(invalid);
    for (const Row &row : rows) {
        const QString code = row.firstPresent({u"Entidade", u"Codigo"});
        if (code.trimmed().isEmpty())
            throw FormatException(invalid);
    }
    EntityInitialList list;
    // The count is what arrived, not what is kept: 51 rows give a count of 51 beside 50 stored
    // rows, and searchLocally is then false.
    list._count = int(rows.size());
    list._rows = rows.mid(0, 50);
    return list;
}

namespace {

QCoro::Task<EntityInitialList> _loadList(EntitySessionSearch::InitialLoader loader)
{
    const RowList rows = co_await loader();
    co_return EntityInitialList::fromServer(rows);
}

} // namespace

EntitySessionSearch::EntitySessionSearch() = default;
EntitySessionSearch::~EntitySessionSearch() = default;

void EntitySessionSearch::clear()
{
    _entries.clear();
}

QCoro::Task<EntityInitialList> EntitySessionSearch::initialize(QString key, InitialLoader loader, bool reload)
{
    if (reload)
        _entries.remove(key);
    if (!_entries.contains(key)) {
        _entries.insert(key, SharedTask<EntityInitialList>([loader = std::move(loader)] { return _loadList(loader); }));
    }
    // Copied out of the hash, since a clear or reload may remove the entry while this coroutine is
    // suspended.
    const SharedTask<EntityInitialList> load = *_entries.constFind(key);
    try {
        const EntityInitialList list = co_await load.result();
        co_return list;
    } catch (...) {
        // Only this very load is dropped; a later reload's entry stays.
        const auto current = _entries.constFind(key);
        if (current != _entries.constEnd() && *current == load)
            _entries.remove(key);
        throw;
    }
}

QCoro::Task<EntitySearchResult> EntitySessionSearch::search(QString key, InitialLoader loader, QString query,
                                                            bool reload, ServerSearch serverSearch)
{
    const EntityInitialList list = co_await initialize(std::move(key), std::move(loader), reload);
    const QString q = query.trimmed();
    if (q == u"%")
        throw FormatException(QStringLiteral("Invalid entity search filter"));
    if (q.isEmpty())
        co_return EntitySearchResult{list.rows(), !list.searchLocally()};

    if (list.searchLocally()) {
        const QString needle = q.toLower();
        EntitySearchResult result;
        for (const Row &row : list.rows()) {
            for (QStringView field : {u"Nome", u"Codigo", u"Entidade", u"Contribuinte", u"NIF"}) {
                if (row.value(field).toLower().contains(needle)) {
                    result.rows.append(row);
                    // One matching field is enough; going on could add the row twice.
                    break;
                }
            }
        }
        co_return result;
    }
    // Too short for the server: no request is sent, and the empty result is marked as possibly
    // incomplete.
    if (!hasMinimumEntitySearch(q))
        co_return EntitySearchResult{{}, true};

    const RowList found = co_await serverSearch(q);
    co_return EntitySearchResult{found.mid(0, 50), true};
}
