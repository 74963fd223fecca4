// Records, property tables and the loading of one shape container.
#include "office/officeart/officeart_shape.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qv {

namespace {

// Every change to any list of shapes moves this on, so an index built before it is stale.
std::atomic<uint64_t> ShapeListGeneration{1};

// The bytes are little-endian: 34 12 gives 0x1234.
uint16_t U16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
// Each byte is widened to uint32_t before its shift, since a high byte of 0x80 or more shifted by
// 24 would overflow a signed int.
uint32_t U32(const uint8_t* P) { return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24); }

// Reads up to Count bytes (at most 16) into a zeroed buffer.
void ReadZeroed(TStream& Stream, uint8_t* Buffer, int64_t Count, int64_t Capacity) {
  std::fill(Buffer, Buffer + Capacity, uint8_t(0));
  // A zero or negative Count leaves the buffer all zeros, and Count is cut to Capacity so that a
  // long record cannot write past the array.
  if (Count > 0) Stream.Read(Buffer, std::min(Count, Capacity));
}

// The edges are stored left, top, right, bottom. An edge the record is too short to hold reads as
// 0.
TRect ReadRect32(TStream& Stream, int64_t Available) {
  uint8_t b[16];
  ReadZeroed(Stream, b, Available, 16);
  return TRect(int32_t(U32(b)), int32_t(U32(b + 4)), int32_t(U32(b + 8)), int32_t(U32(b + 12)));
}

}  // namespace

// The first word is split into version and instance: the bytes 0F 00 04 F0 give recVer 15,
// recInstance 0 and recType 0xF004.
bool ReadOfficeArtRecordHeader(TStream& Stream, TOfficeArtRecordHeader& Header) {
  uint8_t b[8];
  Header = TOfficeArtRecordHeader();
  if (Stream.Read(b, 8) != 8) return false;
  const uint16_t w = U16(b);
  Header.recVer = uint8_t(w & 0x0F);
  Header.recInstance = uint16_t(w >> 4);
  Header.recType = U16(b + 2);
  Header.recLen = U32(b + 4);
  return true;
}

void ReadOfficeArtProperties(TOfficeArtProperties& Props, TStream& Stream, const TOfficeArtRecordHeader& Header) {
  const int64_t start = Stream.Position();
  // Worked out in 64 bits, so that a recLen near 4 GB does not wrap round to a position before the
  // start.
  const int64_t endPos = start + int64_t(Header.recLen);
  // What the record really holds: its length, cut at the end of the data.
  const int64_t limit = std::min(endPos, std::max(start, Stream.Size()));
  // recInstance is the claimed number of 6-byte entries. A record that claims 10 but holds 30
  // bytes yields 5, which also bounds the resize below.
  const int64_t n = std::min<int64_t>(Header.recInstance, (limit - start) / 6);
  const size_t first = Props.size();
  Props.resize(first + size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    uint8_t b[6];
    Stream.Read(b, 6);
    TOfficeArtProperty& p = Props[first + size_t(i)];
    p.Id = U16(b);
    p.Value = int32_t(U32(b + 2));
  }
  // Complex data stands behind the whole table, in the order of its entries, so it takes a second
  // pass. It starts at first because entries of earlier tables are already loaded.
  for (size_t i = first; i < Props.size(); ++i) {
    TOfficeArtProperty& p = Props[i];
    if (!(p.Id & 0x8000)) continue;
    const int64_t pos = Stream.Position();
    const uint16_t id = p.Id & 0x3FFF;
    int64_t size = int64_t(uint32_t(p.Value));
    // These two arrays are sized by their own 6-byte header and not by the entry's value: 5
    // elements of size code 0xFFF0 take 5 * 4 + 6 = 26 bytes, 5 of size 8 take 46. The seek back
    // keeps the header as part of Complex, where CustomGeometrySVG reads it again.
    if (id == 0x0145 || id == 0x0146) {
      uint8_t h[6] = {0, 0, 0, 0, 0, 0};
      Stream.Read(h, 6);
      Stream.Seek(pos, soBeginning);
      const int64_t elems = U16(h), cb = U16(h + 4);
      size = cb == 0xFFF0 ? elems * 4 + 6 : elems * cb + 6;
    }
    // Complex data never reaches past the record: what is not there is not allocated.
    size = std::clamp<int64_t>(size, 0, std::max<int64_t>(0, limit - pos));
    p.Complex.resize(size_t(size));
    if (size > 0) Stream.Read(p.Complex.data(), size);
  }
  // The flag bits go only now, because the loop above needs bit 15 to find the complex entries.
  for (size_t i = first; i < Props.size(); ++i) Props[i].Id &= 0x3FFF;
  Stream.Seek(endPos, soBeginning);
}

// The result points into the vector, so it must not be kept across a call that appends to Props.
POfficeArtProperty OfficeArtPropertybyId(const TOfficeArtProperties& Props, uint16_t Id) {
  for (size_t i = Props.size(); i-- > 0;)
    if (Props[i].Id == Id) return &Props[i];
  return nullptr;
}

// The high word is signed and the fraction is added to it: 0x00018000 is 1.5, and 0xFFFF8000 is -1
// + 0.5 = -0.5.
double FixedtoFloat(int32_t Value) {
  const int32_t integral = int32_t(int16_t(uint16_t(uint32_t(Value) >> 16)));
  const uint32_t fraction = uint32_t(Value) & 0xFFFF;
  return double(integral) + double(fraction) / 65536.0;
}

// For example 9 units are 1.5 pixels and give 2, while 27 units are 4.5 pixels and give 4.
int32_t MasterUnitstoPixels(int32_t Value) { return int32_t(std::nearbyint(double(Value) / 576.0 * 96.0)); }

bool ShapeIsGroup(const TOfficeArtFSP& FSP) { return FSP.flags & 0x01; }
bool ShapeFlipH(const TOfficeArtFSP& FSP) { return FSP.flags & 0x40; }
bool ShapeFlipV(const TOfficeArtFSP& FSP) { return FSP.flags & 0x80; }

TOfficeArtShape::TOfficeArtShape(TOfficeObject* Owner, bool DefaultLine) : FOwner(Owner), FDefaultLine(DefaultLine) {}

TOfficeArtShape::~TOfficeArtShape() { FChildren.reset(); }

void TOfficeArtShape::LoadfromStream(TStream& Stream, int64_t EndPos) {
  TOfficeArtRecordHeader h;
  while (Stream.Position() < EndPos) {
    if (!ReadOfficeArtRecordHeader(Stream, h)) break;
    const int64_t dataStart = Stream.Position();
    const int64_t recEnd = dataStart + int64_t(h.recLen);
    // The part of the record inside the container and the data.
    const int64_t available = std::max<int64_t>(0, std::min({recEnd, EndPos, Stream.Size()}) - dataStart);
    switch (h.recType) {
      case 0xF009:
        FGroupRect = ReadRect32(Stream, available);
        break;
      case 0xF00A: {
        uint8_t b[8];
        ReadZeroed(Stream, b, available, 8);
        FFSP.spid = U32(b);
        FFSP.flags = U32(b + 4);
        // The shape type is carried by the record header's instance field, not by the record's
        // data.
        FShapeType = h.recInstance;
        break;
      }
      case 0xF00B:
      case 0xF121:
      case 0xF122:
        ReadOfficeArtProperties(FProperties, Stream, h);
        break;
      case 0xF00D:
        if (h.recLen >= 8) ReadClientTextbox(Stream, uint32_t(available));
        break;
      case 0xF00F:
        FChildAnchor = ReadRect32(Stream, available);
        break;
      case 0xF010:
        if (h.recLen == 8) {
          uint8_t b[8];
          ReadZeroed(Stream, b, available, 8);
          // The short form stores top before left, unlike the 32-bit form. Dividing by 6 turns 576
          // units an inch into 96 pixels an inch and drops the fraction, so 1200 becomes 200.
          const int32_t top = int16_t(U16(b)), left = int16_t(U16(b + 2)), right = int16_t(U16(b + 4)),
                        bottom = int16_t(U16(b + 6));
          FAnchor = TRect(left / 6, top / 6, right / 6, bottom / 6);
        } else if (h.recLen == 16) {
          const TRect r = ReadRect32(Stream, available);
          FAnchor = TRect(r.Left / 6, r.Top / 6, r.Right / 6, r.Bottom / 6);
        }
        break;
      case 0xF011:
        if (h.recLen >= 8) ReadClientData(Stream, uint32_t(available));
        break;
      default:
        break;
    }
    // Every record ends where its length says, whatever its reader took.
    Stream.Seek(recEnd, soBeginning);
  }
  // This waits for the end of the container, as the property table and the text records may come
  // in either order, and text found in the container wins over the index.
  if (FText.empty()) {
    POfficeArtProperty txid = Property(0x0080);
    if (txid && txid->Value >= 0) LoadTextbyIndex(txid->Value);
  }
}

void TOfficeArtShapes::Notify(void* Ptr, TListNotification Action) {
  // One counter serves all lists because an index also holds the children of its shapes, and a
  // change in a child list does not notify the list above it.
  ShapeListGeneration.fetch_add(1, std::memory_order_relaxed);
  THtObjectList::Notify(Ptr, Action);
}

void TOfficeArtShapes::BuildIndex() {
  FTopIndex.clear();
  FChildIndex.clear();
  for (int32_t i = 0; i < Count(); ++i) {
    TOfficeArtShape* s = GetItem(i);
    // emplace keeps the entry that is already there, so the first of several shapes with one id is
    // the one found.
    if (s) FTopIndex.emplace(s->FFSP.spid, s);
  }
  for (int32_t i = 0; i < Count(); ++i) {
    TOfficeArtShape* s = GetItem(i);
    if (!s || !s->FChildren) continue;
    for (int32_t k = 0; k < s->FChildren->Count(); ++k) {
      TOfficeArtShape* c = s->FChildren->GetItem(k);
      if (c) FChildIndex.emplace(c->FFSP.spid, c);
    }
  }
}

TOfficeArtShape* TOfficeArtShapes::ShapebyId(int32_t Id) {
  const uint64_t now = ShapeListGeneration.load(std::memory_order_relaxed);
  // FIndexGeneration starts at 0 and the counter at 1, so the first look-up builds the index.
  if (FIndexGeneration != now) {
    BuildIndex();
    FIndexGeneration = now;
  }
  const uint32_t id = uint32_t(Id);
  for (int pass = 0; pass < 2; ++pass) {
    TOfficeArtShape* hit = nullptr;
    auto it = FTopIndex.find(id);
    if (it != FTopIndex.end()) {
      hit = it->second;
    } else if ((it = FChildIndex.find(id)) != FChildIndex.end()) {
      hit = it->second;
    }
    if (!hit || hit->FFSP.spid == id) return hit;
    BuildIndex();  // a shape's id changed after it was added: look again over fresh data
  }
  return nullptr;
}

}  // namespace qv
