/*
 * Turns the text of a list item into an icon number and into the strings a list shows, then paints
 * those strings. Item texts are fields joined by the control characters U+0001 to U+0003, and the
 * text functions differ in where they cut. The file painter hands its finished string to
 * DrawListItem, the mail painter places its columns itself, and both draw through
 * DrawShortenedText.
 */
#include "viewer/list_item_painters.h"

#include <memory>

#include "viewer/tools.h"

namespace qv {

using rtl::Char;
using rtl::String;
using rtl::StringView;

namespace {

String CutBefore(StringView Text, Char C) {
  size_t at = Text.find(C);
  return String(Text.substr(0, at == StringView::npos ? Text.size() : at));
}

String Slashed(StringView Text) {
  String s(Text);
  for (Char& c : s)
    if (c == u'\\') c = u'/';
  return s;
}

String AfterLastSlash(StringView Text) {
  size_t at = Text.find_last_of(u'/');
  return String(at == StringView::npos ? Text : Text.substr(at + 1));
}

String ControlsToSpaces(String s) {
  for (Char& c : s)
    if (c == 1 || c == 2 || c == 3) c = u' ';
  return s;
}

}  // namespace

const std::vector<String>& FileExtIconNames() {
  // A position here is the number FileIconIndex returns, so inserting or reordering entries
  // renumbers the icons.
  static const std::vector<String> names = {
      u"default",   u".doc.docx", u".pdf",       u".xls.xlsx", u".txt",
      u".htm.html", u".jpg.jpeg.bmp.png.tif.gif.ico.wmf.psp",    u".zip",
      u".hhc",      u".ppt.pptx", u".eml.msg",   u".rtf",      u".csv",
      u".epub.fb2", u".xml"};
  return names;
}

int32_t FileIconIndex(StringView Text, int32_t CurrentIndex) {
  size_t dot = Text.find_last_of(u'.');
  if (dot != StringView::npos) {
    // The dot stays in ext, so a match begins where an extension begins: ".JPEG" is found in entry
    // 6. Fields behind the file name would become part of ext and prevent a match; FileIconText
    // cuts them off.
    const String ext = rtl::LowerCase(Text.substr(dot));
    const std::vector<String>& names = FileExtIconNames();
    for (size_t i = 0; i < names.size(); ++i)
      if (rtl::LowerCase(names[i]).find(ext) != String::npos) return int32_t(i);
  }
  return CurrentIndex == -1 ? 0 : CurrentIndex;
}

String FileIconText(StringView Text, bool ComboBox) {
  if (Text.find(Char(1)) != StringView::npos || ComboBox) return CutBefore(Text, 1);
  return CutBefore(Text, 3);
}

String FileItemDisplayText(StringView Text) {
  // The cut at U+0003 comes before the search for the last slash, so a path in a later field
  // cannot supply the name. "C:\d\a.pdf", U+0001, "x|y" gives "a.pdf x".
  String s = AfterLastSlash(CutBefore(Slashed(Text), 3));
  return CutBefore(ControlsToSpaces(std::move(s)), u'|');
}

String ItemItemDisplayText(StringView Text) { return CutBefore(CutBefore(Slashed(Text), 3), 1); }

String FileWithPathDisplayText(StringView Text) {
  String s(Text);
  // One backslash is enough to turn all separators into backslashes: "C:/a\b.txt" becomes
  // "C:\a\b.txt". Text with forward slashes only keeps them.
  if (s.find(u'\\') != String::npos) {
    s = Slashed(s);
    size_t last = s.find_last_of(u'/');
    for (size_t i = 0; last != String::npos && i <= last; ++i)
      if (s[i] == u'/') s[i] = u'\\';
  }
  if (s.find(Char(1)) != String::npos || s.find(Char(2)) != String::npos) {
    size_t last = s.find_last_of(u"/\\");
    const String folder = last == String::npos ? String() : s.substr(0, last + 1);
    const String name = last == String::npos ? s : s.substr(last + 1);
    return ControlsToSpaces(name + u" ( " + folder + u" )");
  }
  return s;
}

std::vector<String> MailMsgColumns(StringView Text) {
  std::vector<String> f;
  size_t pos = 0;
  for (;;) {
    size_t at = Text.find(Char(1), pos);
    f.emplace_back(Text.substr(pos, at == StringView::npos ? StringView::npos : at - pos));
    if (at == StringView::npos) break;
    pos = at + 1;
  }
  std::vector<String> cols;
  // The loop stores a field before it can end, so f[0] exists even for empty text. YYYYMMDD
  // becomes DD.MM.YYYY, and anything shorter than eight characters is shown unchanged.
  const String& d = f[0];
  cols.push_back(d.size() >= 8 ? d.substr(6, 2) + u"." + d.substr(4, 2) + u"." + d.substr(0, 4) : d);
  auto name = [&](size_t i) { return i < f.size() ? AfterLastSlash(Slashed(f[i])) : String(); };
  if (f.size() == 2) cols.push_back(name(1));
  // Field 1 is skipped here; with exactly three fields the last column is an empty string.
  if (f.size() >= 3) {
    cols.push_back(name(2));
    cols.push_back(name(3));
  }
  return cols;
}

uint32_t FileItemBackground(bool Selected, bool Dark) {
  if (Dark) return Selected ? ColorToAlphaColor(0x965414) : ColorToAlphaColor(0x292723);
  return Selected ? 0xFFF3DC80u : 0xFFFFFFFFu;
}

void DrawShortenedText(fmx::TCanvas& Canvas, const rtl::TRectF& R, StringView Text, const fmx::TFont& Font,
                       uint32_t Color, double MaxWidth) {
  fmx::TTextLayout layout;
  layout.BeginUpdate();
  layout.SetFont(Font);
  layout.SetWordWrap(false);
  layout.EndUpdate();
  auto width = [&](StringView s) {
    layout.SetText(String(s));
    return double(layout.TextWidth());
  };
  // Measuring overwrites the layout's text with each trial string, so the result must be set again
  // afterwards.
  const String shown = ShortenTextWithEllipsis(width, Text, MaxWidth);
  layout.BeginUpdate();
  layout.SetText(shown);
  layout.SetTopLeft(rtl::TPointF(R.Left, R.Top));
  layout.SetMaxSize(rtl::TPointF(R.Width(), R.Height()));
  layout.SetHorizontalAlign(fmx::TTextAlign::Leading);
  layout.SetVerticalAlign(fmx::TTextAlign::Center);
  layout.SetColor(Color);
  layout.SetOpacity(1);
  layout.EndUpdate();
  layout.RenderLayout(&Canvas);
}

void DrawListItem(fmx::TCanvas& Canvas, const rtl::TRectF& ARect, StringView Shown, const TListItemPaint& Item) {
  const fmx::TBrush savedFill = Canvas.Fill;
  Canvas.BeginScene();
  rtl::TRectF r = ARect;
  r.Left += 20;
  if (Item.ShowCheckboxes) r.Left += 20;
  // The clip keeps Clear off the icon and check box room. In a 300-wide item with check boxes, r
  // starts 40 in and the text may take 260 - 3 = 257.
  fmx::TCanvasSaveState* st = Canvas.SaveState();
  Canvas.IntersectClipRect(r);
  Canvas.Clear(FileItemBackground(Item.Selected, Item.Dark));
  Canvas.RestoreState(st);
  DrawShortenedText(Canvas, r, Shown, Item.Font, Item.Dark ? 0xFFFFFFFFu : 0xFF000000u, r.Width() - 3);
  Canvas.EndScene();
  Canvas.Fill = savedFill;
}

void ListBoxItemFilePainting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect, const TListItemPaint& Item) {
  DrawListItem(Canvas, ARect, FileItemDisplayText(Item.Text), Item);
}

void ListBoxItemMailMsgPainting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect, const TListItemPaint& Item) {
  rtl::TRectF r = ARect;
  if (Item.ShowCheckboxes) r.Left += 20;
  fmx::TCanvasSaveState* st = Canvas.SaveState();
  Canvas.IntersectClipRect(r);
  Canvas.Clear(Item.Selected ? 0xFFFFA500u : 0xFFFFFFFFu);
  Canvas.RestoreState(st);
  const std::vector<String> cols = MailMsgColumns(Item.Text);
  const uint32_t black = 0xFF000000u;
  if (!cols.empty()) DrawShortenedText(Canvas, r, cols[0], Item.Font, black, r.Width() - 3);
  // The columns start 0, 80 and 400 from r.Left; the second is limited to 300, which leaves a gap
  // of 20 before the third.
  rtl::TRectF second(r.Left + 80, r.Top, r.Right, r.Bottom);
  if (cols.size() >= 2) DrawShortenedText(Canvas, second, cols[1], Item.Font, black, 300);
  if (cols.size() >= 3) {
    rtl::TRectF third(second.Left + 320, r.Top, r.Right, r.Bottom);
    DrawShortenedText(Canvas, third, cols[2], Item.Font, black, third.Width() - 3);
  }
}

}  // namespace qv
