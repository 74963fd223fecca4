// The catalogue of template variables and the display of placeholders.
#include "editor/template_storage.h"

#include "editor/template_functions.h"
#include "markup/node_list.h"

namespace qv {

namespace {

// Text, comments, declarations and processing instructions do not count: their tag is empty or
// starts with "!" or "?".
bool IsElement(const THtNode* N) {
  const String& t = N->Tag();
  return !t.empty() && t[0] != u'!' && t[0] != u'?';
}

bool IsNameStart(Char c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= 0xC0;
}

bool IsNameChar(Char c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

bool IsXMLName(StringView S) {
  if (S.empty() || !IsNameStart(S[0])) return false;
  for (Char c : S)
    if (!IsNameChar(c)) return false;
  return true;
}

std::unique_ptr<THtXMLNode> EmptyCatalogue() { return std::make_unique<THtXMLNode>(String(u"<varibles/>")); }

}  // namespace

THtTemplateStorage::THtTemplateStorage(THtmlEditor* AEditor) : Editor(AEditor), FVars(EmptyCatalogue()) {}

THtTemplateStorage::~THtTemplateStorage() = default;

void THtTemplateStorage::RegisterVariable(THtXMLNode* Node) {
  // The root itself is refused, since adding it below itself would close the tree into a cycle.
  if (!Node || Node == FVars.get()) return;
  FVars->AddNode(Node);
  FIndexed = false;
}

void THtTemplateStorage::RegisterVariable(std::unique_ptr<THtXMLNode> Node) { RegisterVariable(Node.release()); }

void THtTemplateStorage::RegisterVariables(const String& XML) {
  auto root = std::make_unique<THtXMLNode>(XML);
  THtNodeList* l = root->ChildNodeList();
  if (!l) return;
  // The children leave the parsed root all at once: taken out one by one from the front, each
  // would shift every sibling behind it.
  std::vector<THtNode*> children;
  // The pointers are copied first because ExtractAll leaves the list without them; from then on
  // this function must hand over or delete each child.
  children.reserve(size_t(l->Count()));
  for (THtNode* c : *l) children.push_back(c);
  l->ExtractAll();
  for (THtNode* c : children) {
    // The links still point into the parsed tree. With them cleared, AddNode gets a node that
    // belongs to no tree, and nothing refers to root once it is freed.
    c->FParent = nullptr;
    c->FNextSibling = nullptr;
    auto* x = IsElement(c) ? dynamic_cast<THtXMLNode*>(c) : nullptr;
    if (x) FVars->AddNode(x);
    else delete c;
  }
  FIndexed = false;
}

void THtTemplateStorage::Clear() {
  FVars = EmptyCatalogue();
  FIndexed = false;
  // Both containers hold raw pointers into the tree just replaced, so they are emptied at once and
  // not left for the next BuildIndex.
  FChildren.clear();
  FNodes.clear();
}

// Walks the tree with its own stack, so deep nesting costs no call depth. Siblings that share a
// tag land in one vector in document order, which FindVariable relies on when it takes the front.
void THtTemplateStorage::BuildIndex() const {
  FChildren.clear();
  FNodes.clear();
  std::vector<const THtNode*> stack{FVars.get()};
  while (!stack.empty()) {
    const THtNode* n = stack.back();
    stack.pop_back();
    THtNodeList* l = n->ChildNodeList();
    if (!l) continue;
    for (int32_t i = 0; i < l->Count(); ++i) {
      const THtNode* c = l->GetNode(i);
      if (!IsElement(c)) continue;
      const auto* x = static_cast<const THtXMLNode*>(c);
      FChildren[TKey{static_cast<const THtXMLNode*>(n), c->Tag()}].push_back(x);
      FNodes.insert(x);
    }
    // Pushed last to first, so the first child is popped and visited first.
    for (int32_t i = l->Count(); i-- > 0;)
      if (IsElement(l->GetNode(i))) stack.push_back(l->GetNode(i));
  }
  FIndexed = true;
}

const THtXMLNode* THtTemplateStorage::FindVariable(const String& Name) const {
  StringView name(Name);
  // Arguments are cut before the split, so a dot inside them makes no segment:
  // "customer.name(1.5)" is looked up as "customer.name".
  if (const size_t paren = name.find(u'('); paren != StringView::npos) name = name.substr(0, paren);
  while (!name.empty() && (name.front() == u' ' || name.front() == u'\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
  std::vector<StringView> segments;
  for (size_t b = 0;;) {
    const size_t dot = name.find(u'.', b);
    const StringView seg = name.substr(b, dot == StringView::npos ? StringView::npos : dot - b);
    // An empty segment is no XML name, so an empty text, "a..b" and "a." all end here, before an
    // index is built.
    if (!IsXMLName(seg)) return nullptr;
    segments.push_back(seg);
    if (dot == StringView::npos) break;
    b = dot + 1;
  }
  if (!FIndexed) BuildIndex();
  // Depth first over the candidates of each segment, earlier siblings first: the first node
  // reached for the last segment is the first match in document order. Every catalogue node is
  // met at most once.
  struct TStep {
    const THtXMLNode* Node;
    size_t Depth;  // segments matched down to Node
  };
  std::vector<TStep> stack{{FVars.get(), 0}};
  TKey key{nullptr, String()};
  while (!stack.empty()) {
    const TStep s = stack.back();
    stack.pop_back();
    key.Parent = s.Node;
    key.Name.assign(segments[s.Depth]);
    auto it = FChildren.find(key);
    if (it == FChildren.end()) continue;
    if (s.Depth + 1 == segments.size()) return it->second.front();
    // Pushing all candidates gives backtracking: if the first of two "customer" groups has no
    // "name", the second is tried next. The reverse order puts the earlier sibling on top.
    for (size_t i = it->second.size(); i-- > 0;) stack.push_back({it->second[i], s.Depth + 1});
  }
  return nullptr;
}

// Traced in name mode with "upper" registered: "{{#upper}}{{customer.name}}{{/upper}}" gives the
// prefix "upper(", the name "customer.name" and one closing parenthesis, so
// "upper(customer.name)". The closing tags are never read.
String THtTemplateStorage::ParamText(const String& Param, THtTemplateMode Mode) const {
  StringView rest(Param);
  String prefix;
  int32_t open = 0;
  const THtTemplateFunctionRegistry* registry = TemplateFunctionRegistry();
  while (rest.substr(0, 3) == u"{{#") {
    rest.remove_prefix(3);
    const size_t close = rest.find(u"}}");
    const StringView fn = rest.substr(0, close);
    // An opening tag without "}}" takes the whole rest, which ends the loop and leaves an empty
    // name that finds no node.
    rest.remove_prefix(close == StringView::npos ? rest.size() : close + 2);
    // An unregistered function is skipped without a trace in the text. Since open counts only the
    // parentheses written, the closing ones still balance.
    if (registry && registry->IndexOf(String(fn)) >= 0) {
      prefix.append(fn);
      prefix += u'(';
      ++open;
    }
  }
  const StringView after = rest.size() > 2 ? rest.substr(2) : StringView();
  const String name(after.substr(0, after.find(u"}}")));
  const THtXMLNode* node = FindVariable(name);
  if (!node) return String();
  String built;
  if (Mode == htmValue) {
    built = node->GetAttribute(u"sample");
  } else {
    // Walked upward, each step put in front.
    std::vector<String> parts;
    for (const THtXMLNode* n = node; n && n != FVars.get(); n = n->Parent())
      parts.push_back(Mode == htmName ? n->Tag() : n->GetAttribute(u"caption"));
    // The parts lie deepest first, such as "name", "customer"; reading them backwards gives
    // "customer.name", with no dot after index 0.
    for (size_t i = parts.size(); i-- > 0;) {
      built += parts[i];
      if (i) built += u'.';
    }
  }
  // A node without a sample value still shows its functions, as in "upper()"; without a function
  // the result is empty, as for an unknown name.
  if (prefix.empty() && built.empty()) return String();
  return prefix + built + String(size_t(open), u')');
}

}  // namespace qv
