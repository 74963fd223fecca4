// The print-preview frame under a virtual X server: paging a report into its print document,
// the page count, zoom values, page setup, saving as HTML, PDF and CSV, the browser copy, the
// page buttons, thumbnail clicks and the pictures the panels ask for. The dialogs are stand-ins
// that answer as a user would.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "canvas/canvas.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "canvas/windows/clipboard.h"
#include "fmx/windows/forms.h"
#include "formats/engine.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "elements/log_printer.h"
#include "fmx/windows/printer.h"
#include "viewer/print_preview_frame.h"

namespace fs = std::filesystem;
using qv::String;

namespace {

// Stands in for the save dialog: a test sets Answer beforehand, and Execute hands it back as the
// chosen file name. An empty Answer plays the user who cancels.
class TAnswerSave : public fmx::TSaveDialog {
 public:
  bool Execute() override {
    ++Calls;
    // The filter is noted at the moment the dialog opens, so a test can check what the frame
    // preselected: 1 for HTML, 3 for PDF, 4 for CSV.
    ShownIndex = FilterIndex;
    FileName = Answer;
    return !Answer.empty();
  }
  String Answer;
  int Calls = 0;
  int32_t ShownIndex = 0;
};

// Pages of a report, each begun on a new sheet.
String Pages(int N) {
  // This opening is exactly 12 characters long. A test below cuts it off with substr(12) to put
  // the pages into a body of its own, so the two must change together.
  String s = u"<html><body>";
  // The first division gets "auto" so that no break stands before page 1; with "always" on the
  // others, N divisions make N pages.
  for (int i = 1; i <= N; ++i)
    s += u"<div style=\"page-break-before:" + String(i > 1 ? u"always" : u"auto") + u"\">Seite " +
         rtl::UTF8ToUTF16(std::to_string(i)) + u"</div>";
  return s + u"</body></html>";
}

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller, not as an exception.
std::string FileBytes(const fs::path& P) {
  std::ifstream f(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Writes the low byte of a code unit first, as the saved files do: u"<" becomes the two bytes 3C
// 00. The byte-order mark is not added here.
std::string Utf16(const std::u16string& S) {
  std::string r;
  for (char16_t c : S) r += char(c & 0xFF), r += char(c >> 8);
  return r;
}

class PrintPreview : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to be in the environment before the toolkit starts, because it is read during start-up.
    setenv("NO_AT_BRIDGE", "1", 1);
    fmx::TApplication::Initialize();
    qv::StartEngine();
  }
  void SetUp() override {
    // Process id and test name together keep test processes that run side by side out of each
    // other's files.
    Dir = fs::temp_directory_path() / ("qv_pv_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory under a process id that is now in use again;
    // tests that count files need it empty.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // The frame goes first, while its directory still exists. Save points into the frame and
    // dangles from here on.
    Frame.reset();
    fs::remove_all(Dir);
  }
  // A frame on its own, paging Html, laid out at its design size.
  qv::THtPreviewFrameFMX& Make(const String& Html) {
    // Replaces the previous frame, so a reference returned by an earlier Make is dead after the
    // next one.
    Frame = std::make_unique<qv::THtPreviewFrameFMX>();
    auto save = std::make_unique<TAnswerSave>();
    // The bare pointer is taken before ownership moves to the frame. A new dialog per frame also
    // means that Calls starts at 0 again.
    Save = save.get();
    Frame->SaveDialog = std::move(save);
    Frame->Realign();
    Frame->Prepare(Html, nullptr, String());
    return *Frame;
  }
  // Lays the preview out as a paint does.
  void Paint(qv::THtPanel& P) {
    // A panel without width or height still gets a bitmap of at least 1 by 1.
    fmx::TBitmap b(int32_t(std::max(1.0f, P.Width())), int32_t(std::max(1.0f, P.Height())));
    fmx::TCanvas C(b.Surface());
    C.BeginScene();
    P.PaintView(C, rtl::TRectF(0, 0, P.Width(), P.Height()));
    C.EndScene();
  }
  String Path(const std::string& Name) { return rtl::UTF8ToUTF16((Dir / Name).string()); }

  fs::path Dir;
  std::unique_ptr<qv::THtPreviewFrameFMX> Frame;
  TAnswerSave* Save = nullptr;
};

TEST_F(PrintPreview, PageCountLabelAndTemplates) {
  qv::THtPreviewFrameFMX& f = Make(u"<p>Eine Seite</p>");
  EXPECT_EQ(f.PageCount(), 1);
  EXPECT_EQ(f.PAgeCountLabel.Text(), u"/1");
  EXPECT_TRUE(f.PrintBtn.Enabled());
  const String html = f.PreviewPanel.HTML().Text();
  EXPECT_NE(html.find(u"id=\"container\""), String::npos);
  EXPECT_NE(html.find(u"id=\"page1\""), String::npos);
  // Page ids count from 1, so a one-page document has page1 and no page2.
  EXPECT_EQ(html.find(u"id=\"page2\""), String::npos);
  // The thumbnails are the same pages at 12 %.
  EXPECT_NE(f.ThumbPanel.HTML().Text().find(u"id=\"page1\""), String::npos);
  // 12 % of the A4 page of 794 by 1123 pixels is 95.28 by 134.76, rounded to 95 by 135.
  EXPECT_NE(f.ThumbPanel.Styles().Text().find(u".page {width: 95px; height: 135px}"), String::npos);

  // From here on f refers to a destroyed frame; the rest of the test may use three and nothing
  // else.
  qv::THtPreviewFrameFMX& three = Make(Pages(3));
  EXPECT_EQ(three.PageCount(), 3);
  EXPECT_EQ(three.PAgeCountLabel.Text(), u"/3");
}

// The text records of a recorded page, in their order.
std::vector<String> PageTexts(const qv::THtCanvas& Surface, int32_t Page) {
  // Page counts from 0. A surface that is no meta canvas, a page that isn't there and a page
  // without records all give an empty list; records of other kinds are passed over.
  std::vector<String> texts;
  const auto* meta = dynamic_cast<const qv::THtMetaCanvas*>(&Surface);
  const qv::THtPageMeta* p = meta ? meta->MetaPage(Page) : nullptr;
  if (!p || !p->Meta) return texts;
  for (int32_t i = 0; i < p->Meta->Count(); ++i)
    if (auto* t = dynamic_cast<qv::THtMetaTextRec*>(p->Meta->GetRec(i))) texts.push_back(t->Text);
  return texts;
}

TEST_F(PrintPreview, FirstPagesShowBeforeTheRestAndThePagesAreTheWholePagings) {
  // The reference: the same report paged in one go, with the default limit. Its pages are compared
  // with the ones made in parts.
  qv::THtPreviewFrameFMX whole;
  whole.Prepare(Pages(8), nullptr, String());
  ASSERT_EQ(whole.PageCount(), 8);
  EXPECT_FALSE(whole.PagingOpen());

  Frame = std::make_unique<qv::THtPreviewFrameFMX>();
  qv::THtPreviewFrameFMX& f = *Frame;
  // The limit must be set before Prepare, which is where the first pages are made.
  f.FirstPagesLimit = 3;
  f.Prepare(Pages(8), nullptr, String());
  EXPECT_EQ(f.PageCount(), 3);
  ASSERT_TRUE(f.PagingOpen());
  EXPECT_EQ(f.PAgeCountLabel.Text(), u"/3");
  EXPECT_NE(f.PreviewPanel.HTML().Text().find(u"id=\"page3\""), String::npos);
  // Printing, saving and the page field wait for every page.
  EXPECT_FALSE(f.PrintBtn.Enabled());
  EXPECT_FALSE(f.SaveAsBtn.Enabled());
  EXPECT_FALSE(f.PageEdit.Enabled());
  // The argument is a number of further pages, not a target: 3 made plus 2 gives 5 of 8.
  f.PageOn(2);
  EXPECT_EQ(f.PageCount(), 5);
  EXPECT_TRUE(f.PagingOpen());
  // Without an argument the paging runs to its end.
  f.PageOn();
  EXPECT_FALSE(f.PagingOpen());
  ASSERT_EQ(f.PageCount(), 8);
  EXPECT_EQ(f.PAgeCountLabel.Text(), u"/8");
  EXPECT_NE(f.PreviewPanel.HTML().Text().find(u"id=\"page8\""), String::npos);
  EXPECT_NE(f.ThumbPanel.HTML().Text().find(u"id=\"page8\""), String::npos);
  EXPECT_TRUE(f.PrintBtn.Enabled());
  EXPECT_TRUE(f.SaveAsBtn.Enabled());
  EXPECT_TRUE(f.PageEdit.Enabled());
  // Paging in parts must not move text from one page to another, so the texts are compared page by
  // page and in order.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(PageTexts(*f.Surface(), i), PageTexts(*whole.Surface(), i)) << i;
  f.PageOn();  // nothing more to make
  EXPECT_EQ(f.PageCount(), 8);

  // Pages that show the page count are made whole at once: the count is known at the end.
  qv::THtPreviewFrameFMX counted;
  counted.FirstPagesLimit = 3;
  // Dropping the first 12 characters of Pages(8) leaves its divisions and closing tags. The added
  // paragraph shares page 1 with "Seite 1", so the total stays 8.
  counted.Prepare(u"<html><head><style>.n::after{content: \"von \" counter(pagecount)}</style></head><body>"
                  u"<p class=n>Seite</p>" + Pages(8).substr(12),
                  nullptr, String());
  EXPECT_FALSE(counted.PagingOpen());
  ASSERT_EQ(counted.PageCount(), 8);
  // The texts are joined with bars because the line may be split over several records.
  String first;
  for (const String& t : PageTexts(*counted.Surface(), 0)) first += t + u"|";
  // Nothing else on page 1 contains an 8: its own texts are "Seite", "von" and "Seite 1". A hit
  // therefore proves that the final count was filled in.
  EXPECT_NE(first.find(u"8"), String::npos) << rtl::UTF16ToUTF8(first);
  EXPECT_EQ(first.find(u"$$"), String::npos) << rtl::UTF16ToUTF8(first);
}

TEST_F(PrintPreview, TheRestComesInStepsOfAFewPagesShownAsTheyCome) {
  // Three steps' pages after the first three.
  const int32_t pages = 3 + 3 * qv::PreviewStepPages;
  qv::THtPreviewFrameFMX whole;
  whole.Prepare(Pages(pages), nullptr, String());
  ASSERT_EQ(whole.PageCount(), pages);

  Frame = std::make_unique<qv::THtPreviewFrameFMX>();
  qv::THtPreviewFrameFMX& f = *Frame;
  f.FirstPagesLimit = 3;
  f.Prepare(Pages(pages), nullptr, String());
  ASSERT_TRUE(f.PagingOpen());
  // The closing quote belongs to the search text; without it page 1 would also be found in page10.
  auto shows = [](qv::THtPanel& P, int32_t Page) {
    return P.HTML().Text().find(u"id=\"page" + rtl::UTF8ToUTF16(std::to_string(Page)) + u"\"") != String::npos;
  };
  int32_t made = f.PageCount(), steps = 0, grown = 0;
  // The bound on steps ends the loop if a step should stop making progress; with at least one new
  // page per step it is never reached.
  while (f.PagingOpen() && steps < pages) {
    // 0 means that the panel was behind the pages already made, so this step can't count as growth
    // below.
    const int32_t shown = shows(f.PreviewPanel, made) ? made : 0;
    const bool more = f.PageOnStep();
    ++steps;
    // The return value and PagingOpen have to agree, since a caller may go by either to decide on
    // another step.
    EXPECT_EQ(more, f.PagingOpen());
    EXPECT_GT(f.PageCount(), made);
    // A step may come out shorter than PreviewStepPages, as the last one can, but never longer.
    EXPECT_LE(f.PageCount(), made + qv::PreviewStepPages);
    made = f.PageCount();
    EXPECT_EQ(f.PAgeCountLabel.Text(), u"/" + rtl::UTF8ToUTF16(std::to_string(made)));
    // The print button comes on with the step that finishes the paging, not before.
    EXPECT_EQ(f.PrintBtn.Enabled(), !more);
    // The panels show the pages made so far, or those of an earlier step, never a page not made.
    EXPECT_FALSE(shows(f.PreviewPanel, made + 1));
    // The panels may lag behind the page count. When the preview does show the newest page, the
    // thumbnails must show it too.
    if (shows(f.PreviewPanel, made)) {
      EXPECT_TRUE(shows(f.ThumbPanel, made));
      if (made > shown && shown > 0) ++grown;
    }
  }
  EXPECT_FALSE(f.PagingOpen());
  // Three steps' worth of pages remain after the first three and a step is capped, so finishing in
  // a single step would break the cap.
  EXPECT_GT(steps, 1);
  // The page list grew in the view before the last page was made.
  EXPECT_GT(grown, 0);
  ASSERT_EQ(f.PageCount(), pages);
  EXPECT_FALSE(f.PageOnStep());
  EXPECT_TRUE(f.SaveAsBtn.Enabled());
  for (int32_t i = 0; i < pages; ++i) EXPECT_EQ(PageTexts(*f.Surface(), i), PageTexts(*whole.Surface(), i)) << i;
}

TEST_F(PrintPreview, PagePicturesOnlyForPageNumbers) {
  qv::THtPreviewFrameFMX& f = Make(Pages(2));
  ASSERT_EQ(f.PageCount(), 2);
  // The picture name is a page index that counts from 0, so with two pages "1" is the last valid
  // one and "2" is already outside. A number too big for 32 bits and one with trailing letters are
  // refused like plain words.
  for (const char16_t* bad : {u"abc", u"2", u"-1", u"", u"99999999999999", u"1x"})
    EXPECT_EQ(f.PreviewPanelGetImageObject(nullptr, bad, nullptr), nullptr) << rtl::UTF16ToUTF8(bad);
  // The picture belongs to the caller, hence the unique_ptr.
  std::unique_ptr<qv::THtImage> img(f.PreviewPanelGetImageObject(nullptr, u"1", nullptr));
  ASSERT_NE(img, nullptr);
  // The picture has the page's full width: 210 mm at 96 pixels per inch is 793.7, rounded to 794.
  EXPECT_EQ(img->Width, 794);
}

TEST_F(PrintPreview, ZoomMenuValues) {
  qv::THtPreviewFrameFMX& f = Make(u"<p>A4</p>");
  ASSERT_EQ(f.PageWidthPx(), 794);
  ASSERT_EQ(f.PageHeightPx(), 1123);
  // The fitting items work from the panel's size, so it is fixed here to make the expected values
  // computable.
  f.PreviewPanel.SetBounds(0, 0, 1000, 700);
  // The fitted zoom drops its fraction: 0.95 * 1000 / 794 * 100 is 119.6 and gives 119, not 120.
  // The last three items carry fixed values that don't depend on the panel.
  struct {
    fmx::TMenuItem* Item;
    int32_t Zoom;
  } cases[] = {{f.MenuItem9, 119},  // 0.95 * 1000 / 794 * 100
               {f.MenuItem10, 57},  // 0.95 * 1000 / 794 * 48
               {f.MenuItem11, 59},  // 0.95 * 700 / 1123 * 100
               {f.ZoomItem, 25},    {f.MenuItem7, 200}, {f.Z100, 100}};
  for (const auto& c : cases) {
    f.ZoomItemClick(c.Item);
    EXPECT_EQ(f.Zoom, c.Zoom) << rtl::UTF16ToUTF8(c.Item->Text);
    EXPECT_EQ(f.ZoomBoxBtn.Text(), c.Item->Text);
  }
  f.ZoomItemClick(f.MenuItem7);
  // At 200 % the A4 page of 794 by 1123 becomes 1588 by 2246. The second class holds the same
  // sides swapped, for pages lying on their side.
  EXPECT_NE(f.PreviewPanel.Styles().Text().find(u".page {width: 1588px; height: 2246px} .pagex {width: 2246px; height: 1588px}"),
            String::npos);
  EXPECT_NE(f.PreviewPanel.HTML().Text().find(u"width: 1588px"), String::npos);
  // A panel with no room to fit: the zoom stays.
  f.PreviewPanel.SetBounds(0, 0, 0, 0);
  f.ZoomItemClick(f.MenuItem9);
  EXPECT_EQ(f.Zoom, 200);
  EXPECT_EQ(f.ZoomBoxBtn.Text(), u"200%");
}

TEST_F(PrintPreview, PageSetupChoosesOrientationAndNamedSize) {
  qv::THtPreviewFrameFMX& f = Make(u"<p>Bericht</p>");
  // Sides are in hundredths of a millimetre, so 21000 is 210 mm. The rows run on one frame and
  // build on each other: the square sheet keeps "letter" because the row before it set that. Equal
  // sides count as portrait.
  struct {
    int32_t W, H;
    qv::TCSSOrientation Orientation;
    const char16_t* Size;
    bool Wide;
  } cases[] = {{29700, 21000, qv::coLandscape, u"A4", true},
               {21590, 27940, qv::coPortrait, u"letter", false},
               {20000, 20000, qv::coPortrait, u"letter", false},  // no named size: kept
               {14800, 21000, qv::coPortrait, u"A5", false}};
  for (const auto& c : cases) {
    f.PageSetupDialog1->PageWidth = c.W;
    f.PageSetupDialog1->PageHeight = c.H;
    f.UpdatePagesettings();
    EXPECT_EQ(f.Orientation, c.Orientation) << c.W << "x" << c.H;
    EXPECT_EQ(f.PageSize, c.Size) << c.W << "x" << c.H;
    // The pixel sides must follow the orientation, not just the stored setting.
    EXPECT_EQ(f.PageWidthPx() > f.PageHeightPx(), c.Wide) << c.W << "x" << c.H;
    EXPECT_EQ(f.PAgeCountLabel.Text(), u"/1");
  }
  // 148 mm at 96 pixels per inch is 559.4, rounded to 559.
  EXPECT_EQ(f.PageWidthPx(), 559);  // A5 portrait: 148 mm
  // A paper side of 0 keeps the setup.
  f.PageSetupDialog1->PageWidth = 0;
  f.UpdatePagesettings();
  EXPECT_EQ(f.PageSize, u"A5");
  EXPECT_EQ(f.PageWidthPx(), 559);
}

TEST_F(PrintPreview, SaveAsHtmlWritesOneMarkAndTheDefaultExtension) {
  qv::THtPreviewFrameFMX& f = Make(u"<p>Bericht</p>");
  // The name has no extension; the frame adds ".htm" itself.
  Save->Answer = Path("bericht");
  f.SaveAsHTMLClick(f.SaveAsHTML);
  EXPECT_EQ(Save->ShownIndex, 1);
  const std::string b = FileBytes(Dir / "bericht.htm");
  EXPECT_EQ(b, "\xFF\xFE" + Utf16(f.Report));
  // The explicit length 4 is needed because the literal contains a zero byte. After the mark comes
  // "<" at once, which rules out a second mark.
  EXPECT_EQ(b.substr(0, 4), std::string("\xFF\xFE<\0", 4));
  Save->Answer = Path("bericht.html");
  f.SaveAsHTMLClick(f.SaveAsHTML);
  EXPECT_TRUE(fs::exists(Dir / "bericht.html"));
  EXPECT_FALSE(fs::exists(Dir / "bericht.html.htm"));
  // Cancelled: nothing written.
  Save->Answer.clear();
  f.SaveAsHTMLClick(f.SaveAsHTML);
  // The two files are bericht.htm and bericht.html from the saves above; a cancelled save must not
  // add a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

TEST_F(PrintPreview, SaveAsPdfWritesThePages) {
  qv::THtPreviewFrameFMX& f = Make(Pages(2));
  Save->Answer = Path("bericht");
  // One handler serves both the HTML and the PDF item; the item passed in decides the format.
  f.SaveAsHTMLClick(f.SaveAsPDF);
  EXPECT_EQ(Save->ShownIndex, 3);
  const std::string b = FileBytes(Dir / "bericht.pdf");
  EXPECT_EQ(b.substr(0, 5), "%PDF-");
  // The page tree of a PDF states its number of pages, so this checks that both pages were
  // written.
  EXPECT_NE(b.find("/Count 2"), std::string::npos);
}

TEST_F(PrintPreview, SaveAsCsvTakesTheFirstTable) {
  qv::THtPreviewFrameFMX& plain = Make(u"<p>keine Tabelle</p>");
  plain.SaveAsCSVClick();
  // Without a table there is nothing to save, and the user isn't even asked for a name.
  EXPECT_EQ(Save->Calls, 0);

  // This also replaces Save, so the answer has to be set after it. The second table's "x" must not
  // turn up in the file.
  qv::THtPreviewFrameFMX& f =
      Make(u"<table><tr><td>a</td><td>b c</td></tr><tr><td>1</td><td>2</td></tr></table><table><tr><td>x</td></tr></table>");
  Save->Answer = Path("daten");
  f.SaveAsCSVClick();
  EXPECT_EQ(Save->ShownIndex, 4);
  // One byte-order mark, then the table's rows: quoted cells, tabs between them, CR LF between rows.
  EXPECT_EQ(FileBytes(Dir / "daten.csv"), "\xFF\xFE" + Utf16(u"\"a\"\t\"b c\"\r\n\"1\"\t\"2\""));
}

TEST_F(PrintPreview, BrowserGetsAPrivateCopyWithoutScripts) {
  qv::THtPreviewFrameFMX& f = Make(u"<html><head><title>T</title></head><body><p>Bericht</p></body></html>");
  String opened;
  // Takes the place of starting a real browser and notes the path it would have been given.
  f.OpenInBrowser = [&](const String& File) { opened = File; };
  const String file = f.BrowserBtnClick();
  EXPECT_EQ(opened, file);
  const std::string path = rtl::UTF16ToUTF8(file);
  struct stat st;
  // lstat doesn't follow a symbolic link, so a link at this path would fail the regular-file check
  // below.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Reading and writing for the owner, nothing for group or others: the copy holds the contents of
  // the report.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(path.find("temp.htm"), std::string::npos);
  // The copy must not land inside the source tree.
  EXPECT_EQ(fs::path(path).parent_path().string().find(fs::path(QV_SOURCE_DIR).string()), std::string::npos);
  const std::string text = FileBytes(path);
  const size_t head = text.find("<head>"), meta = text.find(rtl::UTF16ToUTF8(qv::BrowserPolicyMeta));
  ASSERT_NE(meta, std::string::npos);
  // The policy mark has to come inside the head and ahead of what the report put there, here its
  // title.
  EXPECT_LT(head, meta);
  EXPECT_LT(meta, text.find("<title>"));
  EXPECT_NE(text.find("Bericht"), std::string::npos);
  // A second click makes a fresh file of its own.
  EXPECT_EQ(f.BrowserBtnClick(), file);
  // A page header element is not the head.
  qv::THtPreviewFrameFMX& g = Make(u"<header>Kopf</header><p>Text</p>");
  // With no callback set the click still writes the file and returns its path.
  g.OpenInBrowser = nullptr;
  const std::string t = FileBytes(rtl::UTF16ToUTF8(g.BrowserBtnClick()));
  const size_t m = t.find(rtl::UTF16ToUTF8(qv::BrowserPolicyMeta));
  ASSERT_NE(m, std::string::npos);
  EXPECT_LT(m, t.find("<header"));
  EXPECT_LT(m, t.find("<body"));
}

TEST_F(PrintPreview, AReportThatCannotBePagedLeavesTheFrameAsItWas) {
  qv::THtPreviewFrameFMX& f = Make(Pages(2));
  qv::THtDocument source;
  // The report below contains a picture, so paging asks for it and the exception is thrown in the
  // middle of Prepare.
  source.OnGetImage = [](qv::THtDocument*, const String&, qv::TElement*) -> qv::TBytes {
    throw rtl::EConvertError(u"kaputt");
  };
  EXPECT_THROW(f.Prepare(u"<img src=\"a.png\" width=\"5\" height=\"5\">", &source, String()), rtl::EConvertError);
  EXPECT_EQ(f.PageCount(), 2);
  EXPECT_EQ(f.PAgeCountLabel.Text(), u"/2");
  EXPECT_TRUE(f.PrintBtn.Enabled());
  EXPECT_TRUE(f.SaveAsPDF->Enabled);
  // The panel must still be wired to the old two pages, whose second picture has the index 1.
  ASSERT_TRUE(f.PreviewPanel.OnGetImageObject != nullptr);
  std::unique_ptr<qv::THtImage> img(f.PreviewPanel.OnGetImageObject(nullptr, u"1", nullptr));
  EXPECT_NE(img, nullptr);
}

TEST_F(PrintPreview, PageButtonsStayInsideTheDocument) {
  qv::THtPreviewFrameFMX& f = Make(Pages(3));
  ASSERT_EQ(f.PageCount(), 3);
  // Element positions come from the layout, so the panel has to be painted before tops are read or
  // scrolled to.
  Paint(f.PreviewPanel);
  // The page's top in document coordinates; -1 for an unknown id, which no valid scroll position
  // comes near.
  auto top = [&](const char16_t* Id) {
    qv::TElement* e = f.PreviewPanel.Doc()->GetElementbyId(Id);
    return e ? e->GetRealTop() + e->Rects(0).Top : -1.0f;
  };
  f.PreviewPanel.ScrollY(500);
  // Going back from page 1 stays on page 1, but still scrolls from 500 up to its top.
  f.PrevPageBtnClick(&f.PrevPageBtn);
  EXPECT_EQ(f.PageEdit.Text(), u"1");
  EXPECT_NEAR(f.PreviewPanel.OffsetY, top(u"page1"), 1.0f);
  // One handler serves both buttons; the sender passed in tells the direction.
  f.PrevPageBtnClick(&f.NextPageBtn);
  EXPECT_EQ(f.PageEdit.Text(), u"2");
  const float second = f.PreviewPanel.OffsetY;
  EXPECT_NEAR(second, top(u"page2"), 1.0f);
  EXPECT_GT(second, 1000);
  // The first click goes from 2 to 3, the second finds no further page and stays.
  f.PrevPageBtnClick(&f.NextPageBtn);
  f.PrevPageBtnClick(&f.NextPageBtn);
  EXPECT_EQ(f.PageEdit.Text(), u"3");
  EXPECT_GT(f.PreviewPanel.OffsetY, second);
  // The typed number is stepped first and then held within 1 to 3: -5 goes to -4 and ends as 1, a
  // number beyond 32 bits ends as 3.
  struct {
    const char16_t* Typed;
    fmx::TControl* Button;
    const char16_t* Page;
  } cases[] = {{u"-5", &f.NextPageBtn, u"1"}, {u"99999999999", &f.NextPageBtn, u"3"}, {u"2", &f.PrevPageBtn, u"1"}};
  for (const auto& c : cases) {
    f.PageEdit.SetText(c.Typed);
    f.PrevPageBtnClick(c.Button);
    EXPECT_EQ(f.PageEdit.Text(), c.Page) << rtl::UTF16ToUTF8(c.Typed);
  }
  f.PageEdit.SetText(u"abc");
  // Text that is no number throws before the field is written, so what was typed stays in place.
  EXPECT_THROW(f.PrevPageBtnClick(&f.NextPageBtn), rtl::EConvertError);
  EXPECT_EQ(f.PageEdit.Text(), u"abc");
}

TEST_F(PrintPreview, SplitterSizesTheThumbnailsAndScrollingMovesTheRulers) {
  qv::THtPreviewFrameFMX& f = Make(Pages(3));
  // The click toggles the button's pressed state; the handler called next reads it to show or hide
  // the thumbnails.
  f.SplitViewBtn.Click();
  ASSERT_TRUE(f.SplitViewBtn.IsPressed());
  f.SplitViewBtnClick();
  ASSERT_TRUE(f.TabControl1.Visible());
  f.Realign();
  const float w = f.TabControl1.Width();
  f.Splitter1.DoMouseMove(40, 5, 0, 0);  // not held: nothing
  EXPECT_EQ(f.TabControl1.Width(), w);
  // The drag counts from where the button went down: pressed at 4 and moved to 54, the panel grows
  // by 50.
  f.Splitter1.DoMouseDown(4, 5, 0, 0);
  f.Splitter1.DoMouseMove(54, 5, 0, 0);
  EXPECT_EQ(f.TabControl1.Width(), w + 50);
  EXPECT_EQ(f.Splitter1.BoundsRect().Left, f.TabControl1.BoundsRect().Right);
  // However far the drag goes to the left, the thumbnails keep a width of 20.
  f.Splitter1.DoMouseMove(-5000, 5, 0, 0);
  EXPECT_EQ(f.TabControl1.Width(), 20);
  f.Splitter1.DoMouseUp(0, 5, 0, 0);
  // A second press of the split button hides the thumbnails.
  f.SplitViewBtn.Click();
  f.SplitViewBtnClick();
  EXPECT_FALSE(f.TabControl1.Visible());

  int moves = 0;
  f.PreviewPanel.OnViewportChange = [&] { ++moves; };
  Paint(f.PreviewPanel);
  f.PreviewPanel.ScrollY(300);
  EXPECT_GT(moves, 0);
}

TEST_F(PrintPreview, CopyPutsTheReportOnTheClipboardAsHtml) {
  if (!qv::THtClipboard::GTKAvailable()) GTEST_SKIP() << "no display";
  qv::THtPreviewFrameFMX& f = Make(u"<p>Bericht zum Kopieren</p>");
  f.CopyBtnClick();
  ASSERT_TRUE(qv::THtClipboard::HasHTML());
  EXPECT_EQ(qv::THtClipboard::GetHTML(), f.Report);
}

TEST_F(PrintPreview, PageStepTable) {
  // Text is the page typed, and the stepped page is held within 1 to Count. Blanks around the
  // number are accepted, and a document without pages gives 0. The last row would overflow 32 bits
  // if 1 were simply added; it must end as 9.
  struct {
    const char16_t* Text;
    int32_t Step, Count, Page;
  } cases[] = {{u"1", -1, 5, 1}, {u"5", 1, 5, 5}, {u"3", 1, 5, 4}, {u"0", -1, 5, 1},
               {u"7", 1, 0, 0},  {u" 2 ", 1, 5, 3}, {u"2147483647", 1, 9, 9}};
  for (const auto& c : cases)
    EXPECT_EQ(qv::PageAfterStep(c.Text, c.Step, c.Count), c.Page) << rtl::UTF16ToUTF8(c.Text);
  for (const char16_t* bad : {u"", u"abc", u"1.5", u"-", u"2a"})
    EXPECT_THROW(qv::PageAfterStep(bad, 1, 5), rtl::EConvertError) << rtl::UTF16ToUTF8(bad);
}

TEST_F(PrintPreview, ThumbnailClicksBringTheirPageToTheTop) {
  qv::THtPreviewFrameFMX& f = Make(Pages(4));
  ASSERT_EQ(f.PageCount(), 4);
  Paint(f.PreviewPanel);
  Paint(f.ThumbPanel);
  qv::THtDocument* thumbs = f.ThumbPanel.Doc();
  ASSERT_NE(thumbs, nullptr);
  qv::TElement* page3 = thumbs->GetElementbyId(u"page3");
  ASSERT_NE(page3, nullptr);
  // The number label has no id: nothing moves.
  qv::TElement* label = nullptr;
  // Walks on from page 3 in document order and stops at the first page number label.
  for (qv::TElement* e = page3->NextElement(); e && !label; e = e->NextElement())
    if (e->GetAttribute(u"class") == u"pagenum") label = e;
  ASSERT_NE(label, nullptr);
  f.ThumbPanelElementClick(label);
  EXPECT_EQ(f.PreviewPanel.OffsetY, 0);
  // The container does have an id, but not one of a page, so this click must not scroll either.
  f.ThumbPanelElementClick(thumbs->GetElementbyId(u"container"));
  EXPECT_EQ(f.PreviewPanel.OffsetY, 0);
  f.ThumbPanelElementClick(page3);
  qv::TElement* target = f.PreviewPanel.Doc()->GetElementbyId(u"page3");
  ASSERT_NE(target, nullptr);
  EXPECT_NEAR(f.PreviewPanel.OffsetY, target->GetRealTop() + target->Rects(0).Top, 1.0f);
  // Two whole pages lie above page 3, which rules out a match near the top of the document.
  EXPECT_GT(f.PreviewPanel.OffsetY, 2000);
  // A thumbnail click scrolls the preview and leaves the page field as it was.
  EXPECT_EQ(f.PageEdit.Text(), u"1");
}

TEST_F(PrintPreview, PagingTakesTheSourcesPicturesWithTheToolbarDisabled) {
  qv::THtPreviewFrameFMX& f = Make(u"<p>x</p>");
  qv::THtDocument source;
  int asked = 0;
  bool disabledDuring = false;
  source.OnGetImage = [&](qv::THtDocument*, const String& Url, qv::TElement*) {
    ++asked;
    EXPECT_EQ(Url, u"pic.png");
    // The callback runs while Prepare is still at work, so this sees the toolbar in the state the
    // user would see during paging.
    disabledDuring = !f.PrintBtn.Enabled() && !f.PageEdit.Enabled() && !f.SaveAsPDF->Enabled;
    // Empty bytes stand for a picture that wasn't found; paging goes on without it.
    return qv::TBytes();
  };
  f.Prepare(u"<img src=\"pic.png\" width=\"10\" height=\"10\">", &source, String());
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(disabledDuring);
  EXPECT_TRUE(f.PrintBtn.Enabled());
  EXPECT_TRUE(f.SaveAsPDF->Enabled);
  // A new page setup pages again with the same source's callbacks.
  const int before = asked;
  f.PageSetupDialog1->PageWidth = 29700;
  f.PageSetupDialog1->PageHeight = 21000;
  f.UpdatePagesettings();
  EXPECT_GT(asked, before);
  // The callback refers to locals that are declared after source and so are destroyed before it;
  // it is removed while they still exist.
  source.OnGetImage = nullptr;
}

}  // namespace

namespace {

// Confirms at once, as a user would who presses Print without changing anything.
class TConfirmPrint : public fmx::TPrintDialog {
 public:
  bool Execute() override { return true; }
};

TEST_F(PrintPreview, PrintsEveryPage) {
  qv::THtPreviewFrameFMX& f = Make(Pages(3));
  TLogPrinter printer;
  // The frame gets a bare pointer to a local object, so the printer has to live through the click.
  f.PrintPrinter = &printer;
  f.PrintDialog1 = std::make_unique<TConfirmPrint>();
  f.PrintBtnClick();
  // All three pages belong to one job, which is ended once.
  EXPECT_EQ(printer.Ends, 1);
  EXPECT_EQ(printer.Pages, 3);
}

TEST_F(PrintPreview, PrintsToTheFilePrinterOfGtk) {
  if (!fmx::TApplication::Initialized()) GTEST_SKIP() << "no display";
  fmx::TGtkPrinter printer;
  // Selecting a printer that isn't there throws; a machine without the file printer skips the
  // test.
  try {
    printer.SelectPrinter(u"Print to File");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no file printer: " << e.what();
  }
  const fs::path out = Dir / "printed.pdf";
  printer.SetOutputFile(rtl::UTF8ToUTF16(out.string()));
  qv::THtPreviewFrameFMX& f = Make(Pages(2));
  f.PrintPrinter = &printer;
  f.PrintDialog1 = std::make_unique<TConfirmPrint>();
  f.PrintBtnClick();
  // The printed file is completed from the event loop, so messages are processed until it has
  // content, for at most 100 rounds.
  for (int i = 0; i < 100 && !(fs::exists(out) && fs::file_size(out) > 0); ++i) fmx::TApplication::ProcessMessages();
  const std::string b = FileBytes(out);
  EXPECT_EQ(b.substr(0, 5), "%PDF-");
  EXPECT_NE(b.find("/Count 2"), std::string::npos);
}

// A converted document of every format the corpus holds pages, prints and saves as HTML and CSV.
TEST_F(PrintPreview, CorpusDocumentsPagePrintAndSave) {
  // QV_CORPUS names the corpus directory; without it the one beside the source tree is taken.
  const char* env = std::getenv("QV_CORPUS");
  const fs::path corpus = env ? fs::path(env) : fs::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int formats = 0, csv = 0;
  for (const char* kind : {"docx", "doc", "rtf", "xlsx", "xls", "xlsb", "sxc", "pptx", "ppt", "md", "epub", "msg",
                           "chm", "fb2", "pdf", "html"}) {
    if (!fs::is_directory(corpus / kind)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus / kind))
      if (e.is_regular_file()) files.push_back(e.path());
    // Largest first, and by path among equal sizes, so the same file is chosen on each run
    // whatever order the directory lists.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      return fs::file_size(a) != fs::file_size(b) ? fs::file_size(a) > fs::file_size(b) : a < b;
    });
    // The largest file that converts, below 200 kB.
    String html;
    fs::path used;
    for (const fs::path& p : files) {
      if (fs::file_size(p) > 200000) continue;
      try {
        html = qv::ConvertFile(rtl::UTF8ToUTF16(p.string()));
        used = p;
        break;
      } catch (const std::exception&) {
      }
    }
    // A kind whose files are all too large or fail to convert is left out and doesn't count
    // towards formats.
    if (used.empty()) continue;
    SCOPED_TRACE(used.string());
    qv::THtPreviewFrameFMX& f = Make(html);
    ASSERT_GE(f.PageCount(), 1);
    EXPECT_EQ(f.PAgeCountLabel.Text(), u"/" + rtl::UTF8ToUTF16(std::to_string(f.PageCount())));
    TLogPrinter printer;
    f.PrintPrinter = &printer;
    f.PrintDialog1 = std::make_unique<TConfirmPrint>();
    f.PrintBtnClick();
    EXPECT_EQ(printer.Pages, f.PageCount());
    // The formats share one directory, so the kind goes into the name to keep their files apart.
    Save->Answer = Path(std::string(kind) + "_saved");
    f.SaveAsHTMLClick(f.SaveAsHTML);
    const std::string saved = FileBytes(Dir / (std::string(kind) + "_saved.htm"));
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(saved.substr(2, 2), "\xFF\xFE");
    f.SaveAsCSVClick();
    // A document without a table writes no CSV, so a missing file is no failure here; the total at
    // the end demands at least one.
    if (fs::exists(Dir / (std::string(kind) + "_saved.csv"))) {
      EXPECT_EQ(FileBytes(Dir / (std::string(kind) + "_saved.csv")).substr(0, 2), "\xFF\xFE");
      ++csv;
    }
    ++formats;
  }
  // There are 16 kinds in the list, and some may be absent from a given corpus.
  EXPECT_GE(formats, 10);
  EXPECT_GE(csv, 1);
}

}  // namespace

namespace {

// The preview pages a converted document as the PDF rendering does: the same number of pages for
// the word-processing files of the corpus.
TEST_F(PrintPreview, PageCountsMatchThePdfRendering) {
  const char* env = std::getenv("QV_CORPUS");
  const fs::path corpus = env ? fs::path(env) : fs::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int compared = 0;
  for (const char* kind : {"docx", "doc", "rtf"}) {
    if (!fs::is_directory(corpus / kind)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus / kind))
      if (e.is_regular_file() && e.file_size() < 150000) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int taken = 0;
    for (const fs::path& p : files) {
      // Counts the files that converted and opened, so one that fails doesn't use up any of the 12
      // places for its kind.
      if (taken == 12) break;
      const String name = rtl::UTF8ToUTF16(p.string());
      String html;
      std::unique_ptr<qv::THtDocument> doc;
      try {
        html = qv::ConvertFile(name);
        doc = qv::OpenDocument(name);
      } catch (const std::exception&) {
        continue;
      }
      ++taken;
      qv::THtMetaCanvas pdfPages;
      qv::TDocumentPager pager(*doc);
      pager.GeneratePagesForPrint(pdfPages, 0, 0, false);
      // The page view's document: its folder is where the file's pictures are.
      qv::THtDocument source;
      // With the same folders and picture callback the converted text finds the same pictures as
      // the original, so the two page counts can be compared.
      source.CurrentFile = doc->CurrentFile;
      source.ResourceBase = doc->ResourceBase;
      source.PackageBase = doc->PackageBase;
      source.OnGetImage = doc->OnGetImage;
      Frame = std::make_unique<qv::THtPreviewFrameFMX>();
      Frame->Prepare(html, &source, String());
      EXPECT_EQ(Frame->PageCount(), pdfPages.GetPageCount()) << p.string();
      // The "PDF" item writes the pages the PDF rendering writes.
      if (taken <= 3) {
        // The first three files of a kind are also compared as PDF; the rest are compared by page
        // count.
        rtl::TBytesStream rendered;
        pdfPages.SavetoPDFStream(rendered);
        auto save = std::make_unique<TAnswerSave>();
        save->Answer = Path("fidelity.pdf");
        Frame->SaveDialog = std::move(save);
        Frame->SaveAsHTMLClick(Frame->SaveAsPDF);
        const qv::TBytes r = rendered.Bytes();
        // The same sheets in the same order (the text's fonts may be chosen anew by each paging).
        auto sheets = [](const std::string& Pdf) {
          std::string list;
          // Collects each page box up to its closing bracket, so the comparison covers number,
          // size and order of the sheets at once.
          for (size_t at = Pdf.find("/MediaBox"); at != std::string::npos; at = Pdf.find("/MediaBox", at + 1))
            list += Pdf.substr(at, Pdf.find(']', at) - at) + ";";
          return list;
        };
        const std::string saved = FileBytes(Dir / "fidelity.pdf"), expected(r.begin(), r.end());
        EXPECT_EQ(saved.substr(0, 5), "%PDF-") << p.string();
        // Two empty lists would compare equal, so the expected one must contain something.
        EXPECT_FALSE(sheets(expected).empty()) << p.string();
        EXPECT_EQ(sheets(saved), sheets(expected)) << p.string();
      }
      // The frame was given a pointer to source, which ends with this round of the loop, so the
      // frame goes first.
      Frame.reset();
      ++compared;
    }
  }
  EXPECT_GE(compared, 12);
}

}  // namespace
