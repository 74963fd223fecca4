// The format at the caret: reading it from an element, comparing it with one, the font size in
// any unit, and the bracket within which a style change is applied to the selection.
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "editor/windows/editor_text_style.h"
#include "editor/windows/html_editor.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {

// The initial font size in pixels: what an em is where no styled parent gives one.
constexpr float kInitialFontSizePx = 16;

// The element whose style decides E's format: text reads its parent's.
TElement* StyledElementOf(TElement* E) {
  if (E && E->IsText()) return E->GetParent();
  return E;
}

// A null or unstyled element counts as 16 pixels, so callers may pass a missing parent or root
// without a check.
float FontPx(TElement* E) {
  TElementStyle* s = E ? E->Style() : nullptr;
  return s ? s->FontSizePx() : kInitialFontSizePx;
}

// Percent, em, rem and the viewport units depend on a parent, the root or the view, so their
// number means nothing once taken from its element. FontSizeOf turns those into pixels.
bool KeepsUnit(TMeasureUnit U) {
  switch (U) {
    case muPX: case muIN: case muMM: case muPt: case muCM: case muEX: case muPC:
      return true;
    default:
      return false;
  }
}

// The font size of E as a measure of its own: with its unit for the absolute units and ex,
// else as pixels.
TMeasure FontSizeOf(TElement* E) {
  TMeasure r;
  r.Init(nullptr);
  TElementStyle* s = E ? E->Style() : nullptr;
  if (!s) {
    r.SetPx(kInitialFontSizePx);
    return r;
  }
  TMeasure m = FontSize(*s);
  // A calc or auto size has no single number to carry over, so it also ends as pixels. A size of
  // 12pt stays 12 with muPt, while 1.5em under a 20px parent becomes 30px.
  if (KeepsUnit(m.FMUnit) && !m.Calc && !m.GetAuto()) {
    r.SetValue(m.FValue);
    r.SetAuto(false);
    r.FMUnit = m.FMUnit;
  } else {
    r.SetPx(s->FontSizePx());
  }
  return r;
}

String FontFamilyOf(TElement* E) {
  // A text that has its font answers with that font's family. One without a font yet falls through
  // to the family its style names.
  if (E && E->IsText())
    if (THtFont* f = static_cast<TTextElement*>(E)->Font) return f->Family();
  TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s ? s->FontFamily() : String();
}

bool SameNumber(float A, float B) {
  // The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001. Around 16 it
  // is 0.0016, so 16 and 16.001 are the same and 16 and 16.01 are not.
  const float tol = std::max(0.0001f, 0.0001f * std::min(std::fabs(A), std::fabs(B)));
  return std::fabs(A - B) <= tol;
}

}  // namespace

// ---- The fonts of the selection ----

bool THtEditorTextStyle::SelectionHasTwoFonts() {
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  if (!sel || sel->Empty()) return false;
  THtDocument* d = sel->FDocument;
  TElement* start = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  if (!d || !start || !end) return false;
  // The scan is kept between calls so that a selection growing from a fixed start costs only the
  // elements newly taken in. It holds while the document, the layout generation and the start
  // element stay the same.
  TFontScan& c = FFontScan;
  // The elements the scan remembers are alive while the layout it was made on stands: freeing
  // an element asks for a new layout.
  const bool settled = !d->NeedsLayout() && !d->NeedsReindex();
  TElement* from = start;
  if (settled && c.Doc == d && c.Generation == d->LayoutGeneration && c.Start == start && c.End) {
    // A known second font answers at once for an end at or after it. An end before it needs a new
    // scan from the start, since the stretch up to there may hold one font only.
    if (c.Second) {
      if (end->Index >= c.Second->Index) return true;
    } else {
      // No second font was met up to c.End, so a shorter selection has none either. A longer one
      // goes on behind it: after a scan of elements 10 to 40, an end at 55 reads 41 to 55 against
      // the same c.First.
      if (end == c.End || end->Index < c.End->Index) return false;
      from = c.End->NextElement();
    }
    if (c.Second) from = start;
  }
  if (from == start) {
    c = TFontScan();
    c.Doc = d;
    c.Generation = d->LayoutGeneration;
    c.Start = start;
  }
  for (TElement* e = from; e; e = e->NextElement()) {
    if (e->IsText())
      if (THtFont* f = static_cast<TTextElement*>(e)->Font) {
        if (!c.HasFirst) {
          c.First = f->RealName;
          c.HasFirst = true;
        } else if (f->RealName != c.First) {
          c.Second = e;
          c.End = end;
          // Without a settled layout the remembered pointers and indexes could go stale, so the
          // answer is given but nothing is kept for the next call.
          if (!settled) c = TFontScan();
          return true;
        }
      }
    // Tested after the element was looked at, so the end element's own font counts.
    if (e == end) break;
  }
  c.End = end;
  if (!settled) c = TFontScan();
  return false;
}

// ---- Font size value ----

float THtFontSize::Value(TMeasureUnit Units) const {
  // Reading without an editor throws, while SetValue without one does nothing.
  if (!FEditor) throw EHtmlEditorException(u"Editor selection is empty");
  return FEditor->TextStyle.GetFontSizeValue(Units);
}

void THtFontSize::SetValue(TMeasureUnit Units, float Value) const {
  if (FEditor) FEditor->TextStyle.SetFontSizeValue(Units, Value);
}

// ---- The record ----

void THtEditorTextStyle::Init(THtmlEditor* Editor) {
  fEditor = Editor;
  // FontSizeValue works on the TextStyle of the editor it points to, not on the record it is a
  // member of.
  FontSizeValue.FEditor = Editor;
  fFontSize.Init(nullptr);
  fFontSize.SetPx(kInitialFontSizePx);
}

// Copies the format only. The editor, FontSizeValue, the font scan and fStyleChanged keep the
// target's own values.
void THtEditorTextStyle::Assign(const THtEditorTextStyle& Source) {
  if (&Source == this) return;
  fFontName = Source.fFontName;
  fFontSize = Source.fFontSize;
  // The copied size must not go on referring to the element style behind the source's measure.
  fFontSize.Style = nullptr;
  fBold = Source.fBold;
  fItalic = Source.fItalic;
  fUnderline = Source.fUnderline;
  fStrikeout = Source.fStrikeout;
  fSubscript = Source.fSubscript;
  fSuperscript = Source.fSuperscript;
  fColor = Source.fColor;
  fBgColor = Source.fBgColor;
  fBorderColor = Source.fBorderColor;
  selempty = Source.selempty;
  fTextTransform = Source.fTextTransform;
  fParaAlign = Source.fParaAlign;
  fLeftMargin = Source.fLeftMargin;
  fOrderedList = Source.fOrderedList;
  fUnorderedList = Source.fUnorderedList;
  fVAlign = Source.fVAlign;
}

void THtEditorTextStyle::Assign(TElement* Element) {
  // A null or unstyled element leaves the whole record as it was, fStyleChanged included.
  if (!Element) return;
  TBaseElementStyle* s = Element->BaseStyle();
  if (!s) return;
  const THtFontStyles fs = TextStyle(*s);
  fBold = fs.Contains(hfsBold);
  fItalic = fs.Contains(hfsItalic);
  fUnderline = fs.Contains(hfsUnderline);
  fStrikeout = fs.Contains(hfsStrikeOut);
  fColor = TextColor(*s);
  fBgColor = BackgroundColor(*s);

  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  const bool hasSelection = sel && !sel->Empty();
  fFontName = FontFamilyOf(Element);
  // An empty name stands for a selection of mixed fonts.
  if (hasSelection && SelectionHasTwoFonts()) fFontName.clear();

  // The block that gives the paragraph's properties.
  TElement* block = nullptr;
  if (!hasSelection) {
    if (!Element->IsText() && !Element->IsLineElement())
      block = Element;
    else
      block = dynamic_cast<TElement*>(Element->NearestBlockParent());
  } else {
    block = sel->TopElement();
  }
  THtDocument* d = Element->Document;
  // The body is not taken as a paragraph: with no block below it, the element speaks for itself.
  if (!block || (d && block == d->BodyElement)) block = Element;

  fBorderColor = 0;
  if (TBaseElementStyle* bs = block->BaseStyle()) {
    // One colour stands for all four sides: the first drawn border in the order top, right,
    // bottom. The left colour is the fallback, taken without asking whether that border is drawn.
    if (bs->BorderTopStyle() != lsNone && bs->BorderTopWidthPx() > 0)
      fBorderColor = BorderTopColor(*bs);
    else if (bs->BorderRightStyle() != lsNone && bs->BorderRightWidthPx() > 0)
      fBorderColor = BorderRightColor(*bs);
    else if (bs->BorderBottomStyle() != lsNone && bs->BorderBottomWidthPx() > 0)
      fBorderColor = BorderBottomColor(*bs);
    else
      fBorderColor = BorderLeftColor(*bs);
  }

  fFontSize = FontSizeOf(StyledElementOf(Element));

  const TVAlign va = VerticalAlign(*s);
  fSubscript = va == vaSub;
  fSuperscript = va == vaSuper;
  fTextTransform = TextTransform(*s);
  fParaAlign = TextAlign(*s);
  // A floated replaced element shows its float side as its alignment, over the text-align read
  // just before.
  if (Element->IsReplacedElement() && Element->OwnStyle()) {
    const TFloat f = Float(*Element->OwnStyle());
    if (f == fLeft) fParaAlign = thLeft;
    if (f == fRight) fParaAlign = thRight;
  }

  // One lookup covers both tags, so the two list flags can't both be set.
  TElement* list = AsElement(Element->UpTo({u"ul", u"ol"}));
  fOrderedList = list && list->Tag() == u"ol";
  fUnorderedList = list && list->Tag() == u"ul";

  fLeftMargin.clear();
  TElement* para = AsElement(Element->UpTo(u"p"));
  if (!para) para = dynamic_cast<TElement*>(Element->NearestBlockParent());
  if (para && para->OwnStyle()) {
    TMeasure m = para->OwnStyle()->MarginLeft();
    // Auto and zero margins leave the string empty, so empty means no indent.
    if (!m.GetAuto() && m.Px() != 0) fLeftMargin = m.AsString();
  }

  fVAlign = vaTop;
  if (TElement* cell = AsElement(Element->UpTo({u"td", u"th"})))
    if (TBaseElementStyle* cs = cell->BaseStyle()) fVAlign = VerticalAlign(*cs);
  // The record now mirrors the element, so a format left waiting by StartUpdate is dropped here.
  fStyleChanged = false;
}

// Compares character format only; alignment, lists, margins, borders and cell alignment are not
// looked at.
bool THtEditorTextStyle::Same(TElement* Element) {
  if (!Element) return false;
  TBaseElementStyle* s = Element->BaseStyle();
  if (!s) return false;
  const THtFontStyles fs = TextStyle(*s);
  if (fBold != fs.Contains(hfsBold) || fItalic != fs.Contains(hfsItalic) ||
      fUnderline != fs.Contains(hfsUnderline) || fStrikeout != fs.Contains(hfsStrikeOut))
    return false;
  if (fColor != TextColor(*s) || fBgColor != BackgroundColor(*s)) return false;
  TMeasure mine = fFontSize;
  // Sizes are compared in whole pixels, so 15.6 and 16.4 are equal here, both rounding to 16.
  if (std::lround(mine.Px()) != std::lround(FontPx(StyledElementOf(Element)))) return false;
  const TVAlign va = VerticalAlign(*s);
  if (fSubscript != (va == vaSub) || fSuperscript != (va == vaSuper)) return false;
  if (fTextTransform != TextTransform(*s)) return false;
  return rtl::SameText(fFontName, FontFamilyOf(Element));
}

float THtEditorTextStyle::GetFontSizeValue(TMeasureUnit Units) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur) throw EHtmlEditorException(u"Editor selection is empty");
  TElement* styled = StyledElementOf(cur);
  TElementStyle* st = styled ? styled->Style() : nullptr;
  if (!st) throw EHtmlEditorException(u"Editor selection is empty");
  TMeasure m = FontSize(*st);
  // A size written in the asked unit is returned as written, free of rounding. Otherwise the
  // computed pixels are converted at 96 to the inch: 16px gives 12 in points.
  if (m.FMUnit == Units && !m.Calc && !m.GetAuto()) return m.FValue;
  const float P = st->FontSizePx();
  switch (Units) {
    case muPercent:
      // Rounded to a whole percent: 20px against a parent size of 16 gives 125. A missing or zero
      // parent size gives 0 instead of a division by zero.
      return m.Parent && *m.Parent != 0 ? float(std::nearbyint(P * 100 / *m.Parent)) : 0;
    case muIN:
      return P / 96;
    case muMM:
      return 25.4f * P / 96;
    case muPt:
      return P * 72 / 96;
    case muCM:
      return 2.54f * P / 96;
    case muEM: {
      // Ems of the parent's size; without a styled parent, of the initial size.
      TElement* parent = styled->GetParent();
      const float base = parent && parent->OwnStyle() ? FontPx(parent) : kInitialFontSizePx;
      return base > 0 ? P / base : 0;
    }
    case muEX:
      return P / 11;
    case muPC:
      return P * 6 / 96;
    case muREM: {
      THtDocument* d = styled->Document;
      TElement* root = d ? AsElement(d->FindNode(u"html")) : nullptr;
      const float base = root && root->OwnStyle() ? FontPx(root) : kInitialFontSizePx;
      return base > 0 ? P / base : 0;
    }
    case muVW:
    case muVH: {
      THtDocument* d = styled->Document;
      // With a view 800 wide, 16px is 2vw. No document or an empty view gives 0.
      const float side = d ? (Units == muVW ? d->ViewRect.Width() : d->ViewRect.Height()) : 0;
      return side > 0 ? P * 100 / side : 0;
    }
    default:
      return P;
  }
}

void THtEditorTextStyle::SetFontSizeValue(TMeasureUnit Units, float Value) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (cur) {
    TElement* styled = StyledElementOf(cur);
    if (TElementStyle* st = styled ? styled->Style() : nullptr) {
      TMeasure m = FontSize(*st);
      // Setting the size already in force returns before StartUpdate, so no change is recorded and
      // the document is not marked modified.
      if (m.FMUnit == Units && SameNumber(m.FValue, Value) && SameFontSize(*this)) return;
    }
  }
  fFontSize.Init(nullptr);
  if (Units == muPX) {
    fFontSize.SetPx(Value);
  } else {
    fFontSize.SetValue(Value);
    fFontSize.SetAuto(false);
    fFontSize.FMUnit = Units;
  }
  // When this returns false, the size still stands in fFontSize and fStyleChanged is set.
  // EndUpdate belongs only to a true result.
  if (StartUpdate(true)) {
    fEditor->SetSelectionCSS(u"font-size:" + fFontSize.AsString() + u";");
    EndUpdate();
  }
  if (fEditor) fEditor->CaretMoved();
}

void THtEditorTextStyle::ClearCSS(const String& Name) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur) return;
  // Recorded before the first style is touched. The current element keeps its own declaration;
  // only its descendants lose theirs.
  fEditor->DocChanged(cur, eopOther);
  // Every element inside the current one: from the one after it up to its last descendant.
  for (TElement* e = cur->NextElement(); e && e->HasAsParent(cur); e = e->NextElement())
    if (e->SelfStyleSheet) e->ClearCSS(Name, true);
  if (THtDocument* d = cur->Document) {
    d->MarkChanged();
    d->MarkNeedsLayout();
    d->InvalidatePaint();
  }
}

// Opens the bracket around a style change. After true the caret is disabled and the selection
// saved until EndUpdate; after false the caret is not left disabled and EndUpdate must not follow.
bool THtEditorTextStyle::StartUpdate(bool ApplyToWord) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur) {
    if (ApplyToWord) fStyleChanged = true;
    return false;
  }
  fEditor->DisableCaret();
  TDocSelection* sel = fEditor->Selection();
  if (sel && sel->Inverted()) sel->Invert();
  // Noted before the word is selected below, since EndUpdate uses it to tell a selection made here
  // from the user's own.
  selempty = !sel || sel->Empty();
  if (ApplyToWord && cur->IsLineElement() && sel) {
    if (sel->Empty()) fEditor->SelectWordAtCursor();
    // A current line element that is not text has no word to select, so positions 1 to 2 select
    // the element itself.
    if (sel->Empty() && !cur->IsText()) {
      sel->SetStartElement(cur);
      sel->StartPos = 1;
      sel->SetEndElement(cur);
      sel->EndPos = 2;
    }
  }
  if (!sel || sel->Empty()) {
    fEditor->EnableCaret();
    if (ApplyToWord) fStyleChanged = true;
    return false;
  }
  // A current block is recorded itself. For a line element the selection's top element is
  // recorded, and only with ApplyToWord; without it nothing is recorded here.
  if (!cur->IsLineElement())
    fEditor->DocChanged(cur, eopOther);
  else if (ApplyToWord)
    fEditor->DocChanged(sel->TopElement(), eopOther);
  sel->SaveSelection();
  return true;
}

void THtEditorTextStyle::EndUpdate() {
  if (!fEditor) return;
  // The tree changed as the command went; its indexes, styles and layout are renewed here,
  // once for the whole command, before positions are read again.
  if (THtDocument* d = fEditor->Doc(); d && (d->NeedsReindex() || d->NeedsRestyle() || d->NeedsLayout())) {
    // The order matters: styles are computed on renewed indexes, and layout on renewed styles.
    d->ResetCache();
    d->RecalcIndexes();
    d->CalcStyle(&d->Styles);
    d->Recalc();
  }
  if (TDocSelection* sel = fEditor->Selection()) {
    // A selection that StartUpdate made for the word goes away again, together with its shift
    // anchor. One the user had comes back as saved.
    if (selempty) {
      sel->Clear();
      fEditor->ShiftElement = nullptr;
    } else {
      sel->RestoreSelection();
    }
  }
  fEditor->UpdateCaret();
  // Without a live current element the caret was not placed: the bracket still ends.
  if (fEditor->CaretDisabled()) fEditor->EnableCaret();
  fEditor->SetModified(true);
}

void THtEditorTextStyle::NotifyCaretMoved() {
  if (fEditor) fEditor->CaretMoved();
}

}  // namespace qv
