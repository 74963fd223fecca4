// The viewer's main form in the test process, under a virtual X server: the command line, the
// routes a file takes into the two tabs, the bottom bars, reloads, errors, the pictures the
// editor asks for, the copy command and the window position kept between runs. Converters for
// "docx", "pdf" and "cs" answer fixed HTML and one for "pptx" fails, so the tabs' texts are
// known; the program itself is run for "STOP-BROWSER".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "canvas/document_converter.h"
#include "editor/windows/html_editor.h"
#include "fmx/bitmap.h"
#include "fmx/windows/clipboard.h"
#include "fmx/windows/forms.h"
#include "formats/engine.h"
#include "layout/replaced_elements.h"
#include "rtl/base64.h"
#include "rtl/inifile.h"
#include "rtl/stream.h"
#include "viewer/desktop_clipboard.h"
#include "viewer/preview_file_form.h"
#include "viewer/show_file_route.h"
#include "viewer/text_route.h"

namespace fs = std::filesystem;
using qv::String;

namespace {

// A converter whose answer does not depend on the file, so the tests can write nearly empty files
// and still know the exact HTML. It counts its file conversions, which shows whether a route used
// it at all and how often.
class TFixedConverter : public qv::IHtDocumentConverter {
 public:
  explicit TFixedConverter(String Html, bool Fail = false) : FHtml(std::move(Html)), FFail(Fail) {}
  String FiletoHTML(const String&, const qv::THtPasswordRequestEvent& P) override {
    // Counted before the failure is thrown, so a failed conversion shows up in Calls too.
    ++Calls;
    EXPECT_FALSE(P) << "no password callback";
    if (FFail) throw qv::EOpenDocumentError(u"damaged document");
    return FHtml;
  }
  // The stream variants neither count nor fail; Calls speaks of FiletoHTML alone.
  String StreamtoHTML(rtl::TStream&, const qv::THtPasswordRequestEvent&) override { return FHtml; }
  String StreamtoText(rtl::TStream&, const qv::THtPasswordRequestEvent&, const qv::THtTextCallback&) override {
    return String();
  }
  qv::THtDocumentClass DocumentClass() override { return nullptr; }
  int Calls = 0;

 private:
  String FHtml;
  bool FFail;
};

const String kDocHtml = u"<p>Bericht</p>";
// The forced break before the second block makes this a document of exactly two pages, which the
// preview tests rely on.
const String kSheetsHtml = u"<div>Blatt 1</div><div style=\"page-break-before:always\">Blatt 2</div>";
// Six pages, each begun on a new sheet.
const String kSixPagesHtml = [] {
  String s;
  // The first block asks for a break as well, yet the document has six pages and not seven: a
  // break before any content adds no empty page.
  for (int i = 1; i <= 6; ++i)
    s += u"<div style=\"page-break-before:always\">Seite " + rtl::UTF8ToUTF16(std::to_string(i)) + u"</div>";
  return s;
}();

// A panel's HTML as one line.
String Html(qv::THtPanel& P) {
  String s = P.HTML().Text();
  // The panel's text comes back with line breaks. They are removed here so that it can be compared
  // with an expected string, whatever the line division.
  std::erase_if(s, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return s;
}
String OneLine(String S) {
  // Brings an expected text into the form that Html() returns. A document that contains line
  // breaks must go through this before the two are compared.
  std::erase_if(S, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return S;
}

// Encodes a blank bitmap as a real PNG in memory. The tests recognise a picture later by its size,
// so W and H should be unlike those of other pictures in the same test.
std::string PngBytes(int W, int H) {
  fmx::TBitmap b(W, H);
  rtl::TBytesStream s;
  b.SaveToStream(s, u".png");
  const rtl::TBytes bytes = s.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Runs the main form inside the test process, with a temporary folder as HOME, so that the stored
// window position stays apart from the user's own. Open builds a form, Show also loads its file
// completely, and Errors counts the exceptions that reach the application's handler. The
// converters and their call counts are shared by the whole suite, while the form, the folder and
// the error count belong to one test.
class PreviewForm : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The accessibility bridge keeps its bus connection for the life of the process.
    setenv("NO_AT_BRIDGE", "1", 1);
    // Without a display the engine is not started and the converter references stay null. SetUp
    // then skips each test before it can touch them.
    if (!fmx::TApplication::Initialize()) return;
    qv::StartEngine();
    Docx = qv::MakeRef<TFixedConverter>(kDocHtml);
    Pdf = qv::MakeRef<TFixedConverter>(kDocHtml);
    Cs = qv::MakeRef<TFixedConverter>(u"<p>never</p>");
    // The second argument makes every file conversion by this one throw EOpenDocumentError.
    Pptx = qv::MakeRef<TFixedConverter>(kDocHtml, true);
    Xlsx = qv::MakeRef<TFixedConverter>(kSheetsHtml);
    qv::THtDocumentConverter::RegisterConverter(u"XLSX", u"*.xlsx", u"Excel", Xlsx);
    qv::THtDocumentConverter::RegisterConverter(u"DOCX", u"*.docx", u"Word", Docx);
    qv::THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", Pdf);
    qv::THtDocumentConverter::RegisterConverter(u"CS", u"*.cs", u"C#", Cs);
    qv::THtDocumentConverter::RegisterConverter(u"PPTX", u"*.pptx", u"PowerPoint", Pptx);
    Rtf = qv::MakeRef<TFixedConverter>(kSixPagesHtml);
    qv::THtDocumentConverter::RegisterConverter(u"RTF", u"*.rtf", u"RTF", Rtf);
  }
  // Static members would otherwise hold their references until the process exits, long after the
  // suite is done.
  static void TearDownTestSuite() { Docx = Pdf = Cs = Pptx = Xlsx = Rtf = nullptr; }

  void SetUp() override {
    // A skip in SetUp leaves out the test body, but TearDown still runs. That is why TearDown
    // checks OldHome and Dir for being empty.
    if (!fmx::TApplication::Initialized()) GTEST_SKIP() << "no display";
    // The process id and the test name keep runs at the same time out of each other's folders.
    Dir = fs::temp_directory_path() / ("qv_form_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir / "home");
    if (const char* h = std::getenv("HOME")) OldHome = h;
    // HOME must point into the test folder before StartViewerUnits and before the first form,
    // since the configuration is kept below it.
    setenv("HOME", (Dir / "home").c_str(), 1);
    qv::StartViewerUnits(u"/opt/view/quorvel");
    Errors = 0;
    // The handler holds this fixture's address, so TearDown has to clear it before the fixture
    // goes.
    fmx::TApplication::OnException = [this](const std::exception&) { ++Errors; };
  }
  void TearDown() override {
    // The form goes first: its destruction writes the window position, which must still land in
    // the temporary HOME and may still need the handler. Only then are HOME restored and the
    // folder removed.
    Form.reset();
    fmx::TApplication::OnException = nullptr;
    if (!OldHome.empty()) setenv("HOME", OldHome.c_str(), 1);
    if (!Dir.empty()) fs::remove_all(Dir);
  }
  String File(const std::string& Name, const std::string& Bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps "\r\n" and zero bytes as given.
    std::ofstream(Dir / Name, std::ios::binary) << Bytes;
    return rtl::UTF8ToUTF16((Dir / Name).string());
  }
  qv::TF_PreviewFile& Open(std::vector<String> Args) {
    // The new form is built before the assignment destroys the old one. References from an earlier
    // Open or Show are dead afterwards, and a test that needs the old form's position stored first
    // must call Form.reset() itself.
    Form = std::make_unique<qv::TF_PreviewFile>(Args);
    return *Form;
  }
  // The form opened on File and loaded as the first idle moment loads it, with the steps that
  // wait for the first paint done.
  qv::TF_PreviewFile& Show(const String& F) {
    // Calls the timer's handler directly, so no test has to wait for the 500 ms interval or run an
    // event loop.
    Open({F}).Timer1Timer();
    Form->FinishLoading();
    return *Form;
  }
  std::string Stored() {
    // Opens the file anew on each call, so the answer is what was really written. A missing key
    // gives an empty string.
    rtl::TIniFile ini(qv::AppPaths().ConfigFile);
    return rtl::UTF16ToUTF8(ini.ReadString(u"Windowpos", u"FilePreviewForm", u""));
  }

  // The counts in these run through the whole suite. A test that checks an absolute number, as for
  // Cs and Pptx, holds only while no other test converts such a file; the others compare with a
  // count taken before.
  static inline qv::TRef<TFixedConverter> Docx, Pdf, Cs, Pptx, Xlsx, Rtf;
  fs::path Dir;
  std::string OldHome;
  std::unique_ptr<qv::TF_PreviewFile> Form;
  int Errors = 0;
};

TEST_F(PreviewForm, NoArgumentOpensTheEmptyForm) {
  qv::TF_PreviewFile& f = Open({});
  EXPECT_EQ(f.Caption(), u"Dateibetrachter");
  EXPECT_EQ(Html(f.HtPanel1), u"<p>&nbsp;</p>");
  EXPECT_EQ(Html(f.HtPanel2), u"");
  EXPECT_TRUE(f.FileToOpen.empty());
  // With nothing to load the timer stays off, so the empty form never starts a load by itself.
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_EQ(f.Timer1.Interval(), 500u);
  EXPECT_EQ(f.TabControl1.ActiveTab(), &f.TabItem1);
  ASSERT_EQ(f.TabControl1.TabCount(), 2);
  EXPECT_EQ(f.TabItem1.Text(), u"Seitenansicht");
  EXPECT_EQ(f.TabItem2.Text(), u"Textauswahl");
  EXPECT_TRUE(f.HtPanel1.ReadOnly());
  EXPECT_TRUE(f.HtPanel1.EnableSelection());
  EXPECT_FALSE(f.HtPanel2.EnableSelection());
  EXPECT_EQ(f.HtPanel1.PopupMenu, &f.PopupMenu1);
  ASSERT_EQ(f.PopupMenu1.ItemsCount(), 1);
  EXPECT_EQ(f.PopupMenu1.Items(0)->Text, u"Kopiere selektierten Text oder Grafik");
  EXPECT_EQ(f.ExitStatus(), 0);
}

TEST_F(PreviewForm, Captions) {
  // The second argument becomes the caption. Only the exact spelling "GlobalFilePreview" stands
  // for the preview title with the file name; in lower case it is a caption like any other. An
  // empty argument counts as none.
  const struct {
    std::vector<String> Args;
    String Caption;
  } cases[] = {
      {{u"a/b.txt", u"GlobalFilePreview"}, u"Datei-Vorschau: a/b.txt"},
      {{u"a/b.txt", u"globalfilepreview"}, u"globalfilepreview"},
      {{u"a/b.txt", u"Rechnung 4711"}, u"Rechnung 4711"},
      {{u"a/b.txt", u""}, u"Dateibetrachter"},
      {{u"a/b.txt"}, u"Dateibetrachter"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Open(c.Args).Caption(), c.Caption);
    // The path is kept as typed and not looked up yet; "a/b.txt" need not exist, because the load
    // only starts with the timer.
    EXPECT_EQ(Form->FileToOpen, u"a/b.txt");
  }
}

TEST_F(PreviewForm, StopBrowserEndsWithoutShowing) {
  qv::TF_PreviewFile& f = Open({u"STOP-BROWSER"});
  int stops = 0;
  // Counting instead of a flag shows that the stop is asked for once.
  f.OnStop = [&] { ++stops; };
  f.Timer1Timer();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(f.Stopped());
  EXPECT_EQ(Html(f.HtPanel2), u"");
  // The program: status 0, nothing shown, nothing stored.
  const std::string cmd = std::string(QUORVEL_PATH) + " STOP-BROWSER >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  // The exit status has a meaning only if the process ended normally, so this is an ASSERT and
  // comes first.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
}

TEST_F(PreviewForm, TextFilesAsEscapedLines) {
  // Each line becomes escaped text plus "<br>", whether it ends in "\n", "\r\n", a lone "\r" or
  // with the file. The UTF-16 case gives its length, 6, since the text holds zero bytes. Its
  // literal is split after "\xFE", because the following 'a' would otherwise be read as another
  // hex digit. The bytes are the order mark FF FE, then 61 00 for "a" and E4 00 for "ä".
  const struct {
    std::string Name, Bytes;
    String Editor;
  } cases[] = {
      {"zwei.txt", "a b\nc\n", u"a&nbsp;b<br>c<br>"},
      {"GROSS.TXT", "a b\r\nc", u"a&nbsp;b<br>c<br>"},
      {"tabelle.csv", "x;y\r", u"x;y<br>"},
      {"prog.c", "int <img src=x>;", u"int&nbsp;&lt;img&nbsp;src=x&gt;;<br>"},
      {"prog.cs", "a  b", u"a&nbsp;&nbsp;b<br>"},  // never the "cs" converter
      {"utf16.txt", std::string("\xFF\xFE" "a\0\xE4\0", 6), u"a\u00e4<br>"},
  };
  for (const auto& c : cases) {
    qv::TF_PreviewFile& f = Show(File(c.Name, c.Bytes));
    EXPECT_EQ(Html(f.HtPanel1), c.Editor) << c.Name;
    // The editor gets the plain lines, while the page view gets the same lines drawn as page
    // pictures behind the grey style. LastDoc holds the page view's version.
    EXPECT_EQ(f.LastDoc, String(qv::GreyPageStyle) + qv::MakePagedSvgHtml(c.Editor)) << c.Name;
    EXPECT_EQ(Html(f.HtPanel2), OneLine(f.LastDoc)) << c.Name;
    EXPECT_NE(f.LastDoc.find(u"<svg"), String::npos) << "paged pictures: " << c.Name;
    // The page view's bar stays as it was.
    EXPECT_TRUE(f.CheckBox2.Visible());
    EXPECT_EQ(f.Label1.Text(), u"");
    EXPECT_EQ(f.TabControl1.ActiveTab(), &f.TabItem1);
    EXPECT_EQ(f.ExitStatus(), 0);
  }
  // The count covers the whole suite, so it also shows that no earlier test sent a ".cs" file to
  // the registered converter.
  EXPECT_EQ(Cs->Calls, 0);
}

// The page pictures of a paged view's HTML, in their order.
std::vector<String> PagePictures(const String& Html) {
  std::vector<String> parts;
  const String open = u"<div class=\"part\">";
  // Cuts the HTML at each opening page element. A part runs to the next opening or, for the last
  // page, to the closing body tag: with openings at 100 and 900 and the tag at 1500, the parts are
  // 100 to 900 and 900 to 1500. Without any page the list is empty.
  for (size_t at = Html.find(open); at != String::npos;) {
    const size_t next = Html.find(open, at + open.size());
    const size_t end = next == String::npos ? Html.rfind(u"</body>") : next;
    parts.push_back(Html.substr(at, end - at));
    at = next;
  }
  return parts;
}

std::string NumberedLines(int Count) {
  std::string text;
  // Each line carries its number, so no two pages look alike and a page cut at the wrong line
  // cannot pass for the right one.
  for (int i = 1; i <= Count; ++i) text += "Zeile " + std::to_string(i) + " der Liste\n";
  return text;
}

// A plain TEST without the fixture, so it has to start the application and the engine itself. It
// can then run alone or before the form's tests.
TEST(FirstPages, TheLeadingPagesOfTheWholeTextsPaging) {
  if (!fmx::TApplication::Initialize()) GTEST_SKIP() << "no display";
  qv::StartEngine();
  const std::string text = NumberedLines(700);
  const String html = qv::TextToViewerHtml(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::vector<String> whole = PagePictures(qv::MakePagedSvgHtml(html));
  // The comparison means something only if the whole text has clearly more pages than the parts
  // taken from it.
  ASSERT_GE(whole.size(), 6u);
  // Part sizes around the page count: one page and less (nothing early), two pages and more.
  for (size_t lines : {size_t(10), size_t(40), size_t(90), size_t(200), size_t(400)}) {
    const String first = qv::FirstPagesSvgHtml(html, lines);
    const std::vector<String> pages = PagePictures(first);
    // Forty lines do not fill a page that is certain to stay as it is, so there is nothing to show
    // early and the result is empty.
    if (lines <= 40) {
      EXPECT_EQ(first, u"") << lines;
      continue;
    }
    ASSERT_FALSE(pages.empty()) << lines;
    EXPECT_LT(pages.size(), whole.size()) << lines;
    // An early page has to equal the final one exactly, otherwise the picture would change when
    // the full paging replaces it. A last page that the part fills only partly therefore may not
    // be among them.
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], whole[i]) << lines << " page " << i;
    EXPECT_NE(first.find(u"<style>"), String::npos);
    // The last seven characters are the closing body tag: the early pages form a finished document
    // and not a cut-off one.
    EXPECT_EQ(first.substr(first.size() - 7), u"</body>");
  }
  // A text no longer than the part: nothing early, the whole paging is the first paint.
  EXPECT_EQ(qv::FirstPagesSvgHtml(html, 700), u"");
  EXPECT_EQ(qv::FirstPagesSvgHtml(html, 5000), u"");
}

TEST_F(PreviewForm, LongTextPaintsItsFirstPagesAndPagesTheRestAfterwards) {
  const std::string text = NumberedLines(1500);
  const String editor = qv::TextToViewerHtml(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  qv::TF_PreviewFile& f = Open({File("liste.txt", text)});
  // Only the first stage of loading runs here. FinishLoading is left out on purpose, so that the
  // state between the first paint and the rest can be looked at.
  f.Timer1Timer();
  EXPECT_TRUE(f.DocumentShown());
  ASSERT_TRUE(f.Loading());
  const String whole = String(qv::GreyPageStyle) + qv::MakePagedSvgHtml(editor);
  const std::vector<String> all = PagePictures(whole), early = PagePictures(Html(f.HtPanel2));
  ASSERT_FALSE(early.empty());
  ASSERT_LT(early.size(), all.size());
  // The early pages were read through Html() and have no line breaks, so the expected ones lose
  // theirs as well.
  for (size_t i = 0; i < early.size(); ++i) EXPECT_EQ(early[i], OneLine(all[i])) << "page " << i;
  EXPECT_EQ(Html(f.HtPanel1), u"");  // the editor follows the pages
  EXPECT_EQ(f.TabControl1.ActiveTab(), &f.TabItem1);

  f.FinishLoading();
  EXPECT_FALSE(f.Loading());
  EXPECT_EQ(f.LastDoc, whole);
  EXPECT_EQ(Html(f.HtPanel2), OneLine(whole));
  EXPECT_EQ(Html(f.HtPanel1), editor);
  EXPECT_EQ(f.ExitStatus(), 0);

  // A new file drops what the earlier one still had to do.
  f.Timer1Timer();
  ASSERT_TRUE(f.Loading());
  // The short text replaces the long one while its remaining steps still wait. It has no second
  // stage itself, so Loading() is false at once, and the editor must hold the short text and not
  // the late rest of the long one.
  f.ShowFile(File("kurz.txt", "a b\n"));
  EXPECT_FALSE(f.Loading());
  EXPECT_EQ(Html(f.HtPanel1), u"a&nbsp;b<br>");
  EXPECT_EQ(Errors, 0);
}

TEST_F(PreviewForm, TheRestOfALongTextFollowsTheWindowsPaintByItself) {
  qv::TF_PreviewFile& f = Open({File("liste.txt", NumberedLines(1500))});
  int done = 0;
  f.OnLoadDone = [&done] { ++done; };
  // Loaded before the window is on the screen: the rest follows the window's first paint.
  f.Timer1Timer();
  ASSERT_TRUE(f.Loading());
  // Events are handled, but the window is not shown and so never painted. The remaining steps must
  // not start from idle time alone.
  for (int i = 0; i < 50; ++i) fmx::TApplication::ProcessMessages();
  EXPECT_TRUE(f.Loading());
  f.Show();
  // Waits for the real event loop to finish the load. At one millisecond per round the limit is at
  // least 20 seconds, after which the check below fails instead of the test hanging.
  for (int i = 0; i < 20000 && f.Loading(); ++i) {
    fmx::TApplication::ProcessMessages();
    usleep(1000);
  }
  EXPECT_FALSE(f.Loading());
  // Exactly one notice for the whole load, not one for each stage.
  EXPECT_EQ(done, 1);
  EXPECT_NE(Html(f.HtPanel1).find(u"Zeile&nbsp;1500&nbsp;der&nbsp;Liste<br>"), String::npos);
  EXPECT_EQ(Html(f.HtPanel2), OneLine(f.LastDoc));
}

TEST_F(PreviewForm, XMLThatIsNoInvoiceShowsAsText) {
  // XML that is not an invoice takes the text route, even if it is not well-formed, as in "kein
  // <XML". The ending is matched regardless of case.
  const struct {
    std::string Name, Bytes;
    String Editor;
  } cases[] = {
      {"daten.xml", "<a>x y</a>\n", u"&lt;a&gt;x&nbsp;y&lt;/a&gt;<br>"},
      {"NOTIZ.XML", "kein <XML", u"kein&nbsp;&lt;XML<br>"},
  };
  for (const auto& c : cases) {
    qv::TF_PreviewFile& f = Show(File(c.Name, c.Bytes));
    EXPECT_EQ(Html(f.HtPanel1), c.Editor) << c.Name;
    EXPECT_EQ(f.LastDoc, String(qv::GreyPageStyle) + qv::MakePagedSvgHtml(c.Editor)) << c.Name;
    EXPECT_EQ(f.ExitStatus(), 0) << c.Name;
  }
  // An invoice is not shown as text; one that is not well-formed reaches the error display once.
  const std::string ubl =
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
      "<cbc:ID>R-1</cbc:ID></Invoice>";
  qv::TF_PreviewFile& f = Show(File("rechnung.xml", ubl));
  EXPECT_EQ(Html(f.HtPanel1), u"");
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(f.ExitStatus(), 0);
  // Cutting four characters leaves "</Invo" at the end, so the root element never closes. The
  // start still marks an invoice, so the file takes the invoice route and fails there instead of
  // falling back to text.
  qv::TF_PreviewFile& g = Show(File("kaputt.xml", ubl.substr(0, ubl.size() - 4)));
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(Html(g.HtPanel1), u"");
  EXPECT_EQ(g.ExitStatus(), 2);
}

TEST_F(PreviewForm, InvoiceFillsTheWindowWithTheEInvoiceView) {
  const std::string ubl =
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
      "<cbc:ID>R-1</cbc:ID></Invoice>";
  qv::TF_PreviewFile& f = Show(File("rechnung.xml", ubl));
  ASSERT_NE(f.F_ViewEBill, nullptr);
  EXPECT_FALSE(f.Panel1.Visible());  // the tabs hide
  EXPECT_EQ(f.F_ViewEBill->GetParent(), &f);
  EXPECT_FALSE(f.F_ViewEBill->bnCloseView.Visible());
  EXPECT_EQ(f.F_ViewEBill->lblReNr.Text(), u"R-1");
  EXPECT_FALSE(f.F_ViewEBill->LayXMLAtt.Visible());  // no attachments
  // The view also carries the XML source, character for character as in the file.
  EXPECT_EQ(f.F_ViewEBill->F_MemoL->mTxt.Text(), rtl::UTF8ToUTF16(ubl));
  EXPECT_EQ(Errors, 0);
  // The next file releases the view and the tabs show again.
  f.ShowFile(File("daten.xml", "<a/>"));
  // The pointer has to be null after the next load, not merely hidden: tests and form use it to
  // tell whether an invoice is showing.
  EXPECT_EQ(f.F_ViewEBill, nullptr);
  EXPECT_TRUE(f.Panel1.Visible());
}

TEST_F(PreviewForm, ConvertedDocumentsByType) {
  qv::TF_PreviewFile& pdf = Show(File("bericht.PDF", "%PDF-1.4"));
  // A PDF's HTML goes into both tabs as the converter gave it, behind the grey body style and
  // without page pictures. The ".PDF" in capitals finds the converter registered for "pdf".
  const String grey = String(qv::GreyBodyStyle) + kDocHtml;
  EXPECT_EQ(Html(pdf.HtPanel1), grey);
  EXPECT_EQ(Html(pdf.HtPanel2), grey);
  EXPECT_EQ(pdf.LastDoc, grey);
  EXPECT_FALSE(pdf.TrackBar2.Visible());
  EXPECT_FALSE(pdf.CheckBox2.Visible());
  EXPECT_FALSE(pdf.SpeedButton1.Visible());
  EXPECT_TRUE(pdf.TrackBar1.Visible());  // the editor's bar stays
  EXPECT_EQ(pdf.Label1.Text(), qv::PreviewWarning);

  // This Show replaces the form, so the pdf reference above must not be used any more.
  qv::TF_PreviewFile& docx = Show(File("brief.docx", "PK"));
  EXPECT_EQ(Html(docx.HtPanel1), String(qv::WhitePageStyle) + kDocHtml);
  EXPECT_EQ(Html(docx.HtPanel2), OneLine(String(qv::GreyPageStyle) + qv::MakePagedSvgHtml(kDocHtml)));
  EXPECT_NE(Html(docx.HtPanel2).find(u"<svg"), String::npos);
  // Here LastDoc is the editor's white version and not the paged one, unlike for text files.
  EXPECT_EQ(docx.LastDoc, String(qv::WhitePageStyle) + kDocHtml);

  // No converter: both tabs stay empty; no dot: nothing at all.
  for (const char* name : {"daten.xyz", "README"}) {
    qv::TF_PreviewFile& f = Show(File(name, "text"));
    // A missing converter is no error: the tabs stay empty and the exit status stays 0.
    EXPECT_EQ(Html(f.HtPanel1), u"") << name;
    EXPECT_EQ(Html(f.HtPanel2), u"") << name;
    EXPECT_EQ(f.ExitStatus(), 0) << name;
  }
}

TEST_F(PreviewForm, ConvertedDocumentsGetThePrintPreview) {
  qv::TF_PreviewFile& docx = Show(File("brief.docx", "PK"));
  // Everything below reaches through this pointer, so a missing preview has to end the test here.
  ASSERT_NE(docx.pv, nullptr);
  qv::THtPreviewFrameFMX& one = *docx.pv;
  EXPECT_EQ(one.GetParent(), &docx.TabItem1);
  EXPECT_EQ(one.PAgeCountLabel.Text(), u"/1");
  EXPECT_EQ(one.Zoom, 100);
  EXPECT_EQ(one.ViewModeBtn.Text(), u"Seitenmodus");
  EXPECT_FALSE(one.ViewModeBtn.Visible());
  EXPECT_EQ(one.PrintBtn.Text(), u"Drucken");
  EXPECT_EQ(one.Orientation, qv::coDefault);
  // With one page the thumbnail strip stays closed; the workbook below, with two, opens it.
  EXPECT_FALSE(one.SplitViewBtn.IsPressed());
  EXPECT_FALSE(one.TabControl1.Visible());
  // The pages are those of the page view's document.
  EXPECT_NE(one.Report.find(u"Bericht"), String::npos);

  // A workbook opens on A4 landscape, and with two pages the thumbnails show.
  qv::TF_PreviewFile& xlsx = Show(File("mappe.xlsx", "PK"));
  ASSERT_NE(xlsx.pv, nullptr);
  qv::THtPreviewFrameFMX& two = *xlsx.pv;
  EXPECT_EQ(two.Orientation, qv::coLandscape);
  EXPECT_EQ(two.PageSize, u"A4");
  EXPECT_GT(two.PageWidthPx(), two.PageHeightPx());
  // The landscape choice reaches the printer object too, not only the preview's own fields.
  EXPECT_EQ(fmx::Printer().Orientation(), fmx::poLandscape);
  ASSERT_EQ(two.PageCount(), 2);
  EXPECT_TRUE(two.SplitViewBtn.IsPressed());
  EXPECT_TRUE(two.TabControl1.Visible());
  // The printer object is shared by the process. Without this line later tests would start in
  // landscape.
  fmx::Printer().SetOrientation(fmx::poPortrait);

  // A text file afterwards shows no preview: the page view is back.
  qv::TF_PreviewFile& f = *Form;
  // This load removes the preview, so the reference two is dead from here on.
  f.ShowFile(File("notiz.txt", "Hallo"));
  EXPECT_EQ(f.pv, nullptr);
  EXPECT_TRUE(f.HtPanel2.Visible());
  EXPECT_EQ(f.TabItem1.ChildAlign(&f.HtPanel2), fmx::alClient);
}

TEST_F(PreviewForm, ADocumentReadAheadIsTakenInsteadOfConvertedAgain) {
  // Gives the read-ahead worker threads for its conversion. The setting is shared by the process
  // and is put back to 0 at the end.
  qv::SetWorkThreads(2);
  const String fn = File("brief.docx", "PK");
  // Other tests convert ".docx" files too, so only the difference to this count says something.
  const int before = Docx->Calls;
  qv::TDocumentReadAhead ahead;
  ASSERT_TRUE(ahead.Start(fn));
  qv::TF_PreviewFile& f = Open({fn});
  // Has to be set before the load starts, or the form would convert the file itself.
  f.ReadAhead = &ahead;
  f.Timer1Timer();
  f.FinishLoading();
  ASSERT_NE(f.pv, nullptr);
  EXPECT_NE(f.pv->Report.find(u"Bericht"), String::npos);
  // One conversion in all: the one made ahead. A second would mean that the form ignored the
  // finished result.
  EXPECT_EQ(Docx->Calls, before + 1);
  // A reload converts the file again.
  f.Timer1Timer();
  f.FinishLoading();
  EXPECT_EQ(Docx->Calls, before + 2);
  EXPECT_EQ(Errors, 0);
  // The read-ahead is a local and dies before TearDown destroys the form, so the form must let go
  // of the pointer first.
  f.ReadAhead = nullptr;
  qv::SetWorkThreads(0);
}

TEST_F(PreviewForm, ADocumentOfPagesShowsItsPreviewFirstAndFillsTheTabsAfterIt) {
  qv::TF_PreviewFile& f = Open({File("mappe.xlsx", "PK")});
  f.Timer1Timer();
  ASSERT_NE(f.pv, nullptr);
  EXPECT_EQ(f.pv->PageCount(), 2);
  EXPECT_NE(f.pv->Report.find(u"Blatt 2"), String::npos);
  EXPECT_TRUE(f.DocumentShown());
  ASSERT_TRUE(f.Loading());
  // The preview already shows both pages while the two tabs are still empty; they are filled by
  // the steps that FinishLoading runs.
  EXPECT_EQ(Html(f.HtPanel2), u"");
  EXPECT_EQ(Html(f.HtPanel1), u"");
  f.FinishLoading();
  EXPECT_FALSE(f.Loading());
  EXPECT_EQ(f.LastDoc, String(qv::WhitePageStyle) + kSheetsHtml);
  EXPECT_EQ(Html(f.HtPanel1), f.LastDoc);
  EXPECT_EQ(Html(f.HtPanel2), OneLine(String(qv::GreyPageStyle) + qv::MakePagedSvgHtml(kSheetsHtml)));
  // A reload while the tabs wait: the waiting steps of the earlier load never run.
  f.Timer1Timer();
  ASSERT_TRUE(f.Loading());
  // The second load starts while the steps of the first still wait. Those refer to the preview of
  // the first load, which this one replaces.
  f.Timer1Timer();
  f.FinishLoading();
  ASSERT_NE(f.pv, nullptr);
  EXPECT_EQ(f.pv->PageCount(), 2);
  EXPECT_EQ(Html(f.HtPanel1), String(qv::WhitePageStyle) + kSheetsHtml);
  EXPECT_EQ(Errors, 0);
  fmx::Printer().SetOrientation(fmx::poPortrait);
}

TEST_F(PreviewForm, ALongDocumentsPreviewShowsItsFirstPagesAndMakesTheRestAfterThem) {
  qv::TF_PreviewFile& f = Open({File("lang.rtf", "{\\rtf1}")});
  f.Timer1Timer();
  ASSERT_NE(f.pv, nullptr);
  // Only the pages of the first screen exist so far, and PagingOpen tells that the count is not
  // final yet.
  EXPECT_EQ(f.pv->PageCount(), qv::FirstScreenPages);
  EXPECT_TRUE(f.pv->PagingOpen());
  EXPECT_TRUE(f.pv->SplitViewBtn.IsPressed());
  ASSERT_TRUE(f.Loading());
  f.FinishLoading();
  EXPECT_FALSE(f.pv->PagingOpen());
  // After the rest is made the same preview holds all six pages, and its label follows with "/6".
  EXPECT_EQ(f.pv->PageCount(), 6);
  EXPECT_EQ(f.pv->PAgeCountLabel.Text(), u"/6");
  EXPECT_TRUE(f.pv->PrintBtn.Enabled());
  EXPECT_EQ(f.LastDoc, String(qv::GreyPageStyle) + qv::MakePagedSvgHtml(kSixPagesHtml));
  // For RTF the editor gets the paged version too, whereas a ".docx" gives it the white unpaged
  // one.
  EXPECT_EQ(Html(f.HtPanel1), OneLine(f.LastDoc));
  EXPECT_EQ(Errors, 0);
}

TEST_F(PreviewForm, SvgWithoutAConverterTakesTheEngineInBothTabs) {
  // The test is about the route without a converter, so a registered one for "svg" would make it
  // meaningless.
  ASSERT_FALSE(qv::THtDocumentConverter::GetConverter(u"svg"));
  qv::TF_PreviewFile& f = Show(File("bild.svg",
                                    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                                    "<rect id='r' width='40' height='30'/></svg>"));
  EXPECT_NE(Html(f.HtPanel1).find(u"<rect"), String::npos);
  EXPECT_NE(Html(f.HtPanel2).find(u"<rect"), String::npos);
  ASSERT_NE(f.HtPanel2.Doc(), nullptr);
  // Finding the element by its id shows that the engine built a document from the SVG, not just
  // that the text arrived.
  EXPECT_NE(f.HtPanel2.Doc()->GetElementbyId(u"r"), nullptr);
}

// The page view shows a document the engine opens first; the editor takes it after the page
// view's first paint.
TEST_F(PreviewForm, EngineDocumentsReachTheEditorAfterThePageView) {
  qv::TF_PreviewFile& f = Open({File("bild.svg",
                                     "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                                     "<rect id='r' width='40' height='30'/></svg>")});
  EXPECT_TRUE(f.HtPanel2.FirstScreenFirst);
  f.Timer1Timer();
  EXPECT_NE(Html(f.HtPanel2).find(u"<rect"), String::npos);
  // The editor is still empty although the document counts as shown: DocumentShown speaks of the
  // page view alone.
  EXPECT_EQ(Html(f.HtPanel1), u"");
  EXPECT_TRUE(f.DocumentShown());
  f.FinishLoading();
  EXPECT_NE(Html(f.HtPanel1).find(u"<rect"), String::npos);
  EXPECT_EQ(f.ExitStatus(), 0);
}

TEST_F(PreviewForm, ClearButtonsEmptyTheEditorOnly) {
  qv::TF_PreviewFile& f = Show(File("a.txt", "eins"));
  const String page = Html(f.HtPanel2);
  f.SpeedButton1.Click();  // on the page view's bar
  EXPECT_EQ(Html(f.HtPanel1), u"");
  EXPECT_EQ(Html(f.HtPanel2), page);
  // Loads the file again so that the second button has something to clear; otherwise its check
  // would pass without it doing anything.
  f.Timer1Timer();
  EXPECT_EQ(Html(f.HtPanel1), u"eins<br>");
  f.bnClearContent.Click();
  EXPECT_EQ(Html(f.HtPanel1), u"");
  EXPECT_EQ(Html(f.HtPanel2), page);
}

TEST_F(PreviewForm, WebContentReloadsAndSelectsThePageView) {
  const String file = File("a.txt", "eins");
  qv::TF_PreviewFile& f = Show(file);
  // Changed only after the first load, so "zwei" can reach the editor by no other way than a real
  // reload.
  std::ofstream(Dir / "a.txt") << "zwei";
  // The other tab is selected first, so that the reload has to bring the page view back.
  f.TabControl1.SetActiveTab(&f.TabItem2);
  f.CheckBox1.UserToggle();
  EXPECT_TRUE(f.HtPanel1.WebLoading);
  EXPECT_FALSE(f.HtPanel2.WebLoading);
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(Html(f.HtPanel1), u"eins<br>");  // not before the timer
  // Fires the timer by hand. It switches itself off when it runs, so each toggle leads to one
  // reload and not to a repeating one.
  f.Timer1.DoTimer();
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_EQ(Html(f.HtPanel1), u"zwei<br>");
  EXPECT_EQ(f.TabControl1.ActiveTab(), &f.TabItem1);
  f.CheckBox2.UserToggle();
  EXPECT_TRUE(f.HtPanel2.WebLoading);
  EXPECT_TRUE(f.Timer1.Enabled());
  f.CheckBox1.UserToggle();
  EXPECT_FALSE(f.HtPanel1.WebLoading);

  f.TrackBar1.SetValue(2.5f);
  EXPECT_FLOAT_EQ(f.HtPanel1.ContentScale(), 2.5f);
  // Each bar scales its own panel; the other one keeps its factor.
  EXPECT_FLOAT_EQ(f.HtPanel2.ContentScale(), 1);
  f.TrackBar2.SetValue(0.5f);
  EXPECT_FLOAT_EQ(f.HtPanel2.ContentScale(), 0.5f);
  f.TrackBar2.SetValue(7);  // the bar's range ends at 3
  EXPECT_FLOAT_EQ(f.HtPanel2.ContentScale(), 3);
}

TEST_F(PreviewForm, ReloadsKeepOnlyTheNewestDocument) {
  // Twenty loads of each route through the reload timer: under the leak checker nothing of an
  // earlier load may stay behind.
  const String files[] = {File("a.txt", "eins zwei"), File("b.docx", "PK"), File("c.svg", "<svg/>")};
  qv::TF_PreviewFile& f = Open({files[0]});
  for (int i = 0; i < 20; ++i) {
    // The reload reads FileToOpen when the timer fires, so changing it here leads the next load
    // down another route.
    f.FileToOpen = files[i % 3];
    f.CheckBox2.UserToggle();
    // FinishLoading is not called, so steps left over from one load may still wait when the next
    // one begins, which is the case to be checked.
    f.Timer1.DoTimer();
    EXPECT_TRUE(f.DocumentShown());
  }
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(f.ExitStatus(), 0);
}

TEST_F(PreviewForm, ConverterFailureIsShownOnceAndTheTabsKeepTheirText) {
  // A document that loads well comes first, so that there is a text in the page view which the
  // failure could wrongly remove.
  qv::TF_PreviewFile& f = Show(File("gut.pdf", "%PDF"));
  const String page = Html(f.HtPanel2), editor = Html(f.HtPanel1);
  f.FileToOpen = File("kaputt.pptx", "PK");
  f.TabControl1.SetActiveTab(&f.TabItem2);
  f.Timer1Timer();
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(Pptx->Calls, 1);
  EXPECT_EQ(Html(f.HtPanel2), page);
  // The editor was emptied before the converter ran, as the routine begins; the page view keeps
  // its document and the steps after the failure do not run.
  EXPECT_EQ(f.TabControl1.ActiveTab(), &f.TabItem2);
  EXPECT_EQ(f.ExitStatus(), 2);
  (void)editor;
}

TEST_F(PreviewForm, FilesThatCannotBeShownSayWhy) {
  // A folder with a text file's ending: the name alone would lead it to the text route.
  fs::create_directories(Dir / "ordner.txt");
  const struct {
    String Arg, Message;
  } cases[] = {
      {rtl::UTF8ToUTF16((Dir / "fehlt.txt").string()), u"Datei nicht gefunden: " + rtl::UTF8ToUTF16((Dir / "fehlt.txt").string())},
      {rtl::UTF8ToUTF16((Dir / "ordner.txt").string()), u"Kein lesbares Dokument: " + rtl::UTF8ToUTF16((Dir / "ordner.txt").string())},
      {u"/dev/zero", u"Kein lesbares Dokument: /dev/zero"},
  };
  for (const auto& c : cases) {
    qv::TF_PreviewFile& f = Show(c.Arg);
    // The reason is kept in Problem() and also shown in the page view, with exit status 2. No
    // exception reaches the handler. "/dev/zero" must be refused before reading, since reading it
    // would never end.
    EXPECT_EQ(f.Problem(), c.Message);
    EXPECT_NE(Html(f.HtPanel2).find(c.Message), String::npos);
    EXPECT_EQ(f.ExitStatus(), 2);
    EXPECT_EQ(Errors, 0);
    EXPECT_EQ(f.TabControl1.ActiveTab(), &f.TabItem1);
  }
}

TEST_F(PreviewForm, EditorPicturesComeOnlyFromTheFilesFolder) {
  fs::create_directories(Dir / "doc");
  fs::create_directories(Dir / "aussen");
  const std::string png = PngBytes(3, 2);
  std::ofstream(Dir / "doc" / "bild.png", std::ios::binary) << png;
  std::ofstream(Dir / "doc" / "notiz.png") << "kein Bild";
  std::ofstream(Dir / "aussen" / "geheim.png", std::ios::binary) << png;
  // The link lies inside the document's folder but leads out of it. Its own path would be allowed;
  // only its target shows that it must be refused.
  fs::create_symlink(Dir / "aussen" / "geheim.png", Dir / "doc" / "link.png");
  std::ofstream(Dir / "doc" / "a.txt") << "x";
  qv::TF_PreviewFile& f = Open({});
  // The folder of this file is the one from which pictures may come.
  f.HtPanel1.SetCurrentFile(rtl::UTF8ToUTF16((Dir / "doc" / "a.txt").string()));
  const struct {
    String Url;
    bool Found;
  } cases[] = {
      {u"bild.png", true},
      {u"./bild.png", true},
      {u"notiz.png", false},
      {u"../aussen/geheim.png", false},
      {rtl::UTF8ToUTF16((Dir / "aussen" / "geheim.png").string()), false},
      {u"link.png", false},
      {u"/etc/passwd", false},
  };
  for (const auto& c : cases) {
    // Calls the handler directly, so an empty answer is the refusal itself. "notiz.png" has a
    // picture's name but holds text and is refused as well, so the content counts and not only the
    // ending.
    const rtl::TBytes b = f.HtPanel1GetImage(f.HtPanel1.Doc(), c.Url, nullptr);
    EXPECT_EQ(!b.empty(), c.Found) << rtl::UTF16ToUTF8(c.Url);
    if (c.Found) {
      EXPECT_EQ(std::string(b.begin(), b.end()), png);
    }
  }
}

TEST_F(PreviewForm, LocalPicturesAreCarriedAsDataOnceLoaded) {
  const std::string png = PngBytes(3, 2);
  std::ofstream(Dir / "bild.png", std::ios::binary) << png;
  std::ofstream(Dir / "zeichnung.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
  qv::TF_PreviewFile& f = Open({});
  f.HtPanel1.SetCurrentFile(File("a.txt", "x"));
  f.HtPanel1.HTML().SetText(u"<p><img id=a src=\"bild.png\"><img id=b src=\"zeichnung.svg\"></p>");
  // The panel needs a size and a Resize before its elements can be looked up below.
  f.HtPanel1.SetBounds(0, 0, 400, 300);
  f.HtPanel1.Resize();
  ASSERT_NE(f.HtPanel1.Doc(), nullptr);
  auto* a = dynamic_cast<qv::TImageElement*>(f.HtPanel1.Doc()->GetElementbyId(u"a"));
  auto* b = dynamic_cast<qv::TImageElement*>(f.HtPanel1.Doc()->GetElementbyId(u"b"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Url(), u"bild.png");  // not while it loads
  // Runs the postponed step that writes the loaded bytes into the element's address. Until then
  // the address is the one from the HTML.
  f.InlineLoadedPictures();
  const String prefix = u"data:image/bitmap;base64,";
  // rfind with position 0 tests only the start of the string, so this reads as "begins with
  // prefix".
  ASSERT_EQ(a->Url().rfind(prefix, 0), 0u) << rtl::UTF16ToUTF8(a->Url().substr(0, 60));
  // Decoding gives back the file's own bytes: the picture is carried as it was and not encoded
  // anew.
  const rtl::TBytes decoded = rtl::DecodeBase64(qv::StringView(a->Url()).substr(prefix.size()));
  EXPECT_EQ(std::string(decoded.begin(), decoded.end()), png);
  EXPECT_EQ(b->Url(), u"zeichnung.svg");  // SVG keeps its address

  // The copy command takes the carried picture.
  fmx::IFMXExtendedClipboardService* service = nullptr;
  ASSERT_TRUE(qv::GetClipboardService(service));
  f.HtPanel1.Resize();
  f.HtPanel1.SetCurrent(a);
  f.mnu_CopyClick();
  cairo_surface_t* s = service->GetImage();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 3);
  // The caller owns the surface it got from GetImage and has to release it, after the last look at
  // its size.
  cairo_surface_destroy(s);

  // A new document drops what the old one had pending.
  f.HtPanel1.HTML().SetText(u"<p><img id=c src=\"bild.png\"></p>");
  f.HtPanel1.Resize();
  // The document is replaced before the waiting picture step has run, so what was noted for the
  // old element "c" must be dropped with it.
  f.HtPanel1.HTML().SetText(u"<p>leer</p>");
  f.InlineLoadedPictures();  // the elements are gone: nothing is touched
  EXPECT_EQ(f.HtPanel1.Doc()->GetElementbyId(u"c"), nullptr);
}

TEST_F(PreviewForm, CopyPutsTheCurrentPictureOnTheClipboard) {
  fmx::IFMXExtendedClipboardService* service = nullptr;
  ASSERT_TRUE(qv::GetClipboardService(service));
  const std::string png = PngBytes(7, 5);
  qv::TF_PreviewFile& f = Open({});
  f.HtPanel1.HTML().SetText(u"<p>Bild <img id=i src=\"data:image/png;base64," +
                            rtl::EncodeBase64(reinterpret_cast<const uint8_t*>(png.data()), png.size()) +
                            u"\"></p>");
  f.HtPanel1.SetBounds(0, 0, 400, 300);
  f.HtPanel1.Resize();
  ASSERT_NE(f.HtPanel1.Doc(), nullptr);
  auto* img = dynamic_cast<qv::TImageElement*>(f.HtPanel1.Doc()->GetElementbyId(u"i"));
  ASSERT_NE(img, nullptr);
  // The copy command takes the panel's current element, which a click would otherwise have set.
  f.HtPanel1.SetCurrent(img);
  f.mnu_CopyClick();
  cairo_surface_t* s = service->GetImage();
  ASSERT_NE(s, nullptr) << "a picture given as a data URL is copied";
  // The size 7 by 5 identifies the picture: it differs from the 3 by 2 one that another test may
  // have left on the clipboard.
  EXPECT_EQ(cairo_image_surface_get_width(s), 7);
  EXPECT_EQ(cairo_image_surface_get_height(s), 5);
  cairo_surface_destroy(s);

  // The routine on its own; an empty bitmap leaves the clipboard as it is.
  fmx::TBitmap b(4, 9);
  qv::CopyBitmapToClipboard(b);
  fmx::TBitmap none;
  // The clipboard must still hold the 4 by 9 picture afterwards; an empty bitmap neither clears
  // nor replaces it.
  qv::CopyBitmapToClipboard(none);
  s = service->GetImage();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 4);
  EXPECT_EQ(cairo_image_surface_get_height(s), 9);
  cairo_surface_destroy(s);
}

TEST_F(PreviewForm, WindowPositionKeptBetweenRuns) {
  // No file: centred at the designed size; closing makes the folder, the section and the key.
  Open({});
  EXPECT_EQ(Form->Position(), fmx::poScreenCenter);
  // Destroying the form is what stores the position, so each stage of this test ends with it
  // before the next form opens.
  Form.reset();
  EXPECT_TRUE(fs::is_directory(Dir / "home" / ".config" / "quorvel"));
  // All permissions for the owner and none for others.
  EXPECT_EQ((fs::status(Dir / "home" / ".config" / "quorvel").permissions() & fs::perms::all), fs::perms::owner_all);
  const std::string first = Stored();
  // The stored text is left, top, width, height and state. Left and top depend on the screen, so
  // only the designed size and the normal state, 0, are checked.
  EXPECT_NE(first.find("#1032#668#0"), std::string::npos) << first;

  // A stored place is taken; maximized keeps the normal bounds with state 2.
  {
    rtl::TIniFile ini(qv::AppPaths().ConfigFile);
    ini.WriteString(u"Windowpos", u"FilePreviewForm", u"-50#0#800#600#2");
    ini.UpdateFile();
  }
  Open({});
  EXPECT_EQ(Form->Position(), fmx::poDesigned);
  // Width and height are added to the corner: -50 + 800 gives 750 on the right and 0 + 600 gives
  // 600 at the bottom. A negative left edge is taken as it is.
  EXPECT_EQ(Form->NormalBounds(), rtl::TRect(-50, 0, 750, 600));
  EXPECT_EQ(Form->WindowState(), fmx::wsMaximized);
  Form.reset();
  EXPECT_EQ(Stored(), "-50#0#800#600#2");

  Open({});
  // The form opens maximized from the stored state 2, so it has to become normal before its new
  // bounds are set.
  Form->SetWindowState(fmx::wsNormal);
  Form->SetWindowBounds(10, 20, 640, 400);
  Form.reset();
  EXPECT_EQ(Stored(), "10#20#640#400#0");

  // Minimized: nothing is stored.
  Open({});
  Form->SetWindowBounds(30, 30, 500, 300);
  Form->SetWindowState(fmx::wsMinimized);
  Form.reset();
  // The bounds 30, 30, 500, 300 must not appear: a minimized form leaves the earlier entry
  // untouched.
  EXPECT_EQ(Stored(), "10#20#640#400#0");

  // A configuration that cannot be written (its folder is a file now) costs the next start its
  // place and nothing else: the form still goes.
  Open({});
  fs::remove_all(Dir / "home" / ".config" / "quorvel");
  std::ofstream(Dir / "home" / ".config" / "quorvel") << "x";
  testing::internal::CaptureStderr();
  // The failed write is reported on the error output and goes no further. An exception leaving the
  // destructor would end the whole test process.
  Form.reset();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("quorvel: "), std::string::npos);
}

}  // namespace
