/*
 * Finds and stores parsed sheets in one map, holding FLock for the whole of each call, so that
 * another thread cannot come between a lookup and the insert that follows it.
 */
#include "layout/self_styles.h"

namespace qv {

TCSSStyleSheet* TSelfStyles::AddSS(const String& Key, std::unique_ptr<TCSSStyleSheet>& StyleSheet) {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FSheets.find(Key);
  if (it != FSheets.end()) {
    StyleSheet.reset();
    return it->second.get();
  }
  // The lookup comes first, so a full dictionary still answers the texts it holds.
  if (!StyleSheet || FSheets.size() >= FMaxSheets) return nullptr;
  StyleSheet->Key = Key;
  TCSSStyleSheet* stored = StyleSheet.get();
  FSheets.emplace(Key, std::move(StyleSheet));
  return stored;
}

bool TSelfStyles::FindSS(const String& Key, TCSSStyleSheet*& StyleSheet) const {
  std::lock_guard<std::mutex> guard(FLock);
  auto it = FSheets.find(Key);
  StyleSheet = it == FSheets.end() ? nullptr : it->second.get();
  return StyleSheet != nullptr;
}

size_t TSelfStyles::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSheets.size();
}

TSelfStyles& InlineStyleSheets() {
  static TSelfStyles sheets;
  return sheets;
}

}  // namespace qv
