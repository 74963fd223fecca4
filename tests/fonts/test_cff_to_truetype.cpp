// TrueType fonts built from CFF and Type 1 programs, opened by FreeType beside the program they
// came from: outlines, advances and character maps; accented characters of the seac form as
// composites; units per em, names, document widths, supplementary-plane maps and ligatures.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <memory>
#include <string>

#include "canvas/cmap.h"
#include "font_test_support.h"
#include "fonts/cff_font.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_rebuilder.h"
#include "fonts/opentype_layout.h"
#include "fonts/opentype_tables.h"
#include "rtl/stream.h"

using namespace qv;
using fonttest::Bytes;

namespace {

// Rebuilds an installed NimbusSans face as TrueType and checks the result, either by opening it
// and the source program in FreeType or by reading the tables of a TOTFFont. The usual path is a
// loaded TCFFFont, a character map made from its glyph records, and Build, which turns both into
// file bytes. Changes to charstrings, texts or widths have to come before the build, since it
// reads them from the TCFFFont. A glyph keeps its index through the conversion, so one number
// addresses it in both fonts. Tests that need a font file skip when it cannot be read.
constexpr const char* kOTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kT1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// The bytes of table Tag of an sfnt file.
Bytes SfntTable(const Bytes& F, const char* Tag) {
  // Neither reader checks bounds, so the caller must know that two or four bytes exist at p.
  auto be16 = [&](size_t p) { return uint32_t(F[p] << 8 | F[p + 1]); };
  auto be32 = [&](size_t p) { return be16(p) << 16 | be16(p + 2); };
  if (F.size() < 12) return {};
  // The directory starts at byte 12 with 16 bytes a record, so record 1 covers bytes 28 to 43. The
  // size test stops at the last whole record even if the count at byte 4 promises more.
  for (uint32_t i = 0, n = be16(4); i < n && 12 + 16 * i + 16 <= F.size(); ++i) {
    size_t r = 12 + 16 * i;
    if (std::string(F.begin() + long(r), F.begin() + long(r) + 4) != Tag) continue;
    size_t off = be32(r + 8), len = be32(r + 12);
    // Both values were widened from 32 bits to size_t, so with a 64-bit size_t the sum cannot wrap
    // and pass this check.
    if (off + len > F.size()) return {};
    return Bytes(F.begin() + long(off), F.begin() + long(off + len));
  }
  return {};
}

// Returns null when the font file cannot be read, which the tests turn into a skip.
std::unique_ptr<TCFFFont> LoadCFF() {
  auto otf = fonttest::ReadFile(kOTF);
  if (!otf) return nullptr;
  // Tags are four characters and compared exactly, so the trailing space belongs to the name.
  Bytes cff = SfntTable(*otf, "CFF ");
  auto f = std::make_unique<TCFFFont>();
  rtl::TBytesStream s(cff);
  f->LoadFromStream(s);
  return f;
}

// The Unicode values of the program's glyph records as a map, one range per glyph.
void MapOfGlyphs(const TCFFFont& F, THtCMap& Map) {
  // Glyph 0 is left out because it is .notdef, and records without a Unicode value get no entry.
  // The loop index itself becomes the mapped glyph, which ties the map to the order of the
  // charstrings.
  for (size_t i = 1; i < F.FGlyphs.size(); ++i)
    if (F.FGlyphs[i].Unicode) Map.AddRec(F.FGlyphs[i].Unicode, F.FGlyphs[i].Unicode, int32_t(i), u"", u"");
  // The ranges were added in glyph order, which need not be code order.
  Map.Sort();
}

// The program only borrows the map: the pointer is set for the build and cleared before returning,
// so it does not outlast the caller's map. Edits made to CFF beforehand are therefore all that
// carries over from one call to the next.
Bytes Build(TCFFFont& CFF, const THtCMap& Map) {
  CFF.FCMapEntries = &Map;
  TOTFFont font;
  BuildFromCFF(font, CFF);
  CFF.FCMapEntries = nullptr;
  rtl::TBytesStream out;
  font.SaveToStream(out);
  return out.Bytes();
}

// Owns the FreeType library. Declare it before the faces that use it: locals are destroyed in
// reverse order, and a face has to be released while its library still exists.
struct TFT {
  FT_Library Lib = nullptr;
  TFT() { FT_Init_FreeType(&Lib); }
  ~TFT() { FT_Done_FreeType(Lib); }
};
// FreeType reads a memory face straight from the caller's buffer without copying it, so the bytes
// must outlive this object. A temporary must not be passed here.
struct TFace {
  FT_Face F = nullptr;
  TFace(TFT& ft, const Bytes& b) {
    // A nonzero result is an error; F is then null, which Glyph and the destructor both test for.
    if (FT_New_Memory_Face(ft.Lib, b.data(), FT_Long(b.size()), 0, &F)) F = nullptr;
  }
  ~TFace() {
    if (F) FT_Done_Face(F);
  }
  // The unscaled control box and advance of a glyph.
  bool Glyph(FT_UInt G, FT_BBox& Box, long& Advance) {
    if (!F) return false;
    // Without scaling the outline and metrics stay in font units, so no pixel size has to be set
    // first and the numbers of two faces with equal units per em compare directly.
    if (FT_Load_Glyph(F, G, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return false;
    // The control box spans off-curve points too, so it can be larger than the drawn shape.
    FT_Outline_Get_CBox(&F->glyph->outline, &Box);
    Advance = F->glyph->metrics.horiAdvance;
    return true;
  }
};

TEST(CFFToTrueType, OutlinesAdvancesAndMapMatchTheProgram) {
  auto cff = LoadCFF();
  if (!cff) GTEST_SKIP() << "fonts-urw-base35 not installed";
  auto otf = fonttest::ReadFile(kOTF);
  THtCMap map;
  MapOfGlyphs(*cff, map);
  const int32_t glyphs = cff->FCharStrings.Count();
  Bytes ttf = Build(*cff, map);
  TFT ft;
  TFace ours(ft, ttf), theirs(ft, *otf);
  ASSERT_TRUE(ours.F && theirs.F);
  EXPECT_EQ(ours.F->num_glyphs, glyphs);
  EXPECT_EQ(ours.F->units_per_EM, 1000);
  EXPECT_STREQ(ours.F->family_name, theirs.F->family_name);
  int compared = 0;
  for (char16_t c : std::u16string(u"AaBgQ&@%1")) {
    FT_UInt g = FT_Get_Char_Index(ours.F, c);
    // Equal indices show that the conversion kept the glyph order, and let g load the same
    // character from both faces below.
    ASSERT_EQ(g, FT_Get_Char_Index(theirs.F, c)) << char(c);
    FT_BBox a{}, b{};
    long aa = 0, ba = 0;
    ASSERT_TRUE(ours.Glyph(g, a, aa) && theirs.Glyph(g, b, ba)) << char(c);
    // Quadratic approximations of the cubics stay within a unit or two of their hull.
    EXPECT_NEAR(a.xMin, b.xMin, 2) << char(c);
    EXPECT_NEAR(a.yMin, b.yMin, 2) << char(c);
    EXPECT_NEAR(a.xMax, b.xMax, 2) << char(c);
    EXPECT_NEAR(a.yMax, b.yMax, 2) << char(c);
    // Advances are compared exactly; only the outlines are approximated.
    EXPECT_EQ(aa, ba) << char(c);
    ++compared;
  }
  EXPECT_EQ(compared, 9);
}

// A Type 2 charstring of the accented-character form: adx ady bchar achar endchar.
TBytes Seac(int32_t DX, int32_t DY, int32_t Base, int32_t Accent) {
  // Writes each operand in the short Type 2 number forms, so values must lie between -107 and
  // 1131. For example 65 becomes the single byte 204, while 194 becomes 247 and 86, since 194 -
  // 108 = 86.
  TBytes b;
  for (int32_t v : {DX, DY, Base, Accent}) {
    if (v >= -107 && v <= 107) {
      b.push_back(uint8_t(v + 139));
    } else {
      b.push_back(uint8_t((v - 108) / 256 + 247));
      b.push_back(uint8_t((v - 108) % 256));
    }
  }
  // 14 is endchar. The four operands in front of it are what make it an accented character rather
  // than a plain end of glyph.
  b.push_back(14);
  return b;
}

TEST(CFFToTrueType, AccentedCharactersBecomeComposites) {
  auto cff = LoadCFF();
  if (!cff) GTEST_SKIP() << "fonts-urw-base35 not installed";
  // Three glyphs redrawn as accented characters: A with the acute (standard codes 65 and 194),
  // a base without a glyph (code 0), an accent without one (code 1).
  const int32_t both = cff->IndexOfGlyph(u"Aacute"), noBase = cff->IndexOfGlyph(u"Agrave"),
                noAccent = cff->IndexOfGlyph(u"Acircumflex");
  ASSERT_TRUE(both > 0 && noBase > 0 && noAccent > 0);
  // Only the charstrings are replaced; the glyph records keep their names and Unicode values, so
  // the indices found above stay valid.
  cff->FCharStrings.Items[size_t(both)] = Seac(100, 50, 65, 194);
  cff->FCharStrings.Items[size_t(noBase)] = Seac(0, 0, 0, 194);
  cff->FCharStrings.Items[size_t(noAccent)] = Seac(0, 0, 65, 1);
  THtCMap map;
  MapOfGlyphs(*cff, map);
  const int32_t A = cff->IndexOfGlyph(u"A"), acute = cff->IndexOfGlyph(u"acute");
  Bytes ttf = Build(*cff, map);
  TOTFFont back;
  back.LoadFromBytes(ttf);
  // In the glyf table a negative contour count marks a composite. The rebuilt bytes are read back
  // here because FreeType's loaded outline would show only the merged contours.
  EXPECT_LT(back.Glyf->Glyphs[size_t(both)].numberOfContours, 0);
  EXPECT_LT(back.Glyf->Glyphs[size_t(noAccent)].numberOfContours, 0);
  // Two equal neighbouring offsets mean that the glyph has no data at all, so a missing base gives
  // an empty glyph and not a lone accent.
  EXPECT_EQ(back.Loca->GetOffset(size_t(noBase)), back.Loca->GetOffset(size_t(noBase) + 1));  // length 0
  TFT ft;
  TFace ours(ft, ttf);
  ASSERT_TRUE(ours.F);
  FT_BBox a{}, c{}, ac{}, base{};
  long adv = 0;
  ASSERT_TRUE(ours.Glyph(FT_UInt(A), a, adv) && ours.Glyph(FT_UInt(acute), c, adv));
  ASSERT_TRUE(ours.Glyph(FT_UInt(both), ac, adv) && ours.Glyph(FT_UInt(noAccent), base, adv));
  // The composite is the base and the accent moved by (100, 50).
  EXPECT_EQ(ac.xMin, std::min(a.xMin, c.xMin + 100));
  EXPECT_EQ(ac.yMax, std::max(a.yMax, c.yMax + 50));
  EXPECT_EQ(ac.xMax, std::max(a.xMax, c.xMax + 100));
  // Without its accent the composite is the base alone.
  EXPECT_EQ(base.xMin, a.xMin);
  EXPECT_EQ(base.yMax, a.yMax);
}

TEST(CFFToTrueType, Type1WidthsComeFromTheProgram) {
  auto t1 = fonttest::ReadFile(kT1);
  if (!t1) GTEST_SKIP() << "fonts-urw-base35 Type 1 programs not installed";
  TCFFFont cff;
  rtl::TBytesStream s(*t1);
  cff.LoadType1(s);
  THtCMap map;
  MapOfGlyphs(cff, map);
  Bytes ttf = Build(cff, map);
  TFT ft;
  TFace ours(ft, ttf), theirs(ft, *t1);
  ASSERT_TRUE(ours.F && theirs.F);
  for (const char16_t* name : {u"A", u"space", u"ccedilla", u"W"}) {
    // A space has no outline, so only its advance is compared.
    const bool drawn = std::u16string(name) != u"space";
    int32_t g = cff.IndexOfGlyph(name);
    ASSERT_GT(g, 0);
    // The index in the Type 1 face is looked up by name, so the test does not rely on both readers
    // numbering the glyphs alike.
    FT_UInt tg = FT_Get_Name_Index(theirs.F, rtl::UTF16ToUTF8(name).c_str());
    FT_BBox a{}, b{};
    long aa = 0, ba = 0;
    ASSERT_TRUE(ours.Glyph(FT_UInt(g), a, aa) && theirs.Glyph(tg, b, ba)) << rtl::UTF16ToUTF8(name);
    EXPECT_EQ(aa, ba) << rtl::UTF16ToUTF8(name);
    if (drawn) {
      EXPECT_NEAR(a.xMax, b.xMax, 2) << rtl::UTF16ToUTF8(name);
    }
  }
}

TEST(CFFToTrueType, DocumentValuesAndMissingStrings) {
  struct {
    // The units per em are the reciprocal of this scale: 1 / 0.000488281 rounds to 2048. A scale
    // of 0 has no reciprocal and is expected to give 1000.
    double A11;
    int32_t Upm;
  } matrices[] = {{0.000488281, 2048}, {0, 1000}, {0.001, 1000}};
  for (const auto& m : matrices) {
    auto cff = LoadCFF();
    if (!cff) GTEST_SKIP() << "fonts-urw-base35 not installed";
    cff->FFontMatrix = THtMatrixData::Identity();
    cff->FFontMatrix.a11() = m.A11;
    cff->FWidths.assign(size_t(cff->FCharStrings.Count()), 0);
    // Document widths are in thousandths of the em, so 500 becomes 2048 * 500 / 1000 = 1024 units
    // in the first case and stays 500 in the others.
    cff->FWidths[1] = 500;
    // With these strings empty, the names checked below have to come from the builder's defaults.
    cff->FCopyright.clear(), cff->FNotice.clear(), cff->FWeight.clear(), cff->FVersion.clear();
    THtCMap map;
    map.AddRec(0x41, 0x41, 1, u"", u"");
    // A range maps consecutive codes to consecutive glyphs: 0x1F600 to glyph 2 and 0x1F601 to
    // glyph 3.
    map.AddRec(0x1F600, 0x1F601, 2, u"", u"");
    cff->FCMapEntries = &map;
    TOTFFont font;
    BuildFromCFF(font, *cff);
    EXPECT_EQ(font.UnitsPerEm(), m.Upm) << m.A11;
    EXPECT_EQ(font.HMtx->HMetrics[1].advanceWidth, m.Upm * 500 / 1000) << m.A11;
    EXPECT_EQ(font.Name->FindName(0), u"Copyright(c)");
    EXPECT_EQ(font.Name->FindName(2), u"Regular");
    EXPECT_EQ(font.Name->FindName(5), u"4.6");
    ASSERT_EQ(font.Cmap->SubtableCount(), 2);
    EXPECT_EQ(font.Cmap->GetSubtable(0)->CodeToGlyph(0x41), 1u);
    // 0xF600 is what remains of 0x1F600 in 16 bits. It must stay unmapped in the first subtable,
    // which would fail if supplementary codes were cut down instead of being left to the second.
    EXPECT_EQ(font.Cmap->GetSubtable(0)->CodeToGlyph(0xF600), 0u);
    EXPECT_EQ(font.Cmap->GetSubtable(1)->CodeToGlyph(0x1F601), 3u);
  }
}

TEST(CFFToTrueType, LigatureTextsBecomeLigaLookups) {
  auto cff = LoadCFF();
  if (!cff) GTEST_SKIP() << "fonts-urw-base35 not installed";
  int32_t fi = cff->IndexOfGlyph(u"fi");
  ASSERT_GT(fi, 0);
  // A glyph whose text is several characters is the source of a ligature, so the text is set
  // before the build.
  cff->FGlyphs[size_t(fi)].Text = u"fi";
  THtCMap map;
  MapOfGlyphs(*cff, map);
  Bytes ttf = Build(*cff, map);
  TOTFFont back;
  back.LoadFromBytes(ttf);
  LoadLayoutTables(back);
  // A cast of a null pointer gives null, so the next assertion catches both an absent table and
  // one of another type.
  auto* gsub = dynamic_cast<TOTFGSUBTable*>(back.GSUB);
  ASSERT_NE(gsub, nullptr);
  const uint32_t f = back.Cmap->CharToGlyph(u'f'), i = back.Cmap->CharToGlyph(u'i');
  bool found = false;
  for (const auto& lookup : gsub->Lookups)
    for (const auto& sub : lookup->Subtables)
      if (auto* lig = dynamic_cast<TLigatureSubAdjustmentTable*>(sub.get())) {
        // The coverage position of the first glyph selects its ligature set. The components list
        // only the glyphs after the first, so the pair f and i is stored under f with i as its
        // sole component.
        int32_t at = lig->Coverage.IndexOf(f);
        if (at < 0) continue;
        for (const TLigature& l : lig->LigatureSets[size_t(at)])
          found = found || (l.LigatureGlyph == fi && l.Components == std::vector<uint16_t>{uint16_t(i)});
      }
  EXPECT_TRUE(found);
  ASSERT_FALSE(gsub->LayoutFeatures.empty());
  EXPECT_EQ(gsub->LayoutFeatures[0].Tag, MakeTag("liga"));
}

TEST(CFFToTrueType, MacintoshGlyphNames) {
  EXPECT_EQ(MacGlyphNameIndex(u".notdef"), 0);
  EXPECT_EQ(MacGlyphNameIndex(u"A"), 36);
  // The standard Macintosh order has 258 names, so 257 is its last index; names outside it give
  // -1.
  EXPECT_EQ(MacGlyphNameIndex(u"dcroat"), 257);
  EXPECT_EQ(MacGlyphNameIndex(u"Aacute2"), -1);
  EXPECT_EQ(MacGlyphNameIndex(u""), -1);
}

}  // namespace

// An OpenType face that defers its CFF outlines loads every glyph empty (the metrics of its own
// tables kept); the glyphs marked used then convert to exactly what a full load makes of them,
// side bearings included, and the others stay empty.
TEST(CFFToTrueType, DeferredOutlinesConvertOnlyTheGlyphsUsedAndAsAFullLoadDoes) {
  auto otf = fonttest::ReadFile(kOTF);
  if (!otf) GTEST_SKIP() << "fonts-urw-base35 not installed";
  TOTFFont full, lazy;
  full.LoadFromBytes(*otf);
  // Set before loading, because the load is what either converts the outlines or leaves them
  // empty.
  lazy.DeferCFFOutlines = true;
  lazy.LoadFromBytes(*otf);
  ASSERT_TRUE(full.Glyf && lazy.Glyf && full.Cmap && lazy.HMtx);
  ASSERT_EQ(full.Glyf->Glyphs.size(), lazy.Glyf->Glyphs.size());
  // Both objects come from the same file, so indices from the full font's map also address the
  // deferred one.
  const int32_t A = int32_t(full.Cmap->CharToGlyph(u'A')), g = int32_t(full.Cmap->CharToGlyph(u'g')),
                z = int32_t(full.Cmap->CharToGlyph(u'z'));
  ASSERT_TRUE(A > 0 && g > 0 && z > 0);
  for (int32_t i : {A, g, z}) {
    EXPECT_TRUE(lazy.Glyf->Glyphs[size_t(i)].Empty) << i;
    // The advance has to be right while the outline is still empty.
    EXPECT_EQ(lazy.GlyphAdvance(i), full.GlyphAdvance(i)) << i;
  }
  // A is marked through the field and g through SetGlyphUsed, so the conversion is shown to honour
  // both.
  lazy.Glyf->Glyphs[size_t(A)].Used = true;
  lazy.SetGlyphUsed(0, false);
  lazy.SetGlyphUsed(g, true);
  lazy.ConvertDeferredOutlines();
  for (int32_t i : {A, g}) {
    const TOTFGlyph &a = lazy.Glyf->Glyphs[size_t(i)], &b = full.Glyf->Glyphs[size_t(i)];
    EXPECT_FALSE(a.Empty) << i;
    EXPECT_EQ(a.numberOfContours, b.numberOfContours) << i;
    EXPECT_EQ(a.EndPoints, b.EndPoints) << i;
    ASSERT_EQ(a.Points.size(), b.Points.size()) << i;
    for (size_t k = 0; k < a.Points.size(); ++k)
      EXPECT_TRUE(a.Points[k].X == b.Points[k].X && a.Points[k].Y == b.Points[k].Y &&
                  a.Points[k].OnCurve == b.Points[k].OnCurve)
          << i << " point " << k;
    EXPECT_EQ(a.xMin, b.xMin) << i;
    EXPECT_EQ(a.yMax, b.yMax) << i;
    EXPECT_EQ(a.LeftSideBearing, b.LeftSideBearing) << i;
    // The bearing is held in the glyph and in the metrics table, and the conversion has to leave
    // both as the full load does.
    EXPECT_EQ(lazy.HMtx->HMetrics[size_t(i)].lsb, full.HMtx->HMetrics[size_t(i)].lsb) << i;
  }
  // z was never marked, so the conversion must have passed over it.
  EXPECT_TRUE(lazy.Glyf->Glyphs[size_t(z)].Empty);
  EXPECT_FALSE(full.Glyf->Glyphs[size_t(z)].Empty);
  // Saved (with the glyphs used, as the exporter marks them) and read back, the font draws the
  // converted glyphs.
  lazy.SetGlyphUsed(A, true);
  rtl::TBytesStream out;
  lazy.SaveToStream(out);
  TOTFFont back;
  back.LoadFromBytes(out.Bytes());
  ASSERT_TRUE(back.Glyf);
  for (int32_t i : {A, g})
    EXPECT_EQ(back.Glyf->Glyphs[size_t(i)].numberOfContours, full.Glyf->Glyphs[size_t(i)].numberOfContours) << i;
}
