// SVG text: anchors, tspan positions and shifts, dx lists, paint inherited by tspans. The
// recording canvas measures half the font height per character (10 px at font-size 20).
#include <gtest/gtest.h>

#include <cstdlib>

#include "svg_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// The left edge and the text of each DrawString line.
std::vector<std::pair<float, std::string>> Strings(const std::vector<std::string>& L) {
  std::vector<std::pair<float, std::string>> r;
  for (const auto& l : Matching(L, "DrawString ")) {
    size_t sp = l.find(' ', 11);
    std::string text = l.substr(11, sp - 11);
    float left = std::strtof(l.c_str() + sp + 1, nullptr);
    r.push_back({left, text});
  }
  return r;
}

std::string Svg(const std::string& Content) {
  return "<svg width='400' height='200' font-family='DejaVu Sans' font-size='20'>" + Content + "</svg>";
}

TEST(SVGText, AnchorsMoveTheLineByItsWidth) {
  const struct {
    const char* Anchor;
    float Left;
  } cases[] = {{"start", 100}, {"middle", 80}, {"end", 60}};
  for (const auto& c : cases) {
    TSVGDoc d(Svg(std::string("<text x='100' y='50' text-anchor='") + c.Anchor + "'>abcd</text>"));
    auto s = Strings(d.Paint());
    ASSERT_EQ(s.size(), 1u) << c.Anchor;
    EXPECT_FLOAT_EQ(s[0].first, c.Left) << c.Anchor;
  }
}

TEST(SVGText, TSpanPositionAndShiftsCarryOn) {
  TSVGDoc d(Svg("<text x='10' y='50'>ab<tspan x='200'>cd</tspan>ef<tspan dy='10'>gh</tspan>ij</text>"));
  d.Paint();
  auto* t = d.Find<TSVGTextElement>(u"text");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Runs.size(), 5u);
  EXPECT_FLOAT_EQ(t->Runs[0].X, 10);
  EXPECT_FLOAT_EQ(t->Runs[1].X, 200);  // the tspan's own x
  EXPECT_FLOAT_EQ(t->Runs[2].X, 220);  // the text after it continues from there
  EXPECT_FLOAT_EQ(t->Runs[3].Baseline, 60);
  EXPECT_FLOAT_EQ(t->Runs[4].Baseline, 60);  // the shift holds for what follows
  EXPECT_FLOAT_EQ(t->Runs[0].Baseline, 50);
}

TEST(SVGText, DxListGivesPerCharacterShiftsAndOneValueShiftsTheText) {
  TSVGDoc d(Svg("<text x='10' y='50' dx='0 5 10'>abc</text><text x='10' y='100' dx='7'>abc</text>"));
  auto s = Strings(d.Paint());
  ASSERT_EQ(s.size(), 4u);
  EXPECT_FLOAT_EQ(s[0].first, 10);
  EXPECT_FLOAT_EQ(s[1].first, 25);  // 10 + 10 for "a", + 5
  EXPECT_FLOAT_EQ(s[2].first, 45);  // + 10 for "b", + 10
  EXPECT_EQ(s[3].second, "abc");
  EXPECT_FLOAT_EQ(s[3].first, 17);
}

TEST(SVGText, TSpanInheritsTheFillOfItsText) {
  TSVGDoc d(Svg("<text x='0' y='50' fill='red'>a<tspan>b</tspan><tspan fill='blue'>c</tspan></text>"));
  auto L = Matching(d.Paint(), "DrawString");
  ASSERT_EQ(L.size(), 3u);
  EXPECT_NE(L[0].find("FFFF0000"), std::string::npos) << L[0];
  EXPECT_NE(L[1].find("FFFF0000"), std::string::npos) << L[1];
  EXPECT_NE(L[2].find("FF0000FF"), std::string::npos) << L[2];
}

TEST(SVGText, BlanksCollapseUnlessPreserved) {
  TSVGDoc d(Svg("<text x='0' y='50'>  a \n  b  </text><text x='0' y='100' xml:space='preserve'> a  b</text>"
                "<text x='0' y='150'></text>"));
  auto s = Strings(d.Paint());
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].second, "a");  // the recording canvas's text ends at the first blank
  EXPECT_FLOAT_EQ(s[0].first, 0);
  auto* t = d.Find<TSVGTextElement>(u"text", 0);
  auto* p = d.Find<TSVGTextElement>(u"text", 1);
  ASSERT_TRUE(t && p);
  ASSERT_EQ(t->Runs.size(), 1u);
  EXPECT_EQ(t->Runs[0].Text, u"a b");
  ASSERT_EQ(p->Runs.size(), 1u);
  EXPECT_EQ(p->Runs[0].Text, u" a  b");
  EXPECT_TRUE(d.Find<TSVGTextElement>(u"text", 2)->Runs.empty());
}

}  // namespace
