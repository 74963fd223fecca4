/*
 * Looks up HTML entities in both directions from one raw table. Names are resolved to code points
 * by a hash dictionary over a run-time copy of the table. For the way back there are two
 * structures with the same exclusions and the same rule that the first entry wins: a sorted array
 * made at compile time, searched by WrittenEntityName, and a dictionary keyed by code point. Both
 * dictionaries store pointers into the run-time copy, which therefore must not change once built.
 */
#include "markup/html_entities.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/robin_hood_dictionary.h"

namespace qv {

namespace {

struct TRawEntity {
  const char16_t* Name;
  uint32_t Value;
};

constexpr TRawEntity kRawEntities[] = {
#include "markup/html_entity_table.inc"
};
// Keeps HtmlEntityCount, which also sizes both dictionaries, in step with the included rows.
static_assert(std::size(kRawEntities) == size_t(HtmlEntityCount));

const std::vector<THtmlEntity>& EntityTable() {
  static const std::vector<THtmlEntity> table = [] {
    std::vector<THtmlEntity> t;
    t.reserve(std::size(kRawEntities));
    for (const TRawEntity& e : kRawEntities) t.push_back(THtmlEntity{String(e.Name), e.Value});
    return t;
  }();
  return table;
}

int32_t HashCharsKey(const Char* P, int32_t Len) { return int32_t(HashChars(P, Len)); }

// Code points the HTML writer emits as themselves, never as named references.
constexpr bool WrittenAsItself(uint32_t cp) {
  // For example 233 (U+00E9) and 8212 (U+2014) stay as they are, while 8364 (U+20AC) lies just
  // past the last range and may be written by name.
  return cp <= 591 || (cp >= 880 && cp <= 1279) || (cp >= 1328 && cp <= 1871) || (cp >= 8192 && cp <= 8351);
}

// The names the writer may write, by 16-bit code point: for each code point the first entry of
// the table, sorted by code point when the program is compiled, so escaping text builds nothing.
struct TEntityName {
  // Sixteen bits suffice because MayBeWritten rejects larger code points before the value is
  // narrowed.
  uint16_t Value;
  uint16_t Index;  // into kRawEntities
  uint8_t Length;
};

constexpr bool MayBeWritten(uint32_t v) { return v <= 0xFFFF && !WrittenAsItself(v); }

// An array size must be a constant, so the entries are counted in one pass and filled in by
// another; both passes must use the same test.
constexpr size_t kCandidateCount = [] {
  size_t n = 0;
  for (const TRawEntity& e : kRawEntities) n += MayBeWritten(e.Value);
  return n;
}();

// Every entry that may be written, by code point and then by table order.
constexpr auto kCandidates = [] {
  std::array<TEntityName, kCandidateCount> names{};
  size_t n = 0;
  for (size_t i = 0; i < std::size(kRawEntities); ++i) {
    if (!MayBeWritten(kRawEntities[i].Value)) continue;
    // The length is kept in 8 bits, so a name must not exceed 255 units.
    uint8_t len = 0;
    while (kRawEntities[i].Name[len]) ++len;
    names[n++] = TEntityName{uint16_t(kRawEntities[i].Value), uint16_t(i), len};
  }
  // std::sort does not keep the order of equal elements, so the index breaks ties; without it the
  // choice of the first table entry would not be assured.
  std::sort(names.begin(), names.end(), [](const TEntityName& a, const TEntityName& b) {
    return a.Value != b.Value ? a.Value < b.Value : a.Index < b.Index;
  });
  return names;
}();

constexpr size_t kWrittenCount = [] {
  size_t n = 0;
  // Equal code points are adjacent after sorting, so comparing with the previous element counts
  // each one once.
  for (size_t i = 0; i < kCandidates.size(); ++i) n += i == 0 || kCandidates[i].Value != kCandidates[i - 1].Value;
  return n;
}();

// The first entry of each code point.
constexpr auto kWrittenNames = [] {
  std::array<TEntityName, kWrittenCount> names{};
  size_t n = 0;
  for (size_t i = 0; i < kCandidates.size(); ++i)
    if (i == 0 || kCandidates[i].Value != kCandidates[i - 1].Value) names[n++] = kCandidates[i];
  return names;
}();

}  // namespace

std::span<const THtmlEntity> HtmlEntityTable() { return EntityTable(); }

StringView WrittenEntityName(Char c) {
  const auto it = std::lower_bound(kWrittenNames.begin(), kWrittenNames.end(), c,
                                   [](const TEntityName& e, Char v) { return e.Value < v; });
  // lower_bound stops at the first code point not below c, which may be a larger one, hence the
  // equality test. The returned view points into a literal and stays valid for the whole run.
  if (it == kWrittenNames.end() || it->Value != c) return StringView();
  return StringView(kRawEntities[it->Index].Name, it->Length);
}

struct THtEntityDictionary::TImpl {
  THtPointerDictionary Dict{HtmlEntityCount, FieldOffset(&THtmlEntity::Name), &HashCharsKey};
};

THtEntityDictionary::THtEntityDictionary() : FImpl(std::make_unique<TImpl>()) {
  for (const THtmlEntity& e : EntityTable())
    FImpl->Dict.AddWithHash(HashCharsKey(e.Name.data(), int32_t(e.Name.size())), e.Name,
                            const_cast<THtmlEntity*>(&e));
}

// Defaulted here, where TImpl is complete, as the unique_ptr needs to delete it.
THtEntityDictionary::~THtEntityDictionary() = default;

uint32_t THtEntityDictionary::FindEntity(const Char* p, int32_t CharCount) const {
  // 0 stands for "no such entity", also for an empty or negative length.
  if (CharCount <= 0) return 0;
  void* v = nullptr;
  if (!FImpl->Dict.TryGetValuePChar(p, CharCount, v)) return 0;
  return static_cast<const THtmlEntity*>(v)->Value;
}

struct THtEntityReverseDictionary::TImpl {
  THtIdPointerDictionary Dict{HtmlEntityCount};
};

THtEntityReverseDictionary::THtEntityReverseDictionary() : FImpl(std::make_unique<TImpl>()) {
  for (const THtmlEntity& e : EntityTable()) {
    // Uses the same exclusions as kWrittenNames but keeps code points above U+FFFF, so Count
    // includes them.
    if (WrittenAsItself(e.Value)) continue;
    if (FImpl->Dict.IndexOf(int32_t(e.Value)) >= 0) continue;  // the first entry wins
    FImpl->Dict.Add(int32_t(e.Value), const_cast<THtmlEntity*>(&e));
  }
}

THtEntityReverseDictionary::~THtEntityReverseDictionary() = default;

PHtmlEntity THtEntityReverseDictionary::FindEntity(Char c) const {
  int32_t slot = FImpl->Dict.IndexOf(int32_t(c));
  // The entry belongs to the shared table; callers must not free it.
  return slot < 0 ? nullptr : static_cast<PHtmlEntity>(FImpl->Dict.Values(slot));
}

int32_t THtEntityReverseDictionary::Count() const { return FImpl->Dict.Count(); }

const THtEntityDictionary& EntityDictionary() {
  // The constructor finishes the entity table first, so at exit the table outlives the dictionary
  // that points into it.
  static const THtEntityDictionary dict;
  return dict;
}

const THtEntityReverseDictionary& EntityReverseDictionary() {
  static const THtEntityReverseDictionary dict;
  return dict;
}

}  // namespace qv
