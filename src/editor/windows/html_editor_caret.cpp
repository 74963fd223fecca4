// The caret model of the editor: the central placement at an element and a character position,
// placement at a point of the view, the Shift anchor and the selection it extends, saving and
// restoring the caret as an absolute position, and the display of the caret in step with the
// view's offsets and zoom.
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "editor/caret_runs.h"
#include "editor/windows/html_editor.h"
#include "layout/flow.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "markup/char_classes.h"

namespace qv {

namespace {

// A coordinate from outside made usable: NaN becomes 0, the rest is kept within +-1e7.
float SaneCoordinate(float V) { return std::isfinite(V) ? std::clamp(V, -1.0e7f, 1.0e7f) : (std::isnan(V) ? 0 : std::copysign(1.0e7f, V)); }

// Halves round away from zero, so 2.5 becomes 3. The limit of 1e7 set by SaneCoordinate keeps the
// result well inside int32_t.
int32_t RoundCoordinate(float V) { return int32_t(std::lround(SaneCoordinate(V))); }

// The walk goes on to the root, so with nested pictures Svg ends as the outermost one. A
// foreignObject met on the way up ends it with false, and Svg may already be set by then, so
// callers must go by the result.
bool InSvgContent(TElement* E, TElement*& Svg) {
  Svg = nullptr;
  for (TElement* e = E; e; e = e->GetParent()) {
    if (e->Tag() == u"foreignobject" || e->Tag() == u"foreignObject") return false;
    if (e->Tag() == u"svg") Svg = e;
  }
  return Svg != nullptr;
}

// The search limit of a placement inside a block: the nearest box that holds its own lines.
bool IsContainingLimit(TElement* E) {
  if (E->IsText()) return false;
  if (!E->GetParent() || (E->Document && E == E->Document->BodyElement)) return true;
  switch (E->DisplayOf()) {
    case dsInlineBlock: case dsTable: case dsTableRow: case dsTableCell: case dsFlex: case dsInlineFlex:
    case dsInlineTable:
      return true;
    default:
      break;
  }
  if (OutOfFlowBox(E)) return true;
  // A box that clips or scrolls in either direction also limits the search, even when its display
  // type does not.
  if (TBaseElementStyle* s = E->OwnStyle()) return OverflowX(*s) != eoVisible || OverflowY(*s) != eoVisible;
  return false;
}

}  // namespace

// Gives null when the element has no runs. An element that is not text answers with its first run
// whatever Pos is. For text the order is the run at Pos, the nearest visible run before it, the
// first visible run of the element, and last the hidden run itself.
THtLineBlock* THtmlEditor::RunAt(TElement* E, int32_t Pos) {
  if (!E || E->LineBlocks.Count() == 0) return nullptr;
  if (!E->IsText()) return E->FirstRun();
  auto* t = static_cast<TTextElement*>(E);
  THtLineBlock* r = t->CharBlock(Pos);
  // A hidden run (collapsed white space) stands for the visible run before it.
  if (r && !RunIsVisible(r)) {
    for (int32_t i = t->CharBlockIndex(Pos); i >= 0; --i) {
      THtLineBlock* b = t->LineBlocks.GetBlock(i);
      if (RunIsVisible(b)) return b;
    }
    for (int32_t i = 0; i < t->LineBlocks.Count(); ++i)
      if (RunIsVisible(t->LineBlocks.GetBlock(i))) return t->LineBlocks.GetBlock(i);
  }
  return r;
}

THtLineBlock* THtmlEditor::CurrentRun() {
  if (!IsLive(fCurrent)) return nullptr;
  return RunAt(fCurrent, Caret.CurrentChar);
}

// The zoom is applied before rounding: 10.4 at a zoom of 1.5 gives 15.6 and so 16, where rounding
// first would give 15.
rtl::TPoint THtmlEditor::DoctoScreen(float X, float Y) const {
  return rtl::TPoint(RoundCoordinate(X * DocScale()), RoundCoordinate(Y * DocScale()));
}

// X and Y are document units with the view's offset already added, but not yet zoomed. fCurrent
// and Caret.CurrentChar must be set before the call, because with Shift held they become the end
// of the selection.
void THtmlEditor::SetCaret(float X, float Y) {
  Caret.X = X;
  Caret.Y = Y;
  const rtl::TPoint p = DoctoScreen(X, Y);
  SetPlatformCaretPos(float(p.X), float(p.Y));
  TDocSelection* sel = Selection();
  if (ShiftPressed() && IsLive(ShiftElement) && sel && fCurrent) {
    // Only an empty selection takes its start from the Shift anchor. One that already holds
    // something keeps its start, and just its end follows the caret.
    if (sel->Empty()) {
      sel->SetStartElement(ShiftElement);
      sel->StartPos = ShiftPos;
    }
    sel->SetEndElement(fCurrent);
    sel->EndPos = Caret.CurrentChar;
    if (Doc()) Doc()->InvalidatePaint();
    Repaint();
  }
}

// False means that the element is not live or that no usable point was found. In the second case
// fCurrent and Caret.CurrentChar have changed all the same, while Caret.X and Caret.Y keep their
// old values.
bool THtmlEditor::CarettoElement(TElement* E, int32_t CharPos, bool UpdateUserX, bool AfterPrevious) {
  if (!E || !IsLive(E)) return false;
  TDocSelection* sel = Selection();
  if (ShiftPressed()) {
    // The anchor is the place the caret is leaving, so it has to be taken here, before CurrentChar
    // and fCurrent are overwritten below.
    if (!ShiftElement && sel && sel->Empty() && IsLive(fCurrent)) {
      ShiftElement = fCurrent;
      ShiftPos = Caret.CurrentChar;
    }
  } else {
    ShiftElement = nullptr;
  }
  if (fEditorOptions.Contains(eoCaretVisible)) fCaretVisible = true;
  if (E->IsLineBreak()) CharPos = 1;
  if (E->IsText()) {
    // Never between the halves of a surrogate pair, nor before a combining mark: the position
    // moves on in the direction of travel.
    auto* t = static_cast<TTextElement*>(E);
    const int32_t len = int32_t(t->Text.size());
    // Positions count from 1 and stand before their character, so Text[CharPos - 2] is the
    // character just left of the caret. With "a" and a surrogate pair, position 3 splits the pair:
    // coming from 2 the caret goes on to 4, coming from 4 it goes back to 2. Caret.CurrentChar
    // must still hold the old position here.
    if (CharPos >= 2 && CharPos <= len) {
      const Char before = t->Text[size_t(CharPos - 2)];
      if (IsHighSurrogate(before) || IsArabicDiacritic(before)) CharPos += CharPos > Caret.CurrentChar ? 1 : -1;
    }
  }
  Caret.CurrentChar = CharPos;
  if (E != fCurrent) SetCurrent(E);
  if (fCaretDisabled) {
    // Inside a bracket of internal moves (a word or page move) the caret's point is not
    // needed: the bracket ends with a placement that finds it. Only the selection follows.
    SetCaret(Caret.X, Caret.Y);
    LineEndFlag = AfterPrevious;
    return E->IsText() ? E->LineBlocks.Count() > 0 : true;
  }
  const rtl::TPointF P = E->CharPoint(CharPos, AfterPrevious);
  const bool placed = std::isfinite(P.X) && std::isfinite(P.Y) && P.X > -1;
  if (placed) {
    if (Focused() && !fCaretDisabled) {
      const int32_t x = RoundCoordinate(P.X), y = RoundCoordinate(P.Y);
      // Caret.Height is still that of the previous placement, since UpdateCaretHeight runs further
      // down.
      ScrollRectIntoView(rtl::TRect(x, y, x + 20, y + Caret.Height + 5));
    }
    // CharPoint answers in document units. The offsets are read only after the scrolling above,
    // which may have changed them; values read earlier would put the caret where the text used to
    // be.
    SetCaret(P.X + DocOffsetX(), P.Y + DocOffsetY());
    // A plain move drops the selection. It stays while Shift extends it, while the left button is
    // down, with touch input, and when it is a selection of cells.
    if (!fCaretDisabled && !ShiftPressed() && sel && !sel->Empty() && !LeftButtonPressed() && !TouchEnabled() &&
        !sel->CellMode) {
      sel->Clear();
      if (Doc()) Doc()->InvalidatePaint();
    }
    if (!fCaretDisabled) {
      // The style for text to be typed is taken from the new place, and LastStyle becomes an
      // unchanged copy of it.
      TextStyle.Assign(fCurrent);
      LastStyle.Assign(TextStyle);
      LastStyle.fStyleChanged = false;
    }
    if (FMXCaret) FMXCaret->SetColor(CaretColorOver(BackgroundUnder(fCurrent)));
    if (!fCaretDisabled) CaretMoved();
  }
  // UserX is kept without the view's offset, so scrolling does not alter it. Callers that pass
  // false leave the earlier column in place.
  if (UpdateUserX) Caret.UserX = Caret.X - DocOffsetX();
  UpdateCaretHeight();
  // Kept so that UpdateCaretPosition can later ask CharPoint for the same side of the position.
  LineEndFlag = AfterPrevious;
  if (Doc() && Doc()->NeedsRepaint()) Repaint();
  return placed;
}

bool THtmlEditor::CarettoElement(TElement* E, THtLineBlock* LB, float X, float Y, bool UpdateUserX) {
  if (!E || !LB) return false;
  if (IsLive(fSelectedImage)) fSelectedImage->Flags.Exclude(efDesignerSelected);
  fSelectedImage = nullptr;
  int32_t pos = 1;
  bool after = false;
  if (E->IsText()) {
    auto* t = static_cast<TTextElement*>(E);
    pos = t->NearestSpace(SaneCoordinate(X), SaneCoordinate(Y), LB);
    // A run with Start 5 and Count 4 holds the characters 5 to 8, so position 9 lies behind its
    // last one. The flag then keeps the caret at the end of this run instead of the start of the
    // next.
    after = pos >= LB->Start + LB->Count;
    // A lone no-break space only keeps its line open, so the caret goes in front of it wherever
    // the point was.
    if (BlockShowsOnlyPlaceholder(E)) {
      pos = t->FirstChar();
      after = false;
    }
  } else {
    const rtl::TRectF r = E->GetBoundingClientRect();
    // An element that is not text has two positions, 1 before it and 2 behind it. Only a point at
    // or past its right edge gives 2.
    pos = X >= r.Right ? 2 : 1;
  }
  return CarettoElement(E, pos, UpdateUserX, after);
}

// The first line element inside E, or E itself when it holds none.
TElement* THtmlEditor::ExistingLineElementNear(TElement* E) {
  if (!E) return nullptr;
  TElement* n = E->NextLineElement();
  if (n && InSubtree(n, E)) return n;
  return E;
}

void THtmlEditor::StartOfDefaultParagraph() {
  THtDocument* d = Doc();
  TElement* body = d ? d->BodyElement : nullptr;
  if (!body) return;
  // The document's default paragraph: the last paragraph of the body made with the default tag.
  for (int32_t i = body->ChildCount(); i-- > 0;) {
    TElement* c = body->GetChild(i);
    if (c && c->Tag() == fDefaultParaTag) {
      CarettoStartof(c);
      if (IsLive(fCurrent)) CarettoElement(fCurrent, Caret.CurrentChar, true, false);
      return;
    }
  }
  // Without such a paragraph a read-only document leaves the caret where it was.
  if (CanEdit()) CreateDefaultParagraph();
}

// X and Y are pixels of the view. The cases are tried in a fixed order: text drawn by a picture,
// SVG, a resizable object, an empty cell, a line hit directly, and last a search for the nearest
// line in the surrounding box. Each case that places the caret returns at once.
void THtmlEditor::SetCarettoPoint(float X, float Y) {
  THtDocument* d = Doc();
  if (!d) return;
  const float s = DocScale() > 0 ? DocScale() : 1;
  // The reverse of DoctoScreen: 300 at a zoom of 1.5 with an offset of -100 is 200 + 100 = 300 in
  // the document. A zoom of 0 or less counts as 1, which avoids a division by zero.
  const float dx = SaneCoordinate(SaneCoordinate(X) / s - DocOffsetX());
  const float dy = SaneCoordinate(SaneCoordinate(Y) / s - DocOffsetY());
  // The runs must match the present layout before the point is looked up among them.
  if (d->NeedsLayout()) RealignContent();
  THtLineBlock* r = nullptr;
  d->GetLineBlockAt(dx, dy, String(), String(), r);
  TElement* top = r ? r->E : nullptr;
  TElement* svg = nullptr;
  // Read-only, the text a picture draws takes the caret at its character (to select and copy
  // it); an editable editor takes the picture as an object.
  if (GetReadOnly())
    for (TElement* a = top; a; a = a->GetParent()) {
      TElement* node = nullptr;
      int32_t pos = 0;
      if (a->IsReplacedElement() && a->ContentTextAt(dx, dy, false, node, pos)) {
        CarettoElement(node, pos, true, false);
        return;
      }
    }
  if (top && InSvgContent(top, svg)) {
    // One object at a time carries the selected mark, so the old one loses it before
    // fSelectedImage changes.
    if (IsLive(fSelectedImage)) fSelectedImage->Flags.Exclude(efDesignerSelected);
    fSelectedImage = svg;
    if (fEditorOptions.Contains(eoCaretVisible)) svg->Flags.Include(efDesignerSelected);
    Caret.CurrentChar = 1;
    SetCurrent(svg);
    fCaretVisible = false;
    if (FMXCaret) FMXCaret->Hide();
    d->InvalidatePaint();
    Repaint();
    return;
  }
  // The point hit a box and not a line, so the nearest run inside that box is taken. The root
  // element is replaced by the body, which holds the content.
  if (r && !RunIsLineElement(r)) {
    TElement* el = r->E;
    if (el->Tag() == u"html" && d->BodyElement) el = d->BodyElement;
    THtLineBlock* nr = el->GetNearestLineBlockAt(dx, dy);
    // Below the nearest cell the caret goes to a paragraph of the body, because the nearest line
    // would draw it back into the table.
    if (el == d->BodyElement && nr && NearestCell(nr->E) && dy > nr->E->GetBoundingClientRect().Bottom) {
      StartOfDefaultParagraph();
      return;
    }
    if (nr) {
      r = nr;
      top = el;
    }
  }
  if (!r) r = d->SelfFlow ? d->SelfFlow->FirstBlock : nullptr;
  if (!r) return;
  if (!top) top = r->E;
  TElement* E = r->E;
  if (E->IsReplacedElement()) {
    TBaseElementStyle* st = E->OwnStyle();
    // A replaced element that can be resized is selected as an object, with the selection's start
    // and end both on it and the caret hidden. Others go on to the normal placement below.
    if (st && qv::Resize(*st) != erNone) {
      if (IsLive(fSelectedImage)) fSelectedImage->Flags.Exclude(efDesignerSelected);
      fSelectedImage = E;
      Caret.CurrentChar = 1;
      SetCurrent(E);
      fCaretVisible = false;
      if (FMXCaret) FMXCaret->Hide();
      if (TDocSelection* sel = Selection()) {
        sel->SetStartElement(E);
        sel->SetEndElement(E);
        sel->StartPos = sel->EndPos = 1;
      }
      if (fEditorOptions.Contains(eoCaretVisible)) E->Flags.Include(efDesignerSelected);
      d->InvalidatePaint();
      Repaint();
      return;
    }
  }
  // A hit on a line break moves to the text run before it. With "abc" and two breaks, the first
  // break leads to "abc", while the second follows another break and keeps the caret on its own
  // empty line.
  if (E->IsLineBreak() && r->PreviousBlock && r->PreviousBlock->E->IsText() && !r->PreviousBlock->E->IsLineBreak()) {
    r = r->PreviousBlock;
    E = r->E;
  }
  if (!E->IsText() && E->ChildCount() == 0 && (E->Tag() == u"td" || E->Tag() == u"th")) {
    if (!CanEdit()) {
      // Nothing is added to a read-only document: the caret takes the cell itself.
      Caret.CurrentChar = 1;
      CarettoElement(E, 1, true, false);
      return;
    }
    // An empty cell has no character for the caret to stand at, so it gets a no-break space.
    // Indexes, styles and layout are then renewed before CarettoElement asks for a point in the
    // new text.
    auto* t = static_cast<TTextElement*>(E->AddChild(&TTextElement::ClassRef));
    t->SetContent(u"\u00A0");
    d->RecalcIndexes();
    d->RecalcStyles();
    d->Recalc();
    CarettoElement(t, 1, true, false);
    return;
  }
  if (RunIsLineElement(r)) {
    CarettoElement(E, r, dx, dy, true);
    return;
  }
  // A block: the nearest line of text inside the box that holds the point.
  TElement* limit = top;
  while (limit && !IsContainingLimit(limit)) limit = limit->GetParent();
  if (!limit) limit = d;
  TTextElement* found = nullptr;
  // The search runs forward in document order from the element hit and ends on leaving the limit,
  // so the caret cannot land in a neighbouring box.
  for (TElement* e = top; e && InSubtree(e, limit); e = e->NextElement()) {
    if (e->IsText() && e->LineBlocks.Count() > 0 && e->IsLineElement()) {
      found = static_cast<TTextElement*>(e);
      break;
    }
    // An empty default paragraph met on the way gets a space, so that it can have a line. The
    // check of LineBlocks after the layout covers the case that none was made.
    if (!e->IsText() && e->ChildCount() == 0 && e->Tag() == fDefaultParaTag && CanEdit()) {
      auto* t = static_cast<TTextElement*>(e->AddChild(&TTextElement::ClassRef));
      t->SetContent(u" ");
      d->RecalcIndexes();
      d->RecalcStyles();
      d->Recalc();
      if (t->LineBlocks.Count() > 0) {
        found = t;
        break;
      }
    }
  }
  if (!found) {
    bool anyLine = false;
    // A new paragraph is made only when the whole document has no line. If there is one elsewhere,
    // the caret stays where it was.
    for (TElement* e = d->NextElement(); e && !anyLine; e = e->NextElement()) anyLine = e->IsLineElement() && e->FirstRun();
    if (!anyLine && CanEdit()) {
      CreateDefaultParagraph();
      CaretStart();
    }
    return;
  }
  // The line of the point: runs above it are passed until the point's line is reached.
  THtLineBlock* best = found->LineBlocks.GetBlock(0);
  if (!RunIsVisible(best)) best = NextCaretRun(best) ? NextCaretRun(best) : best;
  // The last run whose top is not below the point wins. With tops at 0, 20 and 40 and dy at 25,
  // the run at 20 is kept and the one at 40 ends the loop. A point above all of them keeps the
  // first run.
  for (THtLineBlock* b = best; b && InSubtree(b->E, limit); b = NextCaretRun(b)) {
    if (RunDocTop(b) > dy) break;
    best = b;
  }
  // On that line, the run nearest to the point's x.
  THtLineBlock* lineFirst = best;
  for (THtLineBlock* p = PreviousCaretRun(best); p && RunSameLine(p, best) && InSubtree(p->E, limit); p = PreviousCaretRun(p))
    lineFirst = p;
  THtLineBlock* pick = lineFirst;
  float bestDist = INFINITY;
  for (THtLineBlock* b = lineFirst; b && RunSameLine(b, lineFirst) && InSubtree(b->E, limit); b = NextCaretRun(b)) {
    const float left = b->E->IsText() ? b->E->CharPoint(b->Start, false).X : b->E->GetBoundingClientRect().Left;
    const float right = left + b->LogicalWidth;
    // The distance is 0 inside the run. For a run from 50 to 90, a dx of 40 or of 100 gives 10. On
    // equal distances the earlier run stays, as only a smaller one replaces it.
    const float dist = dx < left ? left - dx : dx > right ? dx - right : 0;
    if (dist < bestDist) {
      bestDist = dist;
      pick = b;
    }
    if (dist == 0) break;
  }
  // The nearest line is in a cell although the search covered the whole body. If the point is also
  // below that cell's table, it is meant for the text after the table.
  if (limit == d->BodyElement && NearestCell(pick->E) && dy > RunDocTop(pick) + pick->LogicalHeight) {
    TElement* cell = NearestCell(pick->E);
    ITableCell* c = AsTableCell(cell);
    TElement* table = c ? c->CellTable() : nullptr;
    if (table && dy > table->GetBoundingClientRect().Bottom) {
      StartOfDefaultParagraph();
      return;
    }
  }
  if (RunIsLineElement(pick)) {
    CarettoElement(pick->E, pick, dx, dy, true);
  } else {
    CarettoEndof(pick->E);
    UpdateCaretPosition();
  }
}

void THtmlEditor::UpdateCaret() {
  if (!IsLive(fCurrent)) return;
  // Re-placed at its character without scrolling and without notices, then one notice.
  fCaretDisabled = true;
  // At a position shared by two lines, the caret is no longer held at the end of the upper one.
  LineEndFlag = false;
  UpdateCaretPosition();
  EnableCaret();
}

// Ends a bracket of internal moves. The flag must be cleared before the one notice that stands for
// all of them.
void THtmlEditor::EnableCaret() {
  fCaretDisabled = false;
  CaretMoved();
}

void THtmlEditor::SaveCaret() {
  if (!IsLive(fCurrent)) {
    fCaretSavedPos = -1;
    return;
  }
  // For an element at absolute position 40 with FirstChar 3, a caret at 5 gives 40 + 5 - 1 = 44,
  // less 2 for the skipped characters, so 42. When FirstVisibleChar is 3 too, restoring computes
  // 42 + 3 - 40 = 5 again.
  int32_t pos = fCurrent->AbsoluteLinePosition() + Caret.CurrentChar - 1;
  if (fCurrent->IsText()) pos -= static_cast<TTextElement*>(fCurrent)->FirstChar() - 1;
  fCaretSavedPos = pos;
  TDocSelection* sel = Selection();
  // Remembers that the caret stood at the start of the selection. It is passed to the lookup on
  // restoring, where one absolute position can belong to two elements.
  Caret.SelectRight = sel && sel->RealStartElement() == fCurrent && sel->RealStartPos() == Caret.CurrentChar;
}

void THtmlEditor::RestoreCaret() {
  // A negative value means that nothing was saved. The saved position is not used up, so it can be
  // restored more than once.
  if (fCaretSavedPos < 0) return;
  SetAbsoluteCaretPosition(fCaretSavedPos);
  Caret.SelectRight = false;
}

int32_t THtmlEditor::AbsoluteCaretPosition() {
  if (!IsLive(fCurrent)) return -1;
  const int32_t first = fCurrent->IsText() ? static_cast<TTextElement*>(fCurrent)->FirstVisibleChar() : 1;
  return fCurrent->AbsoluteLinePosition() + Caret.CurrentChar - first;
}

void THtmlEditor::SetAbsoluteCaretPosition(int32_t Value) {
  // -1 is the "no position" answer of AbsoluteCaretPosition and changes nothing. Other negative
  // values find no element and send the caret to the start.
  if (Value == -1 || !Doc()) return;
  // A position shared by the current element and its neighbour stays with the current one.
  if (IsLive(fCurrent) && AbsoluteCaretPosition() == Value) {
    Caret.SelectRight = false;
    return;
  }
  TElement* e = Value < 0 ? nullptr : Doc()->GetElementbyAbsolutePosition(Value, Caret.SelectRight);
  Caret.SelectRight = false;
  if (!e || !e->GetParent()) {
    CaretStart();
    return;
  }
  const int32_t first = e->IsText() ? static_cast<TTextElement*>(e)->FirstVisibleChar() : 1;
  int32_t pos = Value + first - e->AbsoluteLinePosition();
  if (e->IsText()) {
    // A restored position never splits a surrogate pair.
    auto* t = static_cast<TTextElement*>(e);
    const int32_t len = int32_t(t->Text.size());
    // len + 1 is the place behind the last character. The clamp matters when the text has become
    // shorter since the position was taken.
    pos = std::clamp(pos, 1, len + 1);
    if (pos >= 2 && pos <= len && IsHighSurrogate(t->Text[size_t(pos - 2)])) ++pos;
  } else {
    pos = std::clamp(pos, 1, 2);
  }
  // Set directly and not through CarettoElement, so this function does not scroll to the caret
  // itself. The character goes first, then the element, and the point is computed from both.
  Caret.CurrentChar = pos;
  SetCurrent(e);
  UpdateCaretPosition();
}

// ---- Caret display ----

void THtmlEditor::ShowCaret() {
  if (!fEditorOptions.Contains(eoCaretVisible)) return;
  if (FMXCaret) {
    // The height follows the zoom, the width stays 1: a Height of 16 at a zoom of 1.5 gives 24.
    const rtl::TSizeF size(1, float(Caret.Height) * DocScale());
    if (FMXCaret->Size().Width() != size.Width() || FMXCaret->Size().Height() != size.Height()) {
      FMXCaret->BeginUpdate();
      FMXCaret->SetSize(size);
      FMXCaret->EndUpdate();
    }
    // The bar stands one document unit left of the character's edge. SetPlatformCaretPos and
    // ShowPlatformCaret use the same shift, so the caret does not jump between them.
    FMXCaret->SetPos(rtl::TPointF(float(RoundCoordinate((Caret.X - 1) * DocScale())),
                                  float(RoundCoordinate(Caret.Y * DocScale()))));
    FMXCaret->Show();
  }
  fCaretVisible = true;
  UpdateBlinking();
}

// fCaretVisible stays as it is: the caret is only taken off the screen.
void THtmlEditor::HideCaret() {
  if (fEditorOptions.Contains(eoCaretVisible) && FMXCaret) FMXCaret->Hide();
  UpdateBlinking();
}

// Finds the point again from the element and character, for use after the offsets or the layout
// have changed. It does not scroll and leaves UserX alone. Without a usable point the old one
// stays, but the height is still renewed.
void THtmlEditor::UpdateCaretPosition() {
  if (!IsLive(fCurrent)) return;
  const rtl::TPointF P = fCurrent->CharPoint(Caret.CurrentChar, LineEndFlag);
  if (std::isfinite(P.X) && std::isfinite(P.Y) && P.X >= 0) SetCaret(P.X + DocOffsetX(), P.Y + DocOffsetY());
  UpdateCaretHeight();
}

void THtmlEditor::UpdateCaretHeight() {
  float h = 16;
  if (IsLive(fCurrent)) {
    TBaseElementStyle* st = fCurrent->BaseStyle();
    const float fontSize = st ? st->MeasureFontSize() : 16;
    if (fCurrent->IsText()) {
      h = fontSize;
    } else if (fCurrent->IsReplacedElement() || fCurrent->FirstRun()) {
      // An object or a box with a run gets a caret as tall as the larger of its own height and its
      // first run. The negated test below also catches NaN, which would pass a plain h <= 0.
      h = std::max(fCurrent->CalcHeight(), fCurrent->FirstRun() ? fCurrent->FirstRun()->LogicalHeight : 0.0f);
      if (!(h > 0)) h = std::max(10.0f, fontSize);
    } else {
      h = std::max(10.0f, fontSize);
    }
  }
  // At least one pixel, whatever the font says (a font size of 0 would hide the caret).
  if (!std::isfinite(h)) h = 16;
  Caret.Height = int32_t(std::clamp(std::lround(h), 1L, 100000L));
  // Only a caret now on the screen is redrawn with the new height, so a hidden one does not
  // reappear here.
  if (fCaretVisible && FMXCaret && FMXCaret->Visible()) ShowCaret();
}

// X and Y are already zoomed, so the shift by one document unit is DocScale() here. The call moves
// the caret but does not show it.
void THtmlEditor::SetPlatformCaretPos(float X, float Y) {
  if (!FMXCaret || !Focused() || !fEditorOptions.Contains(eoCaretVisible)) return;
  FMXCaret->SetPos(rtl::TPointF(X - DocScale(), Y));
}

void THtmlEditor::ShowPlatformCaret(bool Show) {
  if (!FMXCaret) return;
  if (!Show) {
    FMXCaret->Hide();
    return;
  }
  if (Focused()) {
    const rtl::TPoint p = DoctoScreen(Caret.X - 1, Caret.Y);
    FMXCaret->SetPos(rtl::TPointF(float(p.X), float(p.Y)));
    FMXCaret->Show();
  }
}

bool THtmlEditor::BlockShowsOnlyPlaceholder(TElement* E) {
  if (!E || !E->IsText()) return false;
  auto* t = static_cast<TTextElement*>(E);
  if (t->Text != u"\u00A0") return false;
  // The placeholder is the whole first line of its block.
  THtLineBlock* r = RunAt(t, 1);
  if (!r) return false;
  THtLineBlock* p = PreviousCaretRun(r);
  THtLineBlock* n = NextCaretRun(r);
  // Nothing else may share the line, except a line break after the placeholder.
  return !(p && RunSameLine(p, r)) && !(n && RunSameLine(n, r) && !n->E->IsLineBreak());
}

bool THtmlEditor::CaretAtEndOf(TElement* E) {
  if (!E || !IsLive(fCurrent)) return false;
  THtLineBlock* r = CurrentRun();
  TElement* next = fCurrent->NextLineElement();
  // A line break that ends the caret's own line does not count as content after the caret.
  if (next && next->IsLineBreak() && r && next->FirstRun() && RunSameLine(next->FirstRun(), r))
    next = next->NextLineElement();
  if (next && InSubtree(next, E)) return false;
  // Behind the last character means LastChar + 1: with LastChar 5 the caret must be at 6.
  if (fCurrent->IsText()) return Caret.CurrentChar > static_cast<TTextElement*>(fCurrent)->LastChar();
  return true;
}

// The result is in pixels of the view, one pixel wide at any zoom, and as tall as the zoomed font
// size.
rtl::TRect THtmlEditor::CharCaretRect(TElement* E, int32_t Pos) {
  if (!E) return rtl::TRect();
  const rtl::TPointF P = E->CharPoint(Pos, false);
  const rtl::TPoint s = DoctoScreen(P.X + DocOffsetX(), P.Y + DocOffsetY());
  TBaseElementStyle* st = E->BaseStyle();
  const float fs = st ? st->MeasureFontSize() : 16;
  return rtl::TRect(s.X, s.Y, s.X + 1, s.Y + RoundCoordinate(std::max(1.0f, fs) * DocScale()));
}

// Unlike SetCarettoPoint, this takes document coordinates, without zoom or offset. The caret
// itself is not moved, but in an editable document an empty cell gets its no-break space here as
// well.
rtl::TRect THtmlEditor::CaretRectAt(float X, float Y) {
  THtDocument* d = Doc();
  if (!d) return rtl::TRect();
  X = SaneCoordinate(X), Y = SaneCoordinate(Y);
  THtLineBlock* r = nullptr;
  d->GetLineBlockAt(X, Y, String(), String(), r);
  TElement* e = r ? r->E : d;
  if (!e->IsText() && e->ChildCount() == 0 && (e->Tag() == u"td" || e->Tag() == u"th")) {
    if (!CanEdit()) {
      // Nothing is added to a read-only document: the mark stands at the cell's content.
      const rtl::TPoint s = DoctoScreen(e->PageX() + DocOffsetX(), e->PageY() + DocOffsetY());
      TBaseElementStyle* st = e->BaseStyle();
      const float fs = st ? st->MeasureFontSize() : 16;
      return rtl::TRect(s.X, s.Y, s.X + 1, s.Y + RoundCoordinate(std::max(1.0f, fs) * DocScale()));
    }
    auto* t = static_cast<TTextElement*>(e->AddChild(&TTextElement::ClassRef));
    t->SetContent(u"\u00A0");
    d->RecalcIndexes();
    d->RecalcStyles();
    d->Recalc();
    // The new text may report no first character, and position 1 is used then.
    return CharCaretRect(t, t->FirstChar() > 0 ? t->FirstChar() : 1);
  }
  if (r && r->E->IsText() && RunIsLineElement(r))
    return CharCaretRect(r->E, static_cast<TTextElement*>(r->E)->NearestSpace(X, Y, r));
  // The first text line at or below the point.
  THtLineBlock* b = r && !RunIsLineElement(r) ? r->E->GetNearestLineBlockAt(X, Y) : r;
  if (!b) b = d->SelfFlow ? d->SelfFlow->FirstBlock : nullptr;
  for (; b; b = NextCaretRun(b)) {
    if (!RunIsLineElement(b)) continue;
    // Lines that end above the point are passed. A line at 20 with a height of 16 still serves for
    // Y = 36, but not for 37.
    if (RunDocTop(b) + b->LogicalHeight < Y) continue;
    if (b->E->IsText()) return CharCaretRect(b->E, static_cast<TTextElement*>(b->E)->NearestSpace(X, Y, b));
    return CharCaretRect(b->E, 1);
  }
  // With no line at or below the point the rectangle is empty, which callers must expect.
  return rtl::TRect();
}

}  // namespace qv
