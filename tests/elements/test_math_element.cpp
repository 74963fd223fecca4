// The math element in HTML documents: a replaced element sized by its formula, painted centred in
// its content box in its CSS colour; a formula that is not well-formed XML takes no room.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../canvas/recording_canvas.h"
#include "elements/element_kinds.h"
#include "elements/math_element.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_dump.h"
#include "layout/layout_font.h"

using namespace qv;
using namespace qv::test;

namespace {

// Text with the canvas matrix it is drawn under.
class TMatrixCanvas : public TRecCanvas {
 public:
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TS, int32_t First,
                  int32_t Length) override {
    Log("DrawString " + rtl::UTF16ToUTF8(s.substr(size_t(First - 1), size_t(Length))) + " " + RectText(R) + " " +
        Hex(TS.Color) + " " + M());
  }
};

class MathElementTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterElementKinds(); }

  void Load(const std::string& Body, const std::string& Style = "body{margin:0;font-size:26px}") {
    Doc = std::make_unique<THtDocument>();
    Doc->CanvasClass = FixedMetricsCanvasClass();
    Doc->FontCollection.reset(Doc->CanvasClass->CreateFontCollection());
    Doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>" + Style + "</style></head><body>" + Body +
                                "</body></html>"));
    Doc->CalcSize(600, 400);
  }
  THtMathElement* MathAt(int32_t N = 0) {
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* m = dynamic_cast<THtMathElement*>(n); m && N-- == 0) return m;
    return nullptr;
  }
  std::string Line(const std::string& Prefix, int32_t N = 0) {
    const std::string dump = rtl::UTF16ToUTF8(LayoutBoxTree(*Doc));
    size_t pos = 0;
    while (pos < dump.size()) {
      size_t end = dump.find('\n', pos);
      std::string l = dump.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      size_t s = l.find_first_not_of(' ');
      if (s != std::string::npos && l.compare(s, Prefix.size(), Prefix) == 0 && N-- == 0) return l.substr(s);
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return "";
  }
  std::vector<std::string> Paint() {
    RecLog().clear();
    TMatrixCanvas C;
    PaintDocument(*Doc, C, TPaintOptions());
    return RecLog();
  }
  std::unique_ptr<THtDocument> Doc;
};

// "W H" of a box line of the dump ("TAG X Y W H ...").
std::string Size(const std::string& L) {
  std::istringstream in(L);
  std::string tag, x, y, w, h;
  in >> tag >> x >> y >> w >> h;
  return w + " " + h;
}

std::vector<std::string> Texts(const std::vector<std::string>& Log) {
  std::vector<std::string> r;
  for (const auto& l : Log)
    if (l.rfind("DrawString", 0) == 0) r.push_back(l);
  return r;
}

TEST_F(MathElementTest, SizeOfTheFormula) {
  struct {
    const char* Body;
    const char* Box;
  } cases[] = {
      {"<math></math>", "26.00 26.00"},  // one font height square
      // 30 x 32.5: the natural size is rounded to whole pixels, halves to even.
      {"<math><mi>x</mi><mi>y</mi></math>", "30.00 32.00"},
      {"<math style='font-size:40px'></math>", "40.00 40.00"},
      {"<math style='font-size:13px;zoom:2'></math>", "26.00 26.00"},
      {"<math style='width:100px'><mi>x</mi></math>", "100.00 32.00"},
  };
  for (const auto& c : cases) {
    Load(c.Body);
    EXPECT_EQ(Size(Line("math")), c.Box) << c.Body << "\n" << Line("math");
    // The MathML children take no part in the layout.
    const std::string mi = Line("mi");
    EXPECT_TRUE(mi.empty() || Size(mi) == "0.00 0.00") << c.Body << "\n" << mi;
  }
}

TEST_F(MathElementTest, MalformedFormulaTakesNoRoomAndTheRestStands) {
  // Script text is written back raw, so the markup the formula is built from is not XML.
  Load("<math><mi>a</mi><script>x</b></script></math><math><mi>b</mi></math><p>rest</p>");
  ASSERT_NE(MathAt(0), nullptr);
  EXPECT_EQ(MathAt(0)->MathDocument, nullptr);
  float w = -1, h = -1;
  bool keep = true;
  EXPECT_TRUE(MathAt(0)->HasIntrinsicSize(w, h, keep));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(Size(Line("math")), "0.00 0.00") << Line("math");
  ASSERT_NE(MathAt(1)->MathDocument, nullptr);
  EXPECT_EQ(Size(Line("math", 1)), "15.00 32.00") << Line("math", 1);
  EXPECT_NE(Line("p"), "");
  auto texts = Texts(Paint());
  ASSERT_EQ(texts.size(), 2u);  // "b" and "rest"; nothing of the broken formula
  EXPECT_EQ(texts[0].substr(0, 13), "DrawString b ");
}

TEST_F(MathElementTest, CentredInItsBoxInTheColourOfTheElement) {
  Load("<math style='width:100px;height:60px;color:#ff0000;padding:3px'><mi style='color:#00ff00'>x</mi></math>");
  auto texts = Texts(Paint());
  ASSERT_EQ(texts.size(), 1u);
  // The content box starts at (3, 3); the 15 x 32.5 formula is centred in 100 x 60 at
  // Round(42.5) = 42 and Round(13.75) = 14, the token's text one pixel further in.
  EXPECT_EQ(texts[0], "DrawString x 43,14,58,46.5 FFFF0000 [1,0,0,1,3,3]");
  EXPECT_EQ(MathAt()->MathDocument->FLeftOffset, 42);
  EXPECT_EQ(MathAt()->MathDocument->FTopOffset, 14);
}

TEST_F(MathElementTest, InlineInALine) {
  Load("<p>a <math><mfrac><mi>x</mi><mn>2</mn></mfrac></math> b</p>");
  const std::string m = Line("math");
  // A replaced element flows as an inline block.
  EXPECT_EQ(m.rfind("math 26.00 ", 0), 0u) << m;
  auto texts = Texts(Paint());
  ASSERT_EQ(texts.size(), 4u);
}

TEST_F(MathElementTest, SetInnerHTMLRebuildsTheFormula) {
  Load("<math><mi>x</mi></math>");
  THtMathElement* m = MathAt();
  m->SetInnerHTML(u"<mi>ab</mi><mo>+</mo>");
  ASSERT_NE(m->MathDocument, nullptr);
  EXPECT_EQ(m->MathDocument->ElementCount(), 2);
  Doc->Recalc();
  EXPECT_EQ(Size(Line("math")), "43.00 32.00") << Line("math");
  m->SetInnerHTML(u"<mi>a</mi><script>x</b></script>");
  EXPECT_EQ(m->MathDocument, nullptr);
}

}  // namespace
