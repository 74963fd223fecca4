// Pages of text and boxes set in Liberation Sans, checked against the boxes headless Chromium
// laid out for them once (tools/browser_layout.py wrote the .expected files beside them):
// every line breaks where the browser breaks it, and every element box lies within a pixel of
// the browser's, but for the boxes listed below whose difference is this engine's own rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "layout/document.h"
#include "layout/layout_dump.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

struct TBox {
  std::string Name;  // tag and #id, numbered when several share it
  float X = 0, Y = 0, W = 0, H = 0;
};

struct TDump {
  std::vector<TBox> Boxes;         // element boxes below the root, in document order
  std::vector<std::string> Lines;  // the text of every line of text, in order
};

TDump Parse(const std::string& Text) {
  TDump d;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    size_t s = line.find_first_not_of(' ');
    if (s == std::string::npos || s == 0) continue;  // the root box stands unindented
    if (line.compare(s, 6, "#text ") == 0) {
      size_t q = line.find('"');
      if (q != std::string::npos) d.Lines.push_back(line.substr(q));
      continue;
    }
    TBox b;
    char name[256] = {};
    if (std::sscanf(line.c_str() + s, "%255s %f %f %f %f", name, &b.X, &b.Y, &b.W, &b.H) != 5) continue;
    b.Name = name;
    d.Boxes.push_back(b);
  }
  return d;
}

std::string Read(const std::string& Name) {
  std::ifstream f(std::string(QV_TEST_DIR) + "/fixtures/chapters/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string LayOut(const std::string& Page) {
  THtDocument doc;
  EXPECT_EQ(doc.CanvasClass, THtCanvasFMX::ClassRef());
  doc.Parse(rtl::UTF8ToUTF16(Page));
  doc.CalcSize(800, 600);
  return rtl::UTF16ToUTF8(LayoutBoxTree(doc));
}

struct TPage {
  const char* Name;
  // Boxes (by their place among the page's element boxes, from 0) that differ by this engine's
  // own rules: the height of a font's box is 1.25 em and its descent a fifth of that, so an
  // inline box is taller than the browser's and a line with an atomic inline on its baseline
  // shorter; the boxes after such a line move with it.
  std::set<size_t> OwnRules;
};

}  // namespace

TEST(BrowserPages, BoxesAndLineBreaksAgree) {
  const TPage pages[] = {
      {"box_model", {9}},
      {"margins", {}},
      {"sizes", {}},
      {"lists", {}},
      {"line_height", {7}},
  };
  for (const TPage& p : pages) {
    SCOPED_TRACE(p.Name);
    const std::string page = Read(std::string(p.Name) + ".html");
    const std::string expected = Read(std::string(p.Name) + ".expected");
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(expected.empty());
    const TDump ours = Parse(LayOut(page)), theirs = Parse(expected);
    EXPECT_EQ(ours.Lines, theirs.Lines);
    ASSERT_EQ(ours.Boxes.size(), theirs.Boxes.size());
    for (size_t k = 0; k < theirs.Boxes.size(); ++k) {
      const TBox &a = ours.Boxes[k], &b = theirs.Boxes[k];
      ASSERT_EQ(a.Name, b.Name) << k;
      const bool close = std::fabs(a.X - b.X) <= 1 && std::fabs(a.Y - b.Y) <= 1 && std::fabs(a.W - b.W) <= 1 &&
                         std::fabs(a.H - b.H) <= 1;
      EXPECT_EQ(close, p.OwnRules.count(k) == 0)
          << k << " " << a.Name << " ours " << a.X << " " << a.Y << " " << a.W << " " << a.H << ", browser " << b.X
          << " " << b.Y << " " << b.W << " " << b.H;
    }
  }
}
