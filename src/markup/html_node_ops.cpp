// Editing an HTML node in place: content from HTML or plain text, the class, style and id
// attributes, moving children, numbering elements.
#include <vector>

#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The class for the temporary wrapper of the HTML setters: the registry's "div" class when it
// can parse, else the plain HTML node.
THtNodeClass WrapperClass(THtmlNode* n) {
  THtNodeClass c = n->GetElementClass(u"div", nullptr);
  return c && c->InheritsFrom(&THtmlNode::ClassRef) ? c : &THtmlNode::ClassRef;
}

// Takes the wrapper out again: its children move into the node before it, and it is freed.
void DissolveWrapper(THtmlNode* node, THtmlNode* wrapper) {
  wrapper->MoveChildrentoParent(true);
  node->DeleteChild(wrapper);
}

bool QuirksOf(THtNode* root) {
  THtmlNode* h = dynamic_cast<THtmlNode*>(root);
  return h ? h->QuirksMode() : true;
}

bool IsBlankText(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

}  // namespace

void THtmlNode::SetInnerHTML(const String& Value) {
  DeleteAllChildren();
  THtmlNode* wrapper = static_cast<THtmlNode*>(AddChild(WrapperClass(this)));
  try {
    THtmlParser hp(u"<div>" + Value + u"</div>", false);
    hp.Root = wrapper;
    hp.GlobalRoot = Root();
    hp.SetCaseSensitive(!QuirksOf(hp.GlobalRoot));
    if (hp.NextItem()) wrapper->InternalParse(hp);
  } catch (...) {
    // The wrapper never stays behind: what was built so far moves into the node.
    DissolveWrapper(this, wrapper);
    throw;
  }
  DissolveWrapper(this, wrapper);
}

void THtmlNode::SetOuterHTML(const String& Value) {
  DeleteAllChildren();
  delete FAttributes;
  FAttributes = nullptr;
  THtmlParser hp(Value, false);
  hp.Root = this;
  hp.GlobalRoot = Root();
  if (!hp.NextItem()) return;
  while (hp.TagType == htCustom) {
    // A leading declaration, with the blank text after it, is skipped.
    if (!hp.NextItem()) return;
    if ((hp.TagType == htSpace || hp.TagType == htString) && IsBlankText(hp.Value))
      if (!hp.NextItem()) return;
  }
  SetTag(String());
  InternalParse(hp);
}

THtNode* THtmlNode::AddHTML(const String& HTML) {
  THtmlNode* wrapper = static_cast<THtmlNode*>(AddChild(WrapperClass(this)));
  THtNode* first = nullptr;
  try {
    wrapper->Parse(HTML);
    first = wrapper->GetCount() > 0 ? wrapper->THtNode::GetNode(0) : nullptr;
  } catch (...) {
    DissolveWrapper(this, wrapper);
    throw;
  }
  DissolveWrapper(this, wrapper);
  return first;
}

void THtmlNode::SetInnerText(const String& Value) {
  THtNode* text = nullptr;
  if (FNodes && FNodes->Count() > 0 && FNodes->GetNode(0)->FTag.empty()) text = FNodes->GetNode(0);
  if (FNodes)
    for (int32_t i = FNodes->Count() - 1; i >= 0; --i) {
      THtNode* c = FNodes->GetNode(i);
      if (c != text) DeleteChild(c);
    }
  if (!text) {
    THtNodeClass c = GetElementClass(String(), nullptr);
    text = AddChild(c ? c : &THtmlNode::ClassRef);
  }
  text->SetContent(Value);
}

void THtmlNode::SetStyleClass(const String& Value) {
  if (Value.empty()) {
    if (FAttributes) FAttributes->ClearAttr(u"class");
  } else {
    SetAttribute(u"class", Value);
  }
}

void THtmlNode::SetSelfStyle(const String& Value) { SetAttribute(u"style", Value); }

void THtmlNode::MoveChildrentoParent(bool ABefore) {
  if (!FParent) throw rtl::EListError(u"The node has no parent to move its children to");
  THtNodeList* target = FParent->GetNodes();
  int32_t i = target->IndexOfNode(this);
  if (i < 0) throw rtl::EListError(u"The node is not in its parent's child list");
  if (!ABefore) ++i;
  if (!FNodes) return;
  std::vector<THtNode*> moved;
  moved.reserve(size_t(FNodes->Count()));
  for (THtNode* c : *FNodes) moved.push_back(c);
  FNodes->ExtractAll();
  for (THtNode* c : moved) {
    target->Insert(i++, c);
    c->SetParent(FParent);
  }
}

void THtmlNode::MoveChildrento(THtNode* E, int32_t Index) {
  if (!FNodes || !E || E == this) return;
  // The child that holds E (E itself, or an ancestor of it) stays: moving it into E would make
  // the tree a cycle.
  THtNode* stays = E;
  while (stays && stays->FParent != this) stays = stays->FParent;
  std::vector<THtNode*> moved;
  moved.reserve(size_t(FNodes->Count()));
  for (THtNode* c : *FNodes)
    if (c != stays) moved.push_back(c);
  FNodes->ExtractAll();
  if (stays) FNodes->Add(stays);
  THtNodeList* target = E->GetNodes();
  int32_t i = Index < 0 ? target->Count() : Index;
  for (THtNode* c : moved) {
    target->Insert(i++, c);
    c->SetParent(E);
  }
}

void THtmlNode::MoveNode(THtNode* OldNode, THtNode* NewNode) {
  if (!FNodes) return;
  FNodes->Move(FNodes->IndexOfNode(OldNode), FNodes->IndexOfNode(NewNode));
}

THtmlNode* THtmlNode::FindNode(const String& NodeName) const {
  return dynamic_cast<THtmlNode*>(THtNode::FindNode(NodeName));
}

THtmlNode* THtmlNode::GetNode(int32_t Index) const { return dynamic_cast<THtmlNode*>(THtNode::GetNode(Index)); }

int32_t THtmlNode::AbsoluteTagIndex() const {
  const THtNode* root = Root();
  if (root == this) return 0;
  int32_t n = 0;
  for (const THtNode* p = root->NextNode(); p; p = p->NextNode()) {
    if (!p->FTag.empty()) ++n;
    if (p == this) break;
  }
  return n;
}

void THtmlNode::EnumerateElements() {
  int32_t n = 0;
  for (THtNode* p = this; p; p = p->NextNode()) {
    if (p->FTag.empty() || p->TagType == htComment || p->TagType == htDirective || p->FTag == u"!" ||
        p->FTag == u"?")
      continue;
    String id = rtl::IntToStr(n++);
    p->SetAttr(u"_id", id);
    if (rtl::AsciiLowerCase(p->FTag) == u"datapacket" && !p->HasAttribute(u"id")) p->SetAttr(u"id", id);
  }
}

}  // namespace qv
