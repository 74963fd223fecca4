#include "fmx/windows/text_service.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace fmx {

namespace {

bool IsHigh(char16_t C) { return C >= 0xD800 && C < 0xDC00; }
bool IsLow(char16_t C) { return C >= 0xDC00 && C < 0xE000; }

// The offset N code points after Pos (or before it, for negative N), stopping at the ends.
size_t StepCodePoints(const rtl::String& S, size_t Pos, int64_t N) {
  for (; N > 0 && Pos < S.size(); --N) Pos += Pos + 1 < S.size() && IsHigh(S[Pos]) && IsLow(S[Pos + 1]) ? 2 : 1;
  for (; N < 0 && Pos > 0; ++N) Pos -= Pos >= 2 && IsLow(S[Pos - 1]) && IsHigh(S[Pos - 2]) ? 2 : 1;
  return Pos;
}

GtkIMContext* Im(void* P) { return static_cast<GtkIMContext*>(P); }

}  // namespace

TTextService::TTextService(ITextInput* Owner) : FOwner(Owner) {}

TTextService::~TTextService() { Detach(); }

int32_t TTextService::ClampToCharacter(int64_t Offset) const {
  size_t p = size_t(std::clamp<int64_t>(Offset, 0, int64_t(FText.size())));
  // Never between the halves of a pair: the caret goes before the pair.
  if (p > 0 && p < FText.size() && IsLow(FText[p]) && IsHigh(FText[p - 1])) --p;
  return int32_t(p);
}

void TTextService::SetText(const rtl::String& Value) {
  if (Value.size() > size_t(MaxTextLength)) return;
  FText = Value;
  FCaret = ClampToCharacter(FCaret);
}

void TTextService::SetCaretPosition(const rtl::TPoint& Value) { FCaret = ClampToCharacter(Value.X); }

rtl::String TTextService::CombinedText() const {
  if (FMarked.empty()) return FText;
  rtl::String s;
  s.reserve(FText.size() + FMarked.size());
  s.append(FText, 0, size_t(FCaret)).append(FMarked).append(FText, size_t(FCaret), rtl::String::npos);
  return s;
}

void TTextService::InternalSetMarkedText(const rtl::String& Value) {
  if (Value.size() > size_t(MaxTextLength)) return;
  FMarked = Value;
  FMarkedCursor = int32_t(FMarked.size());
}

void TTextService::SetTargetClausePosition(const rtl::TPointF& Value, float LineHeight) {
  FClause = Value;
  FLineHeight = LineHeight;
  if (!FContext) return;
  auto px = [](float V) { return V >= -1e6f && V <= 1e6f ? int(V) : 0; };
  GdkRectangle r{px(Value.X), px(Value.Y), 1, std::max(1, px(LineHeight))};
  gtk_im_context_set_cursor_location(Im(FContext), &r);
}

void TTextService::EnterControl() {
  FFocused = true;
  if (FContext) gtk_im_context_focus_in(Im(FContext));
}

void TTextService::ExitControl() {
  FFocused = false;
  if (FContext) {
    gtk_im_context_focus_out(Im(FContext));
    gtk_im_context_reset(Im(FContext));
  }
  FMarked.clear();
  FMarkedCursor = 0;
}

// ---- The input method's side ----

void TTextService::Changed() {
  // A change that arrives while the owner is being told of one (the owner writing the line back
  // makes the input method answer) is in the state the owner reads when it is done.
  if (FNotifying || !FOwner) return;
  FNotifying = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FNotifying};
  FOwner->IMEStateUpdated();
}

void TTextService::Commit(const rtl::String& S) {
  if (FText.size() + S.size() > size_t(MaxTextLength)) return;
  FText.insert(size_t(FCaret), S);
  // A lone half at either end of the commit may pair with its neighbour: the caret stays off the
  // middle of the pair.
  FCaret = ClampToCharacter(int64_t(FCaret) + int64_t(S.size()));
  FMarked.clear();
  FMarkedCursor = 0;
  Changed();
}

void TTextService::PreeditChanged(const rtl::String& Preedit, int32_t CursorChars) {
  if (Preedit.size() > size_t(MaxTextLength)) return;
  FMarked = Preedit;
  FMarkedCursor = int32_t(StepCodePoints(FMarked, 0, std::max(0, CursorChars)));
  Changed();
}

bool TTextService::DeleteSurrounding(int32_t Offset, int32_t Count) {
  // Both ends counted from the caret and each stopped at the text's ends: what lies outside the
  // text is not deleted, nor is anything the range did not name.
  if (Count <= 0) return false;
  const size_t start = StepCodePoints(FText, size_t(FCaret), Offset);
  const size_t end = StepCodePoints(FText, size_t(FCaret), int64_t(Offset) + Count);
  if (end <= start) return false;
  FText.erase(start, end - start);
  if (size_t(FCaret) >= end) FCaret -= int32_t(end - start);
  else if (size_t(FCaret) > start) FCaret = int32_t(start);
  // The halves on either side of the gap may now form a pair.
  FCaret = ClampToCharacter(FCaret);
  Changed();
  return true;
}

void TTextService::Surrounding(rtl::RawByteString& Utf8, int32_t& CaretByte) const {
  Utf8 = rtl::UTF16ToUTF8(rtl::StringView(FText).substr(0, size_t(FCaret)));
  CaretByte = int32_t(Utf8.size());
  Utf8 += rtl::UTF16ToUTF8(rtl::StringView(FText).substr(size_t(FCaret)));
}

// ---- GTK's input method ----

void TTextService::Attach(void* Widget) {
  Detach();
  if (!Widget || !gdk_display_get_default()) return;
  GtkWidget* w = GTK_WIDGET(Widget);
  GtkIMContext* im = gtk_im_multicontext_new();
  FContext = im;
  FWidget = w;
  g_signal_connect(im, "commit", G_CALLBACK(+[](GtkIMContext*, gchar* Str, TTextService* S) {
                     if (Str) S->Commit(rtl::UTF8ToUTF16(Str));
                   }), this);
  g_signal_connect(im, "preedit-changed", G_CALLBACK(+[](GtkIMContext* C, TTextService* S) {
                     gchar* str = nullptr;
                     gint cursor = 0;
                     gtk_im_context_get_preedit_string(C, &str, nullptr, &cursor);
                     S->PreeditChanged(rtl::UTF8ToUTF16(str ? str : ""), cursor);
                     g_free(str);
                   }), this);
  g_signal_connect(im, "retrieve-surrounding", G_CALLBACK(+[](GtkIMContext* C, TTextService* S) -> gboolean {
                     rtl::RawByteString text;
                     int32_t caret = 0;
                     S->Surrounding(text, caret);
                     gtk_im_context_set_surrounding(C, text.c_str(), gint(text.size()), caret);
                     return TRUE;
                   }), this);
  g_signal_connect(im, "delete-surrounding", G_CALLBACK(+[](GtkIMContext*, gint Offset, gint Count, TTextService* S) -> gboolean {
                     return S->DeleteSurrounding(Offset, Count);
                   }), this);
  // The window, the focus and the widget's end follow the widget.
  auto realize = +[](GtkWidget* W, TTextService* S) {
    if (S->FContext) gtk_im_context_set_client_window(Im(S->FContext), gtk_widget_get_window(W));
  };
  g_signal_connect(w, "realize", G_CALLBACK(realize), this);
  g_signal_connect(w, "unrealize", G_CALLBACK(+[](GtkWidget*, TTextService* S) {
                     if (S->FContext) gtk_im_context_set_client_window(Im(S->FContext), nullptr);
                   }), this);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, TTextService* S) -> gboolean {
                     S->EnterControl();
                     return FALSE;
                   }), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, TTextService* S) -> gboolean {
                     S->ExitControl();
                     return FALSE;
                   }), this);
  // Before the widget's own key handlers: "event" comes ahead of "key-press-event".
  g_signal_connect(w, "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* E, TTextService* S) -> gboolean {
                     if (E->type != GDK_KEY_PRESS && E->type != GDK_KEY_RELEASE) return FALSE;
                     return S->FilterKeyPress(&E->key);
                   }), this);
  g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget*, TTextService* S) { S->Detach(); }), this);
  if (gtk_widget_get_realized(w)) realize(w, this);
  if (gtk_widget_has_focus(w)) EnterControl();
}

void TTextService::Detach() {
  if (!FContext) return;
  GtkIMContext* im = Im(FContext);
  g_signal_handlers_disconnect_by_data(im, this);
  if (FWidget) g_signal_handlers_disconnect_by_data(G_OBJECT(FWidget), this);
  gtk_im_context_set_client_window(im, nullptr);
  FContext = nullptr;
  FWidget = nullptr;
  g_object_unref(im);
}

bool TTextService::FilterKeyPress(void* KeyEvent) {
  return FContext && KeyEvent && gtk_im_context_filter_keypress(Im(FContext), static_cast<GdkEventKey*>(KeyEvent));
}

}  // namespace fmx
