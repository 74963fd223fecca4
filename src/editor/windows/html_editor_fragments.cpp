// THtmlEditor: putting a parsed fragment into the document at the caret — text into the current
// text, a run of inline nodes through a span, blocks between the halves of the split block, list
// items into lists — and the tracked form of each, the inserted content kept in an "_added" span.
// The fragment's own walks are iterative and every child list is rebuilt once, so a fragment
// nested at the parser's limit or a hundred thousand elements wide costs its size.
#include <algorithm>
#include <utility>
#include <vector>

#include "editor/html_analyzer.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "foundation/fast_string.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "markup/node_list.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// The nearest ancestor-or-self of E with a block tag, or null.
TElement* BlockOfTag(TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (!e->IsText() && THtmlAnalyzer::IsBlockTag(e->Tag())) return e;
  return nullptr;
}

// The element after N in document order within Root (Root excluded), or null.
TElement* NextWithin(TElement* N, TElement* Root) {
  if (N->ChildCount() > 0) return N->GetChild(0);
  for (TElement* e = N; e && e != Root; e = e->GetParent())
    if (TElement* n = e->Next()) return n;
  return nullptr;
}

// The first and last elements inside Root that hold a caret position (texts with runs, pictures).
std::pair<TElement*, TElement*> LineElementsIn(TElement* Root) {
  TElement *first = nullptr, *last = nullptr;
  for (TElement* e = Root->ChildCount() > 0 ? Root->GetChild(0) : nullptr; e; e = NextWithin(e, Root))
    if (e->IsLineElement()) {
      if (!first) first = e;
      last = e;
    }
  return {first, last};
}

// The element's class and title of a tracked insertion, set as values.
void MarkSpanAdded(TElement* Span, const String& Title) {
  Span->SetAttribute(u"class", u"_added");
  Span->SetAttribute(u"title", Title);
}

// Nodes First ... Last of a fragment as HTML; a root without a tag writes its content.
String FragmentHTML(THtNode* First, THtNode* Last) {
  TFastString fs(4096);
  for (THtNode* n = First; n; n = n->NextSibling()) {
    if (auto* h = dynamic_cast<THtmlNode*>(n)) {
      if (h->Tag().empty() && h->ChildNodeList() && h->Count() > 0) {
        for (THtNode* c : *h->ChildNodeList())
          if (auto* ch = dynamic_cast<THtmlNode*>(c)) ch->FastInnerHTML(fs);
      } else {
        h->FastInnerHTML(fs);
      }
    }
    if (n == Last) break;
  }
  return fs.AsString();
}

// The tags a pasted formatting element shares with the place it goes to.
bool IsRedundantCandidate(const THtNode* N) {
  if (N->Attributes() && N->Attributes()->Count > 0) return false;
  return TagIn(N->Tag(), {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"}) && THtmlAnalyzer::IsElementNode(N);
}

}  // namespace

// ---- Text ----

void THtmlEditor::InsertTextAtCaret(const String& Before, const String& After) {
  TElement* cur = fCurrent;
  if (!cur || !IsLive(cur) || !Doc() || !cur->GetParent()) return;
  const String text = Before + After;
  const int32_t lenBefore = int32_t(std::min<size_t>(Before.size(), size_t(1) << 30));
  TElement* placed = nullptr;
  if (cur->IsLineBreak() || !cur->IsText()) {
    TElement* parent = cur->GetParent();
    TTextElement* t = NewEditorText(parent, text);
    if (cur->IsLineBreak()) parent->InsertBefore(cur, t);
    else parent->InsertAfter(cur, t);
    t->FindContainer();
    placed = t;
  } else {
    auto* t = static_cast<TTextElement*>(cur);
    if (!TrackChanges || IsInsideAdded(t)) {
      const String content = t->Content();
      const size_t at = size_t(std::clamp(Caret.CurrentChar, 1, int32_t(content.size()) + 1) - 1);
      t->SetContent(content.substr(0, at) + text + content.substr(at));
      Doc()->MarkNeedsReindex();
      Caret.CurrentChar = int32_t(at) + 1 + lenBefore;
      SetModified(true);
      RelayoutAfterEdit(t);
      return;
    }
    TTextElement *first = nullptr, *second = nullptr;
    SplitTextAt(t, Caret.CurrentChar, first, second);
    TTextElement* n = NewEditorText(t->GetParent(), text);
    if (first) first->GetParent()->InsertAfter(first, n);
    else second->GetParent()->InsertBefore(second, n);
    n->FindContainer();
    placed = n;
  }
  Doc()->MarkNeedsReindex();
  MarkAdded(placed);
  fCurrent = placed;
  Caret.CurrentChar = lenBefore + 1;
  SetModified(true);
  RelayoutAfterEdit(placed);
}

// ---- Inline nodes ----

TElement* THtmlEditor::PlaceInsertionSpan(TElement* At, bool Before) {
  TElement* parent = At ? At->GetParent() : nullptr;
  if (!parent) return nullptr;
  TElement* span = NewEditorElement(parent, u"span");
  if (Before) parent->InsertBefore(At, span);
  else parent->InsertAfter(At, span);
  RefreshContainers(span);
  return span;
}

void THtmlEditor::CaretAfterInserted(TElement* First, TElement* Last) {
  if (!First || !Last) return;
  // The last line element from First up to the end of Last's subtree.
  const TElement* end = nullptr;
  for (const TElement* a = Last; a && !end; a = a->GetParent()) end = a->Next();
  TElement* line = nullptr;
  for (TElement* e = First; e && e != end; e = e->NextElement())
    if (e->IsLineElement()) line = e;
  if (!line || !IsLive(line)) return;
  const int32_t pos = line->IsText() ? static_cast<TTextElement*>(line)->LastChar() + 1 : 2;
  if (!CarettoElement(line, pos, true, false)) {
    fCurrent = line;
    Caret.CurrentChar = pos;
  }
}

TElement* THtmlEditor::FinishInsertionSpan(TElement* Span, TElement*& Last) {
  Last = Span;
  const bool tracked = TrackChanges && !IsInsideAdded(Span->GetParent());
  bool items = false;
  if (tracked && TagIn(Span->GetParent()->Tag(), {u"ul", u"ol"}))
    for (int32_t i = 0; i < Span->ChildCount() && !items; ++i) items = rtl::SameText(Span->GetChild(i)->Tag(), u"li");
  if (tracked && !items) {
    MarkSpanAdded(Span, ChangeTitle());
    if (TagIn(Span->GetParent()->Tag(), {u"ul", u"ol"})) Span->SetTag(u"li");
    return Span;
  }
  // Items that go into a list stay its items: each carries its own mark inside, and the span
  // gives way to them.
  if (items)
    for (int32_t i = 0; i < Span->ChildCount(); ++i)
      if (TElement* c = Span->GetChild(i); rtl::SameText(c->Tag(), u"li")) MarkAdded(c);
  FilterBySchema(Span);
  TElement* first = Span->ChildCount() > 0 ? Span->GetChild(0) : nullptr;
  Last = first ? Span->GetChild(Span->ChildCount() - 1) : nullptr;
  TElement* parent = Span->GetParent();
  if (fCurrent == Span || ShiftElement == Span || DesignerElement == Span) MoveCaretOutOf(Span);
  if (ShiftElement == Span) ShiftElement = nullptr;
  if (DesignerElement == Span) DesignerElement = nullptr;
  MoveChildren(Span, 0, parent, Span);
  DeleteElement(Span);
  Doc()->MarkNeedsReindex();
  return first;
}

TElement* THtmlEditor::InsertInlineNodes(THtNode* First, THtNode* Last) {
  TElement* cur = fCurrent;
  if (!First || !cur || !IsLive(cur) || !Doc() || !cur->GetParent()) return nullptr;
  TElement* span = nullptr;
  if (cur->IsText() && !cur->IsLineBreak()) {
    TTextElement *a = nullptr, *b = nullptr;
    SplitTextAt(static_cast<TTextElement*>(cur), Caret.CurrentChar, a, b);
    span = a ? PlaceInsertionSpan(a, false) : PlaceInsertionSpan(b, true);
  } else {
    TTextElement* empty = NewEditorText(cur->GetParent(), String());
    cur->GetParent()->InsertBefore(cur, empty);
    empty->FindContainer();
    span = PlaceInsertionSpan(empty, false);
  }
  if (!span) return nullptr;
  span->SetInnerHTML(FragmentHTML(First, Last));
  RefreshContainers(span);
  Doc()->MarkNeedsReindex();
  SetModified(true);
  // One relayout after the span has given way; the caret then goes after the last inserted
  // character.
  TElement* last = nullptr;
  TElement* result = FinishInsertionSpan(span, last);
  RelayoutAfterEdit(result ? result : cur);
  CaretAfterInserted(result, last);
  return result;
}

// ---- Blocks ----

TElement* THtmlEditor::InsertFragment(THtmlAnalyzer& A) {
  THtmlNode* root = A.Node();
  TElement* cur = fCurrent;
  if (!cur || !IsLive(cur) || !Doc()) return nullptr;
  const bool single = A.SingleBlock();
  const bool wholeBlock = single && (Options().Contains(eoDisableBlockJoinOnPaste) ||
                                     TagIn(root->Tag(), {u"table", u"tr", u"td", u"ul", u"ol"}));
  TElement* firstInserted = nullptr;
  if (!wholeBlock && root->Count() > 0 && !THtmlAnalyzer::IsBlockNode(root->GetNode(0))) {
    // The leading inline run goes into the current paragraph; the blocks follow it.
    THtNode* last = root->GetNode(0);
    while (last->NextSibling() && !THtmlAnalyzer::IsBlockNode(last->NextSibling())) last = last->NextSibling();
    firstInserted = InsertInlineNodes(root->GetNode(0), last);
    // The run leaves the fragment in one rebuild of the root's list.
    std::vector<THtNode*> kept, gone;
    bool inRun = true;
    for (THtNode* c : *root->ChildNodeList()) {
      (inRun ? gone : kept).push_back(c);
      if (c == last) inRun = false;
    }
    RebuildChildren(root, kept, gone);
    if (root->Count() == 0) return firstInserted;
    cur = fCurrent;
    if (!cur || !IsLive(cur)) return firstInserted;
  }

  // The insertion point, and where the span goes relative to it.
  TElement* block = BlockOfTag(cur);
  const auto [firstLine, lastLine] = block ? LineElementsIn(block) : std::pair<TElement*, TElement*>{};
  auto* text = cur->IsText() && !cur->IsLineBreak() ? static_cast<TTextElement*>(cur) : nullptr;
  const int32_t pos = Caret.CurrentChar;
  const bool atStart = cur == firstLine && (text ? pos <= std::max(1, text->FirstVisibleChar()) : pos <= 1);
  const bool atEnd = cur == lastLine && (text ? pos > text->LastChar() : pos >= 2);
  // A cell, the body or the page are the containers the fragment goes into, never split or left,
  // and no part of a table's structure is split; the caret on a block itself (a rule) puts the
  // fragment beside it.
  const bool container = !block || !block->GetParent() || block == Doc()->BodyElement || block == cur ||
                         TagIn(block->Tag(), {u"body", u"html", u"td", u"th", u"caption", u"table", u"thead",
                                              u"tbody", u"tfoot", u"tr"});
  TElement* span = nullptr;
  TElement *firstHalf = nullptr, *secondHalf = nullptr;
  auto atPoint = [&]() -> TElement* {
    if (text) {
      TTextElement *a = nullptr, *b = nullptr;
      SplitTextAt(text, pos, a, b);
      return a ? PlaceInsertionSpan(a, false) : PlaceInsertionSpan(b, true);
    }
    return PlaceInsertionSpan(cur, pos <= 1);
  };
  if (container) {
    span = atPoint();
  } else if (atStart) {
    span = PlaceInsertionSpan(block, true);
    secondHalf = block;
  } else if (atEnd) {
    span = PlaceInsertionSpan(block, false);
    firstHalf = block;
  } else {
    TElement* splitAt = cur;
    bool after = false;
    if (text) {
      TTextElement *a = nullptr, *b = nullptr;
      SplitTextAt(text, pos, a, b);
      splitAt = b ? b : a;
      after = !b;
    } else {
      after = pos >= 2;
    }
    if (SplitBlockAt(block->Tag(), splitAt, firstHalf, secondHalf, after) && firstHalf && secondHalf) {
      span = PlaceInsertionSpan(firstHalf, false);
    } else {
      // The schema refused a second block: the fragment goes in at the point.
      firstHalf = secondHalf = nullptr;
      span = PlaceInsertionSpan(splitAt, !after);
    }
  }
  if (!span) return firstInserted;
  span->SetInnerHTML(wholeBlock ? root->OuterHTML() : root->InnerHTML());
  if (TElement* b = BlockOfTag(span->GetParent()); b && TagIn(b->Tag(), {u"ol", u"ul"}))
    for (int32_t i = 0; i < span->ChildCount(); ++i)
      if (TElement* c = span->GetChild(i); !c->IsText() && THtmlAnalyzer::IsBlockTag(c->Tag())) c->SetTag(u"li");
  RefreshContainers(span);
  Doc()->MarkNeedsReindex();
  SetModified(true);
  TElement* last = nullptr;
  TElement* result = FinishInsertionSpan(span, last);
  RelayoutAfterEdit(result ? result : fCurrent);
  if (single && !wholeBlock && secondHalf && IsLive(secondHalf)) {
    if (TElement* f = LineElementsIn(secondHalf).first)
      CarettoElement(f, f->IsText() ? std::max(1, static_cast<TTextElement*>(f)->FirstVisibleChar()) : 1, true, false);
  } else if (single && !wholeBlock && firstHalf && IsLive(firstHalf)) {
    CaretAfterInserted(firstHalf, firstHalf);
  } else {
    CaretAfterInserted(result, last);
  }
  return firstInserted ? firstInserted : result;
}

// ---- Filtering and merging ----

void THtmlEditor::FilterBySchema(TElement* Node) {
  if (!Node || !EditorSchema) return;
  TDocSelection* sel = Selection();
  // Each element with the element its children are checked under: the node's own children
  // land in its parent, the children of a refused element where it stood.
  std::vector<std::pair<TElement*, TElement*>> work{{Node, Node->GetParent() ? Node->GetParent() : Node}};
  std::vector<TElement*> refused;
  while (!work.empty()) {
    auto [p, under] = work.back();
    work.pop_back();
    if (p->ChildCount() == 0) continue;
    std::vector<TElement*> queue;  // in reverse: the next child at the back
    for (int32_t i = p->ChildCount(); i-- > 0;) queue.push_back(p->GetChild(i));
    std::vector<TElement*> kept;
    bool changed = false;
    while (!queue.empty()) {
      TElement* c = queue.back();
      queue.pop_back();
      if (c->IsText() || SchemaAllows(under, c->Tag())) {
        kept.push_back(c);
        if (!c->IsText()) work.push_back({c, c});
        continue;
      }
      changed = true;
      refused.push_back(c);
      for (int32_t i = c->ChildCount(); i-- > 0;) queue.push_back(c->GetChild(i));
    }
    if (!changed) continue;
    // One rebuild of P's list: the kept children in order, then the refused ones (emptied),
    // each deleted from the back of the list where the deletion finds it at once.
    for (TElement* r : refused)
      if (r->ChildNodeList()) r->ChildNodeList()->ExtractAll();
    THtNodeList* l = p->Nodes();
    l->ExtractAll();
    std::vector<TElement*> moved;  // the children that came up from a refused element
    for (TElement* c : kept) {
      if (c->GetParent() != p) {
        if (!c->FStyle.Owned()) c->FStyle.Share(nullptr);
        moved.push_back(c);
      }
      c->SetParent(p);
      l->Add(c);
    }
    for (TElement* r : refused) {
      r->SetParent(p);
      l->Add(r);
    }
    for (TElement* c : moved) RefreshContainers(c);
    for (TElement* r : refused) {
      if (fCurrent == r || (sel && (sel->StartElement() == r || sel->EndElement() == r))) MoveCaretOutOf(r);
      if (ShiftElement == r) ShiftElement = nullptr;
      if (DesignerElement == r) DesignerElement = nullptr;
    }
    for (size_t i = refused.size(); i-- > 0;) DeleteElement(AsElement(l->GetNode(l->Count() - 1)));
    refused.clear();
    TableStructureChanged(p);
    if (Doc()) Doc()->MarkNeedsReindex();
  }
}

void THtmlEditor::RemoveRedundantInline(THtmlAnalyzer& A, TElement* Target) {
  THtmlNode* root = A.Node();
  if (!Target) return;
  // The root carries a single outer element's tag: it is the fragment's top-level element then.
  if (IsRedundantCandidate(root) && Target->UpTo(root->Tag())) root->SetTag(String());
  if (!root->ChildNodeList() || root->Count() == 0) return;
  // One pass: an unwrapped element's children are examined next, in its place.
  std::vector<THtNode*> queue;
  for (int32_t i = root->Count(); i-- > 0;) queue.push_back(root->GetNode(i));
  std::vector<THtNode*> kept, freed;
  while (!queue.empty()) {
    THtNode* c = queue.back();
    queue.pop_back();
    if (IsRedundantCandidate(c) && Target->UpTo(c->Tag())) {
      freed.push_back(c);
      if (THtNodeList* cl = c->ChildNodeList()) {
        for (int32_t i = cl->Count(); i-- > 0;) queue.push_back(cl->GetNode(i));
        cl->ExtractAll();
      }
    } else {
      kept.push_back(c);
    }
  }
  if (!freed.empty()) RebuildChildren(root, kept, freed);
}

bool THtmlEditor::CanMergeFirstBlock(THtmlAnalyzer& A, TElement* Target) {
  TElement* block = BlockOfTag(Target);
  if (!block || TagIn(block->Tag(), {u"html", u"body", u"td", u"th", u"table", u"dl", u"dd", u"blockquote", u"ul", u"ol"}))
    return false;
  const String& bt = block->Tag();
  const bool textBlock = TagIn(bt, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p", u"li"});
  const bool paraBlock = TagIn(bt, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p"});
  const THtNode* root = A.Node();
  // From the first node: past a block to its next sibling, into anything else.
  for (const THtNode* n = A.FirstNode(); n;) {
    const String& t = n->Tag();
    if (textBlock && TagIn(t, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p", u"li", u"table"})) return true;
    if (paraBlock && TagIn(t, {u"ol", u"ul", u"dl", u"blockquote"})) return true;
    const THtNode* next = nullptr;
    if (!THtmlAnalyzer::IsBlockTag(t) && n->ChildNodeList() && n->Count() > 0) next = n->ChildNodeList()->GetNode(0);
    for (const THtNode* a = n; !next && a && a != root; a = a->Parent()) next = a->NextSibling();
    n = next;
  }
  return false;
}

}  // namespace qv
