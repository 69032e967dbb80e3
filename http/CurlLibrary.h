// libcurl, opened when the first request needs it instead of with the program.
//
// libcurl brings some thirty libraries with it (TLS, Kerberos, LDAP, SSH,
// IDN, HTTP/2...), and mapping them and binding their symbols costs every
// process about 6 ms of CPU time. A Load whose places all come from named
// places, the place cache or the offline places file, and the dialog until
// its first lookup, never ask a server: they never pay it.
//
// Every call of the HTTP layer and of the Nominatim client goes through the
// table below. OpenCurl opens the library once per process (with
// curl_global_init) and is what a session's opening calls; the layer's other
// code runs only under an open session and uses Curl().
#pragma once

#include <curl/curl.h>

#include <string>

namespace jizdomat {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_pause) easy_pause;
    decltype(&::curl_easy_escape) easy_escape;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_share_cleanup) share_cleanup;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
};

// The library with every function bound, opened on the first call; nullptr
// when it cannot be opened or lacks a function, for every later call too.
const CurlLibrary* OpenCurl();
// Why OpenCurl gave nullptr (the loader's message); empty after a success.
const std::string& CurlOpenError();
// The library that OpenCurl has opened: only for code that runs under an
// open session, or after OpenCurl succeeded.
const CurlLibrary& Curl();

}  // namespace jizdomat
