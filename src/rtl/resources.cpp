#include "rtl/resources.h"

#include <mutex>
#include <vector>

#include "rtl/exceptions.h"

namespace rtl {

namespace {

// The tables registered by the generated sources. Registration runs during static
// initialisation, so the registry is built on first use rather than being a global itself.
struct Registry {
  std::mutex Lock;
  std::vector<const ResourceEntry*> Entries;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

const ResourceEntry& RequireResource(std::string_view name) {
  const ResourceEntry* e = FindResource(name);
  if (e == nullptr) throw EResNotFound(u"Resource " + UTF8ToUTF16(name) + u" not found");
  return *e;
}

}  // namespace

ResourceRegistrar::ResourceRegistrar(const ResourceEntry* entries, size_t count) {
  if (entries == nullptr) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (size_t i = 0; i < count; ++i)
    if (entries[i].Name != nullptr) r.Entries.push_back(&entries[i]);
}

const ResourceEntry* FindResource(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // The first registration of a name wins.
  for (const ResourceEntry* e : r.Entries)
    if (SameAsciiName(e->Name, name)) return e;
  return nullptr;
}

bool ResourceExists(std::string_view name) { return FindResource(name) != nullptr; }

TResourceStream::TResourceStream(std::string_view name)
    : TPointerStream(RequireResource(name).Data, int64_t(RequireResource(name).Size)) {}

}  // namespace rtl
