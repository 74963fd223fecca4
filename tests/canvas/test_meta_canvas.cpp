// The recording canvas: what each call records, scenes, pages and the page-count placeholder,
// export order, combined sheets, moving pages, page images and the PDF hand-over.
#include <gtest/gtest.h>

#include <cstdlib>

#include "canvas/font_collection.h"
#include "rtl/numbers.h"
#include "canvas/meta_canvas.h"
#include "meta_test_support.h"

namespace qv::test {
namespace {

// Logs what it is given.
class TLogExporter : public THtPagedExporter {
 public:
  // The log is a function-local static shared by every TLogExporter, so calls made on an exporter
  // that SavetoPDFStream creates for itself can still be read here. SetUp has to clear it, or
  // entries of an earlier test would stay in.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
  }
  String FileFormat() override { return u"PDF"; }
  void BeginDocument() override { Calls().push_back("begin"); }
  void EndDocument() override { Calls().push_back("end"); }
  // The base class runs first and Page() is read after it. A negative StopAfter lets the export
  // run to its end. With StopAfter = 0 the first page is still logged, then the result is false
  // because Page() cannot be below 0.
  bool RenderPage(const THtMetaList* AMeta, int32_t W, int32_t H) override {
    THtPagedExporter::RenderPage(AMeta, W, H);
    Calls().push_back("page " + Num(AMeta->Page) + " " + Num(W) + "x" + Num(H) + " n" + Num(AMeta->Count()));
    // Plain pointers to lists that belong to the canvas: they can be read only while its pages or
    // built sheets exist.
    Lists.push_back(AMeta);
    return StopAfter < 0 || Page() < StopAfter;
  }
  void SavetoStream(TStream& S) override { S.WriteBuffer("%PDF", 4); }
  std::vector<const THtMetaList*> Lists;
  int32_t StopAfter = -1;
};
// Kept at namespace scope because RegisterExporter is given its address, which has to stay valid
// after the registering test has ended.
const THtPagedExporterClass LogExporterClass = THtPagedExporterClass::Of<TLogExporter>(u"TLogExporter");

class MetaCanvas : public ::testing::Test {
 protected:
  // The reference class is swapped before the fonts are made, since the collection comes from it.
  // The old value is kept because RefCanvasClass is global and TearDown has to put it back for the
  // tests that follow.
  void SetUp() override {
    OldRef = RefCanvasClass;
    RefCanvasClass = TRecImgCanvas::ClassRef();
    RecLog().clear();
    TLogExporter::Calls().clear();
    Fonts.reset(RefCanvasClass->CreateFontCollection());
    Font = Fonts->GetFont(u"Arial", {}, {}, 16);
    TS.Color = 0xFF000000;
  }
  void TearDown() override { RefCanvasClass = OldRef; }
  // Four A4 pages, each with one text record naming the page.
  void Record(THtMetaCanvas& C, int32_t Pages) {
    // A4 at 96 dpi: 210 / 25.4 x 96 = 793.7 and 297 / 25.4 x 96 = 1122.5, hence the 794 x 1123
    // used for the scenes and expected in the export log.
    C.BeginPaging(210, 297, 96, coPortrait);
    for (int32_t p = 0; p < Pages; ++p) {
      // BeginPaging has already opened the first page, so NewPage is called only from the second
      // on. EndPaging is left to the caller, which lets a test add pages before the page count is
      // filled in.
      if (p) C.NewPage(coPortrait);
      C.BeginScene(RecScene(794, 1123));
      C.DrawString(u"Seite " + rtl::IntToStr(p + 1), TRectF(10, 10, 200, 30), Font, TS, 1, -1);
      C.EndScene();
    }
  }
  // The cast is unchecked: index i must be that of a text record.
  static String TextOf(THtMetaList* L, int32_t i) { return static_cast<THtMetaTextRec*>(L->GetRec(i))->Text; }

  const THtCanvasClass* OldRef = nullptr;
  std::unique_ptr<THtFontCollection> Fonts;
  THtFont* Font = nullptr;
  THtTextStyle TS;
};

TEST_F(MetaCanvas, ScenesStartWithTheirMatrices) {
  THtMetaCanvas C;
  THtCanvasScene S = RecScene(100, 100);
  S.Scale = 1.5f;
  C.BeginScene(S);
  THtBrush B(0xFF000000);
  C.FillRectangle(&B, 0, 0, 5, 5);
  // The scale of 1.5 costs one matrix record ahead of the rectangle. The unscaled canvas below
  // records the rectangle alone, which is why other tests find their first drawing at index 0.
  ASSERT_EQ(C.Meta()->Count(), 2);
  auto* M = dynamic_cast<THtMetaMatrixRec*>(C.Meta()->GetRec(0));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->M.a11(), 1.5f);
  EXPECT_NE(dynamic_cast<THtMetaRectRec*>(C.Meta()->GetRec(1)), nullptr);

  THtMetaCanvas Plain;
  Plain.BeginScene(RecScene(100, 100));
  Plain.FillRectangle(&B, 0, 0, 5, 5);
  EXPECT_EQ(Plain.Meta()->Count(), 1);
}

TEST_F(MetaCanvas, CallsRecordTheirArguments) {
  THtMetaCanvas C;
  C.BeginScene(RecScene(100, 100));
  THtPen P(0xFF000000, 1);
  // The rectangle goes in as corners and is recorded as origin and size: 110 - 10 = 100 wide, 70 -
  // 20 = 50 high.
  C.RoundRect(&P, TRectF(10, 20, 110, 70), 3, 4);
  auto* R = static_cast<THtMetaRectRec*>(C.Meta()->GetRec(0));
  EXPECT_EQ(R->X, 10);
  EXPECT_EQ(R->Y, 20);
  EXPECT_EQ(R->w, 100);
  EXPECT_EQ(R->h, 50);
  EXPECT_TRUE(R->Rounded);
  EXPECT_TRUE(R->Stroke);
  EXPECT_FALSE(R->Fill);
  EXPECT_EQ(R->Pen, nullptr);  // a plain pen is stored as colour and width

  C.DrawString(u"abc", TRectF(), Font, TS, 1, -1);
  // A length of 0 records nothing, while -1 takes the whole text. Of the four text calls here only
  // the first and the last leave a record, so with the rounded rectangle the count is 3.
  C.DrawString(u"abc", TRectF(), Font, TS, 1, 0);
  THtTextStyle Clear = TS;
  Clear.Color = 0x00000000;
  C.DrawString(u"abc", TRectF(), Font, Clear, 1, -1);
  // Start 2 counts from 1 and the length is 2, so "abc" is recorded as "bc".
  C.DrawStringEx(u"abc", TRectF(), Font, Clear, {}, nullptr, nullptr, 2, 2);
  ASSERT_EQ(C.Meta()->Count(), 3);
  EXPECT_EQ(TextOf(C.Meta(), 1), u"abc");
  EXPECT_EQ(TextOf(C.Meta(), 2), u"bc");  // transparent text is recorded through DrawStringEx

  // Saved states, matrices and clips keep the canvas's own matrix.
  C.SaveState();
  C.TranslateTransform(5, 6);
  C.IntersectClip(TRectF(0, 0, 1, 1));
  EXPECT_EQ(C.CurrentMatrix()->a31(), 5);
  C.RestoreState();
  EXPECT_EQ(C.CurrentMatrix()->a31(), 0);
  // The four calls from SaveState to RestoreState bring the count from 3 to 7, while the
  // translation itself is undone in CurrentMatrix.
  EXPECT_EQ(C.Meta()->Count(), 7);
}

TEST_F(MetaCanvas, EndPagingFillsInThePageCountInEveryTextRecord) {
  THtMetaCanvas C;
  Record(C, 3);
  C.BeginScene(RecScene(794, 1123));
  // The new page starts inside an open scene. Its first record is still the text, so the page
  // switch adds no record of its own.
  C.NewPage(coPortrait);
  // The placeholder stands twice in one string, and both places have to be replaced. The total is
  // known only at EndPaging, so until then the record holds the raw text.
  C.DrawString(u"Seite 4 von $$|$# ($$|$#)", TRectF(0, 0, 100, 20), Font, TS, 1, -1);
  THtBrush Fill(0xFF000000);
  C.DrawStringEx(u"Fuss $$|$#", TRectF(0, 0, 100, 20), Font, TS, {}, &Fill, nullptr, 1, -1);
  C.EndPaging();
  THtMetaList* L = C.MetaPage(3)->Meta;
  EXPECT_EQ(TextOf(L, 0), u"Seite 4 von 4 (4)");
  // A footer drawn with a fill gets the count as well.
  EXPECT_EQ(TextOf(L, 1), u"Fuss 4");
}

TEST_F(MetaCanvas, ExportFollowsPrintOrderSkipsDisabledPagesAndStopsOnFalse) {
  THtMetaCanvas C;
  Record(C, 3);
  C.EndPaging();
  // The entries are page indexes from 0. With page 1 disabled, the order 2, 0, 1 exports 2 and
  // then 0.
  C.PrintOrder = {2, 0, 1};
  C.MetaPage(1)->Disabled = true;
  TLogExporter E;
  C.ExportTo(E);
  EXPECT_EQ(TLogExporter::Calls(),
            (std::vector<std::string>{"begin", "page 2 794x1123 n1", "page 0 794x1123 n1", "end"}));

  TLogExporter::Calls().clear();
  C.PrintOrder.clear();
  TLogExporter Stop;
  Stop.StopAfter = 0;
  C.ExportTo(Stop);
  // An empty PrintOrder falls back to the recorded order. After the false from page 0 no further
  // page comes, but EndDocument is still called.
  EXPECT_EQ(TLogExporter::Calls(), (std::vector<std::string>{"begin", "page 0 794x1123 n1", "end"}));
}

TEST_F(MetaCanvas, SheetsOfTwoByOneLandscape) {
  THtMetaCanvas C;
  Record(C, 3);
  C.SetHPages(2);
  C.SetVPages(1);
  C.SetMultipageOrientation(coLandscape);
  TLogExporter E;
  C.ExportTo(E);
  ASSERT_EQ(E.Lists.size(), 2u);
  // Two cells a sheet put three pages on two sheets. A page takes four records, its single text
  // included, so the full sheet has 8 and the last one 4.
  EXPECT_EQ(TLogExporter::Calls()[1], "page 0 1123x794 n8");
  EXPECT_EQ(TLogExporter::Calls()[2], "page 0 1123x794 n4");
  auto* M1 = dynamic_cast<const THtMetaMatrixRec*>(E.Lists[0]->GetRec(1));
  auto* M2 = dynamic_cast<const THtMetaMatrixRec*>(E.Lists[0]->GetRec(5));
  ASSERT_TRUE(M1 && M2);
  // The height limits the scale: 794 / 1123 is about 0.707, which makes a page about 561.4 wide.
  // The second cell starts at half the sheet, 1123 / 2 = 561.5.
  EXPECT_FLOAT_EQ(M1->M.a11(), 794.0f / 1123.0f);
  EXPECT_EQ(M1->M.a31(), 0);
  EXPECT_FLOAT_EQ(M2->M.a31(), 561.5f);
  // The page records are shared, not copied.
  EXPECT_EQ(E.Lists[0]->GetRec(2), C.MetaPage(0)->Meta->GetRec(0));
  // Rebuilding frees the earlier sheets with their own records (checked by the leak checker).
  C.BuildMultipages();
  // The new sheets replace the old ones, so the count stays 2. The pointers in E.Lists are stale
  // from here on.
  EXPECT_EQ(C.Multipages.size(), 2u);
}

TEST_F(MetaCanvas, SheetsOfTwoByTwo) {
  THtMetaCanvas C;
  Record(C, 4);
  C.SetHPages(2);
  C.SetVPages(2);
  C.SetMultipageOrientation(coPortrait);
  C.BuildMultipages();
  ASSERT_EQ(C.Multipages.size(), 1u);
  THtMetaList* S = C.Multipages[0].get();
  ASSERT_EQ(S->Count(), 16);
  // Cells fill from left to right, then downwards, in steps of 794 / 2 = 397 and 1123 / 2 = 561.5.
  // The matrix of page k is record k * 4 + 1.
  const float Want[4][2] = {{0, 0}, {397, 0}, {0, 561.5f}, {397, 561.5f}};
  for (int k = 0; k < 4; ++k) {
    auto* M = dynamic_cast<THtMetaMatrixRec*>(S->GetRec(k * 4 + 1));
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->M.a11(), 0.5f);
    EXPECT_FLOAT_EQ(M->M.a31(), Want[k][0]) << k;
    EXPECT_FLOAT_EQ(M->M.a32(), Want[k][1]) << k;
  }
}

TEST_F(MetaCanvas, AddPagesMovesPagesAndUnifiesThem) {
  auto Img = std::make_unique<TBytesImage>();
  Img->LoadFromBytes({2, 2, 5}, false);
  THtMetaCanvas A, B;
  Record(A, 1);
  Record(B, 2);
  // Lands on B's last page, behind its text, as record 1. That page becomes A's page 2.
  B.DrawImage(Img.get(), TRectF(0, 0, 2, 2), 1);
  A.AddPages(B);
  // Freed before the checks, because the moved page must hold the bytes itself and no longer point
  // at the image.
  Img.reset();
  EXPECT_EQ(A.PageCount(), 3);
  EXPECT_EQ(B.PageCount(), 0);
  EXPECT_EQ(A.MetaPage(2)->Number, 2);  // pages keep their numbers
  auto* I = dynamic_cast<THtMetaImageRec*>(A.MetaPage(2)->Meta->GetRec(1));
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Image, nullptr);
  EXPECT_EQ(I->ImageData, (TBytes{2, 2, 5}));
  // B records nothing into the moved pages any more.
  THtBrush Br(0xFF000000);
  B.FillRectangle(&Br, 0, 0, 1, 1);
  EXPECT_EQ(A.MetaPage(2)->Meta->Count(), 2);
}

TEST_F(MetaCanvas, PageImagesHaveThePageSizeAndKeepTheListAlive) {
  std::unique_ptr<THtImage> I;
  {
    THtMetaCanvas C;
    Record(C, 1);
    // The caller owns the returned image, hence the unique_ptr. Zeros for both arguments give the
    // page's own size.
    I.reset(C.MetaPage(0)->AsImage(0, 0));
    EXPECT_EQ(I->Width, 794);
    EXPECT_EQ(I->Height, 1123);
    EXPECT_TRUE(I->IsMeta);
    EXPECT_EQ(I->Meta, C.MetaPage(0)->Meta);
    std::unique_ptr<THtImage> I2(C.MetaPage(0)->AsImage(0, 192));
    // 210 / 25.4 x 192 = 1587.4, so 1587. Doubling the already rounded 794 would give 1588.
    EXPECT_EQ(I2->Width, 1587);
  }
  // The canvas and its pages are gone; the image still plays its drawing.
  TRecImgCanvas R;
  R.BeginScene(RecScene(1000, 1200));
  R.DrawImage(I.get(), TRectF(0, 0, 794, 1123), 1);
  EXPECT_EQ(RecLines("DrawString Seite 1").size(), 1u);
}

TEST_F(MetaCanvas, SavetoPDFStreamNeedsARegisteredExporter) {
  THtMetaCanvas C;
  Record(C, 2);
  TBytesStream S;
  // Registration lasts for the whole process and is not undone below, so a repeated run finds the
  // exporter and must leave out the error half.
  if (!THtPagedExporter::FindExporter(u"PDF")) {
    try {
      C.SavetoPDFStream(S);
      FAIL() << "no error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), u"PDF exporter not registered (add zuzovure unit into project)");
    }
    EXPECT_EQ(S.Size(), 0);
  }
  THtPagedExporter::RegisterExporter(u"PDF", &LogExporterClass);
  C.SavetoPDFStream(S);
  EXPECT_EQ(S.Bytes(), (TBytes{'%', 'P', 'D', 'F'}));
  // Begin, two pages and end. The failed attempt before the registration added nothing.
  EXPECT_EQ(TLogExporter::Calls().size(), 4u);
}

TEST_F(MetaCanvas, FactoriesComeFromTheReferenceCanvas) {
  THtMetaCanvas C;
  EXPECT_EQ(C.ImageClass(), TBytesImage::ClassRef());
  EXPECT_EQ(C.PageClass(), THtPageMeta::ClassRef());
  EXPECT_FALSE(C.GetFlags().Contains(hcfNeedBuffer));
  EXPECT_EQ(C.MeasureString(u"abcd", Font, TS, 1, 1, 4), 32);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The recorded page behind qvtool meta's fixture (tests/tools/fixtures/page.meta): the test
// checks the stored file against a fresh recording, and QV_WRITE_FIXTURES=1 rewrites it.
TEST_F(MetaCanvas, ToolFixtureIsARecordedPage) {
  THtMetaCanvas C;
  C.BeginPaging(210, 297, 96, coPortrait);
  THtCanvasScene S = RecScene(794, 1123);
  S.Scale = 2;
  C.BeginScene(S);
  C.SaveState();
  C.IntersectClip(TRectF(0, 0, 400, 300));
  C.TranslateTransform(10, 20);
  THtBrush Solid(0xFF336699);
  THtPen Pen(0xFF000000, 1.5f);
  THtPen Dash(0xFFCC0000, 2);
  Dash.SetStyle(hpsDash);
  Dash.SetDashUnits({3, 1});
  C.FillRectangle(&Solid, 0, 0, 100, 50);
  C.RoundRect(&Dash, TRectF(10, 20, 110, 70), 4, 4);
  C.DrawLine(&Pen, 0, 60, 100, 60);
  C.DrawEllipse(&Pen, 5, 5, 20, 10);
  THtCustomPath P;
  P.MoveTo(0, 0);
  P.LineTo(10, 5);
  P.LineTo(0, 10);
  P.CloseFigure();
  C.FillPath(&Solid, &P);
  THtTextStyle T = TS;
  // One string covers the page count, quotes, a letter outside ASCII and a trailing line break, so
  // the stored file shows how a text record treats all of them.
  C.DrawString(u"Seite 1 von $$|$# \"\u00E4\"\n", TRectF(0, 80, 200, 100), Font, T, 1, -1);
  C.RestoreState();
  C.EndScene();
  C.EndPaging();
  // Taken after EndPaging, so the bytes hold the final page count instead of the placeholder.
  TBytes Got = StreamBytes(*C.MetaPage(0)->Meta);
  std::string Name = std::string(QV_SOURCE_DIR) + "/tests/tools/fixtures/page.meta";
  // Only the first character is looked at. The file is written before it is read back below, so a
  // rewriting run compares the recording with what it has just stored.
  if (const char* w = std::getenv("QV_WRITE_FIXTURES"); w && *w == '1') {
    TBytesStream Out(Got);
    Out.SaveToFile(rtl::UTF8ToUTF16(Name));
  }
  TMemoryStream In;
  In.LoadFromFile(rtl::UTF8ToUTF16(Name));
  // The comparison is byte for byte: a change in the order of the records or in their stream
  // format fails here until the fixture is rewritten.
  EXPECT_EQ(TBytes(In.Memory(), In.Memory() + In.Size()), Got) << "rewrite with QV_WRITE_FIXTURES=1";
}

}  // namespace
}  // namespace qv::test
