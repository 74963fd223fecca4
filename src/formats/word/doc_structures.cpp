/*
 * Turns the raw bytes of a binary Word file into text pieces, property lists and section values
 * that can be queried. Text blocks are added in reading order, while lookups go through a second
 * list sorted by file position; that list and its running character totals are caches, rebuilt on
 * the next lookup after an addition that breaks the order. The mapping to character positions and
 * the extraction by them rest on these totals, so they count in file-position order. Property
 * lists keep their stored order, and a lookup takes the last entry with a code.
 */
#include "formats/word/doc_structures.h"

#include <algorithm>

#include "office/office_conversions.h"

namespace qv {

// ---- Code pages ----

int32_t CodePageOfLid(uint16_t Lid) {
  // The whole lid is matched, because the script can differ within one language: 2074 gives 1250
  // and 3098 gives 1251, though both have the same low ten bits. Unlisted values, 0 included, give
  // 1252.
  switch (Lid) {
    case 1029: case 1038: case 1045: case 1048: case 1050: case 1051: case 1052: case 1060: case 2074:
      return 1250;
    case 1026: case 1049: case 1058: case 1059: case 1071: case 1087: case 1088: case 1092: case 1104:
    case 2092: case 2115: case 3098:
      return 1251;
    case 1032:
      return 1253;
    case 1055: case 1068: case 1091:
      return 1254;
    case 1037:
      return 1255;
    case 1025: case 1056: case 1065: case 2049: case 3073: case 4097: case 5121: case 6145: case 7169:
    case 8193: case 9217: case 10241: case 11265: case 12289: case 12361: case 13313: case 14337: case 16385:
      return 1256;
    case 1061: case 1062: case 1063:
      return 1257;
    case 1066:
      return 1258;
    default:
      return 1252;
  }
}

// ---- TWordText ----

TWordTextBlock* TWordText::AddBlock(int32_t FcStart, int32_t FcEnd, int32_t CpStart, const String& Text, bool IsAnsi,
                                    uint16_t Prm) {
  auto b = std::make_unique<TWordTextBlock>();
  b->FcStart = FcStart;
  b->FcEnd = FcEnd;
  b->Shift = IsAnsi ? 0 : 1;
  // The end lies after the last byte, so the byte count is the difference.
  b->CharCount = FcEnd > FcStart ? int32_t((int64_t(FcEnd) - FcStart) >> b->Shift) : 0;
  b->CpStart = CpStart;
  b->IsAnsi = IsAnsi;
  b->Text = Text;
  b->Prm = Prm;
  b->Sequence = int64_t(FBlocks.size());
  TWordTextBlock* raw = b.get();
  FBlocks.push_back(std::move(b));
  if (FBlocks.size() > 1) FBlocks[FBlocks.size() - 2]->Next = raw;
  // In-order files add blocks with rising ends: the order stays valid without a sort.
  if (!FDirty && !FSorted.empty() && FSorted.back()->FcEnd >= FcEnd) FDirty = true;
  // Once dirty, the sorted list is left alone until Sort rebuilds it from FBlocks. An equal end
  // also makes it dirty, because in a tie the later block has to come first.
  if (!FDirty) {
    FPrefix.push_back(FSorted.empty() ? 0 : FPrefix.back() + FSorted.back()->CharCount);
    FSorted.push_back(raw);
  }
  return raw;
}

// FBlocks owns the blocks, so pointers obtained from AddBlock, First, Last or Blocks are invalid
// afterwards.
void TWordText::Clear() {
  FSorted.clear();
  FPrefix.clear();
  FDirty = false;
  FBlocks.clear();
}

void TWordText::Sort() const {
  FSorted.clear();
  FSorted.reserve(FBlocks.size());
  for (const auto& b : FBlocks) FSorted.push_back(b.get());
  // A block goes in front of the first block whose end is equal or greater: ties keep the later
  // addition first.
  std::sort(FSorted.begin(), FSorted.end(), [](const TWordTextBlock* a, const TWordTextBlock* b) {
    if (a->FcEnd != b->FcEnd) return a->FcEnd < b->FcEnd;
    return a->Sequence > b->Sequence;
  });
  // Blocks of 10, 4 and 7 characters get the totals 0, 10 and 14.
  FPrefix.assign(FSorted.size(), 0);
  for (size_t i = 1; i < FSorted.size(); ++i) FPrefix[i] = FPrefix[i - 1] + FSorted[i - 1]->CharCount;
  FDirty = false;
}

const std::vector<TWordTextBlock*>& TWordText::Blocks() const {
  if (FDirty) Sort();
  return FSorted;
}

size_t TWordText::FirstBlockEndingAfter(int32_t Fc) const {
  const auto& b = Blocks();
  // The comparison is strict: a block that ends exactly at Fc does not hold Fc, as FcEnd lies
  // after its last byte.
  return size_t(std::upper_bound(b.begin(), b.end(), Fc,
                                 [](int32_t v, const TWordTextBlock* x) { return v < x->FcEnd; }) -
                b.begin());
}

int64_t TWordText::CharsBefore(size_t I) const {
  const auto& b = Blocks();
  if (b.empty()) return 0;
  if (I >= b.size()) return FPrefix.back() + b.back()->CharCount;
  return FPrefix[I];
}

int32_t TWordText::FctoCpPart(int32_t Fc, bool IncludeInside) const {
  const auto& b = Blocks();
  // The blocks that end at or before Fc count whole; Fc inside the next one counts up to itself.
  const size_t i = FirstBlockEndingAfter(Fc);
  int64_t cp = CharsBefore(i);
  if (i < b.size()) {
    const TWordTextBlock* k = b[i];
    // With an 8-bit block at 100 to 110 and a UTF-16 block at 200 to 220, Fc 204 gives 10 + (4 >>
    // 1) + 1 = 13. An Fc in the gap, say 150, gives 11 with IncludeInside (the first character of
    // the next block) and 10 without.
    if (IncludeInside || Fc >= k->FcStart) cp += (std::max<int64_t>(int64_t(Fc) - k->FcStart, 0) >> k->Shift) + 1;
  }
  return int32_t(std::min<int64_t>(cp, INT32_MAX));
}

// ---- Text ranges ----

String TextOfFCRange(const TWordText& Text, int32_t FcFirst, int32_t FcLast) {
  const auto& blocks = Text.Blocks();
  String r;
  if (blocks.empty()) return r;
  FcFirst = std::max(FcFirst, blocks.front()->FcStart);
  // The first block holding a byte at or after FcFirst, by binary search: the walk asks once per
  // run, and a fast-saved file has thousands of pieces.
  size_t i = Text.FirstBlockEndingAfter(FcFirst);
  if (i >= blocks.size()) return r;
  int64_t start = std::max(FcFirst, blocks[i]->FcStart);
  if (FcLast < start) return r;
  for (; i < blocks.size(); ++i) {
    const TWordTextBlock* b = blocks[i];
    // A gap between two blocks holds no text, so the start jumps to the next block.
    if (start < b->FcStart) start = b->FcStart;
    if (FcLast < start) break;
    const int64_t from = (start - b->FcStart) >> b->Shift;
    // FcLast is inclusive but FcEnd is not, hence the - 1. In a UTF-16 block at 200, the range 204
    // to 207 gives from = 2 and count = (3 >> 1) + 1 = 2.
    const int64_t last = std::min<int64_t>(FcLast, int64_t(b->FcEnd) - 1);
    const int64_t count = ((last - start) >> b->Shift) + 1;
    if (from < int64_t(b->Text.size()) && count > 0)
      r.append(b->Text, size_t(from), size_t(std::min<int64_t>(count, int64_t(b->Text.size()) - from)));
    if (b->FcEnd > FcLast) break;
  }
  return r;
}

String TextOfCPRange(const TWordText& Text, int32_t First, int32_t Last) {
  const auto& blocks = Text.Blocks();
  String r;
  if (blocks.empty() || Last < First || First < 1) return r;
  // The first block whose cumulative count reaches First.
  size_t lo = 0, hi = blocks.size();
  while (lo < hi) {
    // CharsBefore(mid + 1) is the total up to and including block mid. With blocks of 10 and 5
    // characters, First = 11 lands on the second block, where from becomes 11 - 1 - 10 = 0.
    const size_t mid = (lo + hi) / 2;
    if (Text.CharsBefore(mid + 1) >= First)
      hi = mid;
    else
      lo = mid + 1;
  }
  for (size_t i = lo; i < blocks.size(); ++i) {
    const int64_t before = Text.CharsBefore(i);
    if (before >= Last) break;
    const TWordTextBlock* b = blocks[i];
    const int64_t from = std::max<int64_t>(First - 1 - before, 0);
    // The stored text may be shorter than the block's character count, so the cut stops at the
    // text's own end.
    const int64_t to = std::min<int64_t>(Last - before, int64_t(b->Text.size()));
    if (to > from) r.append(b->Text, size_t(from), size_t(to - from));
  }
  return r;
}

// ---- Properties ----

int32_t OperandSize(uint16_t Op) {
  // The top three bits of the code choose the size: 0x2416 gives 1 and one byte, 0x9407 gives 4
  // and two bytes, 0xD608 gives 6 and a stored size.
  switch (Op >> 13) {
    case 0:
    case 1:
      return 1;
    case 3:
      return 4;
    case 6:
      return -1;
    case 7:
      return 3;
    default:
      return 2;
  }
}

int32_t TWordProperty::AsInteger() const {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < Operand.size(); ++i) v |= uint32_t(Operand[i]) << (8 * i);
  return int32_t(v);
}

uint16_t TWordProperty::Word() const {
  return uint16_t((Operand.size() > 0 ? Operand[0] : 0) | (Operand.size() > 1 ? Operand[1] : 0) << 8);
}

void TWordPropertyList::Read(TWordPropertyList& List, TWordBytes Bytes, int64_t& Pos, int64_t Size, bool HasIstd) {
  if (HasIstd) {
    List.Istd = Bytes.U16(Pos);
    Pos += 2;
    Size -= 2;
  }
  // Size counts down the bytes of the list, while Pos also stops at the end of the data. A code
  // without at least one byte after it is not read.
  while (Size > 0 && Pos >= 0 && Pos < Bytes.Size - 2) {
    const uint16_t op = Bytes.U16(Pos);
    Pos += 2;
    int64_t n = OperandSize(op);
    if (n >= 0) {
      Size -= 2;
    } else {
      const uint8_t b = Bytes.U8(Pos);
      Pos += 1;
      if (op == 0xD608) {
        // This code stores a 16-bit size that is one more than the operand bytes that follow, so a
        // stored 24 reads 23. A stored 0 gives -1, and AppendProperty then adds an empty operand
        // without moving.
        n = int64_t(b | Bytes.U8(Pos) << 8) - 1;
        Pos += 1;
        Size -= 4;
      } else {
        n = b;
        Size -= 3;
        // A size byte of 255 here means the length has to be worked out from two counts inside the
        // operand. With d = 2 and a = 1 it is 2 + 8 + 3 = 13 bytes, the 2 being the count bytes
        // themselves.
        if (op == 0xC615 && b == 255) {
          const int64_t d = Bytes.U8(Pos);
          const int64_t a = Bytes.U8(Pos + 1 + 4 * d);
          n = 2 + 4 * d + 3 * a;
        }
      }
    }
    AppendProperty(List, op, Bytes, Pos, Size, n);
  }
}

void TWordPropertyList::AppendProperty(TWordPropertyList& List, uint16_t Op, TWordBytes Bytes, int64_t& Pos,
                                       int64_t& Size, int64_t N) {
  TWordProperty p;
  p.Op = Op;
  if (N > 0) {
    // The operand keeps its stated size, bytes past the data reading as 0; but a size the data
    // does not hold sizes no allocation beyond the bytes present and the 255 a size byte can
    // state (a 16-bit table size would otherwise turn four bytes of a file into 64 KB).
    const int64_t avail = std::clamp<int64_t>(Bytes.Size - Pos, 0, N);
    p.Operand.assign(size_t(std::min<int64_t>(N, avail + 255)), 0);
    if (avail > 0) std::copy(Bytes.Data + Pos, Bytes.Data + Pos + avail, p.Operand.begin());
    // Pos moves by the full N even if the data ends sooner; it then lies past the end, which stops
    // the loop in Read.
    Pos += N;
    Size -= N;
  }
  List.Properties.push_back(std::move(p));
}

const TWordProperty* TWordPropertyList::Find(const TWordPropertyList& List, uint16_t Op) {
  // The search runs backwards so that a later property overrides an earlier one. The pointer is
  // valid only until Properties changes.
  for (auto it = List.Properties.rbegin(); it != List.Properties.rend(); ++it)
    if (it->Op == Op) return &*it;
  return nullptr;
}

bool TWordPropertyList::IsOn(const TWordPropertyList& List, uint16_t Op) {
  const TWordProperty* p = Find(List, Op);
  // Only a first byte of exactly 1 counts as on.
  return p && p->Byte0() == 1;
}

void TWordPropertyList::Prepend(TWordPropertyList& List, const TWordPropertyList& Other) {
  if (Other.Properties.empty()) return;
  // Entries in front lose to List's own in Find, so Other acts as a set of defaults. Other must
  // not be List itself, as the insert reads from it while List grows.
  List.Properties.insert(List.Properties.begin(), Other.Properties.begin(), Other.Properties.end());
}

void TWordPropertyList::ReadAt(TWordPropertyList& List, int64_t Offset, rtl::TStream& Stream) {
  // Only the properties are cleared; Istd keeps its value. On each early return below the list
  // therefore stays empty.
  Clear(List);
  const int64_t size = Stream.Size();
  if (Offset < 0 || Offset > size - 2) return;
  Stream.SetPosition(Offset);
  uint8_t cb[2] = {};
  if (Stream.Read(cb, 2) != 2) return;
  // Only the bytes the stream holds are read, whatever the stored size says.
  const int64_t want = std::min<int64_t>(cb[0] | cb[1] << 8, size - Offset - 2);
  TBytes bytes(size_t(std::max<int64_t>(want, 0)));
  const int64_t got = bytes.empty() ? 0 : std::max<int64_t>(Stream.Read(bytes.data(), int64_t(bytes.size())), 0);
  // After a short read the buffer is trimmed, so Read never parses the unfilled tail as
  // properties.
  bytes.resize(size_t(got));
  int64_t pos = 0;
  Read(List, TWordBytes(bytes), pos, int64_t(bytes.size()), false);
}

uint16_t PropertyWordOr(const TWordPropertyList& List, uint16_t Op, uint16_t Default) {
  const TWordProperty* p = List.Find(Op);
  // Default stands in only for an absent property; one with an empty operand gives 0.
  return p ? p->Word() : Default;
}

// ---- Sections ----

TWordSection DecodeSection(const TWordPropertyList& List) {
  TWordSection s;
  auto px = [&](uint16_t Op, uint16_t Default) { return TwipstoPixels(PropertyWordOr(List, Op, Default)); };
  auto absPx = [&](uint16_t Op) {
    // The word is read as signed and its magnitude used: 0xFA60 is -1440 and gives the same margin
    // as 1440.
    const int32_t v = int16_t(PropertyWordOr(List, Op, 0));
    return TwipstoPixels(v < 0 ? -v : v);
  };
  s.PageWidth = px(0xB01F, 11910);
  s.PageHeight = px(0xB020, 16845);
  s.Left = px(0xB021, 0);
  s.Right = px(0xB022, 0);
  s.Top = absPx(0x9023);
  s.Bottom = absPx(0x9024);
  s.TitlePage = List.IsOn(0x300A);
  s.HeaderDistance = px(0xB017, 720);
  s.FooterDistance = px(0xB018, 720);
  const TWordProperty* bkc = List.Find(0x3009);
  // A missing break property means 2, whereas one with an empty operand means 0. CpStart and CpEnd
  // are not in the list and stay 0 here.
  s.BreakKind = bkc ? bkc->Byte0() : 2;
  return s;
}

}  // namespace qv
