#include "markup/html_entities.h"

#include <vector>

#include "foundation/robin_hood_dictionary.h"

namespace qv {

namespace {

struct TRawEntity {
  const char16_t* Name;
  uint32_t Value;
};

const TRawEntity kRawEntities[] = {
#include "markup/html_entity_table.inc"
};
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
bool WrittenAsItself(uint32_t cp) {
  return cp <= 591 || (cp >= 880 && cp <= 1279) || (cp >= 1328 && cp <= 1871) || (cp >= 8192 && cp <= 8351);
}

}  // namespace

std::span<const THtmlEntity> HtmlEntityTable() { return EntityTable(); }

struct THtEntityDictionary::TImpl {
  THtPointerDictionary Dict{HtmlEntityCount, FieldOffset(&THtmlEntity::Name), &HashCharsKey};
};

THtEntityDictionary::THtEntityDictionary() : FImpl(std::make_unique<TImpl>()) {
  for (const THtmlEntity& e : EntityTable())
    FImpl->Dict.AddWithHash(HashCharsKey(e.Name.data(), int32_t(e.Name.size())), e.Name,
                            const_cast<THtmlEntity*>(&e));
}

THtEntityDictionary::~THtEntityDictionary() = default;

uint32_t THtEntityDictionary::FindEntity(const Char* p, int32_t CharCount) const {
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
    if (WrittenAsItself(e.Value)) continue;
    if (FImpl->Dict.IndexOf(int32_t(e.Value)) >= 0) continue;  // the first entry wins
    FImpl->Dict.Add(int32_t(e.Value), const_cast<THtmlEntity*>(&e));
  }
}

THtEntityReverseDictionary::~THtEntityReverseDictionary() = default;

PHtmlEntity THtEntityReverseDictionary::FindEntity(Char c) const {
  int32_t slot = FImpl->Dict.IndexOf(int32_t(c));
  return slot < 0 ? nullptr : static_cast<PHtmlEntity>(FImpl->Dict.Values(slot));
}

int32_t THtEntityReverseDictionary::Count() const { return FImpl->Dict.Count(); }

const THtEntityDictionary& EntityDictionary() {
  static const THtEntityDictionary dict;
  return dict;
}

const THtEntityReverseDictionary& EntityReverseDictionary() {
  static const THtEntityReverseDictionary dict;
  return dict;
}

}  // namespace qv
