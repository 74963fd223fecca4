// THtmlEditor: typed text going into the document. Characters and strings typed at the caret,
// empty texts made where typing needs them, line breaks and new paragraphs (the Enter key).
#include <algorithm>

#include "css/css_style_getters.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/text_element.h"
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

}  // namespace qv
