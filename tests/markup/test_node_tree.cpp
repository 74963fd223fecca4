/*
 * Builds small trees with Child and Text and checks how THtNode keeps them whole: ownership and
 * sibling links as children are added, moved, exchanged and deleted, walks in document order,
 * lookups by name and attribute, and typed attribute values. A node frees its subtree, so a test
 * holds just the roots and must not delete a child itself. Text makes a node with content and no
 * tag, which FirstChildTag and LastChildTag pass over.
 */
#include "markup/node_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "html_tree_dump.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace {

using qv::String;
using qv::THtNode;

// A node class whose trees are all of it, so that class lookups can be observed.
class TMarkedNode : public THtNode {
  QV_NODE_CLASS(TMarkedNode)
};
QV_DEFINE_NODE_CLASS(TMarkedNode, THtNode)

THtNode* Child(THtNode* parent, const String& tag) {
  THtNode* n = parent->AddChild(&THtNode::ClassRef);
  n->SetTag(tag);
  return n;
}

THtNode* Text(THtNode* parent, const String& text) {
  THtNode* n = parent->AddChild(&THtNode::ClassRef);
  n->SetContent(text);
  return n;
}

// The result tells whether the stored value changed. An empty value on a node without attributes
// changes nothing and creates no list, so it gives false. Names are lowercased, so Class and CLASS
// are one attribute.
TEST(NodeTree, SetAttributeReportsChangesAndCreatesTheListLazily) {
  THtNode n;
  EXPECT_FALSE(n.SetAttribute(u"title", u""));
  EXPECT_EQ(n.Attributes(), nullptr);
  EXPECT_TRUE(n.SetAttribute(u"Class", u"a"));
  EXPECT_EQ(n.Attributes()->GetName(0), u"class");
  EXPECT_FALSE(n.SetAttribute(u"CLASS", u"a"));
  EXPECT_TRUE(n.SetAttribute(u"class", u"b"));
  EXPECT_EQ(n.GetAttribute(u"class"), u"b");
  // With a list in place an empty value is stored like any other.
  EXPECT_TRUE(n.SetAttribute(u"title", u""));
  EXPECT_TRUE(n.HasAttribute(u"title"));
  EXPECT_EQ(n.Attributes()->Count, 2);
}

TEST(NodeTree, HasAttributeValueTreatsAbsentAsEmpty) {
  THtNode n;
  EXPECT_TRUE(n.HasAttributeValue(u"x", u""));
  EXPECT_FALSE(n.HasAttributeValue(u"x", u"1"));
  n.SetAttr(u"x", u"1");
  EXPECT_TRUE(n.HasAttributeValue(u"x", u"1"));
  EXPECT_FALSE(n.HasAttributeValue(u"x", u""));
  EXPECT_TRUE(n.HasAttributeValue(u"y", u""));
}

TEST(NodeTree, TagHashIgnoresAsciiCase) {
  THtNode a, b;
  a.SetTag(u"DIV");
  b.SetTag(u"div");
  EXPECT_EQ(a.FTagHash, b.FTagHash);
  EXPECT_EQ(a.Tag(), u"DIV");
  b.SetTag(u"span");
  EXPECT_NE(a.FTagHash, b.FTagHash);
}

// A "!" node counts as a tag for LastChildTag but not for FirstChildTag: among !, t, p, !, u the
// first is p and the last is the second !.
TEST(NodeTree, FirstAndLastChildTagSkipDifferentKinds) {
  THtNode root;
  Child(&root, u"!");
  Text(&root, u"t");
  THtNode* p = Child(&root, u"p");
  THtNode* trailing = Child(&root, u"!");
  Text(&root, u"u");
  EXPECT_EQ(root.FirstChildTag(), p);
  EXPECT_EQ(root.LastChildTag(), trailing);
}

// A path takes the first match for its first name and does not try another: the first a has no b,
// so a/b fails although the second a has one. FindNode searches the whole subtree instead.
TEST(NodeTree, NodebyNameDoesNotBacktrack) {
  THtNode root;
  Child(&root, u"a");
  THtNode* a2 = Child(&root, u"a");
  THtNode* b = Child(a2, u"b");
  EXPECT_EQ(root.NodebyName(u"a/b"), nullptr);  // only below the first "a"
  EXPECT_EQ(root.NodebyName(u"a")->GetCount(), 0);
  EXPECT_EQ(a2->NodebyName(u"b"), b);
  EXPECT_EQ(root.FindNode(u"b"), b);
  EXPECT_EQ(root.NodebyNameIndex(u"a", 1), a2);
  EXPECT_EQ(root.NodebyNameIndex(u"a", 2), nullptr);
}

TEST(NodeTree, NavigationInDocumentOrder) {
  // root(html(body(p(x) p2)) tail)
  THtNode root;
  THtNode* html = Child(&root, u"html");
  THtNode* body = Child(html, u"body");
  THtNode* p = Child(body, u"p");
  THtNode* x = Text(p, u"x");
  THtNode* p2 = Child(body, u"p");
  THtNode* tail = Child(&root, u"tail");

  EXPECT_EQ(p->Path(), u"/html/body/p");
  // Going forward from a leaf climbs until an ancestor has a next sibling: x goes over p to p2.
  // Going back from tail enters html and takes its deepest last node, p2, not html itself.
  EXPECT_EQ(x->NextNode(), p2);
  EXPECT_EQ(p2->NextNode(), tail);  // continues with the next sibling of an ancestor
  EXPECT_EQ(tail->NextNode(), nullptr);
  EXPECT_EQ(tail->PreviousNode(), p2);
  EXPECT_EQ(p2->PreviousNode(), x);
  EXPECT_EQ(p->PreviousNode(), body);
  EXPECT_EQ(root.Last(), tail);
  EXPECT_EQ(html->Last(), p2);
  EXPECT_EQ(p2->PreviousSibling(), p);
  EXPECT_EQ(p->PreviousSibling(), nullptr);
  EXPECT_EQ(p2->NodeIndex(), 1);
  EXPECT_EQ(root.NodeIndex(), -1);
  EXPECT_EQ(p2->TagIndex(), 1);
  EXPECT_EQ(p2->ChildIndex(), 1);
  EXPECT_EQ(x->Root(), &root);
  EXPECT_TRUE(x->HasAsParent(html));
  EXPECT_FALSE(html->HasAsParent(x));
  EXPECT_TRUE(x->HasParentTag(u"body"));
  EXPECT_EQ(x->UpTo(u"html"), html);
  EXPECT_EQ(x->UpTo({u"table", u"body"}), body);
  EXPECT_EQ(x->UpTo(std::initializer_list<String>{}), nullptr);
  EXPECT_EQ(body->Countof(u"p"), 2);
}

TEST(NodeTree, DeleteChildRelinksAndReportsStrangers) {
  THtNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  THtNode* c = Child(&root, u"c");
  root.DeleteChild(a);
  EXPECT_EQ(root.GetNode(0), b);
  EXPECT_EQ(b->NextSibling(), c);
  EXPECT_EQ(c->NextSibling(), nullptr);
  root.DeleteChild(c);
  EXPECT_EQ(b->NextSibling(), nullptr);
  THtNode stranger;
  EXPECT_THROW(root.DeleteChild(&stranger), rtl::Exception);
  THtNode empty;
  try {
    empty.DeleteChild(b);
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Child node not found");
  }
  EXPECT_THROW(root.GetNode(5), rtl::EListError);
  // GetNode throws for a bad index once there are children, but on a node that has had none it
  // returns null. DeleteChild makes no such difference and throws in both cases.
  EXPECT_EQ(empty.GetNode(0), nullptr);
}

// AddNode moves ownership: b leaves first, a is linked to c across the gap, and b's own link is
// cleared. If first still listed b, both roots would free it.
TEST(NodeTree, AddNodeTakesTheNodeFromItsPreviousParent) {
  THtNode first, second;
  THtNode* a = Child(&first, u"a");
  THtNode* b = Child(&first, u"b");
  THtNode* c = Child(&first, u"c");
  EXPECT_EQ(second.AddNode(b), b);
  EXPECT_EQ(b->Parent(), &second);
  ASSERT_EQ(first.GetCount(), 2);
  EXPECT_EQ(a->NextSibling(), c);
  EXPECT_EQ(b->NextSibling(), nullptr);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&first));
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&second));
  // Re-adding a child moves it to the end.
  first.AddNode(a);
  EXPECT_EQ(first.GetNode(0), c);
  EXPECT_EQ(first.GetNode(1), a);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&first));
  // Each tree frees its nodes once (the sanitizer catches a double free).
}

// Adding an ancestor, or the node itself, would close a loop cut off from the root, and a walk
// along it would not end. The call throws and leaves the tree as it was.
TEST(NodeTree, AddNodeRefusesCycles) {
  THtNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(a, u"b");
  EXPECT_THROW(b->AddNode(a), rtl::EListError);
  EXPECT_THROW(a->AddNode(a), rtl::EListError);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

TEST(NodeTree, ExchangeRelinksBothPositions) {
  THtNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  THtNode* c = Child(&root, u"c");
  root.Exchange(a, c);
  EXPECT_EQ(root.GetNode(0), c);
  EXPECT_EQ(c->NextSibling(), b);
  EXPECT_EQ(b->NextSibling(), a);
  EXPECT_EQ(a->NextSibling(), nullptr);
  THtNode stranger;
  EXPECT_THROW(root.Exchange(a, &stranger), rtl::EListError);
}

TEST(NodeTree, ChildrenTakeTheClassOfTheRoot) {
  TMarkedNode root;
  // With null as second argument the class comes from the node's own tree; given a node, it comes
  // from that one. So c and g are TMarkedNode, and plain yields TMarkedNode::ClassRef for &root.
  THtNode* c = root.CreateChild(root.GetElementClass(u"x", nullptr));
  THtNode* g = c->CreateChild(c->GetElementClass(u"y", nullptr));
  EXPECT_NE(dynamic_cast<TMarkedNode*>(c), nullptr);
  EXPECT_NE(dynamic_cast<TMarkedNode*>(g), nullptr);
  THtNode plain;
  EXPECT_EQ(plain.GetElementClass(u"x", &root), &TMarkedNode::ClassRef);
  EXPECT_EQ(plain.GetElementClass(u"x", nullptr), &THtNode::ClassRef);
  EXPECT_TRUE(TMarkedNode::ClassRef.InheritsFrom(&THtNode::ClassRef));
}

TEST(NodeTree, TextContentConcatenatesTheSubtree) {
  THtNode root;
  root.SetContent(u"<");
  Text(&root, u"a");
  THtNode* p = Child(&root, u"p");
  Text(p, u"b");
  Text(&root, u"c");
  EXPECT_EQ(root.TextContent(), u"<abc");
}

// An empty tag matches any tag, and a missing attribute equals an empty value. The search begins
// below the node it is called on: asked for an empty tag and an empty id, it finds a, not root,
// though root has no id either.
TEST(NodeTree, FindNodebyAttrMatchesMissingAttributeWithEmptyValue) {
  THtNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(a, u"b");
  b->SetAttr(u"id", u"x");
  THtNode* c = Child(&root, u"c");
  EXPECT_EQ(root.FindNodebyAttr(u"", u"id", u"x"), b);
  EXPECT_EQ(root.FindNodebyAttr(u"c", u"id", u""), c);
  EXPECT_EQ(root.FindNodebyAttr(u"", u"id", u""), a);
  EXPECT_EQ(root.NodebyAttr(u"id", u"x"), nullptr);  // direct children only
  EXPECT_EQ(a->NodebyNameAttr(u"b", u"id", u"x"), b);
  EXPECT_EQ(a->NodebyNameAttr(u"a", u"id", u"x"), nullptr);
}

TEST(NodeTree, TypedAttributes) {
  THtNode n;
  // SetAttrF rounds to two decimals and drops trailing zeros: 2.0 is stored as "2" and 1.006 as
  // "1.01". Reading a missing or malformed number gives 0 through GetAttrF but throws through
  // GetAttrI.
  n.SetAttrF(u"f", 2.5);
  EXPECT_EQ(n.GetAttribute(u"f"), u"2.5");
  n.SetAttrF(u"f", 2.0);
  EXPECT_EQ(n.GetAttribute(u"f"), u"2");
  n.SetAttrF(u"f", 1.006);
  EXPECT_EQ(n.GetAttribute(u"f"), u"1.01");
  EXPECT_DOUBLE_EQ(n.GetAttrF(u"f"), 1.01);
  EXPECT_EQ(n.GetAttrF(u"missing"), 0);
  n.SetFloat(u"g", 0.1);
  EXPECT_EQ(n.GetAttribute(u"g"), u"0.1");
  n.SetAttr(u"bad", u"12abc");
  EXPECT_EQ(n.GetAttrF(u"bad"), 0);

  n.SetAttrI(u"i", -42);
  EXPECT_EQ(n.GetAttribute(u"i"), u"-42");
  EXPECT_EQ(n.GetAttrI(u"i"), -42);
  EXPECT_THROW(n.GetAttrI(u"missing"), rtl::EConvertError);
  EXPECT_THROW(n.GetAttrI(u"bad"), rtl::EConvertError);

  struct B {
    const char16_t* v;
    bool expected;
  };
  // GetAttrB compares with case, so "true" holds and "True" doesn't; the unaccepted texts read as
  // false and raise no error.
  for (B c : {B{u"1", true}, B{u"true", true}, B{u"on", true}, B{u"True", false}, B{u"yes", false},
              B{u"ON", false}, B{u"0", false}}) {
    n.SetAttr(u"b", c.v);
    EXPECT_EQ(n.GetAttrB(u"b"), c.expected) << qvtest::U8(c.v);
  }
  n.SetAttrB(u"b", true);
  EXPECT_EQ(n.GetAttribute(u"b"), u"1");
}

TEST(NodeTree, DateAttributesRoundTrip) {
  THtNode n;
  rtl::TDateTime dt = rtl::EncodeDate(2024, 5, 1) + rtl::EncodeTime(13, 45, 0, 0);
  n.SetDateTime(u"d", dt);
  EXPECT_EQ(n.GetAttribute(u"d"), u"2024-05-01T13:45:00");
  // A date-time is a number of days with the time as its fraction, so the tolerance of 1e-6 is
  // about 0.09 seconds. SetDate and SetTime store one part each, and GetDate gives midnight.
  EXPECT_NEAR(n.GetDateTime(u"d"), dt, 1e-6);
  n.SetDate(u"day", dt);
  EXPECT_EQ(n.GetAttribute(u"day"), u"2024-05-01");
  EXPECT_DOUBLE_EQ(n.GetDate(u"day"), rtl::EncodeDate(2024, 5, 1));
  n.SetTime(u"t", dt);
  EXPECT_EQ(n.GetAttribute(u"t"), u"13:45:00");
  EXPECT_NEAR(n.GetTime(u"t"), rtl::EncodeTime(13, 45, 0, 0), 1e-6);
  EXPECT_EQ(n.GetDateTime(u"missing"), 0);
  n.SetAttr(u"junk", u"no date");
  EXPECT_EQ(n.GetDate(u"junk"), 0);
}

// Copying merges: x is overwritten, y is added, and a source without attributes leaves the target
// as it was.
TEST(NodeTree, CopyAttributesFrom) {
  THtNode a, b;
  a.SetAttr(u"x", u"1");
  a.SetAttr(u"y", u"2");
  b.SetAttr(u"x", u"0");
  b.CopyAttributesFrom(&a);
  EXPECT_EQ(b.GetAttribute(u"x"), u"1");
  EXPECT_EQ(b.GetAttribute(u"y"), u"2");
  THtNode none;
  b.CopyAttributesFrom(&none);
  EXPECT_EQ(b.Attributes()->Count, 2);
}

TEST(NodeTree, FreesDeepAndWideTreesWithoutRecursion) {
  // A chain far deeper than any stack could follow recursively, and a node with many children.
  auto* root = new THtNode();
  THtNode* n = root;
  for (int i = 0; i < 1000000; ++i) n = n->AddChild(&THtNode::ClassRef);
  EXPECT_EQ(n->Root(), root);
  delete root;

  auto* wide = new THtNode();
  for (int i = 0; i < 200000; ++i) Text(wide, u"x");
  EXPECT_EQ(wide->GetCount(), 200000);
  delete wide;
}

TEST(NodeTree, FreeingAChildListFreesDeepSubtrees) {
  THtNode root;
  THtNode* n = Child(&root, u"a");
  for (int i = 0; i < 300000; ++i) n = n->AddChild(&THtNode::ClassRef);
  // The root stays alive here, so the freeing starts from its child list and not from the root's
  // destructor, yet it has to cope with 300001 levels below it.
  root.DeleteAllChildren();
  EXPECT_EQ(root.GetCount(), 0);
}

// A tag is kept once for the whole process and shared by every node with that name (case kept);
// a name too long to keep is the node's own copy. Both read as strings whichever they are.
TEST(NodeTree, TagsShareOneCopyOfTheirName) {
  THtNode a, b, c;
  a.SetTag(u"w:fldChar");
  b.SetTag(u"w:fldChar");
  c.SetTag(u"w:FLDCHAR");
  EXPECT_EQ(&a.Tag(), &b.Tag());
  EXPECT_EQ(c.Tag(), u"w:FLDCHAR");
  EXPECT_EQ(a.FTagHash, c.FTagHash);
  const String longName(200, u'n');
  // The order switches from a shared name to an own copy and back, twice, so leftovers of the
  // previous kind would show in Tag, FTag or the hash.
  for (const String& name : {longName, String(u"p"), longName, String(u"w:fldChar")}) {
    a.SetTag(name);
    EXPECT_EQ(a.Tag(), name);
    EXPECT_EQ(a.FTag, name);
    EXPECT_EQ(a.FTagHash, qv::TagHash(name));
  }
  EXPECT_EQ(&a.Tag(), &b.Tag());
  a.SetTag(String());
  EXPECT_TRUE(a.FTag.empty());
  EXPECT_EQ(a.FTagHash, qv::TagHash(u""));
  EXPECT_EQ(a.Path(), u"");
}

// More distinct names than the process keeps (a hostile text can make up any number): the names
// past that bound are copies of their nodes' own, and every node reads its own name.
TEST(NodeTree, ManyDistinctTagsReadTheirOwnNames) {
  // The 6000 nodes stay alive together, and the names are read back in a second pass after the
  // last one was set, so a name overwritten by a later one would fail there.
  std::vector<std::unique_ptr<THtNode>> nodes;
  for (int i = 0; i < 6000; ++i) {
    nodes.push_back(std::make_unique<THtNode>());
    nodes.back()->SetTag(u"made-up-" + rtl::IntToStr(i));
  }
  for (int i = 0; i < 6000; ++i) ASSERT_EQ(nodes[size_t(i)]->Tag(), u"made-up-" + rtl::IntToStr(i));
  THtNode again;
  again.SetTag(u"made-up-5999");
  EXPECT_EQ(again.Tag(), nodes.back()->Tag());
}

TEST(NodeTree, TextsAssignAppendAndMove) {
  THtNode a, b;
  EXPECT_TRUE(a.Content().empty());
  a.FContent += u"one";
  a.FContent += u' ';
  a.FContent += String(u"two, longer than a short string");
  EXPECT_EQ(a.Content(), u"one two, longer than a short string");
  // Moving takes the text out of a, leaving it empty and ready for new content. Assigning an empty
  // text further down must likewise clear what b held.
  b.FContent = std::move(a.FContent);
  EXPECT_EQ(b.FContent, u"one two, longer than a short string");
  EXPECT_TRUE(a.FContent.empty());
  a.SetContent(u"x");
  EXPECT_EQ(a.FContent + u"y", u"xy");
  a.FContent.clear();
  EXPECT_TRUE(a.Content().empty());
  b.FContent = a.FContent;
  EXPECT_TRUE(b.Content().empty());
}

}  // namespace
