/*
 * Turns the entries of PDF font dictionaries and descriptors into widths, code maps, style flags
 * and family names. Results go back through return values and reference parameters. Code maps are
 * TPDFCMap objects: CreateEncodingMap starts from a base encoding and overlays Differences, while
 * BuildEncodingFromToUnicode copies a ToUnicode map and moves repeated values apart. Both edit the
 * record list in place, through OwnRecord or Records, so they rely on it staying sorted by code.
 * Numbers read from the document are clamped or range-checked before they become integers or
 * indexes.
 */
#include "formats/pdf/pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "fonts/glyph_names.h"
#include "fonts/pdf_encodings.h"
#include "formats/pdf/pdf_objects.h"

namespace qv {

namespace {

#include "formats/pdf/pdf_standard_widths.inc"

// Signed 64-bit, so that loops can count down past code 0 and sums such as kLastCode + 1 need no
// overflow check.
constexpr int64_t kLastCode = 65535;

bool StartsWith(const String& S, StringView P) { return S.size() >= P.size() && S.compare(0, P.size(), P) == 0; }
bool EndsWith(const String& S, StringView P) {
  // The size test has to come first: for a shorter S the unsigned subtraction would wrap.
  return S.size() >= P.size() && S.compare(S.size() - P.size(), P.size(), P) == 0;
}
bool Has(const String& S, StringView P) { return S.find(P) != String::npos; }

String TrimBlanks(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] <= u' ') ++B;
  while (E > B && S[E - 1] <= u' ') --E;
  return S.substr(B, E - B);
}

String Decimal(int32_t N) {
  std::string A = std::to_string(N);
  return String(A.begin(), A.end());
}

// Helvetica, Times, Roman and Courier must begin the name; the names tested with Has may stand
// anywhere, so "ABCDEF+Verdana" also gives Verdana. A name that matches nothing is returned as it
// came.
String SystemFamily(const String& Name) {
  if (StartsWith(Name, u"Helvetica") || Name == u"ArialMT") return u"Arial";
  if (StartsWith(Name, u"Times") || StartsWith(Name, u"Roman")) return u"Times New Roman";
  if (Has(Name, u"Verdana")) return u"Verdana";
  if (Has(Name, u"Cambria")) return u"Cambria";
  if (Has(Name, u"Wingdings")) return u"Wingdings";
  if (Has(Name, u"TrebuchetMS")) return u"Trebuchet MS";
  if (Has(Name, u"LucidaConsole")) return u"Lucida Console";
  if (Has(Name, u"OpenSans")) return u"Lucida Sans";
  if (StartsWith(Name, u"Courier")) return u"Courier New";
  return Name;
}

}  // namespace

bool SetStandardWidths(const String& BaseFont, std::vector<int32_t>& Widths, int32_t& FirstChar,
                       int32_t& LastChar) {
  const int16_t* Table = nullptr;
  if (BaseFont == u"Helvetica" || BaseFont == u"Arial" || BaseFont == u"Helvetica-Oblique")
    Table = kHelveticaWidths;
  else if (BaseFont == u"Helvetica-Bold" || BaseFont == u"Helvetica-BoldOblique")
    Table = kHelveticaBoldWidths;
  else if (BaseFont == u"Times" || BaseFont == u"Times-Roman")
    Table = kTimesWidths;
  else if (BaseFont == u"Times-Bold")
    Table = kTimesBoldWidths;
  else if (BaseFont == u"Times-Oblique" || BaseFont == u"Times-Italic")
    Table = kTimesItalicWidths;
  else if (BaseFont == u"Times-BoldOblique" || BaseFont == u"Times-BoldItalic")
    Table = kTimesBoldItalicWidths;
  else if (BaseFont != u"Courier")
    return false;
  // Entry 0 belongs to code 30, so 226 entries reach code 255. Widths, FirstChar and LastChar have
  // to change together, since WidthOfCode subtracts FirstChar to find the entry.
  Widths.assign(226, 600);  // Courier: every code is 600 wide
  if (Table)
    for (size_t I = 0; I < 226; ++I) Widths[I] = Table[I];
  FirstChar = 30;
  LastChar = 255;
  return true;
}

bool ToUnicodeMatchesEncoding(const THtCMap& ToUnicode, const THtCMap& Encoding, int32_t LastChar) {
  const int64_t Limit = LastChar <= 0 ? kLastCode : std::min<int64_t>(LastChar, kLastCode);
  for (const THtCMapRec& R : Encoding.List())
    if (R.CStart <= Limit && !ToUnicode.Find(R.CStart)) return false;
  // Maps each character value to the code last seen giving it. Records and codes are walked from
  // high to low, so a clash is found when the lower code is reached.
  std::unordered_map<uint32_t, uint32_t> Producer;
  std::vector<bool> Seen(size_t(Limit) + 1, false);  // overlapping ranges expand each code once
  const THtCMAPRecs& List = ToUnicode.List();
  for (size_t I = List.size(); I-- > 0;) {
    const THtCMapRec& R = List[I];
    // Dropping records that end above Limit also keeps every index into Seen within its size.
    if (R.CEnd > Limit || !R.Ligature.empty() || R.CStart > R.CEnd) continue;
    // C is signed because a range starting at code 0 ends the loop at -1; an unsigned counter
    // would wrap and never stop.
    for (int64_t C = R.CEnd; C >= int64_t(R.CStart); --C) {
      if (Seen[size_t(C)]) continue;
      Seen[size_t(C)] = true;
      const uint32_t V = uint32_t(R.CBase + (C - R.CStart));
      if (V > 1048575) continue;
      auto It = Producer.find(V);
      // A shared value counts against the map only if the encoding tells the two codes apart. If
      // codes 65 and 97 both give U+0041 here but the encoding gives them 65 and 97, the result is
      // false; if either code is missing from the encoding, the pair is passed over.
      if (It != Producer.end() && It->second != uint32_t(C) && V != 8226 && V != 126 && V != 32) {
        const THtCMapRec* A = Encoding.Find(uint32_t(C));
        const THtCMapRec* B = Encoding.Find(It->second);
        if (A && B &&
            (A->CBase + (uint32_t(C) - A->CStart) != B->CBase + (It->second - B->CStart) || A->Name != B->Name))
          return false;
      }
      Producer[V] = uint32_t(C);
    }
  }
  return true;
}

bool SameCMapRanges(const THtCMap* A, const THtCMap* B) {
  if (!A || !B) return A == B;
  if (A->Count() != B->Count()) return false;
  for (int32_t I = 0; I < A->Count(); ++I)
    if (A->List()[size_t(I)].CBase != B->List()[size_t(I)].CBase) return false;
  return true;
}

// Example: a one-byte set 0x50 holds CIDs 1 and 3. CID 0 is absent and so counted in front, which
// makes N = 0, 1, 2 give 0, 1, 3, and N = 3 give 0 because the set has run out.
uint16_t GlyphToCID(const TBytes& CIDSet, int32_t FirstCID, uint16_t N) {
  if (CIDSet.empty()) return uint16_t(FirstCID + N);
  uint32_t Left = N;
  if ((CIDSet[0] & 0x80) == 0) {
    if (Left == 0) return 0;
    --Left;
  }
  const size_t Bits = std::min<size_t>(CIDSet.size(), 8192) * 8;  // CIDs fit in 16 bits
  for (size_t Cid = 0; Cid < Bits; ++Cid)
    if (CIDSet[Cid >> 3] & (0x80 >> (Cid & 7))) {
      if (Left == 0) return uint16_t(Cid);
      --Left;
    }
  return 0;
}

TPDFNamedEncoding ResolveEncodingName(const String& Name) {
  TPDFNamedEncoding E;
  if (Name == u"Identity-H" || Name == u"Identity-V" || Name == u"H") return E;
  if (Name == u"WinAnsiEncoding") {
    E.Base = pbeWinAnsi;
    E.Map = TPDFEncoding::WinAnsiEncoding();
  } else if (Name == u"MacRomanEncoding") {
    E.Base = pbeMacRoman;
    E.Map = TPDFEncoding::MacRomanEncoding();
  } else if (StartsWith(Name, u"Symbol")) {
    E.Base = pbeMacRoman;
    E.Map = TPDFEncoding::SymbolEncoding();
    E.Symbol = true;
  } else if (const THtCMap* CMap = TPDFEncoding::GetCMap(Name)) {
    E.Map = CMap;
    E.CodeLength = CMap->CodeSpaceBytes;
  } else {
    // An unknown name does not end the page: the font keeps a usable single-byte encoding.
    E.Warning = u"Unknow PDF encoding " + Name;
    E.Fallback = true;
    E.Map = TPDFEncoding::StandardEncoding();
  }
  return E;
}

void LoadSimpleWidths(const TPDFDictionary& Font, const String& BaseFont, std::vector<int32_t>& Widths,
                      int32_t& FirstChar, int32_t& LastChar) {
  auto* Array = dynamic_cast<TPDFArray*>(Font.GetValue(u"Widths"));
  // With a Widths array, FirstChar and LastChar keep the caller's values; only the standard widths
  // replace them.
  if (!Array) {
    SetStandardWidths(BaseFont, Widths, FirstChar, LastChar);
    return;
  }
  const int32_t N = std::min(Array->Count(), 65536);
  Widths.assign(size_t(N), 0);
  for (int32_t I = 0; I < N; ++I)
    if (TPDFObject* Item = Array->Items(I)) {
      const double V = Item->GetAsNumber();
      // NaN fails comparison with itself and becomes 0. The clamp comes before the cast because
      // converting a double outside the int32_t range is undefined.
      Widths[size_t(I)] = V != V ? 0 : int32_t(std::clamp(std::round(V), -1e9, 1e9));
    }
}

int32_t WidthOfCode(const std::vector<int32_t>& Widths, int32_t FirstChar, int32_t Code, int32_t MissingWidth) {
  // The subtraction is done in 64 bits, since a FirstChar far below zero would overflow int32_t.
  // With FirstChar 30, code 65 reads entry 35.
  const int64_t I = int64_t(Code) - FirstChar;
  return I >= 0 && I < int64_t(Widths.size()) ? Widths[size_t(I)] : MissingWidth;
}

// The first two offsets move FirstChar itself to the start of the target range. For codes 65 to 90
// the offset is 33 - 65 = -32, so 65 becomes 33 and 90 becomes 58. A LastChar of 0 or less goes
// straight to the private use area.
int32_t ChooseCodeOffset(int32_t FirstChar, int32_t LastChar) {
  const int64_t Span = int64_t(LastChar) - FirstChar;
  if (LastChar >= 1 && Span <= 95) return 33 - FirstChar;
  if (LastChar >= 1 && Span <= 1073) return 255 - FirstChar;
  return 57344;
}

TPDFDescriptorMetrics ReadDescriptorMetrics(const TPDFDictionary& Descriptor) {
  TPDFDescriptorMetrics M;
  auto Round = [](double V) { return V != V ? 0 : int32_t(std::clamp(std::round(V), -1e9, 1e9)); };
  M.Flags = Descriptor.GetInteger(u"Flags", 0);
  if (auto* Box = dynamic_cast<TPDFArray*>(Descriptor.GetValue(u"FontBBox")))
    for (int32_t I = 0; I < 4 && I < Box->Count(); ++I)
      if (TPDFObject* Item = Box->Items(I)) M.BBox[I] = float(Item->GetAsNumber());
  M.Ascent = Round(Descriptor.GetFloat(u"Ascent", 0));
  M.Descent = Round(Descriptor.GetFloat(u"Descent", 0));
  // Descent is normally negative, so its absolute value is added. Ascent 900 and Descent -300 sum
  // to 1200 and become 750 and -250. A sum of 0 or less leaves both unscaled, which also avoids
  // dividing by zero.
  const int64_t Sum = int64_t(M.Ascent) + std::abs(int64_t(M.Descent));
  if (Sum > 0) {
    M.Ascent = Round(double(M.Ascent) / double(Sum) * 1000);
    M.Descent = Round(double(M.Descent) / double(Sum) * 1000);
  }
  const double Angle = Descriptor.GetFloat(u"ItalicAngle", 0);
  M.ItalicAngle = Round(Angle);
  M.UnderlinePosition = Round(Descriptor.GetFloat(u"UnderlinePosition", 0));
  M.UnderlineThickness = Round(Descriptor.GetFloat(u"UnderlineThickness", 50));
  M.MissingWidth = Descriptor.GetInteger(u"MissingWidth", 600);
  // The unrounded angle is passed on: 0.4 is stored as 0 in ItalicAngle but still makes the face
  // italic.
  ApplyDescriptorStyle(Angle, M.Flags, Descriptor.GetInteger(u"FontWeight", 0), M.Style);
  return M;
}

String SanitizeFontName(const String& Name) {
  String R = Name;
  for (auto& C : R)
    if (C < 32) C = u'_';
  return R;
}

// Only adds styles; whatever Style already holds stays set.
void ApplyDescriptorStyle(double ItalicAngle, int32_t Flags, int32_t FontWeight, THtFontStyles& Style) {
  // Italic faces lean right, which the descriptor writes as a negative angle.
  if (ItalicAngle != 0 || (Flags & (1 << 6)) != 0) Style.Include(hfsItalic);
  if (FontWeight > 400) Style.Include(hfsBold);
}

void ResolvePDFFontName(String& FontName, String& FamilyName, THtFontStyles& Style, bool HasProgram,
                        int32_t ObjectNumber) {
  size_t Comma = FontName.find(u',');
  if (Comma != String::npos) {
    String Suffix = TrimBlanks(FontName.substr(Comma + 1));
    if (Suffix == u"Bold" || Suffix == u"BoldMT") Style.Include(hfsBold);
    if (Suffix == u"Italic") Style.Include(hfsItalic);
    if (Suffix == u"BoldItalic") Style.Include(hfsBold).Include(hfsItalic);
    // A name with a program keeps its comma part: "Arial,Bold" with object number 12 ends as
    // "Arial,Bold12".
    if (!HasProgram) FontName.resize(Comma);
  }
  if (HasProgram) {
    // Bold is dropped whether it came from the suffix or was already in Style, while italic stays.
    // Merging a descriptor's style in after this call would bring bold back.
    Style.Exclude(hfsBold);
    size_t Dash = FontName.find(u'-');
    if (Dash != String::npos) FontName.resize(Dash);
    FontName += Decimal(ObjectNumber);
    FamilyName = FontName;
    return;
  }
  // Has to run before the test for " Bold", so that "Arial-BoldMT" becomes "Arial BoldMT", is
  // recognised as bold and is cut to "Arial".
  for (auto& C : FontName)
    if (C == u'-') C = u' ';
  if (EndsWith(FontName, u" Bold") || EndsWith(FontName, u" BoldMT")) {
    Style.Include(hfsBold);
    FontName.resize(FontName.rfind(u" Bold"));
  }
  // A name made up only of a style, such as "-Bold", is empty by now.
  if (FontName.empty()) FontName = u"Arial";
  FamilyName = SystemFamily(FontName);
}

namespace {

}  // namespace

// Splitting 65..90 (CBase 65) at 70 leaves 65..69 with CBase 65, 70 with 70, and 71..90 with 71.
// The parts go in at the old index, so the list stays sorted. The returned pointer refers into
// FList and is good only until the list next changes.
PCMAPRec TPDFCMap::OwnRecord(uint32_t Code) {
  PCMAPRec R = Find(Code);
  if (R && R->CStart == Code && R->CEnd == Code) return R;
  if (!R) return InsertRec(Code, Code, 0, String(), String());
  const size_t At = size_t(R - FList.data());
  // A copy, because the erase below invalidates R; the index At is taken beforehand for the same
  // reason.
  const THtCMapRec Old = *R;
  FList.erase(FList.begin() + ptrdiff_t(At));
  THtCMAPRecs Parts;
  if (Old.CStart < Code) {
    THtCMapRec Below = Old;
    Below.CEnd = Code - 1;
    Parts.push_back(std::move(Below));
  }
  // The new record keeps the value the range gave this code but starts with no name and no
  // ligature; the parts on either side keep theirs.
  THtCMapRec Own;
  Own.CStart = Own.CEnd = Code;
  Own.CBase = Old.CBase + (Code - Old.CStart);
  Parts.push_back(std::move(Own));
  if (Code < Old.CEnd) {
    THtCMapRec Above = Old;
    Above.CStart = Code + 1;
    Above.CBase = Old.CBase + (Code + 1 - Old.CStart);
    Parts.push_back(std::move(Above));
  }
  const size_t OwnAt = At + (Old.CStart < Code ? 1 : 0);
  FList.insert(FList.begin() + ptrdiff_t(At), Parts.begin(), Parts.end());
  // FList was changed directly here, so these inherited positions are reset, as in CopyFrom.
  FMapLow = FMapHi = 0;
  return &FList[OwnAt];
}

// BaseEncoding and CodeSpaces belong to TPDFCMap, not to THtCMap, so they keep their present
// values.
void TPDFCMap::CopyFrom(const THtCMap& Source) {
  FList = Source.List();
  IsIdentity = Source.IsIdentity;
  CIDShift = Source.CIDShift;
  CodeSpaceBytes = Source.CodeSpaceBytes;
  FMapLow = FMapHi = 0;
  Sort();
}

std::unique_ptr<TPDFCMap> BuildEncodingFromToUnicode(const THtCMap& ToUnicode, int32_t CodeOffset, bool Type1) {
  auto Map = std::make_unique<TPDFCMap>();
  Map->CopyFrom(ToUnicode);
  Map->CIDShift = CodeOffset;
  std::unordered_set<uint32_t> Used;
  uint32_t Index = 0;
  for (THtCMapRec& R : Map->Records()) {
    // Ligature records advance the index too, so it is the record's true position in the list.
    const uint32_t At = Index++;
    if (!R.Ligature.empty()) continue;
    // The first record with a given CBase keeps it; only later ones are moved.
    if (Used.insert(R.CBase).second) continue;
    if (Type1) {
      R.CBase = At + uint32_t(CodeOffset);
    } else {
      // With offset 57344, a repeated record at index 2 starting at code 70 becomes 57346 for
      // Type1 and 57414 otherwise. A start at code 9000 would give 66344, above 65519, so the
      // index is used instead.
      const int64_t ByCode = int64_t(R.CStart) + CodeOffset;
      R.CBase = uint32_t(ByCode > 65519 ? int64_t(At) + CodeOffset : ByCode);
    }
  }
  return Map;
}

std::unique_ptr<TPDFCMap> CreateEncodingMap(const TPDFDictionary& Encoding, const TPDFEncodingFont& Font) {
  auto Map = std::make_unique<TPDFCMap>();
  const int64_t Limit = Font.LastChar <= 0 ? kLastCode : std::min<int64_t>(Font.LastChar, kLastCode);
  uint32_t NextPrivate = uint32_t(std::max<int64_t>(Font.LastChar <= 0 ? 0 : Limit + 1, 256));

  const THtCMap* Base = nullptr;
  TPDFObject* BaseName = Encoding.GetValue(u"BaseEncoding");
  const String BaseText = BaseName ? BaseName->GetAsText() : String();
  if (BaseText == u"WinAnsiEncoding") {
    Base = TPDFEncoding::WinAnsiEncoding();
    Map->BaseEncoding = pbeWinAnsi;
  } else if (BaseText == u"MacRomanEncoding") {
    Base = TPDFEncoding::MacRomanEncoding();
    Map->BaseEncoding = pbeMacRoman;
  }
  if (Base) {
    // With a name check available, a Type1 font takes over only the base records whose glyph its
    // program has.
    if (Font.Type1 && Font.ProgramHasGlyph) {
      for (const THtCMapRec& R : Base->List())
        if (R.CStart <= Limit && Font.ProgramHasGlyph(R.Name))
          Map->InsertRec(R.CStart, R.CEnd, int32_t(R.CBase), R.Ligature, R.Name);
    } else {
      Map->Assign(*Base, int32_t(Limit));
    }
  }

  auto* Differences = dynamic_cast<TPDFArray*>(Encoding.GetValue(u"Differences"));
  if (!Differences) return Map;

  // Value to the code that gives it.
  std::unordered_map<uint32_t, uint32_t> Inverse;
  // emplace keeps the first code found for a value, so a later duplicate in the base map does not
  // replace it.
  for (const THtCMapRec& R : Map->List())
    for (int64_t C = R.CStart; C <= std::min<int64_t>(R.CEnd, kLastCode); ++C)
      Inverse.emplace(uint32_t(R.CBase + (C - R.CStart)), uint32_t(C));

  const TAdobeGlyphList& Glyphs = GlyphList();
  // Code is advanced before each item, so a number N stores N - 1 and the next name lands on N:
  // [65 /A /B 97 /a] sets codes 65, 66 and 97. Items that are neither names nor numbers still use
  // up a code.
  int64_t Code = -1;
  for (int32_t I = 0; I < Differences->Count(); ++I) {
    TPDFObject* Item = Differences->Items(I);
    ++Code;
    if (auto* Number = dynamic_cast<TPDFNumberObject*>(Item)) {
      const double N = Number->GetAsNumber();
      // Codes outside 0..65535 are skipped until the next number.
      Code = N >= 0 && N <= double(kLastCode) ? int64_t(N) - 1 : kLastCode + 1;
      continue;
    }
    if (!dynamic_cast<TPDFNameObject*>(Item) || Code < 0 || Code > kLastCode) continue;
    const String Name = Item->GetAsText();
    int32_t Unicode = 0;
    String Text;
    Glyphs.NameToUnicode(Name, Unicode, Text);
    // A glyph name without a known character falls back to the code itself; ".notdef" keeps the
    // value 0.
    uint32_t Value = Unicode == 0 && Name != u".notdef" ? uint32_t(Code) : uint32_t(Unicode);
    auto Other = Inverse.find(Value);
    if (Other != Inverse.end() && Other->second != uint32_t(Code)) {
      const THtCMapRec* OtherRec = Map->Find(Other->second);
      const bool SameName = OtherRec && OtherRec->Name == Name;
      // Codes with the same glyph name may share a value, except in a font with its own program
      // that is not Type1. If another code already gives U+0041 under the name A, a second /A
      // there takes a private value, 256 at the earliest.
      if (!SameName || (!Font.Type1 && Font.HasProgram)) {
        Value = NextPrivate++;
      }
    }
    // May rebuild part of the list, so OtherRec must not be used after this call.
    PCMAPRec R = Map->OwnRecord(uint32_t(Code));
    R->CBase = Value;
    R->Name = Name;
    // A single character is already carried by CBase; only longer text is kept as a ligature.
    R->Ligature = Text.size() > 1 ? Text : String();
    Inverse[Value] = uint32_t(Code);
  }
  return Map;
}

String CSSFontFamilyString(const String& Name) {
  static const char16_t* Hex = u"0123456789ABCDEF";
  String R = u"\"";
  for (char16_t C : Name) {
    if (C == u'"' || C == u'\\' || C == u'<' || C < 32 || C == 127) {
      // A hexadecimal escape ends at the blank after it.
      R += u'\\';
      // Escaped characters are all below 128, so two digits are enough: "<" becomes "\3C " and a
      // line feed "\A ".
      if (C >= 16) R += Hex[(C >> 4) & 15];
      R += Hex[C & 15];
      R += u' ';
    } else {
      R += C;
    }
  }
  R += u'"';
  return R;
}

}  // namespace qv
