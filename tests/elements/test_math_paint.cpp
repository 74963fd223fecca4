// Painting of formulas on a recording canvas: strokes of one pixel on pixel centres, fences,
// braces, arrows and enclosures; hit testing and caret rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "elements/math_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// The recording canvas with the shapes logged as themselves, pen style included.
class TMathCanvas : public TRecCanvas {
 public:
  static std::string Pen(THtPen* P) {
    return Hex(P->Color()) + " w" + Num(P->Width()) + (P->GetStyle() == hpsDot ? " dot" : "");
  }
  void DrawLine(THtPen* P, float x1, float y1, float x2, float y2) override {
    Log("Line " + Pen(P) + " " + Num(x1) + "," + Num(y1) + "," + Num(x2) + "," + Num(y2));
  }
  void DrawRectangle(THtPen* P, float X, float Y, float w, float h) override {
    Log("Rect " + Pen(P) + " " + Num(X) + "," + Num(Y) + "," + Num(w) + "," + Num(h));
  }
  void DrawEllipse(THtPen* P, float X, float Y, float w, float h) override {
    Log("Ellipse " + Pen(P) + " " + Num(X) + "," + Num(Y) + "," + Num(w) + "," + Num(h));
  }
  void RoundRect(THtPen* P, const TRectF& R, float RX, float RY) override {
    Log("RoundRect " + Pen(P) + " " + RectText(R) + " " + Num(RX) + "," + Num(RY));
  }
};

std::vector<std::string> Paint(TMathDocument& D, const rtl::TRectF& R = rtl::TRectF(0, 0, 0, 0)) {
  RecLog().clear();
  TMathCanvas C;
  rtl::TRectF r = R;
  if (r.IsEmpty()) r = rtl::TRectF(0, 0, D.OuterRect.Width(), D.OuterRect.Height());
  D.Paint(&C, r);
  return RecLog();
}

std::vector<std::string> With(const std::vector<std::string>& Log, const std::string& Prefix) {
  std::vector<std::string> r;
  for (const auto& l : Log)
    if (l.compare(0, Prefix.size(), Prefix) == 0) r.push_back(l);
  return r;
}

std::string Joined(const std::vector<std::string>& L) {
  std::string s;
  for (const auto& l : L) s += l + "\n";
  return s;
}

TEST(MathPaint, FractionBarOnAPixelCentre) {
  auto d = MathOf("<math><mfrac><mi>x</mi><mn>2</mn></mfrac></math>");
  auto log = Paint(*d);
  // The axis is at 32.5 + 2.6 = 35.1: the bar on the centre of pixel row 35, drawn unsmoothed.
  auto lines = With(log, "Line");
  ASSERT_EQ(lines.size(), 1u) << Joined(log);
  EXPECT_EQ(lines[0], "Line FF000000 w1 1,35.5,16,35.5");
  auto it = std::find(log.begin(), log.end(), lines[0]);
  ASSERT_NE(it, log.begin());
  EXPECT_EQ(*(it - 1), "Smoothing off");
  EXPECT_EQ(*(it + 1), "Smoothing on");
  // Text in the document's colour.
  d->Color = 0xFF102030;
  auto texts = With(Paint(*d), "DrawString");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "DrawString x 2,0,17,32.5 FF102030");  // inside the fraction's margin
}

TEST(MathPaint, LineThickness) {
  struct {
    const char* Value;
    const char* Width;  // empty: no bar
  } cases[] = {{"2px", "w2"}, {"2", "w2"}, {"0", ""}, {"-3px", ""}, {"100000px", "w70.2"},
               {"thick", "w1"}};
  for (const auto& c : cases) {
    auto d = MathOf(std::string("<math><mfrac linethickness='") + c.Value + "'><mi>x</mi><mn>2</mn></mfrac></math>");
    auto lines = With(Paint(*d), "Line");
    if (!*c.Width) {
      EXPECT_TRUE(lines.empty()) << c.Value << "\n" << Joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.Value;
    EXPECT_NE(lines[0].find(std::string(" ") + c.Width + " "), std::string::npos) << c.Value << ": " << lines[0];
  }
}

TEST(MathPaint, FormulaIsCentredOnWholePixels) {
  auto d = MathOf("<math><mi>x</mi></math>");  // 15 x 32.5
  Paint(*d, rtl::TRectF(0, 0, 100, 50));
  EXPECT_EQ(d->FLeftOffset, 42);  // Round(42.5), halves to even
  EXPECT_EQ(d->FTopOffset, 9);    // Round(8.75)
  auto texts = With(RecLog(), "DrawString");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "DrawString x 43,9,58,41.5 FF000000");
}

TEST(MathPaint, FencesAroundOneLineAreGlyphsAroundMoreAreCurves) {
  auto one = MathOf("<math><mfenced><mi>x</mi></mfenced></math>");
  auto texts = With(Paint(*one), "DrawString");
  ASSERT_EQ(texts.size(), 3u);
  // "(" into (x - MarginLeft + u, ...) = the start of the box; ")" after the content.
  EXPECT_EQ(texts[1].substr(0, 13), "DrawString ( ");
  EXPECT_EQ(texts[2].substr(0, 13), "DrawString ) ");
  EXPECT_TRUE(With(RecLog(), "DrawPath").empty());

  auto tall = MathOf("<math><mfenced><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>");
  auto log = Paint(*tall);
  auto paths = With(log, "DrawPath");
  ASSERT_EQ(paths.size(), 2u) << Joined(log);
  // H = 70.2: the bulge is 2 x H / 10 = 14.04 left of the fence line at 13 - 2.6.
  const float x = 13 - 2.6f, H = 70.2f;
  // The quadratic curve is recorded as its cubic: controls two thirds of the way to the bulge.
  const float cx = x + 2.0f / 3 * (-2 * H / 10);
  EXPECT_NE(paths[0].find("M" + Num(x) + ",0 C" + Num(cx) + "," + Num(2.0f / 3 * H / 2) + ";" + Num(cx) + "," +
                          Num(H - 2.0f / 3 * H / 2) + ";" + Num(x) + "," + Num(H)),
            std::string::npos)
      << paths[0];
  // No glyph for the stretched fences.
  for (const auto& t : With(log, "DrawString")) EXPECT_EQ(t.find("DrawString ("), std::string::npos) << t;
  // A "(" written as a token stays a glyph, however tall the row.
  auto tok = MathOf("<math><mo>(</mo><mfrac><mi>a</mi><mi>b</mi></mfrac><mo>)</mo></math>");
  auto tl = Paint(*tok);
  EXPECT_EQ(With(tl, "DrawString (").size(), 1u);
  EXPECT_TRUE(With(tl, "DrawPath").empty());
}

TEST(MathPaint, StraightFencesAreUnsmoothed) {
  auto d = MathOf("<math><mfenced open='[' close='|'><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>");
  auto log = Paint(*d);
  auto paths = With(log, "DrawPath");
  ASSERT_EQ(paths.size(), 2u) << Joined(log);
  const float x = 13 - 2.6f, u = 2.6f, H = 70.2f;
  EXPECT_NE(paths[0].find("M" + Num(x) + ",0 L" + Num(x - 3 * u) + ",0 L" + Num(x - 3 * u) + "," + Num(H)),
            std::string::npos)
      << paths[0];
  auto it = std::find(log.begin(), log.end(), paths[0]);
  EXPECT_EQ(*(it - 1), "Smoothing off");
}

TEST(MathPaint, StretchedFenceShapes) {
  // Around a fraction: the path of each fence by its character (curves come out as cubics).
  struct {
    const char* Open;
    const char* Close;
    int Paths;            // fences drawn
    const char* Records;  // the kinds of records of the opening fence's path
  } cases[] = {
      {"{", "}", 2, "MCCCC"}, {"[", "]", 2, "MLLL"}, {"\xE2\x80\x96", "|", 2, "MLML"},  // U+2016
      {"(", ")", 2, "MC"},    {"<", ">", 0, ""},
  };
  for (const auto& c : cases) {
    auto d = MathOf(std::string("<math><mfenced open='") + c.Open + "' close='" + c.Close +
                    "'><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>");
    auto paths = With(Paint(*d), "DrawPath");
    ASSERT_EQ(int(paths.size()), c.Paths) << c.Open << "\n" << Joined(RecLog());
    if (!c.Paths) continue;
    std::string kinds;
    for (size_t i = 0; i < paths[0].size(); ++i)
      if ((paths[0][i] == 'M' || paths[0][i] == 'L' || paths[0][i] == 'C') && paths[0][i - 1] == ' ') kinds += paths[0][i];
    EXPECT_EQ(kinds, c.Records) << c.Open << ": " << paths[0];
  }
}

TEST(MathPaint, EncloseNotations) {
  // Content origin of the enclosure: (0, 0); its "x" is 15 x 32.5.
  struct {
    const char* Notation;
    const char* Stroke;  // the prefix of the first stroke after the text; empty: none
  } cases[] = {
      {"box", "Rect FF000000 w1 -1,-1,16,33.5"},
      {"roundedbox", "RoundRect FF000000 w1 -1,-1,17,34.5 13,13"},
      {"circle", "Ellipse FF000000 w1 -2,-2,17,34.5"},
      {"left", "Line FF000000 w1 -1,0,-1,32.5"},
      {"right", "Line FF000000 w1 16,0,16,32.5"},
      {"top", "Line FF000000 w1 0.5,-0.5,15.5,-0.5"},
      {"bottom", "Line FF000000 w1 0.5,33.5,15.5,33.5"},
      {"longdiv", "Line FF000000 w1 0.5,0.5,15.5,0.5"},
      {"updiagonalstrike", "Line FF000000 w1 0,32.5,15,0"},
      {"downdiagonalstrike", "Line FF000000 w1 0,0,15,32.5"},
      {"verticalstrike", "Line FF000000 w1 7.5,0,7.5,32.5"},
      {"horizontalstrike", "Line FF000000 w1 0,16.25,15,16.25"},
      {"madruwb", "Line FF000000 w1 0.5,32.5,15.5,32.5"},
      {"box circle", ""},  // a list of notations matches none
      {"unknown", ""},
  };
  for (const auto& c : cases) {
    auto d = MathOf(std::string("<math><menclose notation='") + c.Notation + "'><mi>x</mi></menclose></math>");
    auto log = Paint(*d);
    std::vector<std::string> strokes;
    for (const auto& l : log)
      if (l.rfind("Line", 0) == 0 || l.rfind("Rect", 0) == 0 || l.rfind("Ellipse", 0) == 0 ||
          l.rfind("RoundRect", 0) == 0)
        strokes.push_back(l);
    if (!*c.Stroke) {
      EXPECT_TRUE(strokes.empty()) << c.Notation << "\n" << Joined(strokes);
      continue;
    }
    ASSERT_FALSE(strokes.empty()) << c.Notation;
    EXPECT_EQ(strokes[0], c.Stroke) << c.Notation;
  }
  // actuarial: the top line and the right side.
  auto a = MathOf("<math><menclose notation='actuarial'><mi>x</mi></menclose></math>");
  auto lines = With(Paint(*a), "Line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Line FF000000 w1 15,0,15,32.5");
}

TEST(MathPaint, ArrowOverX) {
  auto d = MathOf("<math><mover><mi>x</mi><mo>\xE2\x86\x92</mo></mover></math>");  // U+2192
  auto log = Paint(*d);
  // No arrow glyph: a shaft as wide as the box one line unit above the base, and a head.
  EXPECT_TRUE(With(log, "DrawString \xE2\x86\x92").empty()) << Joined(log);
  auto lines = With(log, "Line");
  ASSERT_EQ(lines.size(), 3u) << Joined(log);
  TMathElement* over = Box(d.get(), "mo");
  const float y = over->InnerHeight - 2.6f;  // Ho - u
  const float py = float(RoundInt(y - 0.25f)) + 0.5f;
  TMathElement* m = Box(d.get(), "mover");
  // The content of the mover starts after its one-pixel margin.
  EXPECT_EQ(lines[0], "Line FF000000 w1 1," + Num(py) + "," + Num(1 + m->InnerWidth) + "," + Num(py));
  // The head strokes start at the right end and point back, up and down.
  const std::string end = "Line FF000000 w1 " + Num(1 + m->InnerWidth) + "," + Num(y) + ",";
  EXPECT_EQ(lines[1].substr(0, end.size()), end);
  EXPECT_EQ(lines[2].substr(0, end.size()), end);
  EXPECT_NE(lines[1], lines[2]);
  // A harpoon has one stroke in its head.
  auto h = MathOf("<math><mover><mi>x</mi><mo>\xE2\x83\x91</mo></mover></math>");  // U+20D1
  EXPECT_EQ(With(Paint(*h), "Line").size(), 2u);
  // Other over-scripts are drawn as themselves.
  auto o = MathOf("<math><mover><mi>x</mi><mo>^</mo></mover></math>");
  EXPECT_EQ(With(Paint(*o), "DrawString ^").size(), 1u);
}

TEST(MathPaint, BracesAndBars) {
  // A brace under a box taller than a line is two quadratic pairs.
  auto d = MathOf("<math><munder><mfrac><mi>a</mi><mi>b</mi></mfrac><mo>\xE2\x8F\x9F</mo></munder></math>");
  auto paths = With(Paint(*d), "DrawPath");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(std::count(paths[0].begin(), paths[0].end(), 'C'), 4) << paths[0];
  // An overline.
  auto o = MathOf("<math><mover><mi>x</mi><mo>-</mo></mover></math>");
  auto lines = With(Paint(*o), "Line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(With(RecLog(), "DrawString -").empty());
}

TEST(MathPaint, RadicalAndEmptyRows) {
  auto d = MathOf("<math><msqrt><mi>x</mi></msqrt></math>");
  auto paths = With(Paint(*d), "DrawPath");
  ASSERT_EQ(paths.size(), 1u);
  // x0 = 1 (the margin), H = 34.5, W = 28, u = 2.6: 2 and 5 whole pixels right, then 5u.
  EXPECT_NE(paths[0].find("M1,21.5 L3,17.5 L6,29.5 L14,0.5 L29,0.5"), std::string::npos) << paths[0];

  // An empty row: a dotted box shrunk by a sixth of its width, in the colour with alpha 0xAA.
  auto e = MathOf("<math><mfrac><mrow></mrow><mi>y</mi></mfrac></math>");
  e->Color = 0xFF123456;
  auto rects = With(Paint(*e), "Rect");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], "Rect AA123456 w1 dot 5,4,18,18");  // Round(26 / 6) = 4 in from (1, 0)
  e->EditorMode = true;
  rects = With(Paint(*e), "Rect");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], "Rect AA123456 w1 dot 1,0,26,26");
  // A placeholder: grey, full size.
  auto p = MathOf("<math><ph/></math>");
  rects = With(Paint(*p), "Rect");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], "Rect FF908080 w1 dot 1,0,26,26");
}

TEST(MathPaint, FocusedElementHasTheFocusBackground) {
  auto d = MathOf("<math><mi>a</mi><mfrac><mi>b</mi><mi>c</mi></mfrac></math>");
  EXPECT_TRUE(With(Paint(*d), "FillPath").empty());  // the viewer sets no focus
  TMathElement* b = Box(d.get(), "mi", 1);
  d->Caret.CharPos = 1;
  d->SetCurrent(b);
  ASSERT_EQ(d->FocusedElement, b);
  auto fills = With(Paint(*d), "FillPath");
  ASSERT_EQ(fills.size(), 1u);
  // The numerator's outer rectangle, in the fraction's content coordinates (15 + 1 in).
  const rtl::TRectF r = InFormula(b);
  EXPECT_EQ(fills[0].substr(0, 18), "FillPath FFEEEEFA ");
  EXPECT_NE(fills[0].find(Num(r.Left) + "," + Num(r.Top)), std::string::npos) << fills[0];
}

TEST(MathPaint, UnmeasuredBoxesAreNotDrawn) {
  auto d = std::make_unique<TMathDocument>(u"<math><mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
  EXPECT_TRUE(Paint(*d).empty());
}

TEST(MathHitTest, CharactersAndGaps) {
  auto d = MathOf("<math><mi>ab</mi><mfrac><mi>c</mi><mi>d</mi></mfrac></math>");
  TMathElement* ab = Box(d.get(), "mi", 0);
  struct {
    float X, Y;
    TMathElement* Target;
    int32_t CharPos;
  } cases[] = {
      {1 + 5, 10, ab, 1},       // left half of "a"
      {1 + 7, 10, ab, 2},       // right half of "a"
      {1 + 18, 10, ab, 2},      // left half of "b"
      {1 + 20, 10, ab, 3},      // the right half of the last character: after it
      {1 + 25.9f, 10, ab, 3},
  };
  for (const auto& c : cases) {
    TMathElement* t = nullptr;
    int32_t pos = 0;
    d->HitTest(c.X, c.Y + ab->OuterRect.Top, t, pos);
    EXPECT_EQ(t, c.Target) << c.X;
    EXPECT_EQ(pos, c.CharPos) << c.X;
  }
  // Outside the formula: the root, before or after.
  TMathElement* t = nullptr;
  int32_t pos = 0;
  d->HitTest(-5, 10, t, pos);
  EXPECT_EQ(t, d.get());
  EXPECT_EQ(pos, 1);
  d->HitTest(1000, 10, t, pos);
  EXPECT_EQ(pos, 2);
  // Into the denominator.
  TMathElement* den = Box(d.get(), "mi", 2);
  rtl::TRectF r = InFormula(den);
  d->HitTest(r.Left + 3, r.Top + 5, t, pos);
  EXPECT_EQ(t, den);
  EXPECT_EQ(pos, 1);
}

TEST(MathHitTest, LongToken) {
  // Every position of a long token: the left half of character k gives k, the right half k + 1.
  auto d = MathOf("<math><mi>" + std::string(1000, 'w') + "</mi></math>");
  TMathElement* t = Box(d.get(), "mi");
  for (int32_t k : {1, 2, 3, 499, 500, 777, 999, 1000}) {
    const float left = 1 + 13.0f * float(k - 1);
    TMathElement* e = nullptr;
    int32_t pos = 0;
    d->HitTest(left + 3, 10, e, pos);
    EXPECT_EQ(e, t);
    EXPECT_EQ(pos, k) << k;
    d->HitTest(left + 10, 10, e, pos);
    EXPECT_EQ(pos, k + 1) << k;
  }
}

TEST(MathHitTest, CaretRectangles) {
  auto d = MathOf("<math><mi>ab</mi><mrow></mrow></math>");
  TMathElement* ab = Box(d.get(), "mi", 0);
  rtl::TRectF r = ab->CharRect(2);
  EXPECT_NEAR(r.Left, 1 + 13, 1e-3f);
  EXPECT_NEAR(r.Right, 1 + 26, 1e-3f);
  TMathElement* row = Box(d.get(), "mrow");
  r = row->CharRect(1);
  EXPECT_NEAR(r.Left, 28 + 13, 1e-3f);  // the middle of an empty row
  EXPECT_NEAR(r.Width(), 0, 1e-3f);
}

}  // namespace

namespace {

TEST(MathHostile, DeepFormulasPaintHitTestAndStepWithoutFailing) {
  // Nesting down to the XML reader's bound: painting, hit testing and caret walks.
  std::string open, close;
  for (int i = 0; i < MaxXMLNestingLevel - 3; ++i) {
    open += i % 2 ? "<msqrt>" : "<mrow>";
    close = std::string(i % 2 ? "</msqrt>" : "</mrow>") + close;
  }
  auto d = MathOf("<math>" + open + "<mi>x</mi><mi>y</mi>" + close + "</math>");
  EXPECT_EQ(With(Paint(*d), "DrawString").size(), 2u);
  TMathElement* y = Box(d.get(), "mi", 1);
  rtl::TRectF r = InFormula(y);
  TMathElement* t = nullptr;
  int32_t pos = 0;
  d->HitTest(r.Right - 1, r.Top + 1, t, pos);
  EXPECT_EQ(t, y);
  EXPECT_EQ(pos, 2);
  d->CaretStart();
  int steps = 0;
  while (d->CaretNext()) ++steps;
  EXPECT_GT(steps, 3);
  EXPECT_GT(y->AbsoluteCharPos(2), 3);
  // Deeper than the bound, the reader refuses the text.
  EXPECT_THROW(MathOf("<math>" + open + "<mrow><mrow><mrow><mi>x</mi></mrow></mrow></mrow>" + close + "</math>"),
               rtl::Exception);
}

TEST(MathHostile, LargeTable) {
  // 300 x 300 cells (the benchmark takes 1000 x 1000): laid out, painted only as text.
  std::string xml = "<math><mtable>";
  for (int i = 0; i < 300; ++i) {
    xml += "<mtr>";
    for (int j = 0; j < 300; ++j) xml += "<mtd><mn>1</mn></mtd>";
    xml += "</mtr>";
  }
  xml += "</mtable></math>";
  auto d = MathOf(xml);
  auto* t = static_cast<TMathTableElement*>(Box(d.get(), "mtable"));
  ASSERT_EQ(t->ColWidths.size(), 300u);
  EXPECT_NEAR(t->InnerWidth, 2 + 300 * (15 + 2), 0.01f);
  EXPECT_NEAR(t->InnerHeight, 300 * (32.5f + 2), 0.05f);
}

}  // namespace
