/*
 * Drives THtNodeList in three roles: owning its nodes and keeping their FNextSibling links in step
 * with the order, merely pointing at nodes of a tree, and serving as a counted result list that
 * its last reference frees. The first constructor flag selects ownership, the second counting.
 * Trees are built with Child, changed through a list and then read back by attribute, by Tags or
 * by qvtest::Dump. The NodeListSets fixture puts three paragraphs of one root into a counted list,
 * so its tests can compare the list with the nodes it began with.
 */
#include "markup/node_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "html_tree_dump.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "rtl/exceptions.h"

namespace {

using qv::String;
using qv::THtmlNode;
using qv::THtNode;
using qv::THtNodeList;
using qv::TRef;

// A node with a class list kept in its "class" attribute, as the styled node gives the hooks
// their meaning, and a script comparison by its "n" attribute.
class TClassNode : public THtmlNode {
  QV_NODE_CLASS(TClassNode)

  bool HasClass(const String& c) override { return GetAttribute(u"class").find(c) != String::npos; }
  void AddClass(const String& c) override {
    String v = GetAttribute(u"class");
    SetAttr(u"class", v.empty() ? c : v + u" " + c);
  }
  void RemoveClass(const String& c) override {
    String v = GetAttribute(u"class");
    size_t p = v.find(c);
    if (p != String::npos) v.erase(p, c.size());
    SetAttr(u"class", qvtest::U16(qvtest::U8(rtl::Trim(v))));
  }
  // The script function is ignored, which is why the sort tests can pass nullptr for it. The sign
  // gives the order: n=3 against n=1 returns 2, so this node sorts after the other when ascending.
  int32_t CallCompareFunction(void*, THtNode* Node) override {
    return GetAttrI(u"n") - Node->GetAttrI(u"n");
  }
};
QV_DEFINE_NODE_CLASS(TClassNode, THtmlNode)

// A result list that reports its destruction.
class TWatchedList : public THtNodeList {
 public:
  explicit TWatchedList(bool& freed) : THtNodeList(false, true), FFreed(freed) {}
  ~TWatchedList() override { FFreed = true; }

 private:
  bool& FFreed;
};

THtNode* Child(THtNode* parent, const String& tag) {
  // The class comes from the parent, so below a TClassNode root the children are TClassNode too
  // and answer its class and compare hooks.
  THtNode* n = parent->AddChild(parent->GetElementClass(tag, nullptr));
  n->SetTag(tag);
  return n;
}

std::string Tags(const THtNodeList& l) {
  std::string s;
  for (THtNode* n : l) s += (s.empty() ? "" : ",") + qvtest::U8(n->FTag);
  return s;
}

// An owning list rewrites the links as its order or members change, and the last item's link is
// null. Delete frees the node, while RemoveItem hands it back to the caller, so d is deleted by
// hand.
TEST(NodeList, OwningListKeepsSiblingLinks) {
  THtNodeList l(true, false);
  auto* a = new THtNode;
  auto* b = new THtNode;
  auto* c = new THtNode;
  l.Add(a);
  l.Add(b);
  l.Add(c);
  EXPECT_EQ(a->FNextSibling, b);
  EXPECT_EQ(b->FNextSibling, c);
  EXPECT_EQ(c->FNextSibling, nullptr);
  l.Exchange(0, 2);
  EXPECT_EQ(c->FNextSibling, b);
  EXPECT_EQ(b->FNextSibling, a);
  EXPECT_EQ(a->FNextSibling, nullptr);
  l.Delete(1);  // frees b
  EXPECT_EQ(c->FNextSibling, a);
  auto* d = new THtNode;
  l.Insert(1, d);
  EXPECT_EQ(c->FNextSibling, d);
  EXPECT_EQ(d->FNextSibling, a);
  EXPECT_TRUE(l.RemoveItem(d));  // not freed
  EXPECT_EQ(c->FNextSibling, a);
  EXPECT_FALSE(l.RemoveItem(d));
  delete d;
  l.Move(1, 0);
  EXPECT_EQ(l.GetNode(0), a);
  EXPECT_EQ(a->FNextSibling, c);
  EXPECT_EQ(c->FNextSibling, nullptr);
  EXPECT_THROW(l.GetNode(2), rtl::EListError);
  EXPECT_EQ(l.FirstNode(), a);
}

// The list holds b, a while the tree holds a, b. Adding to a list that doesn't own its nodes must
// leave the links following the tree.
TEST(NodeList, NonOwningListLeavesLinksAlone) {
  THtNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  THtNodeList l(false, false);
  l.Add(b);
  l.Add(a);
  EXPECT_EQ(a->FNextSibling, b);
  EXPECT_EQ(b->FNextSibling, nullptr);
  l.Delete(0);  // not freed
  EXPECT_EQ(root.GetCount(), 2);
}

TEST(NodeList, CountedListIsFreedWithItsLastReference) {
  bool freed = false;
  {
    TRef<qv::IHtNodeList> r(new TWatchedList(freed));
    TRef<qv::IHtNodeList> r2 = r;
    EXPECT_EQ(static_cast<THtNodeList*>(r.get())->RefCount(), 2);
  }
  EXPECT_TRUE(freed);
}

TEST(NodeList, UncountedListSurvivesReferences) {
  auto* l = new THtNodeList(false, false);
  {
    TRef<qv::IHtNodeList> r(l);
    // Counting is off, so taking a reference leaves the count at 0 and dropping it can't free the
    // list; it lives until Free.
    EXPECT_EQ(l->RefCount(), 0);
  }
  l->Add(new THtNode);  // still alive
  EXPECT_EQ(l->GetCount(), 1);
  delete l->GetNode(0);
  l->Free();
}

TEST(NodeList, FreeingAReferencedListIsRefused) {
  // Declared before r, so the flag still exists when r lets go of the list at the end of the test
  // and the destructor sets it.
  bool freed = false;
  auto* l = new TWatchedList(freed);
  TRef<THtNodeList> r(l);
  try {
    l->Free();
    FAIL();
  } catch (const rtl::EInvalidPointer& e) {
    EXPECT_EQ(e.Message(), u"THtNodeList");
  }
  EXPECT_FALSE(freed);
}

TEST(NodeList, EnumeratorVisitsEveryItem) {
  THtNode root;
  Child(&root, u"a");
  Child(&root, u"b");
  auto e = root.Nodes()->GetEnumerator();
  std::string s;
  while (e.MoveNext()) s += qvtest::U8(e.GetCurrent()->FTag);
  EXPECT_EQ(s, "ab");
  EXPECT_FALSE(e.MoveNext());
}

class NodeListSets : public ::testing::Test {
 protected:
  TClassNode root;
  THtNodeList list{false, true};
  THtNode* items[3];
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      items[i] = Child(&root, u"p");
      list.Add(items[i]);
    }
    // The list is a member, not a heap object. The count held here keeps references that come and
    // go during a test from dropping it to zero, which would delete the list.
    list.AddRef();  // held here like a query result
  }
  void TearDown() override { list.ExtractAll(); }
};

// Values are joined with commas, but nothing is written before the first non-empty one: "", "a",
// "" gives "a," and not ",a,".
TEST_F(NodeListSets, GetAttrDropsLeadingEmptyValues) {
  items[1]->SetAttr(u"href", u"a");
  EXPECT_EQ(list.GetAttr(u"href"), u"a,");
  items[2]->SetAttr(u"href", u"b");
  EXPECT_EQ(list.GetAttr(u"href"), u"a,b");
  EXPECT_EQ(list.GetCSS(u"color"), u"");
}

TEST_F(NodeListSets, AttributeOnAndClasses) {
  list.Attribute(u"x", u"1")->on(u"click", u"go()");
  for (THtNode* n : items) {
    EXPECT_EQ(n->GetAttribute(u"x"), u"1");
    EXPECT_EQ(n->GetAttribute(u"onclick"), u"go()");
  }
  items[1]->SetAttr(u"class", u"x");
  list.ToggleClass(u"x");
  EXPECT_EQ(items[0]->GetAttribute(u"class"), u"x");
  EXPECT_EQ(items[1]->GetAttribute(u"class"), u"");
  EXPECT_EQ(items[2]->GetAttribute(u"class"), u"x");
  list.RemoveClass(u"x")->AddClass(u"y");
  EXPECT_EQ(items[0]->GetAttribute(u"class"), u"y");
}

TEST_F(NodeListSets, HtmlAndText) {
  list.SetHTML(u"<b>t</b>");
  EXPECT_EQ(list.GetHTML(), u"<b>t</b>");
  // Each paragraph's text starts a line of its own (their parent is no paragraph).
  EXPECT_EQ(list.GetText(), u"\nt\nt\nt");
}

TEST_F(NodeListSets, ReplacingOperationsOnResultLists) {
  // SetText makes the list hold the new text nodes in place of the paragraphs, one per item, so
  // the count stays 3 and each entry's parent is the paragraph it replaced.
  list.SetText(u"hi");
  ASSERT_EQ(list.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetNode(i)->FContent, u"hi");
    EXPECT_EQ(list.GetNode(i)->FParent, items[i]);
  }
  list.Parent();
  EXPECT_EQ(Tags(list), "p,p,p");
  list.Append(u"i");
  EXPECT_EQ(Tags(list), "i,i,i");
  // The three i step up to their p, then the three p to the root. Equal results aren't merged, so
  // the root is listed three times; one more step up empties the list.
  list.Parent()->Parent();  // the three p share the root; the root has no parent
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetNode(0), &root);
  list.Parent();
  EXPECT_EQ(list.GetCount(), 0);
  list.Add(&root);
  list.Children();
  EXPECT_EQ(Tags(list), "p,p,p");
  list.First();
  EXPECT_EQ(list.GetNode(0), items[0]);
  list.Add(items[1]);
  list.Add(items[2]);
  list.Last();
  EXPECT_EQ(list.GetNode(0), items[2]);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

// The list names inner, which goes with items[0], and items[1] twice. Remove has to free each node
// once, or a second visit would reach freed memory.
TEST_F(NodeListSets, RemoveDeletesFromTheTreeOnceEach) {
  THtNode* inner = Child(items[0], u"b");
  list.Add(inner);     // inside another item
  list.Add(items[1]);  // twice
  list.Remove();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(root.GetCount(), 0);
}

TEST_F(NodeListSets, SetHtmlOnNestedItemsReachesNoFreedNode) {
  THtNode* inner = Child(items[0], u"b");
  list.Insert(0, inner);  // a descendant before its ancestor
  list.SetHTML(u"<i>x</i>");
  EXPECT_EQ(qvtest::Dump(&root), "#root(p(i('x')) p(i('x')) p(i('x')))");
}

TEST(NodeList, ChildListRefusesReplacingOperations) {
  TClassNode root;
  Child(&root, u"a");
  Child(&root, u"b");
  // This list owns the children of root. Replacing its items with other nodes is refused, and the
  // dump shows that the tree is unchanged afterwards.
  THtNodeList& l = *root.Nodes();
  EXPECT_THROW(l.SetText(u"x"), rtl::EListError);
  EXPECT_THROW(l.Children(), rtl::EListError);
  EXPECT_THROW(l.Append(u"i"), rtl::EListError);
  EXPECT_THROW(l.Parent(), rtl::EListError);
  EXPECT_THROW(l.Remove(), rtl::EListError);
  EXPECT_EQ(qvtest::Dump(&root), "#root(a b)");
  // Operations that keep the items are fine on a child list.
  l.SetAttr(u"k", u"v");
  l.First();
  EXPECT_EQ(qvtest::Dump(&root), "#root(a[k=v])");
}

TEST(NodeList, SortbyAttrWithMixedDirections) {
  THtmlNode root;
  struct Row {
    const char16_t *city, *name;
  };
  for (Row r : {Row{u"Bonn", u"a"}, Row{u"aachen", u"z"}, Row{u"bonn", u"c"}, Row{u"Aachen", u"b"}}) {
    THtNode* n = Child(&root, u"r");
    n->SetAttr(u"city", r.city);
    n->SetAttr(u"name", r.name);
  }
  // A ^ before a name reverses the direction for that key. Cities compare without case and
  // ascending, so the aachen rows come first with names z, b, then the Bonn rows with c, a:
  // "zbca".
  root.Nodes()->SortbyAttr(u"city,^name", qv::scCaseInsensitive, true);
  std::string order;
  for (THtNode* n = root.GetNode(0); n; n = n->NextSibling()) order += qvtest::U8(n->GetAttribute(u"name"));
  EXPECT_EQ(order, "zbca");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

// Text that is no number sorts as 0, so abc lands between -1 and 9.5. Compared as text, "-1"
// precedes "10" because '-' comes before the digits, and "10" precedes "9.5" because '1' comes
// before '9'.
TEST(NodeList, SortbyAttrAsNumbersAndDates) {
  THtmlNode root;
  for (const char16_t* p : {u"10", u"9.5", u"abc", u"-1"}) Child(&root, u"r")->SetAttr(u"price", p);
  root.Nodes()->SortbyAttr(u"price", qv::scFloat, true);
  EXPECT_EQ(root.Nodes()->GetAttr(u"price"), u"-1,abc,9.5,10");
  root.Nodes()->SortbyAttr(u"price", qv::scFloat, false);
  EXPECT_EQ(root.Nodes()->GetAttr(u"price"), u"10,9.5,abc,-1");
  root.Nodes()->SortbyAttr(u"price", qv::scCaseSensitive, true);
  EXPECT_EQ(root.Nodes()->GetAttr(u"price"), u"-1,10,9.5,abc");

  THtmlNode dates;
  for (const char16_t* d : {u"2024-05-01", u"2023-12-31", u"", u"2024-01-15"}) Child(&dates, u"d")->SetAttr(u"at", d);
  dates.Nodes()->SortbyAttr(u"at", qv::scDate, true);
  EXPECT_EQ(dates.Nodes()->GetAttr(u"at"), u"2023-12-31,2024-01-15,2024-05-01");  // empty first, then dropped
  EXPECT_EQ(dates.GetNode(0)->GetAttribute(u"at"), u"");
}

TEST(NodeList, SortOfManyItemsStaysCorrect) {
  THtmlNode root;
  const int n = 20000;
  // 7919 shares no factor with 20000, so the products modulo n give each key from 0 to 19999 once,
  // in scattered order, and after sorting index and key must agree.
  for (int i = 0; i < n; ++i) Child(&root, u"r")->SetAttrI(u"k", (i * 7919) % n);
  root.Nodes()->SortbyAttr(u"k", qv::scFloat, true);
  for (int i = 0; i < n; ++i) ASSERT_EQ(root.GetNode(i)->GetAttrI(u"k"), i);
  // Many equal keys.
  for (int i = 0; i < n; ++i) root.GetNode(i)->SetAttrI(u"k", i % 2);
  root.Nodes()->SortbyAttr(u"k", qv::scFloat, false);
  EXPECT_EQ(root.GetNode(0)->GetAttrI(u"k"), 1);
  EXPECT_EQ(root.GetNode(n - 1)->GetAttrI(u"k"), 0);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

// The result list points at the same nodes as the child list, added as 3, 1, 2. Sorting it also
// reorders the tree, so both lists read 1,2,3.
TEST(NodeList, SortElementsFollowsTheScriptAndTheDocument) {
  TClassNode root;
  for (int v : {3, 1, 2}) Child(&root, u"r")->SetAttrI(u"n", v);
  THtNodeList result(false, false);
  for (THtNode* n : *root.Nodes()) result.Add(n);
  result.SortElements(nullptr, true);
  EXPECT_EQ(result.GetAttr(u"n"), u"1,2,3");
  // Swaps between siblings were made in the document too.
  EXPECT_EQ(root.Nodes()->GetAttr(u"n"), u"1,2,3");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
  root.Nodes()->SortElements(nullptr, false);
  EXPECT_EQ(root.Nodes()->GetAttr(u"n"), u"3,2,1");
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

}  // namespace
