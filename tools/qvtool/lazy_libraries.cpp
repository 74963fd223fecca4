// Binding of the functions of libraries loaded on first use (see lazy_libraries.cmake): the
// first call of such a function loads its library and fills the function's slot.
#ifdef QV_LAZY_LIBRARIES

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
__attribute__((visibility("hidden"))) extern const char* const qv_lazy_names[];
__attribute__((visibility("hidden"))) extern const uint8_t qv_lazy_library[];
__attribute__((visibility("hidden"))) extern const char* const qv_lazy_sonames[];
__attribute__((visibility("hidden"))) extern const uint32_t qv_lazy_count;
__attribute__((visibility("hidden"))) extern const uint32_t qv_lazy_libraries;
__attribute__((visibility("hidden"))) extern void* qv_lazy_slots[];
__attribute__((visibility("hidden"))) void* qv_lazy_bind(uint32_t Index);
}

namespace {

constexpr uint32_t MaxLibraries = 8;

[[noreturn]] void Fail(const char* What, const char* Name) {
  const char* e = dlerror();
  std::fprintf(stderr, "qvtool: %s %s%s%s\n", What, Name, e ? ": " : "", e ? e : "");
  std::abort();
}

void* Library(uint32_t L) {
  static std::once_flag Once[MaxLibraries];
  static void* Handles[MaxLibraries];
  if (L >= qv_lazy_libraries || L >= MaxLibraries) Fail("no library for entry", "");
  // Global, as when linked: modules the library loads later look its symbols up there.
  std::call_once(Once[L], [L] { Handles[L] = dlopen(qv_lazy_sonames[L], RTLD_NOW | RTLD_GLOBAL); });
  if (!Handles[L]) Fail("cannot load", qv_lazy_sonames[L]);
  return Handles[L];
}

}  // namespace

void* qv_lazy_bind(uint32_t Index) {
  if (Index >= qv_lazy_count) Fail("no entry", "");
  void* F = dlsym(Library(qv_lazy_library[Index]), qv_lazy_names[Index]);
  if (!F) Fail("cannot find", qv_lazy_names[Index]);
  // Threads binding the same entry at once store the same address.
  __atomic_store_n(&qv_lazy_slots[Index], F, __ATOMIC_RELEASE);
  return F;
}

#endif
