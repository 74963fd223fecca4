// Layout of formulas: sizes, baselines and axes of the box kinds with the fixed metrics at a
// 26 px font (ascent 20.8, line 32.5, characters 13 px wide, line unit 2.6).
#include <gtest/gtest.h>

#include <string>

#include "elements/math_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr float kEps = 1e-3f;

TEST(MathLayout, EmptyFormulaAndEmptyRowAreOneFontHeightSquare) {
  for (const char* xml : {"<math></math>", "<math><mrow></mrow></math>"}) {
    auto d = MathOf(xml);
    TMathElement* e = d->ElementCount() ? d->GetElement(0) : d.get();
    EXPECT_NEAR(e->InnerWidth, 26, kEps) << xml;
    EXPECT_NEAR(e->InnerHeight, 26, kEps) << xml;
    EXPECT_NEAR(e->Center, 13, kEps) << xml;
    EXPECT_NEAR(e->Ascent, 20.8f, kEps) << xml;
  }
  // The size follows the initial font size.
  EXPECT_NEAR(MathOf("<math></math>", 40)->InnerWidth, 40, kEps);
}

TEST(MathLayout, RowTakesTallestAscentAndDeepestDescent) {
  auto d = MathOf("<math><mi>a</mi><mstyle><mi mathsize='small'>b</mi></mstyle></math>");
  // An unregistered container is a row with one-pixel side margins.
  TMathElement* st = Box(d.get(), "mstyle");
  EXPECT_NEAR(st->MarginLeft, 1, kEps);
  EXPECT_NEAR(d->Ascent, 20.8f, kEps);
  EXPECT_NEAR(d->InnerHeight, 32.5f, kEps);
  EXPECT_NEAR(d->InnerWidth, 15 + (0.5f * 18 + 2) + 2, kEps);  // "small": round(26 x 0.7) = 18 px
  // Both tokens sit on one baseline.
  TMathElement* b = Box(d.get(), "mi", 1);
  EXPECT_NEAR(InFormula(b).Top + b->Ascent, 20.8f, kEps);
}

TEST(MathLayout, FractionGapAndBarOnTheRowAxis) {
  auto d = MathOf("<math><mi>a</mi><mo>+</mo><mfrac><mi>x</mi><mn>2</mn></mfrac></math>");
  TMathElement* f = Box(d.get(), "mfrac");
  TMathElement* num = f->GetElement(0);
  TMathElement* den = f->GetElement(1);
  // Two line units (5.2 px at 26 px) between numerator and denominator, the axis in the middle.
  EXPECT_NEAR(den->OuterRect.Top - num->OuterRect.Bottom, 5.2f, kEps);
  EXPECT_NEAR(f->Center, 32.5f + 2.6f, kEps);
  EXPECT_NEAR(f->InnerHeight, 65 + 5.2f, kEps);
  EXPECT_EQ(f->VAlign, vaMiddle);
  EXPECT_NEAR(f->Ascent, 0, kEps);
  // The bar's axis is the row's axis, and the operator's axis lies on it too.
  TMathElement* op = Box(d.get(), "mo");
  EXPECT_NEAR(f->OuterRect.Top + f->Center, d->Center, kEps);
  EXPECT_NEAR(op->OuterRect.Top + op->Center, d->Center, kEps);
  // Numerator and denominator are centred in the wider of the two.
  auto w = MathOf("<math><mfrac><mi>x</mi><mn>123</mn></mfrac></math>");
  TMathElement* wf = Box(w.get(), "mfrac");
  EXPECT_NEAR(wf->InnerWidth, 41, kEps);
  EXPECT_NEAR(wf->GetElement(0)->OuterRect.Left, 13, kEps);
}

TEST(MathLayout, BevelledFraction) {
  auto d = MathOf("<math><mfrac bevelled='true'><mi>x</mi><mn>22</mn></mfrac></math>");
  TMathElement* f = Box(d.get(), "mfrac");
  EXPECT_NEAR(f->InnerWidth, 15 + 28 + 13, kEps);
  EXPECT_NEAR(f->InnerHeight, 13 + 32.5f, kEps);
  EXPECT_NEAR(f->GetElement(1)->OuterRect.Left, 15 + 13, kEps);
  EXPECT_NEAR(f->GetElement(1)->OuterRect.Bottom, f->InnerHeight, kEps);
  EXPECT_NEAR(f->Center, f->InnerHeight / 2, kEps);
}

// The baseline of the script relative to the base's baseline region, as a fraction of the
// base's ascent: (script baseline - shift) / ascent, where shift is how far FitChildren pushed
// the box down.
float ScriptBaseline(TMathElement* Box, TMathElement* Script, float BaseAscent) {
  const float shift = Box->Ascent - BaseAscent;
  return (Script->OuterRect.Top + Script->Ascent - shift) / BaseAscent;
}

TEST(MathLayout, ScriptBaselines) {
  struct {
    const char* XML;
    const char* Tag;
    int32_t Script;
    float Fraction;
  } cases[] = {
      {"<math><msup><mi>x</mi><mn>2</mn></msup></math>", "msup", 1, 0.7f},
      {"<math><msub><mi>x</mi><mn>2</mn></msub></math>", "msub", 1, 1.2f},
      {"<math><msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup></math>", "msubsup", 1, 1.4f},
      {"<math><msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup></math>", "msubsup", 2, 0.3f},
  };
  for (const auto& c : cases) {
    auto d = MathOf(c.XML);
    TMathElement* b = Box(d.get(), c.Tag);
    EXPECT_NEAR(ScriptBaseline(b, b->GetElement(c.Script), 20.8f), c.Fraction, 1e-4f) << c.XML << " " << c.Script;
  }
}

TEST(MathLayout, ScriptAboveTheTopPushesTheBoxDown) {
  // The superscript of msubsup rises above the base: the box grows by as much at the top.
  auto d = MathOf("<math><msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup></math>");
  TMathElement* b = Box(d.get(), "msubsup");
  TMathElement* sup = b->GetElement(2);
  // Script fonts: round(0.72 x 26) = 19 px, their tokens at 0.72 x 19 = 13.68 px.
  EXPECT_NEAR(sup->InnerHeight, 13.68f * 1.25f, 1e-3f);
  const float shift = 10.944f - 0.3f * 20.8f;
  EXPECT_NEAR(sup->OuterRect.Top, 0, kEps);
  EXPECT_NEAR(b->Ascent, 20.8f + shift, 1e-3f);
  EXPECT_NEAR(b->GetElement(0)->OuterRect.Top, shift, 1e-3f);
  // Scripts that stay inside push nothing.
  auto s = MathOf("<math><msup><mi>x</mi><mn>2</mn></msup></math>");
  EXPECT_NEAR(Box(s.get(), "msup")->Ascent, 20.8f, kEps);
  EXPECT_GT(Box(s.get(), "mn")->OuterRect.Top, 0);
  // The superscript overlaps the base's right margin; the box grows by its inner width.
  TMathElement* sb = Box(s.get(), "msup");
  EXPECT_NEAR(sb->GetElement(1)->OuterRect.Left, 14, kEps);
  EXPECT_NEAR(sb->InnerWidth, 15 + sb->GetElement(1)->InnerWidth, kEps);
}

TEST(MathLayout, ScriptFontStopsAtEightPixels) {
  std::string xml = "<math>", tail;
  for (int i = 0; i < 50; ++i) {
    xml += "<msup><mi>x</mi>";
    tail = "</msup>" + tail;
  }
  xml += "<mi>y</mi>" + tail + "</math>";
  auto d = MathOf(xml);
  // Each script level's font is 0.72 of the one above (26, 18.72, 13.48, 9.70), then 8 px
  // however deep.
  EXPECT_NEAR(Box(d.get(), "msup", 3)->Font->Height(), 26 * 0.72f * 0.72f * 0.72f, 1e-3f);
  for (int k : {4, 10, 49}) EXPECT_NEAR(Box(d.get(), "msup", k)->Font->Height(), 8, kEps) << k;
  // The token scale keeps shrinking the text itself, but never below one pixel.
  TMathElement* deepest = Box(d.get(), "mi", 50);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->Text(), u"y");
  EXPECT_NEAR(deepest->Font->Height(), MinMathFontSize, kEps);
  // A single level: 0.72 x 10 = 7.2 is raised to 8 before the token scale.
  auto s = MathOf("<math><msup><mi>x</mi><mi>y</mi></msup></math>", 10);
  EXPECT_NEAR(Box(s.get(), "mi", 1)->Font->Height(), 8 * 0.72f, 1e-3f);
}

TEST(MathLayout, ScriptsWithMissingChildren) {
  // msup and msub with one child are that child alone.
  for (const char* xml : {"<math><msup><mi>x</mi></msup></math>", "<math><msub><mi>x</mi></msub></math>"}) {
    auto d = MathOf(xml);
    TMathElement* b = d->GetElement(0);
    EXPECT_NEAR(b->InnerWidth, 15, kEps) << xml;
    EXPECT_NEAR(b->InnerHeight, 32.5f, kEps) << xml;
    EXPECT_NEAR(b->GetElement(0)->Font->Height(), 26, kEps) << xml;
  }
  // msubsup with two children measures both and places neither next to the other.
  auto d = MathOf("<math><msubsup><mi>x</mi><mn>1</mn></msubsup></math>");
  TMathElement* b = Box(d.get(), "msubsup");
  EXPECT_NEAR(b->InnerWidth, 15, kEps);
  EXPECT_NE(b->GetElement(1)->Font, nullptr);
  EXPECT_NEAR(b->GetElement(1)->OuterRect.Left, 0, kEps);
  // Empty ones do not fail.
  for (const char* xml : {"<math><mfrac></mfrac><mroot></mroot><msubsup></msubsup><msup/><mover/></math>",
                          "<math><mmultiscripts></mmultiscripts><mmultiscripts><mprescripts/><mi>a</mi><mi>b</mi></mmultiscripts></math>",
                          "<math><mfrac><mi>a</mi></mfrac><mroot><mi>a</mi></mroot></math>"}) {
    auto e = MathOf(xml);
    EXPECT_GE(e->InnerWidth, 0) << xml;
  }
}

TEST(MathLayout, MultiscriptsShowOnlyTheFirstPostscriptPair) {
  auto d = MathOf("<math><mmultiscripts><mi>x</mi><mn>1</mn><mn>2</mn><mn>3</mn><mn>4</mn></mmultiscripts></math>");
  TMathElement* m = Box(d.get(), "mmultiscripts");
  EXPECT_NE(m->GetElement(1)->Font, nullptr);
  EXPECT_NE(m->GetElement(2)->Font, nullptr);
  EXPECT_EQ(m->GetElement(3)->Font, nullptr);  // not measured, so not drawn
  EXPECT_EQ(m->GetElement(4)->Font, nullptr);
  const float scriptW = m->GetElement(1)->OuterWidth();
  EXPECT_NEAR(m->InnerWidth, 15 + scriptW, kEps);
  EXPECT_NEAR(m->GetElement(1)->OuterRect.Left, 15, kEps);
  // Prescripts come before the base, right-aligned.
  auto p = MathOf("<math><mmultiscripts><mi>x</mi><mprescripts/><mn>1</mn><mn>22</mn></mmultiscripts></math>");
  TMathElement* pm = Box(p.get(), "mmultiscripts");
  TMathElement* base = pm->GetElement(0);
  TMathElement* sub = pm->GetElement(2);
  TMathElement* sup = pm->GetElement(3);
  EXPECT_NEAR(base->OuterRect.Left, sup->OuterWidth(), kEps);
  EXPECT_NEAR(sub->OuterRect.Right, sup->OuterRect.Right, kEps);
  EXPECT_LT(sup->OuterRect.Top, sub->OuterRect.Top);
  // "mprescripts" as the first child: no base, no failure.
  auto f = MathOf("<math><mmultiscripts><mprescripts/><mn>1</mn><mn>2</mn></mmultiscripts></math>");
  EXPECT_GT(Box(f.get(), "mmultiscripts")->InnerWidth, 0);
}

TEST(MathLayout, AccentOverScriptCountsAThird) {
  struct {
    const char* XML;
    bool Accent;
  } cases[] = {
      {"<math><mover><mi>x</mi><mo>^</mo></mover></math>", false},
      {"<math><mover accent='true'><mi>x</mi><mo>^</mo></mover></math>", true},
      {"<math><mover><mi>x</mi><mo>\xE2\x8F\x9E</mo></mover></math>", true},  // U+23DE
      {"<math><mover><mi>x</mi><mo>~</mo></mover></math>", true},
  };
  for (const auto& c : cases) {
    auto d = MathOf(c.XML);
    TMathElement* o = Box(d.get(), "mover");
    const float over = 19 * 1.25f / (c.Accent ? 3 : 1);  // reduced once
    EXPECT_NEAR(o->InnerHeight, 32.5f + over, 1e-3f) << c.XML;
    EXPECT_NEAR(o->GetElement(0)->OuterRect.Top, over, 1e-3f) << c.XML;
    EXPECT_NEAR(o->Ascent, over + 20.8f, 1e-3f) << c.XML;
  }
  // Under-scripts go below the base.
  auto u = MathOf("<math><munder><mi>x</mi><mo>_</mo></munder></math>");
  TMathElement* un = Box(u.get(), "munder");
  EXPECT_NEAR(un->GetElement(1)->OuterRect.Top, 32.5f, kEps);
  EXPECT_NEAR(un->Ascent, 20.8f, kEps);
  // munderover: the under-script overlaps the base by a line unit, the over-script on top.
  auto uo = MathOf("<math><munderover><mo>S</mo><mn>0</mn><mn>9</mn></munderover></math>");
  TMathElement* b = Box(uo.get(), "munderover");
  const float ho = b->GetElement(2)->InnerHeight;
  EXPECT_NEAR(b->GetElement(2)->OuterRect.Top, 0, kEps);
  EXPECT_NEAR(b->GetElement(0)->OuterRect.Top, ho, kEps);
  EXPECT_NEAR(b->GetElement(1)->OuterRect.Top, ho + 32.5f - 2.6f, kEps);
}

TEST(MathLayout, RootsAndRadicals) {
  auto d = MathOf("<math><msqrt><mi>x</mi></msqrt></math>");
  TMathElement* s = Box(d.get(), "msqrt");
  EXPECT_NEAR(s->GetElement(0)->OuterRect.Left, 13, kEps);  // room for the sign
  EXPECT_NEAR(s->InnerWidth, 15 + 13, kEps);
  EXPECT_NEAR(s->GetElement(0)->OuterRect.Top, 2, kEps);  // at least 2 px for the vinculum
  EXPECT_NEAR(s->InnerHeight, 34.5f, kEps);
  // The index of mroot: 0.71 of the font's size in points (19.5), rounded: 14 px.
  auto r = MathOf("<math><mroot><mi>x</mi><mn>3</mn></mroot></math>");
  TMathElement* rt = Box(r.get(), "mroot");
  TMathElement* index = rt->GetElement(1);
  EXPECT_NEAR(index->Font->Height(), 14, kEps);
  EXPECT_NEAR(rt->GetElement(0)->OuterRect.Left, 7 * 2.6f, kEps);
  EXPECT_NEAR(rt->InnerWidth, 6 * 2.6f + 15, kEps);
  // A wide index moves the base right.
  auto w = MathOf("<math><mroot><mi>x</mi><mn>12345</mn></mroot></math>");
  TMathElement* wr = Box(w.get(), "mroot");
  const float d0 = wr->GetElement(1)->OuterWidth() - 4 * 2.6f;
  EXPECT_NEAR(wr->GetElement(0)->OuterRect.Left, 7 * 2.6f + d0, 1e-3f);
}

TEST(MathLayout, TableWithRowsOfDifferentLengths) {
  auto d = MathOf(
      "<math><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>22</mn></mtd><mtd><mn>3</mn></mtd></mtr>"
      "<mtr><mtd><mn>444</mn></mtd></mtr></mtable></math>");
  auto* t = static_cast<TMathTableElement*>(Box(d.get(), "mtable"));
  ASSERT_EQ(t->ColWidths.size(), 3u);
  EXPECT_NEAR(t->ColWidths[0], 41, kEps);  // "444" and its token margins
  EXPECT_NEAR(t->ColWidths[1], 28, kEps);
  EXPECT_NEAR(t->ColWidths[2], 15, kEps);
  const float W = 2 + 41 + 2 + 28 + 2 + 15 + 2;
  EXPECT_NEAR(t->InnerWidth, W, kEps);
  TMathElement* row2 = Box(d.get(), "mtr", 1);
  EXPECT_NEAR(row2->OuterRect.Width(), W, kEps);  // every row is as wide as all columns
  EXPECT_NEAR(row2->OuterRect.Top, 32.5f + 2, kEps);
  EXPECT_NEAR(t->InnerHeight, 2 * (32.5f + 2), kEps);
  EXPECT_NEAR(t->Center, t->InnerHeight / 2, kEps);
  // A narrow cell is centred in its column.
  TMathElement* cell = Box(d.get(), "mtd", 0);
  EXPECT_NEAR(cell->OuterRect.Left, 2 + (41 - 15) / 2.0f, kEps);
}

TEST(MathLayout, FencedMarginsAreTheFenceWidths) {
  auto d = MathOf("<math><mfenced><mi>x</mi></mfenced><mfenced open='[' close='||'><mi>x</mi></mfenced></math>");
  TMathElement* a = Box(d.get(), "mfenced", 0);
  TMathElement* b = Box(d.get(), "mfenced", 1);
  EXPECT_NEAR(a->MarginLeft, 13, kEps);
  EXPECT_NEAR(a->MarginRight, 13, kEps);
  EXPECT_NEAR(b->MarginLeft, 13, kEps);
  EXPECT_NEAR(b->MarginRight, 26, kEps);  // the whole closing string
  EXPECT_NEAR(a->OuterWidth(), 13 + 15 + 13, kEps);
}

TEST(MathLayout, TokenTextAndFonts) {
  auto d = MathOf(
      "<math><mi>a\nb  </mi><mi mathvariant='normal'>c</mi><mn mathvariant='italic'>1</mn><mi>d</mi>"
      "<mo mathvariant='bold'>+</mo><mi mathvariant='bold-italic'>e</mi><mtext mathvariant='monospace'>m</mtext>"
      "<mi style='font-weight:bold'>f</mi><mo style='font-style:italic'>g</mo><mi style='font-size:20px'>h</mi>"
      "<mi style='font-size:100000px'>i</mi><mi style=\"font-family:'Cambria Math'\">j</mi></math>");
  TMathElement* t = Box(d.get(), "mi", 0);
  EXPECT_EQ(t->Text(), u"a b");  // line breaks become spaces, trailing blanks go
  EXPECT_NEAR(t->InnerWidth, 3 * 13, kEps);
  struct {
    const char* Tag;
    int32_t N;
    bool Bold, Italic;
    const char16_t* Family;
    float Height;
  } cases[] = {
      {"mi", 1, false, false, u"Arial", 26},         {"mn", 0, false, false, u"Arial", 26},
      {"mi", 2, false, true, u"Arial", 26},          {"mo", 0, true, false, u"Arial", 26},
      {"mi", 3, true, true, u"Arial", 26},           {"mtext", 0, false, false, u"Courier New", 26},
      {"mi", 4, true, true, u"Arial", 26},           {"mo", 1, false, true, u"Arial", 26},
      {"mi", 5, false, true, u"Arial", 20},          {"mi", 6, false, true, u"Arial", MaxMathFontSize},
      {"mi", 7, false, true, u"Cambria Math", 26},
  };
  for (const auto& c : cases) {
    TMathElement* e = Box(d.get(), c.Tag, c.N);
    ASSERT_NE(e, nullptr) << c.Tag << c.N;
    ASSERT_NE(e->Font, nullptr);
    EXPECT_EQ(e->Font->Style().Contains(hfsBold), c.Bold) << c.Tag << c.N;
    EXPECT_EQ(e->Font->Style().Contains(hfsItalic), c.Italic) << c.Tag << c.N;
    EXPECT_EQ(e->Font->Family(), c.Family) << c.Tag << c.N;
    EXPECT_NEAR(e->Font->Height(), c.Height, kEps) << c.Tag << c.N;
  }
}

TEST(MathLayout, CambriaMathContextGivesCambria) {
  auto d = MathOf("<math><mi>x</mi><mi style=\"font-family:Cambria Math\">y</mi></math>");
  TMathCalcContext c;
  c.CanvasClass = FixedMetricsCanvasClass();
  c.Fonts = d->Fonts();
  c.Font = d->Fonts()->GetFont(u"Cambria Math", THtFontStyles(), {}, 26);
  TMathElement* x = Box(d.get(), "mi", 0);
  TMathElement* y = Box(d.get(), "mi", 1);
  EXPECT_EQ(x->CreateFont(c, THtFontStyles(), String(), 0)->Family(), u"Cambria");
  // A family from the style attribute is applied after the replacement.
  EXPECT_EQ(y->CreateFont(c, THtFontStyles(), String(), 0)->Family(), u"Cambria Math");
}

TEST(MathLayout, HostileSizesStayLinear) {
  // 10^5 tokens in one row.
  std::string xml = "<math><mrow>";
  for (int i = 0; i < 100000; ++i) xml += "<mi>x</mi>";
  xml += "</mrow></math>";
  auto d = MathOf(xml);
  EXPECT_NEAR(d->InnerWidth, 100000 * 15.0f, 100000 * 15.0f * 1e-5f);
  // Tables nested in tables: every cell is measured once per pass, not once per level.
  std::string t = "<mi>x</mi>";
  for (int i = 0; i < 40; ++i) t = "<mtable><mtr><mtd>" + t + "</mtd><mtd><mn>1</mn></mtd></mtr></mtable>";
  auto n = MathOf("<math>" + t + "</math>");
  EXPECT_GT(n->InnerWidth, 0);
  // Nesting down to the XML reader's bound.
  std::string deep, close;
  for (int i = 0; i < MaxXMLNestingLevel - 2; ++i) {
    deep += "<mrow>";
    close += "</mrow>";
  }
  auto r = MathOf("<math>" + deep + "<mi>x</mi>" + close + "</math>");
  EXPECT_NEAR(r->InnerWidth, 15, kEps);
}

}  // namespace
