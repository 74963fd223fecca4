// The first call of a function of a library that the program loads on first use ends here (through
// the entry points that lazy_stubs.cmake writes): the library is opened, the function looked up in
// it and its address kept in the entry's slot, so later calls jump there straight away.
//
// Commands that draw nothing (a metafile as SVG, a document's text, an XML tree) so never map the
// drawing libraries, the text stack or the cipher library, which take most of a short run's time.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

extern "C" {
// The tables of the generated entry points.
extern void* qv_lazy_slots[];
extern const uint32_t qv_lazy_symbol_count;
extern const uint32_t qv_lazy_library_count;
extern const uint32_t qv_lazy_name_offsets[];
extern const uint32_t qv_lazy_library_offsets[];
extern const uint8_t qv_lazy_symbol_library[];
extern const char qv_lazy_names[];
extern const char qv_lazy_library_names[];

void* qv_lazy_resolve(uint32_t index);
}

namespace {

// Constant-initialised: nothing runs before main. Recursive, because a library's own start-up
// code may call into another lazily loaded library of the program.
pthread_mutex_t g_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
constexpr uint32_t kMaxLibraries = 64;
void* g_handles[kMaxLibraries];

// Written with write(2) only: the failing call may come from anywhere, stdio's state included.
void WriteText(const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t w = ::write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

[[noreturn]] void Fail(const char* what, const char* name, const char* detail) {
  WriteText("qvtool: ");
  WriteText(what);
  WriteText(name);
  if (detail) {
    WriteText(": ");
    WriteText(detail);
  }
  WriteText("\n");
  // The status the dynamic loader gives a program whose library is missing.
  ::_exit(127);
}

}  // namespace

void* qv_lazy_resolve(uint32_t index) {
  if (index >= qv_lazy_symbol_count) Fail("bad lazy entry", "", nullptr);
  pthread_mutex_lock(&g_lock);
  void* fn = __atomic_load_n(&qv_lazy_slots[index], __ATOMIC_ACQUIRE);
  if (!fn) {
    const uint32_t lib = qv_lazy_symbol_library[index];
    if (lib >= qv_lazy_library_count || lib >= kMaxLibraries) Fail("bad lazy library", "", nullptr);
    const char* soname = qv_lazy_library_names + qv_lazy_library_offsets[lib];
    if (!g_handles[lib]) {
      // Global, as if the program had named the library at start: libraries that open modules
      // of their own find its symbols as they would then.
      void* h = ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
      if (!h) Fail("cannot load ", soname, ::dlerror());
      g_handles[lib] = h;
    }
    const char* name = qv_lazy_names + qv_lazy_name_offsets[index];
    // Looked up in that library and what it needs, never in the program, whose entry point of the
    // same name would answer.
    fn = ::dlsym(g_handles[lib], name);
    if (!fn) Fail("no function ", name, soname);
    __atomic_store_n(&qv_lazy_slots[index], fn, __ATOMIC_RELEASE);
  }
  pthread_mutex_unlock(&g_lock);
  return fn;
}
