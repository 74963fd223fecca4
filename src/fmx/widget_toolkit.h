// The toolkit side of the framework's controls. A control keeps its properties itself and works
// headless; only when it comes to show in a window does it get a widget, which the toolkit makes
// and keeps in step with the properties. The window part of the framework (fmx/windows) installs
// its GTK toolkit when the application starts or its first window or scroll box is made: no
// widget can exist before that, since only those give controls a place to show. Until then the
// base class answers: no widget is made and nothing is shown.
#pragma once

#include <cstdint>

#include "fmx/controls.h"

typedef struct _GtkListStore GtkListStore;

namespace fmx {

class TScrollBar;
class TTextControl;
class TEdit;
class TNumberBox;
class TDateEdit;
class TMemo;
class TComboBox;
class TListBox;

class TWidgetToolkit {
 public:
  virtual ~TWidgetToolkit() = default;

  // ---- Every control ----
  // Takes a reference to the widget (sinking a floating one) and applies the cursor whenever it
  // is realized; ReleaseWidget undoes that and takes the widget out of its container.
  virtual void TakeWidget(TControl& C, GtkWidget* W, bool Sink) {}
  virtual void ReleaseWidget(TControl& C, GtkWidget* W, bool Remove) {}
  // Puts the widget into Container at X, Y with the size W x H (or moves it there).
  virtual void PlaceWidget(GtkWidget* Widget, GtkWidget* Container, int X, int Y, int W, int H) {}
  virtual void SetWidgetVisible(GtkWidget* W, bool Value) {}
  virtual void SetWidgetEnabled(GtkWidget* W, bool Value) {}
  virtual void RepaintWidget(GtkWidget* W) {}
  virtual void SetWidgetCursor(GtkWidget* W, TCursor Cursor) {}

  // ---- Scroll bars ----
  virtual GtkWidget* CreateScrollBar(TScrollBar& B) { return nullptr; }
  virtual void ScrollBarCreated(TScrollBar& B) {}
  virtual void ScrollBarDestroying(TScrollBar& B) {}
  virtual void ScrollBarChanged(TScrollBar& B) {}  // range, page, value, orientation or tab stop

  // ---- Text controls ----
  virtual bool TextControlFocused(const TTextControl& C) { return false; }
  virtual void FocusTextControl(TTextControl& C) {}
  virtual void ApplyTextControlFont(TTextControl& C) {}
  virtual void TextControlCreated(TTextControl& C) {}
  virtual void TextControlDestroying(TTextControl& C) {}

  virtual GtkWidget* CreateEdit(TEdit& E) { return nullptr; }
  virtual void EditCreated(TEdit& E) {}
  virtual void ApplyEditSettings(TEdit& E) {}
  virtual void SetEditText(TEdit& E, bool Typed) {}
  virtual void EditReadOnlyChanged(TEdit& E) {}

  virtual GtkWidget* CreateNumberBox(TNumberBox& N) { return nullptr; }
  virtual void NumberBoxCreated(TNumberBox& N) {}
  virtual void SetNumberBoxValue(TNumberBox& N) {}

  virtual void DateEditCreated(TDateEdit& D) {}

  virtual GtkWidget* CreateMemo(TMemo& M) { return nullptr; }
  virtual void MemoCreated(TMemo& M) {}
  virtual void SetMemoText(TMemo& M, bool Typed) {}
  virtual void MemoReadOnlyChanged(TMemo& M) {}
  // Caret, selection, view position, wrapping and bottom margin to the widget.
  virtual void MemoStateChanged(TMemo& M) {}
  // The caret line's top in the memo's pixels, when the widget knows it.
  virtual bool MemoCaretTop(const TMemo& M, float& Top) { return false; }
  virtual bool MemoHScrollBar(const TMemo& M, float& Height) { return false; }

  virtual GtkWidget* CreateComboBox(TComboBox& C) { return nullptr; }
  virtual void ComboBoxCreated(TComboBox& C) {}
  virtual GtkListStore* ComboBoxStore(const TComboBox& C) { return nullptr; }
  virtual void ComboBoxItemsChanged(TComboBox& C) {}
  virtual void ComboBoxItemIndexChanged(TComboBox& C) {}

  virtual GtkWidget* CreateListBox(TListBox& L) { return nullptr; }
  virtual void ListBoxCreated(TListBox& L) {}
  virtual GtkListStore* ListBoxStore(const TListBox& L) { return nullptr; }
  virtual void ListBoxItemsChanged(TListBox& L) {}
  virtual void ListBoxSelectionChanged(TListBox& L) {}
};

// The installed toolkit, else the headless base.
TWidgetToolkit& WidgetToolkit();
// Installs T (not owned; it must outlive every control), or the headless base for null.
void SetWidgetToolkit(TWidgetToolkit* T);

}  // namespace fmx
