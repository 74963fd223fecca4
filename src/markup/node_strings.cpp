#include "markup/node_strings.h"

#include <atomic>
#include <mutex>
#include <new>

#include "markup/node_arena.h"
#include "markup/node_tree.h"

namespace qv {

namespace {

// The kept tag names: an open-addressing table that only grows, read without a lock (a slot, once
// set, never changes) and written under one. Bounded, so that texts with ever new names cannot
// make it grow without end: names beyond these limits are copied per node instead.
constexpr size_t kSlots = 4096;
constexpr size_t kMostNames = kSlots / 2;
constexpr size_t kLongestName = 64;

struct TKeptNames {
  std::atomic<const String*> Slots[kSlots] = {};
  std::mutex Lock;
  size_t Count = 0;
  // Set once Count has reached kMostNames.
  std::atomic<bool> Full{false};
};

TKeptNames& KeptNames() {
  // Never destroyed: nodes freed at the process's end may still point at its names.
  static TKeptNames* names = new TKeptNames();
  return *names;
}

}  // namespace

const String* InternedTagName(StringView Name, uint32_t LoweredHash) {
  if (Name.empty() || Name.size() > kLongestName) return nullptr;
  TKeptNames& t = KeptNames();
  // Names that differ only in ASCII case share a hash, and so where their search begins.
  size_t i = LoweredHash & (kSlots - 1);
  for (;; i = (i + 1) & (kSlots - 1)) {
    const String* s = t.Slots[i].load(std::memory_order_acquire);
    if (!s) break;
    if (*s == Name) return s;
  }
  if (t.Full.load(std::memory_order_relaxed)) return nullptr;
  std::lock_guard<std::mutex> hold(t.Lock);
  // Another thread may have filled this slot (or one after it) meanwhile.
  for (;; i = (i + 1) & (kSlots - 1)) {
    const String* s = t.Slots[i].load(std::memory_order_acquire);
    if (!s) break;
    if (*s == Name) return s;
  }
  if (t.Count >= kMostNames) return nullptr;
  const String* made = new String(Name);
  if (++t.Count == kMostNames) t.Full.store(true, std::memory_order_relaxed);
  t.Slots[i].store(made, std::memory_order_release);
  return made;
}

void THtNodeTag::Assign(StringView S, uint32_t LoweredHash) {
  if (S.empty()) {
    Release();
  } else if (const String* kept = InternedTagName(S, LoweredHash)) {
    SetKept(kept);
  } else {
    SetCopy(S);
  }
}

void THtNodeTag::SetCopy(StringView S) {
  if (FRep & 1) {
    reinterpret_cast<String*>(FRep & ~uintptr_t(1))->assign(S);
  } else {
    String* own = new String(S);
    FRep = reinterpret_cast<uintptr_t>(own) | 1;
  }
}

void THtNodeTag::Assign(StringView S) { Assign(S, S.empty() ? 0 : TagHash(S)); }

void THtNodeText::Set(StringView S, THtNodeArena* Arena) {
  if (FRep || !Arena) {
    *this = S;
  } else if (!S.empty()) {
    void* at = Arena->TakeStorage(sizeof(String));
    FRep = reinterpret_cast<uintptr_t>(::new (at) String(S)) | 1;
  }
}

void THtNodeText::Append(StringView S, THtNodeArena* Arena) {
  if (FRep || !Arena) *this += S;
  else Set(S, Arena);
}

}  // namespace qv
