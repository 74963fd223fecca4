/*
 * Asks for one line of text, through the installed hook if there is one and otherwise through a
 * modal GTK dialog that runs until answered. The hook lives in one function-local static, shared
 * by the setter and the query.
 */
#include "fmx/windows/input_dialog.h"

#include <gtk/gtk.h>

#include <utility>

namespace fmx {

namespace {

TInputQueryHook& Hook() {
  static TInputQueryHook hook;
  return hook;
}

}  // namespace

void SetInputQueryHook(TInputQueryHook H) { Hook() = std::move(H); }

bool InputQuery(const rtl::String& Caption, const rtl::String& Prompt, rtl::String& Value) {
  // Tested before GTK is initialised, so a hook can answer where no display can be opened.
  if (Hook()) return Hook()(Caption, Prompt, Value);
  if (!gtk_init_check(nullptr, nullptr)) return false;
  const rtl::RawByteString caption = rtl::UTF16ToUTF8(Caption), prompt = rtl::UTF16ToUTF8(Prompt),
                           value = rtl::UTF16ToUTF8(Value);
  GtkWidget* dialog = gtk_dialog_new_with_buttons(caption.c_str(), nullptr, GTK_DIALOG_MODAL, "_OK", GTK_RESPONSE_OK,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget* label = gtk_label_new(prompt.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), value.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 4);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 4);
  gtk_widget_show_all(dialog);
  const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  // The entry owns the returned text, so it is converted before the dialog is destroyed. Any other
  // response, such as closing the window, leaves Value as it was.
  if (ok) Value = rtl::UTF8ToUTF16(gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_widget_destroy(dialog);
  return ok;
}

}  // namespace fmx
