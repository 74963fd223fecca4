/*
 * Offers and reads go to the in-memory store while it is switched on, else to the desktop. For the
 * desktop, Ready opens the display once and fills the shared state with the clipboard, the owner
 * window and the type atoms. SetHTML keeps its texts in that state and registers Provide, which
 * GTK calls back later for each request, and ClearOffer, which drops the texts. HTML, RTF and
 * metafiles are read by trying the wanted types in order, while pictures take the separate path of
 * the framework's service.
 */
#include "canvas/windows/clipboard.h"

#include <gtk/gtk.h>

#include <vector>

#include "canvas/drawing_tools.h"
#include "fmx/bitmap.h"
#include "fmx/windows/clipboard.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

const char* const kHTMLTypes[] = {"text/html"};
// The order is the order of preference, since ReadFirst stops at the first type that delivers
// content.
const char* const kRTFTypes[] = {"text/rtf", "TEXT/RTF", "text/richtext", "application/rtf"};
// The quoted parameter is part of the type name: atoms are equal only when the whole string is.
const char* const kEMFTypes[] = {"application/x-openoffice-emf;windows_formatname=\"Image EMF\"",
                                 "application/x-openoffice-wmf;windows_formatname=\"Image WMF\""};

// The GTK state of the process, filled by Ready. The window, the clipboard and the atoms are set
// only when the display opened, so they may be used only after Ready has returned non-null.
struct TClipboardState {
  bool Checked = false;
  bool Available = false;
  GtkWidget* Owner = nullptr;
  GtkClipboard* Clipboard = nullptr;
  GdkAtom Targets = GDK_NONE;
  std::vector<GdkAtom> HTML, RTF, EMF;
  // The offer: what GTK hands out when another program asks, after SetHTML has returned.
  RawByteString OfferText, OfferHTML;
  // An earlier call of Finalize has set Owner to null, so the window is not destroyed a second
  // time here.
  ~TClipboardState() { THtClipboard::Finalize(); }
};

// Formats is a list and not a map because MemoryFormats promises the order of the offers; with a
// handful of formats a linear search is enough.
struct TMemoryStore {
  bool On = false;
  std::vector<std::pair<RawByteString, TBytes>> Formats;
  // Replacing keeps the place in the order: after "text/html" and "text/plain", a second
  // "text/html" changes the bytes of the first entry and adds none.
  void Put(const RawByteString& Name, TBytes Bytes) {
    for (auto& f : Formats)
      if (f.first == Name) {
        f.second = std::move(Bytes);
        return;
      }
    Formats.emplace_back(Name, std::move(Bytes));
  }
  // The pointer leads into Formats and is invalid after the next Put or clear. Null means that the
  // format is not held; a format held with no bytes still counts as present for the Has
  // operations.
  const TBytes* Find(const RawByteString& Name) const {
    for (auto& f : Formats)
      if (f.first == Name) return &f.second;
    return nullptr;
  }
};

TMemoryStore& Memory() {
  static TMemoryStore store;
  return store;
}

TBytes ToBytes(const String& S) {
  const RawByteString u = rtl::UTF16ToUTF8(S);
  return TBytes(u.begin(), u.end());
}

String FromBytes(const TBytes* B) { return B ? rtl::UTF8ToUTF16(B->data(), B->size()) : String(); }

TClipboardState& State() {
  static TClipboardState state;
  return state;
}

std::vector<GdkAtom> Intern(const char* const* names, size_t count) {
  std::vector<GdkAtom> out;
  // FALSE makes GDK create an atom that does not exist yet, so every name gets one.
  for (size_t i = 0; i < count; i++) out.push_back(gdk_atom_intern(names[i], FALSE));
  return out;
}

// Opens the display on first use; the atoms and the owner window exist only when it opened.
TClipboardState* Ready() {
  TClipboardState& s = State();
  if (!s.Checked) {
    // Set before the attempt, so that a failed one is remembered and not repeated by each later
    // call.
    s.Checked = true;
    // Unlike gtk_init, this returns false without a display instead of ending the program.
    s.Available = gtk_init_check(nullptr, nullptr);
    if (s.Available) {
      // The window is never shown; it only serves as the owner object of the offers.
      s.Owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      // GDK_NONE stands for the ordinary copy and paste clipboard, not the primary selection.
      s.Clipboard = gtk_clipboard_get(GDK_NONE);
      s.Targets = gdk_atom_intern("TARGETS", FALSE);
      s.HTML = Intern(kHTMLTypes, std::size(kHTMLTypes));
      s.RTF = Intern(kRTFTypes, std::size(kRTFTypes));
      s.EMF = Intern(kEMFTypes, std::size(kEMFTypes));
    }
  }
  return s.Available ? &s : nullptr;
}

// Runs from GTK's main loop for each request. All text types are answered from OfferText, where
// GTK converts to the encoding asked for, and the HTML type from OfferHTML. For any other type
// nothing is set, which the asking side sees as a refusal.
void Provide(GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
  TClipboardState& s = State();
  GdkAtom target = gtk_selection_data_get_target(data);
  if (gtk_targets_include_text(&target, 1)) {
    gtk_selection_data_set_text(data, s.OfferText.data(), gint(s.OfferText.size()));
  } else if (!s.HTML.empty() && target == s.HTML[0]) {
    // 8 is the number of bits per unit, so the length is counted in bytes.
    gtk_selection_data_set(data, target, 8, reinterpret_cast<const guchar*>(s.OfferHTML.data()),
                           gint(s.OfferHTML.size()));
  }
}

void ClearOffer(GtkClipboard*, gpointer) {
  TClipboardState& s = State();
  // Swapping with a temporary gives the memory back, which clear() need not do; a copied document
  // can be large.
  RawByteString().swap(s.OfferText);
  RawByteString().swap(s.OfferHTML);
}

bool HasAny(const std::vector<GdkAtom>& wanted) {
  TClipboardState* s = Ready();
  if (!s) return false;
  // Only the list of type names is requested, so the test does not transfer the contents
  // themselves.
  GtkSelectionData* answer = gtk_clipboard_wait_for_contents(s->Clipboard, s->Targets);
  if (!answer) return false;
  GdkAtom* atoms = nullptr;
  gint count = 0;
  bool found = false;
  // GTK allocates the atom list only when this succeeds, so it is freed inside the branch; the
  // answer is freed either way.
  if (gtk_selection_data_get_targets(answer, &atoms, &count)) {
    for (GdkAtom w : wanted)
      for (gint i = 0; i < count && !found; i++) found = atoms[i] == w;
    g_free(atoms);
  }
  gtk_selection_data_free(answer);
  return found;
}

// The bytes of the first wanted type that the clipboard delivers with content; the answer's
// length is its size in bytes whatever its format.
TBytes ReadFirst(const std::vector<GdkAtom>& wanted) {
  TClipboardState* s = Ready();
  if (!s) return {};
  for (GdkAtom atom : wanted) {
    GtkSelectionData* answer = gtk_clipboard_wait_for_contents(s->Clipboard, atom);
    if (!answer) continue;
    // The length is negative when the owner could not deliver the type, hence the test for more
    // than 0 below.
    gint length = gtk_selection_data_get_length(answer);
    const guchar* data = gtk_selection_data_get_data(answer);
    TBytes out;
    // The data belongs to the answer and must be copied before that is freed.
    if (length > 0 && data) out.assign(data, data + length);
    gtk_selection_data_free(answer);
    if (!out.empty()) return out;
  }
  return {};
}

// The mark itself is cut off before decoding: the bytes FF FE 41 00 have a mark of 2 bytes and
// give "A" from the remaining two. A UTF-8 mark is skipped in the default branch, and text without
// a mark is read from offset 0.
String DecodeClipboardText(const TBytes& b) {
  size_t bom = 0;
  switch (rtl::DetectBOM(b.data(), b.size(), bom)) {
    case rtl::bomUTF16LE: return rtl::DecodeCodePage(b.data() + bom, b.size() - bom, rtl::CP_UTF16LE);
    case rtl::bomUTF16BE: return rtl::DecodeCodePage(b.data() + bom, b.size() - bom, rtl::CP_UTF16BE);
    default: return rtl::UTF8ToUTF16(b.data() + bom, b.size() - bom);
  }
}

}  // namespace

bool THtClipboard::GTKAvailable() { return Ready() != nullptr; }

void THtClipboard::UseMemoryStore(bool On) {
  Memory().On = On;
  // Turning the store off drops its contents as well.
  Memory().Formats.clear();
}

bool THtClipboard::MemoryStoreInUse() { return Memory().On; }

std::vector<std::pair<RawByteString, TBytes>> THtClipboard::MemoryFormats() { return Memory().Formats; }

void THtClipboard::SetPNG(const TBytes& Png) {
  // No bytes means no offer: the clipboard keeps what it held.
  if (Png.empty()) return;
  if (Memory().On) {
    // A new offer replaces the whole clipboard, as on the desktop.
    Memory().Formats.clear();
    Memory().Put("image/png", Png);
    return;
  }
  fmx::TBitmap b;
  rtl::TPointerStream in(Png.data(), int64_t(Png.size()));
  b.LoadFromStream(in);
  fmx::IFMXExtendedClipboardService* service = fmx::ClipboardService();
  if (!service) throw rtl::Exception(SGTKNotAvailable);
  // A picture without a surface is not offered, and the former contents stay.
  if (b.Surface()) service->SetClipboard(b.Surface());
}

// Whatever format the image came in, it is decoded and written again as PNG, so SetPNG gets one
// format for both back ends. Each early return leaves the clipboard untouched.
void THtClipboard::SetImage(THtImage* AImage) {
  if (!AImage) return;
  const TBytes data = GetImageBytes(AImage);
  if (data.empty()) return;
  TBytes png;
  try {
    fmx::TBitmap b;
    rtl::TPointerStream in(data.data(), int64_t(data.size()));
    b.LoadFromStream(in);
    if (b.Width() <= 0 || b.Height() <= 0) return;
    rtl::TBytesStream out;
    b.SaveToStream(out, u".png");
    png = out.Bytes();
  } catch (const rtl::Exception&) {
    // Bytes the picture codecs do not read (SVG, metafiles) are offered as nothing.
    return;
  }
  SetPNG(png);
}

void THtClipboard::SetHTML(const String& AHTML, const String& AText, const String& ASourceFile) {
  if (Memory().On) {
    Memory().Formats.clear();
    if (!AHTML.empty()) Memory().Put("text/html", ToBytes(AHTML));
    if (!AText.empty()) Memory().Put("text/plain", ToBytes(AText));
    return;
  }
  TClipboardState* s = Ready();
  if (!s) throw rtl::Exception(SGTKNotAvailable);
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  // Both texts are emptied first, so that a part missing from this offer is not answered with the
  // text of the previous one.
  s->OfferText.clear();
  s->OfferHTML.clear();
  if (!AText.empty()) {
    s->OfferText = rtl::UTF16ToUTF8(AText);
    // This adds the whole family of text types; Provide recognises the same family with
    // gtk_targets_include_text.
    gtk_target_list_add_text_targets(list, 0);
  }
  if (!AHTML.empty()) {
    s->OfferHTML = rtl::UTF16ToUTF8(AHTML);
    gtk_target_list_add(list, s->HTML[0], 0, 0);
  }
  gint count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(list, &count);
  // GTK wants a table even for no entries; the clipboard is then taken with nothing on it.
  GtkTargetEntry none{};
  // The texts must be in place before this call. Passing the same owner object as last time
  // matters: GTK then does not call the clear function of the former offer, which would wipe the
  // texts just stored.
  gtk_clipboard_set_with_owner(s->Clipboard, table ? table : &none, guint(count), Provide, ClearOffer,
                               G_OBJECT(s->Owner));
  // Marks the types that a clipboard manager may keep. The store call that follows asks it to take
  // them over, so the offer can outlive the program; Provide may already run during that call.
  gtk_clipboard_set_can_store(s->Clipboard, table, count);
  gtk_clipboard_store(s->Clipboard);
  gtk_target_table_free(table, count);
  gtk_target_list_unref(list);
}

bool THtClipboard::HasHTML() {
  if (Memory().On) return Memory().Find("text/html");
  // Ready comes first because it fills the list of atoms that HasAny is given.
  return Ready() && HasAny(State().HTML);
}
String THtClipboard::GetHTML() {
  if (Memory().On) return FromBytes(Memory().Find("text/html"));
  return Ready() ? DecodeClipboardText(ReadFirst(State().HTML)) : String();
}

bool THtClipboard::HasText() {
  if (Memory().On) return Memory().Find("text/plain");
  TClipboardState* s = Ready();
  return s && gtk_clipboard_wait_is_text_available(s->Clipboard);
}

String THtClipboard::GetText() {
  if (Memory().On) return FromBytes(Memory().Find("text/plain"));
  TClipboardState* s = Ready();
  if (!s) return String();
  gchar* text = gtk_clipboard_wait_for_text(s->Clipboard);
  if (!text) return String();
  String out = rtl::UTF8ToUTF16(text);
  // The string was allocated by GTK for the caller, so it is freed once converted.
  g_free(text);
  return out;
}

bool THtClipboard::HasRTF() {
  if (Memory().On) return Memory().Find("text/rtf");
  return Ready() && HasAny(State().RTF);
}
String THtClipboard::GetRTF() {
  if (Memory().On) return FromBytes(Memory().Find("text/rtf"));
  return Ready() ? DecodeClipboardText(ReadFirst(State().RTF)) : String();
}
bool THtClipboard::HasEMF() {
  if (Memory().On) return Memory().Find("image/emf");
  return Ready() && HasAny(State().EMF);
}
// The bytes are returned undecoded. They do not say which of the two types delivered them, so the
// caller has to tell EMF from WMF by the contents.
TBytes THtClipboard::GetEMF() {
  if (Memory().On) {
    const TBytes* emf = Memory().Find("image/emf");
    return emf ? *emf : TBytes();
  }
  return Ready() ? ReadFirst(State().EMF) : TBytes();
}

void THtClipboard::PutMemoryFormat(const RawByteString& Format, const TBytes& Bytes) {
  if (Memory().On) Memory().Put(Format, Bytes);
}

bool THtClipboard::HasImage() {
  if (Memory().On) return Memory().Find("image/png");
  fmx::IFMXExtendedClipboardService* service = fmx::ClipboardService();
  return service && service->HasImage();
}

namespace {

// Cairo delivers the PNG file in successive pieces; closure is the byte array of GetBitmap, to
// which each piece is appended.
cairo_status_t AppendPNG(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<TBytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TBytes THtClipboard::GetBitmap() {
  if (Memory().On) {
    const TBytes* png = Memory().Find("image/png");
    return png ? *png : TBytes();
  }
  fmx::IFMXExtendedClipboardService* service = fmx::ClipboardService();
  cairo_surface_t* image = service ? service->GetImage() : nullptr;
  if (!image) return {};
  TBytes png;
  // A failure can come after some pieces were appended, so the partial file is thrown away.
  if (cairo_surface_write_to_png_stream(image, AppendPNG, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(image);
  return png;
}

// Can be called repeatedly, and also when no display was ever opened. Ready makes the window only
// once, so this belongs after the last SetHTML.
void THtClipboard::Finalize() {
  TClipboardState& s = State();
  if (s.Owner) {
    gtk_widget_destroy(s.Owner);
    s.Owner = nullptr;
  }
  ClearOffer(nullptr, nullptr);
}

}  // namespace qv
