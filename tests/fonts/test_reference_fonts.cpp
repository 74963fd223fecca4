// The reference fonts: fonts from the system's font files, loaded once per collection, and a
// canvas class that measures with the shaping code.
#include <gtest/gtest.h>

#include <memory>

#include "fonts/glyph_run.h"
#include "fonts/reference_fonts.h"

using namespace qv;

namespace {

// Checks that the reference fonts and their canvas class give the widths MeasureText gives, and
// that a font file is loaded once for each style. Most tests make a fixture that holds its own
// collection, ask it for a font by family, height and style, then compare widths or the OTFFont
// pointers behind the fonts.
struct TFixture {
  std::unique_ptr<THtFontCollection> Fonts{RefCanvasClassOTF()->CreateFontCollection()};
  THtRefFontCollection& Collection() { return dynamic_cast<THtRefFontCollection&>(*Fonts); }
  // The pointer cast gives null for a font of another class, so the tests check the result before
  // using it.
  THtRefFont* Get(const String& Family, float Height, THtFontStyles Style = {}) {
    return dynamic_cast<THtRefFont*>(Fonts->GetFont(Family, Style, {}, Height));
  }
};

}  // namespace

TEST(ReferenceFonts, MeasuresAsTheShapingCode) {
  TFixture t;
  THtRefFont* f = t.Get(u"DejaVu Sans", 16);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->OTFFont, nullptr);
  const THtCanvasClass* c = RefCanvasClassOTF();
  THtTextStyle ts;
  float all = c->MeasureString(u"Hello, world", f, ts, 3, 1, -1);
  EXPECT_GT(all, 40.0f);
  EXPECT_FLOAT_EQ(all, MeasureText(f->OTFFont, u"Hello, world", 16));
  // Length -1 measures from the first character to the end; a length counts from there.
  EXPECT_FLOAT_EQ(c->MeasureString(u"Hello, world", f, ts, 1, 8, -1), MeasureText(f->OTFFont, u"world", 16));
  EXPECT_FLOAT_EQ(c->MeasureString(u"Hello, world", f, ts, 1, 1, 5), MeasureText(f->OTFFont, u"Hello", 16));
  // Positions count from 1, so 9 lies past the five characters and the width is exactly zero.
  EXPECT_EQ(c->MeasureString(u"Hello", f, ts, 1, 9, -1), 0.0f);
  // Metrics from the font's tables.
  EXPECT_GT(f->Ascent, 10.0f);
  EXPECT_GT(f->Descent, 2.0f);
  EXPECT_GE(f->LineHeight, f->Ascent + f->Descent);
  EXPECT_FLOAT_EQ(f->SpaceWidth, MeasureText(f->OTFFont, u" ", 16));
}

TEST(ReferenceFonts, FontFilesLoadOncePerStyle) {
  TFixture t;
  THtRefFont* a = t.Get(u"DejaVu Sans", 12);
  // Neither the case of the family name nor the height may cause a second load.
  THtRefFont* b = t.Get(u"dejavu sans", 20);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->OTFFont, b->OTFFont);
  EXPECT_EQ(t.Collection().LoadedCount(), 1u);

  // Kept aside because SetStyle can replace OTFFont: underline leaves the file as it is, while
  // bold needs another one and raises the count to 2.
  TOTFFont* regular = a->OTFFont;
  a->SetStyle(THtFontStyles{hfsUnderline});
  EXPECT_EQ(a->OTFFont, regular);
  EXPECT_EQ(t.Collection().LoadedCount(), 1u);
  a->SetStyle(THtFontStyles{hfsBold, hfsUnderline});
  EXPECT_NE(a->OTFFont, regular);
  EXPECT_EQ(t.Collection().LoadedCount(), 2u);
}

TEST(ReferenceFonts, UnknownFamilyFallsBack) {
  TFixture t;
  THtRefFont* f = t.Get(u"No Such Family Here", 16);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->OTFFont, nullptr);
  EXPECT_GT(RefCanvasClassOTF()->MeasureString(u"abc", f, THtTextStyle(), 1, 1, -1), 0.0f);
}

TEST(ReferenceFonts, RecordingClassMeasuresWithTheReferenceCanvas) {
  auto* meta = dynamic_cast<const THtMetaCanvasClass*>(MetaCanvasOTFClass());
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->RefCanvas(), RefCanvasClassOTF());
  EXPECT_EQ(meta->FontClass(), THtRefFont::ClassRef());
}
