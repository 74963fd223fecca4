/*
 * Walks the linked runs of a layout in document order and builds the finding and selecting of
 * words on them. RunNext and RunPrevious step into and out of nested flows, ShowsNothing filters
 * what they yield for NextVisible and PreviousVisible, and RunSelectWordAt follows the visible
 * runs outwards from a character, with RunSameLine keeping it on one line. RunGetWord instead
 * stays in one chain of NextBlock and PreviousBlock links and answers a THtWord. The selection
 * written at the end is a pair of elements, each with a 1-based position in that element's text.
 */
#include "layout/run_chain.h"

#include "layout/document.h"
#include "layout/element.h"
#include "layout/flow.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {

// Climbs along the container chain are bounded: the chain is as deep as the tree, and elements
// below the depth limit take part in no layout.
constexpr int32_t kMaxClimb = 4 * MaxElementDepth + 16;

TElement* ContainerOf(const TElement* E) { return AsElement(E->Container); }

bool IsBlockLevel(TDisplayStyle D) {
  return D == dsBlock || D == dsTableRow || D == dsTableRowGroup || D == dsTableCell || D == dsListItem ||
         D == dsFlex;
}

// Narrower than IsWordSeparator: punctuation ends a word there but is not white here.
bool QuickWhite(Char C) { return C == u'\t' || C == u' ' || C == 0x00A0; }

}  // namespace

// The apostrophe and the underscore are not in the list, so "don't" and "a_b" each count as one
// word.
bool IsWordSeparator(Char C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case 0x00A0: case u'+': case u'-': case u',':
    case u'.': case u':': case u';': case u'/': case u'\\': case u'=': case u'[': case u']': case u'(':
    case u')': case u'!': case u'~': case u'<': case u'>': case u'"': case u'|': case u'?': case 0x2026:
    case u'*':
      return true;
    default:
      return false;
  }
}

// ---- Chain --------------------------------------------------------------------------------

THtLineBlock* RunLast(const THtLineBlock* B) {
  if (!B) return nullptr;
  const TFlow* f = B->E ? B->E->SelfFlow.get() : nullptr;
  if (!f || !f->LastBlock) return const_cast<THtLineBlock*>(B);
  THtLineBlock* r = f->LastBlock;
  // The last run may itself belong to an element with a flow of its own, so the descent repeats
  // until a run without inner content is reached.
  for (int32_t guard = 0; guard < kMaxClimb; ++guard) {
    while (r->NextBlock) r = r->NextBlock;
    const TFlow* g = r->E ? r->E->SelfFlow.get() : nullptr;
    if (!g || !g->LastBlock) break;
    r = g->LastBlock;
  }
  return r;
}

THtLineBlock* RunNext(const THtLineBlock* B) {
  if (!B || !B->E) return nullptr;
  // Content comes before siblings: a run whose element has a flow is followed by the first run of
  // that flow, and the run after it is reached later by climbing out.
  if (const TFlow* f = B->E->SelfFlow.get(); f && f->FirstBlock) return f->FirstBlock;
  if (B->NextBlock) return B->NextBlock;
  TElement* n = ContainerOf(B->E);
  for (int32_t guard = 0; n && guard < kMaxClimb; ++guard) {
    // An element that is its own container has nothing above it, so the climb ends.
    if (AsElement(n->Container) == n) break;
    // The element around this flow can have several line blocks; the walk goes on after the last
    // of them. If nothing follows there, the next container is tried.
    if (n->LineBlocks.Count() > 0)
      if (THtLineBlock* nb = n->LineBlocks.GetBlock(n->LineBlocks.Count() - 1)->NextBlock) return nb;
    n = ContainerOf(n);
  }
  return nullptr;
}

// Mirrors RunNext with one difference: stepping back onto a run whose element has content yields
// the last run of that content, not the run itself.
THtLineBlock* RunPrevious(const THtLineBlock* B) {
  if (!B || !B->E) return nullptr;
  if (THtLineBlock* p = B->PreviousBlock) return RunLast(p);
  TElement* n = ContainerOf(B->E);
  for (int32_t guard = 0; n && guard < kMaxClimb; ++guard) {
    if (AsElement(n->Container) == n) break;
    THtLineBlock* f = n->FirstRun();
    if (f && f->PreviousBlock) return RunLast(f->PreviousBlock);
    n = ContainerOf(n);
  }
  return nullptr;
}

namespace {
// Start is the run where the walk began, not the one before R. Its element is exempt from the
// out-of-flow test, so a walk begun at a float's run does not drop further runs of that float. A
// line break counts as showing something although its Count may be 0.
bool ShowsNothing(const THtLineBlock* R, const THtLineBlock* Start) {
  if (R->Flags.Contains(trfHidden) || !RunIsLineElement(R)) return true;
  if (R->E != Start->E && !R->E->IsText() && R->E->OutofFlow()) return true;
  return R->Flags.Contains(trfText) && !R->Flags.Contains(trfLineBreak) && R->Count == 0;
}
}  // namespace

// Passing B as its own start waives the out-of-flow test, so a float's run can be visible here and
// still be skipped by a walk that started elsewhere.
bool RunIsVisible(const THtLineBlock* B) { return B && !ShowsNothing(B, B); }

THtLineBlock* NextVisible(const THtLineBlock* B) {
  for (THtLineBlock* r = RunNext(B); r; r = RunNext(r))
    if (!ShowsNothing(r, B)) return r;
  return nullptr;
}

THtLineBlock* PreviousVisible(const THtLineBlock* B) {
  for (THtLineBlock* r = RunPrevious(B); r; r = RunPrevious(r))
    if (!ShowsNothing(r, B)) return r;
  return nullptr;
}

// ---- Kinds --------------------------------------------------------------------------------

bool RunIsLineElement(const THtLineBlock* B) {
  return B && (B->Flags.Contains(trfText) || (B->E && B->E->IsLineElement()));
}

// The replaced element is tested first, so it has length 1 even when its run is hidden. B must not
// be null.
int32_t RunVisibleLength(const THtLineBlock* B) {
  if (B->E && B->E->IsReplacedElement()) return 1;
  if (B->Flags.Contains(trfHidden)) return 0;
  return B->Count;
}

namespace {
// Start is 1-based, hence the index Start - 1. The answer 0 stands for "no character" and fails
// both the letter and the digit test.
Char FirstCharOf(const THtLineBlock* B) {
  if (!B->Flags.Contains(trfText) || B->Start < 1 || !B->E || !B->E->IsText()) return 0;
  const String& t = static_cast<const TTextElement*>(B->E)->Text;
  return size_t(B->Start) <= t.size() ? t[size_t(B->Start - 1)] : 0;
}
bool IsLetter(Char C) {
  if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z')) return true;
  if (C < 0xC0) return false;
  // Outside ASCII: whatever has case, and the scripts without case (CJK, Arabic, Hebrew, ...)
  // that are no punctuation or symbol block.
  if (C >= 0x2000 && C <= 0x2BFF) return false;
  if (C >= 0x3000 && C <= 0x303F) return false;
  if (C >= 0xFF00 && C <= 0xFF20) return false;
  // The multiplication and division signs are the two characters from 0xC0 to 0xFF that are not
  // letters.
  return C != 0xD7 && C != 0xF7;
}
}  // namespace

bool RunIsLetters(const THtLineBlock* B) { return IsLetter(FirstCharOf(B)); }

bool RunIsNumbers(const THtLineBlock* B) {
  Char c = FirstCharOf(B);
  return c >= u'0' && c <= u'9';
}

bool RunIsPlainText(const THtLineBlock* B) {
  return B->Flags.Contains(trfText) && !B->Flags.Contains(trfHidden) && !B->Flags.Contains(trfLineBreak) &&
         !B->Flags.Contains(trfBlank) && !B->Flags.Contains(trfSpace);
}

bool RunIsMarker(const THtLineBlock* B) {
  return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
}

String RunContentText(const THtLineBlock* B) {
  if (!B->E || B->Start < 1 || B->Count <= 0) return String();
  const String& c = B->E->Content();
  size_t s = size_t(B->Start - 1);
  if (s >= c.size()) return String();
  return c.substr(s, size_t(B->Count));
}

bool RunSameBlock(const THtLineBlock* A, const THtLineBlock* B) {
  return A && B && A->E && B->E && A->E->Container == B->E->Container;
}

namespace {
// B's line expressed in the lines of the flow of container C, when B lies inside C; False when
// a block-level box stands between them.
bool LineInContainer(const THtLineBlock* B, TStyledHTMLNode* C, int32_t& Line) {
  // B->Line counts within B's own container, so each container left on the way up to C must add
  // the line on which it starts.
  Line = B->Line;
  TElement* n = B->E;
  for (int32_t guard = 0; n && n->Container != C && guard < kMaxClimb; ++guard) {
    TElement* p = n->GetParent();
    if (!p) return false;
    if (n->Container == p) Line += p->StartLine();
    if (p != C && !p->IsText() && IsBlockLevel(p->DisplayOf())) return false;
    n = p;
  }
  return n && n->Container == C;
}
}  // namespace

bool RunSameLine(const THtLineBlock* A, const THtLineBlock* B) {
  if (!A || !B || !A->E || !B->E) return false;
  // Line numbers are directly comparable only within one container. Otherwise one run must lie
  // inside the other's container, so runs in two separate inline blocks side by side are never on
  // the same line here.
  if (A->E->Container == B->E->Container) return A->Line == B->Line;
  int32_t line = 0;
  if (auto* ac = AsElement(A->E->Container); ac && B->E->HasAsParent(ac))
    return LineInContainer(B, ac, line) && line == A->Line;
  if (auto* bc = AsElement(B->E->Container); bc && A->E->HasAsParent(bc))
    return LineInContainer(A, bc, line) && line == B->Line;
  return false;
}

// ---- Words --------------------------------------------------------------------------------

bool RunGetWord(THtLineBlock* B, THtWord& W) {
  // Cleared before the test, so a False answer leaves no word from an earlier call in W.
  W.Clear();
  if (!B || !RunIsPlainText(B)) return false;
  THtLineBlock* s = B;
  while (s->PreviousBlock &&
         ((RunIsPlainText(s->PreviousBlock) && RunIsLetters(s->PreviousBlock)) || RunIsMarker(s->PreviousBlock)))
    s = s->PreviousBlock;
  // Forwards, runs that start with a digit are taken too, while the walk back above stops at them.
  THtLineBlock* e = s;
  while (e->NextBlock && ((RunIsPlainText(e->NextBlock) && (RunIsLetters(e->NextBlock) || RunIsNumbers(e->NextBlock))) ||
                          RunIsMarker(e->NextBlock)))
    e = e->NextBlock;
  // The word's ends are runs of its text, not the markers of inline elements around it.
  while (s != B && RunIsMarker(s)) s = s->NextBlock;
  while (e != B && RunIsMarker(e)) e = e->PreviousBlock;
  W.StartBlock = s;
  W.EndBlock = e;
  return true;
}

String THtWord::Text() const {
  String r;
  for (THtLineBlock* b = StartBlock; b; b = b->NextBlock) {
    r += RunContentText(b);
    if (b == EndBlock) break;
  }
  return r;
}

bool THtWord::InSelection() const {
  if (!StartBlock || !StartBlock->E || !StartBlock->E->Document) return false;
  TDocSelection* sel = StartBlock->E->Document->Selection.get();
  if (!sel || sel->Empty()) return false;
  // The test is made per element, not per character: the word counts as selected as soon as one of
  // its elements does.
  for (THtLineBlock* b = StartBlock; b; b = b->NextBlock) {
    if (sel->InSelection(b->E)) return true;
    if (b == EndBlock) break;
  }
  return false;
}

int32_t THtWord::AbsoluteStart() const {
  return StartBlock ? StartBlock->E->AbsoluteLinePosition() + StartBlock->Start : 0;
}

// Inclusive, unlike EndPos in Select: with the element at 10, Start 5 and Count 3, the word's last
// character is at 17.
int32_t THtWord::AbsoluteEnd() const {
  return EndBlock ? EndBlock->E->AbsoluteLinePosition() + EndBlock->Start + EndBlock->Count - 1 : 0;
}

void THtWord::Select() const {
  if (!StartBlock || !EndBlock || !StartBlock->E->Document) return;
  TDocSelection& sel = *StartBlock->E->Document->Selection;
  sel.StartPos = StartBlock->Start;
  sel.SetStartElement(StartBlock->E);
  // EndPos lies one past the last character: Start 5 and Count 3 give 8.
  sel.EndPos = RunLastChar(EndBlock) + 1;
  sel.SetEndElement(EndBlock->E);
}

void RunSelectWordAt(THtLineBlock* B, int32_t CharPos, bool Left, bool Right) {
  if (!B || !B->E || !B->E->Document || !B->E->IsText()) return;
  TDocSelection& sel = *B->E->Document->Selection;
  // Runs that take the call on (across markers, inline elements and empty runs) are walked,
  // not recursed into, so that a long chain of pieces costs no stack.
  for (int32_t guard = 0; B && guard < (1 << 24); ++guard) {
    if (!B->E->IsText()) return;
    const String& s = static_cast<TTextElement*>(B->E)->Text;
    auto ch = [&s](const THtLineBlock* R, int32_t I) -> Char {
      const String& t = R->E->IsText() ? static_cast<TTextElement*>(R->E)->Text : s;
      return I >= 1 && size_t(I) <= t.size() ? t[size_t(I - 1)] : Char(0);
    };
    if (CharPos <= RunLastChar(B) && B->Count > 0) {
      if (Left && Right) {
        // White under the position leaves the selection untouched.
        if (QuickWhite(ch(B, CharPos))) return;
        if (CharPos > B->Start && QuickWhite(ch(B, CharPos - 1))) {
          // The character before is white, so the word starts right here and the search to the
          // left is dropped.
          Left = false;
          sel.StartPos = CharPos;
          sel.SetStartElement(B->E);
        } else if (CharPos <= B->Start) {
          // At the start of a run the word may have begun in an earlier one. The search to the
          // left stays on unless no visible run precedes in this block or a line break does.
          THtLineBlock* p = PreviousVisible(B);
          if (!p || p->Flags.Contains(trfLineBreak) || !RunSameBlock(p, B)) {
            Left = false;
            sel.StartPos = B->Start;
            sel.SetStartElement(B->E);
          }
        }
      }
      // An end that is not asked for keeps its old value in the selection. For "one two" in a run
      // with Start 1 and Count 7, position 6 moves left to the space at 4, so StartPos is 5; the
      // search to the right runs out at 8, so EndPos is 8 and "two" is selected.
      if (Left) {
        const THtLineBlock* r = B;
        int32_t k = CharPos;
        for (int32_t g = 0; g < (1 << 24); ++g) {
          while (k >= r->Start && !IsWordSeparator(ch(r, k))) --k;
          if (k >= r->Start) {
            sel.StartPos = k + 1;
            sel.SetStartElement(r->E);
            break;
          }
          THtLineBlock* p = PreviousVisible(r);
          if (p && p->E->IsText() && p->Flags.Contains(trfText) && !p->Flags.Contains(trfLineBreak) &&
              RunSameLine(p, r)) {
            // The run was used up without a separator, so the word goes on at the last character
            // of the previous text run on this line.
            r = p;
            k = RunLastChar(p);
            continue;
          }
          sel.StartPos = r->Start;
          sel.SetStartElement(r->E);
          break;
        }
      }
      if (Right) {
        const THtLineBlock* r = B;
        int32_t k = CharPos;
        for (int32_t g = 0; g < (1 << 24); ++g) {
          while (k <= RunLastChar(r) && !IsWordSeparator(ch(r, k))) ++k;
          if (k <= RunLastChar(r)) break;
          THtLineBlock* n = NextVisible(r);
          if (n && n->E->IsText() && n->Flags.Contains(trfText) && !n->Flags.Contains(trfLineBreak) &&
              RunSameLine(n, r)) {
            r = n;
            k = n->Start;
            continue;
          }
          break;
        }
        // k is either on the separator or one past the run's last character, so EndPos is
        // exclusive in both cases.
        sel.EndPos = k;
        sel.SetEndElement(r->E);
        // The cast holds because r is either B, checked above, or a run whose element passed
        // IsText().
        static_cast<TTextElement*>(r->E)->GetSelectionRange();
      }
      return;
    }
    // The position lies behind this run or the run is empty. Only a search for both ends moves on,
    // starting again at the first character of the next visible run in the same block.
    if (!(Left && Right)) return;
    THtLineBlock* n = NextVisible(B);
    if (!n || n->Flags.Contains(trfLineBreak) || !RunSameBlock(n, B)) return;
    B = n;
    CharPos = n->Start;
  }
}

}  // namespace qv
