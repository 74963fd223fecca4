/*
 * Implements the drawn controls (a rectangle, a splitter and a string grid) and loads theme icons
 * into image lists. GTK signal handlers only translate events into plain Do... calls and PaintTo,
 * so the behaviour can be driven without a window. In the grid, each column owns its cells, and
 * every change of the row count resizes all columns, because painting and reading index them
 * without a further check. Selection and scrolling go through SelectCell, SetTopRow and
 * SetScrollX, which clamp their input, so callers may pass positions out of range. Painting and
 * hit testing both start from the scroll offset, the column widths and FTopRow and must stay in
 * agreement.
 */
#include "fmx/windows/grid_controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "fmx/windows/menus.h"
#include "fmx/windows/paint_box.h"

namespace fmx {

namespace {

// Draws one line of text in R, left-aligned and vertically centred, clipped to R.
void DrawCellText(TCanvas& Canvas, const rtl::TRectF& R, const rtl::String& Text, const TFont& Font, uint32_t Color) {
  TTextLayout layout;
  // The properties are set as one batch, between BeginUpdate and EndUpdate.
  layout.BeginUpdate();
  layout.SetFont(Font);
  layout.SetWordWrap(false);
  layout.SetText(Text);
  layout.SetTopLeft(rtl::TPointF(R.Left, R.Top));
  // A column narrower than its padding would give a negative size: a 5 pixel cell less 3 on each
  // side is -1, taken as 0.
  layout.SetMaxSize(rtl::TPointF(std::max(0.0f, R.Width()), std::max(0.0f, R.Height())));
  layout.SetVerticalAlign(TTextAlign::Center);
  layout.SetColor(Color);
  layout.EndUpdate();
  TCanvasSaveState* st = Canvas.SaveState();
  Canvas.IntersectClipRect(R);
  layout.RenderLayout(&Canvas);
  Canvas.RestoreState(st);
}

void FillSolid(TCanvas& Canvas, const rtl::TRectF& R, uint32_t Color, float Opacity = 1) {
  const TBrush b(TBrushKind::Solid, Color);
  Canvas.FillRect(R, 0, 0, 0, Opacity, &b);
}

void Line(TCanvas& Canvas, float X1, float Y1, float X2, float Y2, uint32_t Color) {
  // Callers place the line half a pixel inside an edge, so that one pixel of thickness covers
  // exactly one row or column of pixels.
  TStrokeBrush s(TBrushKind::Solid, Color);
  s.Thickness = 1;
  Canvas.DrawLine(rtl::TPointF(X1, Y1), rtl::TPointF(X2, Y2), 1, &s);
}

// Connects "draw" of a drawing area to a painter of the control.
template <typename C>
void ConnectDraw(GtkWidget* W, C* Control) {
  // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast. The
  // control travels as a raw pointer and has to outlive the connection.
  auto draw = +[](GtkWidget*, cairo_t* Cr, C* Ctl) -> gboolean {
    PaintWithCanvas(Cr, [Ctl](TCanvas& Canvas) { Ctl->PaintTo(Canvas); });
    return FALSE;
  };
  g_signal_connect(W, "draw", G_CALLBACK(draw), Control);
}

}  // namespace

// ---- TRectangle ----

void TRectangle::SetFillColor(uint32_t Value) {
  FillColor = Value;
  Repaint();
}

// A colour of 0 switches the fill or the outline off.
void TRectangle::PaintTo(TCanvas& Canvas) const {
  const rtl::TRectF r(0, 0, Width(), Height());
  if (FillColor) FillSolid(Canvas, r, FillColor, Opacity);
  if (StrokeColor) {
    TStrokeBrush s(TBrushKind::Solid, StrokeColor);
    s.Thickness = StrokeThickness;
    // A stroke is centred on its path, so the path moves in by half the thickness: 2 pixels on a
    // 100 x 50 rectangle run along (1, 1, 99, 49) and stay inside it.
    const float h = StrokeThickness / 2;
    Canvas.DrawRect(rtl::TRectF(h, h, r.Right - h, r.Bottom - h), 0, 0, 0, Opacity, &s);
  }
}

void TRectangle::WidgetCreated() {
  TAlignContainer::WidgetCreated();
  gtk_widget_set_app_paintable(Widget(), TRUE);
  auto draw = +[](GtkWidget* W, cairo_t* Cr, TRectangle* R) -> gboolean {
    // A layout paints into its bin window; the rectangle goes under the children.
    if (!gtk_cairo_should_draw_window(Cr, gtk_layout_get_bin_window(GTK_LAYOUT(W)))) return FALSE;
    PaintWithCanvas(Cr, [R](TCanvas& Canvas) { R->PaintTo(Canvas); });
    return FALSE;
  };
  g_signal_connect(Widget(), "draw", G_CALLBACK(draw), this);
  // HitTest is read here, when the widget is made; this handler does not look at it again.
  if (HitTest) return;
  // A rectangle that takes no hits lets the pointer through to what lies under it.
  auto realized = +[](GtkWidget* W, TRectangle*) {
    // An empty input region lets the pointer through. A layout has two windows, its own and the
    // bin window over it, and either one would still catch the pointer alone.
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(gtk_widget_get_window(W), none, 0, 0);
    gdk_window_input_shape_combine_region(gtk_layout_get_bin_window(GTK_LAYOUT(W)), none, 0, 0);
    cairo_region_destroy(none);
  };
  g_signal_connect(Widget(), "realize", G_CALLBACK(realized), this);
  // The signal does not come again for a widget that is already realized, so the handler is called
  // directly.
  if (gtk_widget_get_realized(Widget())) realized(Widget(), this);
}

// ---- TSplitter ----

void TSplitter::PaintTo(TCanvas& Canvas) {
  if (OnPaint) OnPaint(Canvas, rtl::TRectF(0, 0, Width(), Height()));
}

// Works in screen coordinates, because the splitter itself moves when the target is resized and
// positions relative to it would shift during the drag.
void TSplitter::DoMouseDown(float ScreenX, float ScreenY) {
  if (!Target) return;
  FDragging = true;
  FStart = Vertical ? ScreenY : ScreenX;
  FStartSize = Vertical ? Target->Height() : Target->Width();
}

void TSplitter::DoMouseMove(float ScreenX, float ScreenY) {
  if (!FDragging || !Target) return;
  const float d = (Vertical ? ScreenY : ScreenX) - FStart;
  // Computed from the size at the press, not from the last move, so clamped moves leave no error
  // behind. With a start size of 200 and a move of 30 the target gets 230, or 170 when it lies
  // after the splitter.
  float size = FStartSize + (TargetAfter ? -d : d);
  // The target keeps at least MinSize, and never takes more than its parent has.
  float most = size;
  if (TControl* p = Target->GetParent()) most = Vertical ? p->Height() : p->Width();
  // If the parent is smaller than MinSize, MinSize wins.
  size = std::max(MinSize, std::min(size, std::max(MinSize, most)));
  const rtl::TRectF b = Target->BoundsRect();
  if (Vertical) {
    // No change means no OnMoved, for instance while the pointer is beyond a limit.
    if (b.Height() == size) return;
    Target->SetBounds(b.Left, b.Top, b.Width(), size);
  } else {
    if (b.Width() == size) return;
    Target->SetBounds(b.Left, b.Top, size, b.Height());
  }
  if (OnMoved) OnMoved();
}

void TSplitter::DoMouseUp(float ScreenX, float ScreenY) {
  // Applies the release position as well, in case no motion event reported it.
  DoMouseMove(ScreenX, ScreenY);
  FDragging = false;
}

GtkWidget* TSplitter::CreateWidget() {
  GtkWidget* w = gtk_drawing_area_new();
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  return w;
}

void TSplitter::WidgetCreated() {
  SetCursor(Vertical ? crVSplit : crHSplit);
  ConnectDraw(Widget(), this);
  auto press = +[](GtkWidget*, GdkEventButton* E, TSplitter* S) -> gboolean {
    // GDK sends extra press events for double and triple clicks; only the plain one starts a drag.
    if (E->type == GDK_BUTTON_PRESS && E->button == 1) S->DoMouseDown(float(E->x_root), float(E->y_root));
    return TRUE;
  };
  auto release = +[](GtkWidget*, GdkEventButton* E, TSplitter* S) -> gboolean {
    if (E->button == 1) S->DoMouseUp(float(E->x_root), float(E->y_root));
    return TRUE;
  };
  auto motion = +[](GtkWidget*, GdkEventMotion* E, TSplitter* S) -> gboolean {
    S->DoMouseMove(float(E->x_root), float(E->y_root));
    return TRUE;
  };
  g_signal_connect(Widget(), "button-press-event", G_CALLBACK(press), this);
  g_signal_connect(Widget(), "button-release-event", G_CALLBACK(release), this);
  g_signal_connect(Widget(), "motion-notify-event", G_CALLBACK(motion), this);
}

// ---- TStringGrid ----

TStringGrid::TStringGrid() {
  Options = TGridOptions{goColLines, goRowLines, goHeader};
}

TStringGrid::~TStringGrid() = default;

// The new column gets an empty cell for each existing row. The returned reference survives later
// additions and moves, since the vector holds pointers to the columns.
TStringColumn& TStringGrid::AddColumn(const rtl::String& Header, float Width) {
  auto c = std::make_unique<TStringColumn>();
  c->Header = Header;
  c->Width = std::max(0.0f, Width);
  c->FGrid = this;
  c->FCells.resize(size_t(FRowCount));
  FColumns.push_back(std::move(c));
  Renumber();
  Repaint();
  return *FColumns.back();
}

// Must follow every change of the column order, as the columns carry their own index.
void TStringGrid::Renumber() {
  for (size_t i = 0; i < FColumns.size(); ++i) FColumns[i]->FIndex = int32_t(i);
}

// To is the final index: moving 0 to 2 in A B C D gives B C A D. Indexes out of range are ignored.
void TStringGrid::MoveColumn(int32_t From, int32_t To) {
  const int32_t n = ColumnCount();
  if (From < 0 || From >= n || To < 0 || To >= n || From == To) return;
  auto c = std::move(FColumns[size_t(From)]);
  FColumns.erase(FColumns.begin() + From);
  FColumns.insert(FColumns.begin() + To, std::move(c));
  // The selection stays on the column it was on.
  if (FCol == From) FCol = To;
  else if (From < FCol && To >= FCol) --FCol;
  else if (From > FCol && To <= FCol) ++FCol;
  Renumber();
  Repaint();
}

// Drops the cells beyond the new count and gives their memory back. The selected row is pulled to
// the last row, or to -1 when none is left, without firing OnSelectCell.
void TStringGrid::SetRowCount(int32_t Value) {
  FRowCount = std::max(0, Value);
  for (auto& c : FColumns) {
    c->FCells.resize(size_t(FRowCount));
    c->FCells.shrink_to_fit();
  }
  if (FRow >= FRowCount) FRow = FRowCount - 1;
  // Fewer rows may leave the top row past the last full page; setting it again clamps it.
  SetTopRow(FTopRow);
  Repaint();
}

rtl::String TStringGrid::Cells(int32_t Col, int32_t Row) const {
  if (Col < 0 || Col >= ColumnCount() || Row < 0 || Row >= FRowCount) return rtl::String();
  return FColumns[size_t(Col)]->FCells[size_t(Row)];
}

// A row past the end extends the grid in all columns, while an unknown column or a negative row is
// ignored.
void TStringGrid::SetCells(int32_t Col, int32_t Row, const rtl::String& Value) {
  if (Col < 0 || Col >= ColumnCount() || Row < 0) return;
  if (Row >= FRowCount) {
    // Grow by at least half, so that filling row after row stays linear.
    const int32_t n = Row + 1;
    FRowCount = n;
    for (auto& c : FColumns) {
      // With room for 100 cells, row 101 reserves 150, so the next 49 rows need no reallocation.
      if (c->FCells.capacity() < size_t(n)) c->FCells.reserve(std::max(size_t(n), c->FCells.capacity() * 3 / 2));
      c->FCells.resize(size_t(n));
    }
  }
  FColumns[size_t(Col)]->FCells[size_t(Row)] = Value;
  Repaint();
}

// Replaces a column in one step with a single repaint. A longer list extends the whole grid, a
// shorter one is filled up with empty cells.
void TStringGrid::SetColumnCells(int32_t Col, std::vector<rtl::String> Cells) {
  if (Col < 0 || Col >= ColumnCount() || Cells.size() > size_t(INT32_MAX)) return;
  if (int32_t(Cells.size()) > FRowCount) {
    FRowCount = int32_t(Cells.size());
    for (auto& c : FColumns) c->FCells.resize(size_t(FRowCount));
  }
  Cells.resize(size_t(FRowCount));
  FColumns[size_t(Col)]->FCells = std::move(Cells);
  Repaint();
}

int32_t TStringGrid::VisibleRowCount() const {
  const float h = Height() - (Options.Contains(goHeader) ? HeaderHeight : 0);
  // Counts whole rows only: a height of 210 with a header of 20 and rows of 19 gives 10.
  return RowHeight > 0 ? std::max(0, int32_t(std::floor(h / RowHeight))) : 0;
}

void TStringGrid::SetTopRow(int32_t Value) {
  // The last page stays full: 100 rows with 10 visible allow a top row of at most 90. When not
  // even one row fits, one is assumed, so the last row can still be reached.
  const int32_t most = std::max(0, FRowCount - std::max(1, VisibleRowCount()));
  const int32_t v = std::clamp(Value, 0, most);
  if (v == FTopRow) return;
  FTopRow = v;
  Repaint();
}

void TStringGrid::SetScrollX(float Value) {
  float total = 0;
  for (auto& c : FColumns) total += c->Width;
  // Columns narrower in total than the grid leave only 0.
  const float v = std::clamp(Value, 0.0f, std::max(0.0f, total - Width()));
  if (v == FScrollX) return;
  FScrollX = v;
  Repaint();
}

// Clamping here lets the keys step past an edge without checks of their own. Without rows the
// selected row is -1.
void TStringGrid::SelectCell(int32_t Col, int32_t Row) {
  const int32_t c = ColumnCount() ? std::clamp(Col, 0, ColumnCount() - 1) : 0;
  const int32_t r = FRowCount ? std::clamp(Row, 0, FRowCount - 1) : -1;
  const bool changed = c != FCol || r != FRow;
  FCol = c;
  FRow = r;
  ScrollIntoView();
  Repaint();
  // Fired last, when the selection and the scroll position already hold their new values;
  // selecting the same cell again does not fire it.
  if (changed && OnSelectCell) OnSelectCell();
}

void TStringGrid::ScrollIntoView() {
  if (FRow < 0) return;
  const int32_t vis = std::max(1, VisibleRowCount());
  if (FRow < FTopRow) SetTopRow(FRow);
  else if (FRow >= FTopRow + vis) SetTopRow(FRow - vis + 1);
}

// A column index at or past the end gives the right edge of the last column.
float TStringGrid::ColumnLeft(int32_t Col) const {
  float x = -FScrollX;
  for (int32_t i = 0; i < Col && i < ColumnCount(); ++i) x += FColumns[size_t(i)]->Width;
  return x;
}

// The result is not clipped: rows above the top row get a position above the cell area.
rtl::TRectF TStringGrid::CellRect(int32_t Col, int32_t Row) const {
  const float left = ColumnLeft(Col);
  const float w = Col >= 0 && Col < ColumnCount() ? FColumns[size_t(Col)]->Width : 0;
  const float top = (Options.Contains(goHeader) ? HeaderHeight : 0) + float(Row - FTopRow) * RowHeight;
  return rtl::TRectF(left, top, left + w, top + RowHeight);
}

// Answers True for the header too, with Row -1, so callers that want a cell must also test Row. On
// a miss to the side of the columns Row is left unchanged.
bool TStringGrid::CellAt(float X, float Y, int32_t& Col, int32_t& Row) const {
  Col = -1;
  float x = -FScrollX;
  for (int32_t i = 0; i < ColumnCount(); ++i) {
    // The right edge belongs to the next column, so two neighbours cannot both match.
    if (X >= x && X < x + FColumns[size_t(i)]->Width) Col = i;
    x += FColumns[size_t(i)]->Width;
  }
  if (Col < 0) return false;
  const float head = Options.Contains(goHeader) ? HeaderHeight : 0;
  if (Y < head) {
    Row = -1;
    return true;
  }
  if (RowHeight <= 0) return false;
  Row = FTopRow + int32_t(std::floor((Y - head) / RowHeight));
  return Row >= 0 && Row < FRowCount;
}

int32_t TStringGrid::ResizeEdgeAt(float X) const {
  float x = -FScrollX;
  for (int32_t i = 0; i < ColumnCount(); ++i) {
    x += FColumns[size_t(i)]->Width;
    // Three pixels either side count: with widths 50 and 60, an X of 108 finds the edge at 110 and
    // gives column 1. Where two edges are in reach, the left one wins.
    if (std::fabs(X - x) <= 3) return i;
  }
  return -1;
}

// GTK allocates again without a change of size, so the last size is compared. It is stored before
// OnResized, so a handler that causes another allocation of the same size does not loop.
void TStringGrid::CheckResized() {
  const rtl::TPointF size(Width(), Height());
  if (size.X == FLastSize.X && size.Y == FLastSize.Y) return;
  FLastSize = size;
  SetTopRow(FTopRow);
  if (OnResized) OnResized();
}

void TStringGrid::PaintTo(TCanvas& Canvas) {
  const rtl::TRectF all(0, 0, Width(), Height());
  TCanvasSaveState* st = Canvas.SaveState();
  Canvas.IntersectClipRect(all);
  FillSolid(Canvas, all, 0xFFFFFFFFu);
  const uint32_t lines = 0xFFD8D8D8u;
  const float head = Options.Contains(goHeader) ? HeaderHeight : 0;
  // Cells, below the header.
  TCanvasSaveState* body = Canvas.SaveState();
  Canvas.IntersectClipRect(rtl::TRectF(0, head, all.Right, all.Bottom));
  // One row more than fits, for the partly visible one at the bottom.
  const int32_t last = std::min(FRowCount, FTopRow + VisibleRowCount() + 1);
  for (int32_t r = FTopRow; r < last; ++r) {
    for (int32_t c = 0; c < ColumnCount(); ++c) {
      const rtl::TRectF cell = CellRect(c, r);
      if (cell.Right < 0 || cell.Left > all.Right) continue;
      TGridDrawStates state;
      const bool rowSel = r == FRow && Options.Contains(goRowSelect);
      // The focused cell counts as selected; with goRowSelect the other cells of its row do as
      // well.
      if ((r == FRow && c == FCol) || rowSel) state.Include(gdSelected);
      if (rowSel) state.Include(gdRowSelected);
      if (r == FRow && c == FCol) state.Include(gdFocused);
      TCanvasSaveState* cs = Canvas.SaveState();
      // Each cell is clipped by itself, so that an OnDrawColumnCell handler cannot paint over its
      // neighbours.
      Canvas.IntersectClipRect(cell);
      if (OnDrawColumnCell) {
        // The handler replaces the default drawing entirely, including the selection background.
        OnDrawColumnCell(Canvas, *FColumns[size_t(c)], cell, r, state);
      } else {
        if (state.Contains(gdSelected)) FillSolid(Canvas, cell, 0xFFCCE4F7u);
        DrawCellText(Canvas, rtl::TRectF(cell.Left + 3, cell.Top, cell.Right - 3, cell.Bottom),
                     FColumns[size_t(c)]->FCells[size_t(r)], Font, 0xFF000000u);
      }
      Canvas.RestoreState(cs);
      // Drawn after the cell, so that its background does not cover the lines.
      if (Options.Contains(goColLines)) Line(Canvas, cell.Right - 0.5f, cell.Top, cell.Right - 0.5f, cell.Bottom, lines);
      if (Options.Contains(goRowLines)) Line(Canvas, cell.Left, cell.Bottom - 0.5f, cell.Right, cell.Bottom - 0.5f, lines);
    }
  }
  Canvas.RestoreState(body);
  if (head > 0) {
    FillSolid(Canvas, rtl::TRectF(0, 0, all.Right, head), 0xFFF0F0F0u);
    for (int32_t c = 0; c < ColumnCount(); ++c) {
      const float left = ColumnLeft(c), right = left + FColumns[size_t(c)]->Width;
      DrawCellText(Canvas, rtl::TRectF(left + 4, 0, right - 4, head), FColumns[size_t(c)]->Header, HeaderFont,
                   0xFF000000u);
      Line(Canvas, right - 0.5f, 0, right - 0.5f, head, 0xFFB0B0B0u);
    }
    Line(Canvas, 0, head - 0.5f, all.Right, head - 0.5f, 0xFFB0B0B0u);
  }
  Canvas.RestoreState(st);
}

// A left press in the header starts a resize or a move, or just remembers the column for a click;
// it does not change the selection.
void TStringGrid::DoMouseDown(int32_t Button, float X, float Y, const rtl::TPointF& Screen, void* Event) {
  int32_t c = -1, r = -1;
  const float head = Options.Contains(goHeader) ? HeaderHeight : 0;
  if (Button == 1 && Y < head) {
    const int32_t edge = ResizeEdgeAt(X);
    // An edge goes before the column under it, but only when resizing is allowed.
    if (edge >= 0 && Options.Contains(goColumnResize)) {
      FDrag = dgResize;
      FDragCol = edge;
      FDragStart = X;
      FDragWidth = FColumns[size_t(edge)]->Width;
    } else if (CellAt(X, Y, c, r)) {
      FDrag = Options.Contains(goColumnMove) ? dgMove : dgNone;
      FDragCol = c;
      FDragStart = X;
    }
    return;
  }
  // Any button selects, so a popup menu opened by the right one finds the clicked cell selected.
  if (CellAt(X, Y, c, r) && r >= 0) SelectCell(c, r);
  if (Button == 3 && PopupMenu) PopupMenu->Popup(Screen, Event);
}

void TStringGrid::DoMouseMove(float X, float Y) {
  if (FDrag == dgResize) {
    // Measured from the press: a 100 pixel column gripped at X 198 and dragged to 150 becomes 52
    // wide, and no column gets narrower than 8 this way.
    FColumns[size_t(FDragCol)]->Width = std::max(8.0f, FDragWidth + X - FDragStart);
    Repaint();
  }
  if (FDrag == dgNone && Widget()) {
    const bool edge = Y < (Options.Contains(goHeader) ? HeaderHeight : 0) && Options.Contains(goColumnResize) &&
                      ResizeEdgeAt(X) >= 0;
    SetCursor(edge ? crHSplit : crDefault);
  }
}

void TStringGrid::DoMouseUp(float X, float Y) {
  const TDrag drag = FDrag;
  // Cleared before the handlers are called, so they run with no drag in progress.
  FDrag = dgNone;
  if (drag == dgMove) {
    int32_t c = -1, r = -1;
    // A header released where it was pressed is a click; elsewhere the column moves there.
    CellAt(X, std::min(Y, 0.0f), c, r);
    // The height was ignored above, so X decides alone: left of the columns means the first, right
    // of them the last.
    if (c < 0) c = X < 0 ? 0 : ColumnCount() - 1;
    if (c != FDragCol) MoveColumn(FDragCol, c);
    else if (Options.Contains(goHeaderClick) && OnHeaderClick) OnHeaderClick(*FColumns[size_t(c)]);
  } else if (drag == dgNone && Options.Contains(goHeaderClick) && OnHeaderClick) {
    // Without goColumnMove a click must be released in the header of the pressed column. After a
    // press outside the header FDragCol is -1, which matches no column.
    int32_t c = -1, r = 0;
    if (CellAt(X, Y, c, r) && r < 0 && c == FDragCol) OnHeaderClick(*FColumns[size_t(c)]);
  }
  FDragCol = -1;
}

void TStringGrid::DoDblClick(float X, float Y) {
  int32_t c = -1, r = -1;
  // The header answers with row -1 and is left out.
  if (CellAt(X, Y, c, r) && r >= 0 && OnDblClick) OnDblClick();
}

// Three rows a step, rounded to whole rows; SetTopRow keeps the result in range.
void TStringGrid::DoMouseWheel(float Steps) { SetTopRow(FTopRow + int32_t(std::lround(Steps * 3))); }

void TStringGrid::DoKey(TGridKey Key) {
  // One row less than a page, so that a row of the old page stays in view.
  const int32_t page = std::max(1, VisibleRowCount() - 1);
  switch (Key) {
    case gkUp: SelectCell(FCol, FRow - 1); break;
    case gkDown: SelectCell(FCol, FRow + 1); break;
    case gkLeft: SelectCell(FCol - 1, FRow); break;
    case gkRight: SelectCell(FCol + 1, FRow); break;
    case gkPageUp: SelectCell(FCol, FRow - page); break;
    case gkPageDown: SelectCell(FCol, FRow + page); break;
    case gkHome: SelectCell(FCol, 0); break;
    case gkEnd: SelectCell(FCol, FRowCount - 1); break;
  }
}

GtkWidget* TStringGrid::CreateWidget() {
  GtkWidget* w = gtk_drawing_area_new();
  // Without this the widget could not take the keyboard focus and would receive no key events.
  gtk_widget_set_can_focus(w, TRUE);
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
  return w;
}

void TStringGrid::WidgetCreated() {
  ConnectDraw(Widget(), this);
  auto press = +[](GtkWidget* W, GdkEventButton* E, TStringGrid* G) -> gboolean {
    gtk_widget_grab_focus(W);
    // GDK sends this in addition to the two plain presses, so the cell is already selected when
    // OnDblClick runs.
    if (E->type == GDK_2BUTTON_PRESS) G->DoDblClick(float(E->x), float(E->y));
    else if (E->type == GDK_BUTTON_PRESS)
      G->DoMouseDown(int32_t(E->button), float(E->x), float(E->y), rtl::TPointF(float(E->x_root), float(E->y_root)),
                     E);
    return TRUE;
  };
  auto release = +[](GtkWidget*, GdkEventButton* E, TStringGrid* G) -> gboolean {
    if (E->button == 1) G->DoMouseUp(float(E->x), float(E->y));
    return TRUE;
  };
  auto motion = +[](GtkWidget*, GdkEventMotion* E, TStringGrid* G) -> gboolean {
    G->DoMouseMove(float(E->x), float(E->y));
    return TRUE;
  };
  auto scroll = +[](GtkWidget*, GdkEventScroll* E, TStringGrid* G) -> gboolean {
    double dx = 0, dy = 0;
    // Touchpads report fractions here; the classic directions become steps of one.
    if (E->direction == GDK_SCROLL_SMOOTH) gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(E), &dx, &dy);
    else if (E->direction == GDK_SCROLL_UP) dy = -1;
    else if (E->direction == GDK_SCROLL_DOWN) dy = 1;
    else if (E->direction == GDK_SCROLL_LEFT) dx = -1;
    else if (E->direction == GDK_SCROLL_RIGHT) dx = 1;
    // Shift turns a vertical wheel into horizontal scrolling, and the reverse.
    if (E->state & GDK_SHIFT_MASK) std::swap(dx, dy);
    if (dy) G->DoMouseWheel(float(dy));
    // A step is 40 pixels; SetScrollX stops at both ends.
    if (dx) G->SetScrollX(G->ScrollX() + float(dx) * 40);
    return TRUE;
  };
  auto key = +[](GtkWidget*, GdkEventKey* E, TStringGrid* G) -> gboolean {
    switch (E->keyval) {
      case GDK_KEY_Up: G->DoKey(gkUp); return TRUE;
      case GDK_KEY_Down: G->DoKey(gkDown); return TRUE;
      case GDK_KEY_Left: G->DoKey(gkLeft); return TRUE;
      case GDK_KEY_Right: G->DoKey(gkRight); return TRUE;
      case GDK_KEY_Page_Up: G->DoKey(gkPageUp); return TRUE;
      case GDK_KEY_Page_Down: G->DoKey(gkPageDown); return TRUE;
      case GDK_KEY_Home: G->DoKey(gkHome); return TRUE;
      case GDK_KEY_End: G->DoKey(gkEnd); return TRUE;
      // FALSE passes other keys on, so that GTK can still move the focus with Tab.
      default: return FALSE;
    }
  };
  auto allocated = +[](GtkWidget*, GdkRectangle*, TStringGrid* G) { G->CheckResized(); };
  g_signal_connect(Widget(), "button-press-event", G_CALLBACK(press), this);
  g_signal_connect(Widget(), "button-release-event", G_CALLBACK(release), this);
  g_signal_connect(Widget(), "motion-notify-event", G_CALLBACK(motion), this);
  g_signal_connect(Widget(), "scroll-event", G_CALLBACK(scroll), this);
  g_signal_connect(Widget(), "key-press-event", G_CALLBACK(key), this);
  g_signal_connect(Widget(), "size-allocate", G_CALLBACK(allocated), this);
}

// ---- Icons ----

bool LoadThemeIconInto(TImageList& List, int32_t Index, const rtl::String& Name) {
  // The icon theme belongs to a screen, so without a display nothing is loaded and the list stays
  // unchanged.
  if (Index < 0 || Index >= List.Count() || !gdk_display_get_default()) return false;
  GError* err = nullptr;
  // The forced size makes GTK scale the icon to the list's size, so it fills the bitmap even when
  // the theme lacks that size.
  cairo_surface_t* icon = gtk_icon_theme_load_surface(gtk_icon_theme_get_default(), rtl::UTF16ToUTF8(Name).c_str(),
                                                      List.Size(), 1, nullptr, GTK_ICON_LOOKUP_FORCE_SIZE, &err);
  if (err) g_error_free(err);
  // An unknown name ends here, before the bitmap is touched.
  if (!icon) return false;
  TBitmap& b = List.Bitmap(Index);
  b.SetSize(List.Size(), List.Size());
  cairo_t* cr = cairo_create(b.Surface());
  cairo_set_source_surface(cr, icon, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Finishes pending drawing, so that code reading the pixels directly sees the icon.
  cairo_surface_flush(b.Surface());
  cairo_surface_destroy(icon);
  return true;
}

}  // namespace fmx
