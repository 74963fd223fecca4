// quorvel FILE: the program's window. It shows FILE in a document panel, read as the developer
// tool's render command reads it (HTML as it is, any other file as plain text), laid out for the
// panel's width; the view scrolls with the wheel, keys and scroll bars and zooms with Ctrl +,
// Ctrl - and Ctrl 0. A file that cannot be read gives one line on stderr and exit status 2.
//
// With QV_VIEWER_STATE set to a file name, the window writes the panel's client size, scroll
// offsets and zoom there whenever they change (for tests that compare the screen with renders).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "canvas/clipboard.h"
#include "elements/element_kinds.h"
#include "elements/panel.h"
#include "fmx/forms.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/strings.h"

namespace {

// The file's bytes; False when it is not a readable regular file.
bool ReadFileBytes(const std::string& Path, std::string& Out) {
  rtl::TBytes b;
  if (rtl::TryReadFile(Path, b) != rtl::frOk) return false;
  Out.assign(b.begin(), b.end());
  return true;
}

// The path for a message: printable ASCII and UTF-8 as it is, other bytes as \xHH.
std::string Printable(const std::string& P) {
  std::string r;
  const qv::String u = rtl::UTF8ToUTF16(P);
  const bool utf8 = rtl::UTF16ToUTF8(u) == P;
  for (unsigned char c : P) {
    if ((c >= 0x20 && c < 0x7F) || (utf8 && c >= 0x80)) {
      r += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      r += hex;
    }
  }
  return r;
}

bool HasMarkup(const std::string& Text, const std::string& File) {
  const size_t dot = File.rfind('.');
  std::string ext = dot == std::string::npos ? "" : File.substr(dot);
  for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".htm" || ext == ".html" || ext == ".xhtml" || ext == ".svg" || ext == ".xml") return true;
  const size_t i = Text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  return i != std::string::npos && Text[i] == '<';
}

qv::String EscapeText(const qv::String& s) {
  qv::String r;
  for (char16_t c : s) {
    if (c == u'<') r += u"&lt;";
    else if (c == u'&') r += u"&amp;";
    else if (c == u'>') r += u"&gt;";
    else r += c;
  }
  return r;
}

struct TStateWriter {
  qv::THtPanel* Panel = nullptr;
  std::string File, Last;
};

gboolean WriteState(gpointer P) {
  auto* w = static_cast<TStateWriter*>(P);
  qv::THtPanel& p = *w->Panel;
  char buf[256];
  std::snprintf(buf, sizeof buf, "client %d %d\noffset %d %d\nscale %.4f\ndocument %d %d\n",
                int(std::lround(p.ClientWidth())), int(std::lround(p.ClientHeight())), int(std::lround(p.OffsetX)),
                int(std::lround(p.OffsetY)), double(p.ContentScale()), p.DocumentWidth(), p.DocumentHeight());
  if (w->Last != buf) {
    std::ofstream f(w->File + ".tmp", std::ios::binary);
    f << buf;
    f.close();
    if (f) std::rename((w->File + ".tmp").c_str(), w->File.c_str());
    w->Last = buf;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvel FILE\n");
    return 2;
  }
  const std::string file = argv[1];
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) {
    std::fprintf(stderr, "quorvel: cannot read file: %s\n", Printable(file).c_str());
    return 2;
  }
  if (!fmx::TApplication::Initialize()) {
    std::fprintf(stderr, "quorvel: cannot open the display\n");
    return 1;
  }
  qv::RegisterElementKinds();

  fmx::TForm form;
  form.SetCaption(u"Dateibetrachter");
  form.SetClientSize(1000, 750);
  qv::THtPanel panel;
  panel.SetParent(&form);
  form.AlignClient(&panel);
  panel.SetEnableSelection(true);
  // The zoom keys, in tenths.
  panel.OnKeyDown = [&panel](uint16_t& Key, char16_t&, fmx::TShiftState Shift) {
    if (!Shift.Contains(fmx::ssCtrl)) return;
    const float s = std::round(panel.ContentScale() * 10) / 10;
    if (Key == fmx::vkOEMPlus || Key == fmx::vkAdd) {
      panel.SetContentScale(s + 0.1f);
      Key = 0;
    } else if (Key == fmx::vkOEMMinus || Key == fmx::vkSubtract) {
      panel.SetContentScale(s - 0.1f);
      Key = 0;
    } else if (Key == fmx::vk0 || Key == fmx::vkNumpad0) {
      panel.SetContentScale(1.0f);
      Key = 0;
    }
  };
  const qv::String path = rtl::UTF8ToUTF16(file);
  try {
    if (HasMarkup(bytes, file)) {
      panel.LoadFromFile(path);
    } else {
      const qv::String text = rtl::DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      panel.SetCurrentFile(path);
      panel.HTML().SetText(u"<!doctype html><html><body><pre style=\"white-space:pre-wrap\">" + EscapeText(text) +
                           u"</pre></body></html>");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: %s\n", e.what());
    return 2;
  }
  form.Show();
  panel.SetFocus();

  TStateWriter state;
  if (const char* s = std::getenv("QV_VIEWER_STATE"); s && *s) {
    state.Panel = &panel;
    state.File = s;
    g_timeout_add(50, WriteState, &state);
  }
  fmx::TApplication::Run();
  if (state.Panel) g_source_remove_by_user_data(&state);
  panel.SetParent(nullptr);
  qv::THtClipboard::Finalize();
  return 0;
}
