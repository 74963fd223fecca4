/*
 * Keeps a list of menu items and builds a fresh GtkMenu from it at each showing. Popup and PopupAt
 * both go through Show, which runs DoPopup first and builds the menu after it, so changes an
 * OnPopup handler makes to the items appear at once. FMenu holds the last menu built, and its
 * entries carry raw pointers to the items that FItems owns.
 */
#include "fmx/windows/menus.h"

#include "fmx/controls.h"

#include <gtk/gtk.h>

namespace fmx {

TPopupMenu::~TPopupMenu() {
  if (FMenu) {
    gtk_widget_destroy(FMenu);
    g_object_unref(FMenu);
  }
}

// The shown menu refers to the items: it goes when they change.
TMenuItem* TPopupMenu::AddItem() {
  if (FMenu) {
    gtk_widget_destroy(FMenu);
    g_object_unref(FMenu);
    FMenu = nullptr;
  }
  FItems.push_back(std::make_unique<TMenuItem>());
  return FItems.back().get();
}

void TPopupMenu::DeleteItem(int32_t Index) {
  // Comes before the bounds test, so an Index out of range erases nothing but still takes the menu
  // down.
  if (FMenu) {
    gtk_widget_destroy(FMenu);
    g_object_unref(FMenu);
    FMenu = nullptr;
  }
  if (Index >= 0 && Index < int32_t(FItems.size())) FItems.erase(FItems.begin() + Index);
}

void TPopupMenu::DoPopup(const rtl::TPointF& ScreenPoint) {
  PopupPoint = ScreenPoint;
  if (OnPopup) OnPopup();
}

void TPopupMenu::Popup(const rtl::TPointF& ScreenPoint, void* Event) { Show(ScreenPoint, Event, nullptr); }

void TPopupMenu::PopupAt(TControl& Control) {
  Show(Control.BoundsRect().TopLeft(), nullptr, Control.Widget());
}

void TPopupMenu::Show(const rtl::TPointF& ScreenPoint, void* Event, GtkWidget* Below) {
  DoPopup(ScreenPoint);
  // Tested after DoPopup, as the handler may have filled or emptied the list.
  if (!gdk_display_get_default() || FItems.empty()) return;
  if (FMenu) {
    gtk_widget_destroy(FMenu);
    g_object_unref(FMenu);
  }
  FMenu = gtk_menu_new();
  // A new widget's reference is floating; sinking it makes it this object's own, which the later
  // g_object_unref gives back.
  g_object_ref_sink(FMenu);
  for (auto& it : FItems) {
    GtkWidget* w = it->Text == u"-" ? gtk_separator_menu_item_new()
                                    : gtk_menu_item_new_with_label(rtl::UTF16ToUTF8(it->Text).c_str());
    if (it->Text != u"-") {
      // The label is plain text: no mnemonic, no markup.
      if (GtkWidget* l = gtk_bin_get_child(GTK_BIN(w)); l && GTK_IS_LABEL(l)) {
        gtk_label_set_use_underline(GTK_LABEL(l), FALSE);
        gtk_label_set_use_markup(GTK_LABEL(l), FALSE);
      }
      auto activate = +[](GtkMenuItem*, TMenuItem* I) { I->Click(); };
      g_signal_connect(w, "activate", G_CALLBACK(activate), it.get());
    }
    gtk_widget_set_sensitive(w, it->Enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(FMenu), w);
  }
  gtk_widget_show_all(FMenu);
  if (Below && gtk_widget_get_realized(Below))
    gtk_menu_popup_at_widget(GTK_MENU(FMenu), Below, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  else
    gtk_menu_popup_at_pointer(GTK_MENU(FMenu), static_cast<GdkEvent*>(Event));
}

}  // namespace fmx
