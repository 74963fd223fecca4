// quorvel FILE: the program's window. It shows FILE in a document panel, opened through the
// engine's front door as every tool opens it (HTML as it is, plain text on a page of its own, a
// format no converter reads yet refused with one line), laid out for the panel's width; the view
// scrolls with the wheel, keys and scroll bars and zooms with Ctrl +, Ctrl - and Ctrl 0. A file
// that cannot be opened gives one line on stderr and exit status 2.
//
// With QV_VIEWER_STATE set to a file name, the window writes the panel's client size, scroll
// offsets and zoom there whenever they change (for tests that compare the screen with renders).
#include <glib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "canvas/windows/clipboard.h"
#include "elements/windows/panel.h"
#include "fmx/windows/forms.h"
#include "formats/engine.h"
#include "rtl/strings.h"

namespace {

const char* const Usage =
    "usage: quorvel FILE\n"
    "Shows FILE (HTML, XHTML, SVG or plain text) in a window. Ctrl + and Ctrl - zoom, Ctrl 0 resets the zoom.\n";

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
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const std::string file = argv[1];
  qv::StartEngine();
  const qv::String path = rtl::UTF8ToUTF16(file);
  qv::TDocumentSource source;
  try {
    source = qv::ReadDocumentSource(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: %s\n", e.what());
    return 2;
  }
  if (!fmx::TApplication::Initialize()) {
    std::fprintf(stderr, "quorvel: cannot open the display\n");
    return 1;
  }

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
  // The panel builds its document from the markup, with the file's folder as the root of its
  // local references.
  panel.SetCurrentFile(path);
  try {
    panel.HTML().SetText(source.HTML);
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
