// The transfer library (libcurl), opened by name the first time a request is made, so that the
// programs that never load anything from the network do not load it (nor what it needs) at
// start. Only the few calls the HTTP client makes are looked up.
#pragma once

#include <curl/curl.h>

namespace rtl {

struct TCurlLibrary {
  CURL* (*EasyInit)();
  void (*EasyCleanup)(CURL*);
  void (*EasyReset)(CURL*);
  CURLcode (*EasySetopt)(CURL*, CURLoption, ...);
  CURLcode (*EasyPerform)(CURL*);
  CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...);
  const char* (*EasyStrerror)(CURLcode);
  curl_slist* (*SlistAppend)(curl_slist*, const char*);
  void (*SlistFreeAll)(curl_slist*);
};

// The soname that is opened.
inline constexpr const char* SCurlLibraryName = "libcurl.so.4";

// The library, initialised once (thread-safe); null when it cannot be opened or lacks one of the
// calls. The answer is kept for the life of the process.
const TCurlLibrary* CurlLibrary();

}  // namespace rtl
