// TrueType fonts from CFF and Type 1 programs: every charstring becomes a quadratic glyph (an
// accented character of the seac form a composite of its base and accent), and the tables a
// TrueType font needs are filled from the program's own values and from what the document
// says about the font (widths, ascent, descent, heights, the Unicode map, ligature texts).
#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/cmap.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "fonts/cff_font.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_rebuilder.h"
#include "fonts/font_unit.h"
#include "fonts/glyph_names.h"
#include "fonts/opentype_layout.h"
#include "fonts/opentype_tables.h"
#include "fonts/truetype_glyph_encoding.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

const char* const kMacGlyphNames[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
    "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal",
    "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral", "ordfeminine",
    "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave",
    "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft",
    "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase",
    "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat",
};

int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }
uint16_t ClampU16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 65535)); }

// An accented character: its base and accent glyphs and the accent's offset.
struct TSeac {
  int32_t Glyph = -1, Base = -1, Accent = -1;
  int16_t DX = 0, DY = 0;
};

// The glyph index of a standard-encoding code (0..251) in the program, or -1.
int32_t StandardGlyph(const TCFFFont& CFF, int32_t Code) {
  if (Code < 0 || Code > 251) return -1;
  const THtCMapRec* r = FontData().StandardEncoding.Find(uint32_t(Code));
  if (!r || r->Name.empty()) return -1;
  uint16_t u = GlyphList().GlyphCode(r->Name);
  if (u == 0) return -1;
  return CFF.FindGlyphByUnicode(u);
}

// The nominal or default width of a glyph's font DICT (a CID-keyed font has one per FD).
int32_t WidthOf(const TCFFFont& CFF, int32_t Glyph, int32_t Op) {
  const int32_t base = Op == cffNominalWidthX ? CFF.FNominalWidthX : CFF.FDefaultWidthX;
  if (!CFF.FIsCID || CFF.FFDSelect.empty()) return base;
  int32_t fd = 0;
  for (const TCFFFDRange& r : CFF.FFDSelect) {
    if (r.First > Glyph) break;
    fd = r.FD;
  }
  if (size_t(fd) >= CFF.FPrivateDicts.size()) return base;
  return TCFFFont::GetDictInteger(CFF.FPrivateDicts[size_t(fd)], Op, 0);
}

// A GSUB table the builder made itself (encoded from its objects, never loaded).
bool FBuiltGSUB(const TOTFFont& Font) {
  auto* g = dynamic_cast<const TOTFGSUBTable*>(Font.GSUB);
  return g && !g->Loaded;
}

void SetName(TOTFNameTable& Name, uint16_t Platform, uint16_t NameID, const String& Text) {
  if (Platform == 1)
    Name.AddRecord(1, 0, 0, NameID, TBytes());
  else
    Name.AddRecord(3, 1, 0x409, NameID, TBytes());
  Name.SetString(int32_t(Name.Records.size() - 1), Text);
}

}  // namespace

int32_t MacGlyphNameIndex(StringView Name) {
  for (int32_t i = 0; i < 258; ++i) {
    const char* p = kMacGlyphNames[i];
    size_t n = 0;
    while (p[n] && n < Name.size() && char16_t(uint8_t(p[n])) == Name[n]) ++n;
    if (!p[n] && n == Name.size()) return i;
  }
  return -1;
}

void BuildCmapFromCFF(TOTFFont& Font, TCFFFont& CFF) {
  if (Font.Cmap) {
    while (Font.Cmap->SubtableCount() > 0) {
      TCMAPFormatTable* t = Font.Cmap->GetSubtable(Font.Cmap->SubtableCount() - 1);
      Font.Cmap->DeleteSubtable(t);
      delete t;
    }
  } else {
    Font.Cmap = new TOTFCMAPTable(&Font);
  }
  const THtCMap* map = CFF.FCMapEntries;
  bool supplementary = false;
  if (map)
    for (const THtCMapRec& r : map->List()) supplementary = supplementary || r.CEnd > 0xFFFF;
  auto* f4 = new TCMAPFormat4Table();
  Font.Cmap->AddSubtable(f4);
  TCMAPFormatTable* main = f4;
  if (supplementary) {
    main = new TCMAPFormat12Table();
    Font.Cmap->AddSubtable(main);
  }
  if (map)
    for (const THtCMapRec& r : map->List()) {
      if (!r.Ligature.empty() || r.CStart > r.CEnd) continue;
      main->AddRange(r.CStart, r.CEnd, r.CBase);
      if (main != f4 && r.CEnd <= 0xFFFE) f4->AddRange(r.CStart, r.CEnd, r.CBase);
    }
  f4->AddRange(0xFFFF, 0xFFFF, 0x10000);
  main->Finish();
}

void AddLigature(TOTFGSUBTable& GSUB, uint32_t ScriptTag, const uint16_t* Components, int32_t ComponentCount,
                 uint16_t LigatureGlyph) {
  if (!Components || ComponentCount < 0) return;
  GSUB.Changed = true;
  std::unique_ptr<TOTFScript>& script = GSUB.Scripts[ScriptTag];
  if (!script) script = std::make_unique<TOTFScript>(ScriptTag);
  if (script->DefaultLang < 0) {
    script->Langs.push_back(TOTFLang());
    script->DefaultLang = int32_t(script->Langs.size()) - 1;
  }
  TOTFLang& lang = script->Langs[size_t(script->DefaultLang)];
  const uint32_t liga = MakeTag("liga");
  int32_t feature = -1;
  for (uint16_t fi : lang.FeatureIndices)
    if (fi < GSUB.LayoutFeatures.size() && GSUB.LayoutFeatures[fi].Tag == liga) {
      feature = fi;
      break;
    }
  if (feature < 0) {
    if (GSUB.LayoutFeatures.size() >= 0xFFFF) return;
    TFeatureTableHeader f;
    f.Tag = liga;
    f.Feature = ofLiga;
    GSUB.LayoutFeatures.push_back(f);
    feature = int32_t(GSUB.LayoutFeatures.size()) - 1;
    lang.FeatureIndices.push_back(uint16_t(feature));
  }
  TFeatureTableHeader& f = GSUB.LayoutFeatures[size_t(feature)];
  TLookupTable* lookup = nullptr;
  for (uint16_t li : f.LookupIndices)
    if (li < GSUB.Lookups.size() && GSUB.Lookups[li]->Header.LookupType == 4) {
      lookup = GSUB.Lookups[li].get();
      break;
    }
  if (!lookup) {
    if (GSUB.Lookups.size() >= 0xFFFF) return;
    auto l = std::make_unique<TLookupTable>();
    l->Header.LookupType = 4;
    lookup = l.get();
    GSUB.Lookups.push_back(std::move(l));
    f.LookupIndices.push_back(uint16_t(GSUB.Lookups.size() - 1));
    f.LookupCount = uint16_t(f.LookupIndices.size());
  }
  TLigatureSubAdjustmentTable* sub = nullptr;
  for (auto& s : lookup->Subtables)
    if (auto* t = dynamic_cast<TLigatureSubAdjustmentTable*>(s.get()); t && t->Coverage.IndexOf(Components[0]) >= 0) {
      sub = t;
      break;
    }
  if (!sub) {
    auto t = std::make_unique<TLigatureSubAdjustmentTable>(&GSUB);
    t->Coverage.Format = 1;
    AddCoverageGlyph(t->Coverage, Components[0]);
    t->LigatureSets.resize(1);
    sub = t.get();
    lookup->Subtables.push_back(std::move(t));
    lookup->Header.SubTableCount = uint16_t(lookup->Subtables.size());
  }
  int32_t at = sub->Coverage.IndexOf(Components[0]);
  if (at < 0 || size_t(at) >= sub->LigatureSets.size()) return;
  TLigature lig;
  lig.LigatureGlyph = LigatureGlyph;
  lig.Components.assign(Components + 1, Components + 1 + ComponentCount);
  sub->LigatureSets[size_t(at)].push_back(std::move(lig));
  // Shaping reads the lookup through its glyph filter, which no longer covers the new glyph.
  lookup->GlyphFilter.clear();
}

namespace {

// How a program's outlines become TrueType ones: the tolerance of the quadratics and the shape
// its FontMatrix gives beyond scaling the em.
struct TOutlineParams {
  float Tolerance = 1;
  THtMatrixData Shape;
  bool Reshape = false;
};

TOutlineParams OutlineParams(const TCFFFont& CFF, int32_t upm) {
  TOutlineParams p;
  // The quadratics stay within a thousandth of the em of the program's cubics.
  p.Tolerance = float(upm) / 1000.0f;
  // A FontMatrix that does more than scale the em (a slanted, mirrored or moved font) shapes
  // every outline and accent offset the same way, as the program's own renderer draws it.
  for (int k = 0; k < 6; ++k) p.Shape.Data[k] = CFF.FFontMatrix.Data[k] * float(upm);
  bool reshape = false, finite = true;
  for (int k = 0; k < 6; ++k) {
    const float identity = k == 0 || k == 3 ? 1.0f : 0.0f;
    finite = finite && std::isfinite(p.Shape.Data[k]);
    reshape = reshape || std::fabs(p.Shape.Data[k] - identity) > (k < 4 ? 1e-3f : 0.5f);
  }
  p.Reshape = reshape && finite;
  if (p.Reshape) {
    for (int k = 0; k < 4; ++k) p.Shape.Data[k] = std::clamp(p.Shape.Data[k], -16.0f, 16.0f);
    p.Shape.UpdateFlags();
  }
  return p;
}

// The record of a glyph whose outline is not converted (yet): what an empty charstring gives.
void EmptyOutline(TOTFGlyph& g, const TOutlineParams& P) {
  THtCustomPath path;
  EncodeGlyphOutline(g, path, P.Tolerance);
  g.Empty = true;
}

// Converts glyph i of the program (n glyphs) into g; an accented character of the seac form is
// noted in Seacs, to be composed once its parts are converted.
void ConvertGlyph(TCFFFont& CFF, int32_t i, int32_t n, const TOutlineParams& P, TOTFGlyph& g,
                  std::vector<TSeac>& Seacs) {
  const THtMatrixData& shape = P.Shape;
  const bool reshape = P.Reshape;
  THtCustomPath path;
  TCharstringState s;
  s.Path = &path;
  s.IsType2 = CFF.FCharstringType != 1;
  s.WidthPending = s.IsType2;
  s.Glyph = &g;
  s.GlobalSubrs = &CFF.FGlobalSubrs;
  s.LocalSubrs = &CFF.GetLocalSubrs(i);
  s.Font = &CFF;
  try {
    RunCharstring(s, CFF.FCharStrings.Items[size_t(i)]);
  } catch (const rtl::Exception&) {
    // The glyph keeps what the program drew before it failed.
  }
  // "w endchar": a width the charstring gives with its only operator stays on the stack.
  if (s.IsType2 && s.WidthPending && g.AdvanceWidth == std::numeric_limits<int32_t>::max() &&
      (s.Count == 1 || s.Count == 5) && s.Bottom < s.MaxOperands)
    g.AdvanceWidth = s.Operands[s.Bottom];
  if (reshape) path.Transform(shape);
  EncodeGlyphOutline(g, path, P.Tolerance);
  // A TrueType glyph is drawn with its xMin at the side bearing: a Type 1 side bearing point
  // beside the outline would move it.
  if (CFF.FIsCFF || g.numberOfContours > 0) g.LeftSideBearing = g.xMin;
  g.Empty = g.numberOfContours == 0;
  if (path.Empty() && s.Count >= 4 && s.Top >= 3) {
    // The accented-character form: adx ady bchar achar on top of the stack.
    const int32_t* top = &s.Operands[s.Top - 3];
    TSeac a;
    a.Glyph = i;
    // Type 1's seac gives the accent's side bearing first: the accent moves by adx - asb.
    const int32_t asb = !s.IsType2 && s.Count >= 5 ? s.Operands[s.Top - 4] : 0;
    a.DX = Clamp16(int64_t(top[0]) - asb);
    a.DY = Clamp16(top[1]);
    if (reshape) {
      const double dx = a.DX, dy = a.DY;
      a.DX = Clamp16(std::llround(dx * shape.a11() + dy * shape.a21()));
      a.DY = Clamp16(std::llround(dx * shape.a12() + dy * shape.a22()));
    }
    a.Base = StandardGlyph(CFF, top[2]);
    a.Accent = StandardGlyph(CFF, top[3]);
    if (a.Base >= n) a.Base = -1;
    if (a.Accent >= n) a.Accent = -1;
    Seacs.push_back(a);
  }
}

// Composes the noted accented characters from their converted base and accent glyphs.
void ComposeSeacs(std::vector<TOTFGlyph>& glyphs, const std::vector<TSeac>& seacs) {
  // An accented character without a base that draws is written empty; without an accent that
  // draws it is the base alone.
  for (const TSeac& a : seacs) {
    TOTFGlyph& g = glyphs[size_t(a.Glyph)];
    if (a.Base < 0 || a.Base == a.Glyph || glyphs[size_t(a.Base)].numberOfContours < 1 ||
        glyphs[size_t(a.Base)].Points.size() < 2) {
      const int32_t adv = g.AdvanceWidth, lsb = g.LeftSideBearing;
      g = TOTFGlyph();
      g.numberOfContours = 0;
      g.AdvanceWidth = adv;
      g.LeftSideBearing = lsb;
      continue;
    }
    const bool accent = a.Accent >= 0 && a.Accent != a.Glyph &&
                        glyphs[size_t(a.Accent)].numberOfContours >= 1 && glyphs[size_t(a.Accent)].Points.size() >= 2;
    const int32_t adv = g.AdvanceWidth, lsb = g.LeftSideBearing;
    g = TOTFGlyph();  // the single point of the empty outline goes
    g.AdvanceWidth = adv;
    g.LeftSideBearing = lsb;
    AddGlyphComponent(g, uint16_t(a.Base), 0, 0, !accent);
    if (accent) AddGlyphComponent(g, uint16_t(a.Accent), a.DX, a.DY, true);
    const TOTFGlyph& b = glyphs[size_t(a.Base)];
    g.xMin = b.xMin, g.yMin = b.yMin, g.xMax = b.xMax, g.yMax = b.yMax;
    if (accent) {
      const TOTFGlyph& c = glyphs[size_t(a.Accent)];
      g.xMin = std::min<int16_t>(g.xMin, Clamp16(c.xMin + a.DX));
      g.yMin = std::min<int16_t>(g.yMin, Clamp16(c.yMin + a.DY));
      g.xMax = std::max<int16_t>(g.xMax, Clamp16(c.xMax + a.DX));
      g.yMax = std::max<int16_t>(g.yMax, Clamp16(c.yMax + a.DY));
    }
    g.LeftSideBearing = g.xMin;
    g.Empty = false;
  }
}

}  // namespace

void BuildFromCFF(TOTFFont& Font, TCFFFont& CFF, bool FromDocument) {
  Font.FontName = CFF.FFontName;
  const int32_t n = std::min<int32_t>(CFF.FCharStrings.Count(), 65535);
  // An OpenType font converted while it loads has its own character map, metrics and names:
  // only the outlines, the glyph metrics and what is missing are built then.
  const bool own = !FromDocument;
  const bool hadCmap = Font.Cmap && Font.Cmap->SubtableCount() > 0, hadHead = Font.Head != nullptr,
             hadHHea = Font.HHea != nullptr, hadOS2 = Font.OS2 != nullptr, hadName = Font.Name != nullptr,
             hadPost = Font.Post != nullptr;
  // The advances of the font's own hmtx stay: they are what the font's users measured with.
  std::vector<int32_t> ownAdvances;
  if (own && Font.HMtx && !Font.HMtx->HMetrics.empty())
    for (int32_t i = 0; i < n; ++i) ownAdvances.push_back(Font.GlyphAdvance(i));
  if (own) {
    // The font's outline tables give way to the ones built here.
    for (const char* tag : {"glyf", "loca", "hmtx"}) Font.RemoveTable(MakeTag(tag));
  }
  // A font made from a document program has none of these tables; a font converted while it
  // loads gains those it lacks.
  if (!Font.Glyf) Font.Glyf = new TOTFGlyphTable(&Font);
  AddDefaultHead(Font);
  AddDefaultHHea(Font);
  if (!Font.HMtx) Font.HMtx = new TOTFHMetricsTable(&Font);
  if (!Font.Loca) Font.Loca = new TOTFLocaTable(&Font);
  if (!Font.MaxP) {
    Font.MaxP = new TOTFMaxProfileTable(&Font);
    Font.MaxP->Profile.version = 0;
  }
  if (Font.MaxP->Profile.version < 0x00010000) {
    // A CFF font's maxp has only the glyph count; TrueType outlines need the full table.
    TOTFMaxProfile& m = Font.MaxP->Profile;
    m.version = 0x00010000;
    m.maxZones = 2;
    m.maxStorage = 1;
    m.maxFunctionDefs = 1;
    m.maxStackElements = 64;
    m.maxCompositePoints = 256;
    m.maxCompositeContours = 64;
    m.maxComponentDepth = 3;
  }
  if (!Font.Name) Font.Name = new TOTFNameTable(&Font);
  AddDefaultPost(Font);
  if (AddDefaultOS2(Font) && !own) Font.OS2->OS2.usMaxContext = 1;
  Font.Header.Version = kTrueTypeVersion;
  Font.Loca->ShortOffsets = true;

  // The units per em: the font's own, else from the FontMatrix.
  const double a11 = CFF.FFontMatrix.a11();
  int32_t upm = 1000;
  if (a11 != 0 && std::isfinite(a11)) upm = int32_t(std::clamp(std::lround(1.0 / std::fabs(a11)), 16L, 16384L));
  const bool ownUnits = own && hadHead && Font.Head->Header.unitsPerEm >= 16;
  if (ownUnits) upm = Font.Head->Header.unitsPerEm;
  const TOutlineParams params = OutlineParams(CFF, upm);

  // 1. The glyphs: every one now, or (a font that defers its outlines) none until asked for.
  std::vector<TOTFGlyph>& glyphs = Font.Glyf->Glyphs;
  glyphs.assign(size_t(n), TOTFGlyph());
  const bool defer = own && Font.DeferCFFOutlines;
  std::vector<TSeac> seacs;
  for (int32_t i = 0; i < n; ++i) {
    if (defer)
      EmptyOutline(glyphs[size_t(i)], params);
    else
      ConvertGlyph(CFF, i, n, params, glyphs[size_t(i)], seacs);
  }
  ComposeSeacs(glyphs, seacs);

  // 2. The character map.
  if (!(own && hadCmap)) BuildCmapFromCFF(Font, CFF);
  // A font converted while it loads has TrueType outlines only from now on.
  if (own) Font.RemoveTable(MakeTag("CFF "));

  // 3. Units, metrics, OS/2.
  if (!ownUnits) Font.Head->Header.unitsPerEm = uint16_t(upm);
  if (!own || !hadHHea) {
    TOTFHHeader& hh = Font.HHea->Header;
    hh.ascender = Clamp16(CFF.FAscent);
    hh.descender = Clamp16(-std::abs(int64_t(CFF.FDescent)));
  }
  if (!own || !hadOS2) {
    TOS2Table& o = Font.OS2->OS2;
    int64_t sum = 0;
    for (uint16_t w : CFF.FWidths) sum += w;
    const int64_t mean = sum / std::max<int64_t>(1, int64_t(CFF.FWidths.size()));
    o.xAvgCharWidth = Clamp16(std::llround(double(mean) * upm / 1000));
    o.ySubscriptXSize = o.ySuperscriptXSize = o.xAvgCharWidth;
    if (CFF.FGlyphs.size() > 1) {
      o.usFirstCharIndex = CFF.FIsCID ? 1 : 32;
      o.usLastCharIndex = ClampU16(std::max<uint32_t>(Font.Cmap->MaxCode(), 0x2039));
    }
    o.sTypoAscender = Clamp16(CFF.FAscent);
    o.sTypoDescender = Clamp16(-std::abs(int64_t(CFF.FDescent)));
    o.usWinAscent = ClampU16(o.sTypoAscender);
    o.usWinDescent = 200;
    o.ulUnicodeRange1 = 0x80000001;
    o.ulCodePageRange1 = Font.IsTrueType() ? 1 : 0x80000000;
    o.sxHeight = Clamp16(CFF.FXHeight);
    o.sCapHeight = Clamp16(CFF.FCapHeight);
    if (o.sCapHeight == 0)
      if (uint32_t h = Font.Cmap->CharToGlyph(0x48); h > 0 && h < glyphs.size()) o.sCapHeight = glyphs[h].yMax;
  }

  // 4. Names.
  if (!own || !hadName) {
    if (CFF.FCopyright.empty()) CFF.FCopyright = CFF.FNotice;
    if (CFF.FCopyright.empty()) CFF.FCopyright = u"Copyright(c)";
    if (CFF.FFullName.empty()) CFF.FFullName = CFF.FFamilyName;
    if (CFF.FWeight.empty()) CFF.FWeight = u"Regular";
    if (CFF.FFamilyName.empty()) CFF.FFamilyName = CFF.FFullName;
    if (CFF.FVersion.empty()) CFF.FVersion = u"4.6";
    Font.Name->Clear();
    const String texts[7] = {CFF.FCopyright, CFF.FFamilyName, CFF.FWeight, u"Vantrell",
                             CFF.FFullName,  CFF.FVersion,    CFF.FFontName};
    for (uint16_t platform : {uint16_t(1), uint16_t(3)})
      for (uint16_t id = 0; id <= 6; ++id) SetName(*Font.Name, platform, id, texts[id]);
    Font.Name->NameHeader.count = uint16_t(Font.Name->Records.size());
  }

  // 5. Horizontal metrics.
  std::vector<TOTFHMetricsRec>& hm = Font.HMtx->HMetrics;
  hm.assign(size_t(n), TOTFHMetricsRec());
  Font.HMtx->LeftSideBearings.clear();
  for (int32_t i = 0; i < n; ++i) {
    const TOTFGlyph& g = glyphs[size_t(i)];
    const int32_t lsb = g.LeftSideBearing == std::numeric_limits<int32_t>::max() ? 0 : g.LeftSideBearing;
    // The document's width first; else the program's own: a Type 1 width as hsbw gives it, a
    // Type 2 width relative to the nominal width, the default width when the charstring gives
    // none; the outline's extent only when neither knows one.
    const bool known = g.AdvanceWidth != std::numeric_limits<int32_t>::max();
    int64_t adv;
    if (size_t(i) < ownAdvances.size())
      adv = ownAdvances[size_t(i)];
    else if (size_t(i) < CFF.FWidths.size() && CFF.FWidths[size_t(i)] != 0)
      adv = std::llround(double(upm) * CFF.FWidths[size_t(i)] / 1000);
    else if (known && CFF.FCharstringType == 1)
      adv = std::max<int64_t>(0, g.AdvanceWidth);
    else if (known)
      adv = std::max<int64_t>(0, int64_t(g.AdvanceWidth) + WidthOf(CFF, i, cffNominalWidthX));
    else if (CFF.FCharstringType != 1)
      adv = std::max<int64_t>(0, WidthOf(CFF, i, cffDefaultWidthX));
    else
      adv = std::max<int64_t>(0, int64_t(g.xMax) - g.xMin + lsb);
    hm[size_t(i)].advanceWidth = ClampU16(adv);
    hm[size_t(i)].lsb = Clamp16(lsb);
  }

  // 6. PostScript names, in memory only.
  TOTFPostScriptTable& post = *Font.Post;
  if (!own || !hadPost) {
    post.PostHeader.underlinePosition = Clamp16(CFF.FUnderlinePosition);
    post.PostHeader.underlineThickness = Clamp16(CFF.FUnderlineThickness);
    post.PostHeader.italicAngle = uint32_t(int32_t(Clamp16(CFF.FItalicAngle)) * 65536);
  }
  post.Header2.numGlyphs = uint16_t(n);
  post.Header2.GlyphNameIndex.assign(size_t(n), 0);
  post.Header2.GlyphNames.clear();
  for (int32_t i = 0; i < n && size_t(i) < CFF.FGlyphs.size(); ++i) {
    String name = CFF.FGlyphs[size_t(i)].Name;
    if (!name.empty() && name.size() <= 3 &&
        std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
      int32_t sid = 0;
      for (char16_t c : name) sid = sid * 10 + (c - u'0');
      if (sid < 391) name = CFFStandardString(sid);
    }
    int32_t mac = MacGlyphNameIndex(name);
    if (mac >= 0) {
      post.Header2.GlyphNameIndex[size_t(i)] = uint16_t(mac);
    } else if (post.Header2.GlyphNames.size() < 65535 - 258) {
      TBytes b;
      for (char16_t c : name) b.push_back(uint8_t(c < 256 ? c : '?'));
      post.Header2.GlyphNames.push_back(std::move(b));
      post.Header2.GlyphNameIndex[size_t(i)] = uint16_t(258 + post.Header2.GlyphNames.size() - 1);
    }
  }

  // 7. Ligatures of the document's text.
  bool ligatures = false;
  for (const TCFFGlyphRec& r : CFF.FGlyphs) ligatures = ligatures || !r.Text.empty();
  // A font's own GSUB holds its own ligatures and stays as it was loaded; the document's
  // ligatures go into a table the builder makes.
  if (ligatures && !own && (!Font.GSUB || FBuiltGSUB(Font))) {
    auto* gsub = dynamic_cast<TOTFGSUBTable*>(Font.GSUB);
    if (!gsub) {
      gsub = new TOTFGSUBTable(&Font);
      Font.GSUB = gsub;
    }
    const uint32_t script = ScriptTables().ScriptTags[0];
    for (int32_t i = 0; i < n && size_t(i) < CFF.FGlyphs.size(); ++i) {
      const String& text = CFF.FGlyphs[size_t(i)].Text;
      if (text.empty()) continue;
      std::vector<uint16_t> comps;
      for (char16_t c : text) {
        uint32_t gl = Font.Cmap->CharToGlyph(c);
        comps.push_back(uint16_t(std::min<uint32_t>(gl, 65535)));
        if (!Font.UsedGlyphs.empty() && int32_t(gl) < int32_t(Font.UsedGlyphs.size()) * 8)
          Font.SetGlyphUsed(int32_t(gl), true);
      }
      AddLigature(*gsub, script, comps.data(), int32_t(comps.size()) - 1, uint16_t(i));
      Font.SetGlyphUsed(i, true);
    }
  }
}

void TOTFFont::ConvertDeferredOutlines() {
  if (!DeferredCFF || !Glyf || !Head) return;
  TCFFFont& program = *DeferredCFF;
  std::vector<TOTFGlyph>& glyphs = Glyf->Glyphs;
  const int32_t n = int32_t(std::min({glyphs.size(), OutlineConverted.size(), size_t(program.FCharStrings.Count())}));
  // The units per em the build settled on are the head table's.
  const TOutlineParams params = OutlineParams(program, std::max<int32_t>(16, Head->Header.unitsPerEm));
  std::vector<int32_t> done;
  std::vector<TSeac> seacs;
  auto convert = [&](int32_t i) {
    if (i < 0 || i >= n || OutlineConverted[size_t(i)]) return;
    TOTFGlyph& g = glyphs[size_t(i)];
    const bool used = g.Used;
    g = TOTFGlyph();
    ConvertGlyph(program, i, n, params, g, seacs);
    g.Used = used;
    OutlineConverted[size_t(i)] = 1;
    done.push_back(i);
  };
  for (int32_t i = 0; i < n; ++i)
    if (glyphs[size_t(i)].Used || (!UsedGlyphs.empty() && IsGlyphUsed(i))) convert(i);
  // The parts of accented characters are glyphs of their own, converted before they compose.
  for (size_t k = 0; k < seacs.size(); ++k) {
    convert(seacs[k].Base);
    convert(seacs[k].Accent);
  }
  ComposeSeacs(glyphs, seacs);
  if (HMtx)
    for (int32_t i : done) {
      const TOTFGlyph& g = glyphs[size_t(i)];
      if (size_t(i) < HMtx->HMetrics.size())
        HMtx->HMetrics[size_t(i)].lsb =
            Clamp16(g.LeftSideBearing == std::numeric_limits<int32_t>::max() ? 0 : g.LeftSideBearing);
    }
}

}  // namespace qv
