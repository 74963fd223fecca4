// THtIMEAdapter: the caret's line handed to the text-input service and the service's edits of
// it applied to the text elements (see ime_adapter.h).
#include "editor/windows/ime_adapter.h"

#include <algorithm>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "fmx/windows/text_service.h"
#include "layout/document.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {

constexpr Char kNbsp = 0x00A0;

// Holds the editor's processing flag for the time of a write to either side.
struct TProcessing {
  explicit TProcessing(bool& F) : Flag(F), Was(F) { Flag = true; }
  ~TProcessing() { Flag = Was; }
  bool& Flag;
  bool Was;
};

// The visible text an element gives the line from Skip on, as it stands (the placeholder as
// nothing); the service sees it normalized, which keeps every offset.
String RawLineText(TTextElement* T, int32_t Skip) {
  if (T->IsLineBreak()) return String();
  String v = T->VisibleText();
  if (v == String(1, kNbsp)) return String();
  return Skip > 0 ? v.substr(std::min<size_t>(size_t(Skip), v.size())) : v;
}

String LineTextOf(TTextElement* T, int32_t Skip) { return THtIMEAdapter::NormalizeIMEText(RawLineText(T, Skip)); }

// Removes X (the caret moved out of it first) and the inline wrappers it leaves empty.
void RemoveText(THtmlEditor* E, TTextElement* X) {
  TElement* parent = X->GetParent();
  E->MoveCaretOutOf(X);
  if (E->History) E->History->ForgetTextElement(X);
  DeleteElement(X);
  while (parent && parent->GetParent() && parent->ChildCount() == 0 && parent->DisplayOf() == dsInline) {
    TElement* up = parent->GetParent();
    E->MoveCaretOutOf(parent);
    DeleteElement(parent);
    parent = up;
  }
}

}  // namespace

String THtIMEAdapter::NormalizeIMEText(const String& Text) {
  if (Text == String(1, kNbsp)) return String();
  String r = Text;
  for (Char& c : r)
    if (c == kNbsp || c == u'\n') c = u' ';
  return r;
}

void THtIMEAdapter::BuildIMEText() {
  EditorText.clear();
  EditorCaret = rtl::TPoint();
  TextAttrs.clear();
  FSkip = 0;
  THtmlEditor* e = FEditor;
  TDocSelection* sel = e->Selection();
  if (sel && !sel->Empty()) {
    EditorText = e->Doc()->GetSelectedText();
    return;
  }
  TElement* cur = e->Current();
  THtLineBlock* run = cur && cur->Document == e->Doc() ? e->CurrentRun(true) : nullptr;
  if (!run) return;
  // Back to the start of the caret's wrapped line.
  THtLineBlock* first = run;
  while (first->PreviousBlock && RunSameLine(first->PreviousBlock, first) && RunSameBlock(first->PreviousBlock, first) &&
         !first->PreviousBlock->E->IsLineBreak())
    first = first->PreviousBlock;
  bool caretSet = false;
  for (THtLineBlock* b = first; b && RunSameBlock(b, first); b = b->NextBlock) {
    TElement* el = b->E;
    if (!el || !el->IsText()) {
      if (el == cur && !caretSet) {
        EditorCaret.X = int32_t(EditorText.size());
        caretSet = true;
      }
      continue;
    }
    auto* t = static_cast<TTextElement*>(el);
    if (t->IsLineBreak()) {
      // An empty line is its line break alone.
      if (b == first && TextAttrs.empty()) {
        TextAttrs.push_back({1, 0, t});
        if (t == cur) caretSet = true;
      }
      break;
    }
    if (!TextAttrs.empty() && TextAttrs.back().Element == t) continue;
    const int32_t skip = b == first ? std::max(0, t->VisibleCharIndex(b->Start) - 1) : 0;
    if (b == first) FSkip = skip;
    const String text = LineTextOf(t, skip);
    const int32_t start = int32_t(EditorText.size()) + 1;
    TextAttrs.push_back({start, int32_t(text.size()), t});
    if (t == cur) {
      const int32_t vi = text.empty() ? 1 : t->VisibleCharIndex(e->Caret.CurrentChar) - skip;
      EditorCaret.X = std::clamp(start - 1 + vi - 1, start - 1, start - 1 + int32_t(text.size()));
      caretSet = true;
    }
    EditorText += text;
  }
  if (!caretSet) EditorCaret.X = int32_t(EditorText.size());
}

int32_t THtIMEAdapter::IndexOfAttr(int32_t Offset) const {
  if (TextAttrs.empty()) return -1;
  int32_t r = 0;
  for (size_t i = 0; i < TextAttrs.size(); ++i)
    if (TextAttrs[i].Start < Offset) r = int32_t(i);
  return r;
}

void THtIMEAdapter::MapIMEOffset(int32_t Offset, int32_t& Pos, TTextElement*& Element) const {
  Pos = 0;
  Element = nullptr;
  if (TextAttrs.empty()) return;
  int32_t rest = std::max(0, Offset);
  for (size_t i = 0; i < TextAttrs.size(); ++i) {
    const TTextAttr& a = TextAttrs[i];
    if (rest > a.Length && i + 1 < TextAttrs.size()) {
      rest -= a.Length;
      continue;
    }
    Element = a.Element;
    if (Element->IsLineBreak()) {
      Pos = 1;
      return;
    }
    const int32_t skip = i == 0 ? FSkip : 0;
    if (rest > a.Length || Element->LineBlocks.Count() == 0) {
      Pos = int32_t(Element->Content().size()) + 1;
      return;
    }
    Pos = Element->CharIndex(skip + rest + 1);
    return;
  }
}

void THtIMEAdapter::PlaceCaretAtIMEOffset() {
  int32_t pos = 0;
  TTextElement* t = nullptr;
  MapIMEOffset(IMECaret.X, pos, t);
  if (t) FEditor->CarettoElement(t, pos, true, false);
}

void THtIMEAdapter::NotifyTextService() { UpdateIME(); }

void THtIMEAdapter::UpdateIME() {
  THtmlEditor* e = FEditor;
  fmx::TTextService* s = e->FTextService.get();
  if (!e->Doc() || !s) return;
  BuildIMEText();
  TProcessing guard(e->FImeProcessing);
  if (s->CombinedText() != EditorText) {
    IMEText = EditorText;
    s->SetText(EditorText);
    s->SetCaretPosition(EditorCaret);
  }
  // During a composition the service's caret stands before its marked text: it stays.
  if (s->CaretPosition() != EditorCaret && !s->HasMarkedText()) s->SetCaretPosition(EditorCaret);
  IMECaret = s->CaretPosition();
  IMEText = s->CombinedText();
  s->SetTargetClausePosition(e->GetTargetClausePointF(), e->Caret.Height);
}

void THtIMEAdapter::OnIMEUpdated() {
  fmx::TTextService* s = FEditor->FTextService.get();
  if (!s) return;
  if (FIgnoreNextUpdate) {
    FIgnoreNextUpdate = false;
    return;
  }
  const String combined = s->CombinedText();
  const rtl::TPoint caret = s->CaretPosition();
  if (combined != IMEText || caret != IMECaret) {
    IMEText = combined;
    IMECaret = caret;
    UpdateEditor();
  }
  MarkedText = s->InternalGetMarkedText();
}

void THtIMEAdapter::InsertIMEText(const String& Text) {
  THtmlEditor* e = FEditor;
  if (TDocSelection* sel = e->Selection(); sel && !sel->Empty()) e->DeleteSelection(true, true, true);
  if (!e->Current()) e->CaretStart();
  TElement* cur = e->Current();
  if (!cur || !cur->IsText() || cur->IsLineBreak() || Text.empty()) return;
  auto* t = static_cast<TTextElement*>(cur);
  e->DocChanged(t->GetParent(), eopTyping, true);
  String c = t->Content();
  const bool placeholder = c == String(1, kNbsp);
  const size_t at = placeholder ? 0 : size_t(std::clamp<int32_t>(e->Caret.CurrentChar - 1, 0, int32_t(c.size())));
  if (placeholder) c.clear();
  c.insert(at, Text);
  t->SetAndPrepareContent(c);
  // The whole committed text goes in and the caret stands after it.
  e->Caret.CurrentChar = int32_t(at + Text.size()) + 1;
  e->SetModified(true);
  e->RelayoutAfterEdit(t);
  e->UpdateCaret();
  e->Repaint();
  UpdateIME();
}

void THtIMEAdapter::UpdateEditor() {
  THtmlEditor* e = FEditor;
  THtDocument* d = e->Doc();
  fmx::TTextService* s = e->FTextService.get();
  if (!d || !s) return;
  // 1. The line as the document has it now.
  const String newText = IMEText;
  BuildIMEText();
  if (newText == EditorText) {
    UpdateIME();
    return;
  }
  d->ResetCache();
  TDocSelection* sel = e->Selection();
  const bool selected = sel && !sel->Empty();
  // 2. A line feed from the input method is the Enter key.
  if (newText.find(u'\n') != String::npos && !selected) {
    FIgnoreNextUpdate = true;
    {
      TProcessing guard(e->FImeProcessing);
      e->KeyChar(u'\r');
    }
    UpdateIME();
    return;
  }
  const String old = EditorText;
  // The changed stretch: the line less its common prefix and suffix.
  size_t prefix = 0;
  const size_t shorter = std::min(old.size(), newText.size());
  while (prefix < shorter && old[prefix] == newText[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == newText[newText.size() - 1 - suffix]) ++suffix;
  // Never between the halves of a surrogate pair.
  if (prefix > 0 && prefix < old.size() && old[prefix - 1] >= 0xD800 && old[prefix - 1] <= 0xDBFF) --prefix;
  if (suffix > 0 && old.size() - suffix < old.size() && old[old.size() - suffix] >= 0xDC00 &&
      old[old.size() - suffix] <= 0xDFFF && old.size() - suffix > prefix)
    --suffix;
  const String inserted = newText.substr(prefix, newText.size() - suffix - prefix);
  const size_t removedEnd = old.size() - suffix;
  // 3. A selection: a committed text replaces it (no composition applies to a selection).
  if (selected) {
    if (s->InternalGetMarkedText().empty() && !inserted.empty()) InsertIMEText(inserted);
    else UpdateIME();
    return;
  }
  // 4. The caret in something other than text: a text after it takes the input.
  if (TextAttrs.empty()) {
    TElement* cur = e->Current();
    if (!cur || !cur->GetParent()) {
      UpdateIME();
      return;
    }
    TTextElement* t = e->AddTextElement(nullptr, cur, String());
    e->DocChanged(t->GetParent(), eopOther, true);
    e->SetCurrent(t);
    t->SetAndPrepareContent(inserted.empty() ? String(1, kNbsp) : inserted);
    e->Caret.CurrentChar = int32_t(t->Content().size()) + 1;
    if (!e->TextStyle.Same(t)) ApplyTypingStyle(e, t);
    e->SetModified(true);
    e->RelayoutAfterEdit(t);
    UpdateIME();
    return;
  }
  // 5. The change applied to the entries it touches.
  auto entryOf = [this](size_t Offset, bool AtEnd) {
    // The entry holding the character at Offset (AtEnd: the one ending at Offset).
    for (size_t i = 0; i < TextAttrs.size(); ++i) {
      const size_t a = size_t(TextAttrs[i].Start - 1), b = a + size_t(TextAttrs[i].Length);
      if (AtEnd ? Offset <= b : Offset < b) return i;
    }
    return TextAttrs.size() - 1;
  };
  size_t first = entryOf(prefix, true);
  // The caret's entry wins where the change begins at an edge between two.
  const size_t last = std::max(first, entryOf(removedEnd, true));
  for (size_t i = first; i <= last; ++i)
    if (TextAttrs[i].Element == e->Current() && size_t(TextAttrs[i].Start - 1) <= prefix &&
        prefix <= size_t(TextAttrs[i].Start - 1 + TextAttrs[i].Length))
      first = i;
  TTextElement* t = TextAttrs[first].Element;
  const int32_t firstStart = TextAttrs[first].Start - 1;
  // The element's own characters are kept (a line feed of pre text stays a line feed).
  const String firstText = RawLineText(t, first == 0 ? FSkip : 0);
  const size_t localFrom = std::min(prefix - size_t(firstStart), firstText.size());
  // The last entry keeps what follows the removed stretch.
  TTextElement* lt = TextAttrs[last].Element;
  const size_t lastStart = size_t(TextAttrs[last].Start - 1);
  const String lastText = last == first ? firstText : RawLineText(lt, 0);
  const size_t localTo = std::clamp(removedEnd - std::min(removedEnd, lastStart), size_t(0), lastText.size());
  const bool formatDiffers = !e->TextStyle.Same(t);
  // The element's text before the line's start stays as it is.
  String head;
  if (first == 0 && FSkip > 0 && !t->IsLineBreak()) head = t->VisibleText().substr(0, size_t(FSkip));
  if (t->IsLineBreak()) {
    // A line break gives way to a text in its place.
    TTextElement* n = e->AddTextElement(t, nullptr, String());
    e->SetCurrent(n);
    e->Caret.CurrentChar = 1;
    e->DocChanged(n->GetParent(), inserted.empty() ? eopOther : eopTyping, true);
    if (first == last) lt = n;
    TextAttrs[first].Element = n;
    t = n;
  } else {
    if (e->Current() != t) {
      e->SetCurrent(t);
      e->Caret.CurrentChar = 1;
    }
    e->DocChanged(t->GetParent(), inserted.empty() ? eopOther : eopTyping, true);
  }
  const String before = head + firstText.substr(0, localFrom);
  const String after = lastText.substr(localTo);
  // Tracked changes: text the input method adds outside an addition is marked added, as typed
  // keys are.
  const bool tracked = e->TrackChanges && !e->IsInsideAdded(t);
  const bool split = (formatDiffers || tracked) && !inserted.empty();
  TTextElement* typedInto = t;
  if (split) {
    // Another typing style, or a tracked addition: the new text is an element of its own.
    String rest = first == last ? after : String();
    t->SetAndPrepareContent(before.empty() && rest.empty() ? String() : before);
    TTextElement* n = e->AddTextElement(nullptr, t, inserted);
    if (!rest.empty()) e->AddTextElement(nullptr, n, rest);
    if (before.empty()) {
      RemoveText(e, t);
      TextAttrs[first].Element = nullptr;
    }
    if (formatDiffers) ApplyTypingStyle(e, n);
    if (tracked) e->MarkAdded(n);
    typedInto = n;
  } else {
    String text = before + inserted + (first == last ? after : String());
    t->SetAndPrepareContent(text);
  }
  // Elements wholly inside the removed stretch go; the last one keeps its tail.
  for (size_t i = first + 1; i <= last && i < TextAttrs.size(); ++i) {
    TTextElement* x = TextAttrs[i].Element;
    if (!x) continue;
    if (i == last && !after.empty()) {
      x->SetAndPrepareContent(after);
      continue;
    }
    RemoveText(e, x);
  }
  // An element left empty goes; a line left empty keeps the placeholder.
  TTextElement* keep = typedInto;
  if (keep->Content().empty()) {
    TElement* parent = keep->GetParent();
    bool alone = true;
    for (int32_t i = 0; parent && i < parent->ChildCount(); ++i)
      if (parent->GetChild(i) != keep && THtmlEditor::HasNonEmptyText(parent->GetChild(i))) alone = false;
    if (alone || newText.empty()) {
      keep->SetContent(String(1, kNbsp));
      keep->Text = keep->Content();
    } else {
      RemoveText(e, keep);
      keep = nullptr;
    }
  }
  if (keep) {
    e->SetCurrent(keep);
    e->Caret.CurrentChar = 1;
  }
  e->SetModified(true);
  d->MarkNeedsReindex();
  e->RelayoutAfterEdit(keep ? keep : e->Current());
  // 6. The caret where the service has it, and the service in step with the document.
  BuildIMEText();
  IMECaret.X = std::min<int32_t>(s->CaretPosition().X + s->MarkedTextCursorPosition(), int32_t(EditorText.size()));
  PlaceCaretAtIMEOffset();
  UpdateIME();
}

}  // namespace qv
