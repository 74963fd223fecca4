// Whole PDF files from PDF page canvases through the tools' page assembler, checked with qpdf
// and poppler: structure, embedded subset fonts with ToUnicode maps, the text given back,
// pictures, shadings and links, and the rendered pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "canvas/meta_canvas.h"
#include "canvas/meta_test_support.h"
#include "canvas/path.h"
#include "fonts/pdf_assembler.h"
#include "rtl/files.h"

using namespace qv;

namespace {

// Runs a command line through the shell and returns its output, with stderr merged in so that tool
// messages show up in failed checks. The bytes are kept as they come, zeros included, since a
// rendered PPM is read this way too. When popen fails, Rc is left as it was, which is why callers
// start it at -1.
std::string Shell(const std::string& Cmd, int* Rc = nullptr) {
  std::string Out;
  std::FILE* P = popen((Cmd + " 2>&1").c_str(), "r");
  if (!P) return Out;
  std::array<char, 4096> Buf;
  size_t n;
  while ((n = std::fread(Buf.data(), 1, Buf.size(), P)) > 0) Out.append(Buf.data(), n);
  // pclose waits for the command to end and gives a wait status; WEXITSTATUS takes the exit code
  // out of it.
  int St = pclose(P);
  if (Rc) *Rc = WEXITSTATUS(St);
  return Out;
}

bool Have(const char* Tool) { return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0; }

// The path is built from the source directory macro, so the working directory of the test run does
// not matter.
TBytes Fixture(const char* Name) {
  return rtl::ReadAllBytes(rtl::UTF8ToUTF16(std::string(QV_SOURCE_DIR) + "/tests/tools/fixtures/" + Name));
}

// The process id keeps test processes that run at the same time apart; within one process the
// names have to differ.
std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / ("qv_pdf_" + std::to_string(::getpid()) + "_" + Name)).string();
}

void WriteFile(const std::string& Path, const TBytes& B) {
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// Counts matches that do not overlap, as the search resumes behind each hit. What must not be
// empty, or the position would never advance.
size_t Count(const std::string& S, const std::string& What) {
  size_t n = 0;
  for (size_t p = S.find(What); p != std::string::npos; p = S.find(What, p + What.size())) ++n;
  return n;
}

struct TRGB {
  int R, G, B;
};

// One pixel of a binary PPM.
TRGB Pixel(const std::string& Ppm, int X, int Y) {
  // %n stores how many header characters were read, up to the end of the maximum value. One
  // whitespace byte follows, so the pixels start at Pos + 1. With a width of 794, pixel (150, 350)
  // lies (350 * 794 + 150) * 3 = 834150 bytes further on.
  int W = 0, H = 0, Max = 0, Pos = 0;
  std::sscanf(Ppm.c_str(), "P6 %d %d %d%n", &W, &H, &Max, &Pos);
  size_t Off = size_t(Pos + 1) + (size_t(Y) * size_t(W) + size_t(X)) * 3;
  // A point outside the picture, or data cut short, gives -1 in each channel, a value no real
  // pixel has.
  if (X < 0 || Y < 0 || X >= W || Y >= H || Off + 2 >= Ppm.size()) return {-1, -1, -1};
  // The casts matter where char is signed: a byte of 0xFF would otherwise read as -1 and not 255.
  return {uint8_t(Ppm[Off]), uint8_t(Ppm[Off + 1]), uint8_t(Ppm[Off + 2])};
}

// Checks for the external tools before each test. GTEST_SKIP in SetUp also keeps the test body
// from running, so a machine without them reports a skip and not a failure.
class PDFAssembler : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* T : {"qpdf", "pdftotext", "pdffonts", "pdfinfo", "pdftoppm"})
      if (!Have(T)) GTEST_SKIP() << T << " is not installed";
  }
};

// An A4 page in units of 1/96 inch: 210 mm / 25.4 * 96 is about 794 and 297 mm gives about 1123.
THtCanvasScene Scene() {
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  return S;
}

// Page one holds one sample of each kind of drawing at its own place, page two just text. The
// written file is then checked from outside: syntax, text, fonts, links and finally pixels at the
// coordinates used for drawing.
TEST_F(PDFAssembler, AMultiPageDrawingGivesASoundFileWithItsTextAndPixels) {
  qv::TPDFAssembler A;
  THtTextStyle St;
  St.Color = 0xFF000000;

  auto C = A.NewCanvas();
  C->BeginScene(Scene());
  THtFont* Serif = A.Fonts().GetFont(u"Liberation Serif", {}, {}, 20);
  THtFont* Sans = A.Fonts().GetFont(u"Liberation Sans", THtFontStyles{hfsBold}, {}, 16);
  THtFont* Naskh = A.Fonts().GetFont(u"Noto Naskh Arabic", {}, {}, 24);
  // A substituted font would make the later checks for the font name and the Arabic letters
  // meaningless, so the test stops here if another family comes back.
  ASSERT_EQ(Naskh->Family(), u"Noto Naskh Arabic");
  C->DrawString(u"Grüße aus Köln", TRectF(40, 40, 400, 70), Serif, St, 1, -1);
  C->DrawString(u"Fett und (Klammern) \\ fertig", TRectF(40, 80, 400, 100), Sans, St, 1, -1);
  THtTextStyle Rtl = St;
  Rtl.RTL = true;
  C->DrawString(u"سلام", TRectF(40, 120, 400, 160), Naskh, Rtl, 1, -1);
  THtBrush Red(0xFFFF0000);
  C->FillRectangle(&Red, 100, 300, 100, 100);
  THtBrush Grad(TRectF(300, 300, 500, 400), 0xFF0000FF, 0xFFFFFF00, 90, TRectF(300, 300, 500, 400));
  Grad.Kind = hbGradient;
  Grad.SetGradientColors({0, 1}, {0xFF0000FF, 0xFFFFFF00});
  // The clip has to be undone before the next shapes: the ellipse, the triangle and the pictures
  // lie outside this rectangle and would vanish.
  C->SaveState();
  C->IntersectClip(TRectF(300, 300, 500, 400));
  C->FillRectangle(&Grad, 300, 300, 200, 100);
  C->RestoreState();
  THtPen Pen(0xFF008000, 3);
  C->DrawEllipse(&Pen, 100, 450, 120, 60);
  THtCustomPath P;
  P.MoveTo(300, 450);
  P.LineTo(400, 500);
  P.LineTo(300, 550);
  P.CloseFigure();
  C->FillPath(&Red, &P);
  std::unique_ptr<THtImage> Jpeg(THtImage::CreateFromBytes(Fixture("progressive.jpg"), THtImagePDF::ClassRef()));
  std::unique_ptr<THtImage> Png(THtImage::CreateFromBytes(Fixture("alpha.png"), THtImagePDF::ClassRef()));
  C->DrawImage(Jpeg.get(), TRectF(100, 600, 200, 700), 1);
  C->DrawImage(Png.get(), TRectF(300, 600, 400, 700), 1);
  // GIF goes through the registered converter and reaches the page as JPEG.
  std::unique_ptr<THtImage> Gif(THtImage::CreateFromBytes(Fixture("still.gif"), THtImagePDF::ClassRef()));
  C->DrawImage(Gif.get(), TRectF(500, 600, 600, 700), 1);
  C->DrawLink(TRectF(40, 40, 400, 70), u"https://example.org/(a)", false);
  // This link is expected to be dropped when the page is written; the checks below look for a
  // single link and no trace of the script.
  C->DrawLink(TRectF(40, 80, 400, 100), u"javascript:alert(1)", false);
  // An accented letter is a composite glyph: its parts must stay in the subset.
  THtFont* Big = A.Fonts().GetFont(u"Liberation Serif", {}, {}, 100);
  C->DrawString(u"\u00FC", TRectF(600, 800, 700, 920), Big, St, 1, -1);
  C->EndScene();
  A.AddPage(*C, 794, 1123);

  auto C2 = A.NewCanvas();
  C2->BeginScene(Scene());
  C2->DrawString(u"Zweite Seite", TRectF(40, 40, 400, 70), Serif, St, 1, -1);
  C2->EndScene();
  A.AddPage(*C2, 794, 1123);

  rtl::TBytesStream Out;
  A.Write(Out);
  std::string File = TempPath("doc.pdf");
  TBytes Bytes = Out.Bytes();
  WriteFile(File, Bytes);

  int Rc = -1;
  std::string Check = Shell("qpdf --check " + File, &Rc);
  EXPECT_EQ(Rc, 0) << Check;
  EXPECT_NE(Check.find("No syntax or stream encoding errors"), std::string::npos) << Check;
  EXPECT_NE(Shell("pdfinfo " + File).find("Pages:           2"), std::string::npos);

  std::string Text = Shell("pdftotext " + File + " -");
  EXPECT_NE(Text.find("Grüße aus Köln"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Fett und (Klammern) \\ fertig"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Zweite Seite"), std::string::npos) << Text;
  // The Arabic word's letters come back through the ToUnicode map (in whichever order the
  // extractor reads visual text).
  for (const char* L : {"س", "ل", "ا", "م"}) EXPECT_NE(Text.find(L), std::string::npos) << Text;

  std::string Fonts = Shell("pdffonts " + File);
  for (const char* N : {"+LiberationSerif ", "+LiberationSans ", "+NotoNaskhArabic "})
    EXPECT_NE(Fonts.find(N), std::string::npos) << Fonts;
  // Liberation Serif is requested at sizes 20 and 100 and used on both pages, yet it must be
  // embedded once.
  EXPECT_EQ(std::count(Fonts.begin(), Fonts.end(), '\n'), 5) << Fonts;  // two header lines, three fonts
  // The three yes columns of pdffonts stand for embedded, subset and ToUnicode map present.
  EXPECT_NE(Fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << Fonts;

  // One link (the script URL was dropped), its URI escaped in the literal string.
  std::string Raw(Bytes.begin(), Bytes.end());
  // The shell turns the escaped blank into a plain one, so grep looks for "/Subtype /Link". It
  // counts matching lines, not matches.
  EXPECT_EQ(Shell("grep -c /Subtype\\ /Link " + File), "1\n");
  EXPECT_NE(Raw.find("/URI (https://example.org/\\(a\\))"), std::string::npos);
  EXPECT_EQ(Raw.find("javascript"), std::string::npos);

  // Without an output name pdftoppm writes the picture to stdout. At 96 dpi one pixel equals one
  // canvas unit, so the drawing coordinates can be used as they are; -f and -l limit it to one
  // page, as Pixel reads a single header.
  std::string Ppm = Shell("pdftoppm -r 96 -f 1 -l 1 " + File);
  TRGB Fill = Pixel(Ppm, 150, 350);
  EXPECT_GT(Fill.R, 240);
  EXPECT_LT(Fill.G, 20);
  // Samples 5 units inside each end of the 200 wide gradient, where the colour has moved about
  // 2.5% towards the other end; the limits leave room for that.
  TRGB GL = Pixel(Ppm, 305, 350), GR = Pixel(Ppm, 495, 350);
  EXPECT_GT(GL.B, 200);   // blue end
  EXPECT_LT(GL.R, 60);
  EXPECT_GT(GR.R, 200);   // yellow end
  EXPECT_LT(GR.B, 60);
  // White paper sums to 3 * 255 = 765; 740 leaves a little tolerance for rendering.
  TRGB Outside = Pixel(Ppm, 550, 350);  // beyond the clip
  EXPECT_GT(Outside.R + Outside.G + Outside.B, 740);
  TRGB Tri = Pixel(Ppm, 320, 500);
  EXPECT_GT(Tri.R, 240);
  TRGB Pic = Pixel(Ppm, 150, 650);
  EXPECT_LT(Pic.R + Pic.G + Pic.B, 740);  // the photo is drawn
  EXPECT_EQ(A.Images().Count(), 3);
  // Starts at white and keeps the darkest of the sampled pixels, so the check does not depend on
  // where the picture has its dark parts.
  int GifDark = 765;
  for (int y = 600; y < 700; y += 3)
    for (int x = 500; x < 600; x += 3) {
      TRGB Q = Pixel(Ppm, x, y);
      GifDark = std::min(GifDark, Q.R + Q.G + Q.B);
    }
  EXPECT_LT(GifDark, 600);
  EXPECT_NE(Shell("pdfimages -list " + File).find("jpeg"), std::string::npos);
  // The same search over the box of the large letter. A limit of 100 asks for solid black, which
  // faint edge pixels alone would not reach.
  int Darkest = 765;
  for (int y = 800; y < 920; y += 2)
    for (int x = 600; x < 700; x += 2) {
      TRGB Q = Pixel(Ppm, x, y);
      Darkest = std::min(Darkest, Q.R + Q.G + Q.B);
    }
  EXPECT_LT(Darkest, 100);
  if (!std::getenv("QV_KEEP_PDF")) std::filesystem::remove(File);  // kept to look at when set
}

// Pages recorded through the recording canvas, stored as meta streams and written by qvtool
// (the stream format keeps no link records; links are checked on the canvases above).
TEST_F(PDFAssembler, QvtoolWritesRecordedPagesWithTextAndPictures) {
  // RefCanvasClass is global, so the old value is kept and put back once the recorded pages are
  // saved. The font collection and the recording below rely on the replaced class.
  const THtCanvasClass* OldRef = RefCanvasClass;
  RefCanvasClass = test::TRecImgCanvas::ClassRef();
  std::unique_ptr<THtFontCollection> Fonts(RefCanvasClass->CreateFontCollection());
  THtFont* Serif = Fonts->GetFont(u"Liberation Serif", {}, {}, 18);
  THtFont* Naskh = Fonts->GetFont(u"Noto Naskh Arabic", {}, {}, 24);
  THtTextStyle St;
  St.Color = 0xFF000000;
  THtMetaCanvas C;
  // 210 by 297 mm at 96 dpi matches the 794 by 1123 rectangle that Scene sets up.
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(Scene());
  C.DrawString(u"Erste Seite mit Bildern", TRectF(40, 40, 500, 70), Serif, St, 1, -1);
  THtTextStyle Rtl = St;
  Rtl.RTL = true;
  C.DrawString(u"\u0643\u062A\u0627\u0628", TRectF(40, 80, 300, 120), Naskh, Rtl, 1, -1);
  std::unique_ptr<THtImage> Jpg(THtImage::CreateFromBytes(Fixture("progressive.jpg"), test::TBytesImage::ClassRef()));
  std::unique_ptr<THtImage> Png(THtImage::CreateFromBytes(Fixture("palette.png"), test::TBytesImage::ClassRef()));
  std::unique_ptr<THtImage> Gif(THtImage::CreateFromBytes(Fixture("still.gif"), test::TBytesImage::ClassRef()));
  C.DrawImage(Jpg.get(), TRectF(40, 200, 140, 300), 1);
  C.DrawImage(Png.get(), TRectF(200, 200, 300, 300), 1);
  C.DrawImage(Gif.get(), TRectF(360, 200, 460, 300), 1);
  C.EndScene();
  C.NewPage(coPortrait);
  C.BeginScene(Scene());
  THtBrush Blue(0xFF0000FF);
  C.SaveState();
  C.IntersectClip(TRectF(100, 100, 150, 150));
  C.FillEllipse(&Blue, 50, 50, 200, 200);
  C.RestoreState();
  C.DrawString(u"Zweite Seite", TRectF(40, 300, 500, 330), Serif, St, 1, -1);
  C.EndScene();
  C.EndPaging();
  std::string M1 = TempPath("p1.meta"), M2 = TempPath("p2.meta"), Out = TempPath("rec.pdf");
  // Both pages must exist before MetaPage(0) and MetaPage(1) are dereferenced.
  ASSERT_GE(C.PageCount(), 2);
  WriteFile(M1, test::StreamBytes(*C.MetaPage(0)->Meta));
  WriteFile(M2, test::StreamBytes(*C.MetaPage(1)->Meta));
  RefCanvasClass = OldRef;

  int Rc = -1;
  // The order of the arguments sets the page order; the pixel check below expects the ellipse on
  // page 2.
  std::string Msg = Shell(std::string(QVTOOL_PATH) + " meta " + M1 + " " + M2 + " --pdf " + Out, &Rc);
  ASSERT_EQ(Rc, 0) << Msg;
  std::string Check = Shell("qpdf --check " + Out, &Rc);
  EXPECT_EQ(Rc, 0) << Check;
  EXPECT_NE(Shell("pdfinfo " + Out).find("Pages:           2"), std::string::npos);
  std::string Text = Shell("pdftotext " + Out + " -");
  EXPECT_NE(Text.find("Erste Seite mit Bildern"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Zweite Seite"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\u0643"), std::string::npos) << Text;
  // pdftotext ends each page with a form feed, so two pages give two.
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\f'), 2) << Text;
  std::string Images = Shell("pdfimages -list " + Out);
  EXPECT_EQ(Count(Images, " jpeg "), 2u) << Images;  // the JPEG and the GIF
  std::string Ppm = Shell("pdftoppm -r 96 -f 2 -l 2 " + Out);
  // The ellipse has its centre at (150, 150) and a radius of 100. (125, 125) is inside both it and
  // the clip of 100 to 150; (60, 150) is 90 from the centre, so inside the ellipse, but left of
  // the clip.
  TRGB In = Pixel(Ppm, 125, 125), Cut = Pixel(Ppm, 60, 150);
  EXPECT_LT(In.R, 20);
  EXPECT_GT(In.B, 230);
  EXPECT_GT(Cut.R + Cut.G + Cut.B, 740);  // the ellipse is clipped to the rectangle
  if (!std::getenv("QV_KEEP_PDF"))
    for (const std::string& F : {M1, M2, Out}) std::filesystem::remove(F);
}

// Converts a stored page stream, so reading the format is tested apart from recording it. The
// expected text has quotes and an umlaut to cover escaping and non-ASCII letters.
TEST_F(PDFAssembler, QvtoolWritesARecordedPageAsPDF) {
  std::string Out = TempPath("meta.pdf");
  int Rc = -1;
  std::string Msg = Shell(std::string(QVTOOL_PATH) + " meta " + QV_SOURCE_DIR + "/tests/tools/fixtures/page.meta --pdf " + Out, &Rc);
  ASSERT_EQ(Rc, 0) << Msg;
  std::string Check = Shell("qpdf --check " + Out, &Rc);
  EXPECT_EQ(Rc, 0) << Check;
  EXPECT_NE(Shell("pdftotext " + Out + " -").find("Seite 1 von 1 \"ä\""), std::string::npos);
  std::filesystem::remove(Out);
  // With no input page named, the tool must report failure through its exit code.
  Shell(std::string(QVTOOL_PATH) + " meta --pdf " + Out, &Rc);
  EXPECT_NE(Rc, 0);
}

}  // namespace
