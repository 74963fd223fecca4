// Template parameters of text elements: a text node inside an "xtemplate" element names a
// parameter whose text the host gives (the document's OnGetParam) each time it is laid out.
#include <algorithm>

#include "layout/document.h"
#include "layout/text_element.h"

namespace qv {

namespace {

bool UnderTemplateElement(const THtNode* Parent) { return Parent && Parent->FTag == u"xtemplate"; }

const String& NoTemplate() {
  // Static, so the reference Template() hands out stays valid when there is no entry.
  static const String Empty;
  return Empty;
}

}  // namespace

TTextElement::~TTextElement() {
  FStyle.Share(nullptr);  // the parent's
  // The map is keyed by the element's address, so an entry must not outlive its element.
  if (TextFlags.Contains(tfTemplate) && Document && !Document->Flags.Contains(efDestroying))
    if (Document->TextTemplates) Document->TextTemplates->erase(this);
}

const String& TTextElement::Template() const {
  if (!TextFlags.Contains(tfTemplate) || !Document || !Document->TextTemplates) return NoTemplate();
  auto it = Document->TextTemplates->find(this);
  return it == Document->TextTemplates->end() ? NoTemplate() : it->second;
}

void TTextElement::TakeTemplate(const String& Value) {
  // An empty name is refused only while the flag is unset; later it may overwrite a stored one.
  if (!UnderTemplateElement(FParent) || !Document || (!TextFlags.Contains(tfTemplate) && Value.empty())) return;
  if (!Document->TextTemplates)
    Document->TextTemplates = std::make_unique<std::unordered_map<const TElement*, String>>();
  (*Document->TextTemplates)[this] = Value;
  TextFlags.Include(tfTemplate);
}

void TTextElement::SetParent(THtNode* Value) {
  TElement::SetParent(Value);
  ShareParentStyle();
  // Runs after the base call because TakeTemplate reads FParent. A name already stored stays, so
  // text answered by the host does not become the name on a later move.
  if (Template().empty()) TakeTemplate(FContent);
}

void TTextElement::ApplyTemplate() {
  if (Template().empty() || !Document || !Document->OnGetParam) return;
  // A copy, because Template() refers into the map and the name is written back after SetContent.
  const String keep = Template();
  const String answer = Document->OnGetParam(this, keep);
  if (answer == FContent) return;
  SetContent(answer);
  (*Document->TextTemplates)[this] = keep;
}

String TTextElement::GetInnerText() {
  if (Template().empty()) return TElement::GetInnerText();
  String r = Template();
  // Each CR and LF becomes its own space, so a CR LF pair gives two.
  if (WhiteSpaceMode() == wsNormal)
    std::replace_if(r.begin(), r.end(), [](Char c) { return c == u'\r' || c == u'\n'; }, u' ');
  return r;
}

}  // namespace qv
