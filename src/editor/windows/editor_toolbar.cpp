#include "editor/windows/editor_toolbar.h"

#include "editor/windows/html_editor.h"
#include "editor/windows/editor_text_style.h"
#include "layout/element.h"
#include "layout/selection.h"

namespace qv {

namespace {
// An item name as an attribute value: only plain characters are kept.
String AttributeText(const String& S) {
  String r;
  for (char16_t c : S)
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')
      r += c;
  return r;
}
}  // namespace

String THtEditorToolbar::ItemsHTML() const {
  String h = u"<body style=\"margin:2px;white-space:nowrap\">";
  for (const TItem& i : Items) {
    h += u"<span class=\"ecbutton";
    if (!i.Enabled) h += u" disabled";
    if (i.Down) h += u" down";
    h += u"\" name=\"" + AttributeText(i.Name) + u"\" style=\"display:inline-block;padding:4px 6px\">";
    h += i.Content + u"</span>";
  }
  return h + u"</body>";
}

namespace {

struct TTagItem {
  const char16_t* Name;
  const char16_t* Tag;
};
const TTagItem kTagItems[] = {{u"bold", u"b"},   {u"italic", u"i"},        {u"underline", u"u"},
                              {u"strike", u"s"}, {u"superscript", u"sup"}, {u"subscript", u"sub"}};

// Whether the selection's start (the caret without a selection) lies inside Tag or a synonym.
bool TagAtSelection(THtmlEditor& E, const String& Tag) {
  TDocSelection* sel = E.Selection();
  TElement* at = sel && !sel->Empty() ? sel->StartElement() : E.Current();
  for (int32_t depth = 0; at && depth < 10000; at = at->GetParent(), ++depth)
    if (!at->IsText() && SameTag(at->Tag(), Tag)) return true;
  return false;
}

}  // namespace

void THtEditorToolbar::UpdateStates() {
  if (!Editor) return;
  for (TItem& i : Items)
    for (const TTagItem& t : kTagItems)
      if (i.Name == t.Name) i.Down = TagAtSelection(*Editor, t.Tag);
}

std::vector<THtEditorToolbar::TItem> THtEditorToolbar::StandardItems() {
  return {{u"bold", u"<b>B</b>"},
          {u"italic", u"<i>I</i>"},
          {u"underline", u"<u>U</u>"},
          {u"strike", u"<s>S</s>"},
          {u"fontsize", u"A&#x2195;"},
          {u"fontfamily", u"Aa"},
          {u"superscript", u"x<sup>2</sup>"},
          {u"subscript", u"x<sub>2</sub>"},
          {u"spacer", u"&#x2002;", false},
          {u"bullets", u"&#x2022;"},
          {u"numbering", u"1."},
          {u"indent", u"&#x21E5;"},
          {u"outdent", u"&#x21E4;"},
          {u"alignleft", u"&#x2590;&#x2500;"},
          {u"aligncenter", u"&#x2500;&#x2502;&#x2500;"},
          {u"alignright", u"&#x2500;&#x258C;"},
          {u"color", u"<span style=\"color:red\">A</span>"}};
}

bool THtEditorToolbar::RunItem(const String& Name) {
  // Every item changes the document: a read-only editor takes none of them.
  if (!Editor || Name.empty() || !Editor->CanEdit()) return false;
  THtmlEditor& e = *Editor;
  for (const TTagItem& t : kTagItems)
    if (Name == t.Name) {
      // An item is a switch: where the selection already starts inside its tag (or a synonym
      // of it), the click takes the tag away.
      if (TagAtSelection(e, t.Tag)) e.UntagSelection(t.Tag, String());
      else e.TagSelection(t.Tag, String());
      return true;
    }
  if (Name == u"bullets") e.SetListStyle(u"ul", String());
  else if (Name == u"numbering") e.SetListStyle(u"ol", String());
  else if (Name == u"indent") e.IncreaseIdent();
  else if (Name == u"outdent") e.DecreaseIdent();
  else if (Name == u"alignleft") e.SetAlignment(u"left");
  else if (Name == u"aligncenter") e.SetAlignment(u"center");
  else if (Name == u"alignright") e.SetAlignment(u"right");
  else return false;
  return true;
}

String THtEditorToolbar::ItemAtPoint(float X, float Y) {
  if (!Doc()) return String();
  TElement* e = ElementAtPoint(X / DocScale() - DocOffsetX(), Y / DocScale() - DocOffsetY());
  // The item is the nearest "ecbutton" around the element hit; items are never nested deeply.
  for (int32_t depth = 0; e && depth < 64; e = e->GetParent(), ++depth) {
    const String cls = e->GetAttribute(u"class");
    if (cls == u"ecbutton" || rtl::Pos(u"ecbutton ", cls) == 1) {
      if (rtl::Pos(u" disabled", cls) > 0) return String();
      return e->GetAttribute(u"name");
    }
  }
  return String();
}

void THtEditorToolbar::MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) {
  const String item = Button == fmx::mbLeft ? ItemAtPoint(X, Y) : String();
  THtPanel::MouseUp(Button, Shift, X, Y);
  RunItem(item);
}

void THtEditorToolbar::PointerMoved(const rtl::TPointF& FormPoint, float Scale) {
  PointerPos = FormPoint;
  PointerScale = Scale;
  const rtl::TPointF origin = THtmlEditor::ControlToFormPoint(this, rtl::TPointF(0, 0));
  const float x = FormPoint.X - origin.X, y = FormPoint.Y - origin.Y;
  // Outside the toolbar the hover goes.
  if (x < 0 || y < 0 || x > Width() || y > Height()) MouseMove(fmx::TShiftState(), -1000, -1000);
  else MouseMove(fmx::TShiftState(), x, y);
}

}  // namespace qv
