/*
 * Turns GTK's drag signals into calls on a scroll box and decodes the bytes a drop delivers. While
 * the pointer moves, only the offered formats are known, so the box is asked with an empty drag
 * object. A drop requests the best format, and the data arrives later in its own signal, where it
 * is decoded, handed to the box and the drag finished. The two decoders use no widget, so they
 * also work without a display.
 */
#include "fmx/windows/drag_drop.h"

#include <gtk/gtk.h>

#include <cstring>

#include "fmx/windows/scroll_box.h"

namespace fmx {

namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kHtml = "text/html";

// The targets a scroll box takes, best first.
GtkTargetEntry kTargets[] = {
    {const_cast<gchar*>(kUriList), 0, 0},
    {const_cast<gchar*>(kHtml), 0, 1},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 2},
    {const_cast<gchar*>("UTF8_STRING"), 0, 2},
    {const_cast<gchar*>("text/plain"), 0, 2},
};

// The target the drag offers that comes first in kTargets.
GdkAtom BestTarget(GtkWidget* W, GdkDragContext* Ctx) {
  // The returned atom is an interned name, so it stays valid after the list is released.
  GtkTargetList* list = gtk_target_list_new(kTargets, G_N_ELEMENTS(kTargets));
  GdkAtom a = gtk_drag_dest_find_target(W, Ctx, list);
  gtk_target_list_unref(list);
  return a;
}

rtl::TPointF PointOf(gint X, gint Y) { return rtl::TPointF(float(X), float(Y)); }

}  // namespace

std::vector<rtl::String> FileNamesFromUriList(std::string_view Bytes) {
  std::vector<rtl::String> names;
  size_t at = 0;
  // The limit counts accepted names, not lines, so comments and foreign URIs do not use it up.
  while (at < Bytes.size() && names.size() < MaxDroppedFiles) {
    size_t end = Bytes.find('\n', at);
    if (end == std::string_view::npos) end = Bytes.size();
    std::string line(Bytes.substr(at, end - at));
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // A zero byte would end the C string early and make a different, shorter name out of the line.
    if (line.empty() || line[0] == '#' || line.find('\0') != std::string::npos) continue;
    gchar* host = nullptr;
    gchar* name = g_filename_from_uri(line.c_str(), &host, nullptr);
    // A file of another machine is no local file.
    const bool local = name && (!host || !*host || std::strcmp(host, "localhost") == 0);
    if (local && *name) names.push_back(rtl::UTF8ToUTF16(name));
    g_free(name);
    g_free(host);
  }
  return names;
}

rtl::String DroppedText(std::string_view Bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t n = Bytes.size();
  // Without a mark the zero byte tells the order: 3C 00 is a little-endian "<", 00 3C a big-endian
  // one. Two zero bytes match neither and fall through to UTF-8.
  const bool le = n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] != 0 && b[1] == 0));
  const bool be = n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] != 0));
  if (le || be) {
    rtl::String s;
    s.reserve(n / 2);
    // An odd last byte is dropped, as i + 1 must still lie inside the data.
    for (size_t i = 0; i + 1 < n; i += 2) s.push_back(char16_t(le ? b[i] | b[i + 1] << 8 : b[i] << 8 | b[i + 1]));
    if (!s.empty() && s[0] == u'\uFEFF') s.erase(0, 1);
    while (!s.empty() && s.back() == 0) s.pop_back();
    return s;
  }
  std::string_view v = Bytes;
  if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
  while (!v.empty() && v.back() == '\0') v.remove_suffix(1);
  return rtl::UTF8ToUTF16(v);
}

void EnableDropTarget(TScrollBox* Box, void* Surface) {
  GtkWidget* w = static_cast<GtkWidget*>(Surface);
  // The box answers the motion itself (the operation it offers) and asks for the data at the drop.
  gtk_drag_dest_set(w, GtkDestDefaults(0), kTargets, G_N_ELEMENTS(kTargets), GDK_ACTION_COPY);
  // A FALSE answer tells GTK that this is no drop site. Otherwise any operation but doNone is
  // shown to the source as copy.
  auto motion = +[](GtkWidget* W, GdkDragContext* Ctx, gint X, gint Y, guint Time, TScrollBox* B) -> gboolean {
    if (BestTarget(W, Ctx) == GDK_NONE) {
      gdk_drag_status(Ctx, GdkDragAction(0), Time);
      return FALSE;
    }
    TDragOperation op = doNone;
    B->DragOver(TDragObject(), PointOf(X, Y), op);
    gdk_drag_status(Ctx, op == doNone ? GdkDragAction(0) : GDK_ACTION_COPY, Time);
    return TRUE;
  };
  g_signal_connect(w, "drag-motion", G_CALLBACK(motion), Box);
  // GTK also sends this signal just before a drop, so DragEnd then runs here and once more after
  // the data has arrived.
  auto leave = +[](GtkWidget*, GdkDragContext*, guint, TScrollBox* B) {
    B->DragLeave();
    B->DragEnd();
  };
  g_signal_connect(w, "drag-leave", G_CALLBACK(leave), Box);
  auto drop = +[](GtkWidget* W, GdkDragContext* Ctx, gint, gint, guint Time, TScrollBox*) -> gboolean {
    const GdkAtom target = BestTarget(W, Ctx);
    if (target == GDK_NONE) return FALSE;
    gtk_drag_get_data(W, Ctx, target, Time);
    return TRUE;
  };
  g_signal_connect(w, "drag-drop", G_CALLBACK(drop), Box);
  auto received = +[](GtkWidget*, GdkDragContext* Ctx, gint X, gint Y, GtkSelectionData* Sel, guint, guint Time,
                      TScrollBox* B) {
    gint len = 0;
    const guchar* raw = gtk_selection_data_get_data_with_length(Sel, &len);
    bool ok = false;
    if (raw && len >= 0) {
      const std::string_view bytes(reinterpret_cast<const char*>(raw), size_t(len));
      gchar* name = gdk_atom_name(gtk_selection_data_get_target(Sel));
      TDragObject data;
      if (name && std::strcmp(name, kUriList) == 0) {
        data.Files = FileNamesFromUriList(bytes);
      } else {
        data.Data = DroppedText(bytes);
        data.DataIsHTML = name && std::strcmp(name, kHtml) == 0;
      }
      g_free(name);
      ok = !data.Files.empty() || !data.Data.empty();
      if (ok) B->DragDrop(data, PointOf(X, Y));
    }
    // Reached for unusable data too, since the source waits for the finish. FALSE means that the
    // source is not asked to delete its data.
    gtk_drag_finish(Ctx, ok, FALSE, Time);
    B->DragEnd();
  };
  g_signal_connect(w, "drag-data-received", G_CALLBACK(received), Box);
}

}  // namespace fmx
