#include "rtl/http/curl_library.h"

#include <dlfcn.h>

namespace rtl {

namespace {

template <typename F>
bool Find(void* Handle, const char* Name, F& Out) {
  Out = reinterpret_cast<F>(dlsym(Handle, Name));
  return Out != nullptr;
}

const TCurlLibrary* Load() {
  // Never closed: transfers may run until the process ends.
  void* h = dlopen(SCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
  static TCurlLibrary lib;
  CURLcode (*globalInit)(long) = nullptr;
  const bool found = Find(h, "curl_global_init", globalInit) && Find(h, "curl_easy_init", lib.EasyInit) &&
                     Find(h, "curl_easy_cleanup", lib.EasyCleanup) && Find(h, "curl_easy_reset", lib.EasyReset) &&
                     Find(h, "curl_easy_setopt", lib.EasySetopt) && Find(h, "curl_easy_perform", lib.EasyPerform) &&
                     Find(h, "curl_easy_getinfo", lib.EasyGetinfo) &&
                     Find(h, "curl_easy_strerror", lib.EasyStrerror) &&
                     Find(h, "curl_slist_append", lib.SlistAppend) &&
                     Find(h, "curl_slist_free_all", lib.SlistFreeAll);
  if (!found || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &lib;
}

}  // namespace

const TCurlLibrary* CurlLibrary() {
  static const TCurlLibrary* lib = Load();
  return lib;
}

}  // namespace rtl
