/*
 * Implements small GTK-backed controls that keep their state in their own fields, so they work
 * with or without a widget. Setters store the value first and then copy it to the widget if there
 * is one; creating the widget applies what was stored earlier. Signals bring user changes back
 * into the same fields, and flags or comparisons keep a change made in code from being reported as
 * the user's. Containers lay out their children from the GTK allocation in a window and from their
 * own size otherwise. A style loader for whole GTK style sheets completes the set.
 */
#include "fmx/windows/standard_controls.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fmx/windows/forms.h"
#include "fmx/windows/gtk_widgets.h"
#include "fmx/windows/scroll_box.h"

namespace fmx {

namespace {

std::string U8(const rtl::String& S) { return rtl::UTF16ToUTF8(S); }

// Replaces NaN and infinities, which std::clamp and std::max would not filter out.
float Finite(float V, float Default) { return std::isfinite(V) ? V : Default; }

// After the control's own size changed: containers and scroll boxes that show in no window
// follow at once (in a window their GTK allocation tells them).
void Follow(TControl* C) {
  if (C->Widget()) return;
  if (auto* a = dynamic_cast<TAlignContainer*>(C)) a->Realign();
  else if (auto* t = dynamic_cast<TTabControl*>(C)) t->Realign();
  else if (auto* s = dynamic_cast<TScrollBox*>(C)) s->Resize();
}

// Gives W its place inside its container's allocation now.
void AllocateAt(GtkWidget* W, int X, int Y, int Width, int Height) {
  GtkAllocation a;
  a.x = X, a.y = Y, a.width = Width, a.height = Height;
  gtk_widget_size_allocate(W, &a);
}

// Small controls keep the size they are given: the theme's paddings and minimum sizes are taken
// off the widget (a fixed sheet of our own).
void Compact(GtkWidget* W) {
  // One provider is built on the first call and shared by every compacted widget for the life of
  // the program.
  static GtkCssProvider* p = [] {
    GtkCssProvider* c = gtk_css_provider_new();
    gtk_css_provider_load_from_data(c,
                                    "button, checkbutton, scale { padding: 0; min-width: 0; min-height: 0; margin: 0; }"
                                    " check { min-width: 12px; min-height: 12px; }",
                                    -1, nullptr);
    return c;
  }();
  // Added to the widget's own style context, so the rules do not reach other buttons or scales in
  // the application.
  gtk_style_context_add_provider(gtk_widget_get_style_context(W), GTK_STYLE_PROVIDER(p),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// ---- TAlignContainer ----

TAlignContainer::~TAlignContainer() = default;

void TAlignContainer::AlignChild(TControl* Child, TAlignLayout A, const TMargins& M) {
  // The parent must be set before a child is aligned. A control that sits elsewhere is ignored.
  if (!Child || Child->GetParent() != this) return;
  // Any earlier entry goes first, so a control is listed once. Aligning it again moves it to the
  // end of the list, and the list's order decides who lies nearer an edge. With alNone it just
  // leaves the list and keeps its current bounds.
  FAligned.erase(std::remove_if(FAligned.begin(), FAligned.end(), [&](const TAligned& x) { return x.Control == Child; }),
                 FAligned.end());
  if (A != alNone) FAligned.push_back({Child, A, M});
  Realign();
}

TAlignLayout TAlignContainer::ChildAlign(const TControl* Child) const {
  for (const TAligned& a : FAligned)
    if (a.Control == Child) return a.Align;
  return alNone;
}

void TAlignContainer::Realign() { RealignTo(Width(), Height()); }

// Shrinks a free rectangle (l, t, r, b) in three passes: top and bottom children, then left and
// right, then client. In a container of 300 by 200, a top child 30 high and a left child 50 wide
// leave the client child 250 by 170 at (50, 30), whatever the order in which they were added.
void TAlignContainer::RealignTo(float W, float H) {
  float l = 0, t = 0, r = std::max(0.0f, W), b = std::max(0.0f, H);
  auto place = [this](TControl* c, float x, float y, float w, float h) {
    // Margins or neighbours larger than the container would make the size negative. Such a child
    // gets 0.
    w = std::max(0.0f, w), h = std::max(0.0f, h);
    const rtl::TRectF old = c->BoundsRect();
    c->SetBounds(x, y, w, h);
    // Inside the layout's allocation a new size request waits for the next one: the child is
    // given its place at once.
    if (FAllocating && c->Widget() && gtk_widget_get_visible(c->Widget())) {
      // Positions are rounded to whole pixels and the size is kept at 1 or more.
      AllocateAt(c->Widget(), int(std::lround(x)), int(std::lround(y)), std::max(1, int(std::lround(w))),
                 std::max(1, int(std::lround(h))));
    }
    // A child without a widget gets no allocation that would tell it to lay itself out, so it is
    // followed up even when its size did not change.
    if (old.Width() != w || old.Height() != h || !c->Widget()) Follow(c);
  };
  // Only children still on this container are placed; invisible ones take no room.
  std::vector<TAligned> live;
  for (const TAligned& a : FAligned)
    if (a.Control->GetParent() == this && a.Control->Visible()) live.push_back(a);
  // The height is the child's own; the width is stretched. Each child moves the edge inward by its
  // height plus both vertical margins, so the next one lies beside it.
  for (const TAligned& a : live) {
    const TMargins& m = a.Margins;
    const float h = a.Control->Height();
    if (a.Align == alTop) {
      place(a.Control, l + m.Left, t + m.Top, r - l - m.Left - m.Right, h);
      t += m.Top + h + m.Bottom;
    } else if (a.Align == alBottom) {
      place(a.Control, l + m.Left, b - m.Bottom - h, r - l - m.Left - m.Right, h);
      b -= m.Top + h + m.Bottom;
    }
  }
  // Side children keep their width and take the height that the first pass left between top and
  // bottom.
  for (const TAligned& a : live) {
    const TMargins& m = a.Margins;
    const float w = a.Control->Width();
    if (a.Align == alLeft) {
      place(a.Control, l + m.Left, t + m.Top, w, b - t - m.Top - m.Bottom);
      l += m.Left + w + m.Right;
    } else if (a.Align == alRight) {
      place(a.Control, r - m.Right - w, t + m.Top, w, b - t - m.Top - m.Bottom);
      r -= m.Left + w + m.Right;
    }
  }
  // Client children do not reduce the free rectangle, so several of them get the same place and
  // overlap.
  for (const TAligned& a : live) {
    const TMargins& m = a.Margins;
    if (a.Align == alClient) place(a.Control, l + m.Left, t + m.Top, r - l - m.Left - m.Right, b - t - m.Top - m.Bottom);
  }
}

GtkWidget* TAlignContainer::CreateWidget() { return gtk_layout_new(nullptr, nullptr); }

void TAlignContainer::ConnectAllocation(GtkWidget* W) {
  // The layout uses the size GTK has just granted, not the stored Width and Height. FAllocating
  // tells the placing step to allocate the children's widgets directly.
  g_signal_connect(W, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* A, TAlignContainer* C) {
                     C->FAllocating = true;
                     C->RealignTo(float(A->width), float(A->height));
                     C->FAllocating = false;
                   }),
                   this);
}

void TAlignContainer::WidgetCreated() {
  FLayout = Widget();
  ConnectAllocation(FLayout);
}

void TAlignContainer::WidgetDestroying() {
  // Handlers are found by their data pointer, which ConnectAllocation set to this object.
  if (FLayout) g_signal_handlers_disconnect_by_data(FLayout, this);
  FLayout = nullptr;
}

// ---- TLabel ----

void TLabel::SetText(const rtl::String& Value) {
  FText = Value;
  if (FLabel) gtk_label_set_text(GTK_LABEL(FLabel), U8(Value).c_str());
}

void TLabel::SetBold(bool Value) {
  FBold = Value;
  // Works before the widget exists too: ApplyBold then returns at once, and CreateWidget calls it
  // again.
  ApplyBold();
}

void TLabel::ApplyBold() {
  if (!FLabel) return;
  // The list is built anew each time, so an empty one clears an earlier bold. The label takes its
  // own reference, and ours is dropped afterwards.
  PangoAttrList* l = pango_attr_list_new();
  if (FBold) pango_attr_list_insert(l, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(FLabel), l);
  pango_attr_list_unref(l);
}

// The label is a layout like its base class, so it can hold children. The text sits in a box put
// at (0, 0) before any child arrives.
GtkWidget* TLabel::CreateWidget() {
  GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
  // The text lies under the children, across the whole label.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  FLabel = gtk_label_new(U8(FText).c_str());
  gtk_label_set_xalign(GTK_LABEL(FLabel), 0);
  gtk_label_set_ellipsize(GTK_LABEL(FLabel), PANGO_ELLIPSIZE_END);
  ApplyBold();
  gtk_box_pack_start(GTK_BOX(box), FLabel, TRUE, TRUE, 0);
  // Shown now: a label made after its window was shown would else stay empty.
  gtk_widget_show_all(box);
  gtk_layout_put(GTK_LAYOUT(layout), box, 0, 0);
  // A GtkLayout does not stretch its children, so the box is given the full size by hand: the
  // request serves later layouts, the allocation the current one. The data pointer is the box, so
  // the base class's disconnect by this leaves the handler in place.
  g_signal_connect(layout, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* A, GtkWidget* Box) {
                     gtk_widget_set_size_request(Box, A->width, A->height);
                     AllocateAt(Box, 0, 0, A->width, A->height);
                   }),
                   box);
  return layout;
}

void TLabel::WidgetDestroying() {
  // The text widget goes away with the layout. Clearing the pointer makes later SetText and
  // SetBold calls change just the stored values.
  FLabel = nullptr;
  TAlignContainer::WidgetDestroying();
}

// ---- Tabs ----

void TTabItem::SetText(const rtl::String& Value) {
  FText = Value;
  if (FTabLabel) gtk_label_set_text(GTK_LABEL(FTabLabel), U8(Value).c_str());
}

// Makes the notebook page and its tab from the stored text. The page is a layout and becomes this
// item's widget, which holds the item's children.
void TTabItem::Attach(GtkWidget* Notebook) {
  GtkWidget* page = gtk_layout_new(nullptr, nullptr);
  FTabLabel = gtk_label_new(U8(FText).c_str());
  gtk_notebook_append_page(GTK_NOTEBOOK(Notebook), page, FTabLabel);
  gtk_widget_show(page);
  gtk_widget_show(FTabLabel);
  AdoptWidget(page);
}

// Takes the page out of the notebook and forgets it. Calling it again is harmless to the item's
// state: with no widget left, it just clears FTabLabel.
void TTabItem::Detach() {
  if (GtkWidget* page = Widget()) {
    g_signal_handlers_disconnect_by_data(page, this);
    SetLayout(nullptr);
    GtkWidget* keep = page;
    // Removing the page drops the notebook's reference, which may be the last. This one keeps the
    // page valid until the removal is done.
    g_object_ref(keep);
    AdoptWidget(nullptr);
    if (GtkWidget* nb = gtk_widget_get_parent(keep)) gtk_container_remove(GTK_CONTAINER(nb), keep);
    g_object_unref(keep);
  }
  FTabLabel = nullptr;
}

TTabItem::~TTabItem() {
  // RemoveTab takes the item out of the parent's list, which holds plain pointers, and detaches
  // it. The Detach below then serves items that are in no tab control.
  if (auto* tc = dynamic_cast<TTabControl*>(GetParent())) tc->RemoveTab(this);
  Detach();
}

TTabControl::~TTabControl() {
  for (TTabItem* t : FTabs) t->Detach();
  FTabs.clear();
}

void TTabControl::RemoveTab(TTabItem* Item) {
  auto it = std::find(FTabs.begin(), FTabs.end(), Item);
  if (it == FTabs.end()) return;
  const int32_t index = int32_t(it - FTabs.begin());
  Item->Detach();
  FTabs.erase(it);
  // Keeps FIndex on the same tab where possible. With tabs A, B, C and C active (2), removing A
  // makes it 1, still C. Removing C itself falls back to B, and removing the last remaining tab
  // gives -1, so the next AddTab selects again.
  if (FIndex >= TabCount()) FIndex = TabCount() - 1;
  else if (index < FIndex) --FIndex;
}

void TTabControl::AddTab(TTabItem* Item) {
  // A null item or one already in the list is ignored.
  if (!Item || std::find(FTabs.begin(), FTabs.end(), Item) != FTabs.end()) return;
  Item->SetParent(this);
  FTabs.push_back(Item);
  // Without a notebook the item waits in FTabs, and WidgetCreated attaches it later.
  if (Widget()) Item->Attach(Widget());
  if (FIndex < 0) Select(0, false);
  Realign();
}

TTabItem* TTabControl::ActiveTab() const { return FIndex >= 0 && FIndex < TabCount() ? FTabs[size_t(FIndex)] : nullptr; }

void TTabControl::SetActiveTab(TTabItem* Item) {
  // An item that does not belong to this control, null included, leaves the selection as it is.
  auto it = std::find(FTabs.begin(), FTabs.end(), Item);
  if (it != FTabs.end()) Select(int32_t(it - FTabs.begin()), false);
}

void TTabControl::Select(int32_t Index, bool FromWidget) {
  if (Index == FIndex) return;
  // The index is stored before the notebook is switched. The switch emits switch-page, which calls
  // Select again with the same index and returns at the test above, so OnChange runs once.
  FIndex = Index;
  if (!FromWidget && Widget() && gtk_notebook_get_current_page(GTK_NOTEBOOK(Widget())) != Index)
    gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget()), Index);
  if (OnChange) OnChange();
}

void TTabControl::Realign() {
  if (Widget()) return;  // the notebook sizes its pages
  for (TTabItem* t : FTabs) {
    t->SetBounds(0, 0, Width(), Height());
    t->Realign();
  }
}

GtkWidget* TTabControl::CreateWidget() {
  GtkWidget* nb = gtk_notebook_new();
  // Tabs that do not fit get scroll arrows instead of widening the window.
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(nb), TRUE);
  gtk_notebook_set_tab_pos(GTK_NOTEBOOK(nb), TabsAtBottom ? GTK_POS_BOTTOM : GTK_POS_TOP);
  return nb;
}

void TTabControl::WidgetCreated() {
  GtkWidget* nb = Widget();
  // Pages and the current page are set before the signal is connected. Filling the notebook would
  // otherwise switch pages, overwrite FIndex and call OnChange.
  for (TTabItem* t : FTabs) t->Attach(nb);
  if (FIndex >= 0) gtk_notebook_set_current_page(GTK_NOTEBOOK(nb), FIndex);
  g_signal_connect(nb, "switch-page", G_CALLBACK(+[](GtkNotebook*, GtkWidget*, guint Page, TTabControl* C) {
                     C->Select(int32_t(Page), true);
                   }),
                   this);
}

void TTabControl::WidgetDestroying() {
  // Disconnected before the pages are taken out, because removing them switches pages. FIndex thus
  // keeps the active tab for a widget created later.
  g_signal_handlers_disconnect_by_data(Widget(), this);
  for (TTabItem* t : FTabs) t->Detach();
}

// ---- Buttons ----

void TSpeedButton::SetText(const rtl::String& Value) {
  FText = Value;
  // The button keeps its icon beside the new label.
  if (GtkWidget* b = Widget()) gtk_button_set_label(GTK_BUTTON(b), FText.empty() ? nullptr : U8(FText).c_str());
}

void TSpeedButton::SetHint(const rtl::String& Value) {
  FHint = Value;
  // Only the tooltip changes: the label and the image stay as they are.
  if (GtkWidget* b = Widget()) gtk_widget_set_tooltip_text(b, FHint.empty() ? nullptr : U8(FHint).c_str());
}

void TSpeedButton::SetIconName(const rtl::String& Value) {
  FIconName = Value;
  ApplyLook();
}

void TSpeedButton::SetIsPressed(bool Value) {
  FPressed = Value;
  if (!Widget()) return;
  // The checked state flag draws the button as held down. FALSE adds it to the other state flags
  // instead of replacing them.
  if (Value) gtk_widget_set_state_flags(Widget(), GTK_STATE_FLAG_CHECKED, FALSE);
  else gtk_widget_unset_state_flags(Widget(), GTK_STATE_FLAG_CHECKED);
}

void TSpeedButton::Click() {
  // The state is flipped before OnClick, so the handler reads the new one.
  if (StaysPressed) SetIsPressed(!FPressed);
  if (OnClick) OnClick();
}

void TSpeedButton::ApplyLook() {
  GtkWidget* b = Widget();
  if (!b) return;
  gtk_button_set_label(GTK_BUTTON(b), FText.empty() ? nullptr : U8(FText).c_str());
  if (!FIconName.empty()) {
    gtk_button_set_image(GTK_BUTTON(b), gtk_image_new_from_icon_name(U8(FIconName).c_str(), GTK_ICON_SIZE_SMALL_TOOLBAR));
    // Without this a desktop setting may hide the images of buttons that also have a label.
    gtk_button_set_always_show_image(GTK_BUTTON(b), TRUE);
  }
  gtk_widget_set_tooltip_text(b, FHint.empty() ? nullptr : U8(FHint).c_str());
}

GtkWidget* TSpeedButton::CreateWidget() {
  GtkWidget* b = gtk_button_new_with_label(U8(FText).c_str());
  gtk_button_set_relief(GTK_BUTTON(b), GTK_RELIEF_NONE);
  Compact(b);
  return b;
}

void TSpeedButton::WidgetCreated() {
  ApplyLook();
  // A state set before the widget existed has to be applied to it now.
  if (FPressed) SetIsPressed(true);
  // The swapped connection passes this object as the first argument, so the handler needs no
  // widget parameter.
  g_signal_connect_swapped(Widget(), "clicked", G_CALLBACK(+[](TSpeedButton* B) { B->Click(); }), this);
}

void TCheckBox::SetText(const rtl::String& Value) {
  FText = Value;
  if (Widget()) gtk_button_set_label(GTK_BUTTON(Widget()), U8(Value).c_str());
}

void TCheckBox::SetIsChecked(bool Value) {
  FChecked = Value;
  // Setting the toggle emits its signal. FSetting makes the handler ignore it, so OnMouseUp
  // reports user actions and not calls to this method.
  if (Widget() && bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget()))) != Value) {
    FSetting = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget()), Value);
    FSetting = false;
  }
}

// Does what a click on the widget does. The toggled handler is muted inside SetIsChecked, so
// OnMouseUp is called once, with or without a widget.
void TCheckBox::UserToggle() {
  SetIsChecked(!FChecked);
  if (OnMouseUp) OnMouseUp();
}

GtkWidget* TCheckBox::CreateWidget() {
  GtkWidget* b = gtk_check_button_new_with_label(U8(FText).c_str());
  // Set before WidgetCreated connects the signal, so the starting state is not taken for a click.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), FChecked);
  Compact(b);
  return b;
}

void TCheckBox::WidgetCreated() {
  g_signal_connect_swapped(Widget(), "toggled", G_CALLBACK(+[](TCheckBox* B) {
                             if (B->FSetting) return;
                             B->FChecked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(B->Widget()));
                             if (B->OnMouseUp) B->OnMouseUp();
                           }),
                           this);
}

// ---- TTrackBar ----

TTrackBar::~TTrackBar() {
  // Gives back the reference taken in CreateWidget.
  if (FAdjustment) g_object_unref(FAdjustment);
}

void TTrackBar::SetRange(float AMin, float AMax) {
  FMin = Finite(AMin, 0);
  // A maximum below the minimum, or one that is not finite, collapses the range: SetRange(5, 2)
  // gives 5 to 5.
  FMax = std::max(FMin, Finite(AMax, FMin));
  if (FAdjustment) {
    FSyncing = true;
    // The step is a hundredth of the range and the page a tenth: 0 to 200 gives 2 and 20.
    gtk_adjustment_configure(FAdjustment, FValue, FMin, FMax, (FMax - FMin) / 100, (FMax - FMin) / 10, 0);
    FSyncing = false;
  }
  // Brings the value into the new range. A value of 20 in a new range of 0 to 10 becomes 10 and
  // OnChange is called; a value that still fits stays silent.
  SetValue(FValue);
}

void TTrackBar::SetValue(float V) {
  V = std::clamp(Finite(V, FMin), FMin, FMax);
  // The adjustment is compared as well, so one that has drifted from FValue is still corrected.
  if (V == FValue && (!FAdjustment || float(gtk_adjustment_get_value(FAdjustment)) == V)) return;
  FValue = V;
  if (FAdjustment) {
    // The signal handler is muted while the adjustment is set, which leaves the OnChange below as
    // the one notification.
    FSyncing = true;
    gtk_adjustment_set_value(FAdjustment, V);
    FSyncing = false;
  }
  if (OnChange) OnChange();
}

GtkWidget* TTrackBar::CreateWidget() {
  if (!FAdjustment) {
    FAdjustment = gtk_adjustment_new(FValue, FMin, FMax, (FMax - FMin) / 100, (FMax - FMin) / 10, 0);
    // A new adjustment has a floating reference that the scale would take over. Sinking it here
    // makes it ours, so the adjustment outlives the scale and is used again for the next one.
    g_object_ref_sink(FAdjustment);
  }
  GtkWidget* s = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, FAdjustment);
  gtk_scale_set_draw_value(GTK_SCALE(s), FALSE);
  Compact(s);
  return s;
}

void TTrackBar::WidgetCreated() {
  g_signal_connect_swapped(FAdjustment, "value-changed", G_CALLBACK(+[](TTrackBar* T) {
                             if (T->FSyncing) return;
                             const float v = float(gtk_adjustment_get_value(T->FAdjustment));
                             // The adjustment holds a double, so it can move by less than a float
                             // can show. Such changes are not reported.
                             if (v == T->FValue) return;
                             T->FValue = v;
                             if (T->OnChange) T->OnChange();
                           }),
                           this);
}

void TTrackBar::WidgetDestroying() {
  // The adjustment survives the widget, and its handler would too: each new widget would add
  // another.
  if (FAdjustment) g_signal_handlers_disconnect_by_data(FAdjustment, this);
}

// ---- TStyleManager ----

bool TStyleManager::SetStyleFromFile(const rtl::String& FileName) {
  // Loads the sheet into a provider of its own and installs it after it has parsed without error,
  // so a failed load leaves the current style untouched.
  const std::string path = rtl::UTF16ToUTF8(FileName);
  // The file is checked before GTK is involved: it must exist, be a regular file (not a directory
  // or a pipe) and have at most 4 << 20 bytes, which is 4 MiB.
  struct stat st {};
  // A style sheet is a small regular file.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (4 << 20)) {
    std::fprintf(stderr, "%s: not a style sheet; the style is left as it is\n", path.c_str());
    return false;
  }
  // Without a running application or a screen there is nothing to style, and the call fails
  // without a message.
  if (!TApplication::Initialized()) return false;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return false;
  GtkCssProvider* p = gtk_css_provider_new();
  // Parse errors would otherwise reach the log as warnings: the first one decides.
  bool bad = false;
  // The handler writes to a local variable through its data pointer, so it is disconnected right
  // after the load.
  gulong id = g_signal_connect(p, "parsing-error", G_CALLBACK(+[](GtkCssProvider*, GtkCssSection*, GError*, bool* Bad) {
                                 *Bad = true;
                               }),
                               &bad);
  GError* err = nullptr;
  const bool loaded = gtk_css_provider_load_from_path(p, path.c_str(), &err);
  g_signal_handler_disconnect(p, id);
  if (err) g_error_free(err);
  // Either sign is enough: the load reporting failure or the handler having seen a parse error.
  if (!loaded || bad) {
    std::fprintf(stderr, "%s: not a GTK style sheet; the style is left as it is\n", path.c_str());
    g_object_unref(p);
    return false;
  }
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(p), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference to the provider, so ours can go.
  g_object_unref(p);
  return true;
}

}  // namespace fmx
