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

#include "fmx/controls.h"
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
  bool ShowScrollBars = true;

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
  rtl::String FText;
  GtkWidget* FView = nullptr;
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

 protected:
  virtual void ItemsChanged() = 0;
  virtual void ItemIndexChanged() = 0;
  // The colour the item's cell is drawn in.
  uint32_t CellColor(size_t Index) const;
  std::vector<rtl::String> FItems;
  std::vector<uint32_t> FItemColors;
  int32_t FItemIndex = -1;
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
  bool IsSelected(int32_t Index) const;
  void SetSelected(int32_t Index, bool Value);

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
