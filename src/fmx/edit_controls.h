// The framework's text controls, whose widgets the toolkit (fmx/widget_toolkit.h) makes when
// they show in a window: the one-line edit (GtkEntry), the number box (a GtkSpinButton), the
// date edit (an entry with a calendar popover), the time edit and the memo
// (a GtkTextView in a scrolled window); and the list controls: the combo box (GtkComboBoxText)
// and the list box (a one-column GtkTreeView). Every property is kept by the control itself, so
// a control without a window (headless) answers what was set and what a test types into it.
// Texts reach GTK as plain text only (entry texts, prompts, items), never as markup; fonts and
// colours go through Pango attributes, never through style sheets.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fmx/canvas.h"
#include "fmx/controls.h"
#include "fmx/image_list.h"
#include "fmx/input.h"
#include "fmx/text.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"

typedef struct _GtkListStore GtkListStore;

namespace fmx {


// What the text controls share: font, colour, scale and the focus and change events.
class TTextControl : public TControl {
  friend class TGtkWidgetToolkit;

 public:
  rtl::String FontFamily;
  float FontSize = 12;
  uint32_t FontColor = 0xFF000000u;
  // The zoom the control is shown at: its font grows with it (the bounds are set by the owner).
  float Scale() const { return FScale; }
  void SetScale(float Value);
  void ApplyFont();
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool IsFocused() const;
  void SetFocus();

  std::function<void()> OnChange, OnChangeTracking, OnEnter, OnExit;
  // The pointer moved over the control: its position in the control's own pixels.
  std::function<void(TShiftState Shift, float X, float Y)> OnMouseMove;

 protected:
  void WidgetCreated() override;
  // Disconnects the signals of the text widget (and its buffer or selection).
  void WidgetDestroying() override;
  // The widget that holds the text (the entry, the text view, the combo's entry).
  virtual GtkWidget* TextWidget() const { return Widget(); }
  virtual void ReadOnlyChanged() {}
  bool FSetting = false;  // a programmatic change: no change events

 private:
  float FScale = 1;
  bool FReadOnly = false;
};

class TEdit : public TTextControl {
  friend class TGtkWidgetToolkit;

 public:
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  // As typed by a user: the change-tracking event follows.
  void TypeText(const rtl::String& Value);
  bool Password = false;
  // An on-screen keyboard shows the number pad for this edit.
  bool NumberPad = false;
  rtl::String TextPrompt;
  int32_t MaxLength = 0;  // 0: no limit
  TTextAlign TextAlign = TTextAlign::Leading;
  // "transparentedit" draws the edit without its frame.
  rtl::String StyleLookup;
  void ApplySettings();

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void ReadOnlyChanged() override;
  rtl::String FText;
};

class TNumberBox : public TEdit {
  friend class TGtkWidgetToolkit;

 public:
  bool FloatValue = false;
  int32_t DecimalDigits = 2;
  double Min = 0, Max = 1000;
  double Value() const { return FValue; }
  void SetValue(double V);

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;

 private:
  double FValue = 0;
};

// The date edit: an entry with a calendar popover; an empty date is no date.
class TDateEdit : public TEdit {
  friend class TGtkWidgetToolkit;

 public:
  bool HasDate() const { return FHasDate; }
  rtl::TDateTime Date() const { return FDate; }
  void SetDate(rtl::TDateTime D);
  void ClearDate();
  // The date as the platform writes it (dd.mm.yyyy), empty without a date.
  rtl::String DateText() const;

 protected:
  void WidgetCreated() override;

 private:
  bool FHasDate = false;
  rtl::TDateTime FDate = 0;
};

class TTimeEdit : public TEdit {
  friend class TGtkWidgetToolkit;

 public:
  bool HasTime() const { return FHasTime; }
  rtl::TDateTime Time() const { return FTime; }
  void SetTime(rtl::TDateTime T);
  void ClearTime();
  rtl::String TimeText() const;

 private:
  bool FHasTime = false;
  rtl::TDateTime FTime = 0;
};

// Reads a date ("yyyy-mm-dd" or "dd.mm.yyyy") or a time ("hh:mm" or "hh:mm:ss"); False when the
// text is not one.
bool TryReadDate(const rtl::String& S, rtl::TDateTime& D);
bool TryReadTime(const rtl::String& S, rtl::TDateTime& T);

class TMemo : public TTextControl {
  friend class TGtkWidgetToolkit;

 public:
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  void TypeText(const rtl::String& Value);
  // Without scroll bars the text still scrolls by its view position.
  bool ShowScrollBars = true;
  // A memo that cannot take the focus takes no caret from the user's clicks either.
  bool CanFocus = true;

  // ---- Lines, caret, selection, view ----
  // The text's lines as the memo shows them (split at LF, CR LF and CR; a line break at the very
  // end starts no further line).
  int32_t LineCount() const;
  rtl::String Line(int32_t Index) const;
  // The caret as a 0-based line and position in that line (UTF-16 units).
  struct TCaretPosition {
    int64_t Line = 0, Pos = 0;
    bool operator==(const TCaretPosition&) const = default;
  };
  TCaretPosition CaretPosition() const;
  // Puts the caret there (clamped to the text), empties the selection and scrolls the caret into
  // view.
  void SetCaretPosition(const TCaretPosition& P);
  // The caret's offset in the text.
  size_t CaretOffset() const { return FCaret; }
  // The selection: its start offset and length in UTF-16 units (clamped to the text); setting it
  // puts the caret at its start and scrolls it into view.
  size_t SelStart() const { return FSelStart; }
  size_t SelLength() const { return FSelLength; }
  void SetSelection(size_t Start, size_t Length);
  rtl::String SelText() const;
  // The top of the caret's line in the control's pixels (the view position taken off).
  float CaretTop() const;
  // The height of one line in pixels.
  float LineHeight() const;
  // The top-left point of the text shown at the control's top-left corner.
  rtl::TPointF ViewportPosition() const { return FViewport; }
  void SetViewportPosition(const rtl::TPointF& P);
  // Long lines wrap at the control's width (else they scroll sideways).
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Room kept free below the text, in pixels.
  float BottomMargin() const { return FBottomMargin; }
  void SetBottomMargin(float Value);
  // Whether the horizontal scroll bar shows, and its height.
  bool HScrollBarVisible() const;
  float HScrollBarHeight() const;

  std::function<void(const rtl::TPointF& OldPosition, const rtl::TPointF& NewPosition)> OnViewportPositionChange;
  std::function<void(uint16_t Key)> OnKeyUp;
  // Before the memo paints.
  std::function<void()> OnPainting;
  void DoKeyUp(uint16_t Key) {
    if (OnKeyUp) OnKeyUp(Key);
  }
  void DoPainting() {
    if (OnPainting) OnPainting();
  }

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  GtkWidget* TextWidget() const override { return FView; }
  void WidgetDestroying() override {
    TTextControl::WidgetDestroying();
    FView = nullptr;
  }
  void ReadOnlyChanged() override;

 private:
  // Where the lines start and where their texts end, kept until the text changes.
  struct TLineSpan {
    size_t Start, End;
  };
  const std::vector<TLineSpan>& Spans() const;
  void TextChanged();
  void ClampCaret();
  // The view moved to P (by the program or the widget): OnViewportPositionChange follows.
  void ViewportMoved(const rtl::TPointF& P);
  void PushState();
  rtl::String FText;
  mutable std::vector<TLineSpan> FSpans;
  mutable bool FSpansValid = false;
  GtkWidget* FView = nullptr;
  size_t FCaret = 0, FSelStart = 0, FSelLength = 0;
  rtl::TPointF FViewport;
  bool FWordWrap = true;
  bool FScrollToCaret = false;
  float FBottomMargin = 0;
};

// The items of the list controls. Each item has its own text colour (0: the control's
// FontColor), drawn through the item's cell, never through markup or a style sheet.
class TListControl : public TTextControl {
  friend class TGtkWidgetToolkit;

 public:
  const std::vector<rtl::String>& Items() const { return FItems; }
  void SetItems(const std::vector<rtl::String>& Value, uint32_t Color = 0);
  void AddItem(const rtl::String& S, uint32_t Color = 0);
  uint32_t ItemColor(int32_t Index) const;
  void SetItemColor(int32_t Index, uint32_t Color);
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t Value);
  // As chosen by a user: OnChange follows.
  void ChooseItem(int32_t Index);
  const rtl::String& Selected() const;
  // The chosen item (a list box that selects several answers for each).
  virtual bool IsSelected(int32_t Index) const { return Index >= 0 && Index == FItemIndex; }

  // Takes every item out, with its tag string, picture and painter.
  void Clear();

  // ---- Items' own data ----
  // A text the program keeps with an item (empty unless set).
  rtl::String ItemTagString(int32_t Index) const;
  void SetItemTagString(int32_t Index, const rtl::String& Value);
  // The item's picture in Images, -1 for none.
  int32_t ItemImageIndex(int32_t Index) const;
  void SetItemImageIndex(int32_t Index, int32_t Value);
  // The pictures items show at their left (not owned).
  TImageList* Images = nullptr;
  // An item's own painter: draws the item's row after its picture (then the item's text is not
  // drawn by the list). Set item by item; items added later have none.
  using TItemPaintingEvent = std::function<void(int32_t Index, TCanvas& Canvas, const rtl::TRectF& ARect)>;
  void SetItemOnPainting(int32_t Index, TItemPaintingEvent Event);
  bool HasItemPainter(int32_t Index) const;
  // Paints item Index into ARect of Canvas: its picture at the left, then its painter, else its
  // text in the list's font and colour.
  void PaintItem(int32_t Index, TCanvas& Canvas, const rtl::TRectF& ARect);
  float ItemHeight = 20;
  bool ShowCheckboxes = false;

 protected:
  virtual void ItemsChanged() = 0;
  // Items added keep the data of those before them; items taken out take theirs along.
  void FitItemData();
  virtual void ItemIndexChanged() = 0;
  // The colour the item's cell is drawn in.
  uint32_t CellColor(size_t Index) const;
  std::vector<rtl::String> FItems;
  std::vector<uint32_t> FItemColors;
  int32_t FItemIndex = -1;
  std::vector<rtl::String> FTagStrings;
  std::vector<int32_t> FImageIndexes;
  std::vector<TItemPaintingEvent> FPainters;
};

class TComboBox : public TListControl {
  friend class TGtkWidgetToolkit;

 public:
  // The model the widget shows (text, colour), null without a widget.
  GtkListStore* Store() const;

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void ItemsChanged() override;
  void ItemIndexChanged() override;
};

class TListBox : public TListControl {
  friend class TGtkWidgetToolkit;

 public:
  bool MultiSelect = false;
  GtkListStore* Store() const;
  bool IsSelected(int32_t Index) const override;
  void SetSelected(int32_t Index, bool Value);
  // A double-click on an item (it is selected first); the user's right click with the screen
  // point (and the toolkit's event, or null), for a pop-up menu.
  std::function<void()> OnDblClick;
  std::function<void(const rtl::TPointF& ScreenPoint, void* Event)> OnContextPopup;
  void DblClick() {
    if (OnDblClick) OnDblClick();
  }

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void WidgetDestroying() override {
    TTextControl::WidgetDestroying();
    FView = nullptr;
  }
  GtkWidget* TextWidget() const override { return FView; }
  void ItemsChanged() override;
  void ItemIndexChanged() override;

 private:
  void PushSelection();
  std::vector<bool> FSelected;
  GtkWidget* FView = nullptr;
};

}  // namespace fmx
