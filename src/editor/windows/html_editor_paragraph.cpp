// THtmlEditor: block structure around the caret and the paragraph formats. A block split at the
// caret, a chain of ancestors split at a text position with an empty paragraph between the
// halves, an element put at a character position, and the alignment, vertical alignment in
// cells, heading level and line height written as the block's own CSS. A format value is
// taken only when it is a value of its one property, so no value adds declarations of its own.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/caret_runs.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv {

namespace {

constexpr char16_t kPlaceholder = u'\u00A0';

// ---- Values of one property ----

String Lower(const String& S) {
  String r = S;
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

bool OneOf(const String& V, std::initializer_list<const char16_t*> Words) {
  for (const char16_t* w : Words)
    if (V == w) return true;
  return false;
}

bool IsGlobalKeyword(const String& V) { return OneOf(V, {u"inherit", u"initial", u"unset", u"revert"}); }

// A number without sign, with an optional unit or percent sign (a bare number only with
// Number).
bool IsDimension(const String& V, bool Number) {
  size_t i = 0;
  if (i < V.size() && V[i] == u'+') ++i;
  size_t digits = 0;
  bool dot = false;
  for (; i < V.size(); ++i) {
    if (V[i] >= u'0' && V[i] <= u'9') {
      ++digits;
    } else if (V[i] == u'.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  const String unit = V.substr(i);
  if (unit.empty()) {
    if (Number) return true;
    // Zero needs no unit.
    for (char16_t c : V)
      if (c >= u'1' && c <= u'9') return false;
    return true;
  }
  return OneOf(unit, {u"%", u"px", u"em", u"rem", u"ex", u"ch", u"pt", u"pc", u"cm", u"mm", u"in", u"q", u"vw", u"vh",
                      u"vmin", u"vmax"});
}

}  // namespace

TTextElement* THtmlEditor::AddCaretPlaceholder(TElement* Block) {
  TTextElement* t = NewEditorText(Block, String(1, kPlaceholder));
  Block->Add(t);
  RefreshContainers(t);
  fCurrent = t;
  Caret.CurrentChar = 1;
  return t;
}

String THtmlEditor::FormatDeclaration(const String& Property, const String& Value) {
  const String v = Lower(rtl::Trim(Value));
  bool ok = !v.empty() && IsGlobalKeyword(v);
  if (!ok && Property == u"text-align")
    ok = OneOf(v, {u"left", u"right", u"center", u"justify", u"start", u"end", u"justify-all", u"match-parent",
                   u"-webkit-center"});
  else if (!ok && Property == u"vertical-align")
    ok = OneOf(v, {u"baseline", u"sub", u"super", u"text-top", u"text-bottom", u"middle", u"top", u"bottom"});
  else if (!ok && Property == u"line-height")
    ok = v == u"normal" || IsDimension(v, true);
  return ok ? Property + u": " + v + u";" : String();
}

void THtmlEditor::AddBlockCSS(TElement* Block, const String& Declaration, bool DropAlign) {
  if (!Block || Block->IsText() || Block == Doc()) return;
  if (DropAlign)
    if (THtAttributes* a = Block->Attributes()) a->ClearAttr(u"align");
  Block->AddCSS(Declaration, true, 0);
}

// ---- Inserting an element at a character ----

bool THtmlEditor::InsertElementTo(TElement* Element, TElement* InsertTo, int32_t CharPos, bool& MoveCaret) {
  if (!Element || !InsertTo || Element == InsertTo || !InsertTo->GetParent()) return false;
  // An element never goes inside itself.
  if (InSubtree(InsertTo, Element)) return false;
  TElement* parent = InsertTo->GetParent();
  if (!Element->Tag().empty() && !SchemaAllows(parent, Element->Tag())) return false;
  TElement* old = Element->GetParent();
  DocChanged(old ? Element->CommonParentWith(InsertTo) : parent, eopOther, true);
  if (old) {
    DetachFromParent(Element);
    TableStructureChanged(old);
  }
  auto* t = InsertTo->IsText() && !InsertTo->IsLineBreak() ? static_cast<TTextElement*>(InsertTo) : nullptr;
  if (t && CharPos <= 1) {
    parent->InsertBefore(InsertTo, Element);
  } else if (t && CharPos <= int32_t(t->Content().size())) {
    const String c = t->Content();
    TTextElement* rest = NewEditorText(parent, c.substr(size_t(CharPos - 1)));
    t->SetContent(c.substr(0, size_t(CharPos - 1)));
    parent->InsertAfter(InsertTo, rest);
    parent->InsertAfter(InsertTo, Element);
    RefreshContainers(rest);
    // A caret behind the split point stays on its character, now in the second half.
    if (fCurrent == InsertTo && Caret.CurrentChar > CharPos) {
      fCurrent = rest;
      Caret.CurrentChar -= CharPos - 1;
    }
    MoveCaret = true;
  } else {
    parent->InsertAfter(InsertTo, Element);
    MoveCaret = true;
  }
  RefreshContainers(Element);
  TableStructureChanged(parent);
  if (Doc()) {
    Doc()->MarkNeedsReindex();
    Doc()->MarkNeedsLayout();
  }
  return true;
}

// ---- Splitting ----

void THtmlEditor::KeepAlignment(TElement* NewBlock, const THtEditorTextStyle& Saved, bool KeepsAlign) {
  if (!KeepsAlign) return;
  if (NewBlock) {
    const char16_t* css = nullptr;
    switch (Saved.fParaAlign) {
      case thStart: css = u"text-align: start;"; break;
      case thEnd: css = u"text-align: end;"; break;
      case thRight: css = u"text-align: right;"; break;
      case thCenter: css = u"text-align: center;"; break;
      case thJustify: css = u"text-align: justify;"; break;
      default: break;
    }
    if (css) {
      NewBlock->AddCSS(css, true, 0);
      Refresh(false);
    }
  }
  TextStyle.Assign(Saved);
  CaretMoved();
}

TElement* THtmlEditor::SplitBlockAtCursor(bool AddHistory) {
  THtDocument* d = Doc();
  if (!d || !IsLive(fCurrent)) return nullptr;
  TElement* cur = fCurrent;
  TElement* block = NearestBlockOf(cur);
  if (!block || block == d) return nullptr;
  const bool keepsAlign = PreserveStyleOnNewBlock &&
                          (rtl::SameText(block->Tag(), fDefaultParaTag) || TagIn(block->Tag(), {u"p", u"li"}));
  // An item's new paragraph may go after its list, and the list with its emptied item: the
  // snapshot of an item holds its list's parent.
  TElement* recorded = block->GetParent() ? block->GetParent() : block;
  if (TagIn(block->Tag(), {u"li", u"dt", u"dd", u"blockquote"}) && recorded->GetParent()) recorded = recorded->GetParent();
  if (AddHistory) DocChanged(recorded, eopOther, true);
  THtEditorTextStyle saved;
  saved.Assign(TextStyle);

  TElement* point = cur;
  bool after = false;
  TTextElement* split = nullptr;  // the caret's text, once it is split at the caret
  // A split that AddPara or SplitBlockAt refuses may leave the caret's text in pieces, shorter
  // than the runs it was laid out with: it is laid out again before anything reads them (the
  // caret, Delete, hit tests, painting).
  auto refused = [this, &split]() -> TElement* {
    if (split && IsLive(split)) {
      RelayoutAfterEdit(split);
      UpdateCaret();
    }
    return nullptr;
  };
  if (cur->IsText()) {
    // An empty last item of a list, definition list or quote: it holds a line break, blanks or
    // the placeholder of an empty line with the caret on it, as the editor puts the caret there
    // (what Enter at an item's end leaves in the new item).
    const bool emptyLine = cur->IsLineBreak() || IsBlankText(cur) ||
                           (cur->Content() == String(1, kPlaceholder) && Caret.CurrentChar <= 1);
    if (TagIn(block->Tag(), {u"li", u"dt", u"dd", u"blockquote"}) && emptyLine &&
        cur->PreviousElement() == block && block->GetParent() && block->GetParent()->LastChildTag() == block) {
      TElement* list = block->GetParent();
      TElement* outer = list->GetParent();
      if (!outer || !rtl::SameText(outer->Tag(), u"li")) {
        fCurrent = block;
        TElement* para = AddPara();
        if (!para) {
          fCurrent = cur;
          return nullptr;
        }
        TTextElement* t = AddCaretPlaceholder(para);
        RemoveElement(block);
        fCurrent = t;
        Caret.CurrentChar = 1;
        Refresh(true);
        KeepAlignment(para, saved, keepsAlign);
        return para;
      }
      // One level out, behind the item that holds the nested list.
      if (AddHistory && outer->GetParent()) {
        History->DeleteLastState();
        DocChanged(outer->GetParent(), eopOther, true);
      }
      if (!outer->GetParent() || !SchemaAllows(outer->GetParent(), block->Tag())) return nullptr;
      DetachFromParent(block);
      outer->GetParent()->InsertAfter(outer, block);
      RefreshContainers(block);
      d->MarkNeedsReindex();
      Refresh(true);
      return block;
    }
    auto* t = cur->IsLineBreak() ? nullptr : static_cast<TTextElement*>(cur);
    split = t;
    TTextElement *left = nullptr, *right = nullptr;
    if (t) SplitTextAt(t, Caret.CurrentChar, left, right);
    if (!t || !right || IsBlankText(right)) {
      TElement* next = (right ? right : cur)->NextLineElement();
      TTextElement* spaced = nullptr;
      if (t && next && next->IsLineBreak() && PreserveStyleOnNewBlock && InSubtree(next, block)) {
        // A space at the caret keeps the line before the break from collapsing; the split
        // then comes at it.
        TTextElement* host = left ? left : t;
        const int32_t at = int32_t(host->Content().size()) + 1;
        host->SetContent(host->Content() + u" ");
        SplitTextAt(host, at, left, right);
        spaced = right;
      }
      if (spaced) {
        point = spaced;
      } else if (!next || !InSubtree(next, block)) {
        fCurrent = left ? left : right ? right : cur;
        TElement* para = AddPara();
        if (!para) {
          fCurrent = cur;
          return refused();
        }
        TElement* holder = para;
        if (PreserveStyleOnNewBlock) {
          // The formatting around the caret goes on in the new paragraph.
          TElement* parent = fCurrent->GetParent();
          if (parent && parent != block) {
            const String style = parent->GetAttribute(u"style");
            if (!style.empty()) para->SetAttribute(u"style", style);
          }
          std::vector<TElement*> chain;
          for (TElement* e = fCurrent->GetParent(); e && e != block; e = e->GetParent())
            if (TagIn(e->Tag(), {u"span", u"font", u"b", u"i", u"u", u"s"})) chain.push_back(e);
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TElement* copy = NewEditorElement(holder, (*it)->Tag());
            copy->CopyAttributesFrom(*it);
            holder->Add(copy);
            holder = copy;
          }
        }
        TTextElement* nt = NewEditorText(holder, String(1, kPlaceholder));
        holder->Add(nt);
        RefreshContainers(para);
        if (rtl::SameText(block->Tag(), u"li") && block != para && IsEmptyBlock(block)) RemoveElement(block);
        fCurrent = nt;
        Caret.CurrentChar = 1;
        d->MarkNeedsReindex();
        RelayoutAfterNewBlock(para);
        fCurrent = nt;
        Caret.CurrentChar = 1;
        UpdateCaret();
        KeepAlignment(para, saved, keepsAlign);
        return nullptr;
      } else {
        point = next;
      }
    } else {
      if (!left && PreserveStyleOnNewBlock && Caret.CurrentChar == 1) {
        // The first half keeps a placeholder character of its own.
        t->SetContent(String(1, kPlaceholder) + t->Content());
        ++Caret.CurrentChar;
        SplitTextAt(t, Caret.CurrentChar, left, right);
      }
      point = right;
    }
  } else {
    after = Caret.CurrentChar > 1;
  }
  TElement *first = nullptr, *second = nullptr;
  if (!point || !SplitBlockAt(block->Tag(), point, first, second, after)) return refused();
  bool added = false;
  for (TElement* half : {first, second})
    if (half && (half->ChildCount() == 0 || half->ContentHeight <= 0)) {
      TTextElement* pt = NewEditorText(half, String(1, kPlaceholder));
      half->Add(pt);
      RefreshContainers(pt);
      added = true;
    }
  if (added) d->MarkNeedsReindex();
  if (first && second && second->GetParent() == first->GetParent())
    RelayoutAfterNewBlock(second);
  else
    Refresh(true);
  SetModified(true);
  if (second) CarettoStartof(second);
  UpdateCaret();
  if (keepsAlign) KeepAlignment(nullptr, saved, true);
  return second;
}

void THtmlEditor::SplitBlocktoRoot(TTextElement* T, int32_t CharPos) {
  THtDocument* d = Doc();
  if (!d || !IsLive(T) || !T->GetParent()) return;
  TElement* body = d->BodyElement;
  std::vector<TElement*> ancestors;  // innermost first
  TElement* root = T->GetParent();
  while (root && root != body && !TagIn(root->Tag(), {u"td", u"th", u"tr", u"table"}) && root->GetParent()) {
    ancestors.push_back(root);
    root = root->GetParent();
  }
  if (!root) return;
  DocChanged(root, eopOther, true);
  TTextElement *left = nullptr, *right = nullptr;
  SplitTextAt(T, CharPos, left, right);
  // Copies from the outermost ancestor inwards: each inner copy is the first child of the copy
  // made before it, and what follows each ancestor moves behind its copy.
  TElement* outerCopy = nullptr;
  TElement* innermost = nullptr;
  for (size_t k = ancestors.size(); k-- > 0;) {
    TElement* a = ancestors[k];
    TElement* copy = NewEditorElement(a->GetParent(), a->Tag());
    copy->CopyAttributesFrom(a);
    if (!innermost) {
      root->InsertAfter(a, copy);
      outerCopy = copy;
    } else {
      innermost->InsertAfter(nullptr, copy);
      TElement* p = a->GetParent();
      MoveChildren(p, IndexInParent(p, a) + 1, innermost, copy);
    }
    innermost = copy;
  }
  if (innermost) {
    TElement* p = T->GetParent();
    if (left)
      MoveChildren(p, IndexInParent(p, left) + 1, innermost, nullptr);
    else if (right)
      MoveChildren(p, IndexInParent(p, right), innermost, nullptr);
    RefreshContainers(outerCopy);
  }
  // The empty paragraph between the halves, directly in the root.
  auto rootChild = [&](TElement* E) {
    TElement* e = E;
    while (e && e->GetParent() != root) e = e->GetParent();
    return e;
  };
  TElement* para = NewEditorElement(root, u"p");
  if (TElement* l = left ? rootChild(left) : nullptr)
    root->InsertAfter(l, para);
  else if (TElement* r = right ? rootChild(right) : nullptr)
    root->InsertBefore(r, para);
  else
    root->Add(para);
  para->SetInnerHTML(u"&nbsp;");
  RefreshContainers(para);
  d->MarkNeedsReindex();
  if (para->ChildCount() > 0) {
    fCurrent = para->GetChild(0);
    Caret.CurrentChar = 1;
  }
  Refresh(true);
}

// ---- Paragraph formats ----

void THtmlEditor::SetAlignment(const String& Align) {
  if (!IsLive(fCurrent)) return;
  const String decl = FormatDeclaration(u"text-align", Align);
  if (decl.empty()) return;
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty() || !fCurrent->IsLineElement()) {
    TElement* target = fCurrent->IsLineElement() ? NearestBlockOf(fCurrent) : fCurrent;
    if (!target || target == Doc()) return;
    DocChanged(target, eopOther, true);
    AddBlockCSS(target, decl, true);
    Refresh(!fCaretDisabled);
    return;
  }
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  TElement* top = sel->TopElement();
  DocChanged(top && start && top == dynamic_cast<TElement*>(start->Container) && top->GetParent() ? top->GetParent() : top,
             eopOther, true);
  if (sel->CellMode) {
    SetSelectedCellsCSS(this, decl);
    Refresh(!fCaretDisabled);
    return;
  }
  TElement* startBlock = NearestBlockOf(start);
  TElement* last = sel->LastSelected();
  if (startBlock && sel->FullSelected(startBlock) && last && InSubtree(last, startBlock)) {
    AddBlockCSS(startBlock, decl, true);
    Refresh(!fCaretDisabled);
    return;
  }
  const int32_t endPos = sel->RealEndPos();
  for (TElement* e = start; e;) {
    if (e == end && endPos == 0) break;
    if (end && e->Index > end->Index) break;
    if (e != start && !sel->InSelection(e) && e != end) break;
    TElement* block = NearestBlockOf(e);
    if (!block || block == Doc()) break;
    AddBlockCSS(block, decl, true);
    // Its nested blocks too, then on after its last descendant.
    const THtNode* stop = nullptr;
    for (const THtNode* a = block; a && !stop; a = a->FParent) stop = a->FNextSibling;
    for (TElement* n = block->NextElement(); n && n != stop; n = n->NextElement())
      if (IsBlockLevelElement(n)) AddBlockCSS(n, decl, true);
    if (end && InSubtree(end, block)) break;
    e = DeepestLast(block)->NextLineElement();
  }
  Refresh(!fCaretDisabled);
}

void THtmlEditor::SetVerticalAlignment(const String& VAlign) {
  if (!IsLive(fCurrent)) return;
  const String decl = FormatDeclaration(u"vertical-align", VAlign);
  if (decl.empty()) return;
  TDocSelection* sel = Selection();
  if (sel && !sel->Empty() && sel->CellMode) {
    DocChanged(sel->TopElement(), eopOther, true);
    SetSelectedCellsCSS(this, decl);
  } else {
    TElement* cell = AsElement(fCurrent->UpTo({String(u"td"), String(u"th")}));
    if (!cell) return;
    DocChanged(cell, eopOther, true);
    cell->AddCSS(decl, true, 0);
  }
  Refresh(!fCaretDisabled);
}

void THtmlEditor::SetHeaderLevel(int32_t Level) {
  if (!IsLive(fCurrent) || Level < 0 || Level > 6) return;
  TElement* block = NearestBlockOf(fCurrent);
  if (!block || block == Doc() || !block->GetParent() || TagIn(block->Tag(), {u"td", u"th"})) return;
  if (Doc() && block == Doc()->BodyElement) return;
  DocChanged(block, eopOther, true);
  block->SetTag(Level == 0 ? fDefaultParaTag : u"h" + rtl::UTF8ToUTF16(std::to_string(Level)));
  if (Doc()) Doc()->MarkChanged();
  Refresh(true);
}

void THtmlEditor::SetLineHeight(const String& LineHeight) {
  if (!IsLive(fCurrent)) return;
  const String decl = FormatDeclaration(u"line-height", LineHeight);
  if (decl.empty()) return;
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) {
    TElement* block = NearestBlockOf(fCurrent);
    if (!block || block == Doc()) return;
    DocChanged(block, eopOther, true);
    block->AddCSS(decl, true, 0);
    Refresh(true);
    return;
  }
  TElement* top = sel->TopElement();
  DocChanged(top, eopOther, true);
  TElement* end = sel->RealEndElement();
  TElement* previous = nullptr;
  for (TElement* n = sel->RealStartElement(); n; n = n->NextElement()) {
    TElement* block = !n->IsText() && IsBlockLevelElement(n) ? n : NearestBlockOf(n);
    if (block && block != previous && block != Doc() && sel->FullSelected(block)) block->AddCSS(decl, true, 0);
    previous = block;
    if (n == end) break;
  }
  if (top) top->StyleChanged(true);
  Refresh(true);
}

void THtmlEditor::RemoveTrailingEmptyPara() {
  THtDocument* d = Doc();
  TElement* body = d ? d->BodyElement : nullptr;
  if (!body) return;
  TElement* e = DeepestLast(body);
  while (e && e != body && IsBlankText(e)) e = e->PreviousElement();
  if (e && !rtl::SameText(e->Tag(), fDefaultParaTag)) e = AsElement(e->UpTo(fDefaultParaTag));
  if (!e || !InSubtree(e, body) || e == body) return;
  bool recorded = false;
  while (e && e != body && rtl::SameText(e->Tag(), fDefaultParaTag) && IsEmptyBlock(e)) {
    if (!recorded) {
      DocChanged(e->GetParent(), eopOther, true);
      recorded = true;
    }
    // The paragraph before it, past the white space between them.
    TElement* before = e->Previous();
    while (before && IsBlankText(before)) before = before->Previous();
    RemoveElement(e);
    e = before;
  }
  Refresh(true);
}

}  // namespace qv
