// The working parts of the e-invoice view that need no window: the list item painters, the grid's
// cell colours, the gutter and caret status of the line-numbered text, and the search that puts
// the caret on a cell's text.
#include <gtest/gtest.h>

#include "fmx/bitmap.h"
#include "viewer/einvoice_grid_paint.h"
#include "viewer/line_numbered_text.h"
#include "viewer/list_item_painters.h"
#include "bitmap_pixels.h"

namespace {

using namespace qv;
using rtl::String;


// ---- List item painters ----

TEST(ListItemPainters, IconByExtensionGroup) {
  struct Case {
    const char16_t* Text;
    int32_t Current;
    int32_t Want;
  } cases[] = {
      {u"Rechnung.PDF", -1, 2}, {u"scan.jpeg", -1, 6}, {u"daten", -1, 0}, {u"daten", 4, 4},
      {u"x.do", -1, 1},         {u"x.p", -1, 2},       {u"x.t", -1, 4},   {u"a.b.XML", -1, 14},
      {u"x.unknown", -1, 0},    {u"x.unknown", 7, 7},  {u"liste.xlsx", -1, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(FileIconIndex(c.Text, c.Current), c.Want) << rtl::UTF16ToUTF8(c.Text);
  EXPECT_EQ(FileExtIconNames().size(), 15u);
  EXPECT_EQ(FileIconText(u"a.pdf\x01x.doc\x03y", false), u"a.pdf");
  EXPECT_EQ(FileIconText(u"a.pdf\x03y.doc", false), u"a.pdf");
  EXPECT_EQ(FileIconText(u"a.pdf\x03y.doc", true), u"a.pdf\x03y.doc");
}

TEST(ListItemPainters, DisplayTexts) {
  EXPECT_EQ(FileItemDisplayText(u"C:\\Belege\\Rechnung.pdf"), u"Rechnung.pdf");
  EXPECT_EQ(FileItemDisplayText(u"a/b.pdf\x01more\x02x|shown no more"), u"b.pdf more x");
  EXPECT_EQ(FileItemDisplayText(u"a/b.pdf\x03" u"c/d.txt"), u"b.pdf");
  EXPECT_EQ(ItemItemDisplayText(u"C:\\a\\b\x01tail"), u"C:/a/b");
  EXPECT_EQ(FileWithPathDisplayText(u"C:\\Belege\\R.pdf"), u"C:\\Belege\\R.pdf");
  EXPECT_EQ(FileWithPathDisplayText(u"C:\\Belege\\R.pdf\x01x"), u"R.pdf x ( C:\\Belege\\ )");
  EXPECT_EQ(FileWithPathDisplayText(u"plain"), u"plain");
  EXPECT_EQ(MailMsgColumns(u"20240131\x01/m/a.msg"), (std::vector<String>{u"31.01.2024", u"a.msg"}));
  EXPECT_EQ(MailMsgColumns(u"20240131\x01x\x01/m/b.eml\x01" u"c\\d.txt"),
            (std::vector<String>{u"31.01.2024", u"b.eml", u"d.txt"}));
}

TEST(ListItemPainters, FilePainterColours) {
  EXPECT_EQ(FileItemBackground(true, false), 0xFFF3DC80u);
  EXPECT_EQ(FileItemBackground(false, false), 0xFFFFFFFFu);
  EXPECT_EQ(FileItemBackground(true, true), 0xFF145496u);
  EXPECT_EQ(FileItemBackground(false, true), 0xFF232729u);
  for (bool checkboxes : {false, true}) {
    fmx::TBitmap b(200, 20);
    {
      fmx::TCanvas c(b.Surface());
      c.Fill.Color = 0xFF112233u;
      TListItemPaint item;
      item.Text = u"C:\\Belege\\Rechnung.pdf";
      item.Selected = true;
      item.ShowCheckboxes = checkboxes;
      ListBoxItemFilePainting(c, rtl::TRectF(0, 0, 200, 20), item);
      EXPECT_EQ(c.Fill.Color, 0xFF112233u);  // the fill colour is given back
    }
    const int left = checkboxes ? 40 : 20;
    EXPECT_EQ(PixelAt(b, left - 2, 10), 0u);              // the icon's room stays untouched
    EXPECT_EQ(PixelAt(b, left + 1, 1), 0xFFF3DC80u);      // selected background
    EXPECT_EQ(PixelAt(b, 198, 18), 0xFFF3DC80u);
    // Some text is drawn in black near the left.
    bool dark = false;
    for (int x = left; x < left + 60; ++x)
      for (int y = 0; y < 20; ++y) dark = dark || (PixelAt(b, x, y) & 0xFF) < 0x60;
    EXPECT_TRUE(dark);
  }
}

// ---- Grid cells ----

TEST(EInvoiceGridPaint, CellColoursAndLabels) {
  EXPECT_EQ(EInvoiceCellText(0, u"Invoice"), u"Rechnung");
  EXPECT_EQ(EInvoiceCellText(1, u"id"), u"Identifikation");
  EXPECT_EQ(EInvoiceCellText(2, u"Invoice"), u"Invoice");
  EXPECT_EQ(EInvoiceCellText(0, u"E-Rechnung Details (UBL-Format)"), u"E-Rechnung Details (UBL-Format)");
  struct Case {
    int32_t Column;
    bool Selected;
    uint32_t Background, Ink;
  } cases[] = {{0, false, 0xFFFFFFFFu, 0xFF000000u},
               {1, false, 0xFFFFFFFFu, 0xFF696969u},
               {2, false, 0xFFFFFFFFu, 0xFF1E90FFu},
               {2, true, 0xFF87CEEBu, 0xFF1E90FFu}};
  for (const Case& k : cases) {
    fmx::TBitmap b(220, 30);
    {
      fmx::TCanvas c(b.Surface());
      DrawEInvoiceGridCell(c, rtl::TRectF(5, 5, 215, 25), k.Column, u"WWWWWWWW", k.Selected, fmx::TFont());
      EXPECT_EQ(c.Fill.Color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(PixelAt(b, 3, 3), k.Background) << k.Column;  // the bounds grown by 3
    EXPECT_EQ(PixelAt(b, 1, 1), 0u) << k.Column;
    EXPECT_EQ(PixelAt(b, 214, 24), k.Background) << k.Column;
    // The ink: the pixel farthest from the background is the text colour.
    uint32_t ink = k.Background;
    int best = 0;
    for (int x = 5; x < 215; ++x)
      for (int y = 5; y < 25; ++y) {
        const uint32_t p = PixelAt(b, x, y);
        int d = 0;
        for (int s = 0; s < 24; s += 8) d += std::abs(int((p >> s) & 0xFF) - int((k.Background >> s) & 0xFF));
        if (d > best) best = d, ink = p;
      }
    // (antialiased glyphs: the fullest pixel is within a few levels of the colour)
    for (int s = 0; s < 32; s += 8) EXPECT_NEAR(int((ink >> s) & 0xFF), int((k.Ink >> s) & 0xFF), 4) << k.Column;
  }
}

// ---- Line-numbered text ----

TEST(LineNumberedText, GutterFollowsTheLineCount) {
  std::vector<String> gutter;
  UpdateGutterLines(gutter, TextViewLines(u"<a>\n<b/>\n</a>").size());
  EXPECT_EQ(gutter, (std::vector<String>{u" 1", u" 2", u" 3"}));
  UpdateGutterLines(gutter, TextViewLines(u"one").size());
  EXPECT_EQ(gutter, (std::vector<String>{u" 1"}));
  UpdateGutterLines(gutter, TextViewLines(u"").size());
  EXPECT_TRUE(gutter.empty());
  EXPECT_EQ(TextViewLines(u"a\r\nb\rc\n").size(), 3u);
  UpdateGutterLines(gutter, 12);
  EXPECT_EQ(gutter[11], u" 12");
}

TEST(LineNumberedText, CaretStatus) {
  TCaretStatus s;
  EXPECT_EQ(s.RowLabel, u"Ze 1");
  EXPECT_EQ(s.ColLabel, u"Sp 1");
  EXPECT_EQ(s.CharLabel, u"-");
  EXPECT_TRUE(s.Update(0, 0, u"<a>"));
  EXPECT_EQ(s.RowLabel, u"Ze 1");
  EXPECT_EQ(s.ColLabel, u"Sp 1");
  EXPECT_EQ(s.CharLabel, u" ch 60");
  EXPECT_FALSE(s.Update(0, 0, u"<a>"));  // nothing changed, nothing rewritten
  EXPECT_TRUE(s.Update(0, 3, u"<a>"));   // the end of the line
  EXPECT_EQ(s.ColLabel, u"Sp 4");
  EXPECT_EQ(s.CharLabel, u"");
  EXPECT_TRUE(s.Update(0, 0, u"<a>"));  // back on the same character: shown again
  EXPECT_EQ(s.CharLabel, u" ch 60");
  EXPECT_TRUE(s.Update(4, 1, u"x\u00e4"));
  EXPECT_EQ(s.RowLabel, u"Ze 5");
  EXPECT_EQ(s.ColLabel, u"Sp 2");
  EXPECT_EQ(s.CharLabel, u" ch 228");
}

TEST(LineNumberedText, FindTextInLines) {
  const std::vector<String> lines = {u"<Invoice>", u"  <ID>R-1</ID>", u"  <ID>R-1</ID>"};
  const auto f = FindTextInLines(u"R-1", lines);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Line, 1);
  EXPECT_EQ(f->Column, 6);
  EXPECT_EQ(f->SelStart, 16u);  // "<Invoice>" and its line break come first
  EXPECT_EQ(f->SelLength, 3u);
  EXPECT_FALSE(FindTextInLines(u"", lines));   // an empty cell only switches the tab
  EXPECT_FALSE(FindTextInLines(u"r-1", lines));  // case counts
  EXPECT_FALSE(FindTextInLines(u"x", {}));
  const auto first = FindTextInLines(u"<", lines);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Line, 0);
  EXPECT_EQ(first->Column, 0);
}

}  // namespace
