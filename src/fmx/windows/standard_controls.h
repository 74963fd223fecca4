// The framework's standard controls over GTK 3: containers that align their children to their
// edges (TPanel, and TLabel, a container that also shows one line of text), tabs (TTabControl
// with its TTabItem pages, a GtkNotebook), TSpeedButton, TCheckBox and TTrackBar.
//
// Alignment: a container places each child it was told to align (AlignChild) by the child's
// alignment and margins, in the order the children were aligned: top and bottom children take
// their height from the container's remaining rectangle, then left and right ones their width,
// then client children fill what is left. A container realigns when its size changes (its GTK
// allocation in a window; Realign headless).
//
// Headless every control keeps its state; the methods a user's action runs (Click, UserToggle,
// SetValue, SetActiveTab) fire the same events, so tests drive the controls without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fmx/controls.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

typedef struct _GtkAdjustment GtkAdjustment;

namespace fmx {

enum TAlignLayout : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TMargins {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A control that holds children at pixel positions (a GtkLayout) and aligns them.
class TAlignContainer : public TControl {
 public:
  TAlignContainer() = default;
  ~TAlignContainer() override;

  // Aligns Child (a child of this container) by A with the margins M; alNone forgets it.
  void AlignChild(TControl* Child, TAlignLayout A, const TMargins& M = TMargins());
  TAlignLayout ChildAlign(const TControl* Child) const;
  // Places the aligned children inside the control's bounds (and realigns the containers and
  // scroll boxes among them that show in no window).
  void Realign();

  GtkWidget* ChildContainer() const override { return FLayout; }

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void WidgetDestroying() override;
  // The layout the children are put into; a subclass that adopts its widget sets it.
  void SetLayout(GtkWidget* L) { FLayout = L; }
  void ConnectAllocation(GtkWidget* W);
  void RealignTo(float W, float H);

 private:
  struct TAligned {
    TControl* Control;
    TAlignLayout Align;
    TMargins Margins;
  };
  std::vector<TAligned> FAligned;
  GtkWidget* FLayout = nullptr;
  bool FAllocating = false;
};

using TPanel = TAlignContainer;

// A container with one line of plain text at its left edge, vertically centred.
class TLabel : public TAlignContainer {
 public:
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  // The text in bold.
  bool Bold() const { return FBold; }
  void SetBold(bool Value);

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetDestroying() override;

 private:
  void ApplyBold();
  rtl::String FText;
  bool FBold = false;
  GtkWidget* FLabel = nullptr;
};

class TTabControl;

// One page of a tab control: a container shown while its tab is selected.
class TTabItem : public TAlignContainer {
  friend class TTabControl;

 public:
  ~TTabItem() override;
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  // The widget of the tab itself (the label the user clicks), null while it shows in no window.
  GtkWidget* TabLabel() const { return FTabLabel; }

 protected:
  GtkWidget* CreateWidget() override { return nullptr; }

 private:
  void Attach(GtkWidget* Notebook);
  void Detach();
  rtl::String FText;
  GtkWidget* FTabLabel = nullptr;
};

class TTabControl : public TControl {
 public:
  TTabControl() = default;
  ~TTabControl() override;

  // Makes Item a page of this control, after the others.
  void AddTab(TTabItem* Item);
  // Takes Item's page out (a freed tab item does it itself).
  void RemoveTab(TTabItem* Item);
  int32_t TabCount() const { return int32_t(FTabs.size()); }
  TTabItem* Tabs(int32_t Index) const { return FTabs.at(size_t(Index)); }
  TTabItem* ActiveTab() const;
  int32_t TabIndex() const { return FIndex; }
  // Selects Item's page (the user's click on a tab does the same); OnChange follows a change.
  void SetActiveTab(TTabItem* Item);
  // The pages take the control's size less the row of tabs.
  void Realign();
  // The row of tabs below the pages (else above them).
  bool TabsAtBottom = false;
  std::function<void()> OnChange;

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void WidgetDestroying() override;

 private:
  void Select(int32_t Index, bool FromWidget);
  std::vector<TTabItem*> FTabs;
  int32_t FIndex = -1;
};

// A flat button with a text, a tooltip (Hint) and an icon of the desktop's icon theme. A button
// that StaysPressed toggles IsPressed on every click, before OnClick.
class TSpeedButton : public TControl {
 public:
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  const rtl::String& Hint() const { return FHint; }
  void SetHint(const rtl::String& Value);
  // The icon theme's name of the icon ("document-print"); empty: none.
  const rtl::String& IconName() const { return FIconName; }
  void SetIconName(const rtl::String& Value);
  bool StaysPressed = false;
  bool IsPressed() const { return FPressed; }
  void SetIsPressed(bool Value);
  std::function<void()> OnClick;
  void Click();

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;

 private:
  void ApplyLook();
  rtl::String FText, FHint, FIconName;
  bool FPressed = false;
};

// A check box. OnMouseUp follows the user's click, which has toggled the box already; setting
// the state from the program fires nothing.
class TCheckBox : public TControl {
 public:
  const rtl::String& Text() const { return FText; }
  void SetText(const rtl::String& Value);
  bool IsChecked() const { return FChecked; }
  void SetIsChecked(bool Value);
  std::function<void()> OnMouseUp;
  // The user's click: toggles and fires OnMouseUp.
  void UserToggle();

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;

 private:
  rtl::String FText;
  bool FChecked = false;
  bool FSetting = false;
};

// A horizontal track bar over the range Min .. Max. OnChange follows every change of the value,
// by the user or by the program.
class TTrackBar : public TControl {
 public:
  ~TTrackBar() override;
  float Min() const { return FMin; }
  float Max() const { return FMax; }
  float Value() const { return FValue; }
  // A range with Max below Min is taken as Min .. Min; the value is kept inside the range.
  void SetRange(float AMin, float AMax);
  void SetValue(float V);
  std::function<void()> OnChange;

 protected:
  GtkWidget* CreateWidget() override;
  void WidgetCreated() override;
  void WidgetDestroying() override;

 private:
  float FMin = 0, FMax = 10, FValue = 0;
  GtkAdjustment* FAdjustment = nullptr;
  bool FSyncing = false;
};

// The application's style: GTK shows no style of the original framework; a file that is a GTK
// style sheet is applied to every window, anything else is left out with one line on stderr.
class TStyleManager {
 public:
  // True when the sheet was applied.
  static bool SetStyleFromFile(const rtl::String& FileName);
};

}  // namespace fmx
