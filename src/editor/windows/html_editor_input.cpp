// Selection and the clipboard, and the keyboard: the key map of navigation, clipboard, zoom and
// editing keys. A read-only editor takes the navigation keys (with Shift to select), select all,
// copy and zoom; every key that changes the document asks CanEdit first.
#include <algorithm>
#include <cmath>

#include "canvas/windows/clipboard.h"
#include "editor/windows/html_editor.h"
#include "layout/document.h"
#include "layout/replaced_elements.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {

// Key codes of the platform.
enum : uint16_t {
  kBackspace = 8, kTab = 9, kEnter = 13, kShift = 16, kCtrl = 17, kAlt = 18, kSpace = 32,
  kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
  kDown = 40, kInsert = 45, kDelete = 46, kNumPlus = 107, kNumMinus = 109, kF7 = 118,
  kEqual = 187, kMinus = 189, kPeriod = 190
};

// The smallest zoom the keys set; the panel's own bounds clamp as well.
constexpr float kMinKeyScale = 0.1f;
constexpr float kKeyScaleStep = 0.1f;

}  // namespace

// ---- Selection and clipboard ----

void THtmlEditor::CopySelectiontoClipboard() {
  THtDocument* d = Doc();
  if (!d) return;
  TDocSelection* sel = Selection();
  if (sel && !sel->Empty()) {
    THtPanel::CopySelectiontoClipboard();
    return;
  }
  TElement* c = fCurrent;
  if (!IsLive(c) || c->IsText()) return;
  if (auto* picture = dynamic_cast<TImageElement*>(c)) {
    THtClipboard::SetImage(picture->HI);
    return;
  }
  bool whole = c->IsReplacedElement();
  switch (c->DisplayOf()) {
    case dsBlock: case dsTable: case dsTableRow: case dsTableRowGroup: case dsListItem: case dsFlex:
      whole = true;
      break;
    default: break;
  }
  if (whole) THtClipboard::SetHTML(c->OuterHTML(), c->InnerText(), Location());
}

void THtmlEditor::CutSelectiontoClipboard() {
  CopySelectiontoClipboard();
  if (CanEdit()) DeleteSelection(true, true, true);
}

rtl::TRect THtmlEditor::GetSelectionRect() {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) {
    if (!fCaretVisible) return rtl::TRect(0, 0, 0, 0);
    const rtl::TPoint p = DoctoScreen(Caret.X, Caret.Y);
    return rtl::TRect(p.X, p.Y, p.X + 1, p.Y + 1);
  }
  const float s = DocScale();
  auto corner = [&](TElement* E, int32_t Pos, bool End) {
    rtl::TPointF p;
    if (E->IsText()) {
      p = E->CharPoint(Pos, End);
      if (End)
        if (THtFont* f = E->GetFont()) p.Y += f->Size();
    } else {
      p = rtl::TPointF(E->GetRealLeft(), E->GetRealTop());
    }
    return rtl::TPoint(int32_t(std::lround((p.X + DocOffsetX()) * s)), int32_t(std::lround((p.Y + DocOffsetY()) * s)));
  };
  const rtl::TPoint a = corner(sel->RealStartElement(), sel->RealStartPos(), false);
  const rtl::TPoint b = corner(sel->RealEndElement(), sel->RealEndPos(), true);
  return rtl::TRect(a.X, a.Y, b.X, b.Y);
}

// ---- Keys ----

void THtmlEditor::UpdateShiftAnchor(fmx::TShiftState Shift) {
  if (!Shift.Contains(fmx::ssShift)) {
    ShiftElement = nullptr;
    if (TDocSelection* sel = Selection(); sel && !sel->Empty()) {
      sel->Clear();
      Repaint();
    }
  } else if (!ShiftElement && IsLive(fCurrent)) {
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
}

void THtmlEditor::TypeSpecial(const String& S) {
  if (!CanEdit()) return;
  for (Char c : S) AddChar(c);
}

void THtmlEditor::KeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) {
  LastShiftState = Shift;
  // The panel's own key scrolling is not used: the caret moves instead.
  if (OnKeyDown) OnKeyDown(Key, KeyChar, Shift);
  if (Key == 0 && KeyChar == 0) return;
  const bool ctrl = Shift.Contains(fmx::ssCtrl), alt = Shift.Contains(fmx::ssAlt), shift = Shift.Contains(fmx::ssShift);
  const bool typed = KeyChar >= 32 || KeyChar == kBackspace || KeyChar == kTab || KeyChar == kEnter ||
                     (KeyChar == 0 && (Key == kBackspace || Key == kTab || Key == kEnter));
  // A character that types replaces the selection; a key without a character never deletes it
  // (its character, when it has one, arrives in a call of its own). Tab without Ctrl in a cell
  // moves to the next cell, so it leaves the selection to the handler.
  const bool tab = KeyChar == kTab || (KeyChar == 0 && Key == kTab);
  const bool moves = tab && !ctrl && IsLive(fCurrent) && NearestCell(fCurrent);
  if (typed && !moves && CanEdit() && Selected()) DeleteSelection(true, true, true);
  if (typed) {
    // The handler asks itself which keys need an editable editor (Tab in a cell only moves).
    this->KeyChar(KeyChar ? KeyChar : char16_t(Key));
    Key = 0;
    KeyChar = 0;
    return;
  }
  const bool editable = CanEdit();
  switch (Key) {
    case kShift: case kCtrl: case kAlt: break;
    case kSpace:
      if (ctrl && shift) {
        ShiftElement = nullptr;
        TypeSpecial(u"\u00A0");
        ShiftElement = nullptr;
      }
      break;
    case kPageUp: UpdateShiftAnchor(Shift); CaretPageUp(); break;
    case kPageDown: UpdateShiftAnchor(Shift); CaretPageDown(); break;
    case kEnd:
      UpdateShiftAnchor(Shift);
      if (ctrl) CaretEnd();
      else if (alt) CaretLastCell();
      else CaretLineEnd();
      break;
    case kHome:
      UpdateShiftAnchor(Shift);
      if (ctrl) CaretStart();
      else if (alt) CaretFirstCell();
      else CaretLineStart();
      break;
    case kLeft:
      UpdateShiftAnchor(Shift);
      if (ctrl) CaretPreviousWord();
      else CaretPrevious(false);
      break;
    case kUp:
      UpdateShiftAnchor(Shift);
      if (ctrl) CaretParaStart();
      else CaretUp();
      break;
    case kRight:
      UpdateShiftAnchor(Shift);
      if (ctrl) CaretNextWord();
      else CaretNext();
      break;
    case kDown:
      UpdateShiftAnchor(Shift);
      if (ctrl) CaretParaEnd();
      else CaretDown();
      break;
    case kInsert:
      if (ctrl) CopySelectiontoClipboard();
      else if (shift && editable) PastefromClipboard();
      break;
    case kDelete:
      // The anchor goes without Shift, the selection stays: Delete deletes it.
      if (shift) UpdateShiftAnchor(Shift);
      else ShiftElement = nullptr;
      if (!editable) break;
      if (shift) CutSelectiontoClipboard();
      else if (!Selected()) DeleteChar(fCurrent, Caret.CurrentChar);
      else DeleteSelection(true, true, true);
      break;
    case '0':
      if (ctrl) SetContentScale(1);
      break;
    case 'A':
      if (ctrl && !shift && !alt) {
        DisableCaret();
        CaretEnd();
        EnableCaret();
        SelectAll();
      }
      break;
    case 'C':
      if (ctrl && !alt) CopySelectiontoClipboard();
      else if (ctrl && alt) TypeSpecial(u"\u00A9");
      break;
    case 'M':
      if (ctrl && !alt && editable) {
        if (shift) DecreaseIdent();
        else IncreaseIdent();
      }
      break;
    case 'R':
      if (ctrl && alt) TypeSpecial(u"\u00AE");
      break;
    case 'T':
      if (ctrl && alt) TypeSpecial(u"\u2122");
      break;
    case 'V':
      if (ctrl && !alt && editable) PastefromClipboard();
      break;
    case 'X':
      // Cutting copies in a read-only editor and deletes only where the editor may change.
      if (ctrl && !alt && Selected()) CutSelectiontoClipboard();
      break;
    case 'Z':
      if (ctrl && !alt && editable) Undo();
      break;
    case kNumPlus:
      if (ctrl) SetContentScale(ContentScale() + kKeyScaleStep);
      break;
    case kNumMinus:
      if (ctrl && !alt && !shift) SetContentScale(std::max(kMinKeyScale, ContentScale() - kKeyScaleStep));
      else if (ctrl && alt) TypeSpecial(u"\u2014");
      else if (shift && !ctrl && !alt) TypeSpecial(u"\u2013");
      break;
    case kMinus:
      if (ctrl) TypeSpecial(alt ? u"\u2014" : u"\u2013");
      break;
    case kPeriod:
      if (ctrl && alt) TypeSpecial(u"\u2026");
      break;
    case kF7:
      if (alt) ShowNextMisspelledWord();
      break;
    // Formatting shortcuts (Ctrl+B, I, U, E, L, K, =, 1-5) land with the formatting
    // commands; here they are taken and change nothing.
    default: break;
  }
  Key = 0;
  KeyChar = 0;
}

}  // namespace qv
