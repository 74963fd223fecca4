// Path painting and clipping: the openings of each painting operator, merged fills, blend
// modes, the crisp-edge class, paths outside the clip box, the even-odd rules, strokes and
// their widths, dashes, caps and joins, and clips around later drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "canvas/bitmap_data.h"
#include "formats/engine.h"
#include "markup/colour_values.h"
#include "pdf_page_fixture.h"

namespace qv {
namespace {

// The page is 200 x 100 points: user y 100 is page pixel 0.
std::string Graphics(const std::string& Content) {
  // The content runs against the fixture page, and only the graphics layer comes back, without the
  // page block around it.
  TPageRun R(Content);
  R.Run();
  return R.Graphics();
}

// For runs whose state the test changes first. Values put into State() before this call have to be
// still there when the content is drawn.
std::string Graphics(TPageRun& R) {
  R.Run();
  return R.Graphics();
}

TEST(PdfPaths, RedRectangleOpensWithTwoBlanksBeforeItsFill) {
  // The second blank is the empty place where a style would stand between the tag name and the
  // fill. 10 x 20 points become 13.3333 x 26.6667 pixels, starting at the page bottom, 100 * 4/3 =
  // 133.33.
  EXPECT_EQ(Graphics("1 0 0 rg 0 0 10 20 re f"), " <path  fill=\"#ff0000\" d=\"M0 133.33h13.3333 v-26.6667 h-13.3333 z \"/>\r");
}

TEST(PdfPaths, ConsecutiveFillsOfOneColourBecomeOnePath) {
  const std::string G = Graphics("1 0 0 rg 0 0 10 10 re f 20 0 10 10 re f 0 0 1 rg 40 0 5 5 re f");
  EXPECT_EQ(Occurrences(G, "<path"), 2u) << G;
  // 20 points are 26.67 pixels. The first rectangle's data ends in a blank and the merge adds
  // another, hence two before the M.
  EXPECT_NE(G.find("z  M26.67 133.33"), std::string::npos) << G;
}

TEST(PdfPaths, WhiteUnderMultiplyPaintsNothingAndUnderNormalPaintsWhite) {
  struct {
    const char* Mode;
    size_t Paths;
    const char* Style;
  } Cases[] = {{"Multiply", 0, ""}, {"Overlay", 0, ""}, {"Normal", 1, ""}, {"", 1, ""},
               {"Screen", 1, " style=\"mix-blend-mode:screen\""}, {"x\" onload=\"y", 1, ""}};
  for (const auto& C : Cases) {
    TPageRun R("1 g 0 0 10 10 re f");
    // The mode is set as a plain string, as if it came from the file. A name that is not
    // recognised still paints, but must not get into the style attribute.
    R.State().BlendMode = rtl::UTF8ToUTF16(C.Mode);
    const std::string G = Graphics(R);
    EXPECT_EQ(Occurrences(G, "<path"), C.Paths) << C.Mode << G;
    if (C.Paths) {
      EXPECT_NE(G.find(std::string(" <path ") + C.Style + " fill=\"#ffffff\""), std::string::npos) << G;
    }
    EXPECT_EQ(G.find("onload"), std::string::npos) << G;
  }
}

TEST(PdfPaths, CrispEdgesForSolidStraightStrokesOnly) {
  struct {
    const char* Content;
    bool Crisp;
  } Cases[] = {{"0 0 m 10 0 l S", true}, {"[2 2] 0 d 0 0 m 10 0 l S", false}, {"0 0 m 5 5 9 9 10 0 c S", false},
               {"0 0 m 5 5 10 0 v S", false}, {"0 0 m 5 5 10 0 y s", false}};
  for (const auto& C : Cases) {
    const std::string G = Graphics(C.Content);
    ASSERT_NE(G.find(" <path class=\""), std::string::npos) << C.Content << G;
    // "ce" is the last name in the class list, after the class that holds the stroke. A dash or a
    // curve by c, v or y keeps it away.
    EXPECT_EQ(G.find(" ce\" d=\"") != std::string::npos, C.Crisp) << C.Content << G;
  }
}

TEST(PdfPaths, PathOutsideTheClipBoxIsDroppedAndDoesNotComeBack) {
  // The red square starts at 50 points, 66.67 pixels, far outside the clip box. It must also be
  // cleared as the current path, or the blue fill would paint it along with its own square; the
  // M66.67 check looks for that.
  const std::string G = Graphics("0 0 10 10 re W n 1 0 0 rg 50 50 10 10 re f 0 0 1 rg 1 1 2 2 re f");
  EXPECT_EQ(G.find("#ff0000"), std::string::npos) << G;
  ASSERT_NE(G.find("#0000ff"), std::string::npos) << G;
  EXPECT_EQ(G.find("M66.67"), std::string::npos) << G;
}

TEST(PdfPaths, EvenOddRulesGoWithTheStarredOperators) {
  struct {
    const char* Op;
    bool EvenOdd;
    bool Stroke;
  } Cases[] = {{"f", false, false}, {"f*", true, false}, {"B", false, true},
               {"B*", true, true},  {"b", false, true},  {"b*", true, true}};
  for (const auto& C : Cases) {
    const std::string G = Graphics(std::string("1 0 0 rg 0 0 1 RG 0 0 10 10 re ") + C.Op);
    EXPECT_EQ(G.find("fill-rule=\"evenodd\"") != std::string::npos, C.EvenOdd) << C.Op << G;
    EXPECT_EQ(G.find("stroke=\"#0000ff\"") != std::string::npos, C.Stroke) << C.Op << G;
    EXPECT_NE(G.find("fill=\"#ff0000\""), std::string::npos) << C.Op << G;
  }
  // With B, equal fill and stroke colours still give a stroke. The blanks are part of the expected
  // opening, and they differ between B and b*; a result of 0 means the output starts with exactly
  // this text.
  EXPECT_EQ(Graphics("0 0 1 rg 0 0 1 RG 0 0 10 10 re B").find(" <path  class=\"ce\"  fill=\"#0000ff\"  stroke="),
            0u);
  EXPECT_EQ(Graphics("1 0 0 rg 0 0 1 RG 0 0 10 10 re b*").find("<path class=\"ce\" fill=\"#ff0000\" fill-rule=\"evenodd\" stroke="),
            0u);
}

TEST(PdfPaths, ClosedFillAndStrokeInOneColourIsOnlyFilled) {
  // A closed outline in the colour of its own fill is left out. A dash pattern makes the stroke
  // count again, even in the same colour.
  const std::string Same = Graphics("1 0 0 rg 1 0 0 RG 0 0 10 10 re b");
  EXPECT_EQ(Same.find("stroke"), std::string::npos) << Same;
  EXPECT_NE(Same.find("fill=\"#ff0000\""), std::string::npos) << Same;
  const std::string Dashed = Graphics("1 0 0 rg 1 0 0 RG [2 1] 0 d 0 0 10 10 re b");
  EXPECT_NE(Dashed.find("stroke-dasharray"), std::string::npos) << Dashed;
}

TEST(PdfPaths, ClipThenEndPathPaintsNothingAndClipsTheNextFill) {
  TPageRun R("0 0 50 50 re W n");
  R.Run();
  EXPECT_TRUE(R.Output->Records.empty());
  // The clip counts as a level although nothing has been drawn and no record exists yet.
  EXPECT_EQ(R.Output->ClipDepth, 1);
  // Several fills under the clip keep its group; a single one followed by more output would carry
  // the clip itself.
  const std::string G = Graphics("0 0 50 50 re W n 0 0 10 10 re f 20 20 5 5 re f 1 0 0 rg 1 1 1 1 re f");
  EXPECT_NE(G.find("<g clip-path=\"url(#cl1)\">\r <path  fill=\"#000000\""), std::string::npos) << G;
  EXPECT_EQ(G.find("clip-rule"), std::string::npos) << G;
  EXPECT_NE(Graphics("0 0 50 50 re W* n 0 0 10 10 re f").find("<path clip-rule=\"evenodd\" d="), std::string::npos);
  // The clip box is the clip's bounds in whole pixels.
  TPageRun B("0.5 0.5 10 10 re W n");
  // The horizontal edges are 0.5 * 4/3 = 0.67 and 10.5 * 4/3 = 14, the vertical ones 133.33 - 14 =
  // 119.33 and 133.33 - 0.67 = 132.67. Rounding outwards gives 0, 14, 119 and 133, so the box
  // never cuts into the clip.
  B.Run();
  EXPECT_EQ(B.State().ClipBox.Left, 0);
  EXPECT_EQ(B.State().ClipBox.Right, 14);
  EXPECT_EQ(B.State().ClipBox.Top, 119);
  EXPECT_EQ(B.State().ClipBox.Bottom, 133);
}

TEST(PdfPaths, StrokeWidthFollowsTheMatrixAndZeroIsOnePixel) {
  TPageRun R("0 0 m 10 0 l S");
  R.Run();
  // One point under the page matrix is 1.33 pixels: the line is as wide as the file says.
  String Style = R.Processor->StrokeAttributes();
  EXPECT_NE(U8Text(Style).find("stroke-width=\"1.33\""), std::string::npos) << U8Text(Style);
  // Width 0 is written as 1 together with non-scaling-stroke, so the line stays one pixel wide
  // under a transform.
  TPageRun Z("0 w 0 0 m 10 0 l S");
  Z.Run();
  const std::string ZA = U8Text(Z.Processor->StrokeAttributes());
  EXPECT_NE(ZA.find("stroke-width=\"1\""), std::string::npos) << ZA;
  EXPECT_NE(ZA.find("vector-effect=\"non-scaling-stroke\""), std::string::npos) << ZA;
  // Nothing is painted here: StrokeAttributes reads the state the content left behind. The width
  // is 2 * 3 * 4/3 = 8.
  TPageRun W("3 0 0 3 0 0 cm 2 w");
  W.Run();
  EXPECT_NE(U8Text(W.Processor->StrokeAttributes()).find("stroke-width=\"8\""), std::string::npos);
}

TEST(PdfPaths, DashesCapsJoinsAndPhaseAreWrittenWithTheStroke) {
  // Dash lengths and phase are scaled like the width: 3, 1 and 2 points become 4, 1.33 and 2.67
  // pixels.
  TPageRun R("[3 1] 2 d 1 J 2 j 0 0 1 RG");
  R.Run();
  const std::string A = U8Text(R.Processor->StrokeAttributes());
  EXPECT_EQ(A, "stroke=\"#0000ff\" stroke-width=\"1.33\" stroke-dasharray=\"4,1.33\" stroke-dashoffset=\"2.67\" "
               "stroke-linecap=\"round\" stroke-linejoin=\"bevel\"");
  TPageRun M("5 M");
  M.Run();
  EXPECT_NE(U8Text(M.Processor->StrokeAttributes()).find("stroke-miterlimit=\"5\""), std::string::npos);
  // A stroke's class holds the same as CSS, shared by equal strokes.
  const std::string G = Graphics("1 J 0 0 m 10 0 l S 0 0 1 rg 5 5 m 20 5 l S");
  EXPECT_EQ(Occurrences(G, "<path"), 1u) << G;
}

TEST(PdfPaths, OpacityOfTheStateIsPainted) {
  TPageRun R("1 0 0 rg 0 0 10 10 re f");
  // Set directly in the state; the content itself names no graphics state that would change the
  // opacity.
  R.State().FillAlpha = 0.5;
  const std::string G = Graphics(R);
  EXPECT_NE(G.find("fill=\"#ff0000\" fill-opacity=\".5\" d="), std::string::npos) << G;
}

TEST(PdfPaths, SoftMaskAndOverprintedBlackStillPaint) {
  TPageRun M("1 0 0 rg 0 0 10 10 re f");
  M.State().SoftMask = M.Document->Pages[0]->PageDict;  // any object stands for a mask
  EXPECT_NE(Graphics(M).find("fill=\"#ff0000\""), std::string::npos);
  TPageRun O("0 0 0 1 k 0 0 10 10 re f 0 0 0 1 k 20 0 10 10 re B");
  O.State().Overprint = true;
  O.State().OverprintMode = 1;
  // The fill and the fill-and-stroke have different openings, so they stay two elements. The
  // colour goes through the same CMYK conversion as the drawing, with black in the top byte of the
  // packed value.
  const std::string G = Graphics(O);
  EXPECT_EQ(Occurrences(G, "fill=\"#" + U8Text(ColorToHex(CMYKToColor(0xFF000000u))).substr(0, 6) + "\""), 2u) << G;
}

TEST(PdfPaths, HandMadeFixturesDrawTheirPathsAndClips) {
  struct {
    const char* Name;
    const char* Expected;
  } Cases[] = {{"paths", "<path"},          {"curves", "<path class=\"f0\" d=\"M26.67 133.33c53.333 -120,133.333 120,186.667 0\"/>"},
               {"clips_nested", "<g clip-path=\"url(#cl"}, {"clip_evenodd", "clip-rule=\"evenodd\""},
               {"dashes", "stroke-dasharray:16"},            {"caps_joins", "stroke-linecap:round"},
               {"rotated", "width:267px;height:400px;"},     {"cropped", "width:400px;height:293px;"},
               {"colorspaces", "fill=\"#0080ff\""}};
  for (const auto& C : Cases) {
    const std::string Path = std::string(QV_FIXTURE_DIR) + "/pdf/" + C.Name + ".pdf";
    std::ifstream In(Path, std::ios::binary);
    ASSERT_TRUE(In) << Path;
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    auto D = LoadPdf(TBytes(Bytes.begin(), Bytes.end()));
    ASSERT_EQ(D->PartCount(), 1) << C.Name;
    // Line styles show up here as CSS properties with a colon, since a stroke on the page is
    // written through its class.
    const std::string H = U8Text(D->GetHTML());
    EXPECT_NE(H.find("<path"), std::string::npos) << C.Name;
    EXPECT_NE(H.find(C.Expected), std::string::npos) << C.Name << "\n" << H;
  }
}

uint32_t PixelAt(THtBitmapFMX& B, int32_t X, int32_t Y) {
  fmx::TBitmapData d;
  // The failure value has bits above the low 24, so it can never equal a masked pixel and be taken
  // for a colour.
  if (!B.Bitmap->Map(fmx::TMapAccess::Read, d)) return 0xDEADBEEF;
  uint32_t p;
  // Copying the four bytes avoids reading the scanline through a pointer of another type. The mask
  // then drops the top byte, leaving six colour digits.
  std::memcpy(&p, d.GetScanline(Y) + 4 * X, 4);
  B.Bitmap->Unmap(d);
  return p & 0xFFFFFF;
}

TEST(PdfPaths, EvenOddClipLeavesItsHoleOnScreenAndNonzeroDoesNot) {
  // A ring of two rectangles as the clip of a blue page: the page pixel (x, y) of user (u, v)
  // lies at 10 + u * 4/3, 10 + (100 - v) * 4/3 in the rendering (the page's screen margin).
  StartEngine();
  for (const char* Op : {"W*", "W"}) {
    // The process id keeps test processes running side by side from sharing a file. For "W", Op[1]
    // is the terminating null, which selects the "_nz" name.
    const std::string File = (std::filesystem::temp_directory_path() /
                              ("qv_pdf_clip_" + std::to_string(getpid()) + (Op[1] ? "_eo" : "_nz") + ".pdf"))
                                 .string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is opened below.
    std::ofstream(File, std::ios::binary)
        << PageFixture(std::string("0 0 200 100 re 50 25 100 50 re ") + Op + " n 0 0 1 rg 0 0 200 100 re f").Text();
    auto Doc = OpenDocument(rtl::UTF8ToUTF16(File));
    std::filesystem::remove(File);
    TRenderOptions Opt;
    Opt.Width = 300;
    Opt.Height = 160;
    auto B = RenderToBitmap(*Doc, Opt);
    // Pixel (43, 77) is user (24.75, 49.75), outside the inner rectangle, and (143, 77) is (99.75,
    // 49.75), inside it. Both rectangles run the same way round, so the hole has winding number 2:
    // filled under nonzero, empty under even-odd.
    EXPECT_EQ(PixelAt(*B, 43, 77), 0x0000FFu) << Op;  // in the ring
    EXPECT_EQ(PixelAt(*B, 143, 77), std::string(Op) == "W*" ? 0xFFFFFFu : 0x0000FFu) << Op;  // in the hole
  }
}

TEST(PdfPaths, ManySegmentsAndOperatorsStayLinear) {
  // A long path and many equal fills: one element each, written in one pass.
  std::string C = "0 0 m ";
  // No time limit is asserted; work that grew with the square of 20000 would show as a very slow
  // test. The equal fills all merge into one path beside the stroke.
  for (int i = 0; i < 20000; ++i) C += std::to_string(i % 200) + " " + std::to_string(i % 97) + " l ";
  C += "S 1 0 0 rg ";
  for (int i = 0; i < 20000; ++i) C += "0 0 1 1 re f ";
  const std::string G = Graphics(C);
  EXPECT_EQ(Occurrences(G, "<path"), 2u);
}

}  // namespace
}  // namespace qv
