/*
 * Loads libcurl at run time and fills a table with the functions the program uses. All the work
 * happens in the constructor of one static object, so it runs once, on the first call to any of
 * the three public functions, and its outcome, success or failure, holds for the rest of the
 * process. OpenCurl reports a failure as nullptr, Curl reports it by throwing, and CurlOpenError
 * gives the reason.
 */
#include "http/CurlLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace jizdomat {

namespace {

// The soname the program is built against: the library's ABI has kept it
// since 2006, so it names the same interface that curl/curl.h declares.
constexpr const char* kCurlSoname = "libcurl.so.4";

struct OpenedCurl {
    CurlLibrary functions{};
    bool bOpen = false;
    std::string strError;

    OpenedCurl()
    {
        // Never closed: its handles and threads may live until the process ends.
        void* library = dlopen(kCurlSoname, RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) {
            // Read straight away, because dlerror returns the latest loader error and clears it.
            strError = dlerror();
            return;
        }
        bool bAll = true;
        // Casts each symbol to the type of the field it fills. The compiler cannot check that the
        // name belongs to the field, so a new function needs its field and its exact name paired
        // here. Only the first missing name is kept for the message.
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            if (function == nullptr && bAll) {
                bAll = false;
                strError = std::string(kCurlSoname) + " has no " + name;
            }
        };
        CurlLibrary& f = functions;
        bind(f.global_init, "curl_global_init");
        bind(f.free, "curl_free");
        bind(f.easy_init, "curl_easy_init");
        bind(f.easy_cleanup, "curl_easy_cleanup");
        bind(f.easy_reset, "curl_easy_reset");
        bind(f.easy_setopt, "curl_easy_setopt");
        bind(f.easy_getinfo, "curl_easy_getinfo");
        bind(f.easy_pause, "curl_easy_pause");
        bind(f.easy_escape, "curl_easy_escape");
        bind(f.slist_append, "curl_slist_append");
        bind(f.slist_free_all, "curl_slist_free_all");
        bind(f.share_init, "curl_share_init");
        bind(f.share_setopt, "curl_share_setopt");
        bind(f.share_cleanup, "curl_share_cleanup");
        bind(f.multi_init, "curl_multi_init");
        bind(f.multi_cleanup, "curl_multi_cleanup");
        bind(f.multi_add_handle, "curl_multi_add_handle");
        bind(f.multi_remove_handle, "curl_multi_remove_handle");
        bind(f.multi_perform, "curl_multi_perform");
        bind(f.multi_poll, "curl_multi_poll");
        bind(f.multi_wakeup, "curl_multi_wakeup");
        bind(f.multi_info_read, "curl_multi_info_read");
        bind(f.url, "curl_url");
        bind(f.url_set, "curl_url_set");
        bind(f.url_get, "curl_url_get");
        bind(f.url_cleanup, "curl_url_cleanup");
        // bOpen is still false here, so OpenCurl withholds a table that has gaps.
        if (!bAll)
            return;
        // Has to precede the other curl calls, which is why it runs before bOpen is set.
        if (const CURLcode code = f.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            strError = std::string(kCurlSoname) + ": curl_global_init failed (" + std::to_string(code) + ")";
            return;
        }
        bOpen = true;
    }
};

const OpenedCurl& Opened()
{
    // The language runs this initialisation once even when several threads arrive together; the
    // others wait for it to finish.
    static const OpenedCurl opened;
    return opened;
}

}  // namespace

const CurlLibrary* OpenCurl()
{
    const OpenedCurl& opened = Opened();
    return opened.bOpen ? &opened.functions : nullptr;
}

const std::string& CurlOpenError()
{
    return Opened().strError;
}

const CurlLibrary& Curl()
{
    // Goes through OpenCurl, so the exception means that opening failed, and its text carries the
    // loader's reason.
    const CurlLibrary* curl = OpenCurl();
    if (curl == nullptr)
        throw std::logic_error("libcurl used before it was opened: " + CurlOpenError());
    return *curl;
}

}  // namespace jizdomat
