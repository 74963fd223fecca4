// The stripe cache through a small subclass whose bands are numbered and whose band
// operations are logged.
#include "canvas/canvas_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

struct TBand : TObject {
  explicit TBand(int AId) : Id(AId) {}
  int Id;
};

class TTestStripes : public THtStripeCache {
 public:
  TObject* CreateStripe() override { return new TBand(NextId++); }
  void UpdateStripeSize(int32_t Index) override { ++Resized; }
  void PaintStripe(int32_t StartIndex, int32_t EndIndex, TObject*, float CanvasLeft, float CanvasTop) override {
    Log.push_back("paint " + std::to_string(StartIndex) + "-" + std::to_string(EndIndex) + " at " +
                  std::to_string(int(CanvasLeft)) + "," + std::to_string(int(CanvasTop)));
  }
  void FillStripes(TObject*, int32_t StartIndex, int32_t EndIndex) override {
    Log.push_back("fill " + std::to_string(StartIndex) + "-" + std::to_string(EndIndex));
  }
  void CheckStripes(TObject*, int32_t StartIndex, int32_t EndIndex) override {
    Log.push_back("check " + std::to_string(StartIndex) + "-" + std::to_string(EndIndex));
  }
  std::vector<int> Ids() const {
    std::vector<int> r;
    for (TObject* s : Stripes) r.push_back(static_cast<TBand*>(s)->Id);
    return r;
  }
  int NextId = 0, Resized = 0;
  std::vector<std::string> Log;
};

TEST(StripeCache, InitSizesTheRing) {
  TTestStripes S;
  S.Init(800, 600, 100, 1000, 5000, 1);
  EXPECT_EQ(S.Stripes.size(), 7u);  // the screen's six bands and one more
  EXPECT_EQ(S.TotalStripeHeight, 700);
  EXPECT_EQ(S.StripeWidth, 1000);   // the document is wider than the screen: up to 1.5 screens
  EXPECT_EQ(S.Resized, 7);
  S.Init(800, 600, 100, 500, 250, 1);  // a short, narrow document
  EXPECT_EQ(S.Ids(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(S.StripeWidth, 500);
  S.Init(800, 600, 100, 2000, 5000, 1);
  EXPECT_EQ(S.StripeWidth, 1200);
}

TEST(StripeCache, ScrollingTurnsTheRing) {
  TTestStripes S;
  S.Update(nullptr, 800, 600, 100, 1000, 5000, 1, 0, -250);
  EXPECT_EQ(S.Log, (std::vector<std::string>{"fill 0-6"}));
  EXPECT_EQ(S.StripesDocTop, 200);  // the band boundary at or above the view
  EXPECT_EQ(S.StripesDocLeft, 0);
  S.Log.clear();
  S.Update(nullptr, 800, 600, 100, 1000, 5000, 1, 0, -450);  // down two bands
  EXPECT_EQ(S.Ids(), (std::vector<int>{2, 3, 4, 5, 6, 0, 1}));
  EXPECT_EQ(S.Log, (std::vector<std::string>{"fill 5-6", "check 0-6"}));
  EXPECT_EQ(S.StripesDocTop, 400);
  S.Log.clear();
  S.Update(nullptr, 800, 600, 100, 1000, 5000, 1, 0, -150);  // up three
  EXPECT_EQ(S.Ids(), (std::vector<int>{6, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(S.Log, (std::vector<std::string>{"fill 0-2", "check 0-6"}));
  S.Log.clear();
  S.PaintOnCanvas(nullptr, 0, 0, 0, -150);
  EXPECT_EQ(S.Log, (std::vector<std::string>{"paint 0-6 at 0,-50"}));
  // A new screen size rebuilds; so does Reset.
  S.Log.clear();
  S.Update(nullptr, 800, 700, 100, 1000, 5000, 1, 0, -150);
  EXPECT_EQ(S.Log, (std::vector<std::string>{"fill 0-7"}));
  S.Log.clear();
  S.Reset();
  S.Update(nullptr, 800, 700, 100, 1000, 5000, 1, 0, -150);
  EXPECT_EQ(S.Log, (std::vector<std::string>{"fill 0-7"}));
}

}  // namespace
}  // namespace qv
