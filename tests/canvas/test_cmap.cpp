#include <gtest/gtest.h>

#include "canvas/cmap.h"

using namespace qv;

namespace {

// A font whose glyph of a unit is the unit itself and whose widths are the glyph times two.
class TWidthFont : public THtBaseFont {
 public:
  int32_t GetWidths(int32_t GID) override { return 2 * GID; }
  uint32_t UnicodetoGID(uint32_t Code) override { return Code + 0x10000; }
};

}  // namespace

TEST(CMap, LookupThroughTableAndSearch) {
  THtCMap m;
  m.AddRec(160, 255, 160, u"", u"");
  m.AddRec(32, 126, 32, u"", u"");
  m.AddRec(0x4E00, 0x4FFF, 0x100, u"", u"");
  m.Sort();
  EXPECT_EQ(m.Decode(65), 65u);
  EXPECT_EQ(m.Decode(150), 0u);
  EXPECT_EQ(m.Decode(200), 200u);
  EXPECT_EQ(m.Decode(0x4E05), 0x105u);  // beyond the direct table
  EXPECT_EQ(m.Find(10), nullptr);      // below the lowest start
  EXPECT_EQ(m.Find(0x5000), nullptr);
  m.IsIdentity = true;
  EXPECT_EQ(m.Decode(150), 150u);
  EXPECT_EQ(m.Decode(10), 10u);
}

TEST(CMap, InsertKeepsLookupsRight) {
  THtCMap m;
  m.AddRec(10, 19, 100, u"", u"");
  m.AddRec(30, 39, 300, u"", u"");
  m.Sort();
  ASSERT_EQ(m.Decode(35), 305u);
  // The insert shifts the ranges after it; the codes of the shifted range must still find it.
  PCMAPRec r = m.InsertRec(20, 29, 200, u"", u"");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->CStart, 20u);
  EXPECT_EQ(m.List()[1].CStart, 20u);
  EXPECT_EQ(m.Decode(35), 305u);
  EXPECT_EQ(m.Decode(25), 205u);
  EXPECT_EQ(m.Decode(15), 105u);
  // A range inserted before the old table window is found too.
  m.InsertRec(0, 5, 1000, u"", u"");
  EXPECT_EQ(m.Decode(3), 1003u);
  m.Sort();
  EXPECT_EQ(m.Decode(3), 1003u);
  EXPECT_EQ(m.Decode(35), 305u);
}

TEST(CMap, ByteDecoding) {
  THtCMap m;
  m.AddRec(0x41, 0x41, 0x1F600, u"", u"");
  m.AddRec(0x42, 0x42, 0, u"ffi", u"");
  m.AddRec(0x43, 0x43, 0x7FFFFFFF, u"", u"");
  m.AddRec(0x44, 0x44, 0x110000, u"", u"");
  m.CIDShift = 0x20;
  m.Sort();
  EXPECT_EQ(m.DecodeANSIBytes({0x41}), String(u"\xD83D\xDE00"));
  EXPECT_EQ(m.DecodeANSIBytes({0x42, 0x10}), String(u"ffi") + Char(0x30));
  // Values beyond the Unicode range become the replacement character.
  EXPECT_EQ(m.DecodeANSIBytes({0x43, 0x44}), String(u"\xFFFD\xFFFD"));
  // Two bytes per code, an odd last byte alone.
  THtCMap w;
  w.AddRec(0x41, 0x42, 0x61, u"", u"");
  w.AddRec(0x4100, 0x4100, 0x5A, u"", u"");
  w.Sort();
  EXPECT_EQ(w.DecodeBytes({0x00, 0x41, 0x42}), String(u"ab"));
  EXPECT_EQ(w.DecodeBytes({0x41, 0x00}), String(u"Z"));
  THtCMap shift;
  shift.CIDShift = -1;
  EXPECT_EQ(shift.DecodeBytes({0x00, 0x00}), String(1, Char(0xFFFF)));
}

TEST(CMap, Ambiguity) {
  struct Range {
    uint32_t s, e, b;
    const char16_t* name;
  };
  struct Case {
    std::vector<Range> ranges;
    bool unambiguous;
    bool names;
  } cases[] = {
      {{{1, 1, 0x20, u""}, {2, 2, 0x20, u""}}, true, true},                // spaces may repeat
      {{{1, 1, 0x41, u"A"}, {2, 2, 0x41, u"A"}}, false, true},             // same name: fine
      {{{1, 1, 0x41, u"A"}, {2, 2, 0x41, u"Alt"}}, false, false},
      {{{1, 10, 0x41, u""}, {20, 20, 0x45, u""}}, false, true},            // overlap inside a range
      {{{1, 10, 0x41, u""}, {20, 29, 0x4B, u""}}, true, true},             // adjacent values
      {{{0, 0x7FFFFFFF, 100, u"a"}, {5, 5, 1000, u"b"}}, false, false},   // huge range, by interval
      {{{1, 1, 0x200000, u""}, {2, 2, 0x200000, u""}}, true, true},        // beyond the compared values
      {{{1, 1, 0x41, u""}, {2, 2, 0x41, u"A"}, {3, 3, 0x41, u"A"}}, false, false},
  };
  for (const Case& c : cases) {
    THtCMap m;
    for (const Range& r : c.ranges) m.AddRec(r.s, r.e, int32_t(r.b), u"", r.name);
    const bool huge = c.ranges[0].e == 0x7FFFFFFF;
    // The limit is the default 65535 except for the huge range, tested in full.
    EXPECT_EQ(m.Unambiguous(huge ? 0x7FFFFFFF : 0), c.unambiguous) << c.ranges[0].b << " " << c.ranges.size();
    EXPECT_EQ(m.UnambiguousNames(), c.names) << c.ranges[0].b << " " << c.ranges.size();
  }
}

TEST(CMap, NamesWalkFromTheLastRange) {
  // Walked last to first: the unnamed range is met first and counts as not yet seen.
  THtCMap m;
  m.AddRec(1, 1, 0x41, u"", u"A");
  m.AddRec(2, 2, 0x41, u"", u"");
  EXPECT_TRUE(m.UnambiguousNames());
  THtCMap n;
  n.AddRec(1, 1, 0x41, u"", u"");
  n.AddRec(2, 2, 0x41, u"", u"A");
  EXPECT_FALSE(n.UnambiguousNames());
}

TEST(CMap, CountsAssignAndSearches) {
  THtCMap m;
  EXPECT_EQ(m.BaseMin(), 65535);
  EXPECT_EQ(m.CIDCount(), 0);
  m.AddRec(0, 4, 100, u"", u"n1");
  m.AddRec(70000, 70000, 70000, u"fl", u"");
  m.AddRec(5, 9, 5, u"", u"n2");
  EXPECT_EQ(m.BaseMin(), 5);
  EXPECT_EQ(m.CIDCount(), 11);
  THtCMap huge;
  huge.AddRec(0, 0xFFFFFFFF, 0, u"", u"");
  huge.AddRec(0, 0xFFFFFFFF, 0, u"", u"");
  EXPECT_EQ(huge.CIDCount(), int64_t(1) << 33);
  EXPECT_TRUE(m.HasSupplementaryPlane());
  int32_t i = -1;
  EXPECT_TRUE(m.FindLigature(u"fl", i));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(m.FindName(u"n2", i));
  EXPECT_EQ(i, 2);
  i = 42;
  EXPECT_FALSE(m.FindName(u"zz", i));
  EXPECT_EQ(i, 42);

  THtCMap a;
  a.IsIdentity = false;
  m.IsIdentity = true;
  m.CIDShift = 7;
  a.Assign(m, 0);
  ASSERT_EQ(a.Count(), 2);  // starts 0 and 5; 70000 is beyond 65535
  EXPECT_TRUE(a.IsIdentity);
  EXPECT_EQ(a.CIDShift, 0);
  EXPECT_EQ(a.Decode(3), 103u);  // found by search before any Sort
  EXPECT_EQ(a.Decode(7), 7u);
  a.Assign(m, 4);
  EXPECT_EQ(a.Count(), 1);
  a.Assign(m, 70000);
  EXPECT_EQ(a.Count(), 3);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Find(7), nullptr);
}

TEST(BaseFont, TextWidth) {
  TWidthFont f;
  EXPECT_EQ(f.TextWidth(u""), 0);
  // The glyph index is taken modulo 65536.
  EXPECT_EQ(f.TextWidth(u"AB"), 2 * 0x41 + 2 * 0x42);
  THtBaseFont base;
  EXPECT_EQ(base.GlyphCount(), 0);
  EXPECT_EQ(base.ToUnicode(), nullptr);
}
