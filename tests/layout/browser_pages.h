// Pages set in Liberation Sans, checked against the boxes headless Chromium laid out for them
// once (tools/browser_layout.py wrote the .expected file beside each page): every line breaks
// where the browser breaks it, and every element box lies within a pixel of the browser's, but
// for the boxes a test names whose difference is this engine's own rule.
#pragma once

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
#include "canvas/screen_canvas.h"
#include "layout/document.h"
#include "layout/layout_dump.h"
#include "rtl/strings.h"

namespace qv::test {

struct TPageBox {
  std::string Name;  // tag and #id
  float X = 0, Y = 0, W = 0, H = 0;
};

struct TPageDump {
  std::vector<TPageBox> Boxes;     // element boxes below the root, in document order
  std::vector<std::string> Lines;  // the text of every line of text, in order
};

inline TPageDump ParsePageDump(const std::string& Text) {
  TPageDump d;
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
    TPageBox b;
    char name[256] = {};
    if (std::sscanf(line.c_str() + s, "%255s %f %f %f %f", name, &b.X, &b.Y, &b.W, &b.H) != 5) continue;
    b.Name = name;
    d.Boxes.push_back(b);
  }
  return d;
}

inline std::string ReadPageFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Lays out Dir/Name.html at 800 x 600 with the screen canvas and compares it with
// Dir/Name.expected; OwnRules are the places (from 0, among the element boxes) of the boxes
// that differ by this engine's own rules, and they must differ.
inline void ExpectPageAgrees(const std::string& Dir, const std::string& Name, const std::set<size_t>& OwnRules) {
  SCOPED_TRACE(Name);
  const std::string page = ReadPageFile(Dir + "/" + Name + ".html");
  const std::string expected = ReadPageFile(Dir + "/" + Name + ".expected");
  ASSERT_FALSE(page.empty());
  ASSERT_FALSE(expected.empty());
  THtDocument doc;
  ASSERT_EQ(doc.CanvasClass, THtCanvasFMX::ClassRef());
  doc.Parse(rtl::UTF8ToUTF16(page));
  doc.CalcSize(800, 600);
  const TPageDump ours = ParsePageDump(rtl::UTF16ToUTF8(LayoutBoxTree(doc))), theirs = ParsePageDump(expected);
  EXPECT_EQ(ours.Lines, theirs.Lines);
  ASSERT_EQ(ours.Boxes.size(), theirs.Boxes.size());
  for (size_t k = 0; k < theirs.Boxes.size(); ++k) {
    const TPageBox &a = ours.Boxes[k], &b = theirs.Boxes[k];
    ASSERT_EQ(a.Name, b.Name) << k;
    const bool close = std::fabs(a.X - b.X) <= 1 && std::fabs(a.Y - b.Y) <= 1 && std::fabs(a.W - b.W) <= 1 &&
                       std::fabs(a.H - b.H) <= 1;
    EXPECT_EQ(close, OwnRules.count(k) == 0)
        << k << " " << a.Name << " ours " << a.X << " " << a.Y << " " << a.W << " " << a.H << ", browser " << b.X
        << " " << b.Y << " " << b.W << " " << b.H;
  }
}

}  // namespace qv::test
