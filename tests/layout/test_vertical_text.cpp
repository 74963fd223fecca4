// Vertical text beyond its line places: the caret points and characters under points of turned
// runs, selections made by dragging down a column, the selection background and the decorations
// and shadows drawn turned. Fixed metrics: 10 px text, every character 5 px wide, runs 12.5 px
// thick.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "layout/turned_text.h"
#include "layout/writing_mode.h"
#include "markup/colour_values.h"
#include "selection_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// "aaaa " stands in the right column (x 12.5 .. 25), "bbbb" in the left one (x 0 .. 12.5), both
// from y 0 down, 5 px a character.
const char* kColumns = "<div id=v>aaaa bbbb</div>";
const char* kColumnsCss = "#v{writing-mode:vertical-rl;height:40px}";

std::vector<std::string> Repaint(THtDocument& D) {
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(D, C, TPaintOptions());
  std::vector<std::string> r = RecLog();
  RecLog().clear();
  return r;
}

std::vector<std::string> With(const std::vector<std::string>& L, const std::string& S) {
  std::vector<std::string> r;
  for (const auto& l : L)
    if (l.find(S) != std::string::npos) r.push_back(l);
  return r;
}

std::string Dump(const std::vector<std::string>& L) {
  std::string s;
  for (const auto& l : L) s += l + "\n";
  return s;
}

std::string Hex8(uint32_t C) {
  char b[16];
  snprintf(b, sizeof b, "%08X", C);
  return b;
}

}  // namespace

TEST(VerticalText, CaretPointsRunDownTheColumn) {
  auto d = Doc(kColumns, kColumnsCss);
  TTextElement* t = TextIn(*d, "v");
  struct TCase {
    int32_t Char;
    bool AfterPrevious;
    float X, Y;
  } cases[] = {
      {1, false, 12.5f, 0},   // before the first character: the top of the right column
      {3, false, 12.5f, 10},  // two characters down
      {6, false, 0, 0},       // the first "b" starts the left column
      {8, false, 0, 10},
      {10, false, 0, 20},     // after the last character
      {6, true, 12.5f, 20},   // at the end of the right column (the blank there takes no room)
  };
  for (const TCase& c : cases) {
    rtl::TPointF p = t->CharPoint(c.Char, c.AfterPrevious);
    EXPECT_FLOAT_EQ(p.X, c.X) << c.Char << (c.AfterPrevious ? " after" : "");
    EXPECT_FLOAT_EQ(p.Y, c.Y) << c.Char << (c.AfterPrevious ? " after" : "");
  }
}

TEST(VerticalText, PointsFindTheCharactersOfTheirColumn) {
  auto d = Doc(kColumns, kColumnsCss);
  TTextElement* t = TextIn(*d, "v");
  EXPECT_EQ(t->CharAtPoint(20, 12), 3);  // the third "a" spans y 10 .. 15
  EXPECT_EQ(t->CharAtPoint(20, 2), 1);
  EXPECT_EQ(t->CharAtPoint(5, 17), 9);   // the fourth "b"
  EXPECT_EQ(t->CharAtPoint(5, 30), 0);   // below the left column's text
  // The boundary nearest a point down a column.
  THtLineBlock* b = t->CharBlock(6);
  ASSERT_TRUE(b && b->Turned);
  EXPECT_EQ(t->NearestSpace(5, 12, b), 8);
  EXPECT_EQ(t->NearestSpace(5, 13, b), 9);
}

TEST(VerticalText, DraggingDownAndAcrossColumnsSelects) {
  auto d = Doc(kColumns, kColumnsCss);
  // From between the first and second "a" down to between the second and third "b".
  d->OnMouseDown(20, 5, true, {ssLeft});
  d->OnMouseMove(6, 10, {ssLeft});
  d->OnMouseDown(6, 10, false, {ssLeft});
  EXPECT_EQ(U8(d->Selection->Text()), "aaa bb");
  // Beside the text the nearest column counts, then the nearest place down it: three columns
  // (x 25 .. 37.5, 12.5 .. 25, 0 .. 12.5), from right of the first "a" to below the end of the
  // first column, then to below the end of the second.
  auto e = Doc("<div id=v>aaaa bbbb cccc</div>", kColumnsCss);
  e->OnMouseDown(45, 5, true, {ssLeft});
  e->OnMouseMove(30, 35, {ssLeft});
  e->OnMouseDown(30, 35, false, {ssLeft});
  EXPECT_EQ(U8(e->Selection->Text()), "aaa");
  e->OnMouseDown(45, 5, true, {ssLeft});
  e->OnMouseMove(20, 38, {ssLeft});
  e->OnMouseDown(20, 38, false, {ssLeft});
  EXPECT_EQ(U8(e->Selection->Text()), "aaa bbbb");
}

TEST(VerticalText, TheSelectionBackgroundLiesDownTheColumn) {
  auto d = Doc(kColumns, kColumnsCss);
  TTextElement* t = TextIn(*d, "v");
  Select(*d, t, 2, t, 8);  // "aaa " and "bb"
  auto L = Repaint(*d);
  auto fills = With(L, "FillPath " + Hex8(ParseColor(u"highlight") & 0x40FFFFFFu));
  ASSERT_EQ(fills.size(), 2u) << Dump(L);
  // From the second "a" to the column's end, across the whole right column; the first two "b".
  EXPECT_NE(fills[0].find("M12.5,5 L25,5 L25,20 L12.5,20"), std::string::npos) << fills[0];
  EXPECT_NE(fills[1].find("M0,0 L12.5,0 L12.5,10 L0,10"), std::string::npos) << fills[1];
}

TEST(VerticalText, DecorationsAndShadowsAreTurnedWithTheText) {
  // The right column's run lies at x 12.5 .. 25, y 0 .. 20; the canvas turns the glyphs so that
  // their tops face right, the font's height (10 px) right of the run's left edge, at x 22.5.
  // Bands are 1 px thick at the places of horizontal text measured from the tops (the run's
  // ascent is 8): the underline left of the baseline, the overline at the tops, the
  // line-through between. They run down the whole run.
  struct TCase {
    const char* Css;
    const char* Band;
  } cases[] = {
      {"text-decoration:underline", "M12.5,0 L13.5,0 L13.5,20 L12.5,20"},
      {"text-decoration:overline", "M21.5,0 L22.5,0 L22.5,20 L21.5,20"},
      {"text-decoration:line-through", "M16.3,0 L17.3,0 L17.3,20 L16.3,20"},
  };
  const std::string css = std::string(kColumnsCss) + "#v{color:#010203}#v i{";
  for (const TCase& c : cases) {
    // Set on an inline element, the decoration crosses the text inside it.
    auto d = Doc("<div id=v><i>aaaa</i> bbbb</div>", css + c.Css + "}");
    auto bands = With(Repaint(*d), "FillPath FF010203");
    ASSERT_EQ(bands.size(), 1u) << c.Css << "\n" << Dump(Repaint(*d));
    EXPECT_NE(bands[0].find(c.Band), std::string::npos) << c.Css << ": " << bands[0];
  }
  // The shadow is offset on the page (3 px right, 2 down) and drawn turned under the text, which
  // is drawn once.
  auto d = Doc(kColumns, css + "}#v{text-shadow:3px 2px #00ff00}");
  auto L = Repaint(*d);
  auto strings = With(L, "DrawString aaaa");
  ASSERT_EQ(strings.size(), 2u) << Dump(L);
  EXPECT_EQ(strings[0], "DrawString aaaa 15.5,2,28,22 FF00FF00");
  EXPECT_EQ(strings[1], "DrawString aaaa 12.5,0,25,20 FF010203");
}

TEST(VerticalText, InlineBoxesAreHitWhereTheyStandTurned) {
  // "aaaa " fills y 0 .. 25 of the right column, the <i> "bb" y 25 .. 35 below it.
  auto d = Doc("<div id=v>aaaa <i id=i>bb</i> cccc</div>", kColumnsCss);
  auto under = [&](float X, float Y) {
    TRef<IHtNodeList> list = d->ElementsFromPoint(X, Y);
    for (int32_t k = 0; k < list->GetCount(); ++k)
      if (AsElement(list->GetNode(k)) == ById(*d, "i")) return true;
    return false;
  };
  EXPECT_TRUE(under(20, 30));
  EXPECT_FALSE(under(20, 10));  // on "aaaa"
  EXPECT_FALSE(under(5, 30));   // in the left column
}

TEST(VerticalText, ColumnsReachDownThePageForTheViewCulling) {
  // The runs stand at y 0 .. 20 of their columns: rows from 15 down meet them, rows from 21 do not.
  auto d = Doc(kColumns, kColumnsCss);
  TPaintExtents extents(*d);
  TTextElement* t = TextIn(*d, "v");
  EXPECT_FALSE(extents.Misses(t, 15, 18));
  EXPECT_TRUE(extents.Misses(t, 26, 30));
}

TEST(VerticalText, SidewaysLrTextRunsUpFromTheBottom) {
  // sideways-lr: "aaaa " in the left column (x 0 .. 12.5), "bbbb" right of it, both from the
  // bottom of the 40 px box up to y 20; glyph tops face left.
  auto d = Doc(kColumns, "#v{writing-mode:sideways-lr;height:40px;color:#010203}#v i{text-decoration:underline}");
  TTextElement* t = TextIn(*d, "v");
  struct TCase {
    int32_t Char;
    float X, Y;
  } cases[] = {{1, 0, 40}, {3, 0, 30}, {6, 12.5f, 40}, {8, 12.5f, 30}, {10, 12.5f, 20}};
  for (const TCase& c : cases) {
    rtl::TPointF p = t->CharPoint(c.Char, false);
    EXPECT_FLOAT_EQ(p.X, c.X) << c.Char;
    EXPECT_FLOAT_EQ(p.Y, c.Y) << c.Char;
  }
  EXPECT_EQ(t->CharAtPoint(5, 32), 2);
  EXPECT_EQ(t->NearestSpace(15, 29, t->CharBlock(6)), 8);
  Select(*d, t, 2, t, 8);
  auto L = Repaint(*d);
  auto fills = With(L, "FillPath " + Hex8(ParseColor(u"highlight") & 0x40FFFFFFu));
  ASSERT_EQ(fills.size(), 2u) << Dump(L);
  EXPECT_NE(fills[0].find("M0,20 L12.5,20 L12.5,35 L0,35"), std::string::npos) << fills[0];
  EXPECT_NE(fills[1].find("M12.5,30 L25,30 L25,40 L12.5,40"), std::string::npos) << fills[1];
  // The underline lies right of the glyph tops by the ascent and its thickness.
  auto d2 = Doc("<div id=v><i>aaaa</i> bbbb</div>", "#v{writing-mode:sideways-lr;height:40px;color:#010203}#v i{text-decoration:underline}");
  auto bands = With(Repaint(*d2), "FillPath FF010203");
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_NE(bands[0].find("M9,20 L10,20 L10,40 L9,40"), std::string::npos) << bands[0];
}

TEST(VerticalText, TouchMarkersStandAcrossTheColumn) {
  // The columns stand 100 px from the left: "aaaa " at x 112.5 .. 125, "bbbb" at 100 .. 112.5.
  auto d = Doc(std::string("<div style='padding-left:100px'>") + kColumns + "</div>", kColumnsCss);
  TTextElement* t = TextIn(*d, "v");
  d->TouchEnabled = true;
  Select(*d, t, 2, t, 8);  // from below the first "a" to below the second "b"
  auto L = Repaint(*d);
  // Each caret crosses its column from the column's left edge (10 px, the font's size), and the
  // handle stands 8 px right of it: the caret's line runs across to the disc.
  const TDocSelection& sel = *d->Selection;
  EXPECT_FLOAT_EQ(sel.LeftPoint.X, 112.5f + 18);
  EXPECT_FLOAT_EQ(sel.LeftPoint.Y, 5);
  EXPECT_FLOAT_EQ(sel.RightPoint.X, 100 + 18);
  EXPECT_FLOAT_EQ(sel.RightPoint.Y, 10);
  EXPECT_EQ(With(L, "DrawPath A09090FE w2 M112.5,5 L130.5,5").size(), 1u) << Dump(L);
  EXPECT_EQ(With(L, "DrawPath A09090FE w2 M100,10 L118,10").size(), 1u) << Dump(L);
  // While the end handle is dragged the lens stands left of its caret (x 67 .. 93 with its frame,
  // from 55 above the caret's place down the column) and shows the caret's column only, at 1.5
  // times its size, the caret's place kept down the column.
  d->TouchMarkerTracking = tmRight;
  L = Repaint(*d);
  auto frames = With(L, "FillPath FFFFFFFF");
  ASSERT_EQ(frames.size(), 1u) << Dump(L);
  EXPECT_EQ(frames[0].rfind("FillPath FFFFFFFF M72,-58 L88,-58", 0), 0u) << frames[0];
  EXPECT_NE(frames[0].find("L93,83"), std::string::npos) << frames[0];
  EXPECT_EQ(With(L, "Clip 98,-1e+06,112,1e+06").size(), 1u) << Dump(L);
  EXPECT_EQ(With(L, "[1.5,0,0,1.5,-75,-5]").size(), 2u) << Dump(L);
}

// The length of a box's lines is kept by the latest build of that box alone: a build of
// another box leaves it, a nested build of the same box drops it when it ends, a change of the
// box's height is seen, and another thread's builds are its own.
TEST(VerticalText, TheKeptLineLengthBelongsToTheLatestBuildOfItsBox) {
  auto d = Doc("<div id=v><div id=w>aaaa</div></div>", "#v{writing-mode:vertical-rl;height:40px} #w{height:30px}");
  TElement* v = ById(*d, "v");
  TElement* w = ById(*d, "w");
  ASSERT_TRUE(v && w);
  EXPECT_EQ(TLineLengthScope::Of(v), nullptr);
  {
    TLineLengthScope outer(v);
    EXPECT_EQ(TLineLengthScope::Of(v), &outer);
    EXPECT_FLOAT_EQ(VerticalLineSpace(v), 40);
    EXPECT_TRUE(outer.Known);
    {
      TLineLengthScope other(w);
      EXPECT_EQ(TLineLengthScope::Of(v), &outer);
      EXPECT_EQ(TLineLengthScope::Of(w), &other);
      EXPECT_FLOAT_EQ(VerticalLineSpace(w), 30);
      {
        TLineLengthScope inner(v);
        EXPECT_EQ(TLineLengthScope::Of(v), &inner);
        EXPECT_FALSE(inner.Known);
      }
      EXPECT_EQ(TLineLengthScope::Of(v), &outer);
      EXPECT_FALSE(outer.Known);
      EXPECT_TRUE(other.Known);
    }
    EXPECT_EQ(TLineLengthScope::Of(w), nullptr);
    EXPECT_FLOAT_EQ(VerticalLineSpace(v), 40);
    v->InnerHeight = 25;
    EXPECT_FLOAT_EQ(VerticalLineSpace(v), 25);
    TLineLengthScope* seen = &outer;
    std::thread([&] { seen = TLineLengthScope::Of(v); }).join();
    EXPECT_EQ(seen, nullptr);
  }
  EXPECT_EQ(TLineLengthScope::Of(v), nullptr);
}
