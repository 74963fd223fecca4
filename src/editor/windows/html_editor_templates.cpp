// The editor's template share: the display of template variables, the running page header and
// footer, and the template function sections wrapped around a variable.
#include <cstring>

#include "css/css_style_getters.h"
#include "editor/template_storage.h"
#include "editor/windows/html_editor.h"
#include "fmx/windows/menus.h"
#include "layout/document.h"
#include "markup/html_tree_builder.h"

namespace qv {

void THtmlEditor::SetTemplateMode(THtTemplateMode Value) {
  fTemplateMode = Value;
  // DoGetParam answers by mode, so the variables on show have to be laid out anew.
  Refresh(true);
}

String THtmlEditor::DoGetParam(TElement* Element, const String& Param) {
  // The panel's own answer comes first, then the storage's text for the current mode. A variable
  // with neither shows its own name, and an empty value counts as no answer.
  String r = THtPanel::DoGetParam(Element, Param);
  if (!r.empty()) return r;
  r = FTemplateStorage->ParamText(Param, fTemplateMode);
  return r.empty() ? Param : r;
}

TElement* THtmlEditor::RunningElement(const String& Name) {
  THtDocument* d = Doc();
  if (!d) return nullptr;
  // The search reads computed positions, so pending styles are brought up to date first. The first
  // match in document order wins.
  if (d->NeedsRestyle()) d->RecalcStyles();
  for (TElement* e = d->NextElement(); e; e = e->NextElement())
    if (!e->IsText() && e->FStyle && e->FStyle->FPosition == epRunning && RunningBlock(*e->FStyle) == Name) return e;
  return nullptr;
}

String THtmlEditor::PageHeader() {
  TElement* e = RunningElement(u"heading");
  // An empty result means either no header or an empty one.
  return e ? e->InnerHTML() : String();
}

String THtmlEditor::PageFooter() {
  TElement* e = RunningElement(u"footer");
  return e ? e->InnerHTML() : String();
}

// The running name "heading" must match the one PageHeader looks up; "header" is only the class of
// a newly made element.
void THtmlEditor::SetPageHeader(const String& Value) { SetRunningContent(u"heading", u"header", Value); }

void THtmlEditor::SetPageFooter(const String& Value) { SetRunningContent(u"footer", u"footer", Value); }

void THtmlEditor::SetRunningContent(const String& Name, const String& Class, const String& Value) {
  THtDocument* d = Doc();
  if (!d) return;
  TElement* e = RunningElement(Name);
  if (!e) {
    TElement* body = d->BodyElement;
    if (!body) return;
    DocChanged(body);
    e = body->InsertHTML(u"<div></div>");
    if (!e) return;
    e->SetStyleClass(Class);
    // This style is what lets RunningElement find the new element next time, so a second call
    // refills it and adds no other.
    e->SetSelfStyle(u"position: running(" + Name + u")");
  } else {
    DocChanged(e);
  }
  e->SetInnerHTML(Value);
  Refresh(true);
}

bool THtmlEditor::WrapInTemplateFunction(const String& Name) {
  TElement* c = Current();
  if (!c || !IsLive(c)) return false;
  // Works only with the caret inside an xtemplate element; elsewhere it returns false and changes
  // nothing.
  auto* t = dynamic_cast<TElement*>(c->UpTo(u"xtemplate"));
  if (!t) return false;
  DocChanged(t);
  const String name = EscapeHTMLText(Name);
  // For the name items, content {{name}} becomes {{#items}}{{name}}{{/items}}. The name is escaped
  // because the result is parsed as HTML. A further call wraps around the earlier section.
  t->SetInnerHTML(u"{{#" + name + u"}}" + t->InnerHTML() + u"{{/" + name + u"}}");
  Refresh(true);
  return true;
}

void WrapInTemplateFunction(THtTemplateStorage& Storage, fmx::TMenuItem* Item) {
  // The menu item's text is taken as the function name as it stands.
  if (Item && Storage.Editor) Storage.Editor->WrapInTemplateFunction(Item->Text);
}

}  // namespace qv
