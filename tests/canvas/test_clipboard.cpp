// The clipboard on a virtual X display, with xclip as the other program: what SetHTML offers as
// others read it, and RTF, HTML in UTF-16, PNG and metafile pictures that others offer, read by us.
// Runs under xvfb-run (clipboard.display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>
#include <thread>

#include "canvas/windows/clipboard.h"
#include "rtl/files.h"

namespace qv {
namespace {

// Passes data over the X clipboard in both directions and compares bytes, text or pixels at the
// far end. X keeps no copy of a selection: the owner answers each request. Reads by xclip
// therefore go through RunPumping, which turns GTK's main loop on this thread while the command
// runs on another. For the other direction XclipOffer makes xclip the owner, and the THtClipboard
// getters ask it. The clipboard is shared state, so each test puts its own content there before it
// reads.
const char* kEMFType = "application/x-openoffice-emf;windows_formatname=\"Image EMF\"";
const char* kWMFType = "application/x-openoffice-wmf;windows_formatname=\"Image WMF\"";

// Runs a shell command and returns its output, running GTK's main loop meanwhile so that this
// process can answer when the command asks it for the clipboard.
std::string RunPumping(const std::string& cmd) {
  std::string out;
  // Written by the command's thread and polled by this one, hence atomic.
  std::atomic<bool> done{false};
  std::thread t([&] {
    // The time limit ends a command that gets no answer, so the loop below cannot wait for it
    // forever.
    FILE* p = popen(("timeout 10 " + cmd).c_str(), "r");
    if (p) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    // Set after the last append, and also when popen failed, since the loop below has no other way
    // out.
    done = true;
  });
  while (!done) {
    // FALSE makes each call return at once when nothing is pending; the loop handles all waiting
    // events, then the thread sleeps for a millisecond instead of spinning.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    usleep(1000);
  }
  t.join();
  return out;
}

std::string XclipRead(const std::string& target) {
  // The single quotes matter: the metafile type names contain a semicolon and double quotes, which
  // the shell would otherwise interpret. Error text is dropped, so a type nobody offers reads as
  // an empty string.
  return RunPumping("xclip -selection clipboard -o -t '" + target + "' 2>/dev/null");
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a value that the environment already has.
    setenv("NO_AT_BRIDGE", "1", 0);  // the accessibility bridge leaks what it allocates at start
    if (!THtClipboard::GTKAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qv_clip_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = tmpl;
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when no directory was made and the name
    // is still empty.
    if (!FDir.empty()) {
      ASSERT_EQ(system(("rm -rf '" + FDir + "'").c_str()), 0);
    }
  }
  // xclip takes the clipboard with these bytes as the one target type and keeps serving it in
  // the background; returns once the clipboard lists the type.
  void XclipOffer(const std::string& target, const std::string& bytes) {
    std::string file = FDir + "/offer";
    // The bytes go through a file because they may hold zeros, which a command line cannot carry.
    rtl::WriteAllBytes(rtl::UTF8ToUTF16(file), bytes.data(), bytes.size());
    // The xclip process left in the background inherits its output streams; without the
    // redirection it would hold the test's own output open.
    std::string cmd = "xclip -selection clipboard -t '" + target + "' -i '" + file + "' >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    // Up to 200 tries with 10 ms between them, so about two seconds plus the time the xclip calls
    // take.
    for (int i = 0; i < 200; i++) {
      if (XclipRead("TARGETS").find(target) != std::string::npos) return;
      usleep(10000);
    }
    FAIL() << "xclip did not take the clipboard";
  }
  std::string FDir;
};

TEST_F(ClipboardTest, SetHTMLIsReadByOthersAsHTMLAndAsText) {
  THtClipboard::SetHTML(u"<p>Gr\u00FC\u00DFe <b>\u20AC</b></p>", u"Gr\u00FC\u00DFe \u20AC", u"/any/file.html");
  std::string targets = XclipRead("TARGETS");
  EXPECT_NE(targets.find("text/html"), std::string::npos) << targets;
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows: \x9Fe would be read as one number.
  EXPECT_EQ(XclipRead("text/html"), "<p>Gr\xC3\xBC\xC3\x9F" "e <b>\xE2\x82\xAC</b></p>");
  EXPECT_EQ(XclipRead("UTF8_STRING"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ(XclipRead("text/plain;charset=utf-8"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  // And by this process.
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), u"<p>Gr\u00FC\u00DFe <b>\u20AC</b></p>");
  EXPECT_TRUE(THtClipboard::HasText());
  EXPECT_EQ(THtClipboard::GetText(), u"Gr\u00FC\u00DFe \u20AC");
  EXPECT_FALSE(THtClipboard::HasRTF());
  EXPECT_FALSE(THtClipboard::HasEMF());
  EXPECT_FALSE(THtClipboard::HasMathML());
  EXPECT_EQ(THtClipboard::GetMathML(), u"");
}

TEST_F(ClipboardTest, OnlyTheGivenPartsAreOffered) {
  THtClipboard::SetHTML(u"", u"just text", u"");
  EXPECT_EQ(XclipRead("TARGETS").find("text/html"), std::string::npos);
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), u"");
  EXPECT_EQ(THtClipboard::GetText(), u"just text");
  // A new offer replaces the earlier one as a whole, so the text set above must be gone and not
  // remain beside the HTML.
  THtClipboard::SetHTML(u"<i>only html</i>", u"", u"");
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_EQ(THtClipboard::GetText(), u"");
  EXPECT_EQ(XclipRead("text/html"), "<i>only html</i>");
  THtClipboard::SetHTML(u"", u"", u"");
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_FALSE(THtClipboard::HasText());
}

TEST_F(ClipboardTest, ReadsRichTextOfferedByAnotherProgram) {
  XclipOffer("text/richtext", "{\\rtf1\\ansi Gr\\'fc\\'dfe}");
  EXPECT_TRUE(THtClipboard::HasRTF());
  // The RTF source comes back as it was sent: escapes such as \'fc stay as characters and are not
  // decoded.
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1\\ansi Gr\\'fc\\'dfe}");
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_FALSE(THtClipboard::HasEMF());
  EXPECT_FALSE(THtClipboard::HasMathML());
}

TEST_F(ClipboardTest, DecodesHTMLOfOtherProgramsByByteOrderMark) {
  // The UTF-16 cases give their length, 2 bytes of mark and 4 units of 2 bytes, because the zeros
  // inside would end a plain literal early. Without a mark the bytes are read as UTF-8, and the
  // invalid byte FF becomes U+FFFD.
  struct {
    std::string bytes;
    const char16_t* text;
  } cases[] = {
      {std::string("\xFF\xFE<\0b\0>\0\xE4\0", 10), u"<b>\u00E4"},
      {std::string("\xFE\xFF\0<\0b\0>\0\xE4", 10), u"<b>\u00E4"},
      {"\xEF\xBB\xBF<b>\xC3\xA4", u"<b>\u00E4"},
      {"<b>\xC3\xA4\xFF</b>", u"<b>\u00E4\uFFFD</b>"},
  };
  for (const auto& c : cases) {
    XclipOffer("text/html", c.bytes);
    EXPECT_TRUE(THtClipboard::HasHTML());
    EXPECT_EQ(THtClipboard::GetHTML(), c.text);
  }
}

TEST_F(ClipboardTest, ReadsMetafilePicturesOfferedByAnotherProgram) {
  // The zeros and the FF byte show that pictures are passed on as bytes, not as text; the length
  // of 14 keeps the zeros in the string.
  std::string emf("\x01\0\0\0\x6c\0\0\0 EMF\0\xff", 14);
  XclipOffer(kEMFType, emf);
  EXPECT_TRUE(THtClipboard::HasEMF());
  EXPECT_EQ(THtClipboard::GetEMF(), TBytes(emf.begin(), emf.end()));
  // With WMF as the sole picture type, the EMF calls accept it and return its bytes unchanged.
  XclipOffer(kWMFType, "wmf bytes");
  EXPECT_TRUE(THtClipboard::HasEMF());
  EXPECT_EQ(THtClipboard::GetEMF(), (TBytes{'w', 'm', 'f', ' ', 'b', 'y', 't', 'e', 's'}));
  EXPECT_FALSE(THtClipboard::HasRTF());
}

// Cairo delivers the PNG in pieces, so each call appends to the string behind closure.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The closure pairs the bytes with the read position. The position never passes the end, so the
// subtraction cannot wrap, and a request for more than is left fails without moving it.
cairo_status_t ReadFrom(void* closure, unsigned char* out, unsigned int length) {
  auto* s = static_cast<std::pair<const TBytes*, size_t>*>(closure);
  if (length > s->first->size() - s->second) return CAIRO_STATUS_READ_ERROR;
  memcpy(out, s->first->data() + s->second, length);
  s->second += length;
  return CAIRO_STATUS_SUCCESS;
}

// The pixels of a PNG, one 0xAARRGGBB value each, row by row; empty when it does not decode.
std::vector<uint32_t> Pixels(const TBytes& png) {
  std::pair<const TBytes*, size_t> src{&png, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadFrom, &src);
  std::vector<uint32_t> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    // Cairo requires a flush before its pixel memory is read directly. Rows are stride bytes
    // apart, which may be more than the width needs.
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); y++)
      for (int x = 0; x < cairo_image_surface_get_width(s); x++)
        out.push_back(reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x]);
  }
  cairo_surface_destroy(s);
  return out;
}

TEST_F(ClipboardTest, ReadsPicturesOfferedByAnotherProgramAsPNG) {
  // All six are opaque, so cairo's premultiplied format stores them unchanged and the values can
  // be compared directly.
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
  cairo_surface_flush(picture);
  // Index i goes to row i / 3 and column i % 3: 4 is the middle pixel of the second row.
  for (int i = 0; i < 6; i++)
    reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture) + (i / 3) * cairo_image_surface_get_stride(picture))[i % 3] = colours[i];
  // Tells cairo that the pixels were changed behind its back, before it encodes them.
  cairo_surface_mark_dirty(picture);
  std::string png;
  ASSERT_EQ(cairo_surface_write_to_png_stream(picture, Append, &png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(picture);
  XclipOffer("image/png", png);
  EXPECT_TRUE(THtClipboard::HasImage());
  TBytes bitmap = THtClipboard::GetBitmap();
  EXPECT_EQ(Pixels(bitmap), std::vector<uint32_t>(colours, colours + 6));
  EXPECT_EQ(THtClipboard::GetImage(), bitmap);
  EXPECT_FALSE(THtClipboard::HasHTML());
  // A picture whose header asks for more pixels than the budget, and bytes that are no PNG.
  std::string huge("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x01\x11\x70\0\x01\x11\x70\x08\x06\0\0\0", 29);
  // The checksum covers the chunk type and its 13 data bytes, 17 in all, after 8 bytes of
  // signature and 4 of length. With a correct one, the picture cannot be turned down for a damaged
  // header, so its size of 70000 by 70000 is what counts.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
  // PNG stores the checksum with its highest byte first.
  for (int i = 3; i >= 0; i--) huge += char((crc >> (8 * i)) & 0xFF);
  for (const std::string& bad : {huge, std::string("not a picture at all, though typed as one")}) {
    XclipOffer("image/png", bad);
    // HasImage goes by the offered type alone; the content is judged when GetBitmap decodes it,
    // and a failure there gives an empty result.
    EXPECT_TRUE(THtClipboard::HasImage());
    EXPECT_TRUE(THtClipboard::GetBitmap().empty());
  }
  THtClipboard::SetHTML(u"<p>x</p>", u"x", u"");
  EXPECT_FALSE(THtClipboard::HasImage());
}

// An owner in this process that offers both picture types, WMF in 16-bit units.
TEST_F(ClipboardTest, PrefersEMFAndReadsAnswersByTheirLength) {
  static const guchar kWMF[6] = {'W', 'M', 'F', '1', '2', '3'};
  // Captures nothing, so it converts to the plain function pointer GTK takes; info is the last
  // number of the matching target entry.
  auto provide = [](GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
    if (info == 1)
      gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<const guchar*>("EMF!"), 4);
    else
      gtk_selection_data_set(data, gtk_selection_data_get_target(data), 16, kWMF, 6);
  };
  // WMF is listed first, so getting the EMF bytes shows that the order of the offer does not
  // decide.
  GtkTargetEntry both[] = {{const_cast<gchar*>(kWMFType), 0, 2}, {const_cast<gchar*>(kEMFType), 0, 1}};
  ASSERT_TRUE(gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_NONE), both, 2, provide, nullptr, nullptr));
  EXPECT_TRUE(THtClipboard::HasEMF());
  EXPECT_EQ(THtClipboard::GetEMF(), (TBytes{'E', 'M', 'F', '!'}));
  // A count of 1 offers just the first entry, WMF. Its length is given in bytes even with 16-bit
  // units, so all six must arrive, not three.
  ASSERT_TRUE(gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_NONE), both, 1, provide, nullptr, nullptr));
  EXPECT_EQ(THtClipboard::GetEMF(), TBytes(kWMF, kWMF + 6));
}

}  // namespace
}  // namespace qv
