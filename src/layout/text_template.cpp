// Template parameters of text elements: a text node inside an "xtemplate" element names a
// parameter whose text the host gives (the document's OnGetParam) each time it is laid out.
#include <algorithm>

#include "layout/document.h"
#include "layout/text_element.h"

namespace qv {

namespace {

bool UnderTemplateElement(const THtNode* Parent) { return Parent && Parent->FTag == u"xtemplate"; }

const String& NoTemplate() {
  static const String Empty;
  return Empty;
}

}  // namespace

const String& TTextElement::Template() const { return FTemplate ? *FTemplate : NoTemplate(); }

void TTextElement::TakeTemplate(const String& Value) {
  if (!UnderTemplateElement(FParent) || (!FTemplate && Value.empty())) return;
  if (FTemplate)
    *FTemplate = Value;
  else
    FTemplate = std::make_unique<String>(Value);
}

void TTextElement::SetParent(THtNode* Value) {
  TElement::SetParent(Value);
  if (Template().empty()) TakeTemplate(FContent);
}

void TTextElement::ApplyTemplate() {
  if (Template().empty() || !Document || !Document->OnGetParam) return;
  const String answer = Document->OnGetParam(this, *FTemplate);
  if (answer == FContent) return;
  const String keep = *FTemplate;
  SetContent(answer);
  *FTemplate = keep;
}

String TTextElement::GetInnerText() {
  if (Template().empty()) return TElement::GetInnerText();
  String r = Template();
  if (WhiteSpaceMode() == wsNormal)
    std::replace_if(r.begin(), r.end(), [](Char c) { return c == u'\r' || c == u'\n'; }, u' ');
  return r;
}

}  // namespace qv
