// THtmlEditor: typed text going into the document. Characters and strings typed at the caret,
// empty texts made where typing needs them, line breaks and new paragraphs (the Enter key).
#include <algorithm>

#include "css/css_style_getters.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "editor/windows/ime_adapter.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// A block whose content a new paragraph must stay inside (a cell, a float, a positioned or
// scrolling box, the body): the paragraph goes after the caret's element within it.
bool IsParagraphContainer(TElement* E, TElement* Body) {
  if (!E->GetParent() || E == Body) return true;
  switch (E->DisplayOf()) {
    case dsInlineBlock: case dsTable: case dsTableRow: case dsTableCell: case dsFlex: case dsInlineFlex:
    case dsInlineTable:
      return true;
    default: break;
  }
  if (E->IsFloated()) return true;
  TBaseElementStyle* s = E->BaseStyle();
  if (!s) return false;
  if (s->FPosition == epAbsolute || s->FPosition == epFixed || s->FPosition == epRunning) return true;
  return OverflowX(*s) != eoVisible || OverflowY(*s) != eoVisible;
}

constexpr Char kNbsp = 0x00A0;

bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

bool IsLineText(TElement* E) { return E && E->IsText() && !E->IsLineBreak(); }

// The placeholder of an empty line, or a text that shows only it.
bool IsPlaceholder(TTextElement* T) {
  return T && !T->IsLineBreak() && (T->Content() == String(1, kNbsp) || T->VisibleText() == String(1, kNbsp));
}

bool BlockDisplay(TElement* E) {
  if (!E || E->IsText()) return false;
  switch (E->DisplayOf()) {
    case dsBlock: case dsListItem: case dsTableCell: case dsTable: case dsFlex: case dsInlineBlock:
    case dsTableRow: case dsTableRowGroup:
      return true;
    default: return false;
  }
}

TTextElement* NewLineBreak(TElement* Parent) {
  TTextElement* br = NewEditorText(Parent, u"\n");
  br->SetTag(u"br");
  br->TagType = htIdent;
  return br;
}

// The caret's text and every line element after it up to the end of Block, past texts that
// show nothing: True when Pos is after T's last character and nothing follows in the block.
bool AtEndOfBlock(TElement* E, int32_t Pos, TElement* Block) {
  if (E->IsText() && !E->IsLineBreak()) {
    auto* t = static_cast<TTextElement*>(E);
    if (Pos <= t->LastChar() && !IsPlaceholder(t)) return false;
  } else if (!E->IsLineBreak() && Pos < 2) {
    return false;
  }
  for (TElement* n = E->NextLineElement(); n && InSubtree(n, Block); n = n->NextLineElement()) {
    if (n->IsText() && !n->IsLineBreak() && static_cast<TTextElement*>(n)->Empty()) continue;
    return false;
  }
  return true;
}

// Something that shows follows E inside Block: a text with content, a line break, an object.
bool ShowsAfterInBlock(TElement* E, TElement* Block) {
  for (TElement* n = E->NextElement(); n && InSubtree(n, Block); n = n->NextElement()) {
    if (n->IsLineBreak() || n->IsReplacedElement()) return true;
    if (n->IsText() && !rtl::Trim(n->Content()).empty()) return true;
  }
  return false;
}

// Whether the cell is the first of its table's first row.
bool IsFirstCellOfTable(TElement* Cell) {
  TElement* row = Cell->GetParent();
  if (!row || !rtl::SameText(row->Tag(), u"tr")) return false;
  for (TElement* c = row->GetChild(0); c && c != Cell; c = c->Next())
    if (!c->IsText()) return false;
  TElement* table = AsElement(Cell->UpTo(u"table"));
  if (!table) return false;
  for (TElement* e = table->NextElement(); e && InSubtree(e, table); e = e->NextElement())
    if (rtl::SameText(e->Tag(), u"tr")) return e == row;
  return false;
}

// Empty in the sense of a new line: blank, or holding only the placeholder text.
bool ShowsNothing(TElement* E) {
  if (THtmlEditor::IsEmptyBlock(E)) return true;
  return E->ChildCount() == 1 && E->GetChild(0)->IsText() && !E->GetChild(0)->IsLineBreak() &&
         E->GetChild(0)->Content() == u"\u00A0";
}

}  // namespace

TTextElement* THtmlEditor::AddTextElement(TElement* EBefore, TElement* EAfter, const String& S) {
  TElement* parent = EBefore ? EBefore->GetParent() : EAfter ? EAfter->GetParent() : nullptr;
  if (!parent) return nullptr;
  TTextElement* t = NewEditorText(parent, String());
  if (EBefore) parent->InsertBefore(EBefore, t);
  else parent->InsertAfter(EAfter, t);
  t->ShareParentStyle();
  if (!S.empty()) t->SetAndPrepareContent(S);
  return t;
}

TElement* THtmlEditor::AddPara() {
  if (!IsLive(fCurrent)) return nullptr;
  TElement* anchor = fCurrent;
  while (TElement* p = anchor->GetParent()) {
    const TDisplayStyle d = p->DisplayOf();
    if (d != dsInline && d != dsInlineBlock) break;
    anchor = p;
  }
  TElement* parent = anchor->GetParent();
  if (!parent) return nullptr;
  const String& pt = parent->Tag();
  String tag = fDefaultParaTag;
  if (rtl::SameText(pt, u"dt")) tag = u"dd";
  else if (rtl::SameText(pt, u"dd")) tag = u"dt";
  else if (rtl::SameText(pt, u"li")) tag = u"li";
  else if (rtl::SameText(pt, u"blockquote")) tag = u"blockquote";
  TElement* body = Doc() ? Doc()->BodyElement : nullptr;
  // The new block follows the caret's block unless that block holds its content apart.
  if (parent->IsText() || !IsParagraphContainer(parent, body)) anchor = parent;
  // Enter in an empty last item, definition or quote line leaves the list or quote.
  if (tag != fDefaultParaTag && anchor->GetParent() && anchor->GetParent()->LastChildTag() == anchor &&
      ShowsNothing(anchor)) {
    tag = fDefaultParaTag;
    anchor = anchor->GetParent();
  }
  TElement* into = anchor->GetParent();
  if (!into || !SchemaAllows(into, tag)) return nullptr;
  TElement* e = NewEditorElement(into, tag);
  into->InsertAfter(anchor, e);
  RefreshContainers(e);
  if (Doc()) Doc()->MarkNeedsReindex();
  SetModified(true);
  return e;
}

// ---- Characters ----

TElement* THtmlEditor::NearestBlock(TElement* E) {
  for (TElement* e = E ? E->GetParent() : nullptr; e; e = e->GetParent())
    if (BlockDisplay(e) || !e->GetParent()) return e;
  return Doc() ? Doc()->BodyElement : nullptr;
}

void THtmlEditor::AddChar(Char Key) {
  try {
    TypeChar(Key);
  } catch (rtl::Exception& e) {
    e.SetMessage(u"AddChar: " + e.Message());
    throw;
  }
}

void THtmlEditor::TypeChar(Char Key) {
  // 1. The character is already shown as the input method's composition.
  if (FIMEAdapter && FIMEAdapter->MarkedText == String(1, Key)) return;
  if (!IsLive(fCurrent)) CaretEnd();
  if (!IsLive(fCurrent)) return;
  THtDocument* d = Doc();
  // 3. A character outside the basic plane arrives as two keys.
  if (IsHigh(Key)) {
    FLastSurrogate = Key;
    return;
  }
  // A low surrogate without its high half, or a high half followed by anything else, never
  // makes a character: neither half is stored alone.
  if (IsLow(Key) && !FLastSurrogate) return;
  if (FLastSurrogate && !IsLow(Key)) FLastSurrogate = 0;
  // 4. Editability.
  if (!CanEditElement(fCurrent)) {
    bool go = false;
    if (IsInsideDeleted(fCurrent) && CaretAtStartOfDeleted()) {
      if (CaretPrevious(false) && IsLive(fCurrent) && CanEditElement(fCurrent)) {
        go = true;
      } else if (IsLive(fCurrent)) {
        TElement* del = nullptr;
        for (TElement* e = fCurrent; e && !del; e = e->GetParent())
          if (!e->IsText() && e->HasClass(u"_deleted")) del = e;
        if (del && del != d->BodyElement && del->GetParent()) {
          fCurrent = AddTextElement(del, nullptr, String());
          Caret.CurrentChar = 1;
          go = CanEditElement(fCurrent);
        }
      }
    }
    if (!go) {
      FLastSurrogate = 0;
      return;
    }
  }
  // 5. A template variable is never typed into: the character goes beside it.
  if (TElement* var = AsElement(fCurrent->UpTo(u"xtemplate"))) {
    auto* ct = fCurrent->IsText() ? static_cast<TTextElement*>(fCurrent) : nullptr;
    if (Caret.CurrentChar <= 1) {
      TElement* prev = fCurrent->PreviousLineElement();
      if (!IsLineText(prev) || InSubtree(prev, var) || prev->Container != var->Container)
        prev = AddTextElement(var, nullptr, String());
      fCurrent = prev;
      Caret.CurrentChar = int32_t(prev->Content().size()) + 1;
    } else if (ct && Caret.CurrentChar > ct->LastChar()) {
      TElement* next = fCurrent->NextLineElement();
      while (next && InSubtree(next, var)) next = next->NextLineElement();
      if (!next) {
        next = AddTextElement(nullptr, var, String());
        d->MarkNeedsReindex();
      } else if (NearestBlock(next) != NearestBlock(var)) {
        next = AddTextElement(nullptr, fCurrent->GetParent(), String());
      }
      if (!IsLineText(next)) return;
      fCurrent = next;
      Caret.CurrentChar = 1;
      UpdateCaret();
    } else {
      return;
    }
  }
  // 6. Typing replaces a selection.
  if (TDocSelection* sel = Selection(); sel && !sel->Empty() && !sel->CellMode) {
    DeleteSelection(false, true, true);
    if (!IsLive(fCurrent)) return;
  }
  // The character goes into every selected cell as well: their table is recorded first, so that
  // undo gives all of them back.
  if (TDocSelection* sel = Selection(); sel && !sel->Empty() && sel->CellMode) {
    TElement* top = sel->TopElement();
    DocChanged(top && top->GetParent() ? top : d, eopOther, true);
  }
  // 7. The host may take a character typed as two keys.
  if (FLastSurrogate && OnSurrogatePair && OnSurrogatePair(this, FLastSurrogate, Key)) {
    FLastSurrogate = 0;
    return;
  }
  String typed;
  if (FLastSurrogate) typed += FLastSurrogate;
  typed += Key;
  FLastSurrogate = 0;
  // The typing corrections see the text with the character in it; their text is stored.
  auto correct = [this, Key](TTextElement* T, String Text, int32_t CharPos) {
    AutoCorrect(Key, Text, CharPos, T->IsLineStart());
    // A typed address made a link: the text now belongs to the part after it.
    if (fCurrent != T && CurrentIsText()) T = static_cast<TTextElement*>(fCurrent);
    T->SetAndPrepareContent(Text);
    return CharPos;
  };
  // 8a. At the end of a link the character goes after it.
  TTextElement* made = nullptr;
  bool placed = false;
  if (TElement* link = AsElement(fCurrent->UpTo(u"a")); link && IsLineText(fCurrent)) {
    auto* t = static_cast<TTextElement*>(fCurrent);
    TElement* next = fCurrent->NextLineElement();
    const bool lastInLink = !next || !InSubtree(next, link);
    if (lastInLink && Caret.CurrentChar > t->LastChar()) {
      while (next && InSubtree(next, link)) next = next->NextLineElement();
      if (IsLineText(next) && NearestBlock(next) == NearestBlock(link) && !static_cast<TTextElement*>(next)->Empty() &&
          (!TrackChanges || IsInsideAdded(next)) && CanEditElement(next)) {
        auto* n = static_cast<TTextElement*>(next);
        const int32_t first = std::max(1, n->FirstVisibleChar());
        DocChanged(n->GetParent(), eopOther, true);
        String c = n->Content();
        c.insert(size_t(std::min<int32_t>(first - 1, int32_t(c.size()))), typed);
        fCurrent = n;
        Caret.CurrentChar = correct(n, c, first);
        placed = true;
      } else {
        DocChanged(link->GetParent(), eopOther, true);
        made = AddTextElement(nullptr, link, String());
      }
    }
  }
  if (!placed) {
    // 8b. A text of its own: after a line break or an object, in another typing style, or
    // tracked outside an addition.
    const bool needNew = made || !fCurrent->IsText() || fCurrent->IsLineBreak() || !TextStyle.Same(fCurrent) ||
                         (TrackChanges && !IsInsideAdded(fCurrent));
    if (needNew) {
      TElement* cur = fCurrent;
      bool before = false;
      if (!made) {
        DocChanged(cur->GetParent(), eopOther, true);
        auto* ct = cur->IsText() ? static_cast<TTextElement*>(cur) : nullptr;
        before = cur->IsLineBreak() || Caret.CurrentChar < 2 || (ct && Caret.CurrentChar <= ct->FirstVisibleChar());
        if (before) {
          made = AddTextElement(cur, nullptr, String());
        } else if (ct && Caret.CurrentChar <= ct->LastChar()) {
          TTextElement *left = nullptr, *right = nullptr;
          SplitTextAt(ct, Caret.CurrentChar, left, right);
          made = AddTextElement(nullptr, left ? left : cur, String());
        } else {
          made = AddTextElement(nullptr, cur, String());
        }
      }
      // The placeholder of the line goes when the new text takes its place.
      bool dropPlaceholder = before && cur->IsText() && IsPlaceholder(static_cast<TTextElement*>(cur)) &&
                             cur->GetParent()->ChildCount() == 2;
      for (TElement* p = cur->GetParent(); dropPlaceholder && p && p != NearestBlock(cur); p = p->GetParent())
        if (p->ChildCount() > 2) dropPlaceholder = false;
      MarkAdded(made);
      fCurrent = made;
      Caret.CurrentChar = 1;
      if (dropPlaceholder) {
        if (History) History->ForgetTextElement(cur);
        DeleteElement(cur);
      }
      DocChanged(made->GetParent(), eopTyping, true);
      made->SetContent(typed);
      made->Text = typed;
      ApplyTypingStyle(this, made);
      made->ShareParentStyle();
      d->MarkNeedsReindex();
    } else {
      // 8c. Into the caret's text.
      auto* t = static_cast<TTextElement*>(fCurrent);
      DocChanged(t->GetParent(), eopTyping, true);
      String v = t->VisibleText();
      int32_t at = 0;
      const bool placeholder = v == String(1, kNbsp) && Key != u' ' &&
                               (Caret.CurrentChar <= std::max(1, t->FirstVisibleChar()) ||
                                t->TextFlags.Contains(tfRightIsBlock));
      if (placeholder) {
        v = typed;
        at = 1;
      } else {
        const int32_t vi = std::clamp(VisibleCaretIndex(t, Caret.CurrentChar), 1, int32_t(v.size()) + 1);
        const bool closes = typed.size() == 1 && (Key == u'!' || Key == u',' || Key == u'.');
        if (closes && vi >= 2 && (v[size_t(vi - 2)] == u' ' || v[size_t(vi - 2)] == kNbsp)) {
          v[size_t(vi - 2)] = Key;
          at = vi - 1;
        } else {
          v.insert(size_t(vi - 1), typed);
          at = vi;
        }
      }
      Caret.CurrentChar = std::max(1, correct(t, v, at));
    }
  }
  // 9. The common end.
  SetModified(true);
  DisableCaret();
  if (TDocSelection* sel = Selection(); sel && !sel->Empty() && sel->CellMode) {
    SetSelectedCellsInnerHTML(fCurrent->OuterHTML());
    Refresh(false);
  } else {
    RelayoutAfterEdit(fCurrent);
  }
  EnableCaret();
  Repaint();
  if (IsLive(fCurrent)) {
    CarettoElement(fCurrent, Caret.CurrentChar, false, false);
    CaretNext();
  }
  UpdateIMEIfActive();
  if (ShiftPressed() && IsLive(fCurrent)) {
    if (TDocSelection* sel = Selection()) sel->Clear();
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
  if (AfterChange) AfterChange(this);
  if (WordPredictionService()) UpdateWordPrediction();
}

// ---- Strings ----

void THtmlEditor::AddString(const String& Str) {
  if (!IsLive(fCurrent) || Str.empty() || fCurrent->UpTo(u"xtemplate") || !CanEditElement(fCurrent)) return;
  // One snapshot, which further typing in the same text joins: undo takes the string away alone.
  DocChanged(fCurrent->GetParent(), eopTyping, true);
  auto* t = IsLineText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
  const int32_t pos = Caret.CurrentChar;
  if (t && pos > t->FirstVisibleChar() && pos <= t->LastChar() + 1) {
    if (!TrackChanges || IsInsideAdded(t)) {
      String c = t->Content();
      const size_t before = c.size();
      c.insert(size_t(std::clamp<int32_t>(pos - 1, 0, int32_t(c.size()))), Str);
      // Stored as it stands: no-break spaces stay (a Tab's single one too).
      t->SetContent(c);
      t->Text = c;
      Caret.CurrentChar = pos + int32_t(t->Content().size() - before);
      RelayoutAfterEdit(t);
    } else {
      TTextElement *left = nullptr, *right = nullptr;
      SplitTextAt(t, pos, left, right);
      TTextElement* n = AddTextElement(nullptr, left ? left : t, Str);
      MarkAdded(n);
      fCurrent = n;
      Caret.CurrentChar = int32_t(n->Content().size()) + 1;
      Refresh(false);
    }
  } else {
    TElement* cur = fCurrent;
    const bool after = !cur->IsLineBreak() && pos > 1 && (!t || pos > t->FirstVisibleChar());
    TTextElement* n = after ? AddTextElement(nullptr, cur, Str) : AddTextElement(cur, nullptr, Str);
    MarkAdded(n);
    fCurrent = n;
    Caret.CurrentChar = int32_t(n->Content().size()) + 1;
    Refresh(false);
  }
  SetModified(true);
  Repaint();
}

// ---- Line breaks and paragraphs ----

TElement* THtmlEditor::AddLineBreak(TElement* AddAfter, bool AddHistory, bool Soft) {
  THtDocument* d = Doc();
  if (!d) return nullptr;
  auto relayout = [d] {
    d->ResetCache();
    d->RecalcIndexes();
    d->RecalcStyles();
    d->Recalc();
  };
  TElement* result = nullptr;
  THtEditorTextStyle keep;
  bool hardEnd = false;
  TElement* block = nullptr;
  TElement* newBlock = nullptr;  // the paragraph a hard Enter brought in
  bool inBlock = false;          // the edit stayed inside the caret's block
  if (AddAfter) {
    // 1. After a given element.
    TElement* parent = AddAfter->GetParent();
    if (!parent) return nullptr;
    if (AddHistory) DocChanged(parent, eopOther, true);
    result = NewLineBreak(parent);
    parent->InsertAfter(AddAfter, result);
  } else {
    if (!IsLive(fCurrent)) return nullptr;
    block = NearestBlock(fCurrent);
    if (!block) return nullptr;
    auto* ct = IsLineText(fCurrent) ? static_cast<TTextElement*>(fCurrent) : nullptr;
    // 2. At the very start of a table a paragraph goes before it.
    if (TagIn(block->Tag(), {u"td", u"th"}) && ct && ct->IsLineStart() &&
        Caret.CurrentChar <= std::max(1, ct->FirstVisibleChar()) && IsFirstCellOfTable(block)) {
      TElement* table = AsElement(block->UpTo(u"table"));
      TElement* outer = table ? table->GetParent() : nullptr;
      if (!outer || !SchemaAllows(outer, u"p")) return nullptr;
      DocChanged(outer, eopOther, true);
      TElement* p = NewEditorElement(outer, u"p");
      outer->InsertBefore(table, p);
      TTextElement* t = NewEditorText(p, String(1, kNbsp));
      p->Add(t);
      RefreshContainers(p);
      relayout();
      fCurrent = t;
      Caret.CurrentChar = 1;
      UpdateCaret();
      Repaint();
      // The document changed: it says so, as every other edit does.
      DoAfterChange(false);
      return t;
    }
    // 3. The snapshot. Enter in an empty last item puts a line break after its list: the
    // snapshot then holds the list's parent, so that undo takes that line break away too.
    TElement* recorded = TagIn(block->Tag(), {u"td", u"th", u"tr", u"table", u"body"}) || !block->GetParent()
                             ? block
                             : block->GetParent();
    if (rtl::SameText(block->Tag(), u"li") && !Soft && IsEmptyBlock(block) && recorded->GetParent() &&
        recorded->LastChildTag() == block)
      recorded = recorded->GetParent();
    if (AddHistory) DocChanged(recorded, eopOther, true);
    if (rtl::SameText(block->Tag(), u"li") && !Soft) {
      // 5. A list item is split at the caret.
      SplitListItemAtCaret();
      SetModified(true);
      Refresh(true);
      return nullptr;
    }
    const int32_t pos = Caret.CurrentChar;
    if (Soft || !AtEndOfBlock(fCurrent, pos, block)) {
      inBlock = true;
      // 4a.
      const TWhiteSpace ws = ct ? ct->WhiteSpaceMode() : wsNormal;
      if (ct && pos > 1 && (ws == wsPre || ws == wsPreWrap)) {
        // Pre text takes a line end and the indentation of the caret's line.
        String c = ct->Content();
        const size_t at = size_t(std::min<int32_t>(pos - 1, int32_t(c.size())));
        size_t lineStart = c.find_last_of(u"\r\n", at == 0 ? 0 : at - 1);
        lineStart = lineStart == String::npos || at == 0 ? 0 : lineStart + 1;
        const String ins = u"\r\n" + LeadingWhitespace(c.substr(lineStart, at - lineStart));
        c.insert(at, ins);
        int32_t caret = int32_t(at + ins.size()) + 1;
        const bool pastEnd = caret > int32_t(c.size());
        if (pastEnd && AtEndOfBlock(ct, pos, block)) c += kNbsp;
        ct->SetContent(c);
        ct->Text = c;
        Caret.CurrentChar = caret;
        if (pastEnd && c.size() + 1 == size_t(caret))
          if (TElement* n = ct->NextLineElement(); n && InSubtree(n, block)) {
            fCurrent = n;
            Caret.CurrentChar = 1;
          }
      } else if (ct && pos > 1) {
        TTextElement *left = nullptr, *right = nullptr;
        SplitTextAt(ct, pos, left, right);
        TTextElement* br = nullptr;
        if (!left) {
          br = NewLineBreak(right->GetParent());
          right->GetParent()->InsertBefore(right, br);
        } else {
          TElement* link = AsElement(left->UpTo(u"a"));
          TElement* host = left;
          if (link && !right) {
            TElement* last = link;
            while (last->ChildCount() > 0) last = last->GetChild(last->ChildCount() - 1);
            if (last == left) host = link;
          }
          br = NewLineBreak(host->GetParent());
          host->GetParent()->InsertAfter(host, br);
        }
        TElement* target = right;
        if (!target) {
          TElement* next = br->Next();
          if (IsLineText(next))
            target = PreserveStyleOnNewBlock ? AddTextElement(nullptr, br, u" ") : next;
          else
            target = AddTextElement(nullptr, br, String(1, kNbsp));
        }
        result = br;
        fCurrent = target;
        Caret.CurrentChar = 1;
        // A line break with nothing after it in its block shows no new line: a second one does.
        if (!ShowsAfterInBlock(br, block)) br->GetParent()->InsertAfter(br, NewLineBreak(br->GetParent()));
      } else {
        TElement* cur = fCurrent;
        result = NewLineBreak(cur->GetParent());
        if (cur->IsLineBreak()) {
          cur->GetParent()->InsertAfter(cur, result);
          fCurrent = result;
          Caret.CurrentChar = 1;
        } else {
          cur->GetParent()->InsertBefore(cur, result);
        }
      }
    } else {
      // 4b. A hard Enter at the end of a block.
      keep.Assign(TextStyle);
      hardEnd = true;
      if (TagIn(block->Tag(), {u"td", u"th"})) {
        inBlock = true;
        TElement* cur = fCurrent;
        result = NewLineBreak(cur->GetParent());
        cur->GetParent()->InsertAfter(cur, result);
        TTextElement* t = AddTextElement(nullptr, result, String(1, kNbsp));
        fCurrent = t;
        Caret.CurrentChar = 1;
      } else {
        TElement* para = AddPara();
        if (!para) return nullptr;
        newBlock = para;
        TTextElement* t = NewEditorText(para, String(1, kNbsp));
        para->Add(t);
        RefreshContainers(para);
        fCurrent = t;
        Caret.CurrentChar = 1;
        result = t;
      }
      TextStyle.Assign(keep);
    }
  }
  // 6.
  SetModified(true);
  if (newBlock) {
    // A block brought in after the caret's: the two are laid out again, what follows moves.
    RelayoutAfterNewBlock(newBlock);
  } else if (inBlock && block && IsLive(block)) {
    // A line break inside the block.
    RelayoutAfterEdit(IsLive(fCurrent) && InSubtree(fCurrent, block) ? fCurrent : block);
    Repaint();
    UpdateCaret();
  } else {
    Refresh(true);
  }
  if (hardEnd && PreserveStyleOnNewBlock && block &&
      (rtl::SameText(block->Tag(), u"p") || rtl::SameText(block->Tag(), fDefaultParaTag))) {
    TextStyle.Assign(keep);
    CaretMoved();
  }
  return result;
}

void THtmlEditor::RegisterAutoreplace(const String& ATemplate, const String& AValue, const String& ABlock,
                                      const String& AAttributes) {
  if (ATemplate.empty()) return;
  TAutoreplace* entry = nullptr;
  for (TAutoreplace& a : AutoreplaceList)
    if (a.Template == ATemplate) entry = &a;
  if (!entry) entry = &AutoreplaceList.emplace_back();
  entry->Trigger = ATemplate.back();
  entry->Template = ATemplate;
  entry->Replacement = AValue;
  entry->BlockTag = ABlock;
  entry->BlockAttributes = AAttributes;
}

}  // namespace qv
