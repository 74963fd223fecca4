// The e-invoice frame, its line-numbered text view and the painters' data module, without a
// window: what a load fills (bottom bar, grid, attachment list with icons and painter, the XML
// text), reloads, errors, the grid's drawing, the search from a cell, opening and saving
// attachments only on the user's action, and the close message.
#include "viewer/einvoice_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fmx/bitmap.h"
#include "fmx/messages.h"
#include "formats/engine.h"
#include "viewer/einvoice_grid_paint.h"
#include "viewer/frame_memo_line_count.h"
#include "viewer/paintings_module.h"
#include "bitmap_pixels.h"
#include "fake_opener.h"

namespace fs = std::filesystem;
using namespace qv;
using rtl::String;

namespace {

const std::string UBLHead =
    R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" )"
    R"(xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" )"
    R"(xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2">)";

const std::string Invoice =
    UBLHead +
    "\n<cbc:ID>R-2024-7</cbc:ID>\n<cbc:IssueDate>2024-03-05</cbc:IssueDate>\n"
    "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Holz GmbH</cbc:Name></cac:PartyName>"
    "</cac:Party></cac:AccountingSupplierParty>\n"
    "<cac:AdditionalDocumentReference><cbc:ID>Rechnung.PDF</cbc:ID><cac:Attachment>"
    "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"application/pdf\" filename=\"../../x.pdf\">JVBERi0x"
    "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>\n"
    "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"EUR\">119.00</cbc:PayableAmount>"
    "</cac:LegalMonetaryTotal>\n</Invoice>\n";

class EInvoiceFrame : public testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("qv_ebill_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Opener = std::make_unique<TFakeOpener>(Dir);
  }
  void TearDown() override {
    Opener.reset();
    fs::remove_all(Dir);
  }
  String File(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Dir / Name, std::ios::binary) << Bytes;
    return rtl::UTF8ToUTF16((Dir / Name).string());
  }
  static std::vector<String> Bar(const TFr_ViewEBill& F) {
    return {F.lblReNr.Text(), F.lblReDatum.Text(), F.lblReSumme.Text(), F.lblSeller.Text(), F.lblCustomer.Text()};
  }
  fs::path Dir;
  std::unique_ptr<TFakeOpener> Opener;
};

// A save dialog that answers as a user would.
class TChosenPath : public fmx::TSaveDialog {
 public:
  explicit TChosenPath(String P) : Path(std::move(P)) {}
  bool Execute() override {
    ++Shown;
    if (Path.empty()) return false;
    FileName = Path;
    return true;
  }
  String Path;
  int Shown = 0;
};

}  // namespace

// ---- The line-numbered text ----

TEST(FrameMemoLineCount, GutterFollowsTheText) {
  TFrameMemoLineCount f;
  EXPECT_EQ(f.Timer(), nullptr);
  f.mTxt.SetText(u"<a>\n<b/>\n</a>");
  EXPECT_EQ(f.GutterLines(), (std::vector<String>{u" 1", u" 2", u" 3"}));
  EXPECT_EQ(f.mLines.Text(), u" 1\n 2\n 3");
  ASSERT_NE(f.Timer(), nullptr);
  EXPECT_EQ(f.Timer()->Interval(), 500u);
  EXPECT_TRUE(f.Timer()->Enabled());
  f.mTxt.SetText(u"<a/>");
  EXPECT_EQ(f.mLines.Text(), u" 1");
  f.mTxt.SetText(u"");
  EXPECT_TRUE(f.GutterLines().empty());
  EXPECT_EQ(f.mLines.LineCount(), 0);
  EXPECT_TRUE(f.mLines.ReadOnly());
  EXPECT_FALSE(f.mLines.CanFocus);
}

TEST(FrameMemoLineCount, CaretStatusTwiceASecond) {
  TFrameMemoLineCount f;
  EXPECT_EQ(f.lbRow.Text(), u"Ze 1");
  EXPECT_EQ(f.lbCol.Text(), u"Sp 1");
  EXPECT_EQ(f.lbChar.Text(), u"-");
  f.mTxt.SetText(u"<r>\n<id>7</id>");
  f.Timer()->DoTimer();
  EXPECT_EQ(f.lbChar.Text(), u" ch 60");
  f.mTxt.SetCaretPosition({1, 4});
  f.Timer()->DoTimer();
  EXPECT_EQ(f.lbRow.Text(), u"Ze 2");
  EXPECT_EQ(f.lbCol.Text(), u"Sp 5");
  EXPECT_EQ(f.lbChar.Text(), u" ch 55");
  f.mTxt.SetCaretPosition({0, 3});  // the end of a line: no character
  f.Timer()->DoTimer();
  EXPECT_EQ(f.lbChar.Text(), u"");
  f.mTxt.SetCaretPosition({1, 4});  // back onto the same character: shown again
  f.Timer()->DoTimer();
  EXPECT_EQ(f.lbChar.Text(), u" ch 55");
  // A hidden frame leaves its labels.
  f.SetVisible(false);
  f.mTxt.SetCaretPosition({0, 0});
  f.Timer()->DoTimer();
  EXPECT_EQ(f.lbRow.Text(), u"Ze 2");
}

TEST(FrameMemoLineCount, WrapHidesTheGutterAndTheGutterScrollsWithTheText) {
  TFrameMemoLineCount f;
  f.SetBounds(0, 0, 400, 200);
  f.Realign();
  String text;
  for (int i = 0; i < 100; ++i) text += u"<line/>\n";
  f.mTxt.SetText(text);
  EXPECT_FALSE(f.mTxt.WordWrap());
  EXPECT_EQ(f.mLines.Width(), 65);
  EXPECT_EQ(f.mTxt.BoundsRect().Left, 65);
  f.mTxt.SetViewportPosition(rtl::TPointF(0, 300));
  EXPECT_EQ(f.mLines.ViewportPosition().Y, 300);
  // Enter brings the gutter back to the text's position.
  f.mLines.SetViewportPosition(rtl::TPointF(0, 0));
  f.mTxt.DoKeyUp(65);
  EXPECT_EQ(f.mLines.ViewportPosition().Y, 0);
  f.mTxt.DoKeyUp(13);
  EXPECT_EQ(f.mLines.ViewportPosition().Y, 300);
  // The highlight bar follows the caret's line.
  f.mTxt.SetCaretPosition({20, 0});
  f.mTxtPainting();
  EXPECT_FLOAT_EQ(f.ColorLine.BoundsRect().Top, f.mTxt.BoundsRect().Top + 20 * f.mTxt.LineHeight() - 300);
  EXPECT_EQ(f.ColorLine.Height(), 19);
  EXPECT_EQ(f.ColorLine.Width(), f.mTxt.Width());
  f.cbShowLines.UserToggle();
  EXPECT_TRUE(f.mTxt.WordWrap());
  EXPECT_FALSE(f.mLines.Visible());
  EXPECT_EQ(f.mTxt.BoundsRect().Left, 0);
  f.cbShowLines.UserToggle();
  EXPECT_FALSE(f.mTxt.WordWrap());
  EXPECT_TRUE(f.mLines.Visible());
  EXPECT_EQ(f.mTxt.BoundsRect().Left, 65);
}

// ---- The painters' data module ----

TEST(PaintingsModule, IconsAndPainterItemByItem) {
  TdmPaintings& dm = dmPaintings();
  ASSERT_EQ(dm.ilFileExt.Count(), 15);
  EXPECT_EQ(dm.ilFileExt.Name(0), u"default");
  EXPECT_EQ(dm.ilFileExt.Name(14), u".xml");
  for (int32_t i = 0; i < 15; ++i) EXPECT_FALSE(dm.ilFileExt.Bitmap(i).Untouched()) << i;
  fmx::TListBox lb;
  for (const char16_t* t : {u"Rechnung.PDF", u"scan.jpeg", u"daten", u"C:\\Belege\\Rechnung.pdf"}) lb.AddItem(t);
  dm.SetFileItemDrawing(&lb);
  EXPECT_EQ(lb.Images, &dm.ilFileExt);
  EXPECT_EQ(lb.ItemImageIndex(0), 2);
  EXPECT_EQ(lb.ItemImageIndex(1), 6);
  EXPECT_EQ(lb.ItemImageIndex(2), 0);
  EXPECT_EQ(lb.ItemImageIndex(3), 2);
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(lb.HasItemPainter(i));
  lb.AddItem(u"neu.txt");
  EXPECT_FALSE(lb.HasItemPainter(4));  // the installer must run again
  // A selected item is drawn on the light selection colour right of its icon.
  lb.SetItemIndex(0);
  fmx::TBitmap b(200, 20);
  {
    fmx::TCanvas c(b.Surface());
    lb.PaintItem(0, c, rtl::TRectF(0, 0, 200, 20));
  }
  EXPECT_EQ(PixelAt(b, 190, 2), 0xFFF3DC80u);
  EXPECT_NE(PixelAt(b, 10, 10), 0u);  // the icon
  // A dark style's name gives the dark colours.
  dm.AStyle = u"Windows10Dark";
  {
    fmx::TCanvas c(b.Surface());
    lb.PaintItem(0, c, rtl::TRectF(0, 0, 200, 20));
  }
  dm.AStyle.clear();
  EXPECT_EQ(PixelAt(b, 190, 2), 0xFF145496u);
  // The mail painter is installed only for its kind, and gives no icons.
  fmx::TListBox mail;
  mail.AddItem(u"20240131\x01/m/a.msg");
  dm.SetContentItemDrawing(&mail, u"Other");
  EXPECT_FALSE(mail.HasItemPainter(0));
  dm.SetContentItemDrawing(&mail, u"MailMsg");
  EXPECT_TRUE(mail.HasItemPainter(0));
  EXPECT_EQ(mail.Images, nullptr);
  // A combo box's icons are chosen by the text up to U+0001 only.
  fmx::TComboBox combo;
  combo.AddItem(u"a.pdf\x03" u"b.txt");
  dm.SetFileItemDrawing(&combo);
  EXPECT_EQ(combo.ItemImageIndex(0), 4);
  EXPECT_TRUE(combo.HasItemPainter(0));
  lb.Clear();
  lb.AddItem(u"a.pdf\x03" u"b.txt");
  dm.SetFileItemDrawing(&lb);
  EXPECT_EQ(lb.ItemImageIndex(0), 2);
  // Other controls are left alone.
  fmx::TMemo memo;
  dm.SetFileItemDrawing(&memo);
  dm.SetFileItemDrawing(nullptr);
}

// ---- The frame ----

TEST_F(EInvoiceFrame, LoadFillsBarGridAttachmentsAndText) {
  TFr_ViewEBill f;
  EXPECT_FALSE(f.bnCloseView.Visible());
  EXPECT_TRUE(f.Label1.Bold());
  EXPECT_TRUE(f.lblReNr.Bold());
  EXPECT_FALSE(f.lbCapReNr.Bold());
  EXPECT_EQ(Bar(f), (std::vector<String>(5, u"-")));
  ASSERT_NE(f.F_MemoL, nullptr);
  EXPECT_EQ(f.F_MemoL->GetParent(), &f.TabSourceXML);
  f.LoadXMLFile(File("r.xml", Invoice));
  EXPECT_EQ(Bar(f), (std::vector<String>{u"R-2024-7", u"05.03.2024", u"119.00", u"Holz GmbH", u"-"}));
  const TEInvoice inv = LoadEInvoice(reinterpret_cast<const uint8_t*>(Invoice.data()), Invoice.size());
  ASSERT_EQ(f.sgXML.RowCount(), int32_t(inv.Rows.size()));
  for (size_t r = 0; r < inv.Rows.size(); ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(f.sgXML.Cells(c, int32_t(r)), inv.Rows[r][size_t(c)]) << r << "," << c;
  ASSERT_EQ(f.lbxmlAtt.Items().size(), 1u);
  EXPECT_EQ(f.lbxmlAtt.Items()[0], u"Rechnung.PDF");
  EXPECT_EQ(f.lbxmlAtt.ItemTagString(0), u"JVBERi0x");
  EXPECT_EQ(f.lbxmlAtt.ItemImageIndex(0), 2);
  EXPECT_TRUE(f.lbxmlAtt.HasItemPainter(0));
  EXPECT_EQ(f.F_MemoL->mTxt.LineCount(), 7);
  EXPECT_EQ(f.F_MemoL->GutterLines().size(), 7u);
  EXPECT_FALSE(Opener->Ran());  // loading opens nothing
}

TEST_F(EInvoiceFrame, ReloadStartsFromDashesAndErrorsLeaveTheGridEmpty) {
  TFr_ViewEBill f;
  f.LoadXMLFile(File("r.xml", Invoice));
  // A second invoice without a seller and with a bad date: only what it gives is shown.
  const std::string other = UBLHead + "<cbc:ID>B-1</cbc:ID><cbc:IssueDate>5.3.2024</cbc:IssueDate></Invoice>";
  f.LoadXMLFile(File("b.xml", other));
  EXPECT_EQ(Bar(f), (std::vector<String>{u"B-1", u"-", u"-", u"-", u"-"}));
  EXPECT_TRUE(f.lbxmlAtt.Items().empty());
  // An invoice that is not well-formed: the message, the bar at "-", an empty grid.
  f.LoadXMLFile(File("r.xml", Invoice));
  try {
    f.LoadXMLFile(File("k.xml", Invoice.substr(0, Invoice.size() - 12)));
    ADD_FAILURE() << "no error";
  } catch (const EOpenDocumentError& e) {
    EXPECT_EQ(e.Message().rfind(u"Fehler beim Verarbeiten der E-Rechnung: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(Bar(f), (std::vector<String>(5, u"-")));
  EXPECT_EQ(f.sgXML.RowCount(), 0);
  EXPECT_TRUE(f.lbxmlAtt.Items().empty());
  // Neither kind: the message in the first cell.
  f.LoadXMLFile(File("n.xml", "<note>\r\nhallo\r\r\n</note>\n"));
  EXPECT_EQ(f.sgXML.Cells(0, 0), u"Unbekanntes Rechnungsformat. Die Datei entspricht weder XRechnung noch ZUGFeRD.");
  // The text shows its lines joined by LF, without a last empty line.
  EXPECT_EQ(f.F_MemoL->mTxt.Text(), u"<note>\nhallo\n\n</note>");
  EXPECT_EQ(f.F_MemoL->GutterLines().size(), 4u);
  EXPECT_THROW(f.LoadXMLFile(rtl::UTF8ToUTF16((Dir / "missing.xml").string())), rtl::EFOpenError);
}

TEST_F(EInvoiceFrame, SearchFromACellPutsTheCaretOnItsText) {
  TFr_ViewEBill f;
  f.LoadXMLFile(File("r.xml", Invoice));
  // An empty cell only switches to the text tab.
  f.sgXML.SelectCell(2, 0);
  ASSERT_EQ(f.sgXML.Cells(2, 0), u"");
  f.MenuItem17Click();
  EXPECT_EQ(f.TCXMLData.ActiveTab(), &f.TabSourceXML);
  EXPECT_EQ(f.F_MemoL->mTxt.SelLength(), 0u);
  int32_t row = -1;
  for (int32_t r = 0; r < f.sgXML.RowCount(); ++r)
    if (f.sgXML.Cells(2, r) == u"2024-03-05") row = r;
  ASSERT_GE(row, 0);
  f.TCXMLData.SetActiveTab(&f.TabViewXML);
  f.sgXML.SelectCell(2, row);
  f.MenuItem17Click();
  EXPECT_EQ(f.TCXMLData.ActiveTab(), &f.TabSourceXML);
  EXPECT_EQ(f.F_MemoL->mTxt.CaretPosition(), (fmx::TMemo::TCaretPosition{2, 15}));
  EXPECT_EQ(f.F_MemoL->mTxt.SelText(), u"2024-03-05");
  fmx::TMemo m;
  EXPECT_FALSE(FindTextInMemo(u"x", m));
  m.SetText(u"abc\ndef");
  EXPECT_FALSE(FindTextInMemo(u"", m));
  EXPECT_FALSE(FindTextInMemo(u"DEF", m));  // case counts
  EXPECT_TRUE(FindTextInMemo(u"ef", m));
  EXPECT_EQ(m.CaretPosition(), (fmx::TMemo::TCaretPosition{1, 1}));
}

TEST_F(EInvoiceFrame, GridDrawsItsColoursAndTheValueColumnTakesTheRest) {
  TFr_ViewEBill f;
  f.LoadXMLFile(File("r.xml", Invoice));
  f.sgXML.SetBounds(0, 0, 1200, 400);
  f.sgXML.CheckResized();
  EXPECT_EQ(f.scValueHeader->Width, 1200 - 308 - 267 - 22);
  f.sgXML.SelectCell(0, 1);
  fmx::TBitmap b(1200, 400);
  {
    fmx::TCanvas c(b.Surface());
    f.sgXML.PaintTo(c);
  }
  // Row 1 (selected, the whole row) is sky blue; row 2 white; cells' texts in their colours.
  const float y1 = f.sgXML.CellRect(0, 1).Top + 2, y2 = f.sgXML.CellRect(0, 2).Top + 2;
  EXPECT_EQ(PixelAt(b, 1150, int(y1)), EInvoiceCellSelected);
  EXPECT_EQ(PixelAt(b, 1150, int(y2)), EInvoiceCellBackground);
  int32_t pair = -1;
  for (int32_t r = 0; r < 8 && pair < 0; ++r)
    if (!f.sgXML.Cells(2, r).empty()) pair = r;
  ASSERT_GE(pair, 0);
  const rtl::TRectF v = f.sgXML.CellRect(2, pair);
  bool blue = false;
  for (int x = int(v.Left); x < int(v.Left) + 80; ++x)
    for (int y = int(v.Top); y < int(v.Bottom); ++y) {
      const uint32_t p = PixelAt(b, x, y);
      // Dodger blue text (anti-aliased): blue well above red.
      if ((p & 0xFF) > 0xC0 && (p >> 16 & 0xFF) < 0x80) blue = true;
    }
  EXPECT_TRUE(blue);
}

TEST_F(EInvoiceFrame, AttachmentsOpenAndSaveOnlyOnTheUsersAction) {
  TFr_ViewEBill f;
  auto* dialog = new TChosenPath(String());
  f.savexmlAtt.reset(dialog);
  f.LoadXMLFile(File("r.xml", Invoice));
  // No selection: nothing happens.
  f.lbxmlAttDblClick();
  f.mnu_SaveXMLFileAsClick();
  EXPECT_EQ(f.LastOpenedFile(), u"");
  EXPECT_EQ(dialog->Shown, 0);
  f.lbxmlAtt.SetItemIndex(0);
  f.lbxmlAtt.DblClick();
  const std::string path = rtl::UTF16ToUTF8(f.LastOpenedFile());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).filename(), "_.._x.pdf");  // the declared file name, no folder part
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Opener->Arguments(), (std::pair<std::string, std::string>{"1", path}));
  // Saving: cancelled writes nothing; confirmed writes the chosen path.
  f.mnu_SaveXMLFileAs->Click();
  EXPECT_EQ(dialog->Shown, 1);
  dialog->Path = rtl::UTF8ToUTF16((Dir / "gespeichert.pdf").string());
  f.mnu_SaveXMLFileAs->Click();
  std::ifstream s(Dir / "gespeichert.pdf", std::ios::binary);
  std::stringstream ss;
  ss << s.rdbuf();
  EXPECT_EQ(ss.str(), "%PDF-1");
}

TEST_F(EInvoiceFrame, CloseSendsItsMessageAndTheSplitterPaintsItsGrip) {
  TFr_ViewEBill f;
  std::vector<String> got;
  fmx::TMessageManager& mm = fmx::TMessageManager::DefaultManager();
  const int32_t id = mm.SubscribeToMessage(fmx::mkString, [&](const fmx::TMessage& M) {
    got.push_back(static_cast<const fmx::TStringMessage&>(M).Value);
  });
  f.bnCloseViewClick();
  mm.Unsubscribe(id);
  EXPECT_EQ(got, std::vector<String>{u"CloseXMLView"});
  fmx::TBitmap b(6, 100);
  {
    fmx::TCanvas c(b.Surface());
    f.Splitter2.SetBounds(0, 0, 6, 100);
    f.Splitter2.PaintTo(c);
  }
  EXPECT_EQ(PixelAt(b, 0, 2), 0xFFC0C0C0u);
  EXPECT_EQ(f.Splitter2.MinSize, 20);
}
