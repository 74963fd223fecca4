// The fragment analyzer: one parse, normalisations that rebuild a child list once, and queries
// that walk the tree without recursion.
#include "editor/html_analyzer.h"

#include <array>
#include <cstddef>
#include <vector>

#include "markup/html_node.h"
#include "markup/node_list.h"

namespace qv {

namespace {

// Written in lower case because IsBlockTag compares exactly. "body" is in the table, so HasBlocks
// and SingleBlock make their own exception for a root with that tag.
constexpr std::array<const char16_t*, 36> kBlockTags = {
    u"div", u"p",        u"li",       u"ul",    u"ol",   u"html",     u"address", u"blockquote", u"body",
    u"dd",  u"dl",       u"dt",       u"fieldset", u"form", u"frame", u"frameset", u"h1",       u"h2",
    u"h3",  u"h4",       u"h5",       u"h6",    u"noframes", u"center", u"dir",   u"hr",         u"menu",
    u"pre", u"td",       u"th",       u"tr",    u"table", u"thead",   u"tbody",   u"tfoot",      u"caption"};

bool IsText(const THtNode* N) { return N->Tag().empty(); }

// Empty text counts as blank; a no-break space does not, so text holding one is kept as content.
bool IsBlank(const String& S) {
  for (Char c : S)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f') return false;
  return true;
}

bool IsBlankText(const THtNode* N) { return IsText(N) && IsBlank(N->Content()); }

// The node after N in document order within Root's subtree (Root itself excluded), or null.
const THtNode* NextWithin(const THtNode* N, const THtNode* Root) {
  // Children come first, then the next sibling of the node or of its nearest ancestor that has
  // one. The climb stops at Root, so Root's own siblings are not entered. With a "ul" of two "li"
  // followed by a "p", the second "li" leads to the "p".
  if (N->ChildNodeList() && N->ChildNodeList()->Count() > 0) return N->ChildNodeList()->GetNode(0);
  for (const THtNode* n = N; n && n != Root; n = n->Parent())
    if (n->NextSibling()) return n->NextSibling();
  return nullptr;
}

const THtNode* FirstWithin(const THtNode* Root) {
  return Root->ChildNodeList() && Root->ChildNodeList()->Count() > 0 ? Root->ChildNodeList()->GetNode(0) : nullptr;
}

// A copy of the pointers, so callers can rebuild the node's child list while they still go through
// the old order.
std::vector<THtNode*> Children(THtNode* N) {
  std::vector<THtNode*> out;
  if (THtNodeList* l = N->ChildNodeList()) {
    out.reserve(size_t(l->Count()));
    for (THtNode* c : *l) out.push_back(c);
  }
  return out;
}

}  // namespace

// Kept and Freed must not share a node, and a child that is in neither must already have a place
// in another list, or nothing holds it afterwards.
void RebuildChildren(THtNode* N, const std::vector<THtNode*>& Kept, const std::vector<THtNode*>& Freed) {
  THtNodeList* l = N->Nodes();
  l->ExtractAll();
  for (THtNode* c : Kept) {
    // Set for each node because Kept may bring in nodes from another parent, as the constructor
    // does with grandchildren.
    c->SetParent(N);
    l->Add(c);
  }
  for (THtNode* f : Freed) {
    // The links into the tree are cut before the node is deleted.
    f->FNextSibling = nullptr;
    f->FParent = nullptr;
    delete f;
  }
}

bool THtmlAnalyzer::IsBlockTag(const String& Tag) {
  if (Tag.empty()) return false;
  for (const char16_t* t : kBlockTags)
    if (Tag == t) return true;
  return false;
}

bool THtmlAnalyzer::IsElementNode(const THtNode* N) {
  return N && !N->Tag().empty() && N->TagType != htComment && N->TagType != htDirective && N->TagType != htCData;
}

bool THtmlAnalyzer::NodeHasBlocks(const THtNode* N) {
  if (!N) return false;
  for (const THtNode* n = FirstWithin(N); n; n = NextWithin(n, N))
    if (IsBlockTag(n->Tag())) return true;
  return false;
}

bool THtmlAnalyzer::IsBlockNode(const THtNode* N) { return N && (IsBlockTag(N->Tag()) || NodeHasBlocks(N)); }

THtmlAnalyzer::THtmlAnalyzer(const String& HTML) : fNode(std::make_unique<THtmlNode>()) {
  THtmlNode* root = fNode.get();
  root->Parse(HTML);
  std::vector<THtNode*> kids = Children(root);
  // Blank text that a program put after a leading block is no content of the fragment.
  if (kids.size() > 1 && IsBlockTag(kids.front()->Tag())) {
    std::vector<THtNode*> freed;
    // At least the leading block stays. For "<p>a</p>" and a line break, the break goes and the
    // "p" is left alone, so the next step can make it the root.
    while (kids.size() >= 2 && IsBlankText(kids.back())) {
      freed.push_back(kids.back());
      kids.pop_back();
    }
    if (!freed.empty()) RebuildChildren(root, kids, freed);
  }
  // Only one level is lifted: "<div><p>a</p></div>" gives a "div" root with a "p" child. A single
  // text node is not lifted and leaves the root without a tag.
  if (kids.size() == 1 && IsElementNode(kids.front())) {
    THtNode* only = kids.front();
    root->SetTag(only->Tag());
    root->TagType = only->TagType;
    root->CopyAttributesFrom(only);
    // The grandchildren are noted and taken out of the outer element's list first, because
    // RebuildChildren deletes that element once they hang under the root.
    std::vector<THtNode*> grand = Children(only);
    if (THtNodeList* l = only->ChildNodeList()) l->ExtractAll();
    RebuildChildren(root, grand, {only});
    // Only the tag is cleared; the attributes copied above stay on the root.
    if (root->Tag() == u"body") root->SetTag(String());
  } else {
    root->SetTag(String());
  }
}

THtmlAnalyzer::~THtmlAnalyzer() = default;

THtmlNode* THtmlAnalyzer::FindNode(const String& Tag) const { return fNode->FindNode(Tag); }

bool THtmlAnalyzer::HasRootTag(const String& Tag) const { return fNode->NodebyName(Tag) != nullptr; }

// Text with words in it goes as well as blank text, so a fragment of text alone ends up empty.
void THtmlAnalyzer::DeleteLeadingText() {
  std::vector<THtNode*> kids = Children(fNode.get());
  size_t n = 0;
  while (n < kids.size() && IsText(kids[n])) ++n;
  if (n == 0) return;
  std::vector<THtNode*> freed(kids.begin(), kids.begin() + std::ptrdiff_t(n));
  kids.erase(kids.begin(), kids.begin() + std::ptrdiff_t(n));
  RebuildChildren(fNode.get(), kids, freed);
}

void THtmlAnalyzer::DeleteTrailingText() {
  std::vector<THtNode*> kids = Children(fNode.get());
  std::vector<THtNode*> freed;
  while (!kids.empty() && IsText(kids.back())) {
    freed.push_back(kids.back());
    kids.pop_back();
  }
  if (!freed.empty()) RebuildChildren(fNode.get(), kids, freed);
}

void THtmlAnalyzer::CheckListItems() {
  THtmlNode* root = fNode.get();
  // The loop reads this copy while items are added to new lists; the root's own list is replaced
  // only at the end.
  const std::vector<THtNode*> kids = Children(root);
  bool any = false;
  for (THtNode* c : kids) any = any || c->Tag() == u"li";
  if (!any) return;
  std::vector<THtNode*> kept;
  kept.reserve(kids.size());
  std::vector<THtNode*> pending;  // blank text after an item of the open run
  THtmlNode* list = nullptr;
  for (THtNode* c : kids) {
    if (c->Tag() == u"li") {
      if (!list) {
        list = new THtmlNode(u"ul");
        kept.push_back(list);
      }
      // Another item follows, so the blank text held back lies inside the run and goes into the
      // list ahead of it.
      for (THtNode* b : pending) {
        b->SetParent(list);
        list->Nodes()->Add(b);
      }
      pending.clear();
      c->SetParent(list);
      list->Nodes()->Add(c);
    } else if (list && IsBlankText(c)) {
      pending.push_back(c);
    } else {
      // The run has ended, so blank text after its last item returns to the root, before the node
      // that ended it. "li", blank, "li", blank, "p" becomes a "ul" of the first three, then the
      // blank, then the "p".
      kept.insert(kept.end(), pending.begin(), pending.end());
      pending.clear();
      // A later "li" must open a new list: "li", "p", "li" gives two lists with the "p" between
      // them.
      list = nullptr;
      kept.push_back(c);
    }
  }
  // Blank text after a run that reaches the end is still pending here and would be lost without
  // this.
  kept.insert(kept.end(), pending.begin(), pending.end());
  // Nothing is freed: each old child is now either in a new list or in kept.
  RebuildChildren(root, kept, {});
}

// Never null: an empty fragment gives the root itself.
THtNode* THtmlAnalyzer::FirstNode() const {
  THtmlNode* root = fNode.get();
  if ((!root->Tag().empty() && root->Tag() != u"body") || root->Count() == 0) return root;
  return root->ChildNodeList()->GetNode(0);
}

bool THtmlAnalyzer::HasBlocks() const {
  const String& tag = fNode->Tag();
  return NodeHasBlocks(fNode.get()) || (IsBlockTag(tag) && tag != u"body");
}

bool THtmlAnalyzer::HasInline() const {
  auto inlineElement = [](const THtNode* n) {
    return IsElementNode(n) && !IsBlockTag(n->Tag()) && n->TagType != htScript && n->TagType != htStyle;
  };
  // The root is tested on its own because the walk leaves it out: "<b>x</b>" became a "b" root
  // whose only child is text.
  if (inlineElement(fNode.get())) return true;
  for (const THtNode* n = FirstWithin(fNode.get()); n; n = NextWithin(n, fNode.get()))
    if (inlineElement(n)) return true;
  return false;
}

String THtmlAnalyzer::LeadingText() const {
  const THtmlNode* root = fNode.get();
  if (root->Count() == 0) return String();
  // Text in a block root belongs to that block and does not lead the fragment. An inline root goes
  // on: "<b>x</b>" gives "x".
  if (!root->Tag().empty() && root->Tag() != u"body" && SingleBlock()) return String();
  String s;
  for (THtNode* c : *root->ChildNodeList()) {
    if (!IsText(c)) break;
    s += c->Content();
  }
  return s;
}

String THtmlAnalyzer::TrailingText() const {
  const THtmlNode* root = fNode.get();
  if (root->Count() == 0) return String();
  if (!root->Tag().empty() && root->Tag() != u"body" && SingleBlock()) return String();
  // Finds the start of the closing run of text from the back, then joins it forwards to keep the
  // reading order. "a<b>c</b>d" gives "d", and a fragment of text alone gives all of it, here as
  // in LeadingText.
  int32_t first = root->Count();
  while (first > 0 && IsText(root->GetNode(first - 1))) --first;
  String s;
  for (int32_t i = first; i < root->Count(); ++i) s += root->GetNode(i)->Content();
  return s;
}

// Looking at direct children is enough, as a deeper element would need an element above it.
// Comments do not count against it, and an empty fragment is plain text.
bool THtmlAnalyzer::PlainText() const {
  const THtmlNode* root = fNode.get();
  if (!root->Tag().empty() && root->Tag() != u"body") return false;
  if (root->ChildNodeList())
    for (THtNode* c : *root->ChildNodeList())
      if (IsElementNode(c)) return false;
  return true;
}

bool THtmlAnalyzer::SingleBlock() const {
  const THtmlNode* root = fNode.get();
  // Covers a block that became the only child after the constructor ran: "x<p>a</p>" keeps a root
  // without a tag, and DeleteLeadingText then leaves just the "p". A block lifted into the root is
  // found by the last test.
  if (root->Count() == 1 && IsBlockTag(root->GetNode(0)->Tag())) return true;
  if (root->Tag() == u"body") return false;
  return IsBlockTag(root->Tag());
}

bool THtmlAnalyzer::HasTableCells() const {
  const THtmlNode* root = fNode.get();
  auto cell = [](const THtNode* n) { return n->Tag() == u"td" || n->Tag() == u"th"; };
  // A fragment of one cell has that cell as its root, which the walk below would miss.
  if (cell(root)) return true;
  for (const THtNode* n = FirstWithin(root); n; n = NextWithin(n, root))
    if (cell(n)) return true;
  return false;
}

}  // namespace qv
