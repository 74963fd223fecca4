// Whole PDF files from the pages of the "PDF" exporter, checked with qpdf and poppler and read
// back by our own reader: structure, embedded subset fonts with widths and ToUnicode maps, the
// text given back, pictures, shadings and links, and the rendered pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "canvas/font_manager.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_test_support.h"
#include "canvas/path.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_export.h"
#include "fonts/opentype_tables.h"
#include "foundation/zip_stream.h"
#include "pdf_document_fixture.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

using namespace qv;

namespace {

// Returns everything the command prints, with the error stream mixed in, and also carries binary
// output such as a rendered picture. When the pipe cannot be opened, the result is empty and Rc is
// left alone, which is why callers start it at -1.
std::string Shell(const std::string& Cmd, int* Rc = nullptr) {
  std::string Out;
  std::FILE* P = popen((Cmd + " 2>&1").c_str(), "r");
  if (!P) return Out;
  std::array<char, 4096> Buf;
  size_t n;
  while ((n = std::fread(Buf.data(), 1, Buf.size(), P)) > 0) Out.append(Buf.data(), n);
  int St = pclose(P);
  // WEXITSTATUS extracts the exit code from the wait status that pclose returns.
  if (Rc) *Rc = WEXITSTATUS(St);
  return Out;
}

// Asks the shell whether it can find the program, without running it.
bool Have(const char* Tool) { return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0; }

TBytes Fixture(const char* Name) {
  return rtl::ReadAllBytes(rtl::UTF8ToUTF16(std::string(QV_SOURCE_DIR) + "/tests/tools/fixtures/" + Name));
}

// The process number separates test programs that run at the same time. Within one process the
// name alone tells files apart.
std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / ("qv_pdf_" + std::to_string(::getpid()) + "_" + Name)).string();
}

void WriteFile(const std::string& Path, const TBytes& B) {
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// Counts occurrences that do not overlap: "aa" is found twice in "aaaa". What must not be empty,
// or the search would never advance.
size_t Count(const std::string& S, const std::string& What) {
  size_t n = 0;
  for (size_t p = S.find(What); p != std::string::npos; p = S.find(What, p + What.size())) ++n;
  return n;
}

// Channels are plain ints from 0 to 255, which leaves -1 free to mark a position outside the
// picture.
struct TRGB {
  int R, G, B;
};

// One pixel of a binary PPM.
TRGB Pixel(const std::string& Ppm, int X, int Y) {
  int W = 0, H = 0, Max = 0, Pos = 0;
  // %n stores how many characters the header took. For "P6", "794 1123" and "255" on separate
  // lines that is 15, and Pos + 1 skips the single line break behind it, so the pixel data starts
  // at byte 16.
  std::sscanf(Ppm.c_str(), "P6 %d %d %d%n", &W, &H, &Max, &Pos);
  // Rows follow one another from the top, three bytes per pixel. In a picture 794 wide, the pixel
  // at X = 2, Y = 1 lies (794 + 2) * 3 = 2388 bytes into the data.
  size_t Off = size_t(Pos + 1) + (size_t(Y) * size_t(W) + size_t(X)) * 3;
  // A header that could not be read leaves W and H at 0, so every position then counts as outside.
  if (X < 0 || Y < 0 || X >= W || Y >= H || Off + 2 >= Ppm.size()) return {-1, -1, -1};
  // The casts matter where char is signed: a channel above 127 would otherwise turn negative.
  return {uint8_t(Ppm[Off]), uint8_t(Ppm[Off + 1]), uint8_t(Ppm[Off + 2])};
}

// The darkest pixel (R + G + B) of a rectangle, sampled every Step pixels.
int Darkest(const std::string& Ppm, int X0, int Y0, int X1, int Y1, int Step) {
  // 765 is 3 * 255, pure white, and also the result when the rectangle contains no sample. X1 and
  // Y1 are exclusive.
  int D = 765;
  for (int y = Y0; y < Y1; y += Step)
    for (int x = X0; x < X1; x += Step) {
      TRGB Q = Pixel(Ppm, x, y);
      D = std::min(D, Q.R + Q.G + Q.B);
    }
  return D;
}

// The tests check their files with outside programs. GTEST_SKIP in SetUp keeps the test body from
// running when one of them is missing.
class PDFExport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* T : {"qpdf", "pdftotext", "pdffonts", "pdfinfo", "pdftoppm"})
      if (!Have(T)) GTEST_SKIP() << T << " is not installed";
  }
};

// 794 x 1123 pixels are an A4 page at 96 dpi.
THtCanvasScene Scene() {
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  return S;
}

TEST_F(PDFExport, AMultiPageDrawingGivesASoundFileWithItsTextAndPixels) {
  qv::TPDFExportDocument A;
  THtTextStyle St;
  St.Color = 0xFF000000;

  // 210.08 mm * 96 / 25.4 gives 794 pixels and 297.12 mm gives 1123. Drawing coordinates therefore
  // match pixel positions in the 96 dpi rendering examined below.
  THtPDFCanvas* C = A.AddPage(210.08, 297.12).PDFCanvas.get();
  C->BeginScene(Scene());
  THtFont* Serif = A.FontCollection().GetFont(u"Liberation Serif", {}, {}, 20);
  THtFont* Sans = A.FontCollection().GetFont(u"Liberation Sans", THtFontStyles{hfsBold}, {}, 16);
  THtFont* Naskh = A.FontCollection().GetFont(u"Noto Naskh Arabic", {}, {}, 24);
  // A substituted face would spoil the later checks of font names and letters, so the test stops
  // here if the Arabic font is not the one asked for.
  ASSERT_EQ(Naskh->Family(), u"Noto Naskh Arabic");
  C->DrawString(u"Grüße aus Köln", TRectF(40, 40, 400, 70), Serif, St, 1, -1);
  // Parentheses and the backslash are special in PDF strings; the text must come back from the
  // file unchanged.
  C->DrawString(u"Fett und (Klammern) \\ fertig", TRectF(40, 80, 400, 100), Sans, St, 1, -1);
  THtTextStyle Rtl = St;
  Rtl.RTL = true;
  C->DrawString(u"سلام", TRectF(40, 120, 400, 160), Naskh, Rtl, 1, -1);
  THtBrush Red(0xFFFF0000);
  C->FillRectangle(&Red, 100, 300, 100, 100);
  // At 90 degrees the colours run from left to right, blue at x = 300 and yellow at x = 500. The
  // pixel checks rely on that direction.
  THtBrush Grad(TRectF(300, 300, 500, 400), 0xFF0000FF, 0xFFFFFF00, 90, TRectF(300, 300, 500, 400));
  Grad.Kind = hbGradient;
  Grad.SetGradientColors({0, 1}, {0xFF0000FF, 0xFFFFFF00});
  // The clip has to end with RestoreState: the ellipse and the triangle below lie outside it and
  // would not be drawn.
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
  // The test keeps ownership of the pictures and hands out bare pointers; they live until after
  // WritePDF.
  std::unique_ptr<THtImage> Jpeg(THtImage::CreateFromBytes(Fixture("progressive.jpg"), THtImagePDF::ClassRef()));
  std::unique_ptr<THtImage> Png(THtImage::CreateFromBytes(Fixture("alpha.png"), THtImagePDF::ClassRef()));
  C->DrawImage(Jpeg.get(), TRectF(100, 600, 200, 700), 1);
  C->DrawImage(Png.get(), TRectF(300, 600, 400, 700), 1);
  // GIF goes through the registered converter and reaches the page as JPEG.
  std::unique_ptr<THtImage> Gif(THtImage::CreateFromBytes(Fixture("still.gif"), THtImagePDF::ClassRef()));
  C->DrawImage(Gif.get(), TRectF(500, 600, 600, 700), 1);
  C->DrawLink(TRectF(40, 40, 400, 70), u"https://example.org/(a)", false);
  // This target must leave no link behind. Further down the file is searched for the word itself
  // as well as for the number of links.
  C->DrawLink(TRectF(40, 80, 400, 100), u"javascript:alert(1)", false);
  // An accented letter is a composite glyph: its parts must stay in the subset.
  THtFont* Big = A.FontCollection().GetFont(u"Liberation Serif", {}, {}, 100);
  C->DrawString(u"\u00FC", TRectF(600, 800, 700, 920), Big, St, 1, -1);
  C->EndScene();

  // The second page reuses the Serif font of the first. The file must still list three fonts, not
  // one per page.
  THtPDFCanvas* C2 = A.AddPage(210.08, 297.12).PDFCanvas.get();
  C2->BeginScene(Scene());
  C2->DrawString(u"Zweite Seite", TRectF(40, 40, 400, 70), Serif, St, 1, -1);
  C2->EndScene();

  rtl::TBytesStream Out;
  A.WritePDF(Out);
  std::string File = TempPath("doc.pdf");
  TBytes Bytes = Out.Bytes();
  WriteFile(File, Bytes);

  int Rc = -1;
  std::string Check = Shell("qpdf --check " + File, &Rc);
  EXPECT_EQ(Rc, 0) << Check;
  // The exit code alone does not show that the streams were looked at, so qpdf's own sentence is
  // checked too.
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
  // The plus sign ends the tag that marks a subset font. The blank behind each name ends the
  // column, so "+LiberationSerif " does not match a styled variant of the family.
  for (const char* N : {"+LiberationSerif ", "+LiberationSans,Bold ", "+NotoNaskhArabic "})
    EXPECT_NE(Fonts.find(N), std::string::npos) << Fonts;
  EXPECT_EQ(std::count(Fonts.begin(), Fonts.end(), '\n'), 5) << Fonts;  // two header lines, three fonts
  // The three "yes" stand for embedded, subset and with a ToUnicode map.
  EXPECT_NE(Fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << Fonts;

  // One link (the script URL was dropped), its URI escaped in the literal string.
  std::string Raw(Bytes.begin(), Bytes.end());
  // grep -c counts lines, not matches. The backslash keeps the blank inside the pattern when the
  // shell splits the command.
  EXPECT_EQ(Shell("grep -c /Subtype\\ /Link " + File), "1\n");
  EXPECT_NE(Raw.find("/URI (https://example.org/\\(a\\))"), std::string::npos);
  EXPECT_EQ(Raw.find("javascript"), std::string::npos);

  // Without a name for the output, pdftoppm writes the picture to standard output, which is how it
  // arrives in the string.
  std::string Ppm = Shell("pdftoppm -r 96 -f 1 -l 1 " + File);
  // The centre of the red square, which covers 100 to 200 across and 300 to 400 down. The limits
  // leave room for rounding of colours.
  TRGB Fill = Pixel(Ppm, 150, 350);
  EXPECT_GT(Fill.R, 240);
  EXPECT_LT(Fill.G, 20);
  // Both points lie 5 pixels inside the ends of a 200 pixel gradient, so the colour is only 2.5
  // per cent away from the pure stop.
  TRGB GL = Pixel(Ppm, 305, 350), GR = Pixel(Ppm, 495, 350);
  EXPECT_GT(GL.B, 200);   // blue end
  EXPECT_LT(GL.R, 60);
  EXPECT_GT(GR.R, 200);   // yellow end
  EXPECT_LT(GR.B, 60);
  TRGB Outside = Pixel(Ppm, 550, 350);  // beyond the clip
  EXPECT_GT(Outside.R + Outside.G + Outside.B, 740);
  // At x = 320 the triangle reaches from y = 460 to y = 540, so this point is well inside it.
  TRGB Tri = Pixel(Ppm, 320, 500);
  EXPECT_GT(Tri.R, 240);
  TRGB Pic = Pixel(Ppm, 150, 650);
  EXPECT_LT(Pic.R + Pic.G + Pic.B, 740);  // the photo is drawn
  EXPECT_EQ(A.Images().Count(), 3);
  EXPECT_LT(Darkest(Ppm, 500, 600, 600, 700, 3), 600);
  EXPECT_NE(Shell("pdfimages -list " + File).find("jpeg"), std::string::npos);
  // The large letter is the only thing drawn in this rectangle. Had its outline been lost from the
  // subset, every sample would stay white at 765.
  EXPECT_LT(Darkest(Ppm, 600, 800, 700, 920, 2), 100);
  if (!std::getenv("QV_KEEP_PDF")) std::filesystem::remove(File);  // kept to look at when set
}

// Pages recorded through the recording canvas, stored as meta streams and written by qvtool
// (the stream format keeps no link records; links are checked on the canvases above).
TEST_F(PDFExport, QvtoolWritesRecordedPagesWithTextAndPictures) {
  // RefCanvasClass is global. It is switched before the font collection is created from it, and
  // put back once the recorded pages are on disk.
  const THtCanvasClass* OldRef = RefCanvasClass;
  RefCanvasClass = test::TRecImgCanvas::ClassRef();
  std::unique_ptr<THtFontCollection> Fonts(RefCanvasClass->CreateFontCollection());
  THtFont* Serif = Fonts->GetFont(u"Liberation Serif", {}, {}, 18);
  THtFont* Naskh = Fonts->GetFont(u"Noto Naskh Arabic", {}, {}, 24);
  THtTextStyle St;
  St.Color = 0xFF000000;
  THtMetaCanvas C;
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
  // The ellipse has its centre at (150, 150) and a radius of 100, while the clip leaves only the
  // square from 100 to 150. The two pixels read later depend on both shapes.
  C.IntersectClip(TRectF(100, 100, 150, 150));
  C.FillEllipse(&Blue, 50, 50, 200, 200);
  C.RestoreState();
  C.DrawString(u"Zweite Seite", TRectF(40, 300, 500, 330), Serif, St, 1, -1);
  C.EndScene();
  C.EndPaging();
  std::string M1 = TempPath("p1.meta"), M2 = TempPath("p2.meta"), Out = TempPath("rec.pdf");
  // MetaPage(1) is used below, so there must be two recorded pages.
  ASSERT_GE(C.PageCount(), 2);
  WriteFile(M1, test::StreamBytes(*C.MetaPage(0)->Meta));
  WriteFile(M2, test::StreamBytes(*C.MetaPage(1)->Meta));
  RefCanvasClass = OldRef;

  int Rc = -1;
  // The order of the arguments is the order of the pages: M2 becomes page 2, which is the one
  // rendered further down.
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
  // The blanks around the word match the encoding column of the list. The palette PNG must not
  // appear there as JPEG.
  EXPECT_EQ(Count(Images, " jpeg "), 2u) << Images;  // the JPEG and the GIF
  std::string Ppm = Shell("pdftoppm -r 96 -f 2 -l 2 " + Out);
  // (125, 125) lies in the clip and in the ellipse, so it is blue. (60, 150) is 90 pixels from the
  // centre, inside the ellipse but left of the clip, so it must stay white.
  TRGB In = Pixel(Ppm, 125, 125), Cut = Pixel(Ppm, 60, 150);
  EXPECT_LT(In.R, 20);
  EXPECT_GT(In.B, 230);
  EXPECT_GT(Cut.R + Cut.G + Cut.B, 740);  // the ellipse is clipped to the rectangle
  if (!std::getenv("QV_KEEP_PDF"))
    for (const std::string& F : {M1, M2, Out}) std::filesystem::remove(F);
}

TEST_F(PDFExport, QvtoolWritesARecordedPageAsPDF) {
  std::string Out = TempPath("meta.pdf");
  int Rc = -1;
  std::string Msg = Shell(std::string(QVTOOL_PATH) + " meta " + QV_SOURCE_DIR + "/tests/tools/fixtures/page.meta --pdf " + Out, &Rc);
  ASSERT_EQ(Rc, 0) << Msg;
  std::string Check = Shell("qpdf --check " + Out, &Rc);
  EXPECT_EQ(Rc, 0) << Check;
  EXPECT_NE(Shell("pdftotext " + Out + " -").find("Seite 1 von 1 \"ä\""), std::string::npos);
  std::filesystem::remove(Out);
  // Without an input file the tool must report failure through its exit code.
  Shell(std::string(QVTOOL_PATH) + " meta --pdf " + Out, &Rc);
  EXPECT_NE(Rc, 0);
}

}  // namespace

namespace {

// The dictionary text of object Id (dictionaries are written uncompressed).
std::string Object(const std::string& Raw, int Id) {
  // The leading line break belongs to the search: without it, "1 0 obj" would also be found at the
  // end of "11 0 obj". An object that does not exist gives an empty string.
  std::string Head = "\n" + std::to_string(Id) + " 0 obj\n";
  size_t p = Raw.find(Head);
  if (p == std::string::npos) return {};
  size_t e = Raw.find("endobj", p);
  return Raw.substr(p + Head.size(), e - p - Head.size());
}

// The number after Key in Text ("/Key 12 0 R" gives 12), -1 without.
int RefAfter(const std::string& Text, const std::string& Key) {
  // The blank behind Key makes it match whole names only, and + 1 steps over it to the first
  // digit. atoi stops at the next blank. Only the first occurrence is looked at.
  size_t p = Text.find(Key + " ");
  return p == std::string::npos ? -1 : std::atoi(Text.c_str() + p + Key.size() + 1);
}

std::string FileText(const TBytes& B) { return std::string(B.begin(), B.end()); }

// The file decompressed by qpdf (streams in the clear, one object per line group).
std::string Uncompressed(const std::string& File) {
  // The rewritten file lies next to the original and is removed before returning. File itself
  // stays for the caller to delete.
  std::string Out = File + ".qdf";
  Shell("qpdf --qdf --object-streams=disable " + File + " " + Out);
  std::string S = FileText(rtl::ReadAllBytes(rtl::UTF8ToUTF16(Out)));
  std::filesystem::remove(Out);
  return S;
}

TEST(PDFExportNames, BaseFontNames) {
  // The rows cover the rules for names: known families get a short name whatever their case,
  // blanks are dropped from the others, styles follow a comma with Bold before Italic, and a
  // family of blanks alone becomes "Font".
  struct {
    const char16_t* Family;
    THtFontStyles Style;
    const char16_t* Name;
  } Cases[] = {
      {u"Times New Roman", THtFontStyles{hfsBold, hfsItalic}, u"Times,BoldItalic"},
      {u"Open Sans", {}, u"OpenSans"},
      {u"courier NEW", THtFontStyles{hfsItalic}, u"Courier,Italic"},
      {u"Arial", THtFontStyles{hfsBold}, u"Helvetica,Bold"},
      {u"Noto Sans CJK JP", THtFontStyles{hfsBold}, u"NotoSansCJKJP,Bold"},
      {u"  ", {}, u"Font"},
  };
  for (const auto& C : Cases) EXPECT_EQ(PDFBaseFontName(C.Family, C.Style), C.Name) << rtl::UTF16ToUTF8(C.Family);
}

// Pages recorded on the recording canvas and handed to the registered exporter, as the print
// preview and the front door do.
class PDFExportPages : public PDFExport {
 protected:
  void SetUp() override {
    PDFExport::SetUp();
    // A skip in the base class only returns from its own SetUp. Without this check the global
    // class would be switched although the test does not run.
    if (IsSkipped()) return;
    OldRef = RefCanvasClass;
    RefCanvasClass = test::TRecImgCanvas::ClassRef();
    Fonts.reset(RefCanvasClass->CreateFontCollection());
  }
  void TearDown() override {
    // TearDown also runs after a skip. OldRef is still null then, and the global must be left as
    // it was.
    if (OldRef) RefCanvasClass = OldRef;
  }
  // Exports the pages of C at W x H pixels and returns the file's path.
  std::string Export(THtMetaCanvas& C, int32_t W, int32_t H, const std::string& Name, TBytes* Bytes = nullptr) {
    THtPDFExport E;
    EXPECT_EQ(E.FileFormat(), u"PDF");
    E.BeginDocument();
    for (int32_t i = 0; i < C.PageCount(); ++i) EXPECT_TRUE(E.RenderPage(C.MetaPage(i)->Meta, W, H));
    E.EndDocument();
    // Page() is the index of the last page rendered, counted from 0: two pages give 1.
    EXPECT_EQ(E.Page(), C.PageCount() - 1);
    rtl::TBytesStream S;
    E.SavetoStream(S);
    // Saving must not change the document, so two saves are compared byte for byte.
    rtl::TBytesStream Again;
    E.SavetoStream(Again);
    EXPECT_EQ(S.Bytes(), Again.Bytes()) << "a second save writes the same file";
    std::string File = TempPath(Name);
    WriteFile(File, S.Bytes());
    if (Bytes) *Bytes = S.Bytes();
    int Rc = -1;
    std::string Check = Shell("qpdf --check " + File, &Rc);
    EXPECT_EQ(Rc, 0) << Check;
    return File;
  }
  THtCanvasScene PageScene(int32_t W, int32_t H) {
    THtCanvasScene S;
    S.Init(TRect(0, 0, W, H), nullptr);
    return S;
  }
  const THtCanvasClass* OldRef = nullptr;
  // Owns the fonts that the tests use through bare pointers. As a member it outlives the recording
  // canvas, which is local to each test.
  std::unique_ptr<THtFontCollection> Fonts;
};

TEST_F(PDFExportPages, TwoPagesGiveMediaBoxCountWidthsAndNoShadingOrLinks) {
  THtFont* Sans = Fonts->GetFont(u"Liberation Sans", {}, {}, 20);
  THtTextStyle St;
  St.Color = 0xFF000000;
  THtMetaCanvas C;
  C.BeginPaging(212, 318, 96, coPortrait);
  for (const char16_t* T : {u"cag", u"Seite zwei"}) {
    // BeginPaging has already opened the first page, so NewPage is called only before the second
    // text, recognised by its first letter.
    if (T[0] != u'c') C.NewPage(coPortrait);
    C.BeginScene(PageScene(800, 1200));
    C.DrawString(T, TRectF(40, 40, 700, 80), Sans, St, 1, -1);
    C.EndScene();
  }
  C.EndPaging();
  ASSERT_EQ(C.PageCount(), 2);
  TBytes B;
  std::string File = Export(C, 800, 1200, "two.pdf", &B);
  std::string Raw = FileText(B);

  // 800 x 1200 pixels at 96 dpi are 600 x 900 points, a factor of 0.75. The box follows the pixel
  // size given to the exporter, not the 212 mm of BeginPaging, which would come to about 601
  // points.
  EXPECT_EQ(Count(Raw, "/MediaBox [0 0 600 900 ]"), 2u) << Raw.substr(0, 2000);
  EXPECT_NE(Raw.find("/Type /Pages /Count 2 "), std::string::npos);
  // Number 0 is reserved for the head of the free list in the cross-reference table, so no object
  // may carry it.
  EXPECT_EQ(Raw.find(" 0 0 obj"), std::string::npos);
  // Searching backwards from position 0 can only match at the start, so this tests a prefix.
  EXPECT_EQ(Object(Raw, 1).rfind("<</Type /Catalog", 0), 0u);
  // Every number from 1 to the trailer's Size - 1 is an object of the file.
  int Size = RefAfter(Raw, "/Size");
  ASSERT_GT(Size, 6);
  for (int Id = 1; Id < Size; ++Id) EXPECT_FALSE(Object(Raw, Id).empty()) << Id;
  EXPECT_EQ(Raw.find("/Shading"), std::string::npos);
  EXPECT_EQ(Count(Raw, "/Annots []"), 2u);
  EXPECT_EQ(Count(Raw, "/ProcSet [/PDF /Text /ImageC]"), 2u);

  // The widths run from the lowest to the highest glyph drawn, the glyphs between included.
  std::string Font = Raw.substr(Raw.find("/Subtype /CIDFontType2"));
  // Cuts the text down to this one font object; otherwise a match for the widths could come from
  // elsewhere in the file.
  Font = Font.substr(0, Font.find("endobj"));
  TOTFFont OTF;
  OTF.LoadFromBytes(rtl::ReadAllBytes(u"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
  // The start values lie at the far ends, so the first glyph replaces them. The glyph numbers come
  // from the same layout function the exporter offers, applied to the installed font.
  int32_t Lo = 65535, Hi = 0;
  for (const char16_t* T : {u"cag", u"Seite zwei"})
    for (uint16_t g : LayoutPDFGlyphRun(OTF, T, 20, false).Glyphs) Lo = std::min<int32_t>(Lo, g), Hi = std::max<int32_t>(Hi, g);
  ASSERT_LT(Lo, Hi);
  std::string W = "/W [" + std::to_string(Lo) + " [";
  // Widths are in thousandths of the em, with the fraction cut off: an advance of 1139 in a font
  // of 2048 units gives 1139000 / 2048 = 556. The expected text must match the file's blanks
  // exactly, including the one after the last number.
  for (int32_t g = Lo; g <= Hi; ++g) W += std::to_string(int64_t(OTF.GlyphAdvance(g)) * 1000 / OTF.UnitsPerEm()) + " ";
  W += "]]";
  EXPECT_NE(Font.find(W), std::string::npos) << Font << "\nexpected " << W;
  EXPECT_NE(Font.find("/CIDSystemInfo 3 0 R"), std::string::npos) << Font;

  // Our own reader reads the text back.
  int Rc = -1;
  std::string Text = Shell(std::string(QVTOOL_PATH) + " convert " + File + " --text", &Rc);
  EXPECT_EQ(Rc, 0) << Text;
  EXPECT_NE(Text.find("cag"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Seite zwei"), std::string::npos) << Text;
  std::filesystem::remove(File);
}

// Every Flate stream of the file is the fastest-level zlib stream of its data, as the PDF objects
// write theirs; data of at most 128 bytes stays as it is.
TEST_F(PDFExportPages, StreamsAreCompressedAtTheFastestLevel) {
  THtFont* Sans = Fonts->GetFont(u"Liberation Sans", {}, {}, 12);
  THtTextStyle St;
  St.Color = 0xFF000000;
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(PageScene(794, 1123));
  // Twenty lines make the page content long enough to pass the 128 byte limit below which data is
  // stored uncompressed.
  for (int i = 0; i < 20; ++i) {
    const float Y = 40 + 20.f * float(i);
    C.DrawString(u"Zeile " + rtl::IntToStr(int64_t(i)) + u" mit etwas Text", TRectF(40, Y, 700, Y + 18), Sans, St, 1, -1);
  }
  C.EndScene();
  C.EndPaging();
  TBytes B;
  std::string File = Export(C, 794, 1123, "level.pdf", &B);
  std::string Raw = FileText(B);
  size_t Flate = 0;
  // Walks through the raw file from one /Length to the next and takes out the stream that belongs
  // to it, without parsing the PDF.
  for (size_t p = Raw.find("/Length "); p != std::string::npos; p = Raw.find("/Length ", p + 1)) {
    size_t Head = Raw.rfind("<<", p);
    size_t Data = Raw.find(">>\nstream\n", p);
    // If the object ends before a stream begins, this /Length belongs to no stream, and the one
    // found would be another object's.
    if (Data == std::string::npos || Raw.find("endobj", p) < Data) continue;
    // 8 is the length of "/Length ". Below, 10 is the length of ">>" and "stream" with their two
    // line breaks, so Data + 10 is the first byte of the stream.
    size_t Len = size_t(std::atol(Raw.c_str() + p + 8));
    ASSERT_LE(Data + 10 + Len, Raw.size());
    TBytes Stored(B.begin() + std::ptrdiff_t(Data + 10), B.begin() + std::ptrdiff_t(Data + 10 + Len));
    // The filter is looked for only between the start of the dictionary and /Length, so it has to
    // be written ahead of /Length to be seen.
    if (Raw.substr(Head, p - Head).find("/Filter /FlateDecode") == std::string::npos) {
      // Pictures are stored with their own filter; everything else unfiltered is short.
      if (Raw.substr(Head, p - Head).find("/Filter") == std::string::npos) {
        EXPECT_LE(Len, 128u);
      }
      continue;
    }
    TBytes Inflated, Again;
    THtZIP::ZDecompress(Stored, Inflated);
    // The counterpart of the limit above: whatever was compressed must have been longer than 128
    // bytes.
    EXPECT_GT(Inflated.size(), 128u);
    // Compressing the inflated data again at the fastest level must give the stored bytes exactly.
    // A stream written at another level would inflate correctly and still fail here.
    THtZIP::ZCompress(Inflated, Again, true);
    EXPECT_EQ(Stored, Again) << "stream at " << Data;
    ++Flate;
  }
  EXPECT_GE(Flate, 3u) << "the page's content, the font program and its ToUnicode map";
  std::filesystem::remove(File);
}

TEST_F(PDFExportPages, StandardFamiliesAreEmbeddedUnderShortNames) {
  THtFont* Times = Fonts->GetFont(u"Times New Roman", THtFontStyles{hfsBold, hfsItalic}, {}, 20);
  THtFont* Open = Fonts->GetFont(u"Open Sans", {}, {}, 20);
  THtTextStyle St;
  St.Color = 0xFF000000;
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(PageScene(794, 1123));
  C.DrawString(u"Kursiv und fett", TRectF(40, 40, 700, 80), Times, St, 1, -1);
  C.DrawString(u"Offen", TRectF(40, 100, 700, 140), Open, St, 1, -1);
  C.EndScene();
  C.EndPaging();
  TBytes B;
  std::string File = Export(C, 794, 1123, "std.pdf", &B);
  // From here on, Fonts is the output of pdffonts and hides the fixture's font collection.
  std::string Fonts = Shell("pdffonts " + File);
  EXPECT_NE(Fonts.find("+Times,BoldItalic "), std::string::npos) << Fonts;
  EXPECT_NE(Fonts.find("+OpenSans "), std::string::npos) << Fonts;
  EXPECT_EQ(Count(Fonts, "CID TrueType      Identity-H       yes yes yes"), 2u) << Fonts;
  // One embedded font program for each of the two families.
  EXPECT_EQ(Count(FileText(B), "/FontFile2 "), 2u);
  std::string Text = Shell("pdftotext " + File + " -");
  EXPECT_NE(Text.find("Kursiv und fett"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Offen"), std::string::npos) << Text;
  std::filesystem::remove(File);
}

TEST_F(PDFExportPages, ManyGlyphsGiveToUnicodeBlocksOfAtMostAHundred) {
  THtFont* Sans = Fonts->GetFont(u"Liberation Sans", {}, {}, 14);
  THtTextStyle St;
  St.Color = 0xFF000000;
  // 94 ASCII characters, 64 accented Latin and 64 Cyrillic ones make 222 in all.
  String All;
  for (char16_t c = u'!'; c <= u'~'; ++c) All += c;
  for (char16_t c = 0x00C0; c <= 0x00FF; ++c) All += c;
  for (char16_t c = 0x0410; c <= 0x044F; ++c) All += c;  // Cyrillic
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(PageScene(794, 1123));
  for (size_t i = 0; i < All.size(); i += 40)
    C.DrawString(All.substr(i, 40), TRectF(20, 20 + float(i), 780, 40 + float(i)), Sans, St, 1, -1);
  C.EndScene();
  C.EndPaging();
  std::string File = Export(C, 794, 1123, "cmap.pdf");
  // The maps are compressed in the file, so their text can be searched only in the decompressed
  // copy.
  std::string Q = Uncompressed(File);
  size_t Blocks = 0, Entries = 0;
  for (size_t p = Q.find(" beginbfchar"); p != std::string::npos; p = Q.find(" beginbfchar", p + 1)) {
    // The number of entries stands at the start of the same line, so the search goes back to the
    // line break before the operator.
    size_t s = Q.rfind('\n', p) + 1;
    int n = std::atoi(Q.c_str() + s);
    // A CMap allows at most 100 entries in one bfchar block, so a longer map has to be split.
    EXPECT_LE(n, 100);
    EXPECT_GT(n, 0);
    Entries += size_t(n);
    ++Blocks;
  }
  EXPECT_GE(Entries, All.size() - 4);  // every glyph drawn (a few characters may share one)
  // This follows from the numbers: at least 218 entries in blocks of up to 100 need three of them.
  EXPECT_GE(Blocks, 3u);
  std::string Text = Shell("pdftotext " + File + " -");
  for (const char* Probe : {"ÀÁÂ", "ГДЕЖ", "эюя", "{|}~"}) EXPECT_NE(Text.find(Probe), std::string::npos) << Text;
  std::filesystem::remove(File);
}

TEST_F(PDFExportPages, EveryStopOfAGradientIsDrawn) {
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(PageScene(794, 1123));
  THtBrush Grad(TRectF(100, 100, 700, 200), 0xFFFF0000, 0xFF0000FF, 90, TRectF(100, 100, 700, 200));
  Grad.Kind = hbGradient;
  Grad.SetGradientColors({0, 0.5f, 1}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  C.FillRectangle(&Grad, 100, 100, 600, 100);
  C.EndScene();
  C.EndPaging();
  TBytes B;
  std::string File = Export(C, 794, 1123, "grad.pdf", &B);
  EXPECT_NE(FileText(B).find("/Shading "), std::string::npos);
  std::string Ppm = Shell("pdftoppm -r 96 -f 1 -l 1 " + File);
  // The gradient runs from 100 to 700, so x = 400 is exactly at the stop of 0.5. Were only the
  // first and last colours used, purple would appear there instead of green.
  TRGB L = Pixel(Ppm, 105, 150), M = Pixel(Ppm, 400, 150), R = Pixel(Ppm, 695, 150);
  EXPECT_GT(L.R, 200);
  EXPECT_LT(L.G + L.B, 60);
  EXPECT_GT(M.G, 200) << M.R << " " << M.G << " " << M.B;  // the middle stop
  EXPECT_LT(M.R + M.B, 60);
  EXPECT_GT(R.B, 200);
  EXPECT_LT(R.R + R.G, 60);
  std::filesystem::remove(File);
}

TEST_F(PDFExportPages, PNGWithAlphaStaysLosslessWithASoftMask) {
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(PageScene(794, 1123));
  std::unique_ptr<THtImage> Png(THtImage::CreateFromBytes(Fixture("alpha.png"), test::TBytesImage::ClassRef()));
  C.DrawImage(Png.get(), TRectF(100, 100, 300, 300), 1);
  C.EndScene();
  C.EndPaging();
  TBytes B;
  std::string File = Export(C, 794, 1123, "png.pdf", &B);
  std::string Raw = FileText(B);
  // DCTDecode is the JPEG filter; its absence from the whole file shows that the picture was not
  // converted to a lossy format.
  EXPECT_EQ(Raw.find("/DCTDecode"), std::string::npos);
  // RefAfter gives -1 when the key is missing, which the assertion catches before the number is
  // used to look up the mask. The mask itself must be a grey picture.
  int Mask = RefAfter(Raw, "/SMask");
  ASSERT_GT(Mask, 0);
  EXPECT_NE(Object(Raw, Mask).find("/ColorSpace /DeviceGray"), std::string::npos);
  std::string Images = Shell("pdfimages -list " + File);
  EXPECT_NE(Images.find("smask"), std::string::npos) << Images;
  EXPECT_EQ(Images.find("jpeg"), std::string::npos) << Images;
  std::filesystem::remove(File);
}

TEST_F(PDFExportPages, LinksBecomeURIOrGoToActions) {
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  C.BeginScene(PageScene(794, 1123));
  // The anchor for this link is drawn only on the next page, so the target cannot be settled until
  // all pages are known.
  C.DrawLink(TRectF(40, 40, 200, 60), u"#ziel", false);
  C.DrawLink(TRectF(40, 80, 200, 100), u"#fehlt", false);
  C.DrawLink(TRectF(40, 120, 200, 140), u"https://example.org/a b", false);
  C.DrawLink(TRectF(40, 160, 200, 180), u"javascript:alert(1)", false);
  C.DrawLink(TRectF(40, 200, 200, 220), u"file:///etc/passwd", false);
  C.EndScene();
  C.NewPage(coPortrait);
  C.BeginScene(PageScene(794, 1123));
  // The last argument, true, makes this an anchor with the name "ziel" rather than a link.
  C.DrawLink(TRectF(40, 400, 200, 420), u"ziel", true);
  C.EndScene();
  C.EndPaging();
  TBytes B;
  std::string File = Export(C, 794, 1123, "links.pdf", &B);
  std::string Raw = FileText(B);
  // Of the five links, the one to "#ziel" and the https address remain; the script and the file
  // address are dropped as well.
  EXPECT_EQ(Count(Raw, "/Subtype /Link"), 2u);  // "#fehlt" has no anchor: the link is dropped
  EXPECT_EQ(Raw.find("javascript"), std::string::npos);
  EXPECT_EQ(Raw.find("passwd"), std::string::npos);
  // The blank in the address must be written as %20.
  EXPECT_NE(Raw.find("/S /URI /URI (https://example.org/a%20b)"), std::string::npos);
  // The GoTo action leads to the second page, at the anchor's top (1123 - 400 px in points).
  std::string Kids = Raw.substr(Raw.find("/Kids [") + 7);
  // Kids lists references such as "5 0 R 9 0 R": the text behind the first "R " starts with the
  // object number of the second page.
  int Second = std::atoi(Kids.c_str() + Kids.find("R ") + 2);
  // PDF measures upwards from the bottom of the page, so the height is (1123 - 400) * 0.75 =
  // 542.25 points.
  EXPECT_NE(Raw.find("/S /GoTo /D [" + std::to_string(Second) + " 0 R /XYZ 0 542.25 null]"), std::string::npos)
      << Raw.substr(0, 3000);
  EXPECT_EQ(Count(Raw, "/S /GoTo"), 1u);
  EXPECT_EQ(Count(Raw, "/Border [0 0 0]"), 2u);  // links draw nothing, as on the screen
  std::filesystem::remove(File);
}

// The front door's PDF goes through the registered exporter: links within the document lead to
// their page and our reader reads the text back.
// Writes Doc to Html and renders it to Out with qvtool, which must succeed with a file qpdf finds
// sound.
::testing::AssertionResult RenderHTMLToPDF(const std::string& Html, const std::string& Out, const std::string& Doc) {
  WriteFile(Html, TBytes(Doc.begin(), Doc.end()));
  int Rc = -1;
  std::string Msg = Shell(std::string(QVTOOL_PATH) + " render " + Html + " --pdf " + Out, &Rc);
  if (Rc != 0) return ::testing::AssertionFailure() << "qvtool render: " << Msg;
  std::string Check = Shell("qpdf --check " + Out, &Rc);
  if (Rc != 0) return ::testing::AssertionFailure() << "qpdf --check: " << Check;
  return ::testing::AssertionSuccess();
}

TEST_F(PDFExport, RenderToPDFWritesThroughTheRegisteredExporter) {
  std::string Html = TempPath("links.html"), Out = TempPath("links.pdf");
  // The block of 2500 pixels pushes the anchor off the first page, so the link has to lead to a
  // different page from its own.
  ASSERT_TRUE(RenderHTMLToPDF(Html, Out,
                              "<html><body><p><a href=\"#ende\">Zum Ende</a> <a href=\"https://example.org/\">Netz</a></p>"
                              "<div style=\"height:2500px\"></div><p id=\"ende\">Das Ende</p></body></html>"));
  int Rc = -1;
  std::string Raw = FileText(rtl::ReadAllBytes(rtl::UTF8ToUTF16(Out)));
  EXPECT_NE(Raw.find("/S /URI /URI (https://example.org/)"), std::string::npos);
  size_t G = Raw.find("/S /GoTo /D [");
  ASSERT_NE(G, std::string::npos);
  std::string Kids = Raw.substr(Raw.find("/Kids [") + 7);
  int First = std::atoi(Kids.c_str());
  // 13 is the length of "/S /GoTo /D [", so atoi reads the object number of the target page. It is
  // compared with the first entry of Kids.
  EXPECT_NE(std::atoi(Raw.c_str() + G + 13), First) << "the anchor is on a later page";
  std::string Text = Shell(std::string(QVTOOL_PATH) + " convert " + Out + " --text", &Rc);
  EXPECT_EQ(Rc, 0);
  EXPECT_NE(Text.find("Zum Ende"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Das Ende"), std::string::npos) << Text;
  std::filesystem::remove(Html);
  std::filesystem::remove(Out);
}

// Random recorded pages (text in several fonts, fills, gradients, links and anchors) exported and
// read back by our own reader: the page count and every word come back, and qpdf finds no fault.
TEST_F(PDFExportPages, RandomPagesRoundTripThroughOurReader) {
  // The fixed seed makes every run of the same build draw the same pages, so a failure can be
  // repeated.
  std::mt19937 Rng(20261229);
  THtFont* Faces[] = {Fonts->GetFont(u"Liberation Sans", {}, {}, 16),
                      Fonts->GetFont(u"Liberation Serif", THtFontStyles{hfsItalic}, {}, 22),
                      Fonts->GetFont(u"Liberation Mono", THtFontStyles{hfsBold}, {}, 12)};
  const char16_t* Words[] = {u"Apfel", u"Birne", u"Kirsche", u"Zwetschge", u"Quitte", u"Holunder", u"Mirabelle"};
  THtTextStyle St;
  St.Color = 0xFF000000;
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  const int PageCount = 6;
  std::vector<String> Expected;
  for (int p = 0; p < PageCount; ++p) {
    if (p) C.NewPage(coPortrait);
    C.BeginScene(PageScene(794, 1123));
    // Between 3 and 10 lines. With 60 pixels from line to line, the last one ends at 620 at most
    // and stays on the page.
    int Lines = 3 + int(Rng() % 8);
    for (int l = 0; l < Lines; ++l) {
      float y = 40 + l * 60.0f;
      if (Rng() % 3 == 0) {
        THtBrush G(TRectF(40, y, 700, y + 40), 0xFFFFE0E0, 0xFFE0E0FF, 90, TRectF(40, y, 700, y + 40));
        G.Kind = hbGradient;
        G.SetGradientColors({0, 0.3f, 1}, {0xFFFFE0E0, 0xFFE0FFE0, 0xFFE0E0FF});
        C.FillRectangle(&G, 40, y, 660, 40);
      }
      String Line = String(Words[Rng() % 7]) + u" " + Words[Rng() % 7] + u" " + rtl::IntToStr(p * 100 + l);
      C.DrawString(Line, TRectF(40, y, 760, y + 40), Faces[Rng() % 3], St, 1, -1);
      Expected.push_back(Line);
      if (Rng() % 2) {
        // The target may be any page, including one not recorded yet. Each page sets an anchor
        // with its own number below, so every such link has a destination.
        String Target = Rng() % 2 ? u"#a" + rtl::IntToStr(int(Rng() % PageCount)) : String(u"https://example.org/");
        C.DrawLink(TRectF(40, y, 300, y + 40), Target, false);
      }
    }
    C.DrawLink(TRectF(0, 0, 10, 10), u"a" + rtl::IntToStr(p), true);
    C.EndScene();
  }
  C.EndPaging();
  ASSERT_EQ(C.PageCount(), PageCount);
  TBytes B;
  std::string File = Export(C, 794, 1123, "random.pdf", &B);
  // Reads the bytes returned by Export, which are the ones qpdf has just checked there.
  std::unique_ptr<TPDFDocument> D = LoadPdf(B);
  EXPECT_EQ(D->PartCount(), PageCount);
  std::string Text = rtl::UTF16ToUTF8(D->AsText({}));
  for (const String& L : Expected)
    EXPECT_NE(Text.find(rtl::UTF16ToUTF8(L)), std::string::npos) << rtl::UTF16ToUTF8(L) << "\n" << Text;
  std::filesystem::remove(File);
}

// A font without OS/2 and post tables: the descriptor lacks their keys, the widths stay those of
// hmtx, and the file stays sound.
TEST_F(PDFExport, AFontWithoutOS2AndPostLacksTheirKeys) {
  TOTFFont Full;
  Full.LoadFromBytes(rtl::ReadAllBytes(u"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
  // Only these two tables are removed; the glyphs and their advances stay, so the text can still
  // be drawn.
  for (const char* T : {"OS/2", "post"}) Full.RemoveTable(MakeTag(T));
  rtl::TBytesStream Stripped;
  Full.SaveToStream(Stripped);
  TBytes Bytes = Stripped.Bytes();
  qv::TPDFExportDocument A;
  // The callback returns the stripped font whatever family is asked for, so the name "Stripped"
  // need not be installed. It captures Bytes by reference; Bytes is declared before the document
  // and so outlives it.
  A.FontCollection().FontSource = [&](const String&, THtFontStyles) { return Bytes; };
  THtPDFCanvas* C = A.AddPage(210, 297).PDFCanvas.get();
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  C->BeginScene(S);
  THtTextStyle St;
  St.Color = 0xFF000000;
  C->DrawString(u"ohne Tabellen", TRectF(40, 40, 400, 70), A.FontCollection().GetFont(u"Stripped", {}, {}, 20), St, 1, -1);
  C->EndScene();
  rtl::TBytesStream Out;
  A.WritePDF(Out);
  std::string Raw = FileText(Out.Bytes());
  std::string Desc = Raw.substr(Raw.find("/Type /FontDescriptor"));
  Desc = Desc.substr(0, Desc.find("endobj"));
  // CapHeight and AvgWidth depend on OS/2 and ItalicAngle on post, so the keys must be left out
  // and not filled with a made-up value. Ascent must still be there.
  EXPECT_EQ(Desc.find("/CapHeight"), std::string::npos) << Desc;
  EXPECT_EQ(Desc.find("/ItalicAngle"), std::string::npos) << Desc;
  EXPECT_NE(Desc.find("/Ascent "), std::string::npos) << Desc;
  EXPECT_EQ(Desc.find("/AvgWidth"), std::string::npos) << Desc;
  std::string W = Raw.substr(Raw.find("/W [") + 4);
  // The entry has the form "/W [first [w w w ]]". This keeps what lies between the inner brackets,
  // the plain list of widths.
  W = W.substr(W.find('[') + 1, W.find(']') - W.find('[') - 1);
  // Finding a character other than 0 and blank proves that at least one width is not zero.
  EXPECT_NE(W.find_first_not_of("0 "), std::string::npos) << W;
  std::string File = TempPath("stripped.pdf");
  WriteFile(File, Out.Bytes());
  int Rc = -1;
  std::string Check = Shell("qpdf --check " + File, &Rc);
  EXPECT_EQ(Rc, 0) << Check;
  std::filesystem::remove(File);
}

}  // namespace

// Characters the family's face has no glyph for are drawn in the face the screen falls back to,
// each with its own glyph and text, so the exported page reads as the document does.
TEST_F(PDFExport, CharactersMissingFromTheFaceAreDrawnInTheFallbackFace) {
  // U+65E5 is the first Japanese character of the text below. If no installed face has it, there
  // is nothing to fall back to and the test says nothing.
  if (THtFontManager::FontConfigFamilyForCharacter(u"Liberation Serif", {}, 0x65E5).empty())
    GTEST_SKIP() << "no installed face has Japanese characters";
  std::string Html = TempPath("fallback.html"), Out = TempPath("fallback.pdf");
  ASSERT_TRUE(RenderHTMLToPDF(Html, Out,
                              "<html><body><p style=\"font-family:'Liberation Serif'\">Tag \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
                              "\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 Ende</p></body></html>"));
  int Rc = -1;
  std::string Text = Shell("pdftotext " + Out + " -", &Rc);
  // The eight Japanese characters are searched for as one run, so they must come back complete and
  // in order.
  for (const char* Words : {"Tag", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88", "Ende"})
    EXPECT_NE(Text.find(Words), std::string::npos) << Text;
  std::string Fonts = Shell("pdffonts " + Out, &Rc);
  // Exactly two fonts: the serif face for the Latin words and a single fallback face for all the
  // Japanese characters.
  EXPECT_EQ(Count(Fonts, "Identity-H       yes yes yes"), 2u) << Fonts;
  std::filesystem::remove(Html);
  std::filesystem::remove(Out);
}

// With the page canvas's colour hook converting every stop, a shading is drawn in DeviceCMYK
// with the hook's components (the first four numbers, fewer padded with 0, clamped); a stop the
// hook leaves keeps the shading in RGB.
TEST_F(PDFExport, AColourHookThatConvertsEveryStopGivesACMYKShading) {
  struct TCase {
    const char* Name;
    // Receives a colour and writes its components as text; the return value tells whether the
    // colour was converted.
    std::function<bool(uint32_t, String&)> Hook;
    // In the first case "0 0 1.5" becomes 0 0 1 0: 1.5 is limited to 1 and the missing fourth
    // number is 0. In the second the hook writes text for yellow too but returns false, so that
    // text must be ignored and both stops appear in RGB.
    std::string Space, Function;  // in the shading dictionary
  } Cases[] = {
      {"every stop", [](uint32_t C, String& Out) { Out = C == 0xFF0000FF ? u"1 0.5 0 0.25" : u"0 0 1.5"; return true; },
       "/ShadingType 2 /ColorSpace /DeviceCMYK /Coords", "/C0 [1 0.5 0 0.25 ] /C1 [0 0 1 0 ] /N 1"},
      {"one stop left", [](uint32_t C, String& Out) { Out = u"1 0 0 0"; return C == 0xFF0000FF; },
       "/ShadingType 2 /ColorSpace /DeviceRGB /Coords", "/C0 [0 0 1 ] /C1 [1 1 0 ] /N 1"},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    qv::TPDFExportDocument A;
    THtPDFCanvas* C = A.AddPage(210.08, 297.12).PDFCanvas.get();
    // The hook is set before anything is drawn, so the fill below already finds it.
    C->ColorConversion = K.Hook;
    C->BeginScene(Scene());
    THtBrush Grad(TRectF(300, 300, 500, 400), 0xFF0000FF, 0xFFFFFF00, 90, TRectF(300, 300, 500, 400));
    Grad.Kind = hbGradient;
    Grad.SetGradientColors({0, 1}, {0xFF0000FF, 0xFFFFFF00});
    C->FillRectangle(&Grad, 300, 300, 200, 100);
    C->EndScene();
    rtl::TBytesStream S;
    A.WritePDF(S);
    const std::string Raw = FileText(S.Bytes());
    const size_t At = Raw.find("/ShadingType");
    ASSERT_NE(At, std::string::npos);
    // The function's dictionary closes together with the one around it, so the first ">>>>" marks
    // the end of the shading. The space must then match at position 0, while the function may
    // stand anywhere behind it.
    const std::string Shading = Raw.substr(At, Raw.find(">>>>", At) - At);
    EXPECT_EQ(Shading.find(K.Space), 0u) << Shading;
    EXPECT_NE(Shading.find(K.Function), std::string::npos) << Shading;
  }
}
