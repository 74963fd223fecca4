// The string grid, splitter, rectangle, image list, the list box's item data and painters and the
// memo's lines, caret, selection and view, all without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmx/bitmap.h"
#include "fmx/edit_controls.h"
#include "fmx/image_list.h"
#include "fmx/windows/grid_controls.h"

using namespace fmx;
using rtl::String;

namespace {

uint32_t Pixel(TBitmap& B, int X, int Y) {
  TBitmapData d;
  if (!B.Map(TMapAccess::Read, d)) return 0;
  const uint8_t* p = d.GetScanline(Y) + X * 4;
  const uint32_t c = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  B.Unmap(d);
  return c;
}

// A grid of three columns, 300 x 24 + 4 rows of 21 pixels.
struct Grid3 {
  TStringGrid G;
  Grid3() {
    G.SetBounds(0, 0, 300, 24 + 4 * 21);
    G.AddColumn(u"A", 100);
    G.AddColumn(u"B", 100);
    G.AddColumn(u"C", 100);
  }
};

}  // namespace

TEST(StringGrid, CellsGrowTheRowsAndMoveWithTheirColumn) {
  Grid3 g;
  EXPECT_EQ(g.G.RowCount(), 0);
  g.G.SetCells(2, 4, u"x");
  EXPECT_EQ(g.G.RowCount(), 5);
  EXPECT_EQ(g.G.Cells(2, 4), u"x");
  EXPECT_EQ(g.G.Cells(0, 4), u"");
  EXPECT_EQ(g.G.Cells(3, 0), u"");   // no such column
  EXPECT_EQ(g.G.Cells(0, -1), u"");  // no such row
  g.G.SetCells(0, 1, u"a");
  g.G.SelectCell(0, 1);
  // The first column moves to the end: its cells and the selection go with it.
  g.G.MoveColumn(0, 2);
  EXPECT_EQ(g.G.Columns(2).Header, u"A");
  EXPECT_EQ(g.G.Columns(2).Index(), 2);
  EXPECT_EQ(g.G.Cells(2, 1), u"a");
  EXPECT_EQ(g.G.Cells(1, 4), u"x");
  EXPECT_EQ(g.G.Col(), 2);
  g.G.SetRowCount(2);
  EXPECT_EQ(g.G.Cells(1, 4), u"");
  EXPECT_EQ(g.G.Cells(2, 1), u"a");
  // A thousand rows written one after the other end as a thousand rows.
  for (int r = 0; r < 1000; ++r) g.G.SetCells(1, r, u"v");
  EXPECT_EQ(g.G.RowCount(), 1000);
  // A whole column: longer grows the grid, shorter is padded with empty cells.
  g.G.SetColumnCells(0, std::vector<String>(1200, u"w"));
  EXPECT_EQ(g.G.RowCount(), 1200);
  EXPECT_EQ(g.G.Cells(1, 1100), u"");
  g.G.SetColumnCells(2, {u"k"});
  EXPECT_EQ(g.G.Cells(2, 0), u"k");
  EXPECT_EQ(g.G.Cells(2, 1199), u"");
  EXPECT_EQ(g.G.Cells(0, 1199), u"w");
}

TEST(StringGrid, MouseSelectsResizesAndMovesColumns) {
  Grid3 g;
  g.G.Options = TGridOptions{goHeader, goRowSelect, goColumnResize, goColumnMove, goHeaderClick};
  for (int r = 0; r < 10; ++r) g.G.SetCells(0, r, String(1, char16_t(u'0' + r)));
  int selects = 0;
  g.G.OnSelectCell = [&] { ++selects; };
  g.G.DoMouseDown(1, 150, 24 + 2 * 21 + 5);
  g.G.DoMouseUp(150, 24 + 2 * 21 + 5);
  EXPECT_EQ(g.G.Row(), 2);
  EXPECT_EQ(g.G.Col(), 1);
  EXPECT_EQ(selects, 1);
  // Dragging the edge between A and B widens A.
  g.G.DoMouseDown(1, 101, 10);
  g.G.DoMouseMove(141, 10);
  g.G.DoMouseUp(141, 10);
  EXPECT_EQ(g.G.Columns(0).Width, 140);
  EXPECT_EQ(g.G.Columns(0).Header, u"A");
  // A click on a header is a header click; a drag onto another header moves the column.
  String clicked;
  g.G.OnHeaderClick = [&](TStringColumn& C) { clicked = C.Header; };
  g.G.DoMouseDown(1, 200, 10);
  g.G.DoMouseUp(200, 10);
  EXPECT_EQ(clicked, u"B");
  g.G.DoMouseDown(1, 200, 10);
  g.G.DoMouseUp(20, 10);
  EXPECT_EQ(g.G.Columns(0).Header, u"B");
  EXPECT_EQ(g.G.Cells(1, 3), u"3");
  // The keys and the wheel keep the selection and the first row inside the grid.
  g.G.DoKey(TStringGrid::gkEnd);
  EXPECT_EQ(g.G.Row(), 9);
  EXPECT_EQ(g.G.TopRow(), 6);
  g.G.DoMouseWheel(-10);
  EXPECT_EQ(g.G.TopRow(), 0);
  g.G.DoMouseWheel(10);
  EXPECT_EQ(g.G.TopRow(), 6);
  g.G.DoKey(TStringGrid::gkDown);
  EXPECT_EQ(g.G.Row(), 9);
}

TEST(StringGrid, DrawsVisibleCellsThroughTheEventWithTheirStates) {
  Grid3 g;
  g.G.Options = TGridOptions{goHeader, goRowSelect};
  for (int r = 0; r < 20; ++r) g.G.SetCells(0, r, u"r");
  g.G.SelectCell(1, 1);
  struct Drawn {
    int Col, Row;
    bool Selected, RowSelected;
    float Top;
  };
  std::vector<Drawn> drawn;
  g.G.OnDrawColumnCell = [&](TCanvas& C, TStringColumn& Col, const rtl::TRectF& B, int32_t Row, TGridDrawStates S) {
    drawn.push_back({Col.Index(), Row, S.Contains(gdSelected), S.Contains(gdRowSelected), B.Top});
    const TBrush red(TBrushKind::Solid, 0xFFFF0000u);
    C.FillRect(B, 0, 0, 0, 1, &red);
  };
  TBitmap bmp(300, 108);
  {
    TCanvas c(bmp.Surface());
    g.G.PaintTo(c);
  }
  // Four rows show, and the start of a fifth.
  ASSERT_EQ(drawn.size(), 15u);
  for (const Drawn& d : drawn) {
    EXPECT_EQ(d.Selected, d.Row == 1) << d.Col << "," << d.Row;
    EXPECT_EQ(d.RowSelected, d.Row == 1);
    EXPECT_EQ(d.Top, 24 + 21 * d.Row);
  }
  EXPECT_EQ(Pixel(bmp, 50, 60), 0xFFFF0000u);   // a cell
  EXPECT_NE(Pixel(bmp, 50, 12), 0xFFFF0000u);   // the header is the grid's own
  drawn.clear();
  g.G.SetTopRow(18);
  EXPECT_EQ(g.G.TopRow(), 16);  // the last rows fill the view
  TBitmap again(300, 108);
  TCanvas c2(again.Surface());
  g.G.PaintTo(c2);
  EXPECT_EQ(drawn.front().Row, 16);
  EXPECT_EQ(drawn.back().Row, 19);
}

TEST(StringGrid, ResizedFiresOncePerSize) {
  Grid3 g;
  int n = 0;
  g.G.OnResized = [&] { ++n; };
  g.G.CheckResized();
  g.G.CheckResized();
  g.G.SetBounds(0, 0, 500, 100);
  g.G.CheckResized();
  EXPECT_EQ(n, 2);
}

TEST(Splitter, DragResizesTheTargetDownToMinSize) {
  TPanel p;
  p.SetBounds(0, 0, 600, 300);
  TPanel target;
  target.SetParent(&p);
  target.SetBounds(450, 0, 150, 300);
  TSplitter s;
  s.SetParent(&target);
  s.Target = &target;
  s.MinSize = 20;
  int moved = 0;
  s.OnMoved = [&] { ++moved; };
  s.DoMouseDown(450, 5);
  s.DoMouseMove(400, 5);
  EXPECT_EQ(target.Width(), 200);
  s.DoMouseMove(1000, 5);
  EXPECT_EQ(target.Width(), 20);
  s.DoMouseUp(-1000, 5);
  EXPECT_EQ(target.Width(), 600);  // never more than the parent has
  EXPECT_EQ(moved, 3);
  s.DoMouseMove(300, 5);  // no drag after the release
  EXPECT_EQ(target.Width(), 600);
  bool painted = false;
  s.SetBounds(0, 0, 6, 300);
  s.OnPaint = [&](TCanvas&, const rtl::TRectF& R) { painted = R.Width() == 6 && R.Height() == 300; };
  TBitmap b(6, 300);
  TCanvas c(b.Surface());
  s.PaintTo(c);
  EXPECT_TRUE(painted);
}

TEST(Rectangle, FillsWithItsOpacity) {
  TRectangle r;
  r.SetBounds(0, 0, 10, 10);
  r.FillColor = 0xFF0000FFu;
  r.Opacity = 0.5f;
  TBitmap b(20, 20);
  {
    TCanvas c(b.Surface());
    c.Clear(0xFFFFFFFFu);
    r.PaintTo(c);
  }
  const uint32_t inside = Pixel(b, 5, 5);
  EXPECT_NEAR(int(inside >> 16 & 0xFF), 128, 2);
  EXPECT_EQ(inside & 0xFF, 0xFFu);
  EXPECT_EQ(Pixel(b, 15, 15), 0xFFFFFFFFu);
}

TEST(ImageList, NamedEntriesDrawnByIndex) {
  TImageList l;
  const int32_t i = l.Add(u".pdf");
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Name(i), u".pdf");
  EXPECT_EQ(l.Bitmap(i).Width(), 16);
  {
    TCanvas c(l.Bitmap(i).Surface());
    c.Clear(0xFF00FF00u);
  }
  TBitmap b(40, 20);
  TCanvas c(b.Surface());
  EXPECT_TRUE(l.Draw(c, rtl::TRectF(2, 2, 18, 18), 0));
  EXPECT_FALSE(l.Draw(c, rtl::TRectF(20, 2, 36, 18), 1));
  EXPECT_FALSE(l.Draw(c, rtl::TRectF(20, 2, 36, 18), -1));
  EXPECT_EQ(Pixel(b, 10, 10), 0xFF00FF00u);
  EXPECT_EQ(Pixel(b, 28, 10), 0u);
}

TEST(ListBoxItems, TagStringsPicturesAndPaintersBelongToTheirItems) {
  TListBox lb;
  lb.AddItem(u"a.pdf");
  lb.AddItem(u"b.txt");
  lb.SetItemTagString(0, u"JVBER");
  lb.SetItemImageIndex(1, 4);
  lb.SetItemTagString(5, u"none");  // no such item: nothing happens
  EXPECT_EQ(lb.ItemTagString(0), u"JVBER");
  EXPECT_EQ(lb.ItemTagString(1), u"");
  EXPECT_EQ(lb.ItemImageIndex(0), -1);
  EXPECT_EQ(lb.ItemImageIndex(1), 4);
  std::vector<int32_t> painted;
  lb.SetItemOnPainting(0, [&](int32_t I, TCanvas&, const rtl::TRectF&) { painted.push_back(I); });
  lb.AddItem(u"c.xml");  // added later: no painter, earlier items keep theirs
  EXPECT_TRUE(lb.HasItemPainter(0));
  EXPECT_FALSE(lb.HasItemPainter(2));
  EXPECT_EQ(lb.ItemTagString(0), u"JVBER");
  TImageList images;
  for (int k = 0; k < 5; ++k) {
    images.Add(u"x");
    TCanvas c(images.Bitmap(k).Surface());
    c.Clear(0xFF0000FFu);
  }
  lb.Images = &images;
  TBitmap b(100, 20);
  {
    TCanvas c(b.Surface());
    lb.PaintItem(0, c, rtl::TRectF(0, 0, 100, 20));
    lb.PaintItem(1, c, rtl::TRectF(0, 0, 100, 20));
  }
  EXPECT_EQ(painted, std::vector<int32_t>{0});
  EXPECT_EQ(Pixel(b, 8, 10), 0xFF0000FFu);  // item 1's picture at the left
  // A combo box keeps the same data item by item.
  TComboBox cb;
  cb.AddItem(u"x.pdf");
  cb.SetItemImageIndex(0, 3);
  cb.SetItemTagString(0, u"t");
  cb.SetItems({});
  EXPECT_EQ(cb.ItemImageIndex(0), -1);
  EXPECT_EQ(cb.ItemTagString(0), u"");
  lb.Clear();
  EXPECT_TRUE(lb.Items().empty());
  lb.AddItem(u"d");
  EXPECT_EQ(lb.ItemTagString(0), u"");
  EXPECT_EQ(lb.ItemImageIndex(0), -1);
  EXPECT_FALSE(lb.HasItemPainter(0));
}

TEST(MemoText, LinesCaretAndSelection) {
  TMemo m;
  const struct {
    const char16_t* Text;
    std::vector<String> Lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\n", {u"a"}},
      {u"a\r\nbc\rd", {u"a", u"bc", u"d"}},
      {u"\n\n", {u"", u""}},
  };
  for (const auto& c : cases) {
    m.SetText(c.Text);
    ASSERT_EQ(m.LineCount(), int32_t(c.Lines.size())) << rtl::UTF16ToUTF8(c.Text);
    for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(m.Line(int32_t(i)), c.Lines[i]);
  }
  m.SetText(u"<a>\r\n  <b/>\nend");
  m.SetCaretPosition({1, 2});
  EXPECT_EQ(m.CaretOffset(), 7u);
  EXPECT_EQ(m.CaretPosition(), (TMemo::TCaretPosition{1, 2}));
  m.SetCaretPosition({1, 99});  // clamped to the line
  EXPECT_EQ(m.CaretPosition(), (TMemo::TCaretPosition{1, 6}));
  m.SetCaretPosition({7, 0});  // past the last line: the text's end
  EXPECT_EQ(m.CaretOffset(), m.Text().size());
  m.SetSelection(12, 3);
  EXPECT_EQ(m.SelText(), u"end");
  EXPECT_EQ(m.CaretPosition(), (TMemo::TCaretPosition{2, 0}));
  m.SetSelection(14, 50);
  EXPECT_EQ(m.SelLength(), 1u);
  // A shorter text keeps the caret and selection inside it.
  m.SetText(u"ab");
  EXPECT_LE(m.SelStart() + m.SelLength(), 2u);
  EXPECT_LE(m.CaretOffset(), 2u);
}

TEST(MemoText, ViewPositionWrapAndEvents) {
  TMemo m;
  m.SetBounds(0, 0, 200, 100);
  int tracked = 0;
  m.OnChangeTracking = [&] { ++tracked; };
  String text;
  for (int i = 0; i < 50; ++i) text += u"line\n";
  m.SetText(text);
  EXPECT_EQ(tracked, 1);
  std::vector<float> moves;
  m.OnViewportPositionChange = [&](const rtl::TPointF&, const rtl::TPointF& N) { moves.push_back(N.Y); };
  m.SetWordWrap(false);
  m.SetViewportPosition(rtl::TPointF(30, 200));
  EXPECT_EQ(m.ViewportPosition().X, 30);
  EXPECT_EQ(m.ViewportPosition().Y, 200);
  m.SetViewportPosition(rtl::TPointF(0, 1.0e6f));  // no further than the last line
  EXPECT_EQ(m.ViewportPosition().Y, 50 * m.LineHeight() - 100);
  m.SetViewportPosition(m.ViewportPosition());  // no move, no event
  EXPECT_EQ(moves.size(), 2u);
  m.SetCaretPosition({10, 0});
  EXPECT_FLOAT_EQ(m.CaretTop(), 10 * m.LineHeight() - m.ViewportPosition().Y);
  m.SetWordWrap(true);  // wrapped text does not scroll sideways
  EXPECT_EQ(m.ViewportPosition().X, 0);
  EXPECT_FALSE(m.HScrollBarVisible());
}
