#include "fmx/windows/forms.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "fmx/windows/gtk_widgets.h"
#include "rtl/strings.h"

namespace fmx {

namespace {
bool gInitialized = false;
bool gTried = false;
int gLoopDepth = 0;
}  // namespace

bool TApplication::Initialize() {
  UseGtkWidgets();
  if (!gTried) {
    gTried = true;
    gInitialized = gtk_init_check(nullptr, nullptr);
  }
  return gInitialized;
}

bool TApplication::Initialized() { return gInitialized; }

void TApplication::Run() {
  if (!gInitialized) return;
  ++gLoopDepth;
  gtk_main();
  --gLoopDepth;
}

void TApplication::Terminate() {
  if (gInitialized && gtk_main_level() > 0) gtk_main_quit();
}

void TApplication::ProcessMessages() {
  if (!gInitialized) return;
  while (gtk_events_pending()) gtk_main_iteration_do(false);
}

TForm::TForm() {
  // The controls placed on the form get their widgets from the GTK toolkit.
  UseGtkWidgets();
  if (!TApplication::Initialized()) return;
  FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(FWindow);
  GtkWidget* client = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(FWindow), client);
  g_signal_connect(client, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* A, TForm* F) {
                     F->AlignChildren(A->width, A->height);
                   }),
                   this);
  g_signal_connect(FWindow, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, TForm* F) -> gboolean {
                     if (F->OnClose) F->OnClose();
                     TApplication::Terminate();
                     return TRUE;  // the form is freed by its owner, not by GTK
                   }),
                   this);
  AdoptWidget(client);
}

TForm::~TForm() {
  while (!Controls().empty()) Controls().back()->SetParent(nullptr);
  AdoptWidget(nullptr);
  if (FWindow) {
    g_signal_handlers_disconnect_by_data(FWindow, this);
    gtk_widget_destroy(FWindow);
    g_object_unref(FWindow);
  }
}

void TForm::SetCaption(const rtl::String& Value) {
  FCaption = Value;
  if (FWindow) gtk_window_set_title(GTK_WINDOW(FWindow), rtl::UTF16ToUTF8(Value).c_str());
}

void TForm::SetClientSize(int32_t W, int32_t H) {
  W = std::clamp(W, 1, 16384), H = std::clamp(H, 1, 16384);
  SetBounds(0, 0, float(W), float(H));
  if (FWindow)
    gtk_window_set_default_size(GTK_WINDOW(FWindow), W, H), gtk_window_resize(GTK_WINDOW(FWindow), W, H);
  else
    AlignChildren(W, H);
}

float TForm::ClientWidth() const {
  if (Widget() && gtk_widget_get_realized(Widget())) return float(gtk_widget_get_allocated_width(Widget()));
  return Width();
}

float TForm::ClientHeight() const {
  if (Widget() && gtk_widget_get_realized(Widget())) return float(gtk_widget_get_allocated_height(Widget()));
  return Height();
}

void TForm::Show() {
  if (FWindow) gtk_widget_show_all(FWindow);
}

void TForm::Close() {
  if (FWindow) gtk_widget_hide(FWindow);
  if (OnClose) OnClose();
}

void TForm::AlignClient(TControl* C) {
  if (std::find(FAligned.begin(), FAligned.end(), C) == FAligned.end()) FAligned.push_back(C);
  if (FClientW > 0)
    C->SetBounds(0, 0, float(FClientW), float(FClientH));
  else if (Width() > 0)
    C->SetBounds(0, 0, Width(), Height());
}

void TForm::AlignChildren(int32_t W, int32_t H) {
  FClientW = W, FClientH = H;
  // Only controls still on this form follow.
  for (TControl* c : Controls())
    if (std::find(FAligned.begin(), FAligned.end(), c) != FAligned.end() &&
        (c->Width() != float(W) || c->Height() != float(H)))
      c->SetBounds(0, 0, float(W), float(H));
}

TForm* ParentForm(TControl* C) {
  for (; C; C = C->GetParent())
    if (auto* f = dynamic_cast<TForm*>(C)) return f;
  return nullptr;
}

}  // namespace fmx
