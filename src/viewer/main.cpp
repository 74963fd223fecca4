// quorvel [FILE [CAPTION]]: the viewer's main form. It shows FILE in the page view
// ("Seitenansicht") and in the text selection ("Textauswahl"), where text and pictures can be
// selected and copied; the views scroll with the wheel, keys and scroll bars and zoom with the
// track bars and with Ctrl +, Ctrl - and Ctrl 0. A file that cannot be shown is named in the
// window with the reason, the same line goes to stderr, and the exit status is 2 once the window
// is closed. "STOP-BROWSER" as FILE ends the program at once with status 0.
//
// With QV_VIEWER_STATE set to a file name, the window writes the shown panel's client size,
// scroll offsets, zoom, document size and place in the window there whenever they change, the
// centres of the two tabs, the shown tab, the HTML of both tabs (in STATE.page.html and
// STATE.editor.html) once a file is shown and loaded, the monotonic time (nanoseconds) of the page view's
// first paint that holds the document (its first screen) and of the end of its load (every page, the
// editor's document) (for tests that compare the screen with renders, and for benchmarks).
#include <glib.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "canvas/windows/clipboard.h"
#include "fmx/text.h"
#include "fmx/windows/forms.h"
#include "fmx/windows/standard_controls.h"
#include "formats/engine.h"
#include "foundation/parallel.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "viewer/preview_file_form.h"
#include "viewer/read_ahead.h"
#include "viewer/tools.h"
#include "viewer/window_pos.h"

namespace {

const char* const Usage =
    "usage: quorvel [FILE [CAPTION]]\n"
    "Shows FILE in a window: the page view and the text selection, where text and pictures are copied.\n"
    "Ctrl + and Ctrl - zoom, Ctrl 0 resets the zoom. A second argument is the window's caption\n"
    "(\"GlobalFilePreview\": \"Datei-Vorschau: FILE\").\n";

struct TStateWriter {
  qv::TF_PreviewFile* Form = nullptr;
  std::string File, Last;
  long long Painted = 0;
  long long PreviewPainted = 0;  // the print preview's first paint of a page
  long long Loaded = 0;          // the end of the load
  bool Dumped = false;
};

void WriteText(const std::string& File, const qv::String& Text) {
  std::ofstream o(File, std::ios::binary);
  o << rtl::UTF16ToUTF8(Text);
}

void Centre(GtkWidget* W, GtkWidget* Top, int& X, int& Y) {
  X = Y = -1;
  if (!W || !gtk_widget_get_realized(W)) return;
  gtk_widget_translate_coordinates(W, Top, gtk_widget_get_allocated_width(W) / 2,
                                   gtk_widget_get_allocated_height(W) / 2, &X, &Y);
}

void WriteStateNow(TStateWriter& w) {
  qv::TF_PreviewFile& f = *w.Form;
  // The HTML of both tabs once a file is shown, beside the state (before the state says so).
  if (f.DocumentShown() && !f.Loading() && !w.Dumped) {
    WriteText(w.File + ".page.html", f.HtPanel2.HTML().Text());
    WriteText(w.File + ".editor.html", f.HtPanel1.HTML().Text());
    w.Dumped = true;
  }
  qv::THtPanel& p = f.TabControl1.ActiveTab() == &f.TabItem2 ? static_cast<qv::THtPanel&>(f.HtPanel1) : f.HtPanel2;
  int ox = 0, oy = 0;
  if (p.ChildContainer() && f.Window())
    gtk_widget_translate_coordinates(p.ChildContainer(), f.Window(), 0, 0, &ox, &oy);
  int t1x, t1y, t2x, t2y;
  Centre(f.TabItem1.TabLabel(), f.Window(), t1x, t1y);
  Centre(f.TabItem2.TabLabel(), f.Window(), t2x, t2y);
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "client %d %d\noffset %d %d\nscale %.4f\ndocument %d %d\norigin %d %d\ntabs %d %d %d %d\n"
                "tab %d\npainted %lld\npreview %lld\nloaded %lld\n",
                int(std::lround(p.ClientWidth())), int(std::lround(p.ClientHeight())), int(std::lround(p.OffsetX)),
                int(std::lround(p.OffsetY)), double(p.ContentScale()), p.DocumentWidth(), p.DocumentHeight(), ox, oy,
                t1x, t1y, t2x, t2y, f.TabControl1.TabIndex(), w.Painted, w.PreviewPainted, w.Loaded);
  if (w.Last != buf) {
    std::ofstream o(w.File + ".tmp", std::ios::binary);
    o << buf;
    o.close();
    if (o) std::rename((w.File + ".tmp").c_str(), w.File.c_str());
    w.Last = buf;
  }
}

long long MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

gboolean WriteState(gpointer P) {
  WriteStateNow(*static_cast<TStateWriter*>(P));
  return G_SOURCE_CONTINUE;
}

// The page view's paint: the first one after the document arrived is the time stamp.
gboolean PageViewDrawn(GtkWidget*, cairo_t*, gpointer P) {
  auto* w = static_cast<TStateWriter*>(P);
  if (!w->Painted && w->Form->DocumentShown()) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    w->Painted = (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
    WriteStateNow(*w);
  }
  return FALSE;
}

// The print preview's paint: the first one that shows a page is the preview's time stamp.
gboolean PreviewDrawn(GtkWidget*, cairo_t*, gpointer P) {
  auto* w = static_cast<TStateWriter*>(P);
  if (!w->PreviewPainted && w->Form->pv && w->Form->pv->PageCount() > 0) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    w->PreviewPainted = (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
    WriteStateNow(*w);
  }
  return FALSE;
}

// Ctrl +, Ctrl - and Ctrl 0 zoom a panel, in tenths.
void ZoomKeys(qv::THtPanel& Panel) {
  Panel.OnKeyDown = [&Panel](uint16_t& Key, char16_t&, fmx::TShiftState Shift) {
    if (!Shift.Contains(fmx::ssCtrl)) return;
    const float s = std::round(Panel.ContentScale() * 10) / 10;
    if (Key == fmx::vkOEMPlus || Key == fmx::vkAdd) {
      Panel.SetContentScale(s + 0.1f);
      Key = 0;
    } else if (Key == fmx::vkOEMMinus || Key == fmx::vkSubtract) {
      Panel.SetContentScale(s - 0.1f);
      Key = 0;
    } else if (Key == fmx::vk0 || Key == fmx::vkNumpad0) {
      Panel.SetContentScale(1.0f);
      Key = 0;
    }
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage, stdout);
    return 0;
  }
  qv::StartViewerUnits(rtl::UTF8ToUTF16(argv[0] ? argv[0] : "quorvel"));
  std::vector<qv::String> args;
  for (int i = 1; i < argc; ++i) args.push_back(rtl::UTF8ToUTF16(argv[i]));
  if (!args.empty() && args[0] == u"STOP-BROWSER") return 0;  // nothing is shown
  // The system fonts load on a thread of their own while the display is set up.
  if (qv::WorkThreads() > 1) fmx::TFontMap::StartSystem();

  qv::StartEngine();
  // A document to convert is read on another thread while the display is set up.
  qv::TDocumentReadAhead ahead;
  if (!args.empty()) ahead.Start(args[0]);
  if (!fmx::TApplication::Initialize()) {
    std::fprintf(stderr, "quorvel: cannot open the display\n");
    return 1;
  }
  // The form measures text with the fonts a converter may use too: the conversion ends first.
  ahead.Wait();
  const qv::String style = qv::IncludeTrailingSlash(qv::AppPaths().ExeDir) + u"SlateClassico.style";
  if (rtl::FileExists(style)) fmx::TStyleManager::SetStyleFromFile(style);

  int status = 0;
  {
    qv::TF_PreviewFile form(args);
    form.ReadAhead = &ahead;
    form.OnStop = [] { fmx::TApplication::Terminate(); };
    ZoomKeys(form.HtPanel2);
    ZoomKeys(form.HtPanel1);
    form.Show();
    form.HtPanel2.SetFocus();

    TStateWriter state;
    if (const char* s = std::getenv("QV_VIEWER_STATE"); s && *s) {
      state.Form = &form;
      state.File = s;
      g_timeout_add(50, WriteState, &state);
      // The panel's surface ends the draw signal itself: its container's draw ends after it.
      g_signal_connect_after(form.HtPanel2.Widget(), "draw", G_CALLBACK(PageViewDrawn), &state);
      form.OnLoadDone = [&state] {
        if (!state.Loaded) state.Loaded = MonotonicNs();
        WriteStateNow(state);
      };
      form.OnPreviewCreated = [&state](qv::THtPreviewFrameFMX& Frame) {
        if (GtkWidget* w = Frame.PreviewPanel.Widget())
          g_signal_connect_after(w, "draw", G_CALLBACK(PreviewDrawn), &state);
      };
    }
    form.StartLoading();
    fmx::TApplication::Run();
    if (state.Form) {
      g_source_remove_by_user_data(&state);
      g_signal_handlers_disconnect_by_data(form.HtPanel2.Widget(), &state);
    }
    status = form.Stopped() ? 0 : form.ExitStatus();
  }
  qv::THtClipboard::Finalize();
  // The form and its documents are gone: the engine's start-up tables end with the program.
  qv::FinishEngine();
  return status;
}
