#pragma once

#include <QString>
#include <curl/curl.h>

// libcurl's functions, opened on first use rather than linked: loading
// libcurl and the TLS, Kerberos and LDAP libraries it pulls in took longer
// than the rest of start-up, and most sessions never send an e-mail.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_setopt) multiSetopt = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_socket_action) multiSocketAction = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_mime_init) mimeInit = nullptr;
    decltype(&::curl_mime_free) mimeFree = nullptr;
    decltype(&::curl_mime_addpart) mimeAddpart = nullptr;
    decltype(&::curl_mime_data) mimeData = nullptr;
    decltype(&::curl_mime_type) mimeType = nullptr;
    decltype(&::curl_mime_encoder) mimeEncoder = nullptr;
    decltype(&::curl_mime_headers) mimeHeaders = nullptr;
    decltype(&::curl_mime_subparts) mimeSubparts = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

    // The library with every function found and curl's global set-up done
    // (once, thread-safe), or null with `why` saying what failed.
    static const CurlLibrary *open(QString *why = nullptr);
};
