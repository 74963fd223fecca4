/*
 * Reads an OLE compound file, a small file system inside one stream, and hands out the streams it
 * holds. Construction loads the header first, then the sector table, because the mini-sector
 * table, the directory and the root entry's data are all reached through chains in that table.
 * Links between sectors and between entries come from the file, so each walk over them marks what
 * it has seen and does not follow a repeat. Small streams are cut from the root entry's data in
 * memory; larger ones are read from the source on request, so it must outlive the container.
 */
#include "office/cdf_container.h"

#include <algorithm>
#include <cstring>

#include "office/office_exceptions.h"

namespace qv {

namespace {

constexpr int32_t kHeaderDIFATCount = 109;
// The walk of the directory tree stops after this many visits, whatever the links say.
constexpr int32_t kMaxTreeVisits = 4096;

[[noreturn]] void Corrupted() { throw EHtOfficeException("Office container file is corrupted"); }

// Put together byte by byte, so the result does not depend on the host's byte order. Values from
// 0x80000000 up turn negative, for example 0xFFFFFFFE into -2, and a negative link is what ends
// the chain loops.
int32_t I32At(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

String TCDFDirEntry::Name() const {
  String s;
  for (int i = 0; i < 32; ++i) {
    const char16_t c = char16_t(Raw[2 * i] | Raw[2 * i + 1] << 8);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// The parent is kept in bytes 80 to 83 of the entry's copy in memory, over whatever the file had
// there; the file itself is not written.
void TCDFDirEntry::SetParent(int32_t Value) {
  const uint32_t v = uint32_t(Value);
  for (int i = 0; i < 4; ++i) Raw[80 + i] = uint8_t(v >> (8 * i));
}

TCDFContainer::TCDFContainer(rtl::TStream& AStream) : FStream(AStream) {
  ReadHeader();
  LoadFAT();
  LoadMiniFAT();
  LoadDirectory();
  LoadMiniStream();
}

TCDFContainer::~TCDFContainer() = default;

int32_t TCDFContainer::HeaderI32(int At) const { return I32At(FHeader + At); }

void TCDFContainer::ReadHeader() {
  // The container may begin in the middle of a stream, so sector offsets are counted from here.
  FBase = FStream.Position();
  if (FStream.Read(FHeader, 512) != 512 || FHeader[0] != 0xD0) Corrupted();
  // Sectors of 128 to 8192 bytes; mini sectors no larger than sectors.
  const int shift = FHeader[30] & 31, miniShift = FHeader[32] & 31;
  if (shift < 7 || shift > 13 || miniShift > shift) Corrupted();
  FSectorSize = 1 << shift;
  FMiniSectorSize = 1 << miniShift;
  FMiniCutoff = uint32_t(HeaderI32(56));
  FFileSize = FStream.Size() - FBase;
  // Sector s starts at (s + 1) * SectorSize; a sector is there when its first byte is.
  const int64_t slots = (FFileSize + FSectorSize - 1) / FSectorSize;
  // The header takes one slot. A file of 2000 bytes with 512-byte sectors has 4 slots and so 3
  // sectors, the last of them partly filled.
  FSectorCount = int32_t(std::min<int64_t>(std::max<int64_t>(slots - 1, 0), INT32_MAX));
  FVisited.assign(size_t(FSectorCount), 0);
}

void TCDFContainer::CheckSectorNumber(int32_t S) const {
  if (S >= 2147483647 / FSectorSize) throw EHtOfficeException("CDF header is corrupted");
}

void TCDFContainer::ReadSector(int32_t S, uint8_t* Buffer) {
  CheckSectorNumber(S);
  // Clearing first means that a read cut short by the end of the file leaves zeros, not the
  // previous sector's bytes.
  std::memset(Buffer, 0, size_t(FSectorSize));
  FStream.Seek(FBase + (int64_t(S) + 1) * FSectorSize, rtl::soBeginning);
  FStream.Read(Buffer, FSectorSize);
}

// Follows the table from Start until a negative link, a sector past the end of the file or one
// already taken: with 5 linking to 7 and 7 back to 5, the result is 5, 7. FVisited is shared with
// LoadFAT and must be clear on entry. Resetting only the marks set here costs the length of the
// chain, not that of the file.
std::vector<int32_t> TCDFContainer::Chain(int32_t Start) {
  std::vector<int32_t> out;
  int32_t s = Start;
  while (s >= 0) {
    CheckSectorNumber(s);
    if (s >= FSectorCount || FVisited[size_t(s)]) break;
    FVisited[size_t(s)] = 1;
    out.push_back(s);
    if (size_t(s) >= FFAT.size()) break;
    s = FFAT[size_t(s)];
  }
  for (int32_t v : out) FVisited[size_t(v)] = 0;
  return out;
}

// Works like Chain, but mini sectors are numbered within the mini stream, so it needs marks of its
// own. A partly filled last unit counts: 100 bytes in units of 64 make 2.
std::vector<int32_t> TCDFContainer::MiniChain(int32_t Start) const {
  std::vector<int32_t> out;
  if (!FMiniStream) return out;
  const int64_t units = (FMiniStream->Size() + FMiniSectorSize - 1) / FMiniSectorSize;
  std::vector<uint8_t> seen(size_t(units), 0);
  int32_t m = Start;
  while (m >= 0 && m < units && !seen[size_t(m)]) {
    seen[size_t(m)] = 1;
    out.push_back(m);
    if (size_t(m) >= FMiniFAT.size()) break;
    m = FMiniFAT[size_t(m)];
  }
  return out;
}

// Neighbouring sectors are joined into one read: 4, 5, 6, 9 take two. Bytes of Out beyond the
// listed sectors are left untouched, so callers keep Len within what the sectors cover.
void TCDFContainer::ReadSectors(const std::vector<int32_t>& Sectors, uint8_t* Out, int64_t Len) {
  int64_t pos = 0;
  for (size_t i = 0; i < Sectors.size() && pos < Len;) {
    size_t j = i + 1;
    while (j < Sectors.size() && Sectors[j] == Sectors[j - 1] + 1) ++j;
    const int64_t want = std::min<int64_t>(int64_t(j - i) * FSectorSize, Len - pos);
    FStream.Seek(FBase + (int64_t(Sectors[i]) + 1) * FSectorSize, rtl::soBeginning);
    const int64_t got = FStream.Read(Out + pos, want);
    if (got < want) std::memset(Out + pos + std::max<int64_t>(got, 0), 0, size_t(want - std::max<int64_t>(got, 0)));
    pos += want;
    i = j;
  }
}

void TCDFContainer::LoadFAT() {
  FDIFAT.clear();
  for (int i = 0; i < kHeaderDIFATCount; ++i) FDIFAT.push_back(HeaderI32(76 + 4 * i));
  std::vector<uint8_t> buf(static_cast<size_t>(FSectorSize));
  const int perSector = FSectorSize / 4;
  // The DIFAT chain: each sector lists SectorSize / 4 - 1 table sectors and then the next one.
  int32_t d = HeaderI32(68);
  std::vector<int32_t> difatSectors;
  while (d >= 0) {
    CheckSectorNumber(d);
    if (d >= FSectorCount || FVisited[size_t(d)]) break;
    FVisited[size_t(d)] = 1;
    difatSectors.push_back(d);
    ReadSector(d, buf.data());
    for (int k = 0; k < perSector - 1; ++k) FDIFAT.push_back(I32At(&buf[size_t(4 * k)]));
    d = I32At(&buf[size_t(FSectorSize - 4)]);
  }
  // The loop over the table sectors uses the same marks, so these have to be cleared first.
  for (int32_t v : difatSectors) FVisited[size_t(v)] = 0;

  // The allocation table: the sectors the DIFAT lists up to its first free value, each once, and
  // never more than the file holds.
  std::vector<int32_t> fatSectors;
  for (int32_t s : FDIFAT) {
    if (s < 0) break;
    CheckSectorNumber(s);
    if (s >= FSectorCount || FVisited[size_t(s)]) break;
    FVisited[size_t(s)] = 1;
    fatSectors.push_back(s);
  }
  for (int32_t v : fatSectors) FVisited[size_t(v)] = 0;
  FFAT.assign(fatSectors.size() * size_t(perSector), 0);
  std::vector<uint8_t> raw(fatSectors.size() * size_t(FSectorSize));
  ReadSectors(fatSectors, raw.data(), int64_t(raw.size()));
  for (size_t k = 0; k < FFAT.size(); ++k) FFAT[k] = I32At(&raw[4 * k]);
}

void TCDFContainer::LoadMiniFAT() {
  FMiniFAT.clear();
  const int32_t count = HeaderI32(64);
  if (count <= 0) return;
  std::vector<int32_t> chain = Chain(HeaderI32(60));
  // The header's count limits a longer chain; a shorter chain is taken as it is.
  if (chain.size() > size_t(count)) chain.resize(size_t(count));
  std::vector<uint8_t> raw(chain.size() * size_t(FSectorSize));
  ReadSectors(chain, raw.data(), int64_t(raw.size()));
  FMiniFAT.resize(raw.size() / 4);
  for (size_t k = 0; k < FMiniFAT.size(); ++k) FMiniFAT[k] = I32At(&raw[4 * k]);
}

void TCDFContainer::LoadDirectory() {
  const std::vector<int32_t> chain = Chain(HeaderI32(48));
  const size_t perSector = size_t(FSectorSize / 128);
  std::vector<uint8_t> raw(chain.size() * size_t(FSectorSize));
  ReadSectors(chain, raw.data(), int64_t(raw.size()));
  const size_t total = chain.size() * perSector;
  size_t n = 0;
  while (n < total && raw[n * 128 + 66] != 0) ++n;
  // The first entry of type 0 ends the directory. Entries keep their position in the file as their
  // index, which the sibling and child links rely on.
  FEntries.resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(FEntries[i].Raw, &raw[i * 128], 128);
    // The -1 remains for the root and for entries that SetParents does not reach.
    FEntries[i].SetParent(-1);
  }
  SetParents();
}

void TCDFContainer::SetParents() {
  if (FEntries.empty()) return;
  const int32_t n = int32_t(FEntries.size());
  auto inside = [&](int32_t i) { return i >= 0 && i < n; };
  const int32_t first = FEntries[0].Child();
  if (!inside(first)) return;
  // Depth first, in the order entry, left sibling, right sibling, child; an entry reached a
  // second time (a loop of sibling or child links) is not walked again.
  std::vector<uint8_t> seen(size_t(n), 0);
  seen[0] = 1;
  struct TItem {
    int32_t Entry, Parent;
  };
  // Siblings share the parent of the entry they hang from; a child gets the entry itself. If entry
  // 1 below the root has siblings 2 and 3 and child 4, then 1, 2 and 3 get parent 0 and 4 gets
  // parent 1.
  std::vector<TItem> stack{{first, 0}};
  int32_t visits = 0;
  while (!stack.empty()) {
    const TItem it = stack.back();
    stack.pop_back();
    if (visits > kMaxTreeVisits) break;
    ++visits;
    if (seen[size_t(it.Entry)]) continue;
    seen[size_t(it.Entry)] = 1;
    TCDFDirEntry& e = FEntries[size_t(it.Entry)];
    e.SetParent(it.Parent);
    // Pushed in reverse so that the left sibling is walked first.
    if (inside(e.Child())) stack.push_back({e.Child(), it.Entry});
    if (inside(e.RightSibling())) stack.push_back({e.RightSibling(), it.Parent});
    if (inside(e.LeftSibling())) stack.push_back({e.LeftSibling(), it.Parent});
  }
}

void TCDFContainer::LoadMiniStream() {
  FMiniStream.reset();
  if (FEntries.empty()) return;
  const int32_t size = FEntries[0].StreamSize();
  if (size <= 0) return;
  const std::vector<int32_t> chain = Chain(FEntries[0].StartSector());
  const int64_t delivered = int64_t(chain.size()) * FSectorSize;
  // The entry may promise more bytes than its chain holds; the smaller number is used.
  TBytes buf(size_t(std::min<int64_t>(size, delivered)));
  ReadSectors(chain, buf.data(), int64_t(buf.size()));
  FMiniStream = std::make_unique<rtl::TBytesStream>(std::move(buf));
}

std::vector<TCDFContainer::TStreamPath> TCDFContainer::StreamPaths() const {
  std::vector<TStreamPath> out;
  if (FEntries.empty()) return out;
  const int32_t n = int32_t(FEntries.size());
  auto inside = [&](int32_t i) { return i >= 0 && i < n; };
  std::vector<uint8_t> seen(size_t(n), 0);
  seen[0] = 1;
  int32_t visits = 0;
  // An in-order walk of each storage's sibling tree, with an explicit stack: an item either
  // descends into a subtree or, once its left side is done, emits its entry.
  struct TItem {
    int32_t Entry;
    bool Emit;
    String Prefix;
  };
  // With a storage M holding a stream X, and streams A and Z as its left and right siblings, the
  // paths come out as A, M/X, Z.
  std::vector<TItem> stack;
  if (inside(FEntries[0].Child())) stack.push_back({FEntries[0].Child(), false, String()});
  while (!stack.empty()) {
    TItem it = std::move(stack.back());
    stack.pop_back();
    const TCDFDirEntry& e = FEntries[size_t(it.Entry)];
    if (it.Emit) {
      const String path = it.Prefix + e.Name();
      if (e.ObjectType() == 2) out.push_back({path, it.Entry});
      // The storage's own tree follows the storage, before its right sibling.
      if (inside(e.RightSibling())) stack.push_back({e.RightSibling(), false, it.Prefix});
      if (e.ObjectType() == 1 && inside(e.Child())) stack.push_back({e.Child(), false, path + u"/"});
      continue;
    }
    if (seen[size_t(it.Entry)] || visits > kMaxTreeVisits) continue;
    seen[size_t(it.Entry)] = 1;
    ++visits;
    stack.push_back({it.Entry, true, it.Prefix});
    if (inside(e.LeftSibling())) stack.push_back({e.LeftSibling(), false, it.Prefix});
  }
  return out;
}

int32_t TCDFContainer::IndexbyName(const String& Name) const {
  // Parents below 1 are 0 for the root's direct children and -1 for entries without a parent, the
  // root among them. Of equal names the first entry wins.
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Parent() < 1 && FEntries[i].Name() == Name) return int32_t(i);
  return -1;
}

int32_t TCDFContainer::IndexbyNameInParent(const String& Name, int32_t Parent) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Parent() == Parent && FEntries[i].Name() == Name) return int32_t(i);
  return -1;
}

std::unique_ptr<rtl::TBytesStream> TCDFContainer::StreambyName(const String& Name) {
  const int32_t i = IndexbyName(Name);
  if (i < 0) throw EHtOfficeException(u"DirEntry " + Name + u" not found");
  return StreambyIndex(i);
}

std::unique_ptr<rtl::TBytesStream> TCDFContainer::StreambyIndex(int32_t Index) {
  if (Index < 0 || size_t(Index) >= FEntries.size()) throw EHtOfficeException("DirEntry index out of range");
  const TCDFDirEntry& e = FEntries[size_t(Index)];
  const int32_t size = e.StreamSize();
  if (size <= 0) return std::make_unique<rtl::TBytesStream>();
  if (uint32_t(size) < FMiniCutoff) {
    // A mini stream with no mini stream to hold it reads as empty.
    const std::vector<int32_t> chain = MiniChain(e.StartSector());
    if (chain.empty()) return std::make_unique<rtl::TBytesStream>();
    const int64_t unit = FMiniSectorSize;
    // At least one unit, and one more unit whenever the chain runs on past a buffer end that falls
    // on a mini-sector boundary; never more than the chain delivers.
    int64_t len = std::max<int64_t>(std::min<int64_t>(size, int64_t(chain.size()) * unit), unit);
    // The result can be longer than the directory says: size 128 with units of 64 and a chain of
    // three gives 192 bytes, while size 100 with two units stays at 100.
    if (len % unit == 0) len = std::max(len, int64_t(chain.size()) * unit);
    TBytes buf(static_cast<size_t>(len));
    // A chain that is not empty implies that FMiniStream exists, as MiniChain returns nothing
    // without it.
    const uint8_t* mini = FMiniStream->Memory();
    const int64_t miniLen = FMiniStream->Size();
    int64_t pos = 0;
    for (int32_t m : chain) {
      if (pos >= len) break;
      const int64_t from = int64_t(m) * unit;
      const int64_t n = std::min({unit, len - pos, miniLen - from});
      if (n > 0) std::memcpy(&buf[size_t(pos)], mini + from, size_t(n));
      pos += unit;
    }
    return std::make_unique<rtl::TBytesStream>(std::move(buf));
  }
  const std::vector<int32_t> chain = Chain(e.StartSector());
  const int64_t delivered = int64_t(chain.size()) * FSectorSize;
  if (delivered == 0) return std::make_unique<rtl::TBytesStream>();
  // At least one full sector is returned: size 5000 with 8192-byte sectors gives 8192 bytes, the
  // rest of the sector included.
  TBytes buf(size_t(std::max<int64_t>(std::min<int64_t>(size, delivered), FSectorSize)));
  ReadSectors(chain, buf.data(), int64_t(buf.size()));
  return std::make_unique<rtl::TBytesStream>(std::move(buf));
}

}  // namespace qv
