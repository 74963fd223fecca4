/*
 * Turns a built-in CMap resource into a sorted code map that all threads share. GetCMap looks in
 * the cache under its lock and, on a miss, parses the resource with ReadBCMap outside the lock,
 * sorts the map and, for names starting with GB, swaps its CIDs for code points from the GB2312
 * table. It then locks and looks again before storing, so two threads may parse the same map but
 * one copy is kept. The number readers share a cursor that only moves forward and stops at the end
 * of the data.
 */
#include "fonts/cmaps.h"

#include <memory>
#include <vector>

#include "fonts/pdf_encodings.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/exceptions.h"
#include "rtl/resources.h"
#include "rtl/sync.h"

namespace qv {

namespace {

enum : int32_t { kCodeSpace, kNotDef, kCIDChar, kCIDRange, kBFChar, kBFRange, kRecType6, kMetadata };

[[noreturn]] void WrongDataSize() { throw rtl::Exception("Wrong datasize in BCMAP"); }

// A destination of a bf record: a number of 1 to 4 bytes, or UTF-16 text of 3 to 8 units
// (6 to 16 bytes, an even count).
struct TBFDest {
  uint32_t Value = 0;
  String Ligature;
};

bool IsTextSize(int32_t DataSize) { return DataSize > 4 && DataSize % 2 == 0; }

TBFDest ReadBFDest(TBCCursor& C, int32_t DataSize) {
  TBFDest d;
  if (!IsTextSize(DataSize)) {
    d.Value = ReadBCHex(C, DataSize);
    return d;
  }
  for (int32_t i = 0; i < DataSize; i += 2) d.Ligature += Char(ReadBCWord(C));
  // The text has at least three units here, because IsTextSize accepts no size below 6, so the
  // first unit exists.
  d.Value = d.Ligature[0];
  return d;
}

void AddDest(THtCMap& Map, uint32_t Start, uint32_t End, const TBFDest& D) {
  Map.AddRec(Start, End, int32_t(D.Value), D.Ligature, String());
}

}  // namespace

// The bytes 0x81 0x00 give (1 << 7) | 0 = 128. The value is at most 32 bits wide before each
// shift, so the 64-bit variable cannot overflow.
uint32_t ReadBCNumber(TBCCursor& C) {
  uint64_t v = 0;
  while (C.P < C.End) {
    uint8_t b = *C.P++;
    v = (v << 7) | (b & 0x7F);
    if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;  // saturates instead of wrapping
    if (!(b & 0x80)) break;
  }
  return uint32_t(v);
}

// The unsigned values 0, 1, 2, 3, 4 become 0, -1, 1, -2, 2. The sum is made in 64 bits because v +
// 1 would wrap for 0xFFFFFFFF.
int32_t ReadBCSigned(TBCCursor& C) {
  uint32_t v = ReadBCNumber(C);
  if (v & 1) return int32_t(-int64_t((uint64_t(v) + 1) / 2));
  return int32_t(v / 2);
}

uint32_t ReadBCHex(TBCCursor& C, int32_t DataSize) {
  if (DataSize < 1 || DataSize > 4) WrongDataSize();
  uint32_t v = 0;
  for (int32_t i = 0; i < DataSize; ++i) v = (v << 8) | (C.P < C.End ? *C.P++ : 0u);
  return v;
}

uint32_t ReadBCWord(TBCCursor& C) {
  uint32_t v = 0;
  for (int i = 0; i < 2; ++i) v = (v << 8) | (C.P < C.End ? *C.P++ : 0u);
  return v;
}

void ReadBCMap(const uint8_t* Data, size_t Size, THtCMap& Map) {
  if (!Data || Size == 0) return;
  TBCCursor c{Data + 1, Data + Size};  // the header byte is not used
  while (!c.AtEnd()) {
    uint8_t b = *c.P++;
    // The top three bits hold the type, bit 4 the sequence flag and the low four bits the size
    // less one: 0xB1 is a kBFRange record, in sequence, with a size of 2.
    int32_t type = b >> 5, size = (b & 15) + 1;
    bool seq = (b & 0x10) != 0;
    if (type == kRecType6) throw rtl::Exception("Incorrect rectype in BCMap");
    if (type == kMetadata) {
      uint32_t len = ReadBCNumber(c);
      c.P += std::min<size_t>(len, size_t(c.End - c.P));
      continue;
    }
    if ((type == kBFChar || type == kBFRange) ? !(size <= 4 || IsTextSize(size)) : size > 4) WrongDataSize();
    uint32_t count = ReadBCNumber(c);
    // These carry over from entry to entry, as later entries are stored as differences from the
    // one before; each record starts afresh.
    uint32_t start = 0, end = 0, cid = 0;
    TBFDest dest;
    // Every entry reads at least one byte; a count beyond the data ends with the data.
    for (uint32_t i = 0; i < count && !c.AtEnd(); ++i) {
      bool first = i == 0;
      switch (type) {
        case kCodeSpace:
        case kNotDef:
          start = first ? ReadBCHex(c, size) : end + 1 + ReadBCNumber(c);
          end = start + ReadBCNumber(c);
          if (type == kNotDef) Map.AddRec(start, start, int32_t(ReadBCNumber(c)), String(), String());
          break;
        case kCIDChar:
          start = first ? ReadBCHex(c, size) : (seq ? start + 1 : start + ReadBCNumber(c) + 1);
          // The stored difference is one less than the real step, so 0 means the next CID: after
          // CID 40 a stored 0 gives 41 and a stored -1 repeats 40.
          cid = first ? ReadBCNumber(c) : uint32_t(int64_t(cid) + ReadBCSigned(c) + 1);
          Map.AddRec(start, start, int32_t(cid), String(), String());
          break;
        case kCIDRange:
          start = first ? ReadBCHex(c, size) : (seq ? end + 1 : end + ReadBCNumber(c) + 1);
          end = start + ReadBCNumber(c);
          Map.AddRec(start, end, int32_t(ReadBCNumber(c)), String(), String());
          break;
        case kBFChar:
          // The size in a bf record describes the destination, so the code itself is read as a
          // two-byte word whatever that size is.
          start = first ? ReadBCWord(c) : (seq ? start + 1 : start + ReadBCNumber(c) + 1);
          // A text destination is stored in full for every entry; a number is stored in full once
          // and then as a signed step from the previous one.
          if (first || IsTextSize(size)) {
            dest = ReadBFDest(c, size);
          } else {
            dest.Value = uint32_t(int64_t(dest.Value) + ReadBCSigned(c) + 1);
          }
          AddDest(Map, start, start, dest);
          break;
        case kBFRange:
          start = first ? ReadBCWord(c) : (seq ? end + 1 : end + ReadBCNumber(c) + 1);
          end = start + ReadBCNumber(c);
          AddDest(Map, start, end, ReadBFDest(c, size));
          break;
      }
    }
    if (type == kCodeSpace && count > 0 && end >= 256) Map.CodeSpaceBytes = 2;
  }
}

namespace {

// The "GB2312" pairs stored at their CIDs; read once, on first use.
std::vector<uint32_t> LoadGB2312() {
  std::vector<uint32_t> table;
  const rtl::ResourceEntry* e = rtl::FindResource("GB2312");
  if (!e) throw rtl::EResNotFound(String(u"Resource GB2312 not found"));
  auto le32 = [](const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  };
  // Each pair is eight bytes, a little-endian CID and then its code point; an incomplete pair at
  // the end is ignored.
  for (size_t i = 0; i + 8 <= e->Size; i += 8) {
    int32_t cid = int32_t(le32(e->Data + i));
    uint32_t cp = le32(e->Data + i + 4);
    if (cid < 0 || cid > 0xFFFF) continue;  // the collection has fewer than 65536 CIDs
    // The table grows to the largest CID met, and CIDs without a pair stay 0.
    if (size_t(cid) >= table.size()) table.resize(size_t(cid) + 1, 0);
    table[size_t(cid)] = cp;
  }
  return table;
}

const std::vector<uint32_t>& GB2312Table() {
  static const std::vector<uint32_t> table = LoadGB2312();
  return table;
}

// The cache: names (upper case) to maps it owns, and its lock. Created once, on first use,
// and freed at process exit; a cached map never changes.
struct TCMapCache {
  rtl::TSimpleRWSync Lock;
  // The value of a name is its index in Maps plus one, so 0 can mean that the name is absent.
  THtSingleList Names{16, false};
  // Held by pointer, so a map handed out by GetCMap stays where it is when the vector grows.
  std::vector<std::unique_ptr<THtCMap>> Maps;

  const THtCMap* Find(const String& Key) const {
    int64_t v = Names.GetValue(Key);
    return v ? Maps[size_t(v - 1)].get() : nullptr;
  }
};

TCMapCache& CMapCache() {
  static TCMapCache cache;
  return cache;
}

// The code -> Unicode map of a GB family code -> CID map.
std::unique_ptr<THtCMap> RemapGB(const THtCMap& CIDMap) {
  const std::vector<uint32_t>& table = GB2312Table();
  auto map = std::make_unique<THtCMap>();
  for (const THtCMapRec& r : CIDMap.List()) {
    // A range whose length wrapped past 32 bits ends below its start and is left out.
    if (r.CEnd < r.CStart) continue;
    // The counter has 64 bits, so the loop also ends when CEnd is 0xFFFFFFFF.
    for (uint64_t j = r.CStart; j <= r.CEnd; ++j) {
      uint64_t cid = uint64_t(r.CBase) + (j - r.CStart);
      // Neighbouring CIDs need not have neighbouring code points, so each code gets a record of
      // its own; CIDs beyond the table get none.
      if (cid < table.size()) map->AddRec(uint32_t(j), uint32_t(j), int32_t(table[size_t(cid)]), String(), String());
    }
  }
  map->Sort();
  map->CodeSpaceBytes = CIDMap.CodeSpaceBytes;
  return map;
}

}  // namespace

uint32_t GB2312CodePoint(uint32_t CID) {
  const std::vector<uint32_t>& table = GB2312Table();
  return CID < table.size() ? table[CID] : 0;
}

const THtCMap* TPDFEncoding::GetCMap(const String& Name) {
  TCMapCache& cache = CMapCache();
  String key = rtl::UpperCase(Name);
  {
    rtl::TSimpleRWSync::TScope lock(cache.Lock);
    if (const THtCMap* m = cache.Find(key)) return m;
  }
  // The name is only a resource key: the resource table is searched, nothing else.
  const rtl::ResourceEntry* e = rtl::FindResource(rtl::UTF16ToUTF8(u"C" + key));
  // A name without a resource is not cached, so the search runs again the next time it is asked
  // for.
  if (!e) return nullptr;
  auto map = std::make_unique<THtCMap>();
  ReadBCMap(e->Data, e->Size, *map);
  map->Sort();
  if (key.size() >= 2 && key[0] == u'G' && key[1] == u'B') map = RemapGB(*map);

  rtl::TSimpleRWSync::TScope lock(cache.Lock);
  if (const THtCMap* m = cache.Find(key)) return m;  // another thread was first
  cache.Maps.push_back(std::move(map));
  // The map is already stored, so the size is its index plus one, as Find expects.
  cache.Names.Add(key, int64_t(cache.Maps.size()));
  return cache.Maps.back().get();
}

}  // namespace qv
