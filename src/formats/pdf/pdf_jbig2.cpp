/*
 * Turns the segments of a JBIG2 stream into one 1-bit page. ReadSegments walks the data, and the
 * segment constructor parses each header and builds a region object that reads its own fields.
 * Symbol dictionaries decode while being constructed, because a later text region collects their
 * exported bitmaps in its own constructor. Page size and stripe ends also act during this walk,
 * while the other regions are drawn after it, in stream order, through Place. Symbol bitmaps are
 * passed about as plain pointers and stay owned by the page's segments.
 */
#include "formats/pdf/pdf_jbig2.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "fmx/image_limits.h"
#include "office/office_exceptions.h"

namespace qv {

namespace {

// The values are the low six bits of a segment's flags byte. Types without an entry here fall to
// the default branch of the segment constructor and are skipped over.
enum : uint8_t {
  stSymbolDictionary = 0,
  stIntermediateText = 4,
  stImmediateText = 6,
  stImmediateLosslessText = 7,
  stPatternDictionary = 16,
  stIntermediateHalftone = 20,
  stImmediateHalftone = 22,
  stImmediateLosslessHalftone = 23,
  stImmediateGeneric = 38,
  stImmediateLosslessGeneric = 39,
  stImmediateRefinement = 42,
  stImmediateLosslessRefinement = 43,
  stPageInformation = 48,
  stEndOfStripe = 50,
  stEndOfFile = 51,
};

// Coordinates this far out lie outside every bitmap the budget allows.
constexpr int64_t FarOut = int64_t(1) << 30;

// Each pixel is a signed X byte followed by a signed Y byte. Callers pass 4 or 1 for generic
// templates and 2 for refinement template 0.
void ReadAdaptivePixels(TJBig2Stream& S, TJBIG2AdaptivePixels& AT, int Count) {
  for (int i = 0; i < Count; ++i) {
    AT.X[i] = S.ReadSigned();
    AT.Y[i] = S.ReadSigned();
  }
}

std::unique_ptr<THtBitmapData> NewBitmapOf(int64_t Width, int64_t Height) {
  // Both sides are held to 31 bits before they are multiplied, so the 64-bit product cannot
  // overflow.
  if (Width < 0 || Height < 0 || Width > INT32_MAX || Height > INT32_MAX || Width * Height > fmx::ImagePixelBudget())
    JBIG2Invalid();
  return std::make_unique<THtBitmapData>(int32_t(Width), int32_t(Height), 1);
}

// Combines eight pixels in one step; d is the target byte and s the source byte. The default
// branch serves poCopy.
inline uint8_t CombineByte(uint8_t d, uint8_t s, THtPixelOperation Op) {
  switch (Op) {
    case poOr: return uint8_t(d | s);
    case poAnd: return uint8_t(d & s);
    case poXor: return uint8_t(d ^ s);
    case poNXor: return uint8_t(~(d ^ s));
    default: return s;
  }
}

void CombineAt(THtBitmapData& Target, const THtBitmapData& Source, int64_t X, int64_t Y, THtPixelOperation Op) {
  // Besides dropping what cannot show, this bound makes the narrowing to int32_t in the Combine
  // call below lossless.
  if (X <= -FarOut || Y <= -FarOut || X >= FarOut || Y >= FarOut) return;
  if (X >= Target.Width() || Y >= Target.Height() || X + Source.Width() <= 0 || Y + Source.Height() <= 0) return;
  // X < 0 needs its own test: -8 % 8 is 0 too, but the byte path would then start in front of the
  // row.
  if (X < 0 || X % 8 != 0) {
    Target.Combine(Source, int32_t(X), int32_t(Y), Op);
    return;
  }
  // On a byte boundary whole bytes combine at once; the last byte only within the source's
  // width (and the target's), so the rows' padding stays 0.
  const int64_t W = std::min<int64_t>(Source.Width(), Target.Width() - X);
  const int64_t Bytes = (W + 7) / 8;
  // The mask keeps the leftmost W % 8 bits. For W = 13 there are 2 bytes, and 0xFF00 >> 5 cut to a
  // byte is 0xF8, the five pixels left for the second one.
  const uint8_t LastMask = W % 8 ? uint8_t(0xFF00 >> (W % 8)) : 0xFF;
  // Rows above the target are skipped: with Y = -3 the first source row used is 3, and it lands on
  // target row 0.
  const int64_t y0 = std::max<int64_t>(0, -Y), y1 = std::min<int64_t>(Source.Height(), Target.Height() - Y);
  for (int64_t sy = y0; sy < y1; ++sy) {
    const uint8_t* s = Source.GetScanLine(int32_t(sy));
    uint8_t* d = Target.GetScanLine(int32_t(Y + sy)) + X / 8;
    for (int64_t i = 0; i + 1 < Bytes; ++i) d[i] = CombineByte(d[i], s[i], Op);
    const int64_t L = Bytes - 1;
    d[L] = uint8_t((d[L] & ~LastMask) | (CombineByte(d[L], s[L], Op) & LastMask));
  }
}

}  // namespace

// ---- regions ----

TJBIG2RegionInfo TJBIG2Region::ReadRegionInfo() {
  TJBIG2RegionInfo I;
  uint32_t W = Stream.ReadLong(), H = Stream.ReadLong();
  if (W > INT32_MAX || H > INT32_MAX) JBIG2Invalid();
  I.Width = int32_t(W);
  I.Height = int32_t(H);
  // X and Y are read as unsigned 32-bit values into 64-bit fields, so a region never starts at a
  // negative position.
  I.X = Stream.ReadLong();
  I.Y = Stream.ReadLong();
  uint8_t Op = Stream.ReadByte() & 7;
  // The cast below relies on the enumerators having the same numbers as the codes in the stream;
  // codes above poCopy are refused first.
  if (Op > poCopy) JBIG2Invalid();
  I.Operator = THtPixelOperation(Op);
  return I;
}

std::unique_ptr<THtBitmapData> TJBIG2Region::NewBitmap(const TJBIG2RegionInfo& Info) {
  return NewBitmapOf(Info.Width, Info.Height);
}

TJBIG2GenericRegion::TJBIG2GenericRegion(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize)
    : TJBIG2Region(APage, AFlags, AData, ASize) {
  // The fields have to be read in exactly this order, since Rest() takes whatever follows the last
  // one read as the coded data.
  Info = ReadRegionInfo();
  uint8_t F = Stream.ReadByte();
  if (F & 1) JBIG2Invalid();  // MMR-coded data is not read
  Template = (F >> 1) & 3;
  TypicalPrediction = F & 8;
  ReadAdaptivePixels(Stream, AT, Template == 0 ? 4 : 1);
}

void TJBIG2GenericRegion::Decode() {
  // The region gets a bitmap of its own, because its operator can only be applied to the page once
  // the pixels are known.
  auto B = NewBitmap(Info);
  // No symbol IDs occur in generic data, hence the count of 0.
  Decoder = std::make_unique<TJBIG2Decoder>(Rest(), RestSize(), 0);
  TJBIG2RegionDecoder(Template, AT, TypicalPrediction).Decode(*Decoder, *B);
  Decoder.reset();
  Page.Place(*B, Info.X, Info.Y, Info.Operator);
}

TJBIG2RefinementRegion::TJBIG2RefinementRegion(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData,
                                               int64_t ASize)
    : TJBIG2Region(APage, AFlags, AData, ASize) {
  Info = ReadRegionInfo();
  uint8_t F = Stream.ReadByte();
  Template = F & 1;
  if (F & 2) JBIG2Invalid();  // typical prediction of refinement is not read
  if (Template == 0) ReadAdaptivePixels(Stream, AT, 2);
}

void TJBIG2RefinementRegion::Decode() {
  // The reference is the part of the page the region covers.
  auto B = NewBitmap(Info);
  auto Ref = NewBitmap(Info);
  // Shifting the page by the negated position brings page pixel (Info.X, Info.Y) to (0, 0) of Ref.
  // With the region at (16, 40), page pixel (20, 45) becomes (4, 5). The copy also keeps the
  // reference apart from the bitmap being written.
  CombineAt(*Ref, Page, -Info.X, -Info.Y, poCopy);
  Decoder = std::make_unique<TJBIG2Decoder>(Rest(), RestSize(), 0);
  JBIG2Refine(*Decoder, *B, *Ref, 0, 0, Template, AT);
  Decoder.reset();
  Page.Place(*B, Info.X, Info.Y, Info.Operator);
}

// ---- text regions ----

void JBIG2DecodeText(TJBIG2Decoder& D, const TJBIG2TextParams& P, const std::vector<const THtBitmapData*>& Symbols,
                     THtBitmapData& Bitmap) {
  const int64_t Strips = P.Strips;
  // The pixels placed and refined, overlaps counted: real text covers its region a few times at
  // most, so far more than that is refused rather than drawn for minutes.
  const int64_t WorkLimit = 64 * (int64_t(Bitmap.Width()) * Bitmap.Height()) + 65536;
  int64_t Work = 0;
  // The first value is negated and counts in strips, as do the steps after it. With 4 strips, a
  // first value of 1 gives -4, and a following DT of 3 moves StripT to 8.
  int64_t StripT = -int64_t(D.DecodeInt(dt)) * Strips;
  int64_t FirstS = 0;
  uint32_t Placed = 0;
  // Each pass handles one strip. Its first instance cannot end the strip, so every pass places at
  // least one symbol or raises, and the loop comes to an end.
  while (Placed < P.Instances) {
    int32_t DT = D.DecodeInt(dt);
    if (D.OOB) JBIG2Invalid();
    StripT += int64_t(DT) * Strips;
    bool First = true;
    int64_t CurS = 0;
    for (;;) {
      if (First) {
        int32_t DFS = D.DecodeInt(fs);
        if (D.OOB) JBIG2Invalid();
        // FirstS carries over from strip to strip: DFS is relative to the start of the previous
        // strip, while IDS below is relative to the previous symbol in the same strip.
        FirstS += DFS;
        CurS = FirstS;
        First = false;
      } else {
        int32_t IDS = D.DecodeInt(ds);
        if (D.OOB) break;
        CurS += int64_t(IDS) + P.DSOffset;
      }
      int64_t CurT = 0;
      // The position within the strip is coded only when a strip is more than one pixel high;
      // reading it otherwise would put the decoder out of step.
      if (Strips != 1) {
        CurT = D.DecodeInt(it);
        if (D.OOB) JBIG2Invalid();
      }
      int64_t T = StripT + CurT;
      // The strip goes on to its out-of-band end, after the last instance too; an instance
      // beyond the count is an error.
      if (Placed >= P.Instances) JBIG2Invalid();
      uint32_t ID = D.DecodeID();
      if (ID >= Symbols.size()) JBIG2Invalid();
      const THtBitmapData* Sym = Symbols[ID];
      std::unique_ptr<THtBitmapData> Refined;
      if (P.Refine) {
        int32_t RI = D.DecodeInt(ri);
        if (D.OOB) JBIG2Invalid();
        if (RI) {
          // The declarators are evaluated from left to right, which matches the order of the
          // values in the data. As arguments of one call they would have no fixed order.
          int32_t RDW = D.DecodeInt(rdw), RDH = D.DecodeInt(rdh), RDX = D.DecodeInt(rdx), RDY = D.DecodeInt(rdy);
          if (D.OOB) JBIG2Invalid();
          Refined = NewBitmapOf(int64_t(Sym->Width()) + RDW, int64_t(Sym->Height()) + RDH);
          // Refinement decodes every pixel of the new bitmap, so its whole area counts, even if
          // most of it is clipped when placed. The check comes before that work is done.
          Work += int64_t(Refined->Width()) * Refined->Height();
          if (Work > WorkLimit) JBIG2Invalid();
          // Halves rounded down, for negative sizes too.
          int64_t DX = (RDW >> 1) + int64_t(RDX), DY = (RDH >> 1) + int64_t(RDY);
          if (DX <= -FarOut || DX >= FarOut || DY <= -FarOut || DY >= FarOut) JBIG2Invalid();
          JBIG2Refine(D, *Refined, *Sym, int32_t(DX), int32_t(DY), P.RTemplate, P.RAT);
          // Refined is declared outside this block so that the bitmap lives until CombineAt has
          // drawn it.
          Sym = Refined.get();
        }
      }
      const int64_t WI = Sym->Width(), HI = Sym->Height();
      const bool Right = P.RefCorner == 2 || P.RefCorner == 3, Bottom = P.RefCorner == 0 || P.RefCorner == 2;
      // CurS moves across the symbol before placing for a right (or, transposed, a bottom) corner,
      // and after placing for the others. Either way the symbol starts at the old CurS: with CurS
      // = 10 and WI = 8, X is 10 and CurS ends at 17.
      if (!P.Transposed && Right) CurS += WI - 1;
      if (P.Transposed && Bottom) CurS += HI - 1;
      int64_t X, Y;
      if (!P.Transposed) {
        X = Right ? CurS - WI + 1 : CurS;
        // With a bottom corner T is the symbol's last row: T = 20 and HI = 12 give Y = 9, so rows
        // 9 to 20 are covered.
        Y = Bottom ? T - HI + 1 : T;
      } else {
        X = Right ? T - WI + 1 : T;
        Y = Bottom ? CurS - HI + 1 : CurS;
      }
      // Only the part inside the region counts as work, so symbols lying outside it add nothing
      // here.
      const int64_t Across = std::min<int64_t>(X + WI, Bitmap.Width()) - std::max<int64_t>(X, 0);
      const int64_t Down = std::min<int64_t>(Y + HI, Bitmap.Height()) - std::max<int64_t>(Y, 0);
      if (Across > 0 && Down > 0) Work += Across * Down;
      if (Work > WorkLimit) JBIG2Invalid();
      CombineAt(Bitmap, *Sym, X, Y, P.CombOp);
      if (!P.Transposed && !Right) CurS += WI - 1;
      if (P.Transposed && !Bottom) CurS += HI - 1;
      // Checking after every instance keeps the running sums far from the 64-bit limit, however
      // many steps the data holds.
      if (CurS <= -FarOut || CurS >= FarOut || StripT <= -FarOut || StripT >= FarOut || FirstS <= -FarOut ||
          FirstS >= FarOut)
        JBIG2Invalid();
      ++Placed;
    }
  }
}

TJBIG2TextRegion::TJBIG2TextRegion(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize,
                                   std::vector<const THtBitmapData*> ASymbols)
    : TJBIG2Region(APage, AFlags, AData, ASize), Symbols(std::move(ASymbols)) {
  Info = ReadRegionInfo();
  uint16_t F = Stream.ReadWord();
  if (F & 1) JBIG2Invalid();  // Huffman-coded data is not read
  Params.Refine = F & 2;
  // Two bits hold the logarithm of the strip height, which is thus 1, 2, 4 or 8.
  Params.Strips = 1 << ((F >> 2) & 3);
  Params.RefCorner = (F >> 4) & 3;
  Params.Transposed = F & 0x40;
  Params.CombOp = THtPixelOperation((F >> 7) & 3);
  DefaultPixel = F & 0x200;
  int32_t Offset = (F >> 10) & 0x1F;
  // The offset is a signed 5-bit number: 15 stays 15, 16 becomes -16 and 31 becomes -1.
  Params.DSOffset = Offset >= 16 ? Offset - 32 : Offset;
  Params.RTemplate = (F >> 15) & 1;
  if (Params.Refine && Params.RTemplate == 0) ReadAdaptivePixels(Stream, Params.RAT, 2);
  Params.Instances = Stream.ReadLong();
  // Every instance takes coded data, and more instances than pixels cannot all show.
  const int64_t Area = int64_t(Info.Width) * Info.Height;
  // RestSize() is taken after the last field. With 200 bytes of coded data left, at most (200 +
  // 1000) * 256 = 307200 instances are accepted.
  if (Params.Instances > std::max<int64_t>(Area, 1) || Params.Instances > (RestSize() + 1000) * 256) JBIG2Invalid();
}

void TJBIG2TextRegion::Decode() {
  auto B = NewBitmap(Info);
  // The default pixel has to be filled in first, because the symbols are combined with what is
  // already there.
  if (DefaultPixel) B->Clear(1);
  Decoder = std::make_unique<TJBIG2Decoder>(Rest(), RestSize(), int64_t(Symbols.size()));
  JBIG2DecodeText(*Decoder, Params, Symbols, *B);
  Decoder.reset();
  // An intermediate region is decoded too, so that errors in it still raise, but its bitmap is
  // dropped without touching the page.
  if ((Flags & 0x3F) != stIntermediateText) Page.Place(*B, Info.X, Info.Y, Info.Operator);
}

// ---- symbol dictionaries ----

TJBIG2SymbolDictionary::TJBIG2SymbolDictionary(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData,
                                               int64_t ASize, std::vector<const THtBitmapData*> AInput)
    : TJBIG2Region(APage, AFlags, AData, ASize) {
  uint16_t F = Stream.ReadWord();
  // Huffman coding, its table selections, the aggregate instance table and contexts carried
  // over from another dictionary are not read.
  if (F & (0x0001 | 0x000C | 0x0030 | 0x0080 | 0x0100)) JBIG2Invalid();
  const bool RefAgg = F & 2;
  const int32_t Template = (F >> 10) & 3;
  const int32_t RTemplate = (F >> 12) & 1;
  TJBIG2AdaptivePixels AT, RAT;
  ReadAdaptivePixels(Stream, AT, Template == 0 ? 4 : 1);
  if (RefAgg && RTemplate == 0) ReadAdaptivePixels(Stream, RAT, 2);
  const uint32_t NumExported = Stream.ReadLong();
  const uint32_t NumNew = Stream.ReadLong();
  // The decoder is set up for the input and all new symbols together, although an ID may only name
  // one already present, which is checked against All at each use.
  const int64_t Total = int64_t(AInput.size()) + NumNew;
  if (NumNew > (RestSize() + 1000) * 256 || Total > (int64_t(1) << 24) || NumExported > Total) JBIG2Invalid();

  std::vector<const THtBitmapData*> All = std::move(AInput);
  Decoder = std::make_unique<TJBIG2Decoder>(Rest(), RestSize(), Total);
  TJBIG2Decoder& D = *Decoder;
  std::unique_ptr<TJBIG2RegionDecoder> Generic;
  // One region decoder serves all symbols of the dictionary; with refinement or aggregation the
  // symbols are built from earlier ones instead.
  if (!RefAgg) Generic = std::make_unique<TJBIG2RegionDecoder>(Template, AT, false);
  int64_t ClassHeight = 0;
  uint32_t Decoded = 0;
  int32_t EmptyClasses = 0;  // height classes without a symbol, which make no progress
  while (Decoded < NumNew) {
    int32_t DH = D.DecodeInt(dh);
    if (D.OOB) JBIG2Invalid();
    ClassHeight += DH;
    if (ClassHeight < 0 || ClassHeight > INT32_MAX) JBIG2Invalid();
    const uint32_t ClassStart = Decoded;
    // Widths are differences within a height class and start over in each, while the height
    // carries on. DH = 20 followed by DW = 12 and 3 gives symbols of 12 x 20 and 15 x 20.
    int64_t Width = 0;
    for (;;) {
      int32_t DW = D.DecodeInt(dw);
      if (D.OOB) break;
      Width += DW;
      // The last class still has to be closed by an out-of-band value; another width after the
      // final symbol is an error.
      if (Width <= 0 || Decoded >= NumNew) JBIG2Invalid();
      // The pixels are claimed before the bitmap is allocated. A symbol of height 0 still costs 1,
      // so that empty symbols also use up the budget.
      Page.ClaimPixels(std::max<int64_t>(Width * ClassHeight, 1));
      auto B = NewBitmapOf(Width, ClassHeight);
      if (!RefAgg) {
        Generic->Decode(D, *B);
      } else {
        int32_t N = D.DecodeInt(ai);
        if (D.OOB || N < 1) JBIG2Invalid();
        // A single instance is coded in a short form, just an ID and an offset, without the strip
        // and position values of a text region.
        if (N == 1) {
          uint32_t ID = D.DecodeID();
          if (ID >= All.size()) JBIG2Invalid();
          int32_t RDX = D.DecodeInt(rdx), RDY = D.DecodeInt(rdy);
          if (D.OOB || RDX <= -FarOut || RDX >= FarOut || RDY <= -FarOut || RDY >= FarOut) JBIG2Invalid();
          JBIG2Refine(D, *B, *All[ID], RDX, RDY, RTemplate, RAT);
        } else {
          // The fields not set here keep their defaults, which this decoding counts on: strips of
          // 1, top-left corner, not transposed, combined by OR.
          TJBIG2TextParams P;
          P.Refine = true;
          P.RTemplate = RTemplate;
          P.RAT = RAT;
          P.Instances = uint32_t(N);
          if (N > std::max<int64_t>(Width * ClassHeight, 1)) JBIG2Invalid();
          JBIG2DecodeText(D, P, All, *B);
        }
      }
      // The pointer is taken before B is moved away. It stays valid, as moving a unique_ptr, or
      // growing the vector of them, leaves the bitmap where it is.
      All.push_back(B.get());
      Bitmaps.push_back(std::move(B));
      ++Decoded;
    }
    // The count is never reset, so the 17th empty class of a dictionary raises, even when classes
    // with symbols lie between.
    if (Decoded == ClassStart && ++EmptyClasses > 16) JBIG2Invalid();
  }
  // The export flags: runs of not exported and exported symbols, input symbols first.
  const int64_t Count = int64_t(All.size());
  int64_t Index = 0;
  // The first run is of symbols not exported. With 3 input and 2 new symbols, the runs 3, 2 export
  // just the new ones, and 0, 5 export all five.
  bool Export = false;
  int32_t ZeroRuns = 0;
  while (Index < Count) {
    int32_t Run = D.DecodeInt(ex);
    if (D.OOB || Run < 0 || Run > Count - Index) JBIG2Invalid();
    ZeroRuns = Run == 0 ? ZeroRuns + 1 : 0;
    // A run of 0 is valid but does not advance Index, so a fifth in a row is taken as damage
    // rather than looped on.
    if (ZeroRuns > 4) JBIG2Invalid();
    if (Export) {
      if (int64_t(Exported.size()) + Run > int64_t(NumExported)) JBIG2Invalid();
      Exported.insert(Exported.end(), All.begin() + Index, All.begin() + Index + Run);
    }
    Index += Run;
    Export = !Export;
  }
  Decoder.reset();
}

// ---- segments ----

TJBIG2Segment::TJBIG2Segment(TJBig2Stream& S, TJBIG2Image& Page) {
  Number = S.ReadLong();
  Flags = S.ReadByte();
  uint8_t First = S.ReadByte();
  uint32_t Count;
  if ((First >> 5) != 7) {
    Count = First >> 5;
  } else {
    // The long form: a count of 29 bits and one retention bit per segment and one more.
    uint32_t V = uint32_t(First) << 24 | uint32_t(S.ReadByte()) << 16 | uint32_t(S.ReadWord());
    Count = V & 0x1FFFFFFF;
    if (Count > S.Left()) JBIG2Invalid();
    // Count + 1 bits rounded up to whole bytes: 9 references have 10 bits, and (9 + 8) / 8 = 2
    // bytes.
    S.Skip((int64_t(Count) + 8) / 8);
  }
  // Every reference takes at least one byte, so a larger count cannot be genuine; it is refused
  // before memory is reserved for it.
  if (Count > S.Left()) JBIG2Invalid();
  // The width of the references depends on this segment's own number: segment 300 stores each in
  // two bytes.
  const int Size = Number <= 256 ? 1 : Number <= 65536 ? 2 : 4;
  Referred.reserve(Count);
  for (uint32_t i = 0; i < Count; ++i)
    Referred.push_back(Size == 1 ? S.ReadByte() : Size == 2 ? S.ReadWord() : S.ReadLong());
  // The page number is read just to get past it; the flag tells whether it takes four bytes or
  // one.
  if (Flags & 0x40)
    S.ReadLong();
  else
    S.ReadByte();
  uint32_t Length = S.ReadLong();
  // 0xFFFFFFFF: a length not known in advance, the data running to the end; a length beyond
  // the data takes what is there.
  int64_t DataLength = Length == 0xFFFFFFFF ? S.Left() : std::min<int64_t>(Length, S.Left());
  const uint8_t* Data = S.Data() + S.Position();
  // The stream moves on before the region is built, so the next header is found no matter how much
  // of its data the region reads.
  S.Skip(DataLength);

  switch (Type()) {
    case stSymbolDictionary:
      Region = std::make_unique<TJBIG2SymbolDictionary>(Page, Flags, Data, DataLength, Page.ReferredSymbols(Referred));
      break;
    case stIntermediateText:
    case stImmediateText:
    case stImmediateLosslessText:
      Region = std::make_unique<TJBIG2TextRegion>(Page, Flags, Data, DataLength, Page.ReferredSymbols(Referred));
      break;
    case stImmediateGeneric:
    case stImmediateLosslessGeneric:
      Region = std::make_unique<TJBIG2GenericRegion>(Page, Flags, Data, DataLength);
      break;
    case stImmediateRefinement:
    case stImmediateLosslessRefinement:
      // The page is refined in place; intermediate results that others would refine are not
      // kept.
      if (!Referred.empty()) JBIG2Invalid();
      Region = std::make_unique<TJBIG2RefinementRegion>(Page, Flags, Data, DataLength);
      break;
    case stPatternDictionary:
    case stIntermediateHalftone:
    case stImmediateHalftone:
    case stImmediateLosslessHalftone:
      JBIG2Invalid();  // halftones are not read
    case stPageInformation: {
      // Page information takes effect here, during the walk, so the size is set before the regions
      // of the same data are drawn.
      TJBig2Stream P(Data, DataLength);
      uint32_t W = P.ReadLong();
      uint32_t H = P.ReadLong();
      Page.SetPageSize(W, H);
      break;
    }
    case stEndOfStripe: {
      TJBig2Stream P(Data, DataLength);
      Page.EndStripe(P.ReadLong());
      break;
    }
    default:
      break;  // end of page, profiles, tables, extensions, intermediate generic and refinement regions
  }
}

// ---- the page ----

std::vector<const THtBitmapData*> TJBIG2Image::ReferredSymbols(const std::vector<uint32_t>& Referred) const {
  std::vector<const THtBitmapData*> Out;
  // The symbols are joined in the order of the references, which gives each its ID. Numbers that
  // are unknown or belong to something other than a symbol dictionary are passed over.
  for (uint32_t N : Referred) {
    auto It = Segments.find(N);
    if (It == Segments.end()) continue;
    if (auto* Dict = dynamic_cast<const TJBIG2SymbolDictionary*>(It->second->Region.get()))
      Out.insert(Out.end(), Dict->Exported.begin(), Dict->Exported.end());
  }
  return Out;
}

void TJBIG2Image::SetPageSize(uint32_t AWidth, uint32_t AHeight) {
  UnknownHeight = AHeight == 0xFFFFFFFF;
  // A page of unknown height starts with no rows and gets them from Grow.
  int64_t H = UnknownHeight ? 0 : AHeight;
  if (AWidth > INT32_MAX || H > INT32_MAX || int64_t(AWidth) * H > fmx::ImagePixelBudget()) JBIG2Invalid();
  // Height goes to 0 first, so that the new width is never combined with the old height, a size
  // the check above did not cover.
  SetHeight(0);
  SetWidth(int32_t(AWidth));
  SetHeight(int32_t(H));
}

void TJBIG2Image::Grow(int64_t Rows) {
  // Pages of known height never change here, and a growing page never shrinks.
  if (!UnknownHeight || Rows <= Height()) return;
  if (Rows > INT32_MAX || Rows * Width() > fmx::ImagePixelBudget()) JBIG2Invalid();
  SetHeight(int32_t(Rows));
}

void TJBIG2Image::Place(const THtBitmapData& Region, int64_t X, int64_t Y, THtPixelOperation Op) {
  // A region at Y = 100 with 20 rows needs 120 rows. Positions from FarOut on do not grow the
  // page, as CombineAt drops them anyway.
  if (Y < FarOut) Grow(Y + Region.Height());
  CombineAt(*this, Region, X, Y, Op);
}

// LastRow counts from 0, so 99 means 100 rows; it is widened before 1 is added, as the sum could
// wrap in 32 bits.
void TJBIG2Image::EndStripe(uint32_t LastRow) { Grow(int64_t(LastRow) + 1); }

void TJBIG2Image::ClaimPixels(int64_t Count) {
  // The total runs over all dictionaries of the page, those of the globals included.
  FClaimed += Count;
  if (FClaimed > fmx::ImagePixelBudget()) JBIG2Invalid();
}

void TJBIG2Image::ReadSegments(const TBytes& Data) {
  if (Data.empty()) return;
  TJBig2Stream S(Data.data(), int64_t(Data.size()));
  std::vector<TJBIG2Region*> Made;
  // A header takes at least 11 bytes; fewer left over (a line end after the data) end it.
  while (S.Left() >= 11) {
    auto Seg = std::make_unique<TJBIG2Segment>(S, *this);
    TJBIG2Segment* P = Seg.get();
    Owned.push_back(std::move(Seg));
    // A repeated number replaces the entry in the map, but Owned keeps the earlier segment alive,
    // as regions already made may point to its symbols.
    Segments[P->Number] = P;
    if (P->Region && P->Type() != stSymbolDictionary) Made.push_back(P->Region.get());
    if (P->Type() == stEndOfFile) break;
  }
  // Stream order matters: the operators combine with what is already on the page, and a refinement
  // region reads the page as the regions before it left it.
  for (TJBIG2Region* R : Made) R->Decode();
}

TBytes DecodeJBIG2(const TBytes& Data, const TBytes* Globals, int32_t* Width, int32_t* Height) {
  TJBIG2Image Page;
  // The globals go into the same page object first, so that segments in Data can refer to their
  // dictionaries by number.
  if (Globals) Page.ReadSegments(*Globals);
  Page.ReadSegments(Data);
  TBytes Out(*Page.Data());
  // The padding at the end of each row is inverted along with the pixels.
  for (auto& b : Out) b = uint8_t(~b);
  if (Width) *Width = Page.Width();
  if (Height) *Height = Page.Height();
  return Out;
}

}  // namespace qv
