// Character maps: sorted code ranges with a direct table for the first 256 codes, the byte
// decoders, and the ambiguity tests; and the base font's text width.
#include "canvas/cmap.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace qv {

namespace {

constexpr uint32_t kLastLimit = 65535;   // the code limit when a caller passes LastChar 0
constexpr uint64_t kMaxValue = 0xFFFFF;  // mapped values above this are not compared

// Appends the UTF-16 form of the code point u; beyond the Unicode range a replacement mark.
inline void AppendCodePoint(String& s, uint32_t u) {
  if (u <= 0xFFFF) {
    s.push_back(Char(u));
  } else if (u <= 0x10FFFF) {
    s.push_back(Char(0xD800 + (((u - 0x10000) >> 10) & 0x3FF)));
    s.push_back(Char(0xDC00 + (u & 0x3FF)));
  } else {
    s.push_back(Char(0xFFFD));
  }
}

// The mapped values of a range as a closed interval, clipped to the compared values;
// false when nothing of it remains.
inline bool ValueInterval(const THtCMapRec& r, uint64_t& lo, uint64_t& hi) {
  if (r.CEnd < r.CStart) return false;
  lo = r.CBase;
  hi = uint64_t(r.CBase) + (r.CEnd - r.CStart);
  if (lo > kMaxValue) return false;
  hi = std::min(hi, kMaxValue);
  return true;
}

inline bool SharedValueAllowed(uint64_t v) { return v == 0x2022 || v == 0x7E || v == 0x20; }

// A small Fenwick tree counting items by position.
class TCountTree {
 public:
  explicit TCountTree(size_t n) : FTree(n + 1, 0) {}
  void Add(size_t i, int32_t d) {
    for (++i; i < FTree.size(); i += i & (~i + 1)) FTree[i] += d;
  }
  // Number of items at positions below i.
  int32_t Below(size_t i) const {
    int32_t s = 0;
    for (; i > 0; i -= i & (~i + 1)) s += FTree[i];
    return s;
  }

 private:
  std::vector<int32_t> FTree;
};

}  // namespace

THtCMap::THtCMap() { std::fill(std::begin(FMap), std::end(FMap), -1); }

void THtCMap::AddRec(uint32_t AStartChar, uint32_t AEndChar, int32_t ACIDBase, const String& ALigature,
                     const String& AName) {
  THtCMapRec r;
  r.CStart = AStartChar;
  r.CEnd = AEndChar;
  r.CBase = uint32_t(ACIDBase);
  r.Name = AName;
  r.Ligature = ALigature;
  FList.push_back(std::move(r));
}

PCMAPRec THtCMap::InsertRec(uint32_t AStartChar, uint32_t AEndChar, int32_t ACIDBase, const String& ALigature,
                            const String& AName) {
  // Before the first range whose end is not below the new start.
  size_t lo = 0, hi = FList.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (FList[mid].CEnd < AStartChar)
      lo = mid + 1;
    else
      hi = mid;
  }
  THtCMapRec r;
  r.CStart = AStartChar;
  r.CEnd = AEndChar;
  r.CBase = uint32_t(ACIDBase);
  r.Name = AName;
  r.Ligature = ALigature;
  auto it = FList.insert(FList.begin() + ptrdiff_t(lo), std::move(r));
  // The direct table holds indexes that the insert has shifted: lookups search the list
  // until the next Sort rebuilds it.
  FMapLow = 0;
  FMapHi = 0;
  return &*it;
}

void THtCMap::Sort() {
  std::sort(FList.begin(), FList.end(),
            [](const THtCMapRec& a, const THtCMapRec& b) { return a.CStart < b.CStart; });
  FMapLow = 0;
  FMapHi = 0;
  if (FList.empty()) return;
  std::fill(std::begin(FMap), std::end(FMap), -1);
  FMapLow = FList[0].CStart;
  const uint64_t low = FMapLow;
  for (size_t i = 0; i < FList.size(); ++i) {
    const THtCMapRec& r = FList[i];
    if (uint64_t(r.CStart) > low + 255) break;
    const uint64_t last = std::min<uint64_t>(r.CEnd, low + 255);
    for (uint64_t c = r.CStart; c <= last; ++c) {
      FMap[c - low] = int32_t(i);
      FMapHi = uint32_t(c + 1);  // 0 after the very last code: the table then covers nothing
    }
  }
}

void THtCMap::Clear() {
  FList.clear();
  FMapLow = 0;
  FMapHi = 0;
}

const THtCMapRec* THtCMap::Find(uint32_t C) const {
  if (C < FMapLow) return nullptr;
  if (C < FMapHi) {
    const int32_t i = FMap[C - FMapLow];
    return i < 0 ? nullptr : &FList[size_t(i)];
  }
  size_t lo = 0, hi = FList.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const THtCMapRec& r = FList[mid];
    if (r.CStart <= C && C <= r.CEnd) return &r;
    if (r.CEnd < C)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

PCMAPRec THtCMap::Find(uint32_t C) {
  return const_cast<PCMAPRec>(static_cast<const THtCMap*>(this)->Find(C));
}

uint32_t THtCMap::Decode(uint32_t c) const {
  if (const THtCMapRec* r = Find(c)) return r->CBase + (c - r->CStart);
  return IsIdentity ? c : 0;
}

namespace {

template <typename NextCode>
String DecodeCodes(const THtCMap& map, size_t codes, NextCode next) {
  String s;
  s.reserve(codes);
  for (size_t i = 0; i < codes; ++i) {
    const uint32_t code = next(i);
    if (const THtCMapRec* r = map.Find(code)) {
      if (!r->Ligature.empty())
        s += r->Ligature;
      else
        AppendCodePoint(s, r->CBase + (code - r->CStart));
    } else {
      s.push_back(Char((code + uint32_t(map.CIDShift)) & 0xFFFF));
    }
  }
  return s;
}

}  // namespace

String THtCMap::DecodeBytes(const TBytes& B) const {
  const size_t n = B.size();
  return DecodeCodes(*this, (n + 1) / 2, [&B, n](size_t i) -> uint32_t {
    const size_t k = 2 * i;
    return k + 1 < n ? (uint32_t(B[k]) << 8) | B[k + 1] : B[k];
  });
}

String THtCMap::DecodeANSIBytes(const TBytes& B) const {
  return DecodeCodes(*this, B.size(), [&B](size_t i) -> uint32_t { return B[i]; });
}

void THtCMap::Assign(const THtCMap& ASource, int32_t LastChar) {
  const uint32_t limit = LastChar == 0 ? kLastLimit : uint32_t(LastChar);
  THtCMAPRecs list;
  for (const THtCMapRec& r : ASource.FList)
    if (LastChar >= 0 ? r.CStart <= limit : false) list.push_back(r);
  FList = std::move(list);
  IsIdentity = ASource.IsIdentity;
  FMapLow = 0;
  FMapHi = 0;
}

bool THtCMap::FindLigature(const String& Liga, int32_t& Index) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].Ligature == Liga) {
      Index = int32_t(i);
      return true;
    }
  return false;
}

bool THtCMap::FindName(const String& Name, int32_t& Index) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].Name == Name) {
      Index = int32_t(i);
      return true;
    }
  return false;
}

bool THtCMap::HasSupplementaryPlane() const {
  return std::any_of(FList.begin(), FList.end(), [](const THtCMapRec& r) { return r.CBase > 0xFFFF; });
}

// Two codes share a value exactly when two value intervals overlap; ranges are compared as
// intervals, so a range of billions of codes costs no more than a short one.
bool THtCMap::Unambiguous(int32_t LastChar) const {
  const int64_t limit = LastChar == 0 ? kLastLimit : LastChar;
  std::vector<std::pair<uint64_t, uint64_t>> iv;
  for (const THtCMapRec& r : FList) {
    uint64_t lo, hi;
    if (int64_t(r.CEnd) > limit || !r.Ligature.empty() || !ValueInterval(r, lo, hi)) continue;
    iv.emplace_back(lo, hi);
  }
  std::sort(iv.begin(), iv.end());
  bool any = false;
  uint64_t maxEnd = 0;
  for (const auto& [lo, hi] : iv) {
    if (any && lo <= maxEnd) {
      // Values [lo, min(hi, maxEnd)] are reached twice; only the shared marks may be.
      const uint64_t e = std::min(hi, maxEnd);
      if (e > lo || !SharedValueAllowed(lo)) return false;
    }
    maxEnd = any ? std::max(maxEnd, hi) : hi;
    any = true;
  }
  return true;
}

// Walked from the last range to the first, a value's first non-empty name is the one every
// later range reaching that value must repeat. With the ranges active at a value ordered by
// walk position, that fails exactly when some range after the first named one carries a
// different name (or none); a sweep over the interval ends tests it at every value.
bool THtCMap::UnambiguousNames() const {
  struct TItem {
    uint64_t lo, hi;
    size_t walk;    // position in the walk (0 = the last range of the list)
    int32_t name;   // 0 for the empty name
  };
  std::vector<TItem> items;
  std::map<String, int32_t> names;
  for (size_t i = FList.size(); i-- > 0;) {
    const THtCMapRec& r = FList[i];
    uint64_t lo, hi;
    if (!r.Ligature.empty() || !ValueInterval(r, lo, hi)) continue;
    int32_t id = 0;
    if (!r.Name.empty()) id = names.emplace(r.Name, int32_t(names.size()) + 1).first->second;
    items.push_back({lo, hi, items.size(), id});
  }
  if (items.size() < 2) return true;
  // Events: starts at lo, ends after hi; at one value all ends are handled before the starts.
  struct TEvent {
    uint64_t at;
    bool start;
    size_t item;
  };
  std::vector<TEvent> ev;
  ev.reserve(items.size() * 2);
  for (size_t i = 0; i < items.size(); ++i) {
    ev.push_back({items[i].lo, true, i});
    ev.push_back({items[i].hi + 1, false, i});
  }
  std::sort(ev.begin(), ev.end(), [](const TEvent& a, const TEvent& b) {
    return a.at != b.at ? a.at < b.at : (a.start < b.start);
  });
  TCountTree unnamed(items.size());  // active ranges without a name, by walk position
  std::set<size_t> named;            // walk positions of active named ranges
  std::unordered_map<int32_t, int32_t> perName;
  int32_t active = 0;
  for (size_t k = 0; k < ev.size();) {
    const uint64_t at = ev[k].at;
    for (; k < ev.size() && ev[k].at == at; ++k) {
      const TItem& it = items[ev[k].item];
      const int32_t d = ev[k].start ? 1 : -1;
      active += d;
      if (it.name == 0) {
        unnamed.Add(it.walk, d);
      } else {
        if (d > 0)
          named.insert(it.walk);
        else
          named.erase(it.walk);
        perName[it.name] += d;
      }
    }
    if (active < 2 || named.empty()) continue;
    const size_t first = *named.begin();
    const int32_t firstName = items[first].name;
    // Active ranges after the first named one whose name differs from it.
    const int32_t others = active - perName[firstName] - unnamed.Below(first);
    if (others > 0) return false;
  }
  return true;
}

int32_t THtCMap::BaseMin() const {
  uint32_t m = 65535;
  for (const THtCMapRec& r : FList) m = std::min(m, r.CBase);
  return int32_t(m);
}

int64_t THtCMap::CIDCount() const {
  int64_t n = 0;
  for (const THtCMapRec& r : FList)
    if (r.CEnd >= r.CStart) n += int64_t(r.CEnd - r.CStart) + 1;
  return n;
}

float THtBaseFont::TextWidth(const String& Text) {
  float w = 0;
  for (Char c : Text) w += float(GetWidths(int32_t(UnicodetoGID(c) & 0xFFFF)));
  return w;
}

}  // namespace qv
