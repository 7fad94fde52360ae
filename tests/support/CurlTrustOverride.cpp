// The test program's own trust for the local HTTPS servers its tests start. libcurl reads no
// environment variable for its certificate authorities and JUCE offers no option for them, so
// this program puts its own curl_easy_setopt in front of libcurl's: while the variable
// HARMOLUX_TEST_CA_FILE names a file, every request trusts exactly the authorities in that file.
// The shipped program never contains this file.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>

extern "C" CURLcode curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    using SetOption = CURLcode (*) (CURL*, CURLoption, ...);
    static const auto libcurlSetOption = reinterpret_cast<SetOption> (::dlsym (RTLD_NEXT, "curl_easy_setopt"));

    if (libcurlSetOption == nullptr)
        return CURLE_FAILED_INIT;

    // Every option takes one argument of pointer size (a long, a pointer or a curl_off_t).
    va_list args;
    va_start (args, option);
    void* value = va_arg (args, void*);
    va_end (args);

    // Each request sets its address first; the trust goes with it.
    if (option == CURLOPT_URL)
    {
        if (const char* caFile = std::getenv ("HARMOLUX_TEST_CA_FILE"); caFile != nullptr && *caFile != 0)
        {
            libcurlSetOption (handle, CURLOPT_CAINFO, caFile);
            libcurlSetOption (handle, CURLOPT_CAPATH, static_cast<const char*> (nullptr));
        }
    }

    return libcurlSetOption (handle, option, value);
}
