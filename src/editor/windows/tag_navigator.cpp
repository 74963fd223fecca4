// The tag path bar of an editor.
#include "editor/windows/tag_navigator.h"

#include "editor/windows/html_editor.h"
#include "layout/document.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"

namespace qv {

namespace {

const char16_t* const kNavigatorStyles =
    u"a {text-decoration: none; color: #905000} a:hover {border: solid red 1px} body {margin-top: 3px}";

// The id written here is the entry's position in FPath; ElementOfLink reads it back to find the
// element. The tag is escaped because it becomes part of parsed HTML.
void AppendEntry(String& Out, size_t Index, const String& Tag, bool Bold) {
  Out += u"<a href=\"#\" id=";
  Out += rtl::ToString(std::to_string(Index));
  Out += u'>';
  if (Bold) Out += u"<b>";
  Out += EscapeHTMLText(Tag);
  if (Bold) Out += u"</b>";
  Out += u"</a>";
}

}  // namespace

THtTagNavigator::THtTagNavigator() {
  // The change handler is detached while the first text goes in, so HTMLChanged does not run from
  // inside the constructor.
  Styles().OnChange = nullptr;
  Styles().SetText(kNavigatorStyles);
  Styles().OnChange = [this] { HTMLChanged(); };
  fSelectionColor = u"#FF007070";
}

THtTagNavigator::~THtTagNavigator() {
  // Editor() is null once the editor's life token has expired, so a freed editor is not called
  // here.
  if (THtmlEditor* e = Editor()) e->RemoveSubscriber(this);
  fEditor = nullptr;
}

void THtTagNavigator::SetEditor(THtmlEditor* Value) {
  if (Value == Editor()) return;
  if (THtmlEditor* e = Editor()) e->RemoveSubscriber(this);
  fEditor = Value;
  FEditorLife = Value ? Value->LifeToken() : std::weak_ptr<const int>();
  // These pointers belong to the old editor's document and are dropped with it; the next caret
  // move fills the path again.
  FBlockCurrent = FInlineCurrent = nullptr;
  FPath.clear();
  if (fEditor) fEditor->AddSubscriber(this);
}

void THtTagNavigator::Loaded() {
  if (Editor() || !GetParent()) return;
  for (fmx::TControl* c : GetParent()->Controls())
    if (auto* e = dynamic_cast<THtmlEditor*>(c)) {
      SetEditor(e);
      return;
    }
}

void THtTagNavigator::OnCaretMoved() {
  THtmlEditor* editor = Editor();
  if (!editor) return;
  TElement* current = editor->Current();
  if (current && current == FBlockCurrent) return;
  FPath.clear();
  String html;
  if (current) {
    FInlineCurrent = current;
    TElement* head = current->IsLineElement() && current->GetParent() ? current->GetParent() : current;
    THtDocument* d = editor->Doc();
    FPath.push_back(head);
    for (TElement* p = head->GetParent(); p && p != d && p != (d ? d->BodyElement : nullptr) && p->Tag() != u"body";
         p = p->GetParent())
      FPath.push_back(p);
    // Outermost first; each ancestor followed by an arrow, the head last and in bold.
    for (size_t k = FPath.size(); k-- > 1;) {
      // k runs down to 1 and leaves the head for the line after the loop. With a path of p, div
      // and section, section gets id 2, div id 1 and p id 0.
      AppendEntry(html, k, FPath[k]->Tag(), false);
      html += u"&#10132;";
    }
    AppendEntry(html, 0, head->Tag(), true);
  }
  // FPath is rebuilt even when the text is equal, since the same tags can stand for other
  // elements; just the reparse of the row is saved.
  if (html != FLastText) {
    FLastText = html;
    HTML().SetText(html);
  }
}

TElement* THtTagNavigator::PathElement(int32_t Index) {
  THtmlEditor* editor = Editor();
  if (!editor || Index < 0 || size_t(Index) >= FPath.size()) return nullptr;
  THtDocument* d = editor->Doc();
  TElement* wanted = FPath[size_t(Index)];
  if (!d || !wanted) return nullptr;
  // Found by address among the document's elements before it is used.
  for (TElement* e = d->NextElement(); e; e = e->NextElement())
    if (e == wanted) return e;
  return nullptr;
}

TElement* THtTagNavigator::ElementOfLink(TElement* Link, TElement** A) {
  TElement* a = Link;
  while (a && a->Tag() != u"a") a = a->GetParent();
  if (A) *A = a;
  if (!a) return nullptr;
  const String id = a->GetAttribute(u"id");
  // Nine digits at most keep k within int32_t: 999999999 still fits, while a tenth digit could
  // overflow it.
  if (id.empty() || id.size() > 9) return nullptr;
  int32_t k = 0;
  for (Char c : id) {
    if (c < u'0' || c > u'9') return nullptr;
    k = k * 10 + int32_t(c - u'0');
  }
  return PathElement(k);
}

void THtTagNavigator::MarkOnly(TElement* E) {
  THtmlEditor* editor = Editor();
  THtDocument* d = editor ? editor->Doc() : nullptr;
  if (!d) return;
  for (TElement* e = d->NextElement(); e; e = e->NextElement()) e->Flags.Exclude(efDesignerSelected);
  if (E) E->Flags.Include(efDesignerSelected);
}

void THtTagNavigator::QueueUrlClick(TElement* Element) {
  THtPanel::QueueUrlClick(Element);
  THtmlEditor* editor = Editor();
  if (!editor) return;
  TElement* link = nullptr;
  TElement* e = ElementOfLink(Element, &link);
  if (!e) return;
  MarkOnly(e);
  editor->DesignerElement = e;
  // Set before the caret moves: a caret notification for this element then returns early in
  // OnCaretMoved, so the row is not rebuilt and link stays valid for the style change below.
  FBlockCurrent = e;
  editor->CarettoElement(e, 1, true, false);
  if (THtDocument* d = editor->Doc()) d->DesignerSelectionColor = ParseColor(fSelectionColor);
  if (link) link->SetSelfStyle(u"background: yellow;");
  if (Doc()) Doc()->RecalcStyles();
  Repaint();
  editor->Repaint();
}

void THtTagNavigator::DoUrlEnter(TElement* Sender) {
  THtPanel::DoUrlEnter(Sender);
  THtmlEditor* editor = Editor();
  if (!editor || !editor->Doc()) return;
  THtDocument* d = editor->Doc();
  // Kept before the highlight colour replaces it, so DoUrlExit can put it back.
  SaveDesignerColor = d->DesignerSelectionColor;
  if (TElement* e = ElementOfLink(Sender)) {
    MarkOnly(e);
    d->DesignerSelectionColor = ParseColor(fSelectionColor);
    d->InvalidatePaint();
    editor->Repaint();
  }
}

void THtTagNavigator::DoUrlExit(TElement* Sender) {
  THtPanel::DoUrlExit(Sender);
  THtmlEditor* editor = Editor();
  if (!editor || !editor->Doc()) return;
  THtDocument* d = editor->Doc();
  d->DesignerSelectionColor = SaveDesignerColor;
  // The mark returns to the editor's DesignerElement, which a click on a link sets; when that is
  // null, MarkOnly just clears the marks.
  MarkOnly(editor->DesignerElement);
  d->InvalidatePaint();
  editor->Repaint();
}

}  // namespace qv
