// CSS background images and their tiles, and vector images, through the recording canvas.
#include <gtest/gtest.h>

#include "canvas/recording_canvas.h"

namespace qv {
namespace {

using test::RecLog;
using test::RecLines;
using test::RecScene;
using test::TRecCanvas;

// Gives each test a recording canvas inside a running scene and a 100 x 50 image. The canvas logs
// its calls as text, and the tests compare that text, with rectangles in the coordinates before
// the translation.
class CanvasImages : public ::testing::Test {
 protected:
  void SetUp() override {
    C.BeginScene(RecScene(1000, 1000));
    C.TranslateTransform(300, 300);  // negative document coordinates are in view too
    Image.Width = 100;
    Image.Height = 50;
    // The log is shared by the canvases, so it is emptied after the set-up calls; some tests
    // compare or count the complete log.
    RecLog().clear();
  }
  std::vector<std::string> Images() { return RecLines("DrawImage"); }
  TRecCanvas C;
  THtImage Image;
  TElementBackground Bg;
};

TEST_F(CanvasImages, CoverAndContainDrawOnce) {
  Bg.Size = bsContain;
  // Contain takes the smaller of the ratios 200 / 100 and 200 / 50, so factor 2 gives 200 x 100.
  // Cover takes the larger, 4, giving 400 x 200, which reaches past the area.
  C.FillImage(TRectF(0, 0, 200, 200), &Image, 0, 0, Bg, 1, 0);
  Bg.Size = bsCover;
  C.FillImage(TRectF(0, 0, 200, 200), &Image, -10, -20, Bg, 1, 0);  // origin deltas are ignored
  const std::vector<std::string> Expected = {"DrawImage 0,0,200,100", "DrawImage 0,0,400,200"};
  EXPECT_EQ(Images(), Expected);
}

TEST_F(CanvasImages, PositionMovesASingleImage) {
  Bg.Repeat = brNoRepeat;
  // Centring leaves half of the free width on the left: (200 - 100) / 2 = 50. Right and bottom use
  // the full remainders, 100 and 150.
  Bg.PositionX.Flags = TMeasureFlags{mfNotAuto, mfCenter};
  C.FillImage(TRectF(0, 0, 200, 200), &Image, 0, 0, Bg, 1, 0);
  Bg.PositionX.Flags = TMeasureFlags{mfNotAuto, mfRight};
  Bg.PositionY.Flags = TMeasureFlags{mfNotAuto, mfBottom};
  C.FillImage(TRectF(0, 0, 200, 200), &Image, 0, 0, Bg, 1, 0);
  // Assigning a fresh measure drops the right and bottom flags, which would otherwise still be set
  // beside the pixel value.
  Bg.PositionX = TMeasure();
  Bg.PositionX.SetPx(7);
  Bg.PositionY = TMeasure();
  // The left edge is 7 - (-10) = 17 and the top 0 - (-20) = 20.
  C.FillImage(TRectF(0, 0, 200, 200), &Image, -10, -20, Bg, 1, 0);  // fixed: moved by minus the deltas
  Bg.SizeWidth.SetPx(30);  // a size replaces only the dimension given
  C.FillImage(TRectF(0, 0, 200, 200), &Image, 0, 0, Bg, 1, 0);
  const std::vector<std::string> Expected = {"DrawImage 50,0,150,50", "DrawImage 100,150,200,200",
                                             "DrawImage 17,20,117,70", "DrawImage 7,0,37,50"};
  EXPECT_EQ(Images(), Expected);
}

// Tiles start at minus the origin, moved back by whole tiles until the area's left edge is
// covered: origin -10 starts at 10 - 30 = -20. They stop once the right edge at 100 is reached, so
// a tile ending exactly there is the last.
TEST_F(CanvasImages, TilesCoverTheArea) {
  struct Case {
    float OriginX;
    std::vector<std::string> Tiles;
  } cases[] = {
      {0, {"DrawImage 0,0,30,50", "DrawImage 30,0,60,50", "DrawImage 60,0,90,50", "DrawImage 90,0,120,50"}},
      {-10, {"DrawImage -20,0,10,50", "DrawImage 10,0,40,50", "DrawImage 40,0,70,50", "DrawImage 70,0,100,50"}},
      {25,
       {"DrawImage -25,0,5,50", "DrawImage 5,0,35,50", "DrawImage 35,0,65,50", "DrawImage 65,0,95,50",
        "DrawImage 95,0,125,50"}},
  };
  for (const Case& c : cases) {
    RecLog().clear();
    C.DrawTiledImage(&Image, TRectF(0, 0, 100, 40), TPointF(c.OriginX, 0), true, false, 30, 50, 1, 0);
    EXPECT_EQ(Images(), c.Tiles) << c.OriginX;
  }
}

TEST_F(CanvasImages, RepeatedImagePositionedAtTheBottom) {
  Bg.Repeat = brRepeatY;
  Bg.PositionY.Flags = TMeasureFlags{mfNotAuto, mfBottom};
  Image.Height = 30;
  // The bottom position puts one tile at 100 - 30 = 70, and the others follow upwards in steps of
  // 30 until the top is covered, at -20.
  C.FillImage(TRectF(0, 0, 100, 100), &Image, 0, 0, Bg, 1, 0);
  const std::vector<std::string> Expected = {"DrawImage 0,-20,100,10", "DrawImage 0,10,100,40", "DrawImage 0,40,100,70",
                                             "DrawImage 0,70,100,100"};
  EXPECT_EQ(Images(), Expected);
  // Origin deltas shift the tiles as they shift a single image.
  RecLog().clear();
  Bg.PositionY = TMeasure();
  C.FillImage(TRectF(0, 0, 100, 100), &Image, 0, -20, Bg, 1, 0);
  // A delta of -20 moves the tiles down to 20, and one more tile is needed above, at 20 - 30 =
  // -10.
  EXPECT_EQ(Images().front(), "DrawImage 0,-10,100,20");
}

TEST_F(CanvasImages, NothingForImagesWithoutSizeOrTiles) {
  THtImage Empty;
  C.FillImage(TRectF(0, 0, 100, 100), &Empty, 0, 0, Bg, 1, 0);
  // A tile size of zero or less has no step that could cross the area, so nothing is drawn.
  C.DrawTiledImage(&Image, TRectF(0, 0, 100, 100), TPointF(), true, true, 0, 10, 1, 0);
  C.DrawTiledImage(&Image, TRectF(0, 0, 100, 100), TPointF(), true, true, 10, -1, 1, 0);
  EXPECT_TRUE(Images().empty());
}

TEST_F(CanvasImages, OnlyTilesInTheDirtyAreaAndAtMostACap) {
  THtCanvasScene S = RecScene(100, 100);
  // The new scene also drops the translation from SetUp; with it still in force the tiles in view
  // would not begin at 0,0.
  C.BeginScene(S);
  RecLog().clear();
  C.DrawTiledImage(&Image, TRectF(-5000, -5000, 100000, 100000), TPointF(), true, true, 10, 10, 1, 0);
  auto Tiles = Images();
  EXPECT_EQ(Tiles.size(), 100u);  // the 10 x 10 tiles of the view
  EXPECT_EQ(Tiles.front(), "DrawImage 0,0,10,10");
  EXPECT_EQ(Tiles.back(), "DrawImage 90,90,100,100");

  // The cap is a static member shared by all canvases, so it is put back for the tests that
  // follow.
  const int64_t Saved = THtCanvas::MaxTilesPerCall;
  THtCanvas::MaxTilesPerCall = 500;
  RecLog().clear();
  // Culling alone is no limit here: the 100 x 100 view would hold 100000 x 100000 of these tiny
  // tiles.
  C.DrawTiledImage(&Image, TRectF(0, 0, 1e9f, 1e9f), TPointF(), true, true, 0.001f, 0.001f, 1, 0);
  EXPECT_EQ(Images().size(), 500u);
  THtCanvas::MaxTilesPerCall = Saved;
}

TEST_F(CanvasImages, WithoutAPaintPassEveryTileIsDrawn) {
  TRecCanvas Recording;  // no scene: nothing to cull against, the cap still holds
  RecLog().clear();
  Recording.DrawTiledImage(&Image, TRectF(0, 0, 100, 40), TPointF(), true, false, 30, 50, 1, 0);
  EXPECT_EQ(Images().size(), 4u);
  const int64_t Saved = THtCanvas::MaxTilesPerCall;
  THtCanvas::MaxTilesPerCall = 50;
  RecLog().clear();
  // Without a view to cull against, a million tiles each way remain, and only the cap ends the
  // loop.
  Recording.DrawTiledImage(&Image, TRectF(0, 0, 1e6f, 1e6f), TPointF(), true, true, 1, 1, 1, 0);
  EXPECT_EQ(Images().size(), 50u);
  THtCanvas::MaxTilesPerCall = Saved;
}

// Plays recorded images through the hook of the recording canvas unit.
THtCanvas* Played = nullptr;
// The hook below captures nothing, so it hands what it received to the test through this variable
// and the one above.
float PlayedOpacity = 0;

TEST_F(CanvasImages, VectorImagesPlayInTheirRectangle) {
  // The hook table is global; the copy saved here is restored at the end of the test.
  THtMetaListOps Saved = MetaListOps;
  MetaListOps.Play = [](THtMetaList*, THtCanvas& Canvas, float Opacity) {
    Played = &Canvas;
    PlayedOpacity = Opacity;
    // The cast holds only because this test plays images on a TRecCanvas and nothing else.
    auto& R = static_cast<TRecCanvas&>(Canvas);
    R.Log("Play " + R.M());
  };
  THtImage Meta;
  Meta.Width = 50;
  Meta.IsMeta = true;
  // The pointer set below is no real list that could be freed, so the image is marked as not
  // owning it.
  Meta.MetaBorrowed = true;
  Meta.Meta = reinterpret_cast<THtMetaList*>(&Meta);  // never dereferenced by the canvas
  C.DrawImage(&Meta, TRectF(10, 20, 110, 70), 0.5f);
  // The scale is 100 / 50 = 2, taken from the width and used for both axes, as Height is not set
  // here. The offset adds the corner to the translation: 300 + 10 and 300 + 20. The clip comes
  // before the play, so the list cannot paint outside its rectangle.
  const std::vector<std::string> Expected = {"DrawImage 10,20,110,70", "Clip 10,20,110,70", "Play [2,0,0,2,310,320]"};
  EXPECT_EQ(RecLog(), Expected);
  EXPECT_EQ(Played, &C);
  EXPECT_EQ(PlayedOpacity, 0.5f);
  EXPECT_EQ(C.CurrentMatrix()->a31(), 300);  // restored
  RecLog().clear();
  THtImage Raster;
  Raster.Width = 50;
  C.DrawImage(&Raster, TRectF(10, 20, 110, 70), 1);  // not a vector image: nothing
  // The one line is the DrawImage entry itself; neither a clip nor a play follows it.
  EXPECT_EQ(RecLog().size(), 1u);
  MetaListOps = Saved;
}

}  // namespace
}  // namespace qv
