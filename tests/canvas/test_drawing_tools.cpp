// Brushes, pens, fonts with their width cache, images, format detection and the image list.
#include "canvas/drawing_tools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/canvas.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

// A string of every byte of a literal, zero bytes included.
template <size_t N>
std::string Raw(const char (&s)[N]) {
  // N counts the closing zero of the literal, hence N - 1. Giving the length is what keeps inner
  // zeros: Raw("BM\0\0\0\0") holds 6 bytes, where the pointer alone would end the string after
  // "BM".
  return std::string(s, N - 1);
}

// Colours are ARGB with alpha in the top byte: opaque black, white and red.
constexpr uint32_t A = 0xFF000000, B = 0xFFFFFFFF, Red = 0xFFFF0000;

// SetGradientColors adds a stop at 0 or 1 where the list has none, in the colour of the nearest
// stop: {0.2, 0.8} grows to four stops, a lone 0.5 to three. An end already there is not doubled,
// and an empty list stays empty.
TEST(Brush, GradientStopsRunFromZeroToOne) {
  struct Case {
    TSingleArray Pos;
    TCardinalArray Col;
    TSingleArray ExpPos;
    TCardinalArray ExpCol;
  } cases[] = {
      {{0.2f, 0.8f}, {A, B}, {0, 0.2f, 0.8f, 1}, {A, A, B, B}},
      {{0, 1}, {A, B}, {0, 1}, {A, B}},
      {{0.00001f, 0.99999f}, {A, B}, {0.00001f, 0.99999f}, {A, B}},  // within the tolerance
      {{0.5f}, {Red}, {0, 0.5f, 1}, {Red, Red, Red}},
      {{}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    THtBrush Br(TRectF(), 0, 0, 0, TRectF());
    Br.SetGradientColors(c.Pos, c.Col);
    EXPECT_EQ(Br.GradientPositions, c.ExpPos);
    EXPECT_EQ(Br.GradientColors, c.ExpCol);
  }
}

TEST(Brush, Constructors) {
  THtBrush S(Red);
  EXPECT_EQ(S.Kind, hbSolid);
  EXPECT_EQ(S.Color(), Red);
  EXPECT_EQ(S.Matrix.Flags, mfIdentity);
  // The angle is brought into the range of a full turn, -90 + 360 = 270, and the last rectangle,
  // not the first, becomes FillRect.
  THtBrush G(TRectF(1, 2, 3, 4), A, B, -90, TRectF(5, 6, 7, 8));
  EXPECT_EQ(G.Kind, hbGradient);
  EXPECT_EQ(G.Angle, 270);
  EXPECT_TRUE(G.GradientColors.empty());  // the two colours come from SetGradientColors
  EXPECT_EQ(G.FillRect, TRectF(5, 6, 7, 8));
  THtMatrixData M = THtMatrixData::Identity();
  M.Scale(2, 2);
  // Seven different numbers, so that a swapped parameter shows: the sixth must arrive as FY and
  // the seventh as Radius.
  THtBrush R(1, 2, 3, 4, 5, 6, 7, M);
  EXPECT_EQ(R.Kind, hbRadial);
  EXPECT_EQ(R.FY, 6);
  EXPECT_EQ(R.Radius, 7);
  EXPECT_EQ(R.Matrix.a11(), 2);
}

// A clone takes over kind, angle, fill rectangle and the stops as already completed, but not the
// Image pointer, which stays null in the copy.
TEST(Brush, CloneKeepsKindGeometryAndStops) {
  THtBrush G(TRectF(0, 0, 10, 10), 0, 0, 45, TRectF(0, 0, 20, 20));
  G.SetGradientColors({0.5f}, {Red});
  THtImage I;
  G.Image = &I;
  std::unique_ptr<THtBrush> C(G.Clone());
  EXPECT_EQ(C->Kind, hbGradient);
  EXPECT_EQ(C->Angle, 45);
  EXPECT_EQ(C->FillRect, G.FillRect);
  EXPECT_EQ(C->GradientPositions, (TSingleArray{0, 0.5f, 1}));
  EXPECT_EQ(C->Image, nullptr);
  THtBrush R(1, 2, 3, 4, 5, 6, 7, THtMatrixData::Identity());
  std::unique_ptr<THtBrush> RC(R.Clone());
  EXPECT_EQ(RC->Kind, hbRadial);
  EXPECT_EQ(RC->CX, 3);
}

// A back end's tools: clones keep their class.
class TBackEndBrush : public THtBrush {
 public:
  using THtBrush::THtBrush;
  // The descriptor is a static constant, so its address is the same on every call and stays valid
  // to the end of the program.
  static const THtBrushClass* ClassRef() {
    static constexpr THtBrushClass C = THtBrushClass::Of<TBackEndBrush>(u"TBackEndBrush", nullptr);
    return &C;
  }
  // Virtual, so code that holds only a THtBrush pointer still reaches the descriptor of the
  // derived class.
  const THtBrushClass* ClassType() const override { return ClassRef(); }
};
class TBackEndPen : public THtPen {
 public:
  using THtPen::THtPen;
  static const THtPenClass* ClassRef() {
    static constexpr THtPenClass C = THtPenClass::Of<TBackEndPen>(u"TBackEndPen", nullptr);
    return &C;
  }
  const THtPenClass* ClassType() const override { return ClassRef(); }
  // The base runs first: Dashes must hold the new values before anything native is built from
  // them.
  void SetDashUnits(const TSingleArray& AUnits) override {
    THtPen::SetDashUnits(AUnits);
    ++NativeUpdates;  // where a back end rebuilds its native stroke
  }
  // Starts at 0 in a newly constructed pen; the clone test expects 1 on the copy, so its native
  // stroke is known to have seen the dashes.
  int NativeUpdates = 0;
};

TEST(Brush, ClonesKeepTheBackEndClass) {
  TBackEndBrush G(TRectF(), 0, 0, 10, TRectF());
  std::unique_ptr<THtBrush> C(G.Clone());
  EXPECT_NE(dynamic_cast<TBackEndBrush*>(C.get()), nullptr);
  EXPECT_EQ(C->Angle, 10);
  TBackEndPen P(A, 2);
  P.SetDashes({2, 2});
  std::unique_ptr<THtPen> PC(P.Clone());
  auto* BP = dynamic_cast<TBackEndPen*>(PC.get());
  // Stops the test here on a clone of the wrong class, since the next lines go through BP.
  ASSERT_NE(BP, nullptr);
  EXPECT_EQ(BP->NativeUpdates, 1);
  EXPECT_EQ(BP->Dashes, (TSingleArray{1, 1}));
}

TEST(Brush, LinearGradientColour) {
  // 90 degrees runs from left to right, 270 from right to left.
  THtBrush G(TRectF(), 0, 0, 90, TRectF(0, 0, 100, 50));
  // Halfway between these stops, alpha is 255 - 127 * 0.5: the step of -63.5 rounds to -64, giving
  // 191 or BF. Rounding halves upwards would give -63 and C0.
  G.SetGradientColors({0.25f, 0.75f}, {0xFF000000, 0x80FFFFFF});
  struct Case {
    float X;
    uint32_t Expected;
  } cases[] = {
      {0, 0xFF000000},   // before the first stop
      {25, 0xFF000000},  // at it
      {50, 0xBF808080},  // halfway: 127.5 and -63.5 round to even
      {75, 0x80FFFFFF},  // at the last stop
      {150, 0x80FFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(G.CalcGradientColor(c.X, 25), c.Expected) << c.X;

  // The gradient starts at the right edge, so the position is (100 - X) / 100: X = 60 lies at 0.4,
  // before the double stop, X = 50 exactly on it, and X = 10 at 0.9.
  THtBrush L(TRectF(), 0, 0, -90, TRectF(0, 0, 100, 50));
  L.SetGradientColors({0, 0.5f, 0.5f, 1}, {A, A, Red, Red});
  EXPECT_EQ(L.CalcGradientColor(60, 0), A);    // 40 from the right edge
  EXPECT_EQ(L.CalcGradientColor(50, 0), Red);  // two stops at one place: the second colour
  EXPECT_EQ(L.CalcGradientColor(10, 0), Red);

  // A fill rectangle without width leaves the gradient line no length to divide by; the first
  // stop's colour is expected, even for a point far to the right.
  THtBrush Zero(TRectF(), 0, 0, 90, TRectF(5, 0, 5, 50));
  Zero.SetGradientColors({0, 1}, {A, B});
  EXPECT_EQ(Zero.CalcGradientColor(100, 0), A);
  THtBrush One(TRectF(), 0, 0, 90, TRectF(0, 0, 10, 10));
  EXPECT_EQ(One.CalcGradientColor(5, 5), 0u);  // no stops: the brush colour
  One.SetColor(Red);
  EXPECT_EQ(One.CalcGradientColor(5, 5), Red);
}

// The line runs through the middle of the fill rectangle, here (50, 25): at 90 degrees y stays 25
// while x goes from 0 to 100, at 180 degrees x stays 50 while y goes from 0 to 50.
TEST(Brush, GradientLine) {
  THtBrush G(TRectF(), 0, 0, 90, TRectF(0, 0, 100, 50));
  TRectF L = G.CalcGradientRect();
  EXPECT_NEAR(L.Left, 0, 1e-3);
  EXPECT_NEAR(L.Top, 25, 1e-3);
  EXPECT_NEAR(L.Right, 100, 1e-3);
  EXPECT_NEAR(L.Bottom, 25, 1e-3);
  THtBrush D(TRectF(), 0, 0, 180, TRectF(0, 0, 100, 50));  // top to bottom
  L = D.CalcGradientRect();
  EXPECT_NEAR(L.Left, 50, 1e-3);
  EXPECT_NEAR(L.Top, 0, 1e-3);
  EXPECT_NEAR(L.Bottom, 50, 1e-3);
}

TEST(Pen, DashesAreInUnitsOfTheWidth) {
  THtPen P(A, 2);
  EXPECT_EQ(P.LineJoin(), ljMiter);
  EXPECT_EQ(P.LineCap(), lcFlat);
  EXPECT_EQ(P.Style(), hpsSolid);
  EXPECT_EQ(P.Mode, ldmCopy);
  // Lengths are divided by the pen width when set: 4 / 2 = 2 and 2 / 2 = 1.
  P.SetDashes({4, 2});
  EXPECT_EQ(P.Dashes, (TSingleArray{2, 1}));
  THtPen Hair(A, 0);  // a width of 0 counts as 1
  Hair.SetDashes({4, 2});
  EXPECT_EQ(Hair.Dashes, (TSingleArray{4, 2}));
  EXPECT_FALSE(std::isinf(Hair.Dashes[0]));
}

TEST(Pen, CloneAndAssignCarryTheDashesAsTheyAre) {
  THtPen P(Red, 4);
  P.SetDashes({8, 4});
  P.SetLineJoin(ljRound);
  P.SetLineCap(lcSquare);
  P.SetStyle(hpsDash);
  P.SetDashOffset(3);
  P.Mode = ldmXOR;
  std::unique_ptr<THtPen> C(P.Clone());
  // Dashes holds units already, 8 / 4 and 4 / 4. Sending them through SetDashes again would shrink
  // them to 0.5 and 0.25.
  EXPECT_EQ(C->Dashes, (TSingleArray{2, 1}));  // not divided by the width a second time
  EXPECT_EQ(C->Width(), 4);
  EXPECT_EQ(C->LineJoin(), ljRound);
  EXPECT_EQ(C->LineCap(), lcSquare);
  EXPECT_EQ(C->Style(), hpsDash);
  EXPECT_EQ(C->DashOffset(), 3);
  EXPECT_EQ(C->Mode, ldmXOR);
  THtPen T(A, 1);
  // The target's own colour and width of 1 are replaced too, so the dash units keep their meaning
  // with the width of 4.
  T.Assign(P);
  EXPECT_EQ(T.Dashes, (TSingleArray{2, 1}));
  EXPECT_EQ(T.Color(), Red);
  EXPECT_EQ(T.Width(), 4);
}

TEST(Font, SizeFamilyAndWidthCache) {
  THtFont F(nullptr, u"Verdana", 16, THtFontStyles{hfsBold});
  // The font was made with a height of 16; Size is three quarters of that.
  EXPECT_EQ(F.Size(), 12);
  EXPECT_EQ(F.Scale(), 1);
  EXPECT_EQ(F.RealName, u"Verdana");
  float W = -1;
  String s = u"Hello world";
  // The range is a first character counted from 1 and a length: 7 and 5 pick "world" out of "Hello
  // world".
  EXPECT_FALSE(F.GetWidth(s, 7, 5, W));
  EXPECT_EQ(W, -1);  // unchanged when absent
  F.AddWidth(s, 7, 5, 42);
  EXPECT_TRUE(F.GetWidth(s, 7, 5, W));
  EXPECT_EQ(W, 42);
  // Another string holding the same characters finds it too.
  EXPECT_TRUE(F.GetWidth(u"world", 1, 5, W));
  EXPECT_FALSE(F.GetWidth(u"world", 1, 4, W));
  // Without a range the whole text is the key, and it is found again as the middle of "xabcx".
  F.AddWidth(u"abc", 3);
  EXPECT_TRUE(F.GetWidth(u"xabcx", 2, 3, W));
  EXPECT_EQ(W, 3);
  // Ranges outside the string find nothing and add nothing.
  EXPECT_FALSE(F.GetWidth(s, 9, 10, W));
  // Positions start at 1, so 0 is outside the string just as 9 with a length of 10 is.
  EXPECT_FALSE(F.GetWidth(s, 0, 2, W));
  F.AddWidth(s, 9, 10, 1);
  // Only "world" and "abc" were stored; the rejected range left no entry.
  EXPECT_EQ(F.Widths().Count(), 2);
}

TEST(Font, WidthCacheKeepsEveryEntryAsItGrows) {
  // Past the table's first sizes and the 4,095 entries it was once made for at once: every
  // width is found, and adding the same text again replaces its width.
  THtFont F(nullptr, u"Verdana", 16, THtFontStyles());
  const int32_t n = 6000;
  for (int32_t i = 0; i < n; ++i) F.AddWidth(u"w" + rtl::IntToStr(i), float(i));
  // A key already in the table: the count must stay at n, not n + 1, and the loop below expects
  // 1700 for this one entry.
  F.AddWidth(u"w17", 1700);
  EXPECT_EQ(F.Widths().Count(), n);
  float W = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The lookup goes through a longer string, "<w17>" from 2 with length 3, so an entry must
    // match by its characters and not by the string it was added from.
    const String s = u"<w" + rtl::IntToStr(i) + u">";
    ASSERT_TRUE(F.GetWidth(s, 2, int32_t(s.size()) - 2, W)) << i;
    EXPECT_EQ(W, i == 17 ? 1700 : float(i)) << i;
  }
  EXPECT_FALSE(F.GetWidth(u"w6000", 1, 5, W));
}

// Signatures with zero bytes go through Raw, as a plain literal would be cut at the first zero.
// The shortest samples recognised have six bytes; the letter case of "<svG" does not matter, and
// an XML header counts as SVG.
TEST(Image, FormatDetection) {
  struct Case {
    std::string Data;
    THtImageFormat Format;
  } cases[] = {
      {Raw("\xFF\xD8\xFF\xE0\0\x10"), hifJPEG},
      {"\x89PNG\r\n\x1A\n", hifPNG},
      {"\x89PNG\r", hifUnknown},  // five bytes are not enough
      {"GIF89a", hifGIF},
      {Raw("BM\0\0\0\0"), hifBitmap},
      {"<svG xmlns=", hifSVG},
      {"<?xml version", hifSVG},
      {"<html>", hifUnknown},
      {Raw("\0\0\1\0\1\0"), hifIcon},
      {Raw("II*\0\x08\0"), hifTIFF},
      {Raw("MM\0*\0\0"), hifTIFF},
      {"plain text", hifUnknown},
  };
  for (const Case& c : cases) {
    // A new image for each case: detection leaves Format alone when nothing matches, so a reused
    // one would show the previous case's format.
    THtImage I;
    TBytes Bytes(c.Data.begin(), c.Data.end());
    DetectImageFormat(I, Bytes);
    EXPECT_EQ(I.Format, c.Format) << c.Data;
  }
  THtImage Kept;
  Kept.Format = hifGIF;
  DetectImageFormat(Kept, TBytes{'x', 'y'});
  EXPECT_EQ(Kept.Format, hifGIF);  // unchanged without a match
}

// Some signatures also need a minimum length: the "II*" sample passes with 10 bytes and fails with
// 9, the one starting with 1, 0, 0, 1 passes with 11 and fails with 10.
TEST(Image, IsImageData) {
  auto Is = [](const std::string& s) { return IsImageData(TBytes(s.begin(), s.end())); };
  EXPECT_TRUE(Is(Raw("\xFF\xD8\xFF\xE0\0\x10")));
  EXPECT_TRUE(Is("BM1234"));
  EXPECT_TRUE(Is(Raw("II*\0\0\0\0\0\0\0")));
  EXPECT_FALSE(Is(Raw("II*\0\0\0\0\0\0")));
  EXPECT_TRUE(Is(Raw("\1\0\0\1\0\0\0\0\0\0\0")));
  EXPECT_FALSE(Is(Raw("\1\0\0\1\0\0\0\0\0\0")));
  EXPECT_FALSE(Is("<svg xmlns"));  // SVG is not image data here
  EXPECT_FALSE(Is("GIF"));
}

// An image class that keeps the bytes it is given.
class TKeepBytesImage : public THtImage {
 public:
  // The base is still called after the copy is kept, so that the usual loading takes place as
  // well.
  void LoadFromBytes(const TBytes& B, bool Delayed) override {
    Bytes = B;
    THtImage::LoadFromBytes(B, Delayed);
  }
  // The image owns the stream. Each call replaces it, so a pointer from an earlier call is no
  // longer valid.
  TStream* DataStream() override {
    Stream = std::make_unique<TBytesStream>(Bytes);
    return Stream.get();
  }
  TBytes Bytes;
  std::unique_ptr<TBytesStream> Stream;
};
constexpr THtImageClass KeepBytesClass = THtImageClass::Of<TKeepBytesImage>(u"TKeepBytesImage", nullptr);

TEST(Image, SvgTextIsLoadedAsUTF8) {
  std::unique_ptr<THtImage> I(THtImage::CreateFromString(u"<svg><text>Привет €</text></svg>", &KeepBytesClass));
  // The cast relies on CreateFromString having built the class named by the descriptor passed to
  // it.
  auto* K = static_cast<TKeepBytesImage*>(I.get());
  // The six Cyrillic letters take two bytes each and the euro sign three.
  std::string Expected = "<svg><text>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC</text></svg>";
  EXPECT_EQ(std::string(K->Bytes.begin(), K->Bytes.end()), Expected);
  EXPECT_EQ(I->Format, hifSVG);
  EXPECT_EQ(GetImageBytes(I.get()), K->Bytes);
  std::unique_ptr<THtImage> Empty(THtImage::CreateFromString(u"", &KeepBytesClass));
  EXPECT_TRUE(static_cast<TKeepBytesImage*>(Empty.get())->Bytes.empty());
  THtImage Plain;
  EXPECT_TRUE(GetImageBytes(&Plain).empty());
  std::unique_ptr<THtImage> FromBytes(THtImage::CreateFromBytes(TBytes{'G', 'I', 'F', '8', '9', 'a'}));
  EXPECT_EQ(FromBytes->Format, hifGIF);
}

// Counts the images freed.
int Freed = 0;
class TCountedImage : public THtImage {
 public:
  // Runs for deletes through a THtImage pointer too, which is how the list holds its images.
  ~TCountedImage() override { ++Freed; }
};

TEST(Image, ImageListOwnsAllButSharedImages) {
  // The counter is global, so it is reset for a repeated run in the same process.
  Freed = 0;
  auto* Shared = new TCountedImage();
  Shared->Shared = true;
  {
    // The inner block ends the list's life before the count is checked and before Shared is
    // deleted.
    THtImages L;
    L.AddImage(u"http://x/b.png", new TCountedImage());
    L.AddImage(u"http://x/a.png", Shared);
    // A name may be listed without an image.
    L.AddImage(u"http://x/c.png", nullptr);
    // The result is the index of the existing entry, 1, because the list is sorted: a, b, c.
    EXPECT_EQ(L.AddImage(u"HTTP://X/B.PNG", new TCountedImage()), 1);  // listed: the new one is freed
    EXPECT_EQ(Freed, 1);
    EXPECT_EQ(L.FindImage(u"HTTP://x/A.png"), Shared);  // case is ignored
    EXPECT_EQ(L.FindImage(u"http://x/d.png"), nullptr);
    EXPECT_EQ(L.Strings(0), u"http://x/a.png");  // sorted
  }
  // The rejected duplicate and b.png; the null entry adds nothing, and the shared image is left to
  // its owner, who deletes it next.
  EXPECT_EQ(Freed, 2);
  delete Shared;
}

TEST(Shadow, MakeShadowProps) {
  THtShadowProps P = MakeShadowProps(TRectF(1, 2, 3, 4), 5, true, 6, 7, 8, Red, 128, true);
  EXPECT_EQ(P.R, TRectF(1, 2, 3, 4));
  EXPECT_EQ(P.MaxBorderRadius, 5);
  EXPECT_TRUE(P.OneBorderRadius);
  EXPECT_EQ(P.Blur, 8);
  EXPECT_EQ(P.Opacity, 128);
  EXPECT_TRUE(P.Inset);
  // No argument speaks of a background, so these two fields must come out as false and 0.
  EXPECT_FALSE(P.HasBackground);
  EXPECT_EQ(P.BackgroundColor, 0u);
}

}  // namespace
}  // namespace qv
