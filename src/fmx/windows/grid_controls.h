// The framework's string grid, splitter and drawn shapes, and the containers frames are built
// of. The grid and the splitter draw themselves through a TCanvas (a GtkDrawingArea in a
// window); headless, PaintTo draws the same on any canvas and the Do methods stand in for the
// user's mouse, so tests drive them without a display.
//
// TStringGrid: string columns with a header, rows of cells, a selected cell (or row), columns the
// user resizes by dragging a header edge and moves by dragging a header, OnDrawColumnCell for
// each visible cell, rows scrolled by the wheel and the keys. Texts are only drawn, never
// interpreted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fmx/canvas.h"
#include "fmx/controls.h"
#include "fmx/image_list.h"
#include "fmx/text.h"
#include "fmx/windows/standard_controls.h"
#include "rtl/geometry.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace fmx {

class TPopupMenu;

// Containers: a layout holds and aligns children and draws nothing; a frame is a reusable group
// of controls placed into a form as one.
using TLayout = TAlignContainer;
using TFrame = TAlignContainer;

// A rectangle filled in one colour (0: not filled) with an opacity, optionally stroked; it holds
// and aligns children like a layout.
class TRectangle : public TAlignContainer {
 public:
  uint32_t FillColor = 0xFFFFFFFFu;
  uint32_t StrokeColor = 0;  // 0: no stroke
  float StrokeThickness = 1;
  float Opacity = 1;
  bool HitTest = true;
  void SetFillColor(uint32_t Value);
  // Draws the rectangle over its own bounds (0, 0, Width, Height) of Canvas.
  void PaintTo(TCanvas& Canvas) const;

 protected:
  void WidgetCreated() override;
};

// The bar between two aligned controls: dragging it changes the size of Target (the control on
// the side the splitter is aligned to), never below MinSize. OnPaint draws it.
class TSplitter : public TControl {
 public:
  TControl* Target = nullptr;
  // Target lies right of (or below) the splitter: dragging to the right makes it smaller.
  bool TargetAfter = true;
  bool Vertical = false;  // a bar across (resizing heights)
  float MinSize = 20;
  std::function<void(TCanvas& Canvas, const rtl::TRectF& ARect)> OnPaint;
  // After the user's drag changed Target's size (the owner realigns).
  std::function<void()> OnMoved;
  void PaintTo(TCanvas& Canvas);
  // The user's drag in screen pixels.
  void DoMouseDown(float ScreenX, float ScreenY);
  void DoMouseMove(float ScreenX, float ScreenY);
  void DoMouseUp(float ScreenX, float ScreenY);

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;

 private:
  bool FDragging = false;
  float FStart = 0, FStartSize = 0;
};

class TStringGrid;

class TStringColumn {
  friend class TStringGrid;

 public:
  rtl::String Header;
  float Width = 100;
  // The column's place among the grid's columns now (it changes when columns move).
  int32_t Index() const { return FIndex; }
  TStringGrid* Grid() const { return FGrid; }

 private:
  std::vector<rtl::String> FCells;
  int32_t FIndex = 0;
  TStringGrid* FGrid = nullptr;
};

enum TGridOption : uint8_t {
  goEditing,
  goColumnResize,
  goColumnMove,
  goColLines,
  goRowLines,
  goRowSelect,
  goAlwaysShowSelection,
  goTabs,
  goHeader,
  goHeaderClick,
  goAutoDisplacement,
};
using TGridOptions = rtl::Set<TGridOption, 16>;

enum TGridDrawState : uint8_t { gdSelected, gdFocused, gdRowSelected };
using TGridDrawStates = rtl::Set<TGridDrawState, 8>;

class TStringGrid : public TControl {
 public:
  TStringGrid();
  ~TStringGrid() override;

  TGridOptions Options;
  float RowHeight = 21;
  float HeaderHeight = 24;
  TFont Font{u"", 12, 0};
  // Headers are drawn in this font (bold by default), one line.
  TFont HeaderFont{u"", 12, FontStyleBit(fsBold)};
  TPopupMenu* PopupMenu = nullptr;

  // ---- Columns (the grid keeps them) ----
  TStringColumn& AddColumn(const rtl::String& Header, float Width);
  int32_t ColumnCount() const { return int32_t(FColumns.size()); }
  TStringColumn& Columns(int32_t Index) const { return *FColumns.at(size_t(Index)); }
  // Moves the column at From to the place To; its cells move with it.
  void MoveColumn(int32_t From, int32_t To);

  // ---- Rows and cells (by the columns' current places) ----
  int32_t RowCount() const { return FRowCount; }
  // Rows beyond the new count are dropped with their cells; new rows are empty.
  void SetRowCount(int32_t Value);
  rtl::String Cells(int32_t Col, int32_t Row) const;
  // Writing a cell of a row past the count grows the grid to that row.
  void SetCells(int32_t Col, int32_t Row, const rtl::String& Value);
  // A whole column's cells at once (the grid grows to their count; shorter columns get empty
  // cells).
  void SetColumnCells(int32_t Col, std::vector<rtl::String> Cells);

  // ---- Selection and view ----
  int32_t Row() const { return FRow; }
  int32_t Col() const { return FCol; }
  // Selects the cell (clamped to the grid; -1 rows when there are none) and scrolls it into view.
  void SelectCell(int32_t Col, int32_t Row);
  // The row shown first and the pixel offset of the columns scrolled sideways.
  int32_t TopRow() const { return FTopRow; }
  void SetTopRow(int32_t Value);
  float ScrollX() const { return FScrollX; }
  void SetScrollX(float Value);
  int32_t VisibleRowCount() const;

  // ---- Geometry ----
  // The rectangle of the cell at the column's place and row, in the grid's pixels (the view's
  // offsets taken off).
  rtl::TRectF CellRect(int32_t Col, int32_t Row) const;
  // The cell at a point: false outside every cell (in the header, Row is -1).
  bool CellAt(float X, float Y, int32_t& Col, int32_t& Row) const;

  // ---- Events ----
  using TDrawColumnCellEvent = std::function<void(TCanvas& Canvas, TStringColumn& Column, const rtl::TRectF& Bounds,
                                                  int32_t Row, TGridDrawStates State)>;
  TDrawColumnCellEvent OnDrawColumnCell;
  std::function<void()> OnResized, OnSelectCell, OnDblClick;
  std::function<void(TStringColumn& Column)> OnHeaderClick;
  // Fires OnResized when the size differs from the one it fired for last.
  void CheckResized();

  // Paints the header and the visible cells on Canvas over (0, 0, Width, Height).
  void PaintTo(TCanvas& Canvas);
  // The user's mouse in the grid's pixels (Button 1 left, 3 right; Screen the screen point for a
  // pop-up menu, Event the toolkit's event or null), wheel steps (positive: down) and keys.
  void DoMouseDown(int32_t Button, float X, float Y, const rtl::TPointF& Screen = rtl::TPointF(),
                   void* Event = nullptr);
  void DoMouseMove(float X, float Y);
  void DoMouseUp(float X, float Y);
  void DoDblClick(float X, float Y);
  void DoMouseWheel(float Steps);
  enum TGridKey : uint8_t { gkUp, gkDown, gkLeft, gkRight, gkPageUp, gkPageDown, gkHome, gkEnd };
  void DoKey(TGridKey Key);

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;

 private:
  void Renumber();
  void ScrollIntoView();
  // The header edge near X (the column left of it), -1 when none.
  int32_t ResizeEdgeAt(float X) const;
  float ColumnLeft(int32_t Col) const;
  std::vector<std::unique_ptr<TStringColumn>> FColumns;
  int32_t FRowCount = 0;
  int32_t FRow = -1, FCol = 0;
  int32_t FTopRow = 0;
  float FScrollX = 0;
  rtl::TPointF FLastSize{-1, -1};
  // A drag in the header: resizing column FDragCol, or moving it.
  enum TDrag : uint8_t { dgNone, dgResize, dgMove } FDrag = dgNone;
  int32_t FDragCol = -1;
  float FDragStart = 0, FDragWidth = 0;
};

// Loads the desktop icon theme's icon Name at the list's size into entry Index's picture; False
// (the picture left as it is) when the theme has no such icon or there is no display.
bool LoadThemeIconInto(TImageList& List, int32_t Index, const rtl::String& Name);

}  // namespace fmx
