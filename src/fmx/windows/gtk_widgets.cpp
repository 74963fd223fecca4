/*
 * Gives the framework's controls their GTK widgets and keeps the two sides in step. For a control
 * the toolkit first creates the widget, then a "Created" method pushes the control's fields into
 * it and connects signals; later changes made by code arrive through the "Changed", "Set" and
 * "Apply" methods, while GTK signals write the user's input back into the fields and call the
 * control's events. Because GTK emits the same signals for changes made by code, flags on the
 * control (FSetting, FUpdating) tell the handlers which changes not to report. Handlers get the
 * control as a bare pointer, so the "Destroying" methods and ReleaseWidget disconnect by that
 * pointer.
 */
#include "fmx/windows/gtk_widgets.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fmx/edit_controls.h"
#include "fmx/scroll_bar.h"
#include "fmx/widget_toolkit.h"
#include "fmx/windows/keys.h"

namespace fmx {

namespace {

// The result is a temporary: a c_str() taken from it inside a call is valid only until that
// statement ends, so it may go only to functions that copy the text.
std::string U8(const rtl::String& S) { return rtl::UTF16ToUTF8(S); }

// Keeps the size between 1 and 500 pixels, and uses 12 when the product is infinite or not a
// number. Size 12 at scale 1.5 gives 18; size 0 gives 1.
float FontPx(float Size, float Scale) {
  const float v = Size * Scale;
  return std::isfinite(v) ? std::clamp(v, 1.0f, 500.0f) : 12.0f;
}

// Colours are 0xAARRGGBB and GDK wants fractions: 0x80FF0000 becomes red 1.0, green and blue 0,
// alpha 128/255 or about 0.5.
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
  // An empty family adds no attribute, so the widget's own font family stays in effect.
  if (!Family.empty()) pango_attr_list_insert(l, pango_attr_family_new(U8(Family).c_str()));
  // An absolute size is in device units rather than points, counted in Pango units: 12 pixels are
  // 12 * 1024 = 12288.
  pango_attr_list_insert(l, pango_attr_size_new_absolute(int(Px * PANGO_SCALE)));
  // Pango's channels have 16 bits. Multiplying by 257 spreads 0..255 over the whole range: 0xFF
  // gives 65535 and 0x80 gives 32896. The alpha byte is not passed on.
  pango_attr_list_insert(l, pango_attr_foreground_new(uint16_t(((Color >> 16) & 0xFF) * 257),
                                                      uint16_t(((Color >> 8) & 0xFF) * 257),
                                                      uint16_t((Color & 0xFF) * 257)));
  // The list owns the attributes put into it; the caller owns the list and must unref it.
  return l;
}

void StyleRenderer(GtkCellRenderer* R, const rtl::String& Family, float Px, uint32_t Color) {
  if (!GTK_IS_CELL_RENDERER_TEXT(R)) return;  // a painted item's picture cell has no font
  GdkRGBA c = Rgba(Color | 0xFF000000u);
  // The property takes points, and 0.75 converts pixels at 96 per inch: 16 pixels are 12 points.
  // The alpha bits are forced on in the line above, so a colour given without alpha is still
  // visible.
  g_object_set(R, "size-points", double(Px) * 0.75, "foreground-rgba", &c, nullptr);
  if (!Family.empty()) g_object_set(R, "family", U8(Family).c_str(), nullptr);
}

// The controls fit the boxes of their elements: the theme's minimum sizes and paddings are taken
// off (a fixed sheet of our own, installed once per screen; no document text reaches it).
void InstallCompactStyle(GtkWidget* W) {
  // Remembers the screen served last, so that each further control on it returns here instead of
  // stacking another copy of the sheet.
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
  // The screen holds its own reference to the provider, so ours can go.
  g_object_unref(p);
}

// A widget has no window to carry a cursor before it is realized, so an early call does nothing;
// the "realize" handler connected in TakeWidget calls again once the window exists.
void ShowCursor(GtkWidget* W, TCursor Cursor) {
  if (!W || !gtk_widget_get_realized(W)) return;
  GdkWindow* win = gtk_widget_get_window(W);
  if (!win) return;
  // A null cursor makes the window use its parent's, which is what crDefault asks for here.
  GdkCursor* cur = Cursor == crDefault ? nullptr : gdk_cursor_new_from_name(gtk_widget_get_display(W), CursorName(Cursor));
  gdk_window_set_cursor(win, cur);
  if (cur) g_object_unref(cur);
}

// The model of the list controls: the item's plain text and its colour.
GtkListStore* NewItemStore() { return gtk_list_store_new(2, G_TYPE_STRING, GDK_TYPE_RGBA); }

// A cell that shows column 0 as plain text in the colour of column 1.
void AddItemCell(GtkCellLayout* L) {
  // This renderer must stay the last one packed: AddPaintedItemCells finds it as the last cell of
  // the layout.
  GtkCellRenderer* r = gtk_cell_renderer_text_new();
  gtk_cell_layout_pack_start(L, r, TRUE);
  gtk_cell_layout_set_attributes(L, r, "text", 0, "foreground-rgba", 1, nullptr);
}

}  // namespace

// Holds no state of its own: what belongs to one control (its adjustment, inner view, flags) is
// kept in the control passed in, so a single object serves them all.
class TGtkWidgetToolkit final : public TWidgetToolkit {
 public:
  // ---- Every control ----

  void TakeWidget(TControl& C, GtkWidget* W, bool Sink) override {
    // A new widget has a floating reference, which sinking turns into ours; a widget somebody
    // already owns gets an additional one. Either way ReleaseWidget has exactly one reference to
    // give back.
    if (Sink)
      g_object_ref_sink(W);
    else
      g_object_ref(W);
    // Connected swapped, so the handler gets the control as its first argument. It applies a
    // cursor that was chosen before the widget had a window.
    g_signal_connect_swapped(W, "realize", G_CALLBACK(+[](TControl* c) { ShowCursor(c->Widget(), c->Cursor()); }),
                             &C);
  }

  void ReleaseWidget(TControl& C, GtkWidget* W, bool Remove) override {
    // The handlers go first, because taking the widget out of its parent can itself emit signals
    // that would reach C. The reference taken in TakeWidget keeps W alive through the removal and
    // is dropped last.
    if (Remove) {
      g_signal_handlers_disconnect_by_data(W, &C);
      if (GtkWidget* p = gtk_widget_get_parent(W)) gtk_container_remove(GTK_CONTAINER(p), W);
    }
    g_object_unref(W);
  }

  // Layouts and fixed containers are given a position; another container just receives the child
  // and arranges it itself, so X and Y have no effect there. A widget new to the container must
  // have no parent at that moment, since GTK does not add a child that still has one.
  void PlaceWidget(GtkWidget* Widget, GtkWidget* Container, int X, int Y, int W, int H) override {
    gtk_widget_set_size_request(Widget, W, H);
    GtkWidget* parent = gtk_widget_get_parent(Widget);
    if (GTK_IS_LAYOUT(Container)) {
      if (parent == Container) {
        gint cx = 0, cy = 0;
        gtk_container_child_get(GTK_CONTAINER(Container), Widget, "x", &cx, "y", &cy, nullptr);
        // An unchanged position is left alone, which saves a new allocation of the whole layout
        // each time a control is placed again where it already is.
        if (cx != X || cy != Y) {
          gtk_layout_move(GTK_LAYOUT(Container), Widget, X, Y);
          // The layout places its children only when it is allocated itself: a moved child asks
          // for that, or it would stay where it was until the layout's size changes.
          gtk_widget_queue_allocate(Container);
        }
      } else
        gtk_layout_put(GTK_LAYOUT(Container), Widget, X, Y);
    } else if (GTK_IS_FIXED(Container)) {
      if (parent == Container)
        gtk_fixed_move(GTK_FIXED(Container), Widget, X, Y);
      else
        gtk_fixed_put(GTK_FIXED(Container), Widget, X, Y);
    } else if (GTK_IS_CONTAINER(Container) && parent != Container) {
      gtk_container_add(GTK_CONTAINER(Container), Widget);
    }
  }

  void SetWidgetVisible(GtkWidget* W, bool Value) override { gtk_widget_set_visible(W, Value); }
  void SetWidgetEnabled(GtkWidget* W, bool Value) override { gtk_widget_set_sensitive(W, Value); }
  void RepaintWidget(GtkWidget* W) override { gtk_widget_queue_draw(W); }
  void SetWidgetCursor(GtkWidget* W, TCursor Cursor) override { ShowCursor(W, Cursor); }

  // ---- Scroll bars ----

  GtkWidget* CreateScrollBar(TScrollBar& B) override {
    // The arguments are value, lower, upper, step, page step and page size. GTK stops the value at
    // upper minus page size: with FMax 1000 and a viewport of 200 the bar ends at 800. The page
    // step is held to at least 1 so that paging moves even with an empty viewport.
    B.FAdjustment = gtk_adjustment_new(B.FValue, 0, B.FMax, 1, std::max(1.0, B.FViewportSize), B.FViewportSize);
    // The control keeps its own reference besides the scroll bar's, because later updates and the
    // disconnecting work on the adjustment directly. ScrollBarDestroying gives it back.
    g_object_ref_sink(B.FAdjustment);
    return gtk_scrollbar_new(B.FOrientation == orHorizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                             B.FAdjustment);
  }

  void ScrollBarCreated(TScrollBar& B) override {
    gtk_widget_set_can_focus(B.Widget(), B.FTabStop);
    auto changed = +[](GtkAdjustment* A, TScrollBar* Self) {
      // Set while ScrollBarChanged writes to the adjustment, so a value coming from the control is
      // not sent back to it as a user's move.
      if (Self->FUpdating) return;
      // The user moved the bar.
      Self->SetValue(gtk_adjustment_get_value(A));
    };
    g_signal_connect(B.FAdjustment, "value-changed", G_CALLBACK(changed), &B);
  }

  void ScrollBarDestroying(TScrollBar& B) override {
    if (!B.FAdjustment) return;
    g_signal_handlers_disconnect_by_data(B.FAdjustment, &B);
    g_object_unref(B.FAdjustment);
    // Null marks the bar as disconnected: a second call here returns at once, and ScrollBarChanged
    // leaves the adjustment out.
    B.FAdjustment = nullptr;
  }

  void ScrollBarChanged(TScrollBar& B) override {
    gtk_orientable_set_orientation(GTK_ORIENTABLE(B.Widget()), B.FOrientation == orHorizontal
                                                                   ? GTK_ORIENTATION_HORIZONTAL
                                                                   : GTK_ORIENTATION_VERTICAL);
    gtk_widget_set_can_focus(B.Widget(), B.FTabStop);
    if (!B.FAdjustment) return;
    // Configuring can change the value, for instance when a smaller FMax pushes it down, and GTK
    // then emits "value-changed" during the call. The flag has to enclose the whole call.
    B.FUpdating = true;
    gtk_adjustment_configure(B.FAdjustment, B.FValue, 0, B.FMax, 1, std::max(1.0, B.FViewportSize),
                             B.FViewportSize);
    B.FUpdating = false;
  }

  // ---- Text controls ----

  bool TextControlFocused(const TTextControl& C) override { return gtk_widget_has_focus(C.TextWidget()); }
  void FocusTextControl(TTextControl& C) override { gtk_widget_grab_focus(C.TextWidget()); }

  // Each kind of widget takes its font differently: an entry through Pango attributes, a text view
  // through a tag on its text, a combo box through its cell renderers, and a list through the
  // renderers of its one column.
  void ApplyTextControlFont(TTextControl& C) override {
    GtkWidget* w = C.TextWidget();
    const float px = FontPx(C.FontSize, C.FScale);
    if (GTK_IS_ENTRY(w)) {
      PangoAttrList* l = FontAttributes(C.FontFamily, px, C.FontColor);
      gtk_entry_set_attributes(GTK_ENTRY(w), l);
      // The entry keeps its own reference to the list.
      pango_attr_list_unref(l);
    } else if (GTK_IS_TEXT_VIEW(w)) {
      GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
      GtkTextTagTable* t = gtk_text_buffer_get_tag_table(b);
      // One tag named "font" is reused, so a repeated call restyles the text already carrying it
      // instead of piling up tags.
      GtkTextTag* tag = gtk_text_tag_table_lookup(t, "font");
      if (!tag) tag = gtk_text_buffer_create_tag(b, "font", nullptr);
      GdkRGBA c = Rgba(C.FontColor | 0xFF000000u);
      g_object_set(tag, "size-points", double(px) * 0.75, "foreground-rgba", &c, nullptr);
      if (!C.FontFamily.empty()) g_object_set(tag, "family", U8(C.FontFamily).c_str(), nullptr);
      GtkTextIter s, e;
      gtk_text_buffer_get_bounds(b, &s, &e);
      // The tag covers only the text present now. A replaced text arrives without it, which is why
      // SetMemoText applies the font again.
      gtk_text_buffer_apply_tag(b, tag, &s, &e);
    } else if (GTK_IS_CELL_LAYOUT(w)) {
      GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
      for (GList* c = cells; c; c = c->next) StyleRenderer(GTK_CELL_RENDERER(c->data), C.FontFamily, px, C.FontColor);
      // Only the list is ours to free; the renderers belong to the layout.
      g_list_free(cells);
      gtk_widget_queue_draw(w);
    } else if (GTK_IS_TREE_VIEW(w)) {
      // The tree view is not a cell layout itself, its column is, so the renderers are reached
      // through column 0.
      if (GtkTreeViewColumn* col = gtk_tree_view_get_column(GTK_TREE_VIEW(w), 0)) {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(col));
        for (GList* c = cells; c; c = c->next)
          StyleRenderer(GTK_CELL_RENDERER(c->data), C.FontFamily, px, C.FontColor);
        g_list_free(cells);
      }
      gtk_widget_queue_draw(w);
    }
  }

  // The shared last part of creating a text control. Widget() is the outer widget placed in the
  // form and TextWidget() the one with the text; in a memo they are the scrolled window and the
  // text view inside it. The style goes to the outer one, the signals to the inner one.
  void TextControlCreated(TTextControl& C) override {
    if (C.Widget()) {
      InstallCompactStyle(C.Widget());
      gtk_style_context_add_class(gtk_widget_get_style_context(C.Widget()), "qv-form");
      // Without this an entry asks for GTK's default width, and a narrower box could not hold it.
      if (GTK_IS_ENTRY(C.Widget())) gtk_entry_set_width_chars(GTK_ENTRY(C.Widget()), 1);
    }
    GtkWidget* w = C.TextWidget();
    if (!w) return;
    auto in = +[](GtkWidget*, GdkEvent*, TTextControl* C) -> gboolean {
      if (C->OnEnter) C->OnEnter();
      // FALSE lets GTK go on with its own handling; returning TRUE would stop the widget from
      // reacting to the focus change.
      return FALSE;
    };
    auto out = +[](GtkWidget*, GdkEvent*, TTextControl* C) -> gboolean {
      if (C->OnExit) C->OnExit();
      return FALSE;
    };
    g_signal_connect(w, "focus-in-event", G_CALLBACK(in), &C);
    g_signal_connect(w, "focus-out-event", G_CALLBACK(out), &C);
    auto motion = +[](GtkWidget* W, GdkEventMotion* E, TTextControl* C) -> gboolean {
      if (!C->OnMouseMove) return FALSE;
      // The event's position in the widget's own pixels, whichever of its windows reported it.
      gint ox = 0, oy = 0;
      GdkWindow* win = gtk_widget_get_window(W);
      if (win) gdk_window_get_origin(win, &ox, &oy);
      GtkAllocation a;
      gtk_widget_get_allocation(W, &a);
      // A widget without a window of its own draws in its parent's, so its place in there comes
      // off too. With x_root 500, a window origin of 300 and a.x of 40, the result is 160 for such
      // a widget and 200 for one with its own window.
      const bool own = gtk_widget_get_has_window(W);
      C->OnMouseMove(ShiftStateFromModifiers(E->state), float(E->x_root - ox - (own ? 0 : a.x)),
                     float(E->y_root - oy - (own ? 0 : a.y)));
      return FALSE;
    };
    // GDK delivers motion only to widgets that ask for it.
    gtk_widget_add_events(w, GDK_POINTER_MOTION_MASK);
    g_signal_connect(w, "motion-notify-event", G_CALLBACK(motion), &C);
    // Font and read-only state may have been set before there was a widget to take them, so both
    // are applied now.
    C.ApplyFont();
    C.ReadOnlyChanged();
  }

  void TextControlDestroying(TTextControl& C) override {
    GtkWidget* w = C.TextWidget();
    g_signal_handlers_disconnect_by_data(w, &C);
    // A text view's buffer and a list's selection are objects of their own with handlers connected
    // to them; disconnecting on the widget does not reach those.
    if (GTK_IS_TEXT_VIEW(w)) g_signal_handlers_disconnect_by_data(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), &C);
    if (GTK_IS_TREE_VIEW(w)) g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(GTK_TREE_VIEW(w)), &C);
  }

  // ---- TEdit ----

  GtkWidget* CreateEdit(TEdit&) override { return gtk_entry_new(); }

  void ApplyEditSettings(TEdit& E) override {
    GtkWidget* w = E.Widget();
    // A spin button is an entry as well, so number boxes pass this test and get the same settings.
    if (!GTK_IS_ENTRY(w)) return;
    GtkEntry* e = GTK_ENTRY(w);
    gtk_entry_set_visibility(e, !E.Password);
    gtk_entry_set_input_purpose(e, E.NumberPad ? GTK_INPUT_PURPOSE_NUMBER : GTK_INPUT_PURPOSE_FREE_FORM);
    gtk_entry_set_placeholder_text(e, E.TextPrompt.empty() ? nullptr : U8(E.TextPrompt).c_str());
    // 0 means no limit, and negative values end up there too; 65535 is the most GTK accepts.
    gtk_entry_set_max_length(e, std::clamp(E.MaxLength, 0, 65535));
    gtk_entry_set_alignment(e, E.TextAlign == TTextAlign::Center     ? 0.5f
                               : E.TextAlign == TTextAlign::Trailing ? 1.0f
                                                                     : 0.0f);
    gtk_entry_set_has_frame(e, E.StyleLookup != u"transparentedit");
  }

  void SetEditText(TEdit& E, bool Typed) override {
    if (!GTK_IS_ENTRY(E.Widget())) return;
    // Typed text is reported by the entry's "changed" signal; text set by code is not.
    E.FSetting = !Typed;
    // GTK emits "changed" inside this call and the handler writes FText. That is harmless to the
    // argument, which is a separate UTF-8 copy living until the statement ends.
    gtk_entry_set_text(GTK_ENTRY(E.Widget()), U8(E.FText).c_str());
    E.FSetting = false;
  }

  void EditReadOnlyChanged(TEdit& E) override {
    if (GTK_IS_EDITABLE(E.Widget())) gtk_editable_set_editable(GTK_EDITABLE(E.Widget()), !E.ReadOnly());
  }

  void EditCreated(TEdit& E) override {
    GtkWidget* w = E.Widget();
    // The first text is written before "changed" is connected below, so creating the widget
    // reports no edit.
    E.FSetting = true;
    gtk_entry_set_text(GTK_ENTRY(w), U8(E.FText).c_str());
    E.FSetting = false;
    E.ApplySettings();
    auto changed = +[](GtkEditable* Ed, TEdit* C) {
      // FText is read back even for text set by code, because the entry may have altered it, for
      // example by cutting it to the maximum length. Only the event depends on FSetting.
      C->FText = rtl::UTF8ToUTF16(gtk_entry_get_text(GTK_ENTRY(Ed)));
      if (C->FSetting) return;
      if (C->OnChangeTracking) C->OnChangeTracking();
    };
    // Enter raises OnChange, while each single edit raises OnChangeTracking.
    auto activate = +[](GtkEntry*, TEdit* C) {
      if (C->OnChange) C->OnChange();
    };
    g_signal_connect(w, "changed", G_CALLBACK(changed), &E);
    g_signal_connect(w, "activate", G_CALLBACK(activate), &E);
    TextControlCreated(E);
  }

  // ---- TNumberBox ----

  GtkWidget* CreateNumberBox(TNumberBox& N) override {
    // Limits given in the wrong order are swapped. The spin button needs a real range, so equal
    // limits are widened by 1: Min = Max = 5 gives 5 to 6.
    const double lo = std::min(N.Min, N.Max), hi = std::max(N.Min, N.Max);
    GtkWidget* w = gtk_spin_button_new_with_range(lo, hi > lo ? hi : lo + 1, 1);
    // Whole numbers show no decimals; otherwise the digits are held to 0..10 before the cast,
    // which would turn a negative count into a huge one.
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w), N.FloatValue ? guint(std::clamp(N.DecimalDigits, 0, 10)) : 0);
    return w;
  }

  void SetNumberBoxValue(TNumberBox& N) override {
    // A new value also rewrites the button's text, and the flag keeps that from raising
    // OnChangeTracking. The "value-changed" handler still stores what the button accepted: 15 in a
    // range of 0 to 10 comes back as 10.
    N.FSetting = true;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(N.Widget()), N.FValue);
    N.FSetting = false;
  }

  void NumberBoxCreated(TNumberBox& N) override {
    EditCreated(N);
    // Set after EditCreated has written FText into the button, so the number decides what is
    // shown.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(N.Widget()), N.FValue);
    auto changed = +[](GtkSpinButton* S, TNumberBox* C) { C->FValue = gtk_spin_button_get_value(S); };
    g_signal_connect(N.Widget(), "value-changed", G_CALLBACK(changed), &N);
  }

  // ---- TDateEdit ----

  void DateEditCreated(TDateEdit& D) override {
    EditCreated(D);
    GtkEntry* e = GTK_ENTRY(D.Widget());
    gtk_entry_set_icon_from_icon_name(e, GTK_ENTRY_ICON_SECONDARY, "x-office-calendar");
    // A second handler on "changed", running after the one from EditCreated, so FText is already
    // current. Text that is no date clears FHasDate but leaves FDate at the last date read.
    auto typed = +[](GtkEditable* E, TDateEdit* C) {
      rtl::TDateTime d;
      C->FHasDate = TryReadDate(rtl::UTF8ToUTF16(gtk_entry_get_text(GTK_ENTRY(E))), d);
      if (C->FHasDate) C->FDate = d;
    };
    g_signal_connect(D.Widget(), "changed", G_CALLBACK(typed), &D);
    auto press = +[](GtkEntry* E, GtkEntryIconPosition, GdkEvent*, TDateEdit* C) {
      // The icon reports clicks on a read-only entry as well, so the calendar is held back here.
      if (C->ReadOnly()) return;
      GtkWidget* pop = gtk_popover_new(GTK_WIDGET(E));
      GtkWidget* cal = gtk_calendar_new();
      if (C->FHasDate) {
        int32_t y, m, d;
        rtl::DecodeDate(C->FDate, y, m, d);
        // GtkCalendar counts months from 0: March is 2. The handler below adds the 1 again when it
        // reads the date.
        gtk_calendar_select_month(GTK_CALENDAR(cal), guint(m - 1), guint(y));
        gtk_calendar_select_day(GTK_CALENDAR(cal), guint(d));
      }
      gtk_container_add(GTK_CONTAINER(pop), cal);
      auto chosen = +[](GtkCalendar* Cal, TDateEdit* C) {
        guint y, m, d;
        gtk_calendar_get_date(Cal, &y, &m, &d);
        rtl::TDateTime v;
        if (rtl::TryEncodeDate(int32_t(y), int32_t(m) + 1, int32_t(d), v)) {
          // The date is stored before OnChange so that the event sees the new one.
          C->SetDate(v);
          if (C->OnChange) C->OnChange();
        }
        // Destroying the popover takes the calendar with it, so this has to be the last use of
        // Cal.
        gtk_widget_destroy(gtk_widget_get_ancestor(GTK_WIDGET(Cal), GTK_TYPE_POPOVER));
      };
      g_signal_connect(cal, "day-selected-double-click", G_CALLBACK(chosen), C);
      gtk_widget_show_all(pop);
      gtk_popover_popup(GTK_POPOVER(pop));
    };
    g_signal_connect(D.Widget(), "icon-press", G_CALLBACK(press), &D);
  }

  // ---- TMemo ----

  GtkWidget* CreateMemo(TMemo& M) override {
    // The scrolled window is what the form places; the text view inside it, kept in FView, does
    // the work. The view is shown here because the control's visibility is applied to the outer
    // widget.
    GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
    // Without bars the text still scrolls by its view position.
    const GtkPolicyType policy = M.ShowScrollBars ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL;
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), policy, policy);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
    M.FView = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(M.FView), M.FWordWrap ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    gtk_widget_set_can_focus(M.FView, M.CanFocus);
    gtk_container_add(GTK_CONTAINER(sw), M.FView);
    gtk_widget_show(M.FView);
    return sw;
  }

  void SetMemoText(TMemo& M, bool Typed) override {
    // The copy must be made first: replacing the text emits "changed" during the call, and the
    // handler overwrites FText.
    const std::string s = U8(M.FText);
    // Typed text is reported by the buffer's "changed" signal; text set by code is not.
    M.FSetting = !Typed;
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(M.FView)), s.c_str(), int(s.size()));
    // The new text has no font tag yet.
    if (!Typed) M.ApplyFont();
    M.FSetting = false;
  }

  void MemoReadOnlyChanged(TMemo& M) override { gtk_text_view_set_editable(GTK_TEXT_VIEW(M.FView), !M.ReadOnly()); }

  // The buffer counts characters, the memo UTF-16 units.
  static gint CharOffset(const rtl::String& T, size_t Units) {
    // A surrogate pair is two units but one character. In "a", a pair, "b" (4 units), unit 3 is
    // character 2. A position inside a pair counts the whole pair, one past the end gives the
    // text's length, and a lone surrogate counts as one character.
    gint n = 0;
    for (size_t i = 0; i < Units && i < T.size(); ++i, ++n)
      if (T[i] >= 0xD800 && T[i] < 0xDC00 && i + 1 < T.size()) ++i;
    return n;
  }
  static size_t UnitOffset(const rtl::String& T, gint Chars) {
    // The reverse of CharOffset: in the same text character 2 is unit 3. The result never exceeds
    // T.size() and never falls inside a pair.
    size_t i = 0;
    for (gint n = 0; n < Chars && i < T.size(); ++n, ++i)
      if (T[i] >= 0xD800 && T[i] < 0xDC00 && i + 1 < T.size()) ++i;
    return i;
  }

  static GtkAdjustment* MemoAdjustment(const TMemo& M, bool Vertical) {
    GtkScrollable* s = GTK_SCROLLABLE(M.FView);
    return Vertical ? gtk_scrollable_get_vadjustment(s) : gtk_scrollable_get_hadjustment(s);
  }

  void MemoStateChanged(TMemo& M) override {
    GtkTextView* v = GTK_TEXT_VIEW(M.FView);
    gtk_text_view_set_wrap_mode(v, M.FWordWrap ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    gtk_text_view_set_bottom_margin(v, gint(M.FBottomMargin));
    GtkTextBuffer* b = gtk_text_view_get_buffer(v);
    GtkTextIter ins, bound;
    // The caret sits at one end of the selection and the anchor is the other. With start 3 and
    // length 4, a caret at 3 gives anchor 7 and a caret at 7 gives anchor 3; with length 0 both
    // are the same place.
    const size_t anchor = M.FCaret == M.FSelStart ? M.FSelStart + M.FSelLength : M.FSelStart;
    gtk_text_buffer_get_iter_at_offset(b, &ins, CharOffset(M.FText, M.FCaret));
    gtk_text_buffer_get_iter_at_offset(b, &bound, CharOffset(M.FText, anchor));
    // Moving the marks and the adjustments emits "mark-set" and "value-changed". Without the flag
    // those handlers would write half-applied positions over the fields still being read here.
    M.FSetting = true;
    gtk_text_buffer_select_range(b, &ins, &bound);
    gtk_adjustment_set_value(MemoAdjustment(M, false), M.FViewport.X);
    gtk_adjustment_set_value(MemoAdjustment(M, true), M.FViewport.Y);
    M.FSetting = false;
    // Comes after the viewport, so the caret wins when both were asked for, and after the flag is
    // cleared, so the scrolling is reported through ViewportMoved. The request holds for one call
    // only.
    if (M.FScrollToCaret) gtk_text_view_scroll_to_mark(v, gtk_text_buffer_get_insert(b), 0.1, FALSE, 0, 0);
    M.FScrollToCaret = false;
  }

  bool MemoCaretTop(const TMemo& M, float& Top) override {
    GtkTextView* v = GTK_TEXT_VIEW(M.FView);
    GtkTextBuffer* b = gtk_text_view_get_buffer(v);
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_mark(b, &it, gtk_text_buffer_get_insert(b));
    GdkRectangle r;
    gtk_text_view_get_iter_location(v, &it, &r);
    gint wx = 0, wy = 0;
    // The location is in buffer coordinates, which ignore scrolling. Converted to the widget's
    // window it follows the view, and is negative when the caret's line starts above the visible
    // part.
    gtk_text_view_buffer_to_window_coords(v, GTK_TEXT_WINDOW_WIDGET, r.x, r.y, &wx, &wy);
    Top = float(wy);
    return true;
  }

  bool MemoHScrollBar(const TMemo& M, float& Height) override {
    GtkWidget* bar = gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(M.Widget()));
    // A scrolled window can hide a bar it does not need by its child-visible flag alone, so both
    // flags are asked. Height is left untouched when the result is false.
    if (!bar || !gtk_widget_get_visible(bar) || !gtk_widget_get_child_visible(bar)) return false;
    Height = float(gtk_widget_get_allocated_height(bar));
    return true;
  }

  void MemoCreated(TMemo& M) override {
    // Done before any handler is connected, so the initial text does not count as an edit.
    M.SetText(M.FText);
    auto changed = +[](GtkTextBuffer* B, TMemo* C) {
      GtkTextIter s, e;
      gtk_text_buffer_get_bounds(B, &s, &e);
      gchar* t = gtk_text_buffer_get_text(B, &s, &e, FALSE);
      C->FText = rtl::UTF8ToUTF16(t ? t : "");
      g_free(t);
      // Runs for text set by code as well, since the stored text has changed in both cases; the
      // events below are for typed text only. Unlike a TEdit, a memo raises OnChange with each
      // edit.
      C->TextChanged();
      if (C->FSetting) return;
      if (C->OnChangeTracking) C->OnChangeTracking();
      if (C->OnChange) C->OnChange();
    };
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(M.FView));
    g_signal_connect(buffer, "changed", G_CALLBACK(changed), &M);
    // The caret and selection as the user moves them.
    auto markSet = +[](GtkTextBuffer* B, GtkTextIter*, GtkTextMark* Mark, TMemo* C) {
      if (C->FSetting) return;
      // The signal is emitted for every mark of the buffer; only the two that bound the selection
      // matter.
      if (Mark != gtk_text_buffer_get_insert(B) && Mark != gtk_text_buffer_get_selection_bound(B)) return;
      GtkTextIter ins, bound;
      gtk_text_buffer_get_iter_at_mark(B, &ins, gtk_text_buffer_get_insert(B));
      gtk_text_buffer_get_iter_at_mark(B, &bound, gtk_text_buffer_get_selection_bound(B));
      // The offsets are counted in FText, so it has to match the buffer by now; the "changed"
      // handler sees to that.
      const size_t a = UnitOffset(C->FText, gtk_text_iter_get_offset(&ins));
      const size_t e = UnitOffset(C->FText, gtk_text_iter_get_offset(&bound));
      // The insert mark is the caret and may be at either end, while the start is the smaller
      // offset: caret 3 and bound 7 give start 3, length 4, as MemoStateChanged expects.
      C->FCaret = a;
      C->FSelStart = std::min(a, e);
      C->FSelLength = std::max(a, e) - C->FSelStart;
    };
    g_signal_connect(buffer, "mark-set", G_CALLBACK(markSet), &M);
    // Serves both adjustments; whichever moved, the complete position is reported.
    auto scrolled = +[](GtkAdjustment*, TMemo* C) {
      if (C->FSetting || !C->FView) return;
      C->ViewportMoved(rtl::TPointF(float(gtk_adjustment_get_value(MemoAdjustment(*C, false))),
                                    float(gtk_adjustment_get_value(MemoAdjustment(*C, true)))));
    };
    g_signal_connect(MemoAdjustment(M, false), "value-changed", G_CALLBACK(scrolled), &M);
    g_signal_connect(MemoAdjustment(M, true), "value-changed", G_CALLBACK(scrolled), &M);
    auto keyUp = +[](GtkWidget*, GdkEventKey* E, TMemo* C) -> gboolean {
      const guint k = E->keyval;
      // Both Enter keys are reported as 13. Other keys give their Unicode character, which is 0
      // for keys without one, such as the arrows.
      C->DoKeyUp(k == GDK_KEY_Return || k == GDK_KEY_KP_Enter ? 13 : uint16_t(gdk_keyval_to_unicode(k)));
      return FALSE;
    };
    g_signal_connect(M.FView, "key-release-event", G_CALLBACK(keyUp), &M);
    // Runs before the text view's own drawing, which FALSE lets go ahead.
    auto painting = +[](GtkWidget*, cairo_t*, TMemo* C) -> gboolean {
      C->DoPainting();
      return FALSE;
    };
    g_signal_connect(M.FView, "draw", G_CALLBACK(painting), &M);
    TextControlCreated(M);
    // Last, because caret and selection need the text in the buffer and the scroll position
    // depends on its font.
    MemoStateChanged(M);
  }

  // ---- Lists ----

  // Fills a store of (text, colour) rows with the items.
  static void FillStore(const TListControl& L, GtkListStore* Store) {
    // Rows are added in item order, so a row's number is its item's index; the selection and
    // painting code rely on that.
    gtk_list_store_clear(Store);
    for (size_t i = 0; i < L.FItems.size(); ++i) {
      GtkTreeIter it;
      const GdkRGBA c = Rgba(L.CellColor(i));
      gtk_list_store_append(Store, &it);
      gtk_list_store_set(Store, &it, 0, U8(L.FItems[i]).c_str(), 1, &c, -1);
    }
  }

  GtkWidget* CreateComboBox(TComboBox& C) override {
    GtkListStore* store = NewItemStore();
    GtkWidget* c = gtk_combo_box_new_with_model(GTK_TREE_MODEL(store));
    // The combo box holds the model from here on.
    g_object_unref(store);
    AddPaintedItemCells(GTK_CELL_LAYOUT(c), &C);
    return c;
  }

  GtkListStore* ComboBoxStore(const TComboBox& C) override {
    return GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(C.Widget())));
  }

  void ComboBoxItemsChanged(TComboBox& C) override {
    // Clearing the store makes the combo box drop its active row and emit "changed". Without the
    // flag the handler would set FItemIndex to -1 just before it is needed to restore the choice.
    C.FSetting = true;
    FillStore(C, ComboBoxStore(C));
    gtk_combo_box_set_active(GTK_COMBO_BOX(C.Widget()), C.FItemIndex);
    C.FSetting = false;
  }

  void ComboBoxItemIndexChanged(TComboBox& C) override {
    // An index of -1 leaves nothing chosen. FSetting is not set here, so unless the caller has set
    // it, a real change of the row also raises OnChange.
    gtk_combo_box_set_active(GTK_COMBO_BOX(C.Widget()), C.FItemIndex);
  }

  void ComboBoxCreated(TComboBox& C) override {
    // Filled before "changed" is connected, so creation raises no OnChange.
    C.ItemsChanged();
    auto changed = +[](GtkComboBox* B, TComboBox* C) {
      if (C->FSetting) return;
      C->FItemIndex = gtk_combo_box_get_active(B);
      if (C->OnChange) C->OnChange();
    };
    g_signal_connect(C.Widget(), "changed", G_CALLBACK(changed), &C);
    TextControlCreated(C);
  }

  GtkWidget* CreateListBox(TListBox& L) override {
    GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
    GtkListStore* store = NewItemStore();
    L.FView = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(L.FView), FALSE);
    GtkTreeViewColumn* col = gtk_tree_view_column_new();
    // The cells go into the column, which is the cell layout here, as the combo box itself is in
    // CreateComboBox.
    AddPaintedItemCells(GTK_CELL_LAYOUT(col), &L);
    gtk_tree_view_append_column(GTK_TREE_VIEW(L.FView), col);
    gtk_container_add(GTK_CONTAINER(sw), L.FView);
    gtk_widget_show(L.FView);
    return sw;
  }

  // Both cell functions below ask this same question, so exactly one of an item's two cells is
  // visible.
  static bool PaintsItem(const TListControl& L, int32_t I) {
    return L.HasItemPainter(I) || (L.Images && L.ItemImageIndex(I) >= 0);
  }

  // The item cells of a list or combo box: items with a picture or a painter of their own are
  // drawn whole into the first cell (a picture of the row); the text cell then stays empty.
  static void AddPaintedItemCells(GtkCellLayout* Layout, TListControl* C) {
    GtkCellRenderer* painted = gtk_cell_renderer_pixbuf_new();
    gtk_cell_layout_pack_start(Layout, painted, TRUE);
    auto paint = +[](GtkCellLayout*, GtkCellRenderer* R, GtkTreeModel* Model, GtkTreeIter* It, gpointer Data) {
      TListControl* lc = static_cast<TListControl*>(Data);
      GtkTreePath* path = gtk_tree_model_get_path(Model, It);
      // The store is a flat list, so the first index of the path is the item's index.
      const int32_t i = gtk_tree_path_get_indices(path)[0];
      gtk_tree_path_free(path);
      if (!PaintsItem(*lc, i)) {
        // Renderers are shared by all rows: the picture of the row drawn before must be taken
        // away, or it would remain set for this one.
        g_object_set(R, "visible", FALSE, "surface", nullptr, nullptr);
        return;
      }
      GtkWidget* w = lc->TextWidget();
      // A combo box keeps room for its arrow.
      const int room = dynamic_cast<TComboBox*>(lc) ? 30 : 4;
      // A combo box 200 pixels wide gets a picture of 170, a list box one of 196. A widget not
      // laid out yet reports almost no width and gets 20; with no widget at all 150 is used.
      const int width = std::max(20, w ? gtk_widget_get_allocated_width(w) - room : 150);
      const int h = std::max(1, int(lc->ItemHeight));
      cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, h);
      {
        // The inner block ends the canvas before the surface is handed to the renderer.
        TCanvas c(surf);
        lc->PaintItem(i, c, rtl::TRectF(0, 0, float(width), float(h)));
      }
      g_object_set(R, "visible", TRUE, "surface", surf, "xalign", 0.0f, nullptr);
      // The renderer keeps its own reference, so the picture lives until the next row replaces it.
      cairo_surface_destroy(surf);
    };
    gtk_cell_layout_set_cell_data_func(Layout, painted, paint, C, nullptr);
    AddItemCell(Layout);
    GList* cells = gtk_cell_layout_get_cells(Layout);
    // AddItemCell has just packed its renderer behind the painted one, so the last cell is the
    // text.
    GtkCellRenderer* text = GTK_CELL_RENDERER(g_list_last(cells)->data);
    g_list_free(cells);
    auto hideText = +[](GtkCellLayout*, GtkCellRenderer* R, GtkTreeModel* Model, GtkTreeIter* It, gpointer Data) {
      GtkTreePath* path = gtk_tree_model_get_path(Model, It);
      const int32_t i = gtk_tree_path_get_indices(path)[0];
      gtk_tree_path_free(path);
      g_object_set(R, "visible", !PaintsItem(*static_cast<TListControl*>(Data), i), nullptr);
    };
    gtk_cell_layout_set_cell_data_func(Layout, text, hideText, C, nullptr);
  }

  GtkListStore* ListBoxStore(const TListBox& L) override {
    return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(L.FView)));
  }

  void ListBoxItemsChanged(TListBox& L) override {
    // Covers refilling and reselecting together: both emit the selection's "changed", and the
    // handler would rebuild FSelected from a half-filled list.
    L.FSetting = true;
    FillStore(L, ListBoxStore(L));
    ListBoxSelectionChanged(L);
    L.FSetting = false;
  }

  // Call it with FSetting set, as ListBoxItemsChanged does: unselecting emits "changed", and the
  // handler would otherwise clear FSelected before the loop has carried it over to the view.
  void ListBoxSelectionChanged(TListBox& L) override {
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(L.FView));
    gtk_tree_selection_set_mode(sel, L.MultiSelect ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
    gtk_tree_selection_unselect_all(sel);
    for (size_t i = 0; i < L.FItems.size(); ++i)
      if (L.IsSelected(int32_t(i))) {
        GtkTreePath* p = gtk_tree_path_new_from_indices(gint(i), -1);
        gtk_tree_selection_select_path(sel, p);
        gtk_tree_path_free(p);
      }
  }

  void ListBoxCreated(TListBox& L) override {
    L.ItemsChanged();
    auto changed = +[](GtkTreeSelection* Sel, TListBox* C) {
      if (C->FSetting) return;
      // Rebuilt from the view each time. FItemIndex becomes the first selected row: with rows 2
      // and 4 selected it is 2, with none it is -1.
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
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(L.FView)), "changed", G_CALLBACK(changed), &L);
    // GTK emits this for a double click and also for Enter on a row.
    auto activated = +[](GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, TListBox* C) { C->DblClick(); };
    g_signal_connect(L.FView, "row-activated", G_CALLBACK(activated), &L);
    auto press = +[](GtkWidget* W, GdkEventButton* E, TListBox* C) -> gboolean {
      // A double click sends further events of other types; only the plain press of the right
      // button counts, and without a handler the tree view treats it as usual.
      if (E->type != GDK_BUTTON_PRESS || E->button != 3 || !C->OnContextPopup) return FALSE;
      // The item under the pointer becomes the selected one, as a left click would make it.
      GtkTreePath* path = nullptr;
      if (gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(W), gint(E->x), gint(E->y), &path, nullptr, nullptr, nullptr)) {
        C->ChooseItem(gtk_tree_path_get_indices(path)[0]);
        gtk_tree_path_free(path);
      }
      // Also called when the press hits no item; the selection then stays as it was.
      C->OnContextPopup(rtl::TPointF(float(E->x_root), float(E->y_root)), E);
      // TRUE keeps the tree view from handling the press itself and changing the selection just
      // made.
      return TRUE;
    };
    g_signal_connect(L.FView, "button-press-event", G_CALLBACK(press), &L);
    TextControlCreated(L);
  }
};

void UseGtkWidgets() {
  // Built on the first call and kept until the program ends, so the pointer handed over stays
  // valid; calling again installs the same object.
  static TGtkWidgetToolkit toolkit;
  SetWidgetToolkit(&toolkit);
}

}  // namespace fmx
