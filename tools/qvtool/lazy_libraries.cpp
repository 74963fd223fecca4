// The binder of the stubs that lazy_stubs.py writes (see there): qvtool opens the toolkit and the
// web client only when a command first calls into them, so that the commands that only read and
// print start as fast as a small tool. A library that cannot be opened, or lacks a function it
// had at build time, ends the process with a message (as the dynamic loader would have at start).
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
extern void* qv_lazy_slots[];
extern const uint32_t qv_lazy_count;
extern const uint8_t qv_lazy_library[];
extern const char qv_lazy_names[];
extern const char qv_lazy_sonames[];
void* qv_lazy_resolve(uint32_t Index);
}

namespace {

struct TLazyTables {
  std::vector<const char*> Names;
  std::vector<const char*> Sonames;
  std::vector<void*> Handles;
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// The name of each function and the soname of each library, found once in the packed strings.
TLazyTables& Tables() {
  static TLazyTables* tables = [] {
    auto* t = new TLazyTables();
    const char* p = qv_lazy_names;
    for (uint32_t i = 0; i < qv_lazy_count; ++i, p += std::strlen(p) + 1) t->Names.push_back(p);
    for (p = qv_lazy_sonames; *p; p += std::strlen(p) + 1) t->Sonames.push_back(p);
    t->Handles.assign(t->Sonames.size(), nullptr);
    return t;
  }();
  return *tables;
}

[[noreturn]] void Fail(const char* What, const char* Name) {
  const char* e = dlerror();
  std::fprintf(stderr, "qvtool: %s %s: %s\n", What, Name, e ? e : "not found");
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void* qv_lazy_resolve(uint32_t Index) {
  std::lock_guard<std::mutex> guard(Lock());
  TLazyTables& t = Tables();
  if (Index >= qv_lazy_count) std::abort();
  const uint8_t lib = qv_lazy_library[Index];
  if (!t.Handles[lib]) {
    // Global, so that the libraries opened later (the toolkit's modules) find the same symbols.
    t.Handles[lib] = dlopen(t.Sonames[lib], RTLD_NOW | RTLD_GLOBAL);
    if (!t.Handles[lib]) Fail("cannot load", t.Sonames[lib]);
  }
  void* f = dlsym(t.Handles[lib], t.Names[Index]);
  if (!f) Fail("cannot find", t.Names[Index]);
  __atomic_store_n(&qv_lazy_slots[Index], f, __ATOMIC_RELEASE);
  return f;
}
