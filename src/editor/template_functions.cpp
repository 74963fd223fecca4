// The process-wide registry of template function names.
#include "editor/template_functions.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace qv {

namespace {

// Lock guards both containers. A slot is an index into Names, and every value in Slots is such an
// index; nothing is ever removed, so a slot once given out stays valid.
struct TNames {
  mutable std::mutex Lock;
  std::vector<String> Names;                  // by slot, as last entered
  std::unordered_map<String, int32_t> Slots;  // lower-cased name -> slot
};

// The static is built on the first call, so a name registered while other globals are still being
// initialised finds it ready.
TNames& Store() {
  static TNames s;
  return s;
}

std::atomic<bool> Exists{false};
THtTemplateFunctionRegistry TheRegistry;

}  // namespace

int32_t THtTemplateFunctionRegistry::IndexOf(const String& Name) const {
  TNames& s = Store();
  const String key = rtl::LowerCase(Name);
  std::lock_guard<std::mutex> g(s.Lock);
  auto it = s.Slots.find(key);
  return it == s.Slots.end() ? -1 : it->second;
}

// The lock is held for one call only, so a name entered between two calls is still reached. With
// two names, Pos runs 0, 1, 2 and the third call answers False, leaving Pos at 2.
bool THtTemplateFunctionRegistry::GetNext(int32_t& Pos, String& Name) const {
  TNames& s = Store();
  std::lock_guard<std::mutex> g(s.Lock);
  if (Pos < 0) Pos = 0;
  if (size_t(Pos) >= s.Names.size()) return false;
  Name = s.Names[size_t(Pos)];
  ++Pos;
  return true;
}

int32_t THtTemplateFunctionRegistry::Count() const {
  TNames& s = Store();
  std::lock_guard<std::mutex> g(s.Lock);
  return int32_t(s.Names.size());
}

std::vector<String> THtTemplateFunctionRegistry::Names() const {
  TNames& s = Store();
  std::lock_guard<std::mutex> g(s.Lock);
  return s.Names;
}

THtTemplateFunctionRegistry* TemplateFunctionRegistry() {
  return Exists.load(std::memory_order_acquire) ? &TheRegistry : nullptr;
}

void RegisterTemplateFunctionName(const String& Name) {
  if (Name.empty()) return;
  TNames& s = Store();
  {
    std::lock_guard<std::mutex> g(s.Lock);
    const String key = rtl::LowerCase(Name);
    auto it = s.Slots.find(key);
    if (it == s.Slots.end()) {
      // The size before the push is the new slot: with two names present, the third gets slot 2.
      s.Slots.emplace(key, int32_t(s.Names.size()));
      s.Names.push_back(Name);
    } else {
      s.Names[size_t(it->second)] = Name;
    }
  }
  Exists.store(true, std::memory_order_release);
}

}  // namespace qv
