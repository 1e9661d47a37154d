/*
 * Opens libcurl at run time and fills one table of function pointers, through which callers reach
 * curl. The first call of CurlLibrary::open() loads the library, looks up the functions and runs
 * curl's global set-up. The outcome, table or failure text, is kept, and later calls only read it,
 * so a failure is final for the process.
 */
#include "platform/curl_library.h"

#include <QLibrary>

namespace {

struct OpenedLibrary {
    CurlLibrary functions;
    QString failure;
};

// The slot's own type gives the cast, so a name must be paired with the slot declared for that
// function. Only the first failure text is kept.
template<typename Function>
bool _resolve(QLibrary &library, const char *name, Function &slot, QString &failure)
{
    slot = reinterpret_cast<Function>(library.resolve(name));
    if (!slot && failure.isEmpty())
        failure = QStringLiteral("libcurl has no %1").arg(QLatin1StringView(name));
    return slot != nullptr;
}

OpenedLibrary _openOnce()
{
    OpenedLibrary opened;
    // Never unloaded: curl keeps global state for the whole process.
    static QLibrary library(QStringLiteral("curl"), 4);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        opened.failure = library.errorString();
        return opened;
    }
    CurlLibrary &f = opened.functions;
    QString &why = opened.failure;
    // The chain stops at the first missing function and leaves the later slots null; the failure
    // text set by then keeps open() from handing out a half-filled table.
    const bool all = _resolve(library, "curl_global_init", f.globalInit, why)
        && _resolve(library, "curl_multi_init", f.multiInit, why)
        && _resolve(library, "curl_multi_setopt", f.multiSetopt, why)
        && _resolve(library, "curl_multi_cleanup", f.multiCleanup, why)
        && _resolve(library, "curl_multi_add_handle", f.multiAddHandle, why)
        && _resolve(library, "curl_multi_remove_handle", f.multiRemoveHandle, why)
        && _resolve(library, "curl_multi_socket_action", f.multiSocketAction, why)
        && _resolve(library, "curl_multi_info_read", f.multiInfoRead, why)
        && _resolve(library, "curl_easy_init", f.easyInit, why)
        && _resolve(library, "curl_easy_cleanup", f.easyCleanup, why)
        && _resolve(library, "curl_easy_setopt", f.easySetopt, why)
        && _resolve(library, "curl_easy_getinfo", f.easyGetinfo, why)
        && _resolve(library, "curl_easy_strerror", f.easyStrerror, why)
        && _resolve(library, "curl_mime_init", f.mimeInit, why)
        && _resolve(library, "curl_mime_free", f.mimeFree, why)
        && _resolve(library, "curl_mime_addpart", f.mimeAddpart, why)
        && _resolve(library, "curl_mime_data", f.mimeData, why)
        && _resolve(library, "curl_mime_type", f.mimeType, why)
        && _resolve(library, "curl_mime_encoder", f.mimeEncoder, why)
        && _resolve(library, "curl_mime_headers", f.mimeHeaders, why)
        && _resolve(library, "curl_mime_subparts", f.mimeSubparts, why)
        && _resolve(library, "curl_slist_append", f.slistAppend, why)
        && _resolve(library, "curl_slist_free_all", f.slistFreeAll, why);
    if (!all)
        return opened;
    // Called through the table itself, so it can run only once the look-ups have succeeded. A
    // failure here makes open() answer null too.
    if (const CURLcode started = f.globalInit(CURL_GLOBAL_DEFAULT); started != CURLE_OK)
        opened.failure = QStringLiteral("libcurl could not start (%1)").arg(int(started));
    return opened;
}

} // namespace

const CurlLibrary *CurlLibrary::open(QString *why)
{
    static const OpenedLibrary opened = _openOnce();
    if (!opened.failure.isEmpty()) {
        if (why)
            *why = opened.failure;
        return nullptr;
    }
    return &opened.functions;
}
