// THtmlEditor: the commands that format the selected text. The selection is wrapped in a tag or
// a style span, a tag (or its synonym) is taken away from it, its formatting is cleared, its
// letter case changed; the next run of text in a format is selected, and the format at the
// selection is captured for the format painter. The commands walk the selected line elements
// once, change the tree only, and renew indexes, styles and layout once at their end.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "css/css_rules.h"
#include "css/css_style_getters.h"
#include "css/css_style_set.h"
#include "css/css_style_sheet.h"
#include "editor/windows/editor_text_style.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

bool IsInlineDisplay(TElement* E) {
  const TDisplayStyle d = E->DisplayOf();
  return d == dsInline || d == dsInlineBlock;
}

String AttrTextOf(TElement* E) { return E->Attributes() ? E->Attributes()->AsString() : String(); }

bool IsCellStyleTag(const String& Tag) { return TagIn(Tag, {u"span", u"font", u"b", u"i", u"u", u"s"}); }

// The declaration that gives a formatting tag's look, and the one that takes it away.
String TagStyle(const String& Tag) {
  const String t = rtl::AsciiLowerCase(Tag);
  if (t == u"b") return u"font-weight: bold;";
  if (t == u"u") return u"text-decoration: underline;";
  if (t == u"i") return u"font-style: italic;";
  if (t == u"s") return u"text-decoration: line-through;";
  return String();
}

String TagProperty(const String& Tag) {
  const String t = rtl::AsciiLowerCase(Tag);
  if (t == u"b") return u"font-weight";
  if (t == u"u" || t == u"s") return u"text-decoration";
  if (t == u"i") return u"font-style";
  return String();
}

// The style attribute a span carries when it makes text look like Tag (no final semicolon).
String TagSpanStyle(const String& Tag) {
  const String t = rtl::AsciiLowerCase(Tag);
  if (t == u"b") return u"font-weight: bold";
  if (t == u"u") return u"text-decoration: underline";
  if (t == u"i") return u"font-style: italic";
  return String();
}

bool StyleEquals(const String& A, const String& B) {
  auto norm = [](const String& S) {
    String r = rtl::Trim(S);
    while (!r.empty() && (r.back() == u';' || r.back() == u' ')) r.pop_back();
    return rtl::AsciiLowerCase(r);
  };
  return !A.empty() && norm(A) == norm(B);
}

// The selected characters of a line element: From..To (1-based, inclusive) of a text, 1..1 of
// another element that is selected; To < From when nothing of it is.
struct TSelectedPart {
  TElement* E;
  int32_t From, To;
  bool Text() const { return E->IsText() && !E->IsLineBreak(); }
};

void PartOf(TDocSelection* Sel, TElement* E, TElement* Start, TElement* End, int32_t& From, int32_t& To) {
  if (E->IsText() && !E->IsLineBreak()) {
    auto* t = static_cast<TTextElement*>(E);
    From = E == Start ? Sel->RealStartPos() : t->FirstChar();
    To = E == End ? Sel->RealEndPos() - 1 : t->LastChar();
    From = std::max(From, 1);
    To = std::min<int32_t>(To, int32_t(std::min<size_t>(t->Content().size(), INT32_MAX)));
    return;
  }
  From = 1;
  To = 1;
  if (E == Start && Sel->RealStartPos() >= 1 && !E->IsText()) To = 0;
  if (E == End && Sel->RealEndPos() <= 0) To = 0;
}

// The selected line elements in document order, each with its part.
std::vector<TSelectedPart> SelectedParts(TDocSelection* Sel) {
  std::vector<TSelectedPart> parts;
  TElement* start = Sel->RealStartElement();
  TElement* end = Sel->RealEndElement();
  if (!start || !end) return parts;
  for (TElement* e = start; e; e = e->NextLineElement()) {
    int32_t from = 0, to = 0;
    PartOf(Sel, e, start, end, from, to);
    parts.push_back({e, from, to});
    if (e == end) break;
  }
  return parts;
}

// Splits T before character Pos (1-based): a new text before T takes the characters before it,
// T keeps the rest. Every character stays. Answers the new text, or null when nothing lies
// before Pos.
TTextElement* SplitOffHead(TTextElement* T, int32_t Pos) {
  const String& c = T->Content();
  if (Pos <= 1 || !T->GetParent()) return nullptr;
  const size_t n = std::min<size_t>(size_t(Pos - 1), c.size());
  if (n == 0) return nullptr;
  TTextElement* head = NewEditorText(T->GetParent(), c.substr(0, n));
  T->GetParent()->InsertBefore(T, head);
  T->SetContent(c.substr(n));
  return head;
}

// Splits T after character Pos: a new text after T takes the rest. Null when nothing follows.
TTextElement* SplitOffTail(TTextElement* T, int32_t Pos) {
  const String& c = T->Content();
  if (Pos < 0 || size_t(Pos) >= c.size() || !T->GetParent()) return nullptr;
  TTextElement* tail = NewEditorText(T->GetParent(), c.substr(size_t(Pos)));
  T->GetParent()->InsertAfter(T, tail);
  T->SetContent(c.substr(0, size_t(Pos)));
  return tail;
}

// The node after E's subtree in document order, while it lies inside Scope.
TElement* AfterSubtreeOfIn(TElement* E, TElement* Scope) {
  for (TElement* a = E; a && a != Scope; a = a->GetParent())
    if (TElement* n = a->Next()) return n;
  return nullptr;
}

// The node after E's subtree in document order.
TElement* AfterSubtree(TElement* E) {
  for (TElement* a = E; a; a = a->GetParent())
    if (TElement* n = a->Next()) return n;
  return nullptr;
}

TElement* LastLeaf(TElement* E) {
  while (E->ChildCount() > 0) E = E->GetChild(E->ChildCount() - 1);
  return E;
}

// Gives the selected texts their own text elements: the unselected head of the first and the
// tail of the last become texts beside them. Parts are updated to cover whole texts.
void IsolateSelectedText(std::vector<TSelectedPart>& Parts, TElement*& Head, TElement*& Tail) {
  Head = Tail = nullptr;
  if (Parts.empty()) return;
  TSelectedPart& last = Parts.back();
  if (last.Text() && last.To >= last.From) {
    auto* t = static_cast<TTextElement*>(last.E);
    Tail = SplitOffTail(t, last.To);
  }
  TSelectedPart& first = Parts.front();
  if (first.Text() && first.To >= first.From) {
    auto* t = static_cast<TTextElement*>(first.E);
    if (TTextElement* h = SplitOffHead(t, first.From)) {
      Head = h;
      first.To -= first.From - 1;
      first.From = 1;
    }
  }
}

// Moves the children of every element of Fs into its parent in its place and frees it; the
// editor lets go of them first. The elements of one parent are taken out in one rebuild of its
// child list (inner ones before outer ones), so dissolving many elements of a long paragraph,
// or a deep chain of them, costs linear time.
void UnwrapAll(THtmlEditor* Editor, std::vector<TElement*>& Fs) {
  if (Fs.empty()) return;
  std::vector<std::pair<int32_t, TElement*>> order;
  order.reserve(Fs.size());
  for (TElement* f : Fs) {
    if (!f->GetParent()) continue;
    int32_t depth = 0;
    for (TElement* a = f; a; a = a->GetParent()) ++depth;
    order.push_back({depth, f});
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& A, const auto& B) {
    if (A.first != B.first) return A.first > B.first;
    return A.second->GetParent() < B.second->GetParent();
  });
  for (size_t i = 0; i < order.size();) {
    TElement* parent = order[i].second->GetParent();
    size_t j = i;
    std::unordered_set<TElement*> group;
    while (j < order.size() && order[j].first == order[i].first && order[j].second->GetParent() == parent)
      group.insert(order[j++].second);
    for (TElement* f : group) {
      if (Editor->Current() == f) Editor->SetCurrent(nullptr);
      if (Editor->ShiftElement == f) Editor->ShiftElement = nullptr;
      if (Editor->DesignerElement == f) Editor->DesignerElement = nullptr;
    }
    THtNodeList* list = parent->ChildNodeList();
    std::vector<TElement*> all, moved, gone;
    all.reserve(size_t(list->Count()));
    for (int32_t k = 0; k < list->Count(); ++k) all.push_back(AsElement(list->GetNode(k)));
    list->ExtractAll();
    for (TElement* c : all) {
      if (!group.count(c)) {
        list->Add(c);
        continue;
      }
      gone.push_back(c);
      if (THtNodeList* cl = c->ChildNodeList()) {
        std::vector<TElement*> kids;
        for (int32_t k = 0; k < cl->Count(); ++k) kids.push_back(AsElement(cl->GetNode(k)));
        cl->ExtractAll();
        for (TElement* k : kids) {
          k->FParent = nullptr;
          // A text read its old parent's style; it reads the new parent's at the next pass.
          if (!k->FStyle.Owned()) k->FStyle.Share(nullptr);
          list->Add(k);
          moved.push_back(k);
        }
      }
    }
    // The emptied elements go last, where each is found and freed at once.
    for (TElement* g : gone) list->Add(g);
    for (TElement* k : moved) {
      k->SetParent(parent);
      RefreshContainers(k);
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) DeleteElement(*it);
    if (parent->Document) parent->Document->MarkNeedsReindex();
    i = j;
  }
  Fs.clear();
}

// Takes the formatting element F away from the texts in Inside: the texts inside F that are
// not among them are wrapped in copies of F (tag and attributes), so that they keep their
// look, and F itself goes, its children moving up in its place.
// F is only renamed here and queued on Gone; UnwrapAll takes the queue away at the command's end.
void DissolveFor(THtmlEditor* Editor, TElement* F, const std::unordered_set<TElement*>& Inside,
                 std::vector<TElement*>& Gone, std::unordered_set<TElement*>* Freed = nullptr) {
  TElement* parent = F->GetParent();
  if (!parent) return;
  const String tag = F->Tag();
  const String attrs = AttrTextOf(F);
  std::vector<TTextElement*> outside;
  for (TElement* e = F->NextElement(); e && e->HasAsParent(F); e = e->NextElement()) {
    if (!e->IsText()) continue;
    if (!Inside.count(e))
      outside.push_back(static_cast<TTextElement*>(e));
    else if (Freed)
      Freed->insert(e);
  }
  // Renamed first, so that the copies are not taken for formatting already there.
  F->SetTag(u"-");
  for (TTextElement* t : outside) WrapbyTag(Editor, t, tag, attrs, String(), String(), 1, INT32_MAX);
  Gone.push_back(F);
}

void RetagAsSpanFor(TElement* N, const TCSSStyleSet& Props) {
  if (N->IsText()) return;
  const String& t = N->Tag();
  bool span = TagIn(t, {u"sub", u"sup"});
  for (const TCSSStyleSetRec& p : Props.Items) {
    if ((p.Name == u"font-style" && rtl::SameText(t, u"i")) || (p.Name == u"font-weight" && rtl::SameText(t, u"b")) ||
        (p.Name == u"text-decoration" && TagIn(t, {u"u", u"s"})))
      span = true;
  }
  if (span) N->SetTag(u"span");
}

// N loses its own declarations of the set's properties (the style attribute rewritten), with
// the formatting tags that give one of them renamed "span".
void ClearPropsOf(TElement* N, const TCSSStyleSet& Props) {
  if (N->IsText()) return;
  for (const TCSSStyleSetRec& p : Props.Items) N->ClearCSS(p.Name, true);
  RetagAsSpanFor(N, Props);
}

// The end of a command that formatted the selected cells.
void CellsFormatted(THtmlEditor* Editor) {
  Editor->SetModified(true);
  Editor->Refresh(false);
  Editor->Repaint();
  Editor->UpdateCaret();
}

bool IsSpaceChar(Char C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f'; }

// One code point of S at I (a surrogate pair counts as one).
size_t CodePointLength(const String& S, size_t I) {
  return I + 1 < S.size() && S[I] >= 0xD800 && S[I] <= 0xDBFF && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF ? 2 : 1;
}

String SwapCase(StringView S) {
  String r;
  r.reserve(S.size());
  const String s(S);
  for (size_t i = 0; i < s.size();) {
    const size_t n = CodePointLength(s, i);
    const StringView c(s.data() + i, n);
    const String up = rtl::UpperCase(c);
    r += up != c ? up : rtl::LowerCase(c);
    i += n;
  }
  return r;
}

// Where wrapping E puts the wrapper: beside E, or beside the template variable E stands in
// (which is formatted as a whole).
TElement* WrappedPlaceOf(TElement* E) {
  TElement* p = E->GetParent();
  return p && p->Tag() == u"xtemplate" && p->GetParent() ? p : E;
}

}  // namespace

// ---- TagSelection ----

void THtmlEditor::TagSelection(const String& Tag, const String& AttrText) {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d || Tag.empty()) return;
  TStyleDeclaration decl;
  decl.AttrText = AttrText;
  if (sel->CellMode && !sel->Empty() && IsCellStyleTag(Tag)) {
    decl.Parse();
    String css = decl.PropName.empty() ? String() : decl.PropName + u": " + decl.PropValue + u";";
    css += TagStyle(Tag);
    if (!css.empty()) SetSelectedCellsCSS(this, css);
    CellsFormatted(this);
    return;
  }
  const bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  SaveCaret();
  sel->ShrinktoText();
  if (sel->Empty()) return;
  sel->SaveSelection();
  decl.Parse();
  if (d->NeedsReindex()) d->RecalcIndexes();
  std::vector<TSelectedPart> parts = SelectedParts(sel);
  TElement* end = sel->RealEndElement();
  // A selection inside one block changes only that block's content.
  TElement* holder = BlockHoldingSelection();
  for (const TSelectedPart& p : parts)
    if (holder && (p.E == holder || !InSubtree(p.E, holder))) holder = nullptr;
  // A selection over several blocks changes the children of their common ancestor from the
  // first part's to the last part's (each part is wrapped in its parent).
  TChangedChildren part;
  if (!holder) {
    TElement *first = nullptr, *last = nullptr;
    for (const TSelectedPart& p : parts)
      if (p.To >= p.From && !p.E->IsLineBreak()) {
        last = WrappedPlaceOf(p.E);
        if (!first) first = last;
      }
    if (first) part = ChangedChildren({first, last});
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    TSelectedPart& p = parts[i];
    if (p.To < p.From) continue;
    if (p.E->IsLineBreak()) continue;
    if (!p.E->IsText()) {
      WrapBlock(p.E, Tag, AttrText);
      continue;
    }
    auto* t = static_cast<TTextElement*>(p.E);
    if (p.E != end && p.From <= t->FirstChar() && p.To >= t->LastChar()) {
      // Whole texts side by side go into one new element.
      size_t j = i + 1;
      while (j < parts.size() && parts[j].E == parts[j - 1].E->Next() && parts[j].Text() &&
             parts[j].From <= static_cast<TTextElement*>(parts[j].E)->FirstChar() &&
             parts[j].To >= static_cast<TTextElement*>(parts[j].E)->LastChar())
        ++j;
      if (j - i > 1) {
        TElement* parent = p.E->GetParent();
        if (SchemaAllows(parent, Tag)) {
          TElement* w = NewEditorElement(parent, Tag);
          if (!AttrText.empty()) w->ParseAttributes(AttrText);
          parent->InsertBefore(p.E, w);
          const int32_t from = parent->ChildNodeList()->IndexOfNode(p.E);
          MoveChildren(parent, from, w, nullptr, from + int32_t(j - i));
          RefreshContainers(w);
          d->MarkNeedsReindex();
        }
        i = j - 1;
        continue;
      }
    }
    WrapbyTag(this, t, Tag, AttrText, decl.PropName, decl.PropValue, p.From, p.To);
  }
  SetModified(true);
  if (holder)
    RelayoutBlockContent(holder, fresh);
  else
    RelayoutChangedChildren(part, fresh);
  RestoreCaret();
  sel->RestoreSelection();
  Repaint();
  UpdateCaret();
}

// ---- SetSelectionCSS ----

void THtmlEditor::SetSelectionCSS(const String& CSS) {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d) return;
  if (sel->CellMode && !sel->Empty()) {
    SetSelectedCellsCSS(this, CSS);
    CellsFormatted(this);
    return;
  }
  if (fCurrent && !fCurrent->IsLineElement()) {
    fCurrent->AddCSS(CSS, true);
    // Shown at once, as every other formatting command is.
    SetModified(true);
    Refresh(true);
    return;
  }
  const bool fresh = !d->NeedsRestyle() && !d->NeedsLayout();
  SaveCaret();
  if (sel->Empty()) return;
  sel->SaveSelection();
  TCSSStyleSet props;
  props.SetAsString(CSS);
  if (props.Count() == 0) return;
  // One declaration may update a span that already sets it; several always make a span of
  // their own, so that none of them is lost.
  const String firstName = props.Count() == 1 ? props.Items[0].Name : String();
  const String firstValue = props.Count() == 1 ? props.Items[0].Value : String();
  const String spanAttr = StyleAttributeText(CSS);
  if (d->NeedsReindex()) d->RecalcIndexes();
  // A selection inside one block changes only that block's content.
  TElement* holder = BlockHoldingSelection();
  TElement* end = sel->RealEndElement();
  TElement* body = d->BodyElement;
  TElement* e = sel->RealStartElement();
  // Over several blocks: the children of their common ancestor from the start's highest wholly
  // selected ancestor (which takes the declarations itself) to the end's.
  TChangedChildren part;
  if (!holder && e && end) {
    TElement* from = e;
    for (TElement* p = from->GetParent(); p && p != body && p->GetParent() && sel->FullSelected(p); p = p->GetParent())
      from = p;
    part = ChangedChildren({WrappedPlaceOf(from), WrappedPlaceOf(end)});
  }
  bool first = true;
  while (e) {
    // A fully selected ancestor (a formatting element, or the blocks of whole paragraphs) takes
    // the declarations itself. Each node is cleared once, when its level is reached.
    if (first) {
      first = false;
      for (TElement* p = e->GetParent(); p && p != body && p->GetParent() && sel->FullSelected(p); p = e->GetParent()) {
        std::vector<TElement*> level{e};
        for (TElement* n = AfterSubtreeOfIn(e, p); n; n = AfterSubtreeOfIn(n, p)) {
          // The nodes after e's subtree inside p, their subtrees included.
          level.push_back(n);
          for (TElement* k = n->NextElement(); k && k->HasAsParent(n); k = k->NextElement()) level.push_back(k);
        }
        for (TElement* n : level) {
          ClearPropsOf(n, props);
          if (!n->IsText() && n->DisplayOf() != dsInline) n->AddCSS(CSS, true);
        }
        e = p;
      }
    }
    TElement* next = nullptr;
    if (!e->IsText() && sel->FullSelected(e)) {
      const bool inlineBox = e->DisplayOf() == dsInline;
      for (TElement* k = e; k; k = k->NextElement()) {
        if (k != e && !k->HasAsParent(e)) break;
        ClearPropsOf(k, props);
        if (!inlineBox && !k->IsText() && k->DisplayOf() != dsInline) k->AddCSS(CSS, true);
      }
      if (inlineBox) e->AddCSS(CSS, true);
      next = LastLeaf(e)->NextLineElement();
    } else {
      int32_t from = 0, to = 0;
      PartOf(sel, e, sel->RealStartElement(), end, from, to);
      if (to >= from && !e->IsLineBreak()) {
        if (e->IsText())
          WrapbyTag(this, static_cast<TTextElement*>(e), u"span", spanAttr, firstName, firstValue, from, to);
        else
          WrapBlock(e, u"span", spanAttr);
      }
      next = e->NextLineElement();
    }
    if (e == end || InSubtree(end, e)) break;
    e = next;
  }
  SetModified(true);
  if (holder)
    RelayoutBlockContent(holder, fresh);
  else
    RelayoutChangedChildren(part, fresh);
  RestoreCaret();
  sel->RestoreSelection();
  Repaint();
  UpdateCaret();
}

// ---- UntagSelection ----

void THtmlEditor::UntagSelection(const String& Tag, const String& AttrText) {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d || sel->Empty()) return;
  TStyleDeclaration decl;
  decl.AttrText = AttrText;
  decl.Parse();
  if (sel->CellMode && IsCellStyleTag(Tag)) {
    String prop = TagProperty(Tag);
    if (prop.empty()) prop = decl.PropName;
    if (!prop.empty()) ClearSelectedCellsCSS(this, prop);
    CellsFormatted(this);
    return;
  }
  SaveCaret();
  sel->SaveSelection();
  if (d->NeedsReindex()) d->RecalcIndexes();
  std::vector<TSelectedPart> parts = SelectedParts(sel);
  TElement *head = nullptr, *tail = nullptr;
  IsolateSelectedText(parts, head, tail);
  std::unordered_set<TElement*> inside;
  std::vector<TTextElement*> texts;
  for (const TSelectedPart& p : parts)
    if (p.Text() && p.To >= p.From && !p.E->Content().empty()) {
      inside.insert(p.E);
      texts.push_back(static_cast<TTextElement*>(p.E));
    }
  const String spanStyle = TagSpanStyle(Tag);
  // The style that undoes formatting CSS gave: "normal" weight or style, no decoration.
  String undoStyle;
  const String t = rtl::AsciiLowerCase(Tag);
  if (t == u"b") undoStyle = u"font-weight:normal";
  else if (t == u"i") undoStyle = u"font-style:normal";
  else if (t == u"u") undoStyle = u"text-decoration:none";
  else if (t == u"s") undoStyle = decl.PropName.empty() ? u"text-decoration:none" : decl.PropName + u":" + decl.PropValue;
  // Texts whose formatting element was dissolved already (with an earlier text of it).
  std::unordered_set<TElement*> freed;
  std::vector<TElement*> gone;
  for (TTextElement* text : texts) {
    if (!text->GetParent() || freed.count(text)) continue;
    TElement* found = nullptr;
    for (TElement* a = text->GetParent(); a && !a->IsText() && IsInlineDisplay(a); a = a->GetParent()) {
      if ((SameTag(a->Tag(), Tag) && AttrTextOf(a) == AttrText) ||
          (rtl::SameText(a->Tag(), u"span") && StyleEquals(a->GetAttribute(u"style"), spanStyle))) {
        found = a;
        break;
      }
    }
    if (found) {
      DissolveFor(this, found, inside, gone, &freed);
    } else if (!undoStyle.empty()) {
      const size_t colon = undoStyle.find(u':');
      WrapbyTag(this, text, u"span", StyleAttributeText(undoStyle), undoStyle.substr(0, colon),
                undoStyle.substr(colon + 1), 1, INT32_MAX);
    }
  }
  UnwrapAll(this, gone);
  SetModified(true);
  Refresh(true);
  sel->RestoreSelection();
  Repaint();
  RestoreCaret();
}

// ---- ClearSelectionFormatting ----

void THtmlEditor::ClearSelectionFormatting() {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d || sel->Empty()) return;
  DocChanged(sel->TopElement(), eopOther, true);
  if (d->NeedsReindex()) d->RecalcIndexes();
  sel->SaveSelection();
  std::vector<TSelectedPart> parts = SelectedParts(sel);
  if (parts.empty()) {
    History->DeleteLastState();
    return;
  }
  // Formatting met in the walk may reach past the selection's end: the text there is split so
  // that it keeps its formatting.
  TElement* tail = nullptr;
  if (TSelectedPart& last = parts.back(); last.Text() && last.To >= last.From)
    tail = SplitOffTail(static_cast<TTextElement*>(last.E), last.To);
  std::unordered_set<TElement*> inside;
  for (const TSelectedPart& p : parts)
    if (p.To >= p.From) inside.insert(p.E);
  // The spans of tracked changes are no formatting: a deletion or insertion stays recorded.
  auto isFormatting = [](TElement* E) {
    return !E->IsText() && TagIn(E->Tag(), {u"b", u"i", u"u", u"s", u"span", u"font", u"small", u"ins", u"del",
                                            u"strike", u"em", u"sub", u"sup"}) &&
           !E->HasClass(u"_added") && !E->HasClass(u"_deleted");
  };
  TElement* end = parts.back().E;
  TElement* s = parts.front().E;
  const TSelectedPart& first = parts.front();
  const bool startWhole = !first.Text() || first.From <= static_cast<TTextElement*>(first.E)->FirstChar();
  if (startWhole) {
    for (TElement* p = s->GetParent(); p && isFormatting(p); p = s->GetParent()) {
      TElement* firstChild = nullptr;
      for (int32_t i = 0; i < p->ChildCount() && !firstChild; ++i)
        if (TElement* c = p->GetChild(i); !c->IsText() || !c->Content().empty()) firstChild = c;
      TElement* leaf = LastLeaf(p);
      if (firstChild != s || leaf == tail || !(leaf == end || leaf->Index < end->Index)) break;
      s = p;
    }
  }
  static const char16_t* const kProps[] = {u"font-weight", u"font-size", u"text-decoration",
                                           u"font-family", u"font-style", u"color"};
  bool changed = false;
  std::vector<TElement*> gone;
  for (TElement* e = s; e;) {
    const bool last = e == end;
    if (isFormatting(e) && e->GetParent()) {
      // Its children take its place; the walk goes on with the first of them.
      TElement* next = e->ChildCount() > 0 ? e->GetChild(0) : AfterSubtree(e);
      TElement* leaf = LastLeaf(e);
      const bool reachesPast = leaf == tail || !(leaf == end || leaf->Index < end->Index);
      if (reachesPast) {
        DissolveFor(this, e, inside, gone);
      } else {
        e->SetTag(u"-");
        gone.push_back(e);
      }
      changed = true;
      e = next;
      continue;
    }
    if (!e->IsText() && e->OwnStyle()) {
      for (const char16_t* p : kProps) {
        if (e->SelfStyleSheet && !e->SelfStyleSheet->ValuebyName(p).empty()) {
          // Rewritten into the style attribute, so that the cleared look is what is saved.
          e->ClearCSS(p, true);
          changed = true;
        }
      }
    }
    if (TElement* parent = e->GetParent(); parent && parent != d->BodyElement && parent->GetParent() &&
                                           (parent->ChildCount() == 1 || sel->FullSelected(parent)) &&
                                           !parent->GetAttribute(u"style").empty()) {
      if (THtAttributes* a = parent->Attributes()) a->ClearAttr(u"style");
      parent->FreeSelfStyleSheet();
      parent->StyleChanged(true);
      changed = true;
    }
    if (last) break;
    e = e->NextElement();
  }
  UnwrapAll(this, gone);
  if (changed) {
    SetModified(true);
    DisableCaret();
    Refresh(true);
    sel->RestoreSelection();
    EnableCaret();
  } else {
    History->DeleteLastState();
    d->MarkNeedsReindex();
    Refresh(false);
    sel->RestoreSelection();
  }
}

// ---- SetSelectionCase ----

void THtmlEditor::SetSelectionCase(TTextCaseAction CaseAction) {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (!sel || !d) return;
  sel->ShrinktoText();
  if (sel->Empty()) return;
  sel->SaveSelection();
  std::vector<TSelectedPart> parts = SelectedParts(sel);
  if (CaseAction == tcaLower || CaseAction == tcaUpper || CaseAction == tcaChangeCase) {
    for (const TSelectedPart& p : parts) {
      if (!p.Text() || p.To < p.From) continue;
      const String& c = p.E->Content();
      const size_t a = size_t(p.From - 1), n = size_t(p.To - p.From + 1);
      const StringView part = StringView(c).substr(a, n);
      const String conv = CaseAction == tcaLower   ? rtl::LowerCase(part)
                          : CaseAction == tcaUpper ? rtl::UpperCase(part)
                                                   : SwapCase(part);
      if (conv != part) p.E->SetContent(c.substr(0, a) + conv + c.substr(a + n));
    }
  } else {
    // Words are the runs of characters between spaces; a word starts a sentence when it is the
    // first of its block or of its line, or when the word before it ends with ".". The state at
    // the selection's start is read backwards through the text before it in its block.
    bool inToken = false, sentenceStart = true, tokenAtSentenceStart = true;
    int32_t tokenIndex = 0;  // characters of the current word before the next one
    Char lastChar = 0;
    TElement* firstText = nullptr;
    int32_t firstFrom = 1;
    for (const TSelectedPart& p : parts)
      if (p.Text()) {
        firstText = p.E;
        firstFrom = p.From;
        break;
      }
    TStyledHTMLNode* prevBlock = firstText ? firstText->NearestBlockParent() : nullptr;
    if (firstText) {
      bool inSpaces = false, found = false, endsWithDot = false;
      int32_t before = 0;
      TElement* e = firstText;
      size_t pos = size_t(std::max(firstFrom - 1, 0));
      while (e && !found) {
        const String& c = e->Content();
        for (size_t i = std::min(pos, c.size()); i-- > 0;) {
          if (!IsSpaceChar(c[i])) {
            if (inSpaces) {
              found = true;
              endsWithDot = c[i] == u'.';
              break;
            }
            if (before++ == 0) lastChar = c[i];
          } else {
            inSpaces = true;
          }
        }
        if (found) break;
        TElement* prev = e->PreviousLineElement();
        if (!prev || !prev->IsText() || prev->IsLineBreak() || prev->NearestBlockParent() != prevBlock) break;
        e = prev;
        pos = SIZE_MAX;
      }
      inToken = before > 0;
      tokenIndex = before;
      tokenAtSentenceStart = sentenceStart = !found || endsWithDot;
    }
    for (const TSelectedPart& p : parts) {
      if (!p.Text()) {
        // A line break starts a sentence; another inline element ends the word.
        if (p.E->IsLineBreak()) sentenceStart = true;
        else if (inToken) sentenceStart = lastChar == u'.';
        inToken = false;
        continue;
      }
      if (TStyledHTMLNode* b = p.E->NearestBlockParent(); b != prevBlock) {
        prevBlock = b;
        sentenceStart = true;
        inToken = false;
      }
      if (p.To < p.From) continue;
      const String& c = p.E->Content();
      String out = c.substr(0, size_t(p.From - 1));
      for (size_t i = size_t(p.From - 1); i < size_t(p.To) && i < c.size();) {
        const size_t n = CodePointLength(c, i);
        const StringView ch(c.data() + i, n);
        i += n;
        if (IsSpaceChar(ch[0])) {
          if (inToken) sentenceStart = lastChar == u'.';
          inToken = false;
          out += ch;
          continue;
        }
        if (!inToken) {
          inToken = true;
          tokenIndex = 0;
          tokenAtSentenceStart = sentenceStart;
        }
        if (CaseAction == tcaFirstUpper)
          out += tokenIndex == 0 ? rtl::UpperCase(ch) : rtl::LowerCase(ch);
        else
          out += tokenIndex == 0 && tokenAtSentenceStart ? rtl::UpperCase(ch) : rtl::LowerCase(ch);
        ++tokenIndex;
        lastChar = ch[0];
      }
      if (size_t(p.To) < c.size()) out += c.substr(size_t(p.To));
      if (out != c) p.E->SetContent(out);
    }
  }
  SetModified(true);
  Refresh(false);
  sel->RestoreSelection();
  Repaint();
}

// ---- SelectTextbyStyle ----

void THtmlEditor::SelectTextbyStyle(const String& CSS, TElement* FromElement) {
  THtDocument* d = Doc();
  TDocSelection* sel = Selection();
  if (!d || !sel || !FromElement) return;
  TCSSStyleSheet sheet;
  sheet.Parse(u"*{" + CSS + u"}");
  if (sheet.SectionCount() == 0) return;
  const TCSSValues& cond = sheet.Sections(0)->CompiledValues;
  auto visibleText = [](TElement* E) {
    return E->IsText() && !E->IsLineBreak() && E->Visible() && !static_cast<TTextElement*>(E)->Empty();
  };
  TElement* first = nullptr;
  TElement* e = FromElement->NextLineElement();
  for (; e; e = e->NextLineElement())
    if (visibleText(e) && SameTextFormat(cond, e)) {
      first = e;
      break;
    }
  if (!first) return;
  TElement* last = first;
  for (e = first->NextLineElement(); e; e = e->NextLineElement()) {
    if (!visibleText(e)) continue;
    if (!SameTextFormat(cond, e)) break;
    last = e;
  }
  sel->SetStartElement(first);
  sel->StartPos = static_cast<TTextElement*>(first)->FirstVisibleChar();
  sel->SetEndElement(last);
  sel->EndPos = static_cast<TTextElement*>(last)->LastChar() + 1;
  Repaint();
}

// ---- GetFormatFromSelection ----

void THtmlEditor::GetFormatFromSelection() {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return;
  TElement* start = sel->RealStartElement();
  if (!start) return;
  static const char16_t* const kProps[] = {
      u"font", u"font-family", u"color", u"text-decoration-color", u"text-decoration-style",
      u"text-decoration-line", u"text-decoration", u"text-shadow", u"text-transform", u"font-size",
      u"font-style", u"font-weight", u"vertical-align", u"background-color", u"white-space"};
  auto blockLevel = [](TElement* E) {
    switch (E->DisplayOf()) {
      case dsBlock: case dsInlineBlock: case dsTable: case dsTableRow: case dsTableRowGroup: case dsTableCell:
      case dsListItem: case dsFlex: case dsInlineTable:
        return true;
      default:
        return false;
    }
  };
  TCSSStyleSet found;
  for (TElement* e = start; e; e = e->GetParent()) {
    if (!e->IsText() && blockLevel(e)) break;
    if (e->IsText()) continue;
    TCSSStyleSet own;
    own.SetAsString(e->GetAttribute(u"style"));
    for (const TCSSStyleSetRec& r : own.Items) {
      if (r.Value.empty()) continue;
      for (const char16_t* p : kProps)
        if (r.Name == p && found.GetValue(r.Name).empty()) found.SetValue(r.Name, r.Value);
    }
  }
  TBaseElementStyle* st = start->BaseStyle();
  if (st) {
    if (found.GetValue(u"color").empty()) found.SetValue(u"color", ColorToHTML(TextColor(*st)));
    if (found.GetValue(u"font-size").empty()) {
      TElement* styled = start->IsText() ? start->GetParent() : start;
      float px = styled && styled->Style() ? styled->Style()->FontSizePx() : 0;
      px = std::round(px * 100) / 100;
      found.SetValue(u"font-size", rtl::FloatToStr(double(px)) + u"px");
    }
    if (found.GetValue(u"font-family").empty()) {
      String family = start->IsText() && static_cast<TTextElement*>(start)->Font
                          ? static_cast<TTextElement*>(start)->Font->Family()
                          : st->FontFamily();
      found.SetValue(u"font-family", QuotedFontFamily(family));
    }
  }
  if (found.GetValue(u"background-color").empty() && found.GetValue(u"background").empty())
    found.SetValue(u"background", u"none");
  // Weight, slant and decoration that the tags give (a "b", an "i", a "u") are read from the
  // computed style as well, so that the painter copies what the text looks like.
  const THtFontStyles fs = st ? qv::TextStyle(*st) : THtFontStyles();
  if (found.GetValue(u"font-weight").empty()) found.SetValue(u"font-weight", fs.Contains(hfsBold) ? u"bold" : u"normal");
  if (found.GetValue(u"font-style").empty()) found.SetValue(u"font-style", fs.Contains(hfsItalic) ? u"italic" : u"normal");
  if (found.GetValue(u"text-decoration").empty() && found.GetValue(u"text-decoration-line").empty()) {
    String line = fs.Contains(hfsUnderline) ? u"underline" : u"";
    if (fs.Contains(hfsStrikeOut)) line += line.empty() ? u"line-through" : u" line-through";
    found.SetValue(u"text-decoration", line.empty() ? u"none" : line);
  }
  if (found.GetValue(u"vertical-align").empty()) found.SetValue(u"vertical-align", u"inherit");
  FFormatPainter = found.AsString();
}

}  // namespace qv
