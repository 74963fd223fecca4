// Web fonts from the font programs a PDF embeds (see pdf_webfonts.h).
#include "formats/pdf/pdf_webfonts.h"

#include <algorithm>
#include <cmath>

#include "fonts/cff_font.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_rebuilder.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_fonts.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace qv {

namespace {

// A format 4 subtable holds at most 32,767 segments; the map's records beyond stay out.
constexpr size_t MaxBMPRecords = 32000;
// Codes a walk over a subtable's own ranges visits at most (a format 12 group may claim more).
constexpr int64_t MaxWalkCodes = 0x110000;
// The map records the CFF builder is given to write itself.
constexpr int32_t MaxBuilderRecords = 4096;

constexpr uint32_t FourPerEmSpace = 0x2005;

uint32_t TabRule(uint32_t C) { return C == 9 ? FourPerEmSpace : C; }

// The value of Code in Map: the record's value, or -1 when no record covers it or the record
// stands for a ligature.
int64_t MapValue(const THtCMap* Map, uint32_t Code, bool* Ligature = nullptr) {
  if (Ligature) *Ligature = false;
  if (!Map) return -1;
  const THtCMapRec* R = Map->Find(Code);
  if (!R) return -1;
  if (!R->Ligature.empty()) {
    if (Ligature) *Ligature = true;
    return -1;
  }
  return int64_t(R->CBase) + (int64_t(Code) - R->CStart);
}

// The character of code C through Map, else C + the code offset (16-bit); a ligature record
// gives none (-1), or with LigatureOffset the code plus the offset too.
int64_t CharacterOf(const THtCMap* Map, uint32_t C, int32_t CodeOffset, bool LigatureOffset = false) {
  bool Lig = false;
  const int64_t V = MapValue(Map, C, &Lig);
  if (Lig && !LigatureOffset) return -1;
  if (V >= 0) return V;
  return (int64_t(C) + CodeOffset) & 0xFFFF;
}

// The character of code C by the font's conversion method.
int64_t MethodCharacter(const TPDFFont& F, uint32_t C) {
  switch (F.ConversionMethod) {
    case ptmEncoding:
      return CharacterOf(F.EncodingMap, C, F.CodeOffset, true);
    case ptmUnicode:
      return CharacterOf(F.ToUnicodeMap, C, F.CodeOffset);
    case ptmCID:
      break;
  }
  return (int64_t(C) + F.CodeOffset) & 0xFFFF;
}

bool GlyphConsidered(const TOTFFont& Program, int32_t G) {
  if (Program.Glyf && G < Program.Glyf->Count() && Program.Glyf->Glyphs[size_t(G)].Empty)
    return Program.GlyphAdvance(G) != 0;
  return true;
}

// The subtable that gives a simple TrueType font's codes their glyphs, taken out of the cmap.
std::unique_ptr<TCMAPFormatTable> TakeChosenSubtable(TOTFCMAPTable& Cmap, bool& Unicode) {
  TCMAPFormatTable* Chosen = nullptr;
  const int32_t N = Cmap.SubtableCount();
  for (int32_t I = 0; I < N && !Chosen; ++I) {
    TCMAPFormatTable* T = Cmap.GetSubtable(I);
    if (T->PlatformID == 3 && T->EncodingID == 1) Chosen = T;
  }
  for (int32_t I = 0; I < N && !Chosen; ++I)
    if (Cmap.GetSubtable(I)->PlatformID == 0) Chosen = Cmap.GetSubtable(I);
  auto FirstOfFormat = [&](uint16_t Format) -> TCMAPFormatTable* {
    for (int32_t I = 0; I < N; ++I)
      if (Cmap.GetSubtable(I)->Format == Format) return Cmap.GetSubtable(I);
    return nullptr;
  };
  for (uint16_t Format : {uint16_t(6), uint16_t(4), uint16_t(0)})
    if (!Chosen) Chosen = FirstOfFormat(Format);
  if (!Chosen) return nullptr;
  if (auto* F4 = dynamic_cast<TCMAPFormat4Table*>(Chosen); F4 && !F4->endCode.empty() && F4->endCode[0] >= 0xF000)
    if (TCMAPFormatTable* F0 = FirstOfFormat(0)) Chosen = F0;
  Unicode = Chosen->PlatformID == 0 || (Chosen->PlatformID == 3 && Chosen->EncodingID == 1);
  Cmap.DeleteSubtable(Chosen);
  return std::unique_ptr<TCMAPFormatTable>(Chosen);
}

// The glyph of a code in a simple font's subtable. A symbol subtable (3,0) that has no glyph for
// a one-byte code holds it at F000 + code, where such subtables put their characters.
uint32_t SubtableGlyph(const TCMAPFormatTable& T, uint32_t Code) {
  uint32_t G = T.CodeToGlyph(Code);
  if (G == 0 && T.PlatformID == 3 && T.EncodingID == 0 && Code <= 0xFF) G = T.CodeToGlyph(0xF000 + Code);
  return G;
}

// Calls Visit(code, glyph) for the subtable's own codes.
template <typename V>
void WalkSubtable(const TCMAPFormatTable& T, V Visit) {
  int64_t Budget = MaxWalkCodes;
  if (auto* F4 = dynamic_cast<const TCMAPFormat4Table*>(&T)) {
    const int32_t Segs = std::min<int32_t>(F4->SegCount(), int32_t(F4->startCode.size()));
    for (int32_t S = 0; S + 1 < Segs; ++S)  // the last segment is the closing one
      for (uint32_t C = F4->startCode[size_t(S)]; C <= F4->endCode[size_t(S)] && Budget-- > 0; ++C)
        Visit(C, F4->CodeToGlyph(C));
  } else if (auto* F6 = dynamic_cast<const TCMAPFormat6Table*>(&T)) {
    for (uint32_t I = 0; I < F6->entryCount && I < F6->glyphIdArray.size(); ++I)
      Visit(F6->firstCode + I, F6->glyphIdArray[I]);
  } else if (auto* F12 = dynamic_cast<const TCMAPFormat12Table*>(&T)) {
    const size_t Groups = std::min<size_t>(F12->numGroups, F12->groups.size());
    for (size_t I = 0; I < Groups; ++I) {
      const TCMAPSequentialMapGroup& G = F12->groups[I];
      const uint32_t End = std::min<uint32_t>(G.endCharCode, 0x10FFFF);
      for (uint32_t C = G.startCharCode; C <= End && Budget-- > 0; ++C) Visit(C, F12->CodeToGlyph(C));
    }
  } else if (T.Format == 0) {
    for (uint32_t C = 0; C <= 255; ++C)
      if (uint32_t G = T.CodeToGlyph(C)) Visit(C, G);
  }
}

// A TrueType program written out, to be read back as each font's own copy.
TBytes ProgramBytes(TOTFFont& Program) {
  TBytesStream Out;
  Program.SaveToStream(Out);
  return Out.Bytes();
}

// The cmap of a web font, written here so that long maps stay linear: a format 4 subtable of
// the BMP records and, when a record leaves the BMP, a format 12 one of all records.
void WriteGlyphMap(TOTFFont& Font, const THtCMap& Map) {
  if (!Font.Cmap) Font.Cmap = new TOTFCMAPTable(&Font);
  TOTFCMAPTable& Cmap = *Font.Cmap;
  while (Cmap.SubtableCount() > 0) {
    TCMAPFormatTable* T = Cmap.GetSubtable(Cmap.SubtableCount() - 1);
    Cmap.DeleteSubtable(T);
    delete T;
  }
  auto* F4 = new TCMAPFormat4Table();
  F4->PlatformID = 3;
  F4->EncodingID = 1;
  Cmap.AddSubtable(F4);
  TCMAPFormat12Table* F12 = nullptr;
  size_t BMP = 0;
  for (const THtCMapRec& R : Map.List()) {
    if (R.CEnd > 0xFFFF && !F12) {
      F12 = new TCMAPFormat12Table();
      F12->PlatformID = 3;
      F12->EncodingID = 10;
      Cmap.AddSubtable(F12);
    }
    if (R.CStart <= 0xFFFE && BMP < MaxBMPRecords) {
      const uint32_t End = std::min<uint32_t>(R.CEnd, 0xFFFE);
      F4->startCode.push_back(uint16_t(R.CStart));
      F4->endCode.push_back(uint16_t(End));
      F4->idDelta.push_back(uint16_t(R.CBase - R.CStart));
      F4->idRangeOffset.push_back(0);
      ++BMP;
    }
  }
  F4->startCode.push_back(0xFFFF);
  F4->endCode.push_back(0xFFFF);
  F4->idDelta.push_back(1);
  F4->idRangeOffset.push_back(0);
  if (F12) {
    for (const THtCMapRec& R : Map.List()) F12->AddRange(R.CStart, R.CEnd, R.CBase);
    F12->Finish();
  }
}

// The fields of a CFF program the builder reads from the PDF font, put back when it is done.
struct TCFFLoan {
  TCFFFont& CFF;
  int32_t Ascent, Descent;
  String Name;
  std::vector<uint16_t> Widths;
  const THtCMap* Map;
  explicit TCFFLoan(TCFFFont& C)
      : CFF(C), Ascent(C.FAscent), Descent(C.FDescent), Name(C.FFontName), Widths(C.FWidths), Map(C.FCMapEntries) {}
  ~TCFFLoan() {
    CFF.FAscent = Ascent;
    CFF.FDescent = Descent;
    CFF.FFontName = std::move(Name);
    CFF.FWidths = std::move(Widths);
    CFF.FCMapEntries = Map;
  }
};

}  // namespace

// ---- TPDFWebFontGlyphs ----

void TPDFWebFontGlyphs::Clear(int32_t GlyphCount) {
  FPairs.clear();
  FIndex.clear();
  UsedGlyphs.assign(size_t(std::max(0, GlyphCount) / 8 + 1), 0);
}

void TPDFWebFontGlyphs::MarkGlyphOnly(int32_t Glyph) {
  if (Glyph < 0 || size_t(Glyph) / 8 >= UsedGlyphs.size()) return;
  UsedGlyphs[size_t(Glyph) / 8] |= uint8_t(1u << (Glyph % 8));
}

void TPDFWebFontGlyphs::MarkGlyph(const TOTFFont* Program, int32_t Glyph) {
  MarkGlyphOnly(Glyph);
  if (!Program || !Program->Glyf || Glyph < 0 || Glyph >= Program->Glyf->Count()) return;
  const TOTFGlyph& G = Program->Glyf->Glyphs[size_t(Glyph)];
  if (G.numberOfContours < 0 && !G.Empty)
    for (uint16_t Part : GetCompositeComponents(G)) MarkGlyphOnly(Part);
}

bool TPDFWebFontGlyphs::Marked(int32_t Glyph) const {
  return Glyph >= 0 && size_t(Glyph) / 8 < UsedGlyphs.size() && ((UsedGlyphs[size_t(Glyph) / 8] >> (Glyph % 8)) & 1);
}

void TPDFWebFontGlyphs::Add(uint32_t Character, uint32_t Glyph) {
  if (Character == 0xFFFF || Character > 0x10FFFF) return;
  if (!FIndex.emplace(Character, uint32_t(FPairs.size())).second) return;
  FPairs.emplace_back(Character, Glyph);
}

bool TPDFWebFontGlyphs::HasCharacter(uint32_t Character) const { return FIndex.count(Character) != 0; }

void TPDFWebFontGlyphs::BuildMap(THtCMap& Map) const {
  Map.Clear();
  std::vector<std::pair<uint32_t, uint32_t>> P = FPairs;
  std::sort(P.begin(), P.end());
  size_t I = 0;
  while (I < P.size()) {
    size_t J = I;
    while (J + 1 < P.size() && P[J + 1].first == P[J].first + 1 && P[J + 1].second == P[J].second + 1 &&
           (P[J].first != 0xFFFF))
      ++J;
    Map.AddRec(P[I].first, P[J].first, int32_t(P[I].second), String(), String());
    I = J + 1;
  }
  Map.Sort();
}

bool InCIDSet(const TPDFFont& Font, uint32_t CID) {
  if (Font.CIDSet.empty()) return true;
  if (size_t(CID) / 8 >= Font.CIDSet.size()) return true;
  return (Font.CIDSet[size_t(CID) / 8] >> (7 - CID % 8)) & 1;
}

// ---- TrueType and OpenType programs ----

void CollectTrueTypeGlyphs(TOTFFont& Program, TPDFFont& Font, TPDFWebFontGlyphs& Glyphs) {
  const int32_t Count = Program.GlyphCount();
  Glyphs.Clear(Count);
  if (Font.FontType == pfType0) {
    const auto* T0 = dynamic_cast<const TPDFType0Font*>(&Font);
    if (Font.ConversionMethod == ptmUnicode && T0 && T0->CIDToGIDMap.size() >= 2) {
      const TBytes& M = T0->CIDToGIDMap;
      const size_t CIDs = std::min<size_t>(M.size() / 2, 0x10000);
      for (size_t CID = 0; CID < CIDs; ++CID) {
        const uint32_t G = uint32_t(M[2 * CID] << 8 | M[2 * CID + 1]);
        const int64_t C = CharacterOf(Font.ToUnicodeMap, uint32_t(CID), Font.CodeOffset);
        Glyphs.MarkGlyphOnly(int32_t(G));
        if (C < 0 || Glyphs.HasCharacter(uint32_t(C))) continue;
        if (G != 0 && int64_t(G) < Count) Glyphs.Add(uint32_t(C), G);
      }
      return;
    }
    for (int32_t G = 0; G < Count; ++G) {
      if (!GlyphConsidered(Program, G)) continue;
      switch (Font.ConversionMethod) {
        case ptmEncoding:
        case ptmUnicode: {
          const int64_t C = MethodCharacter(Font, uint32_t(G));
          if (InCIDSet(Font, uint32_t(G))) Glyphs.MarkGlyph(&Program, G);
          if (C >= 0) Glyphs.Add(TabRule(uint32_t(C)), uint32_t(G));
          break;
        }
        case ptmCID:
          if (InCIDSet(Font, uint32_t(G))) {
            Glyphs.MarkGlyph(&Program, G);
            Glyphs.Add((uint32_t(G) + uint32_t(Font.CodeOffset)) & 0xFFFF, uint32_t(G));
          }
          break;
      }
    }
    return;
  }
  if (Font.FontType != pfTrueType || !Program.Cmap) return;
  bool Unicode = false;
  std::unique_ptr<TCMAPFormatTable> Subtable = TakeChosenSubtable(*Program.Cmap, Unicode);
  if (!Subtable) return;
  const uint32_t Limit = Font.LastChar == 0 ? 0xFFFF : uint32_t(Font.LastChar);
  const bool ByToUnicode = Font.ConversionMethod == ptmUnicode && Font.ToUnicodeMap;
  const THtCMap* InUse = ByToUnicode ? static_cast<const THtCMap*>(Font.ToUnicodeMap) : Font.EncodingMap;
  auto AddGlyph = [&](uint32_t C, uint32_t G) {
    if (G == 0 || int64_t(G) >= Count) return;
    Glyphs.Add(C, G);
    Glyphs.MarkGlyphOnly(int32_t(G));
  };
  if (!Unicode && Font.EncodingMap) {
    // Each code the map in use gives a character takes the subtable's glyph of the code.
    for (uint32_t Code = 0; Code <= Limit; ++Code) {
      int64_t C = MapValue(InUse, Code);
      if (C < 0) continue;
      if (!ByToUnicode && Font.ConversionMethod == ptmUnicode) {
        const int64_t U = MapValue(Font.ToUnicodeMap, Code);
        if (U >= 0) C = U;
      }
      AddGlyph(uint32_t(C), SubtableGlyph(*Subtable, Code));
    }
    return;
  }
  WalkSubtable(*Subtable, [&](uint32_t Code, uint32_t G) {
    uint32_t C = Code;
    if (!Unicode) {
      const int64_t V = MapValue(InUse, Code);
      if (V >= 0) C = uint32_t(V);
    }
    AddGlyph(C, G);
  });
}

// ---- CFF and Type 1 programs ----

void CollectCFFGlyphs(TCFFFont& CFF, TPDFFont& Font, TPDFWebFontGlyphs& Glyphs) {
  int32_t Ascent = Font.Ascent == 0 ? 900 : Font.Ascent, Descent = Font.Descent;
  const double Scale = CFF.FFontMatrix.a11();
  if (Scale > 0 && std::isfinite(Scale)) {
    Ascent = int32_t(std::clamp(std::round(Ascent / (Scale * 1000)), -1e6, 1e6));
    Descent = int32_t(std::clamp(std::round(Descent / (Scale * 1000)), -1e6, 1e6));
  }
  CFF.FAscent = Ascent;
  CFF.FDescent = Descent;
  CFF.FFontName = Font.FontName;
  const int32_t Count = CFF.FCharStrings.Count();
  Glyphs.Clear(Count);
  CFF.FWidths.assign(size_t(Count), 0);
  auto Reach = [&](int32_t G, int32_t Code) {
    if (G < 0 || G >= Count || CFF.FWidths[size_t(G)] != 0) return;
    CFF.FWidths[size_t(G)] = uint16_t(std::clamp(Font.GetWidths(Code), 0, 65535));
  };
  const bool HasNames = CFF.FGlyphNames != nullptr && !CFF.FIsCID;
  const int32_t Named = int32_t(std::min<size_t>(CFF.FGlyphs.size(), size_t(Count)));
  auto GlyphText = [&](int32_t G) -> bool { return G >= 0 && G < Named && !CFF.FGlyphs[size_t(G)].Text.empty(); };

  if (Font.FontType == pfType1) {
    if (HasNames || CFF.FEncoding.empty()) {
      if (Font.EncodingMap) {
        const THtCMAPRecs& Recs = Font.EncodingMap->List();
        for (size_t I = 0; I < Recs.size(); ++I) {
          const THtCMapRec& R = Recs[I];
          const uint32_t Code = R.CStart;
          const int32_t G = HasNames ? CFF.IndexOfGlyph(R.Name) : int32_t(std::min<size_t>(I, INT32_MAX));
          if (G < 0) continue;
          int64_t C;
          if (Font.ConversionMethod == ptmEncoding) {
            C = R.Ligature.empty() ? int64_t(R.CBase) : -1;
          } else if (Font.ConversionMethod == ptmUnicode) {
            C = CharacterOf(Font.ToUnicodeMap, Code, Font.CodeOffset);
            if (Code == 160 && C == 32) continue;
          } else {
            C = (int64_t(Code) + Font.CodeOffset) & 0xFFFF;
          }
          if (C < 0) continue;
          Reach(G, int32_t(Code));
          Glyphs.MarkGlyphOnly(G);
          if (G < Count && (Font.ConversionMethod != ptmUnicode || (HasNames && !GlyphText(G))))
            Glyphs.Add(uint32_t(C), uint32_t(G));
        }
      } else {
        for (int32_t G = 0; G < Named; ++G) {
          const uint32_t Code = size_t(G) < CFF.FEncoding.size() ? CFF.FEncoding[size_t(G)] : CFF.FGlyphs[size_t(G)].Code;
          const int64_t C = MethodCharacter(Font, Code);
          Reach(G, int32_t(Code));
          if (G == 0) Glyphs.MarkGlyphOnly(0);
          if (C <= 0 || (Font.ConversionMethod == ptmUnicode && GlyphText(G))) continue;
          Glyphs.Add(uint32_t(C), uint32_t(G));
          Glyphs.MarkGlyphOnly(G);
        }
      }
    } else {
      const int32_t N = int32_t(std::min<size_t>(CFF.FEncoding.size(), size_t(Count)));
      for (int32_t G = 0; G < N; ++G) {
        const uint32_t Code = CFF.FEncoding[size_t(G)];
        Reach(G, int32_t(Code));
        Glyphs.Add(Code, uint32_t(G));
        Glyphs.MarkGlyphOnly(G);
      }
    }
  } else if (Font.FontType == pfType0) {
    for (int32_t G = 0; G < Count; ++G) {
      const uint32_t CID = CFF.FIsCID && G < Named ? CFF.FGlyphs[size_t(G)].Unicode : uint32_t(G);
      Reach(G, int32_t(CID));
      const THtCMap* Map = Font.ConversionMethod == ptmEncoding  ? Font.EncodingMap
                           : Font.ConversionMethod == ptmUnicode ? static_cast<const THtCMap*>(Font.ToUnicodeMap)
                                                                 : nullptr;
      bool Lig = false;
      int64_t C = MapValue(Map, CID, &Lig);
      if (Lig) continue;
      if (C < 0) {
        C = int64_t(CID) + Font.CodeOffset;
        if (C > 65520) C = CID;
      }
      if (C == 0 && G != 0) continue;
      Glyphs.Add(TabRule(uint32_t(C)), uint32_t(G));
      Glyphs.MarkGlyphOnly(G);
    }
  } else {
    // Type 3, TrueType-subtype and CID fonts over a CFF program map no characters: only the
    // widths are filled, and every glyph is kept.
    for (int32_t G = 0; G < Count; ++G) {
      if (HasNames) {
        if (G < Named && !GlyphText(G)) Reach(G, CFF.FGlyphs[size_t(G)].Code);
      } else {
        Reach(G, Font.FirstChar + G);
      }
    }
    Glyphs.UsedGlyphs.clear();
  }
}

// ---- one font ----

String BuildWebFontRule(TPDFFontStream& Program, TPDFFont& Font, TBytes& ProgramCopy) {
  TPDFWebFontGlyphs Glyphs;
  THtCMap Map;
  TFastString Out(4096);
  if (Program.Format == ffTrueType) {
    // A program without glyphs makes no font: the text keeps the family's fallback.
    if (!Program.OpenType || Program.OpenType->GlyphCount() == 0) return String();
    if (ProgramCopy.empty()) ProgramCopy = ProgramBytes(*Program.OpenType);
    TOTFFont Copy;
    Copy.LoadFromBytes(ProgramCopy);
    const bool CFFOutlines = Copy.FindTable(MakeTag("CFF ")) != nullptr;
    CollectTrueTypeGlyphs(Copy, Font, Glyphs);
    Glyphs.MarkGlyphOnly(0);
    if (CFFOutlines)
      Copy.UsedGlyphs.clear();
    else
      Copy.UsedGlyphs = Glyphs.UsedGlyphs;
    Glyphs.BuildMap(Map);
    if (Map.Count() > 0) WriteGlyphMap(Copy, Map);
    CompleteTables(Copy, Font, nullptr);
    AddFontFaceCSS(Copy, Font.FontName, Out);
    return Out.AsString();
  }
  if (!Program.CFF || Program.CFF->FCharStrings.Count() == 0) return String();
  TCFFFont& CFF = *Program.CFF;
  TCFFLoan Loan(CFF);
  CollectCFFGlyphs(CFF, Font, Glyphs);
  if (!Glyphs.UsedGlyphs.empty()) Glyphs.MarkGlyphOnly(0);
  Glyphs.BuildMap(Map);
  // The builder adds the map's ranges one by one, which grows with the square of their number:
  // a long map is written here afterwards (the ligatures of the program then find no parts).
  const bool LongMap = Map.Count() > MaxBuilderRecords;
  CFF.FCMapEntries = Map.Count() > 0 && !LongMap ? &Map : nullptr;
  TOTFFont Wrapper;
  Wrapper.UsedGlyphs = Glyphs.UsedGlyphs;
  BuildFromCFF(Wrapper, CFF, true);
  if (LongMap) WriteGlyphMap(Wrapper, Map);
  AddFontFaceCSS(Wrapper, Font.FontName, Out);
  return Out.AsString();
}

// ---- the document ----

void TPDFWebFonts::AppendRules(TPDFDocument& Document, TFastString& Out) {
  if (!Document.FontStore) return;
  for (const auto& P : Document.FontStore->FontPrograms) {
    for (TPDFFont* F : P->Fonts) {
      auto It = FRules.find(F);
      if (It == FRules.end()) {
        String Rule;
        ++FConversions;
        try {
          // Past the budget the fonts keep their fallback: a document of many fonts over one
          // large program does not carry that program once per font without end.
          if (FRuleChars < MaxRuleChars) Rule = BuildWebFontRule(*P, *F, FProgramCopies[P.get()]);
        } catch (const rtl::EOutOfMemory&) {
          throw;
        } catch (const rtl::Exception&) {
          // A program the font service cannot rebuild leaves the text in the family's fallback.
          Rule.clear();
        }
        if (FRuleChars + int64_t(Rule.size()) > MaxRuleChars) Rule.clear();
        FRuleChars += int64_t(Rule.size());
        It = FRules.emplace(F, std::move(Rule)).first;
      }
      Out.Add(It->second).Add(u"\n");
    }
  }
}

void BuildWebFonts(TPDFDocument& Document, TFastString& Out) {
  if (!Document.WebFonts) Document.WebFonts = std::make_unique<TPDFWebFonts>();
  Document.WebFonts->AppendRules(Document, Out);
}

}  // namespace qv
