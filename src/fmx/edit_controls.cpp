#include "fmx/edit_controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fmx {

namespace {

std::string U8(const rtl::String& S) { return rtl::UTF16ToUTF8(S); }

float FontPx(float Size, float Scale) {
  const float v = Size * Scale;
  return std::isfinite(v) ? std::clamp(v, 1.0f, 500.0f) : 12.0f;
}

GdkRGBA Rgba(uint32_t C) {
  GdkRGBA r;
  r.red = ((C >> 16) & 0xFF) / 255.0;
  r.green = ((C >> 8) & 0xFF) / 255.0;
  r.blue = (C & 0xFF) / 255.0;
  r.alpha = ((C >> 24) & 0xFF) / 255.0;
  return r;
}

// Font and colour as Pango attributes (family names are taken as they are, never parsed).
PangoAttrList* FontAttributes(const rtl::String& Family, float Px, uint32_t Color) {
  PangoAttrList* l = pango_attr_list_new();
  if (!Family.empty()) pango_attr_list_insert(l, pango_attr_family_new(U8(Family).c_str()));
  pango_attr_list_insert(l, pango_attr_size_new_absolute(int(Px * PANGO_SCALE)));
  pango_attr_list_insert(l, pango_attr_foreground_new(uint16_t(((Color >> 16) & 0xFF) * 257),
                                                      uint16_t(((Color >> 8) & 0xFF) * 257),
                                                      uint16_t((Color & 0xFF) * 257)));
  return l;
}

void StyleRenderer(GtkCellRenderer* R, const rtl::String& Family, float Px, uint32_t Color) {
  GdkRGBA c = Rgba(Color | 0xFF000000u);
  g_object_set(R, "size-points", double(Px) * 0.75, "foreground-rgba", &c, nullptr);
  if (!Family.empty()) g_object_set(R, "family", U8(Family).c_str(), nullptr);
}

int Digits(const rtl::String& S, size_t& i, size_t Max) {
  int v = 0;
  size_t n = 0;
  while (i < S.size() && n < Max && S[i] >= u'0' && S[i] <= u'9') v = v * 10 + (S[i++] - u'0'), ++n;
  return n == 0 ? -1 : v;
}

// The controls fit the boxes of their elements: the theme's minimum sizes and paddings are taken
// off (a fixed sheet of our own, installed once per screen; no document text reaches it).
void InstallCompactStyle(GtkWidget* W) {
  static GdkScreen* done = nullptr;
  GdkScreen* screen = gtk_widget_get_screen(W);
  if (!screen || screen == done) return;
  done = screen;
  GtkCssProvider* p = gtk_css_provider_new();
  gtk_css_provider_load_from_data(p,
                                  ".qv-form, .qv-form entry, .qv-form button, .qv-form text, .qv-form treeview {"
                                  " min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; margin: 0; }"
                                  " .qv-form button { padding-left: 2px; padding-right: 2px; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(p), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(p);
}

}  // namespace

// ---- TTextControl ----

void TTextControl::SetScale(float Value) {
  if (!std::isfinite(Value) || Value <= 0 || Value == FScale) return;
  FScale = Value;
  ApplyFont();
}

void TTextControl::SetReadOnly(bool Value) {
  FReadOnly = Value;
  ReadOnlyChanged();
}

bool TTextControl::IsFocused() const { return TextWidget() && gtk_widget_has_focus(TextWidget()); }

void TTextControl::SetFocus() {
  if (TextWidget()) gtk_widget_grab_focus(TextWidget());
}

void TTextControl::ApplyFont() {
  GtkWidget* w = TextWidget();
  if (!w) return;
  const float px = FontPx(FontSize, FScale);
  if (GTK_IS_ENTRY(w)) {
    PangoAttrList* l = FontAttributes(FontFamily, px, FontColor);
    gtk_entry_set_attributes(GTK_ENTRY(w), l);
    pango_attr_list_unref(l);
  } else if (GTK_IS_TEXT_VIEW(w)) {
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
    GtkTextTagTable* t = gtk_text_buffer_get_tag_table(b);
    GtkTextTag* tag = gtk_text_tag_table_lookup(t, "font");
    if (!tag) tag = gtk_text_buffer_create_tag(b, "font", nullptr);
    GdkRGBA c = Rgba(FontColor | 0xFF000000u);
    g_object_set(tag, "size-points", double(px) * 0.75, "foreground-rgba", &c, nullptr);
    if (!FontFamily.empty()) g_object_set(tag, "family", U8(FontFamily).c_str(), nullptr);
    GtkTextIter s, e;
    gtk_text_buffer_get_bounds(b, &s, &e);
    gtk_text_buffer_apply_tag(b, tag, &s, &e);
  } else if (GTK_IS_CELL_LAYOUT(w)) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
    for (GList* c = cells; c; c = c->next) StyleRenderer(GTK_CELL_RENDERER(c->data), FontFamily, px, FontColor);
    g_list_free(cells);
    gtk_widget_queue_draw(w);
  } else if (GTK_IS_TREE_VIEW(w)) {
    if (GtkTreeViewColumn* col = gtk_tree_view_get_column(GTK_TREE_VIEW(w), 0)) {
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(col));
      for (GList* c = cells; c; c = c->next) StyleRenderer(GTK_CELL_RENDERER(c->data), FontFamily, px, FontColor);
      g_list_free(cells);
    }
    gtk_widget_queue_draw(w);
  }
}

void TTextControl::WidgetCreated() {
  if (Widget()) {
    InstallCompactStyle(Widget());
    gtk_style_context_add_class(gtk_widget_get_style_context(Widget()), "qv-form");
    if (GTK_IS_ENTRY(Widget())) gtk_entry_set_width_chars(GTK_ENTRY(Widget()), 1);
  }
  GtkWidget* w = TextWidget();
  if (!w) return;
  auto in = +[](GtkWidget*, GdkEvent*, TTextControl* C) -> gboolean {
    if (C->OnEnter) C->OnEnter();
    return FALSE;
  };
  auto out = +[](GtkWidget*, GdkEvent*, TTextControl* C) -> gboolean {
    if (C->OnExit) C->OnExit();
    return FALSE;
  };
  g_signal_connect(w, "focus-in-event", G_CALLBACK(in), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(out), this);
  auto motion = +[](GtkWidget* W, GdkEventMotion* E, TTextControl* C) -> gboolean {
    if (!C->OnMouseMove) return FALSE;
    // The event's position in the widget's own pixels, whichever of its windows reported it.
    gint ox = 0, oy = 0;
    GdkWindow* win = gtk_widget_get_window(W);
    if (win) gdk_window_get_origin(win, &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(W, &a);
    const bool own = gtk_widget_get_has_window(W);
    C->OnMouseMove(ShiftStateFromModifiers(E->state), float(E->x_root - ox - (own ? 0 : a.x)),
                   float(E->y_root - oy - (own ? 0 : a.y)));
    return FALSE;
  };
  gtk_widget_add_events(w, GDK_POINTER_MOTION_MASK);
  g_signal_connect(w, "motion-notify-event", G_CALLBACK(motion), this);
  ApplyFont();
  ReadOnlyChanged();
}

void TTextControl::WidgetDestroying() {
  GtkWidget* w = TextWidget();
  if (!w) return;
  g_signal_handlers_disconnect_by_data(w, this);
  if (GTK_IS_TEXT_VIEW(w)) g_signal_handlers_disconnect_by_data(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), this);
  if (GTK_IS_TREE_VIEW(w)) g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(GTK_TREE_VIEW(w)), this);
}

// ---- TEdit ----

GtkWidget* TEdit::CreateWidget() { return gtk_entry_new(); }

void TEdit::ApplySettings() {
  GtkWidget* w = Widget();
  if (!w || !GTK_IS_ENTRY(w)) return;
  GtkEntry* e = GTK_ENTRY(w);
  gtk_entry_set_visibility(e, !Password);
  gtk_entry_set_placeholder_text(e, TextPrompt.empty() ? nullptr : U8(TextPrompt).c_str());
  gtk_entry_set_max_length(e, std::clamp(MaxLength, 0, 65535));
  gtk_entry_set_alignment(e, TextAlign == TTextAlign::Center ? 0.5f : TextAlign == TTextAlign::Trailing ? 1.0f : 0.0f);
  gtk_entry_set_has_frame(e, StyleLookup != u"transparentedit");
}

void TEdit::SetText(const rtl::String& Value) {
  rtl::String v = Value;
  if (MaxLength > 0 && v.size() > size_t(MaxLength)) v.resize(size_t(MaxLength));
  FText = v;
  if (Widget() && GTK_IS_ENTRY(Widget())) {
    FSetting = true;
    gtk_entry_set_text(GTK_ENTRY(Widget()), U8(v).c_str());
    FSetting = false;
  }
}

void TEdit::TypeText(const rtl::String& Value) {
  if (ReadOnly()) return;
  if (Widget() && GTK_IS_ENTRY(Widget())) {
    gtk_entry_set_text(GTK_ENTRY(Widget()), U8(Value).c_str());  // "changed" reports it
    return;
  }
  FText = Value;
  if (MaxLength > 0 && FText.size() > size_t(MaxLength)) FText.resize(size_t(MaxLength));
  if (OnChangeTracking) OnChangeTracking();
  if (OnChange) OnChange();
}

void TEdit::ReadOnlyChanged() {
  if (Widget() && GTK_IS_EDITABLE(Widget())) gtk_editable_set_editable(GTK_EDITABLE(Widget()), !ReadOnly());
}

void TEdit::WidgetCreated() {
  GtkWidget* w = Widget();
  FSetting = true;
  gtk_entry_set_text(GTK_ENTRY(w), U8(FText).c_str());
  FSetting = false;
  ApplySettings();
  auto changed = +[](GtkEditable* E, TEdit* C) {
    C->FText = rtl::UTF8ToUTF16(gtk_entry_get_text(GTK_ENTRY(E)));
    if (C->FSetting) return;
    if (C->OnChangeTracking) C->OnChangeTracking();
  };
  auto activate = +[](GtkEntry*, TEdit* C) {
    if (C->OnChange) C->OnChange();
  };
  g_signal_connect(w, "changed", G_CALLBACK(changed), this);
  g_signal_connect(w, "activate", G_CALLBACK(activate), this);
  TTextControl::WidgetCreated();
}

// ---- TNumberBox ----

GtkWidget* TNumberBox::CreateWidget() {
  const double lo = std::min(Min, Max), hi = std::max(Min, Max);
  GtkWidget* w = gtk_spin_button_new_with_range(lo, hi > lo ? hi : lo + 1, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w), FloatValue ? guint(std::clamp(DecimalDigits, 0, 10)) : 0);
  return w;
}

void TNumberBox::SetValue(double V) {
  if (!std::isfinite(V)) V = 0;
  FValue = std::clamp(V, std::min(Min, Max), std::max(Min, Max));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", FloatValue ? std::clamp(DecimalDigits, 0, 10) : 0, FValue);
  FText = rtl::UTF8ToUTF16(buf);
  if (Widget()) {
    FSetting = true;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(Widget()), FValue);
    FSetting = false;
  }
}

void TNumberBox::WidgetCreated() {
  TEdit::WidgetCreated();
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(Widget()), FValue);
  auto changed = +[](GtkSpinButton* S, TNumberBox* C) { C->FValue = gtk_spin_button_get_value(S); };
  g_signal_connect(Widget(), "value-changed", G_CALLBACK(changed), this);
}

// ---- Dates and times ----

bool TryReadDate(const rtl::String& S, rtl::TDateTime& D) {
  size_t i = 0;
  int a = Digits(S, i, 4);
  if (a < 0 || i >= S.size()) return false;
  int y, m, d;
  if (S[i] == u'-') {
    ++i;
    y = a, m = Digits(S, i, 2);
    if (i >= S.size() || S[i] != u'-') return false;
    ++i;
    d = Digits(S, i, 2);
  } else if (S[i] == u'.') {
    ++i;
    d = a, m = Digits(S, i, 2);
    if (i >= S.size() || S[i] != u'.') return false;
    ++i;
    y = Digits(S, i, 4);
  } else {
    return false;
  }
  if (i != S.size() || y < 1 || m < 1 || d < 1) return false;
  return rtl::TryEncodeDate(y, m, d, D);
}

bool TryReadTime(const rtl::String& S, rtl::TDateTime& T) {
  size_t i = 0;
  int h = Digits(S, i, 2);
  if (h < 0 || i >= S.size() || S[i] != u':') return false;
  ++i;
  int m = Digits(S, i, 2), s = 0;
  if (m < 0) return false;
  if (i < S.size() && S[i] == u':') {
    ++i;
    s = Digits(S, i, 2);
    if (s < 0) return false;
  }
  if (i != S.size()) return false;
  return rtl::TryEncodeTime(h, m, s, 0, T);
}

void TDateEdit::SetDate(rtl::TDateTime D) {
  FHasDate = true;
  FDate = std::floor(D);
  SetText(DateText());
}

void TDateEdit::ClearDate() {
  FHasDate = false;
  SetText(rtl::String());
}

rtl::String TDateEdit::DateText() const {
  if (!FHasDate) return rtl::String();
  int32_t y, m, d;
  rtl::DecodeDate(FDate, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  return rtl::UTF8ToUTF16(buf);
}

void TDateEdit::WidgetCreated() {
  TEdit::WidgetCreated();
  GtkEntry* e = GTK_ENTRY(Widget());
  gtk_entry_set_icon_from_icon_name(e, GTK_ENTRY_ICON_SECONDARY, "x-office-calendar");
  auto typed = +[](GtkEditable* E, TDateEdit* C) {
    rtl::TDateTime d;
    C->FHasDate = TryReadDate(rtl::UTF8ToUTF16(gtk_entry_get_text(GTK_ENTRY(E))), d);
    if (C->FHasDate) C->FDate = d;
  };
  g_signal_connect(Widget(), "changed", G_CALLBACK(typed), this);
  auto press = +[](GtkEntry* E, GtkEntryIconPosition, GdkEvent*, TDateEdit* C) {
    if (C->ReadOnly()) return;
    GtkWidget* pop = gtk_popover_new(GTK_WIDGET(E));
    GtkWidget* cal = gtk_calendar_new();
    if (C->FHasDate) {
      int32_t y, m, d;
      rtl::DecodeDate(C->FDate, y, m, d);
      gtk_calendar_select_month(GTK_CALENDAR(cal), guint(m - 1), guint(y));
      gtk_calendar_select_day(GTK_CALENDAR(cal), guint(d));
    }
    gtk_container_add(GTK_CONTAINER(pop), cal);
    auto chosen = +[](GtkCalendar* Cal, TDateEdit* C) {
      guint y, m, d;
      gtk_calendar_get_date(Cal, &y, &m, &d);
      rtl::TDateTime v;
      if (rtl::TryEncodeDate(int32_t(y), int32_t(m) + 1, int32_t(d), v)) {
        C->SetDate(v);
        if (C->OnChange) C->OnChange();
      }
      gtk_widget_destroy(gtk_widget_get_ancestor(GTK_WIDGET(Cal), GTK_TYPE_POPOVER));
    };
    g_signal_connect(cal, "day-selected-double-click", G_CALLBACK(chosen), C);
    gtk_widget_show_all(pop);
    gtk_popover_popup(GTK_POPOVER(pop));
  };
  g_signal_connect(Widget(), "icon-press", G_CALLBACK(press), this);
}

void TTimeEdit::SetTime(rtl::TDateTime T) {
  FHasTime = true;
  FTime = T - std::floor(T);
  SetText(TimeText());
}

void TTimeEdit::ClearTime() {
  FHasTime = false;
  SetText(rtl::String());
}

rtl::String TTimeEdit::TimeText() const {
  if (!FHasTime) return rtl::String();
  int32_t h, m, s, ms;
  rtl::DecodeTime(FTime, h, m, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
  return rtl::UTF8ToUTF16(buf);
}

// ---- TMemo ----

GtkWidget* TMemo::CreateWidget() {
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), ShowScrollBars ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                 ShowScrollBars ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
  FView = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(FView), GTK_WRAP_WORD_CHAR);
  gtk_container_add(GTK_CONTAINER(sw), FView);
  gtk_widget_show(FView);
  return sw;
}

void TMemo::SetText(const rtl::String& Value) {
  FText = Value;
  if (FView) {
    FSetting = true;
    const std::string s = U8(Value);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FView)), s.c_str(), int(s.size()));
    ApplyFont();
    FSetting = false;
  }
}

void TMemo::TypeText(const rtl::String& Value) {
  if (ReadOnly()) return;
  if (FView) {
    const std::string s = U8(Value);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FView)), s.c_str(), int(s.size()));
    return;
  }
  FText = Value;
  if (OnChange) OnChange();
}

void TMemo::ReadOnlyChanged() {
  if (FView) gtk_text_view_set_editable(GTK_TEXT_VIEW(FView), !ReadOnly());
}

void TMemo::WidgetCreated() {
  SetText(FText);
  auto changed = +[](GtkTextBuffer* B, TMemo* C) {
    GtkTextIter s, e;
    gtk_text_buffer_get_bounds(B, &s, &e);
    gchar* t = gtk_text_buffer_get_text(B, &s, &e, FALSE);
    C->FText = rtl::UTF8ToUTF16(t ? t : "");
    g_free(t);
    if (C->FSetting) return;
    if (C->OnChange) C->OnChange();
  };
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(FView)), "changed", G_CALLBACK(changed), this);
  TTextControl::WidgetCreated();
}

// ---- Lists ----

void TListControl::SetItems(const std::vector<rtl::String>& Value, uint32_t Color) {
  FItems = Value;
  FItemColors.assign(FItems.size(), Color);
  if (FItemIndex >= int32_t(FItems.size())) FItemIndex = -1;
  ItemsChanged();
}

void TListControl::AddItem(const rtl::String& S, uint32_t Color) {
  FItems.push_back(S);
  FItemColors.resize(FItems.size() - 1, 0);
  FItemColors.push_back(Color);
  ItemsChanged();
}

uint32_t TListControl::ItemColor(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FItemColors.size() ? FItemColors[size_t(Index)] : 0;
}

void TListControl::SetItemColor(int32_t Index, uint32_t Color) {
  if (Index < 0 || size_t(Index) >= FItems.size()) return;
  FItemColors.resize(FItems.size(), 0);
  FItemColors[size_t(Index)] = Color;
  ItemsChanged();
}

uint32_t TListControl::CellColor(size_t Index) const {
  const uint32_t c = Index < FItemColors.size() && FItemColors[Index] ? FItemColors[Index] : FontColor;
  return c | 0xFF000000u;
}

void TListControl::FillStore(GtkListStore* Store) const {
  gtk_list_store_clear(Store);
  for (size_t i = 0; i < FItems.size(); ++i) {
    GtkTreeIter it;
    const GdkRGBA c = Rgba(CellColor(i));
    gtk_list_store_append(Store, &it);
    gtk_list_store_set(Store, &it, 0, U8(FItems[i]).c_str(), 1, &c, -1);
  }
}

namespace {

// The model of the list controls: the item's plain text and its colour.
GtkListStore* NewItemStore() { return gtk_list_store_new(2, G_TYPE_STRING, GDK_TYPE_RGBA); }

// A cell that shows column 0 as plain text in the colour of column 1.
void AddItemCell(GtkCellLayout* L) {
  GtkCellRenderer* r = gtk_cell_renderer_text_new();
  gtk_cell_layout_pack_start(L, r, TRUE);
  gtk_cell_layout_set_attributes(L, r, "text", 0, "foreground-rgba", 1, nullptr);
}

}  // namespace

void TListControl::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= int32_t(FItems.size())) Value = -1;
  FItemIndex = Value;
  FSetting = true;
  ItemIndexChanged();
  FSetting = false;
}

void TListControl::ChooseItem(int32_t Index) {
  if (Index < 0 || Index >= int32_t(FItems.size()) || !Enabled()) return;
  SetItemIndex(Index);
  if (OnChange) OnChange();
}

const rtl::String& TListControl::Selected() const {
  static const rtl::String none;
  return FItemIndex >= 0 && FItemIndex < int32_t(FItems.size()) ? FItems[size_t(FItemIndex)] : none;
}

GtkWidget* TComboBox::CreateWidget() {
  GtkListStore* store = NewItemStore();
  GtkWidget* c = gtk_combo_box_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  AddItemCell(GTK_CELL_LAYOUT(c));
  return c;
}

GtkListStore* TComboBox::Store() const {
  return Widget() ? GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(Widget()))) : nullptr;
}

void TComboBox::ItemsChanged() {
  if (!Widget()) return;
  FSetting = true;
  FillStore(Store());
  gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), FItemIndex);
  FSetting = false;
}

void TComboBox::ItemIndexChanged() {
  if (Widget()) gtk_combo_box_set_active(GTK_COMBO_BOX(Widget()), FItemIndex);
}

void TComboBox::WidgetCreated() {
  ItemsChanged();
  auto changed = +[](GtkComboBox* B, TComboBox* C) {
    if (C->FSetting) return;
    C->FItemIndex = gtk_combo_box_get_active(B);
    if (C->OnChange) C->OnChange();
  };
  g_signal_connect(Widget(), "changed", G_CALLBACK(changed), this);
  TTextControl::WidgetCreated();
}

GtkWidget* TListBox::CreateWidget() {
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
  GtkListStore* store = NewItemStore();
  FView = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(FView), FALSE);
  GtkTreeViewColumn* col = gtk_tree_view_column_new();
  AddItemCell(GTK_CELL_LAYOUT(col));
  gtk_tree_view_append_column(GTK_TREE_VIEW(FView), col);
  gtk_container_add(GTK_CONTAINER(sw), FView);
  gtk_widget_show(FView);
  return sw;
}

GtkListStore* TListBox::Store() const {
  return FView ? GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(FView))) : nullptr;
}

bool TListBox::IsSelected(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(FItems.size())) return false;
  if (!MultiSelect) return Index == FItemIndex;
  return size_t(Index) < FSelected.size() && FSelected[size_t(Index)];
}

void TListBox::SetSelected(int32_t Index, bool Value) {
  if (Index < 0 || Index >= int32_t(FItems.size())) return;
  if (!MultiSelect) {
    if (Value) SetItemIndex(Index);
    return;
  }
  FSelected.resize(FItems.size(), false);
  FSelected[size_t(Index)] = Value;
  if (Value) FItemIndex = Index;
  FSetting = true;
  PushSelection();
  FSetting = false;
}

void TListBox::ItemsChanged() {
  FSelected.assign(FItems.size(), false);
  if (!FView) return;
  FSetting = true;
  FillStore(Store());
  PushSelection();
  FSetting = false;
}

void TListBox::ItemIndexChanged() {
  if (!MultiSelect) FSelected.assign(FItems.size(), false);
  if (FItemIndex >= 0) {
    FSelected.resize(FItems.size(), false);
    FSelected[size_t(FItemIndex)] = true;
  }
  PushSelection();
}

void TListBox::PushSelection() {
  if (!FView) return;
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(FView));
  gtk_tree_selection_set_mode(sel, MultiSelect ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
  gtk_tree_selection_unselect_all(sel);
  for (size_t i = 0; i < FItems.size(); ++i)
    if (IsSelected(int32_t(i))) {
      GtkTreePath* p = gtk_tree_path_new_from_indices(gint(i), -1);
      gtk_tree_selection_select_path(sel, p);
      gtk_tree_path_free(p);
    }
}

void TListBox::WidgetCreated() {
  ItemsChanged();
  auto changed = +[](GtkTreeSelection* Sel, TListBox* C) {
    if (C->FSetting) return;
    C->FSelected.assign(C->FItems.size(), false);
    C->FItemIndex = -1;
    for (size_t i = 0; i < C->FItems.size(); ++i) {
      GtkTreePath* p = gtk_tree_path_new_from_indices(gint(i), -1);
      if (gtk_tree_selection_path_is_selected(Sel, p)) {
        C->FSelected[i] = true;
        if (C->FItemIndex < 0) C->FItemIndex = int32_t(i);
      }
      gtk_tree_path_free(p);
    }
    if (C->OnChange) C->OnChange();
  };
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(FView)), "changed", G_CALLBACK(changed), this);
  TTextControl::WidgetCreated();
}

}  // namespace fmx
