// The layout and paint hooks of element kinds that size and paint themselves: a test-only
// replaced element with a natural size of 40 x 20 px (kept in proportion), laid out in the
// qvtool layout format with fixed metrics and painted on the recording canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/element_registry.h"
#include "layout/layout_dump.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

class TTestPicture : public TElement {
  QV_NODE_CLASS(TTestPicture)
  bool IsReplacedElement() override { return true; }
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override {
    W = 40;
    H = 20;
    KeepAspect = true;
    return true;
  }
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override {
    rtl::TRectF R = BorderRect();
    float x = GetRealLeft() + DI.CX, y = GetRealTop() + DI.CY;
    C.FillRectangle(C.GetBrush(0xFF123456), rtl::TRectF(x, y, x + R.Width(), y + R.Height()));
    return true;
  }
};
QV_DEFINE_NODE_CLASS(TTestPicture, TElement)

std::string Line(const std::string& Dump, const std::string& Prefix) {
  size_t pos = 0;
  while (pos < Dump.size()) {
    size_t end = Dump.find('\n', pos);
    std::string l = Dump.substr(pos, end - pos);
    size_t s = l.find_first_not_of(' ');
    if (s != std::string::npos && l.compare(s, Prefix.size(), Prefix) == 0) return l.substr(s);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return "";
}

class ReplacedTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterElementClass(u"x-pic", &TTestPicture::ClassRef); }
  std::string Layout(const std::string& Body) {
    THtDocument doc;
    doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px}</style></head><body>" +
                               Body + "</body></html>"));
    doc.CalcSize(400, 300);
    return rtl::UTF16ToUTF8(LayoutBoxTree(doc));
  }
};

TEST_F(ReplacedTest, SizeFromNaturalSizeStyleAndLimits) {
  struct {
    const char* Style;
    const char* Box;  // the start of the x-pic line: tag and border box
  } cases[] = {
      {"", "x-pic 0.00 0.00 40.00 20.00"},
      {"width:80px", "x-pic 0.00 0.00 80.00 40.00"},         // the height keeps the ratio
      {"height:30px", "x-pic 0.00 0.00 60.00 30.00"},        // the width keeps the ratio
      {"width:30px;height:30px", "x-pic 0.00 0.00 30.00 30.00"},
      {"max-width:30px", "x-pic 0.00 0.00 30.00 15.00"},
      {"display:block", "x-pic 0.00 0.00 40.00 20.00"},      // a block does not stretch to the line
  };
  for (const auto& c : cases) {
    std::string d = Layout(std::string("<x-pic style='") + c.Style + "'><p>not laid out</p></x-pic>");
    EXPECT_EQ(Line(d, "x-pic").rfind(c.Box, 0), 0u) << c.Style << "\n" << d;
    // The children of a replaced element take no part in the layout.
    EXPECT_EQ(Line(d, "#text").find("not laid out"), std::string::npos) << d;
  }
}

TEST_F(ReplacedTest, SitsOnTheBaselineOfItsLine) {
  // Like an empty inline block of the same size, its bottom edge on the baseline.
  std::string pic = Line(Layout("<div>ab<x-pic></x-pic>cd</div>"), "x-pic");
  std::string box = Line(Layout("<div>ab<span style='display:inline-block;width:40px;height:20px'></span>cd</div>"),
                         "span");
  ASSERT_FALSE(pic.empty());
  EXPECT_EQ(pic.substr(5), box.substr(4));
  EXPECT_EQ(pic.rfind("x-pic 10.00 0.00 40.00 20.00", 0), 0u) << pic;
}

TEST_F(ReplacedTest, PaintsItselfInsteadOfItsChildren) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><body style='margin:5px'><x-pic style='border:1px solid #ff0000'>"
            u"<span>hidden text</span></x-pic></body></html>");
  doc.CalcSize(400, 300);
  RecLog().clear();
  TRecCanvas C;
  TPaintOptions O;
  O.OffsetX = 100;
  PaintDocument(doc, C, O);
  std::string all;
  for (const auto& l : RecLog()) all += l + "\n";
  RecLog().clear();
  // Its own painting comes after its border, at the canvas offset.
  size_t border = all.find("FFFF0000"), own = all.find("FF123456");
  ASSERT_NE(border, std::string::npos) << all;
  ASSERT_NE(own, std::string::npos) << all;
  EXPECT_LT(border, own);
  EXPECT_NE(all.find("105,5"), std::string::npos) << all;
  EXPECT_EQ(all.find("hidden"), std::string::npos) << all;
}

}  // namespace
