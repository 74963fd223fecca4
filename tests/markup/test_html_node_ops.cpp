/*
 * Exercises the editing operations of the HTML node tree: replacing or appending parsed markup,
 * setting text, moving nodes and children, and numbering elements. Most tests build a small tree,
 * run one operation and compare a text dump of the result. Many also check that the sibling links
 * still agree, since a dump of the children need not reveal a stale link. Two node classes defined
 * here supply a document with a quirks flag and a parse hook that throws.
 */
#include <gtest/gtest.h>

#include <string>

#include "html_tree_dump.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/exceptions.h"

namespace {

using qv::String;
using qv::THtmlNode;
using qv::THtNode;
using qvtest::Dump;
using qvtest::U16;

// A document root with a quirks flag, whose trees are of its own class.
class TDocNode : public THtmlNode {
  QV_NODE_CLASS(TDocNode)
  bool Quirks = true;
  // Counts AddClass calls on the root, whichever node of the tree received them.
  int32_t Added = 0;
  // The cast needs a TDocNode at the root, so these nodes may be used only in trees that start
  // with one.
  bool QuirksMode() override { return static_cast<TDocNode*>(Root())->Quirks; }
  // Counts the call but stores nothing, so the class attribute stays unchanged.
  void AddClass(const String&) override { ++static_cast<TDocNode*>(Root())->Added; }
};
QV_DEFINE_NODE_CLASS(TDocNode, THtmlNode)

// A node whose parse fails when a "p" ends, as a layout element's hook might.
class TFailingNode : public THtmlNode {
  QV_NODE_CLASS(TFailingNode)
  void AfterParse() override {
    // AfterParse runs once the element's content has been read, so the failing "p" is already in
    // the tree with its text when the exception leaves.
    if (FTag == u"p") throw rtl::Exception(u"hook failed");
  }
};
QV_DEFINE_NODE_CLASS(TFailingNode, THtmlNode)

THtmlNode* Child(THtNode* parent, const String& tag) {
  // The parent chooses the class of the new node, so a tree under a TDocNode or TFailingNode root
  // keeps using that class and its overrides. The cast relies on that class deriving from
  // THtmlNode.
  auto* n = static_cast<THtmlNode*>(parent->AddChild(parent->GetElementClass(tag, nullptr)));
  n->SetTag(tag);
  return n;
}

TEST(HtmlNodeOps, SetInnerHtmlReplacesTheChildren) {
  TDocNode root;
  THtmlNode* body = Child(&root, u"body");
  THtmlNode* div = Child(body, u"div");
  Child(div, u"old");
  div->SetInnerHTML(u"<P CLASS=a>x</P><UL><LI>y</UL>");
  EXPECT_EQ(Dump(div), "div(p[class=a]('x') ul(li('y')))");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
  // Not in quirks mode the names keep their case.
  root.Quirks = false;
  // The same "<P>" that became "p" above now stays "P", because the lookup of the flag goes to the
  // root each time.
  div->SetInnerHTML(u"<P>x</P>");
  EXPECT_EQ(Dump(div), "div(P('x'))");
}

TEST(HtmlNodeOps, SetInnerHtmlStaysInsideTheNode) {
  THtmlNode root;
  root.Parse(u"<div id=a><p>keep</p></div><p>after</p>");
  THtmlNode* div = root.FindNode(u"div");
  // The "</div>" closes the node being filled, which ends the parse: "two" and the paragraph after
  // it are dropped instead of landing in the parent.
  div->SetInnerHTML(u"one</div>two<p>three");
  EXPECT_EQ(Dump(&root), "body(div[id=a]('one') p('after'))");
  // A block start does not close the node's own paragraph ancestor.
  THtmlNode* p = root.FindNode(u"p");
  p->SetInnerHTML(u"<b>b</b><div>d</div>");
  EXPECT_EQ(Dump(p), "p(b('b') div('d'))");
}

TEST(HtmlNodeOps, SetOuterHtmlRebuildsTheNodeInPlace) {
  THtmlNode root;
  root.Parse(u"<p>a<span id=s>old<b>x</b></span>z</p>");
  THtmlNode* span = root.FindNode(u"span");
  // The declaration and the blank before the first element are passed over, that element gives the
  // node its new tag, attributes and content, and the text after its end tag is dropped.
  span->SetOuterHTML(u"<!DOCTYPE x> <div class=c>text</div>ignored");
  EXPECT_EQ(Dump(&root), "body(p('a' div[class=c]('text') 'z'))");
  // The node object is reused, so pointers to it held elsewhere stay valid while its tag changes
  // from span to div.
  EXPECT_EQ(root.FindNode(u"div"), span);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

TEST(HtmlNodeOps, AddHtmlAppendsAndReturnsTheFirstNode) {
  THtmlNode root;
  root.Parse(u"<div><i>x</i></div>");
  THtmlNode* div = root.FindNode(u"div");
  // Returns the first of the appended nodes, not the first child: "i" was there before and is not
  // the answer. When nothing is appended the result is null and the count stays at 4.
  THtNode* first = div->AddHTML(u"<b>1</b>2<hr>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FTag, u"b");
  EXPECT_EQ(Dump(div), "div(i('x') b('1') '2' hr)");
  EXPECT_EQ(div->AddHTML(u""), nullptr);
  EXPECT_EQ(div->GetCount(), 4);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

TEST(HtmlNodeOps, AddHtmlStopsWhereItClosesAnOpenAncestor) {
  THtmlNode root;
  root.Parse(u"<p><span>s</span></p>");
  THtmlNode* span = root.FindNode(u"span");
  // A "div" start closes an open "p", and here that "p" lies above the span being filled. Parsing
  // stops there, so the div and its text are lost, while "i", read earlier, stays.
  span->AddHTML(u"<i>in</i><div>lost</div>");
  EXPECT_EQ(Dump(&root), "body(p(span('s' i('in'))))");
}

TEST(HtmlNodeOps, ParserFailureLeavesNoWrapper) {
  TFailingNode root;
  THtmlNode* div = Child(&root, u"div");
  // The hook throws at the end of the first "p", so the second is never read. What was built up to
  // then must hang directly under the div, with no helper node left between them.
  EXPECT_THROW(div->SetInnerHTML(u"<p>a</p><p>b</p>"), rtl::Exception);
  EXPECT_EQ(Dump(div), "div(p('a'))");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
  // Appending keeps the child from the failed call before it and adds "i" and the failing "p"
  // behind it.
  EXPECT_THROW(div->AddHTML(u"<i>c</i><p>d</p>"), rtl::Exception);
  EXPECT_EQ(Dump(div), "div(p('a') i('c') p('d'))");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

TEST(HtmlNodeOps, SetInnerText) {
  THtmlNode root;
  root.Parse(u"<p>first<b>x</b>more</p><div><b>y</b>t</div>");
  THtmlNode* p = root.FindNode(u"p");
  // The qualified call picks the base class version, which can return a text node.
  THtNode* text = p->THtNode::GetNode(0);
  // The text is stored as given, not parsed, so '<' remains a character and is escaped only when
  // the markup is written out.
  p->SetInnerText(u"a < b");
  EXPECT_EQ(Dump(p), "p('a < b')");
  EXPECT_EQ(p->THtNode::GetNode(0), text);  // the leading text node stayed
  EXPECT_EQ(p->GetInnerHTML(), u"a &lt; b");
  THtmlNode* div = root.FindNode(u"div");
  // The first child here is an element, not text, and everything is replaced by one new text node.
  div->SetInnerText(u"new");
  EXPECT_EQ(Dump(div), "div('new')");
}

TEST(HtmlNodeOps, ClassStyleAndId) {
  TDocNode root;
  THtmlNode* n = Child(&root, u"p");
  n->SetStyleClass(u"a b");
  EXPECT_EQ(n->StyleClass(), u"a b");
  EXPECT_EQ(n->ClassName(), u"a b");
  // An empty class removes the attribute, whereas an empty style further down leaves the attribute
  // in place with an empty value.
  n->SetStyleClass(u"");
  EXPECT_FALSE(n->HasAttribute(u"class"));
  n->SetSelfStyle(u"color: red");
  n->SetSelfStyle(u"");
  EXPECT_TRUE(n->HasAttribute(u"style"));
  EXPECT_EQ(n->SelfStyle(), u"");
  n->SetId(u"x");
  EXPECT_EQ(n->Id(), u"x");
  n->ToggleClass(u"c");
  n->ToggleClass(u"c");
  EXPECT_EQ(root.Added, 2);  // HasClass answers false here: always AddClass
}

TEST(HtmlNodeOps, MoveChildrentoANewChildOfTheSource) {
  THtmlNode root;
  root.Parse(u"<div><a>1</a><b>2</b><i>3</i></div>");
  THtmlNode* div = root.FindNode(u"div");
  THtmlNode* wrap = Child(div, u"span");
  // The receiver is itself among the children being moved, so it has to be skipped, or it would
  // become its own child.
  div->MoveChildrento(wrap, -1);
  EXPECT_EQ(Dump(div), "div(span(a('1') b('2') i('3')))");
  EXPECT_EQ(wrap->NextSibling(), nullptr);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
  // Into a grandchild: the child that holds it stays where it is.
  THtmlNode* i = wrap->FindNode(u"i");
  // Index 0 places the moved nodes ahead of the '3' that the receiver already holds.
  wrap->MoveChildrento(i, 0);
  EXPECT_EQ(Dump(div), "div(span(i(a('1') b('2') '3')))");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

TEST(HtmlNodeOps, MoveChildrentoParentBeforeAndAfter) {
  THtmlNode root;
  root.Parse(u"<x></x><div><a></a><b></b></div><y></y>");
  THtmlNode* div = root.FindNode(u"div");
  // True puts the children in front of their former parent and false puts them behind it; their
  // own order is kept either way.
  div->MoveChildrentoParent(true);
  EXPECT_EQ(Dump(&root), "body(x a b div y)");
  div->AddHTML(u"<c></c>");
  div->MoveChildrentoParent(false);
  EXPECT_EQ(Dump(&root), "body(x a b div c y)");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
  THtmlNode lonely(u"p");
  // With no parent there is nowhere to move the children, which raises a list error.
  EXPECT_THROW(lonely.MoveChildrentoParent(true), rtl::EListError);
}

TEST(HtmlNodeOps, MoveNode) {
  THtmlNode root;
  root.Parse(u"<a></a><b></b><c></c><d></d>");
  // The moved node takes the index its target had: "d" goes from 3 to 1 and lands before "b". In
  // the second call "a" goes from 0 to 3, the place of "c", and so ends up behind it.
  root.MoveNode(root.FindNode(u"d"), root.FindNode(u"b"));
  EXPECT_EQ(Dump(&root), "body(a d b c)");
  root.MoveNode(root.FindNode(u"a"), root.FindNode(u"c"));
  EXPECT_EQ(Dump(&root), "body(d b c a)");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

TEST(HtmlNodeOps, NumberingElements) {
  THtmlNode root;
  root.Parse(u"<div>t<!-- c --><p>x</p></div><datapacket></datapacket><datapacket id=k></datapacket>");
  EXPECT_EQ(root.AbsoluteTagIndex(), 0);
  EXPECT_EQ(root.FindNode(u"div")->AbsoluteTagIndex(), 1);
  EXPECT_EQ(root.FindNode(u"p")->AbsoluteTagIndex(), 3);  // the comment counts: it has the tag "!"
  // This numbering differs from AbsoluteTagIndex: comments are skipped, so "p" gets 2 here and not
  // 3. A datapacket without an id also receives its number as id, while an existing id such as "k"
  // is kept.
  root.EnumerateElements();
  EXPECT_EQ(Dump(&root),
            "body[_id=0](div[_id=1]('t' !' c ' p[_id=2]('x')) datapacket[_id=3 id=3] datapacket[_id=4 id=k])");
}

TEST(HtmlNodeOps, TypedLookups) {
  THtmlNode root;
  root.Parse(u"<div><p>x</p></div>");
  EXPECT_EQ(root.GetNode(0)->FTag, u"div");
  EXPECT_EQ(root.FindNode(u"p")->Parent(), root.GetNode(0));
  EXPECT_EQ(root.FindNode(u"table"), nullptr);
}

TEST(HtmlNodeOps, ManyChildrenAreReplacedInLinearTime) {
  THtmlNode root;
  std::string html;
  for (int i = 0; i < 100000; ++i) html += "<i>x</i>";
  THtmlNode* div = Child(&root, u"div");
  // Each step must cost about the same per child; at 100000 children, work that grew with the
  // square of the count would show as a very long run.
  div->SetInnerHTML(U16(html));
  EXPECT_EQ(div->GetCount(), 100000);
  div->SetInnerText(u"gone");
  EXPECT_EQ(div->GetCount(), 1);
}

}  // namespace
