#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_computed_style.h"
#include "css/css_float_manager.h"
#include "css/css_rules.h"
#include "css/css_style_sheet.h"
#include "css/styled_node.h"

using namespace qv;

namespace {

struct Band {
  float Top, Bottom, Edge;
  bool operator==(const Band&) const = default;
};

std::vector<Band> Bands(const TBlockSide& S) {
  std::vector<Band> r;
  for (const TBlockSideRec& b : S.Bands) r.push_back({b.Top, b.Bottom, b.Edge});
  return r;
}

std::ostream& operator<<(std::ostream& os, const Band& b) {
  return os << "(" << b.Top << "," << b.Bottom << "," << b.Edge << ")";
}

// ---- Band insertion ----

struct InsertCase {
  const char* Name;
  std::vector<Band> Before;  // inserted in order first
  Band Added;
  std::vector<Band> After;
};

TEST(BlockSide, BandInsertion) {
  const InsertCase cases[] = {
      {"equal rows keep the larger edge", {{0, 50, 30}}, {0, 50, 20}, {{0, 50, 30}}},
      {"equal rows widen", {{0, 50, 30}}, {0, 50, 40}, {{0, 50, 40}}},
      {"above the first band", {{100, 200, 10}}, {0, 100, 20}, {{0, 100, 20}, {100, 200, 10}}},
      {"below the last band", {{0, 50, 10}}, {60, 80, 5}, {{0, 50, 10}, {60, 80, 5}}},
      {"into a gap", {{0, 10, 5}, {50, 60, 6}}, {20, 40, 7},
       {{0, 10, 5}, {20, 40, 7}, {50, 60, 6}}},
      {"inside a band splits it", {{0, 100, 50}}, {40, 60, 80},
       {{0, 40, 50}, {40, 60, 80}, {60, 100, 50}}},
      {"at the top of a band cuts it", {{0, 100, 50}}, {0, 40, 80},
       {{0, 40, 80}, {40, 100, 50}}},
      {"reaching into the next band raises its top", {{0, 10, 5}, {10, 50, 6}}, {5, 20, 9},
       {{0, 5, 5}, {5, 20, 9}, {20, 50, 6}}},
      {"covering all following bands ends the list", {{0, 10, 5}, {10, 20, 6}}, {0, 30, 9},
       {{0, 30, 9}}},
      // The band after removed ones keeps its top: the one overlap the list allows.
      {"covered bands are removed", {{0, 10, 5}, {10, 20, 6}, {20, 30, 7}, {30, 50, 8}},
       {5, 35, 9}, {{0, 5, 5}, {5, 35, 9}, {30, 50, 8}}},
      {"a negative top starts at 0", {}, {-20, 10, 4}, {{0, 10, 4}}},
      {"no room taken, no band", {{0, 10, 5}}, {0, 20, 0}, {{0, 10, 5}}},
  };
  for (const InsertCase& c : cases) {
    TBlockSide s;
    for (const Band& b : c.Before) s.AddBand(b.Top, b.Bottom, b.Edge, nullptr);
    s.AddBand(c.Added.Top, c.Added.Bottom, c.Added.Edge, nullptr);
    EXPECT_EQ(Bands(s), c.After) << c.Name;
  }
}

TEST(BlockSide, CutBandsKeepTheirElement) {
  TStyledHTMLNode a(u"div"), b(u"div");
  TBlockSide s;
  s.AddBand(0, 100, 50, &a);
  s.AddBand(40, 60, 80, &b);
  ASSERT_EQ(s.Bands.size(), 3u);
  // Only a band inserted whole refers to the new float; a split band stays with its float.
  EXPECT_EQ(s.Bands[0].Element, &a);
  EXPECT_EQ(s.Bands[1].Element, &a);
  EXPECT_EQ(s.Bands[2].Element, &a);
  s.AddBand(200, 300, 10, &b);
  EXPECT_EQ(s.Bands[3].Element, &b);
  EXPECT_EQ(s.LastTop, 200);
  EXPECT_EQ(s.LastBottom(), 300);
  s.Clear();
  EXPECT_TRUE(s.Bands.empty());
  EXPECT_EQ(s.LastTop, 0);
  EXPECT_EQ(s.LastBottom(), 0);
}

TEST(BlockSide, EdgeNeedsOnePixelOfOverlap) {
  TBlockSide s;
  s.AddBand(0, 20.5f, 30, nullptr);
  s.AddBand(39.5f, 60, 40, nullptr);
  EXPECT_EQ(s.EdgeBetween(20, 40), 0);  // less than a pixel of either band
  EXPECT_EQ(s.EdgeBetween(19, 40), 30);
  EXPECT_EQ(s.EdgeBetween(20, 41), 40);
  EXPECT_EQ(s.EdgeBetween(0, 100), 40);
  EXPECT_EQ(s.EdgeBetween(70, 90), 0);
}

TEST(BlockSide, MaxBottom) {
  TBlockSide s;
  float edge = -1, bottom = -1;
  s.MaxBottom(edge, bottom);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(bottom, 0);
  s.AddBand(0, 10, 30, nullptr);
  s.AddBand(10, 20, 50, nullptr);
  s.AddBand(20, 40, 50, nullptr);
  s.AddBand(40, 60, 10, nullptr);
  s.MaxBottom(edge, bottom);
  EXPECT_EQ(edge, 50);
  EXPECT_EQ(bottom, 40);  // the later of the two widest bands
}

// ---- The float manager over styled nodes ----

// A small tree of styled nodes whose styles come from declaration texts. The sheets hold the
// compiled values the styles borrow, so they are declared first and freed last.
class FloatTree : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<TCSSStyleSheet>> sheets_;
  TStyledHTMLNode root_{u"html"};

  void Style(TStyledHTMLNode* n, const String& css) {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    sheet->Parse(u"x { " + css + u" }");
    n->CreateStyle();
    TCSSWeightList wl;
    if (sheet->SectionCount() > 0) {
      TCSSSection* sec = sheet->Sections(0);
      for (size_t i = 0; i < sec->CompiledValues.size(); ++i)
        wl.AddValue(1, int32_t(i), &sec->CompiledValues[i]);
    }
    n->FStyle->AssignProps(wl, false);
    sheets_.push_back(std::move(sheet));
  }
  // A child of Parent whose container is Container (the parent when none is given).
  TStyledHTMLNode* Add(TStyledHTMLNode* Parent, const String& Tag, const String& css,
                       TStyledHTMLNode* Container = nullptr) {
    auto* n = new TStyledHTMLNode(Tag);
    Parent->AddNode(n);
    Style(n, css);
    n->Container = Container ? Container : Parent;
    return n;
  }
  // A float of the block at the given outer rectangle.
  TStyledHTMLNode* Float(TStyledHTMLNode* Block, const String& css, rtl::TRectF R) {
    TStyledHTMLNode* f = Add(Block, u"div", css);
    f->OuterRect = R;
    return f;
  }
  void SetUp() override {
    Style(&root_, u"");
    root_.InnerWidth = 1000;
    root_.InnerHeight = 1000;
  }
};

TEST_F(FloatTree, EmptyFloatsRecordNothing) {
  TStyledHTMLNode* block = Add(&root_, u"div", u"display: block");
  block->InnerWidth = 300;
  TBlockFloats& fm = *block->GetFloatMap();
  const rtl::TRectF rects[] = {{0, 0, 0, 50}, {0, 10, 100, 10}};
  for (const rtl::TRectF& r : rects) fm.AddFloat(Float(block, u"float: left", r), false);
  // A left float that ends at or before the content's left edge takes no room; nor does a
  // right float that starts at or beyond its right edge.
  fm.AddFloat(Float(block, u"float: left", {-50, 0, 0, 50}), false);
  fm.AddFloat(Float(block, u"float: right", {300, 0, 350, 50}), false);
  fm.AddFloat(Float(block, u"float: none", {0, 0, 100, 50}), false);
  EXPECT_TRUE(fm.LeftSide->Bands.empty());
  EXPECT_TRUE(fm.RightSide->Bands.empty());
}

TEST_F(FloatTree, SidesAndEdges) {
  TStyledHTMLNode* block = Add(&root_, u"div", u"display: block");
  block->InnerWidth = 300;
  TBlockFloats& fm = *block->GetFloatMap();
  fm.AddFloat(Float(block, u"float: left", {0, 0, 100, 50}), false);
  fm.AddFloat(Float(block, u"float: right", {220, 0, 300, 80}), false);
  EXPECT_EQ(Bands(*fm.LeftSide), (std::vector<Band>{{0, 50, 100}}));
  EXPECT_EQ(Bands(*fm.RightSide), (std::vector<Band>{{0, 80, 80}}));

  float l = -1, r = -1;
  EXPECT_EQ(fm.GetEdges(l, r, 10, 20), 120);
  EXPECT_EQ(l, 100);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(fm.GetEdges(l, r, 60, 20), 220);  // below the left float
  EXPECT_EQ(l, 0);
  EXPECT_EQ(fm.GetEdges(l, r, 80, 20), 300);  // below both
  EXPECT_EQ(r, 0);

  // Floats wider than the block together: the width left is never negative.
  fm.AddFloat(Float(block, u"float: left", {0, 100, 250, 150}), false);
  fm.AddFloat(Float(block, u"float: right", {100, 100, 300, 150}), false);
  EXPECT_EQ(fm.GetEdges(l, r, 110, 10), 0);
}

TEST_F(FloatTree, RelativeFloatsCountAtTheirShiftedPlace) {
  TStyledHTMLNode* block = Add(&root_, u"div", u"display: block");
  block->InnerWidth = 300;
  block->InnerHeight = 200;
  TBlockFloats& fm = *block->GetFloatMap();
  TStyledHTMLNode* f =
      Float(block, u"float: left; position: relative; left: 10%; top: 5px; right: 99px",
            {0, 0, 100, 50});
  fm.AddFloat(f, false);
  EXPECT_EQ(Bands(*fm.LeftSide), (std::vector<Band>{{0, 50, 100}}));
  fm.Clear();
  fm.AddFloat(f, true);
  EXPECT_EQ(Bands(*fm.LeftSide), (std::vector<Band>{{5, 55, 130}}));  // 10% of 300
}

TEST_F(FloatTree, ClearRoundsTheWidthHalvesToEven) {
  TStyledHTMLNode* block = Add(&root_, u"div", u"display: block");
  TBlockFloats& fm = *block->GetFloatMap();
  fm.AddFloat(Float(block, u"float: left", {0, 0, 10, 10}), false);
  for (auto [w, expected] : {std::pair{100.5f, 100.0f}, {101.5f, 102.0f}, {7.2f, 7.0f}}) {
    block->InnerWidth = w;
    fm.Clear();
    EXPECT_EQ(fm.AvailableWidth, expected) << w;
    EXPECT_TRUE(fm.LeftSide->Bands.empty());
  }
  // A width that is not a number gives 0 rather than undefined behaviour.
  block->InnerWidth = std::numeric_limits<float>::quiet_NaN();
  fm.Clear();
  EXPECT_EQ(fm.AvailableWidth, 0);
}

TEST_F(FloatTree, FindPlace) {
  TStyledHTMLNode* block = Add(&root_, u"div", u"display: block");
  block->InnerWidth = 100;
  TBlockFloats& fm = *block->GetFloatMap();
  float l = -1, r = -1;
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 50, 7, 10), 7);  // no floats
  EXPECT_EQ(l, 0);

  TStyledHTMLNode* left = Float(block, u"float: left", {0, 0, 60, 100});
  fm.AddFloat(left, false);
  // Beside the float when it fits, below it when not.
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 30, 0, 10), 0);
  EXPECT_EQ(l, 60);
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 50, 0, 10), 100);
  EXPECT_EQ(l, 0);
  // Clearing the left side moves it below the float.
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, true, false, 10, 0, 10), 100);
  EXPECT_EQ(l, 0);
  // A box wider than the block goes below the floats it meets, with zero edges.
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 150, 20, 10), 100);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
  // A float placing itself does not step around its own band.
  EXPECT_EQ(fm.FindPlace(left, l, r, false, false, 50, 0, 10), 0);

  // Both sides constrain: the box moves down until it fits between them.
  fm.AddFloat(Float(block, u"float: right", {70, 0, 100, 50}), false);
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 20, 0, 10), 49);
  EXPECT_EQ(l, 60);
  EXPECT_EQ(r, 0);
}

TEST_F(FloatTree, FindPlaceGivesUpAfter3000PixelsEvenForHugeCoordinates) {
  TStyledHTMLNode* block = Add(&root_, u"div", u"display: block");
  block->InnerWidth = 100;
  TBlockFloats& fm = *block->GetFloatMap();
  const float huge = 3e38f;
  fm.AddFloat(Float(block, u"float: left", {0, 0, 60, huge}), false);
  fm.AddFloat(Float(block, u"float: right", {40, 0, 100, huge}), false);
  float l = 0, r = 0;
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 20, 0, 10), 3001);
  // At such a y one pixel step changes nothing; the search must still end.
  EXPECT_EQ(fm.FindPlace(nullptr, l, r, false, false, 20, 1e30f, 10), 1e30f);
  EXPECT_EQ(l, 60);
  EXPECT_EQ(r, 60);
}

// A block inside a container: floats of the block reach into the container and the following
// blocks of the container see them.
TEST_F(FloatTree, FloatsAreHandedUpToTheContainer) {
  TStyledHTMLNode* outer = Add(&root_, u"div", u"display: block");
  outer->OuterRect = {0, 0, 500, 400};
  outer->InnerWidth = 500;
  TStyledHTMLNode* inner = Add(outer, u"div", u"display: block");
  inner->OuterRect = {0, 20, 500, 220};
  inner->MarginLeft = inner->MarginTop = inner->MarginRight = inner->MarginBottom = 10;
  inner->FPaddingLeft = inner->PaddingTop = inner->FPaddingRight = inner->PaddingBottom = 5;
  inner->InnerWidth = 470;  // 500 - 2 * (10 + 5)
  TBlockFloats& fm = *inner->GetFloatMap();
  fm.AddFloat(Float(inner, u"float: left", {0, -10, 100, 50}), false);
  fm.AddFloat(Float(inner, u"float: right", {370, 0, 470, 40}), false);
  EXPECT_EQ(Bands(*fm.LeftSide), (std::vector<Band>{{0, 50, 100}}));
  ASSERT_NE(outer->FFloatMap, nullptr);
  // The inner content box starts at (15, 35) and ends 15 px before the outer's right edge;
  // the hand-up keeps the unclamped top.
  EXPECT_EQ(Bands(*outer->FFloatMap->LeftSide), (std::vector<Band>{{25, 85, 115}}));
  EXPECT_EQ(Bands(*outer->FFloatMap->RightSide), (std::vector<Band>{{35, 75, 115}}));
  // The outer block hands them on to its own container, the root, where the chain ends.
  ASSERT_NE(root_.FFloatMap, nullptr);
  EXPECT_EQ(Bands(*root_.FFloatMap->LeftSide), (std::vector<Band>{{25, 85, 115}}));
  EXPECT_EQ(Bands(*root_.FFloatMap->RightSide), (std::vector<Band>{{35, 75, 615}}));

  // A sibling block below takes the container's floats in its own coordinates.
  TStyledHTMLNode* next = Add(outer, u"div", u"display: block");
  next->OuterRect = {0, 40, 500, 300};
  next->InnerWidth = 500;
  next->GetFloatMap()->PassToContainer();
  EXPECT_EQ(Bands(*next->FFloatMap->LeftSide), (std::vector<Band>{{0, 45, 115}}));
  EXPECT_EQ(Bands(*next->FFloatMap->RightSide), (std::vector<Band>{{0, 35, 115}}));
}

TEST_F(FloatTree, ConfiningBlocksKeepTheirFloats) {
  const String confining[] = {
      u"display: block; position: absolute", u"display: inline-block", u"display: table-cell",
      u"display: block; overflow: hidden", u"display: block; float: left",
  };
  for (const String& css : confining) {
    TStyledHTMLNode* outer = Add(&root_, u"div", u"display: block");
    outer->InnerWidth = 500;
    TStyledHTMLNode* inner = Add(outer, u"div", css);
    inner->InnerWidth = 300;
    EXPECT_TRUE(TBlockFloats::ConfinesFloats(inner)) << rtl::UTF16ToUTF8(css);
    inner->GetFloatMap()->AddFloat(Float(inner, u"float: left", {0, 0, 100, 50}), false);
    EXPECT_EQ(Bands(*inner->FFloatMap->LeftSide), (std::vector<Band>{{0, 50, 100}}));
    EXPECT_EQ(outer->FFloatMap, nullptr) << rtl::UTF16ToUTF8(css);

    // Nor does such a block take its container's floats.
    outer->GetFloatMap()->LeftSide->AddBand(0, 100, 200, nullptr);
    inner->FFloatMap->PassToContainer();
    EXPECT_EQ(Bands(*inner->FFloatMap->LeftSide), (std::vector<Band>{{0, 50, 100}}));
  }
  TStyledHTMLNode* body = Add(&root_, u"body", u"display: block");
  EXPECT_TRUE(TBlockFloats::ConfinesFloats(body));
  EXPECT_FALSE(TBlockFloats::ConfinesFloats(Add(body, u"div", u"display: block")));
}

TEST_F(FloatTree, DeepChainsHandUpWithoutRecursion) {
  // A document nested many levels deep: every level hands the float on to the next.
  TStyledHTMLNode* top = Add(&root_, u"div", u"display: block");
  TStyledHTMLNode* n = top;
  for (int i = 0; i < 20000; ++i) n = Add(n, u"div", u"display: block");
  for (TStyledHTMLNode* p = n; p != &root_; p = static_cast<TStyledHTMLNode*>(p->Parent()))
    p->InnerWidth = 100;
  n->GetFloatMap()->AddFloat(Float(n, u"float: left", {0, 0, 10, 10}), false);
  ASSERT_NE(top->FFloatMap, nullptr);
  EXPECT_EQ(Bands(*top->FFloatMap->LeftSide), (std::vector<Band>{{0, 10, 10}}));
}

}  // namespace
