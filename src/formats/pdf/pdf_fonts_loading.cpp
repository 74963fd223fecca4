// The font objects of PDF pages: TPDFFont and TPDFType0Font, LoadPDFFont with the encoding
// step, the document's font store, the embedded programs and the glyph-to-character map of a
// system font.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <unordered_set>

#include "canvas/font_manager.h"
#include "fonts/cff_font.h"
#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/pdf_encodings.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_objects.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace qv {

namespace {

[[noreturn]] void InvalidCast() { throw rtl::EInvalidCast(String(u"Invalid class typecast")); }

// NaN becomes 0. The clamp comes before the cast because converting a double outside the int32_t
// range is undefined; ±1e9 fits, so 5e12 in a damaged file gives 1000000000.
int32_t RoundNumber(double V) { return V != V ? 0 : int32_t(std::clamp(std::round(V), -1e9, 1e9)); }

// The value of Code in Map, or -1 when no record covers it.
int64_t ValueOf(const THtCMap& Map, uint32_t Code) {
  const THtCMapRec* R = Map.Find(Code);
  // The sum is made in 64 bits, so it cannot wrap and no covered code can be mistaken for the -1
  // of a missing record. With a record that starts at code 32 with base 100, code 35 gives 103.
  return R ? int64_t(R->CBase) + (int64_t(Code) - R->CStart) : -1;
}

// A predefined CMap of the Japanese, traditional Chinese or Korean collections gives CIDs; their
// characters come from the collection's "Adobe-<Ordering>-UCS2" map. Codes above 65,535 and
// CIDs without a character are left out; runs of consecutive codes and values stay one record.
std::unique_ptr<TPDFCMap> ComposeCIDMap(const THtCMap& CodeToCID, const THtCMap& CIDToUnicode) {
  auto Map = std::make_unique<TPDFCMap>();
  Map->CodeSpaceBytes = CodeToCID.CodeSpaceBytes;
  // While Open is set, codes Start to Last map to Base and the values after it. If codes 10, 11
  // and 12 give 0x4E00, 0x4E01 and 0x4E05, the first two become the record (10, 11, 0x4E00) and 12
  // opens a new run.
  bool Open = false;
  uint32_t Start = 0, Last = 0, Base = 0;
  auto Flush = [&] {
    if (Open) Map->AddRec(Start, Last, int32_t(Base), String(), String());
    Open = false;
  };
  for (const THtCMapRec& R : CodeToCID.List()) {
    if (R.CStart > 0xFFFF || !R.Ligature.empty()) continue;
    // The cut to 0xFFFF also bounds the loop below: a record reaching up to UINT32_MAX would
    // otherwise let C wrap and never pass End.
    const uint32_t End = std::min<uint32_t>(R.CEnd, 0xFFFF);
    for (uint32_t C = R.CStart; C <= End; ++C) {
      const int64_t U = ValueOf(CIDToUnicode, R.CBase + (C - R.CStart));
      // Both -1 (no record for the CID) and a stored value of 0 count as no character, and either
      // one closes the run.
      if (U <= 0) {
        Flush();
        continue;
      }
      if (Open && C == Last + 1 && uint32_t(U) == Base + (C - Start)) {
        Last = C;
        continue;
      }
      Flush();
      Open = true;
      Start = Last = C;
      Base = uint32_t(U);
    }
  }
  // The last run is still open when the records end; without this call it would be lost.
  Flush();
  Map->Sort();
  return Map;
}

// Loads the program of a FontDescriptor once per stream. An entry of the wrong kind, and a
// program its loader refuses, leave the font without one (its text then shows in a system
// family); the loader's message is kept in Warning.
TPDFFontStream* FindFontProgram(TPDFFontStore& Store, TPDFDictionary& Descriptor, String& Warning) {
  // The first entry present decides, in the order FontFile2, FontFile3, FontFile. If it is not a
  // stream the search stops there, and the later entries are not tried.
  TPDFStreamObject* Stream = nullptr;
  TPDFFontFormat Format = ffTrueType;
  if (TPDFObject* V = Descriptor.GetValue(u"FontFile2")) {
    Stream = dynamic_cast<TPDFStreamObject*>(V);
    if (!Stream) return nullptr;
  } else if (TPDFObject* V3 = Descriptor.GetValue(u"FontFile3")) {
    Stream = dynamic_cast<TPDFStreamObject*>(V3);
    if (!Stream) return nullptr;
    const String Sub = Stream->Dictionary ? Stream->Dictionary->GetString(u"Subtype") : String();
    // A FontFile3 stream may hold a whole OpenType file, which goes to the same loader as
    // TrueType; any other subtype, or none, is read as bare CFF.
    Format = rtl::SameText(Sub, u"opentype") ? ffTrueType : ffCFF;
  } else if (TPDFObject* V1 = Descriptor.GetValue(u"FontFile")) {
    Stream = dynamic_cast<TPDFStreamObject*>(V1);
    if (!Stream) return nullptr;
    Format = ffType1;
  } else {
    return nullptr;
  }
  auto It = Store.ProgramOfStream.find(Stream);
  if (It != Store.ProgramOfStream.end()) return It->second;
  TPDFFontStream* Program = nullptr;
  try {
    // The constructor loads the program at once and lets the loader's exception through. In that
    // case nothing is added to FontPrograms and Program stays null, which is what gets remembered
    // below.
    auto P = std::make_unique<TPDFFontStream>(Stream, Format);
    Program = P.get();
    Store.FontPrograms.push_back(std::move(P));
  } catch (const rtl::Exception& E) {
    Warning = E.Message();
  }
  // A refused program is remembered too, so that it is decoded and refused only once.
  Store.ProgramOfStream.emplace(Stream, Program);
  return Program;
}

// The encoding step: the Encoding entry as a dictionary, a CMap stream or a name.
void LoadEncoding(TPDFFont& F, TPDFDocument& Doc) {
  TPDFObject* Enc = F.EncodingEntry;
  if (!Enc) return;
  if (auto* D = dynamic_cast<TPDFDictionary*>(Enc)) {
    std::unique_ptr<TPDFCMap> Map = TPDFCMap::CreateFromEncoding(*D, F);
    F.BaseEncoding = Map->BaseEncoding;
    // BaseEncoding and this answer are taken while Map still holds the object; after the std::move
    // on the next line it is null.
    const bool Unambiguous = Map->Unambiguous(F.LastChar);
    F.SetEncodingMap(std::move(Map));
    // An ambiguous map is kept, but the conversion method stays as LoadToUnicode left it. Type 1
    // fonts go on regardless and use the encoding.
    if (!Unambiguous && F.FontType != pfType1) return;
    F.ConversionMethod = ptmEncoding;
    const THtCMap& EncMap = *F.EncodingMap;
    // ToUnicode wins over the encoding only if it covers at least as many CIDs and agrees with it
    // up to LastChar.
    if (F.ToUnicodeMap && F.ToUnicodeMap->CIDCount() >= EncMap.CIDCount() &&
        ToUnicodeMatchesEncoding(*F.ToUnicodeMap, EncMap, F.LastChar)) {
      F.ConversionMethod = ptmUnicode;
      const bool AnyZero = std::any_of(F.ToUnicodeMap->List().begin(), F.ToUnicodeMap->List().end(),
                                       [](const THtCMapRec& R) { return R.CBase == 0; });
      if (AnyZero) {
        // The ToUnicode map may be shared with other fonts through the store, so the zero values
        // are filled in on a private copy. Each record with base 0 takes the encoding's value for
        // its first code, and keeps 0 when the encoding has none.
        TPDFCMap& ToU = F.OwnToUnicodeMap();
        for (THtCMapRec& R : ToU.Records())
          if (R.CBase == 0) {
            const int64_t V = ValueOf(*F.EncodingMap, R.CStart);
            if (V >= 0) R.CBase = uint32_t(V);
          }
      }
      return;
    }
    // Only the sign of Offset matters. With a BaseMin() of 5 it is 27, and each record whose base
    // is 31 or less moves up by 7680, so 5 becomes 7685; from 32 upwards nothing changes. The map
    // is already the font's own here, so OwnEncodingMap() makes no copy and EncMap stays valid.
    const int32_t Offset = std::max(0, 32 - EncMap.BaseMin());
    if (Offset > 0) {
      for (THtCMapRec& R : F.OwnEncodingMap().Records())
        if (R.CBase <= 31) R.CBase += 7680;
    }
    F.CodeOffset = 0;
    return;
  }
  if (auto* S = dynamic_cast<TPDFStreamObject*>(Enc)) {
    TPDFCMap* Map = LoadCMapStream(Doc, *S);
    // The map belongs to the store and serves every font that names this stream; changes must go
    // through OwnEncodingMap(). A ToUnicode map already chosen as the conversion method keeps its
    // priority.
    F.SetSharedEncodingMap(Map);
    if (F.ConversionMethod != ptmUnicode) F.ConversionMethod = ptmEncoding;
    F.CodeLength = Map->CodeSpaceBytes;
    F.CodeOffset = 0;
    return;
  }
  if (!dynamic_cast<TPDFNameObject*>(Enc)) return;
  const String Name = Enc->GetAsText();
  TPDFNamedEncoding E = ResolveEncodingName(Name);
  F.BaseEncoding = E.Base;
  // BaseEncoding is set by now, but the conversion method, CodeLength and CodeOffset keep their
  // earlier values.
  if (!E.Map) return;  // the identity encodings
  if (E.Fallback) {
    F.Warning = E.Warning;
    // The program's own encoding serves a font that has one, and a composite font keeps its
    // two-byte codes as they are; the others read StandardEncoding.
    if (F.FontProgram || F.FontType == pfType0) return;
  }
  F.SetSharedEncodingMap(E.Map);
  // A symbol encoding is read with one-byte codes, so a ToUnicode map that declares another length
  // is corrected, on the font's own copy.
  if (E.Symbol && F.ToUnicodeMap && F.ToUnicodeMap->CodeSpaceBytes != 1) F.OwnToUnicodeMap().CodeSpaceBytes = 1;
  if (!E.Fallback && E.Base == pbeUnicode) F.CodeLength = E.CodeLength;
  if (F.ConversionMethod != ptmUnicode) F.ConversionMethod = ptmEncoding;
  F.CodeOffset = 0;
}

// The collection ordering of a composite font whose Encoding is a predefined CMap of CIDs
// (empty for the identity encodings, for the GB family, whose maps give characters already, and
// for any other font).
String CIDCollectionOrdering(const TPDFFont& F) {
  const auto* T0 = dynamic_cast<const TPDFType0Font*>(&F);
  // Only an Encoding given by name counts: an embedded CMap stream is no predefined map. The
  // dynamic_cast also rejects a missing entry, since it gives null for null.
  if (!T0 || !T0->DescendantFont || !dynamic_cast<TPDFNameObject*>(F.EncodingEntry) || !F.EncodingMap) return String();
  auto* Info = dynamic_cast<TPDFDictionary*>(T0->DescendantFont->GetValue(u"CIDSystemInfo"));
  if (!Info) return String();
  const String Ordering = Info->GetString(u"Ordering");
  if (Ordering == u"Japan1" || Ordering == u"CNS1" || Ordering == u"Korea1") return Ordering;
  return String();
}

// The collection ordering of a composite font on Identity-H or Identity-V, whose codes are its
// CIDs (empty for any other font and for collections outside those of CIDCollectionOrdering).
String IdentityCollectionOrdering(const TPDFFont& F) {
  const auto* T0 = dynamic_cast<const TPDFType0Font*>(&F);
  auto* Name = dynamic_cast<TPDFNameObject*>(F.EncodingEntry);
  if (!T0 || !T0->DescendantFont || !Name) return String();
  const String Encoding = Name->GetAsText();
  if (Encoding != u"Identity-H" && Encoding != u"Identity-V") return String();
  auto* Info = dynamic_cast<TPDFDictionary*>(T0->DescendantFont->GetValue(u"CIDSystemInfo"));
  if (!Info) return String();
  const String Ordering = Info->GetString(u"Ordering");
  if (Ordering == u"Japan1" || Ordering == u"CNS1" || Ordering == u"Korea1") return Ordering;
  return String();
}

THtMatrixData IdentityMatrix() {
  THtMatrixData M;
  M.Reset();
  return M;
}

}  // namespace

std::unique_ptr<TPDFCMap> TPDFCMap::CreateFromEncoding(const TPDFDictionary& Encoding, const TPDFFont& Font) {
  TPDFEncodingFont EF;
  EF.LastChar = Font.LastChar;
  EF.Type1 = Font.FontType == pfType1;
  EF.HasProgram = Font.FontProgram != nullptr;
  // The glyph test exists only for CFF programs, so FontProgram must be set before the encoding is
  // built, as LoadPDFFont does. The lambda holds a plain pointer into the program, which the store
  // owns.
  if (Font.FontProgram && Font.FontProgram->CFF) {
    const TCFFFont* CFF = Font.FontProgram->CFF.get();
    EF.ProgramHasGlyph = [CFF](const String& Name) { return CFF->IndexOfGlyph(Name) >= 0; };
  }
  return CreateEncodingMap(Encoding, EF);
}

// --- TPDFFontStream ---

TPDFFontStream::TPDFFontStream(TPDFStreamObject* AStream, TPDFFontFormat AFormat) : Stream(AStream), Format(AFormat) {
  // A loader's exception leaves the constructor, so a TPDFFontStream that exists has its program
  // loaded.
  Load();
}

TPDFFontStream::~TPDFFontStream() = default;

void TPDFFontStream::Load() {
  if (CFF || OpenType) return;
  const TBytes& Bytes = Stream->GetData();
  // Frees the stream's decoded bytes when Load ends, also when a loader throws. Swapping with an
  // empty vector gives the memory back, which clear() need not do. Bytes must not be used after
  // this point.
  struct Release {
    TPDFStreamObject* S;
    ~Release() { TBytes().swap(S->Data); }
  } R{Stream};
  if (Format == ffTrueType)
    LoadOpenType(Bytes);
  else
    LoadCFF(Bytes);
}

void TPDFFontStream::LoadCFF(const TBytes& Bytes) {
  // The member is set only after the load has succeeded, so a refused program leaves CFF null.
  // LoadOpenType follows the same rule.
  auto F = std::make_unique<TCFFFont>();
  rtl::TBytesStream S(Bytes);
  if (Format == ffType1)
    F->LoadType1(S);
  else
    F->LoadFromStream(S);
  CFF = std::move(F);
}

void TPDFFontStream::LoadOpenType(const TBytes& Bytes) {
  auto F = std::make_unique<TOTFFont>();
  F->LoadFromBytes(Bytes);
  OpenType = std::move(F);
}

// --- TPDFFont ---

TPDFFont::TPDFFont(TPDFDocument* ADocument, TPDFDictionary* AFontDict, TPDFFontType AFontType)
    : Document(ADocument), FontDict(AFontDict), FontType(AFontType) {
  ObjectNumber = AFontDict->ObjectNumber;
  // A missing descriptor is allowed and leaves FontDescriptor null; one that is present but no
  // dictionary makes the whole font fail.
  if (TPDFObject* D = AFontDict->GetValue(u"FontDescriptor")) {
    FontDescriptor = dynamic_cast<TPDFDictionary*>(D);
    if (!FontDescriptor) InvalidCast();
  }
  // Codes are 16-bit: a LastChar beyond counts as the last code.
  FirstChar = std::clamp(AFontDict->GetInteger(u"FirstChar", 0), 0, 65535);
  LastChar = std::clamp(AFontDict->GetInteger(u"LastChar", 0), 0, 65535);
  EncodingEntry = AFontDict->GetValue(u"Encoding");
  if (TPDFObject* B = AFontDict->GetValue(u"BaseFont")) BaseFont = B->GetAsText();
  // The name is BaseFont, then Name; if both give nothing, LoadPDFFont tries FontName and
  // FontFamily of the descriptor.
  FontName = BaseFont;
  if (FontName.empty())
    if (TPDFObject* N = AFontDict->GetValue(u"Name")) FontName = N->GetAsText();
  FontName = SanitizeFontName(FontName);
  // These defaults remain only for a font without a descriptor; step 9 of LoadPDFFont overwrites
  // them.
  MissingWidth = 600;
  UnderlineThickness = 50;
  // A first answer from the dictionary alone. LoadPDFFont replaces it with the format of the
  // embedded program, or for a composite font without one with the descendant's subtype.
  IsTrueType = AFontType == pfTrueType || AFontType == pfCIDType2;
  FontMatrix = IdentityMatrix();
}

TPDFFont::~TPDFFont() = default;

int32_t TPDFFont::GetWidths(int32_t Code) { return WidthOfCode(Widths, FirstChar, Code, MissingWidth); }

// Searches the map backwards, from value to character code, and returns the first match in list
// order. With codes 65 to 90 on base 97, value 99 gives 65 + 2 = 67. The result 0 means either
// code 0 or no match. The encoding is consulted only when there is no ToUnicode map at all.
uint32_t TPDFFont::UnicodetoGID(uint32_t Value) {
  const THtCMap* Map = ToUnicodeMap ? static_cast<const THtCMap*>(ToUnicodeMap) : EncodingMap;
  if (!Map) return 0;
  for (const THtCMapRec& R : Map->List()) {
    if (R.CStart > R.CEnd) continue;
    // The upper end is computed in 64 bits because base plus length may pass UINT32_MAX.
    if (Value >= R.CBase && uint64_t(Value) <= uint64_t(R.CBase) + (R.CEnd - R.CStart)) return R.CStart + (Value - R.CBase);
  }
  return 0;
}

uint16_t TPDFFont::GIDtoUnicode(uint16_t Glyph) {
  if (!ToUnicodeMap) return 0;
  // Glyphs are counted from FirstChar: with FirstChar 32, glyph 3 is looked up as code 35. The
  // cast keeps the sum to 16 bits.
  return uint16_t(ToUnicodeMap->Decode(uint16_t(Glyph + FirstChar)));
}

uint16_t TPDFFont::GIDtoCID(uint16_t N) { return GlyphToCID(CIDSet, FirstCID, N); }

void TPDFFont::LoadWidths() { LoadSimpleWidths(*FontDict, BaseFont, Widths, FirstChar, LastChar); }

void TPDFFont::LoadToUnicode() {
  auto* S = dynamic_cast<TPDFStreamObject*>(FontDict->GetValue(u"ToUnicode"));
  if (!S) return;
  SetSharedToUnicodeMap(LoadCMapStream(*Document, *S));
  // An ambiguous map is still kept in ToUnicodeMap, where LoadEncoding and the later steps can use
  // it, but it does not set the conversion method.
  if (ToUnicodeMap->Unambiguous(LastChar)) ConversionMethod = ptmUnicode;
}

// Copy on write: maps from the store or the predefined set are shared, so any change to an
// encoding has to go through here. The first call copies the map and later calls return the same
// copy. A font without a map gets an empty one, which makes EncodingMap non-null, so callers test
// for it first.
TPDFCMap& TPDFFont::OwnEncodingMap() {
  if (!FOwnEncoding || EncodingMap != FOwnEncoding.get()) {
    auto Copy = std::make_unique<TPDFCMap>();
    if (EncodingMap) {
      Copy->CopyFrom(*EncodingMap);
      // BaseEncoding and CodeSpaces are fields of TPDFCMap, while EncodingMap may point to a plain
      // THtCMap, hence the cast before they are copied.
      if (auto* P = dynamic_cast<const TPDFCMap*>(EncodingMap)) {
        Copy->BaseEncoding = P->BaseEncoding;
        Copy->CodeSpaces = P->CodeSpaces;
      }
    }
    FOwnEncoding = std::move(Copy);
    EncodingMap = FOwnEncoding.get();
    EncodingMapShared = false;
  }
  return *FOwnEncoding;
}

// The same copy on write as OwnEncodingMap(), for ToUnicode. Pointers taken earlier to the shared
// map do not see the changes made to the copy.
TPDFCMap& TPDFFont::OwnToUnicodeMap() {
  if (!FOwnToUnicode || ToUnicodeMap != FOwnToUnicode.get()) {
    auto Copy = std::make_unique<TPDFCMap>();
    if (ToUnicodeMap) {
      Copy->CopyFrom(*ToUnicodeMap);
      Copy->BaseEncoding = ToUnicodeMap->BaseEncoding;
      Copy->CodeSpaces = ToUnicodeMap->CodeSpaces;
    }
    FOwnToUnicode = std::move(Copy);
    ToUnicodeMap = FOwnToUnicode.get();
    ToUnicodeShared = false;
  }
  return *FOwnToUnicode;
}

// The font does not own Map, so its owner must outlive the font. Map must not be the one in
// FOwnEncoding, because the reset below frees that.
void TPDFFont::SetSharedEncodingMap(const THtCMap* Map) {
  EncodingMap = Map;
  EncodingMapShared = true;
  FOwnEncoding.reset();
}

void TPDFFont::SetEncodingMap(std::unique_ptr<TPDFCMap> Map) {
  FOwnEncoding = std::move(Map);
  EncodingMap = FOwnEncoding.get();
  EncodingMapShared = false;
}

void TPDFFont::SetSharedToUnicodeMap(TPDFCMap* Map) {
  ToUnicodeMap = Map;
  ToUnicodeShared = true;
  FOwnToUnicode.reset();
}

void TPDFFont::SetToUnicodeMap(std::unique_ptr<TPDFCMap> Map) {
  FOwnToUnicode = std::move(Map);
  ToUnicodeMap = FOwnToUnicode.get();
  ToUnicodeShared = false;
}

// --- TPDFType0Font ---

TPDFType0Font::TPDFType0Font(TPDFDocument* ADocument, TPDFDictionary* AFontDict, TPDFFontType AFontType)
    : TPDFFont(ADocument, AFontDict, AFontType) {
  // A missing or empty array leaves DescendantFont null, and the loaders below then have nothing
  // to read; an entry of the wrong kind makes the font fail.
  if (TPDFObject* V = AFontDict->GetValue(u"DescendantFonts")) {
    auto* A = dynamic_cast<TPDFArray*>(V);
    if (!A) InvalidCast();
    if (A->Count() > 0) {
      TPDFObject* First = A->Items(0);
      DescendantFont = dynamic_cast<TPDFDictionary*>(First);
      if (!DescendantFont) InvalidCast();
      // A font that is its own descendant describes nothing more.
      if (DescendantFont == AFontDict) DescendantFont = nullptr;
    }
  }
  if (DescendantFont)
    if (TPDFObject* D = DescendantFont->GetValue(u"FontDescriptor")) {
      // The descendant's descriptor replaces the one the base constructor may have found. This has
      // to happen before LoadCIDSet, which reads FontDescriptor.
      FontDescriptor = dynamic_cast<TPDFDictionary*>(D);
      if (!FontDescriptor) InvalidCast();
    }
  LoadCIDToGIDMap();
  LoadCIDSet();
  // Starting values: LoadEncoding sets CodeOffset to 0 whenever it gives this font a map, and
  // takes CodeLength from a CMap stream.
  CodeLength = 2;
  CodeOffset = 57344;
}

void TPDFType0Font::LoadCIDToGIDMap() {
  if (!DescendantFont) return;
  // Only the stream form fills the table; a name such as Identity leaves it empty.
  if (auto* M = dynamic_cast<TPDFStreamObject*>(DescendantFont->GetValue(u"CIDToGIDMap"))) CIDToGIDMap = M->GetData();
}

void TPDFType0Font::LoadCIDSet() {
  if (!FontDescriptor) return;
  auto* S = dynamic_cast<TPDFStreamObject*>(FontDescriptor->GetValue(u"CIDSet"));
  if (!S) return;
  CIDSet = S->GetData();
  CIDSetCount = 0;
  // Each set bit stands for one CID present, so the bytes 0xFF and 0x80 count as 9.
  for (uint8_t B : CIDSet) CIDSetCount += std::popcount(B);
}

// W mixes two forms: a first CID with an array of widths, and a first CID, a last CID and one
// width. [1 [500 600] 10 12 700] gives CID 1 the width 500, CID 2 the width 600, and CIDs 10 to 12
// the width 700. An entry cut off at the end of the array stops the reading, and the widths set so
// far stay.
void TPDFType0Font::LoadWidths() {
  if (!DescendantFont) return;
  // Must be read before any width is set, because SetWidth fills the gaps with it.
  DefaultWidth = DescendantFont->GetInteger(u"DW", 1000);
  auto* W = dynamic_cast<TPDFArray*>(DescendantFont->GetValue(u"W"));
  if (!W) return;
  FirstCID = -1;
  const int32_t N = W->Count();
  auto Num = [&](int32_t I) -> int64_t {
    TPDFObject* O = W->Items(I);
    const double V = O ? O->GetAsNumber() : 0;
    // The limit of 1e12 is far beyond any CID, yet small enough that C + K cannot overflow. NaN
    // becomes -1, which as the end of a range makes the range empty.
    return V != V ? -1 : int64_t(std::clamp(std::round(V), -1e12, 1e12));
  };
  int64_t Budget = MaxRangeWidths;
  int32_t I = 0;
  while (I < N) {
    const int64_t C = Num(I);
    ++I;
    if (I >= N) break;
    if (auto* Group = dynamic_cast<TPDFArray*>(W->Items(I))) {
      const int32_t M = Group->Count();
      // The loop ends once it passes MaxCID; CIDs below 0 are skipped one by one inside SetWidth.
      for (int32_t K = 0; K < M && C + K <= MaxCID; ++K) {
        TPDFObject* O = Group->Items(K);
        SetWidth(C + K, RoundNumber(O ? O->GetAsNumber() : 0));
      }
    } else {
      const int64_t C2 = Num(I);
      ++I;
      if (I >= N) break;
      const int32_t Width = RoundNumber(W->Items(I) ? W->Items(I)->GetAsNumber() : 0);
      // CIDs above 65,535 are dropped, so no range walks further; and the ranges together set
      // at most MaxRangeWidths widths, so that a long W of whole-range entries ends early.
      const int64_t From = std::max<int64_t>(C, 0), To = std::min(C2, MaxCID);
      if (From <= To) {
        // The whole range is charged before it is written. The range that would overdraw the
        // budget is dropped together with the rest of W.
        Budget -= To - From + 1;
        if (Budget < 0) break;
        // Setting From first records it as FirstCID if none is set yet, and setting To grows the
        // vector to cover the range. Only then are both iterators of the fill within bounds.
        SetWidth(From, Width);
        SetWidth(To, Width);
        std::fill(Widths.begin() + From, Widths.begin() + To + 1, Width);
      }
    }
    // Steps over the array of widths in the first form, or over the single width in the second.
    ++I;
  }
}

void TPDFType0Font::SetWidth(int64_t CID, int32_t Width) {
  if (CID < 0 || CID > MaxCID) return;
  // This is the first CID set, not the lowest: a W that lists 50 before 10 leaves 50 here.
  if (FirstCID < 0) FirstCID = int32_t(CID);
  // Grows with some slack so that ascending CIDs do not resize each time: CID 100 on an empty
  // vector makes 164 entries, and the size stops at MaxCID + 1. New entries hold DefaultWidth, so
  // CIDs that W passes over read as the default.
  if (CID >= int64_t(Widths.size())) Widths.resize(size_t(std::min<int64_t>(CID + 64, MaxCID + 1)), DefaultWidth);
  Widths[size_t(CID)] = Width;
}

int32_t TPDFType0Font::GetWidths(int32_t CID) {
  // The vector is indexed by the CID itself, without the FirstChar that the base class passes
  // along.
  return CID >= 0 && CID < int32_t(Widths.size()) ? Widths[size_t(CID)] : DefaultWidth;
}

// --- the store ---

TPDFFontStore& DocumentFonts(TPDFDocument& Document) {
  if (!Document.FontStore) {
    Document.FontStore = std::make_unique<TPDFFontStore>();
    // The text-only setting is copied once, when the store is created; a later change of FTextOnly
    // does not reach an existing store. In text-only mode LoadPDFFont loads no embedded programs.
    Document.FontStore->TextOnly = Document.FTextOnly;
    Document.FontStore->EmbeddedFonts = !Document.FTextOnly;
  }
  return *Document.FontStore;
}

TPDFFont* CachedFont(TPDFDocument& Document, int32_t ObjectNumber) {
  // A lookup alone does not create the store.
  if (!Document.FontStore) return nullptr;
  auto It = Document.FontStore->FontCache.find(ObjectNumber);
  return It == Document.FontStore->FontCache.end() ? nullptr : It->second;
}

TPDFCMap* LoadCMapStream(TPDFDocument& Document, TPDFStreamObject& Stream) {
  TPDFFontStore& Store = DocumentFonts(Document);
  // The key is the stream object's address, so fonts that refer to the same stream share one
  // parsed map. The pointer returned stays valid as the table grows, because the map lives on the
  // heap.
  auto It = Store.CMapOfStream.find(&Stream);
  if (It != Store.CMapOfStream.end()) return It->second.get();
  auto Map = std::make_unique<TPDFCMap>();
  ParseCMapProgram(Stream.GetData(), *Map);
  ++Store.CMapParses;
  TPDFCMap* Result = Map.get();
  Store.CMapOfStream.emplace(&Stream, std::move(Map));
  return Result;
}

TPDFFont* LoadPDFFont(TPDFDocument& Document, TPDFObject* Object) {
  auto* Dict = dynamic_cast<TPDFDictionary*>(Object);
  if (!Dict) InvalidCast();
  TPDFFontStore& Store = DocumentFonts(Document);

  // 1. The type.
  const String Sub = Dict->GetString(u"Subtype");
  // Also the type for a missing or unknown Subtype.
  TPDFFontType Type = pfTrueType;
  if (Sub == u"Type0")
    Type = pfType0;
  else if (Sub == u"Type1")
    Type = pfType1;
  else if (Sub == u"Type3")
    Type = pfType3;
  else if (Sub == u"CIDFontType0")
    Type = pfCIDType0;
  else if (Sub == u"CIDFontType2")
    Type = pfCIDType2;
  // The class has to match the type, since LoadWidths and GetWidths work differently for composite
  // fonts. Until the store takes over, Holder frees the font if a step throws.
  std::unique_ptr<TPDFFont> Holder =
      Type == pfType0 ? std::make_unique<TPDFType0Font>(&Document, Dict, Type) : std::make_unique<TPDFFont>(&Document, Dict, Type);
  TPDFFont& F = *Holder;

  // 2. The program.
  if (F.FontDescriptor && Store.EmbeddedFonts) F.FontProgram = FindFontProgram(Store, *F.FontDescriptor, F.Warning);
  const bool HasProgram = F.FontProgram != nullptr;
  if (HasProgram) {
    F.IsTrueType = F.FontProgram->Format == ffTrueType;
  } else if (auto* T0 = dynamic_cast<TPDFType0Font*>(&F); T0 && T0->DescendantFont) {
    F.IsTrueType = T0->DescendantFont->GetString(u"Subtype") == u"CIDFontType2";
  }

  // 3, 4. Widths, ToUnicode, the encoding.
  F.LoadWidths();
  F.LoadToUnicode();
  // Comes after the program and ToUnicode: it asks the program for glyph names, compares the two
  // maps, and leaves a conversion method of ptmUnicode in place.
  LoadEncoding(F, Document);

  // 5.
  if (F.ToUnicodeMap && (F.BaseEncoding == pbeWinAnsi || F.BaseEncoding == pbeMacRoman) &&
      F.ToUnicodeMap->CodeSpaceBytes != 1)
    F.OwnToUnicodeMap().CodeSpaceBytes = 1;
  // 6. Codes no map covers.
  if (F.ConversionMethod == ptmCID) F.CodeOffset = ChooseCodeOffset(F.FirstChar, F.LastChar);
  // 7.
  if (F.ToUnicodeMap) {
    if (Store.TextOnly) F.ConversionMethod = ptmUnicode;
    // The shift is compared first so that a shared map is copied only when it really differs. The
    // same holds for the encoding below.
    if (F.ToUnicodeMap->CIDShift != F.CodeOffset) F.OwnToUnicodeMap().CIDShift = F.CodeOffset;
  }
  if (F.EncodingMap && F.EncodingMap->CIDShift != F.CodeOffset) F.OwnEncodingMap().CIDShift = F.CodeOffset;
  // 8.
  if (F.ConversionMethod == ptmCID && F.ToUnicodeMap && !F.EncodingMap) {
    // A font with only a ToUnicode map gets an encoding derived from it, using the CodeOffset
    // chosen in step 6.
    F.SetEncodingMap(BuildEncodingFromToUnicode(*F.ToUnicodeMap, F.CodeOffset, F.FontType == pfType1));
    F.ConversionMethod = ptmEncoding;
  }

  // 9. The FontDescriptor's values.
  if (F.FontDescriptor) {
    const TPDFDescriptorMetrics M = ReadDescriptorMetrics(*F.FontDescriptor);
    F.Flags = M.Flags;
    std::copy(std::begin(M.BBox), std::end(M.BBox), F.FontBBox);
    if (F.FontName.empty()) {
      if (TPDFObject* N = F.FontDescriptor->GetValue(u"FontName")) F.FontName = SanitizeFontName(N->GetAsText());
      if (F.FontName.empty())
        if (TPDFObject* N = F.FontDescriptor->GetValue(u"FontFamily")) F.FontName = SanitizeFontName(N->GetAsText());
    }
    F.Ascent = M.Ascent;
    F.Descent = M.Descent;
    F.ItalicAngle = M.ItalicAngle;
    F.UnderlinePosition = M.UnderlinePosition;
    F.UnderlineThickness = M.UnderlineThickness;
    F.MissingWidth = M.MissingWidth;
    F.Style = F.Style + M.Style;
  }
  // 10-12. Style suffixes and the family.
  ResolvePDFFontName(F.FontName, F.FamilyName, F.Style, HasProgram, F.ObjectNumber);
  // 13.
  if (!HasProgram && !(Store.TextOnly && F.ToUnicodeMap)) {
    F.ConversionMethod = ptmEncoding;
    F.CodeOffset = 0;
  }
  // A composite font on a CMap of CIDs, without a program of its own, reads its characters
  // through the collection's CID-to-Unicode map.
  bool CollectionMapped = false;
  if (!HasProgram && !F.ToUnicodeMap) {
    String Ordering = CIDCollectionOrdering(F);
    // On an identity encoding the codes are the CIDs themselves.
    TPDFCMap Identity;
    // The assignment inside the condition is intended: the identity ordering is asked for only if
    // the first was empty, and Ordering keeps it for the lookup below.
    const bool ByIdentity = Ordering.empty() && !(Ordering = IdentityCollectionOrdering(F)).empty();
    if (ByIdentity) {
      Identity.CodeSpaceBytes = 2;
      // One record maps each code to itself, so ComposeCIDMap can treat identity fonts like those
      // with a real CMap of CIDs.
      Identity.AddRec(0, 0xFFFF, 0, String(), String());
      Identity.Sort();
    }
    if (!Ordering.empty()) {
      const THtCMap* UCS = nullptr;
      try {
        UCS = TPDFEncoding::GetCMap(u"Adobe-" + Ordering + u"-UCS2");
      } catch (const rtl::Exception&) {
        UCS = nullptr;
      }
      if (UCS) {
        const int32_t Length = F.CodeLength;
        // ComposeCIDMap reads the old encoding to its end before SetEncodingMap replaces it, so it
        // may take F.EncodingMap as its source. If the UCS2 map is not available the encoding
        // stays as it was, and step 19 may still use the system font.
        F.SetEncodingMap(ComposeCIDMap(ByIdentity ? Identity : *F.EncodingMap, *UCS));
        F.CodeLength = Length;
        CollectionMapped = true;
      }
    }
  }

  // 14. The space.
  const uint32_t SpaceAt = F.UnicodetoGID(32);
  if (int64_t(SpaceAt) - F.FirstChar >= 0 && int64_t(SpaceAt) - F.FirstChar < int64_t(F.Widths.size()))
    F.SpaceWidth = F.GetWidths(int32_t(SpaceAt));
  switch (F.ConversionMethod) {
    case ptmEncoding:
      // With no encoding at all, code 32 is taken as the space; with one, it must map to itself.
      // In the ToUnicode case below, a missing map gives 0 instead.
      F.SpaceCode = !F.EncodingMap || ValueOf(*F.EncodingMap, 32) == 32 ? 32 : 0;
      break;
    case ptmUnicode:
      F.SpaceCode = F.ToUnicodeMap && ValueOf(*F.ToUnicodeMap, 32) == 32 ? 32 : 0;
      break;
    case ptmCID:
      F.SpaceCode = 65535;
      break;
  }
  // 15. Type 3 glyph procedures and matrix.
  F.FontMatrix = IdentityMatrix();
  if (F.FontType == pfType3) {
    F.CharProcs = dynamic_cast<TPDFDictionary*>(Dict->GetValue(u"CharProcs"));
    if (auto* A = dynamic_cast<TPDFArray*>(Dict->GetValue(u"FontMatrix")); A && A->Count() >= 6) {
      float V[6];
      for (int32_t I = 0; I < 6; ++I) {
        TPDFObject* O = A->Items(I);
        const double D = O ? O->GetAsNumber() : 0;
        // Infinite values and NaN become 0, and the clamp keeps the rest within the range of a
        // float.
        V[I] = std::isfinite(D) ? float(std::clamp(D, -1e30, 1e30)) : 0.0f;
      }
      F.FontMatrix.Init(V[0], V[1], V[2], V[3], V[4], V[5]);
    }
  }
  // 16.
  if (F.FontName == u"ZapfDingbats" && !F.EncodingMap) {
    auto Map = std::make_unique<TPDFCMap>();
    Map->CopyFrom(DingbatsMap());
    F.SetEncodingMap(std::move(Map));
  }
  // 17.
  F.FontHeight = F.Ascent + std::abs(F.Descent);
  if (F.FontHeight == 0) F.FontHeight = 1000;
  // The store owns the font from here on, so no list below can keep a font that was freed.
  Store.Fonts.push_back(std::move(Holder));
  // 18. One web font for fonts that would make the same one.
  if (HasProgram) {
    std::vector<TPDFFont*>& Users = F.FontProgram->Fonts;
    TPDFFont* Last = Users.empty() ? nullptr : Users.back();
    // Only the last listed user of the program is compared. On a match in descriptor, both maps'
    // ranges and number of widths, this font takes over its names and is not listed; otherwise it
    // is added and becomes the one the next font is compared with.
    if (Last && Last->FontDescriptor == F.FontDescriptor && SameCMapRanges(Last->ToUnicodeMap, F.ToUnicodeMap) &&
        SameCMapRanges(Last->EncodingMap, F.EncodingMap) && Last->Widths.size() == F.Widths.size()) {
      F.FontName = Last->FontName;
      F.FamilyName = Last->FamilyName;
    } else {
      Users.push_back(&F);
    }
  }
  // 19. A composite font without a program or ToUnicode reads its glyphs through the system font.
  if (!HasProgram && F.FontType == pfType0 && !F.ToUnicodeMap && !CollectionMapped) {
    if (std::unique_ptr<TPDFCMap> Map = BuildSystemFontToUnicode(F.FamilyName)) {
      F.SetToUnicodeMap(std::move(Map));
      // Points to the same map as ToUnicodeMap, which tells a map made from the system font from
      // one the document supplied.
      F.SystemFontMap = F.ToUnicodeMap;
    }
  }
  // 20.
  Store.FontCache[F.ObjectNumber] = &F;
  return &F;
}

namespace {

void LoadResourceFonts(TPDFDocument& Document, TPDFDictionary* Resources, int32_t Depth,
                       std::unordered_set<const TPDFObject*>& Seen, TPDFPageFonts& Result) {
  // Seen covers the whole page, so resources that lead back to themselves end here. The depth is
  // tested before the insert: a dictionary reached too deep is not marked and can still be read by
  // a shorter path.
  if (!Resources || Depth > TPDFPageFonts::MaxResourceDepth || !Seen.insert(Resources).second) return;
  if (auto* Fonts = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"Font"))) {
    for (int32_t I = 0; I < Fonts->Count(); ++I) {
      TPDFObject* F = Fonts->GetValue(Fonts->Items(I).Key);
      // A font listed under several names is returned once for the page.
      if (!F || !Seen.insert(F).second) continue;
      if (F->ObjectNumber > 0)
        if (TPDFFont* Cached = CachedFont(Document, F->ObjectNumber); Cached && Cached->FontDict == F) {
          Result.Fonts.push_back(Cached);
          continue;
        }
      try {
        // A font that fails adds its message to Errors, and the remaining fonts are still loaded.
        Result.Fonts.push_back(LoadPDFFont(Document, F));
      } catch (const rtl::Exception& E) {
        Result.Errors.push_back(E.Message());
      }
    }
  }
  // Forms and tiling patterns have resources of their own.
  for (StringView Kind : {StringView(u"XObject"), StringView(u"Pattern")}) {
    auto* Group = dynamic_cast<TPDFDictionary*>(Resources->GetValue(Kind));
    if (!Group) continue;
    for (int32_t I = 0; I < Group->Count(); ++I) {
      // Entries that are no streams, such as shading patterns, have no content of their own and
      // are skipped. Images do pass, but without Resources the recursive call returns at once.
      auto* S = dynamic_cast<TPDFStreamObject*>(Group->GetValue(Group->Items(I).Key));
      if (!S || !S->Dictionary || !Seen.insert(S).second) continue;
      LoadResourceFonts(Document, dynamic_cast<TPDFDictionary*>(S->Dictionary->GetValue(u"Resources")), Depth + 1,
                        Seen, Result);
    }
  }
}

}  // namespace

void LoadPageFonts(TPDFDocument& Document, TPDFDictionary& PageDict, TPDFPageFonts& Result) {
  std::unordered_set<const TPDFObject*> Seen;
  LoadResourceFonts(Document, dynamic_cast<TPDFDictionary*>(TPDFDocument::InheritedValue(&PageDict, u"Resources")), 0,
                    Seen, Result);
  // Annotations draw their appearance streams with fonts too.
  if (auto* Annots = dynamic_cast<TPDFArray*>(PageDict.GetValue(u"Annots")))
    for (int32_t I = 0; I < Annots->Count() && I < 4096; ++I) {
      auto* A = dynamic_cast<TPDFDictionary*>(Annots->Items(I));
      auto* AP = A ? dynamic_cast<TPDFDictionary*>(A->GetValue(u"AP")) : nullptr;
      auto* N = AP ? dynamic_cast<TPDFStreamObject*>(AP->GetValue(u"N")) : nullptr;
      // Starts at depth 1, like a form used directly by the page. Seen is shared with the page's
      // resources, so an appearance stream used by several annotations is read once.
      if (N && N->Dictionary && Seen.insert(N).second)
        LoadResourceFonts(Document, dynamic_cast<TPDFDictionary*>(N->Dictionary->GetValue(u"Resources")), 1, Seen,
                          Result);
    }
}

// --- system fonts ---

std::unique_ptr<TPDFCMap> BuildFontFileToUnicode(const TBytes& FontFile) {
  if (FontFile.empty()) return nullptr;
  TOTFFont Font;
  try {
    Font.LoadFromBytes(FontFile);
  } catch (const rtl::Exception&) {
    return nullptr;
  }
  if (!Font.Cmap || !Font.Cmap->Format4) return nullptr;
  const TCMAPFormat4Table& T = *Font.Cmap->Format4;
  auto Map = std::make_unique<TPDFCMap>();
  // The segment count is cut to the shortest of these arrays, so that a damaged table is not read
  // past their ends.
  const int32_t Segs = std::min<int32_t>(T.SegCount(), int32_t(std::min({T.startCode.size(), T.idDelta.size(), T.idRangeOffset.size()})));
  for (int32_t S = 0; S < Segs; ++S) {
    const uint32_t Start = T.startCode[size_t(S)], End = T.endCode[size_t(S)];
    // Reversed segments are dropped, as is the closing segment of a format 4 table, which starts
    // at 0xFFFF.
    if (Start > End || Start == 0xFFFF) continue;
    if (T.idRangeOffset[size_t(S)] != 0) {
      // Glyphs reached through the range table need not be consecutive, so each gets a record of
      // its own; glyph 0 means no glyph and is skipped. C is wider than 16 bits, so the loop also
      // ends when End is 0xFFFF.
      for (uint32_t C = Start; C <= End; ++C)
        if (const uint32_t G = T.RangeGlyph(S, C)) Map->AddRec(G, G, int32_t(C), String(), String());
    } else {
      // The delta is added modulo 65,536: Start 65 with delta 65507 gives glyph 36, and with End
      // 90 the record covers glyphs 36 to 61.
      const uint32_t First = (Start + T.idDelta[size_t(S)]) & 0xFFFF;
      const uint32_t Last = First + (End - Start);
      if (Last <= 0xFFFF) Map->AddRec(First, Last, int32_t(Start), String(), String());
      else {  // glyph numbers wrap at 65,536
        Map->AddRec(First, 0xFFFF, int32_t(Start), String(), String());
        // With Start 100, End 115 and First 65530, Last is 65545. Glyphs 65530 to 65535 take
        // characters 100 to 105, and glyphs 0 to 9 go on from 106.
        Map->AddRec(0, Last - 0x10000, int32_t(Start + (0x10000 - First)), String(), String());
      }
    }
  }
  // Records were added in character order, but lookups go by glyph number.
  Map->Sort();
  return Map;
}

std::unique_ptr<TPDFCMap> BuildSystemFontToUnicode(const String& FamilyName) {
  TBytes File;
  try {
    // Asks for the family without any styles. A failure here gives null, and LoadPDFFont then
    // leaves the font without a ToUnicode map.
    File = THtFontManager::GetFont(FamilyName, THtFontStyles());
  } catch (const rtl::Exception&) {
    return nullptr;
  }
  return BuildFontFileToUnicode(File);
}

}  // namespace qv
