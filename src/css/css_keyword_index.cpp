#include "css/css_keyword_index.h"

#include <algorithm>

namespace qv {

TCSSKeywordIndex::TCSSKeywordIndex(const rtl::TEnumNames& Names, StringView Prefix)
    : FNames(&Names), FPrefix(Prefix) {
  for (int32_t i = 0; i < Names.Count; ++i) {
    if (!Names.Names[i]) continue;
    StringView name(Names.Names[i]);
    if (name.size() < Prefix.size() || !rtl::SameText(name.substr(0, Prefix.size()), Prefix))
      continue;
    String key = rtl::AsciiLowerCase(name.substr(Prefix.size()));
    // A keyword's hyphens are left out before comparing, so a member with one in the rest of
    // its name is never found.
    if (key.find(u'-') != String::npos) continue;
    FMaxKey = std::max(FMaxKey, key.size());
    FEntries.push_back({std::move(key), i});
  }
  // Stable: of several members with one key the first (lowest ordinal) comes first.
  std::stable_sort(FEntries.begin(), FEntries.end(),
                   [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
}

int32_t TCSSKeywordIndex::Find(StringView Keyword) const {
  constexpr size_t kBuffer = 64;
  Char buffer[kBuffer];
  String longKey;
  Char* key = buffer;
  if (Keyword.size() > kBuffer) {
    longKey.resize(Keyword.size());
    key = longKey.data();
  }
  size_t n = 0;
  for (Char c : Keyword) {
    if (c == u'-') continue;
    if (n == FMaxKey) return -1;  // longer than every member
    key[n++] = rtl::AsciiLower(c);
  }
  StringView k(key, n);
  auto it = std::lower_bound(FEntries.begin(), FEntries.end(), k,
                             [](const TEntry& e, StringView v) { return StringView(e.Key) < v; });
  return it != FEntries.end() && it->Key == k ? it->Ordinal : -1;
}

}  // namespace qv
