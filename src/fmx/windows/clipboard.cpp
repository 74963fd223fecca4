/*
 * Carries images between cairo surfaces and the desktop clipboard through GTK. Reading asks the
 * clipboard for PNG data, checks the size in its header, and only then lets cairo decode the bytes
 * from memory through a read callback. Writing turns the surface into a pixbuf and hands that to
 * GTK. One service object, made on first request, does both.
 */
#include "fmx/windows/clipboard.h"

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

namespace fmx {

namespace {

const char* const kPNGType = "image/png";

// The bytes of one PNG being decoded.
struct TPNGReader {
  const guchar* Data;
  size_t Size;
  size_t Pos = 0;
};

cairo_status_t ReadPNG(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<TPNGReader*>(closure);
  // Pos never passes Size, so the subtraction cannot wrap. With Size 100 and Pos 90, a request for
  // 16 bytes fails and leaves Pos at 90.
  if (length > r->Size - r->Pos) return CAIRO_STATUS_READ_ERROR;
  memcpy(out, r->Data + r->Pos, length);
  r->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Width and height from the PNG signature and header chunk; false when they are not there.
bool PNGSize(const guchar* d, size_t n, uint32_t& w, uint32_t& h) {
  static const guchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach just past the height: signature 8, chunk length 4, chunk type 4, width 4,
  // height 4. Both numbers are big-endian, so 00 00 01 2C gives 300.
  if (n < 24 || memcmp(d, kSignature, 8) != 0 || memcmp(d + 12, "IHDR", 4) != 0) return false;
  w = uint32_t(d[16]) << 24 | uint32_t(d[17]) << 16 | uint32_t(d[18]) << 8 | d[19];
  h = uint32_t(d[20]) << 24 | uint32_t(d[21]) << 16 | uint32_t(d[22]) << 8 | d[23];
  return true;
}

class TGtkClipboardService : public IFMXExtendedClipboardService {
 public:
  TGtkClipboardService() : FClipboard(gtk_clipboard_get(GDK_NONE)), FPNG(gdk_atom_intern(kPNGType, FALSE)) {}

  bool HasImage() override {
    GtkSelectionData* answer = gtk_clipboard_wait_for_contents(FClipboard, gdk_atom_intern("TARGETS", FALSE));
    if (!answer) return false;
    GdkAtom* atoms = nullptr;
    gint count = 0;
    bool found = false;
    if (gtk_selection_data_get_targets(answer, &atoms, &count)) {
      for (gint i = 0; i < count && !found; i++) found = atoms[i] == FPNG;
      g_free(atoms);
    }
    gtk_selection_data_free(answer);
    return found;
  }

  // The caller owns the surface returned; null means no usable PNG.
  cairo_surface_t* GetImage() override {
    GtkSelectionData* answer = gtk_clipboard_wait_for_contents(FClipboard, FPNG);
    if (!answer) return nullptr;
    gint length = gtk_selection_data_get_length(answer);
    const guchar* data = gtk_selection_data_get_data(answer);
    cairo_surface_t* image = nullptr;
    uint32_t w = 0, h = 0;
    // The pixel count is checked before decoding, so an oversized header costs no pixel buffer.
    // The product is 64-bit because 65536 x 65536 would wrap to 0 in 32 bits.
    if (length > 0 && data && PNGSize(data, size_t(length), w, h) && w > 0 && h > 0 &&
        int64_t(w) * int64_t(h) <= MaxClipboardImagePixels) {
      TPNGReader reader{data, size_t(length)};
      image = cairo_image_surface_create_from_png_stream(ReadPNG, &reader);
      // On failure cairo returns an error surface, not null.
      if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        image = nullptr;
      }
    }
    gtk_selection_data_free(answer);
    return image;
  }

  void SetClipboard(cairo_surface_t* Image) override {
    if (!Image || cairo_surface_status(Image) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(Image);
    const int w = cairo_image_surface_get_width(Image), h = cairo_image_surface_get_height(Image);
    // A surface that is not an image surface reports 0 here and is left out too.
    if (w <= 0 || h <= 0) return;
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(Image, 0, 0, w, h);
    if (!pb) return;
    gtk_clipboard_set_image(FClipboard, pb);
    g_object_unref(pb);
  }

 private:
  GtkClipboard* FClipboard;
  GdkAtom FPNG;
};

}  // namespace

IFMXExtendedClipboardService* ClipboardService() {
  // GTK is tried once: if it cannot start, every later call returns null as well.
  static std::unique_ptr<TGtkClipboardService> service =
      gtk_init_check(nullptr, nullptr) ? std::make_unique<TGtkClipboardService>() : nullptr;
  return service.get();
}

}  // namespace fmx
