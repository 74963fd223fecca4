#include "markup/xpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "markup/xml_writer.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::U8;

// The matches as their compact XML, joined by '|'.
std::string Query(THtNode* from, const String& path, bool firstOnly = false) {
  TRef<IHtNodeList> r = from->XPath(path, firstOnly);
  std::string s;
  for (int32_t i = 0; i < r->GetCount(); ++i) {
    if (i) s += "|";
    s += U8(XMLNodeCode(r->GetNode(i)));
  }
  return s;
}

const char16_t* kDoc =
    u"<doc><img n=\"1\"/><p><img n=\"2\"/>text<img n=\"3\"><img n=\"4\"/></img></p>"
    u"<x a=\"1\" n=\"12\">t</x><x b=\"2\" n=\"abc\">u</x><x a=\"1\" b=\"t\" n=\"10\">t</x><x/>"
    u"<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr><w:r><w:t>first</w:t></w:r>"
    u"<w:r><w:t>second</w:t></w:r></doc>";

class XPathTest : public ::testing::Test {
 protected:
  THtXMLNode doc{kDoc};
};

TEST_F(XPathTest, Compiling) {
  struct Case {
    const char16_t* path;
    bool root;
    std::vector<std::string> steps;  // kind:tag, '*' prefix for All, '[n]' term count
  } cases[] = {
      {u"a/b", false, {"0:a", "0:b"}},
      {u"/a", true, {"0:a"}},
      {u"//w:r", true, {"*0:w:r"}},
      {u".//wp:extent", false, {"*0:wp:extent"}},
      {u"w:sectPr/w:pgSz/@w:w", false, {"0:w:sectPr", "0:w:pgSz", "1:w:w"}},
      {u"*[@Id='a/b[1]']/..", false, {"2:*[1]", "3:.."}},
      {u"Current/text()", false, {"4:Current", "0:"}},
      {u"//", true, {"*0:"}},
      {u"/", true, {}},
      {u"", false, {}},
      {u"a///b", false, {"0:a", "*0:", "0:b"}},
  };
  for (const Case& c : cases) {
    TXPathProcessor p(c.path);
    EXPECT_EQ(p.Root, c.root) << U8(c.path);
    std::vector<std::string> got;
    for (const TXPathNode& s : p.Nodes) {
      std::string d = std::string(s.All ? "*" : "") + std::to_string(int(s.Kind)) + ":" + U8(s.Tag);
      if (!s.Conditions.empty()) d += "[" + std::to_string(s.Conditions.size()) + "]";
      got.push_back(d);
      EXPECT_EQ(s.Processor, &p);
    }
    EXPECT_EQ(got, c.steps) << U8(c.path);
    for (size_t i = 0; i < p.Nodes.size(); ++i)
      EXPECT_EQ(p.Nodes[i].Next, i + 1 < p.Nodes.size() ? &p.Nodes[i + 1] : nullptr);
  }
}

TEST_F(XPathTest, ParsingTerms) {
  TXPathNode n;
  TXPathProcessor p(u"");
  p.ParseConditions(u"@a='x y' and not @b or text()!=\"q\" and c/d>=-3 @e", &n);
  ASSERT_EQ(n.Conditions.size(), 5u);
  const TXCondition& a = n.Conditions[0];
  EXPECT_EQ(U8(a.left), "a");
  EXPECT_TRUE(a.leftattr);
  EXPECT_EQ(U8(a.right), "x y");
  EXPECT_TRUE(a.rightstr);
  EXPECT_EQ(a.ctype, ctEQ);
  EXPECT_EQ(n.Conditions[1].Op, boNot);
  EXPECT_EQ(U8(n.Conditions[1].left), "b");
  EXPECT_EQ(n.Conditions[2].Op, boOr);
  EXPECT_EQ(n.Conditions[2].ctype, ctNotEQ);
  EXPECT_EQ(U8(n.Conditions[2].left), "text()");
  EXPECT_EQ(U8(n.Conditions[2].right), "q");
  EXPECT_EQ(n.Conditions[3].ctype, ctAboveEQ);
  EXPECT_EQ(U8(n.Conditions[3].left), "c/d");
  EXPECT_EQ(U8(n.Conditions[3].right), "-3");
  EXPECT_EQ(n.Conditions[4].Op, boAnd);
  EXPECT_TRUE(n.Conditions[4].leftattr);
  TXPathNode idx, last;
  p.ParseConditions(u"12", &idx);
  p.ParseConditions(u"LAST()", &last);
  ASSERT_EQ(idx.Conditions.size(), 1u);
  EXPECT_EQ(idx.Conditions[0].ctype, ctIndex);
  EXPECT_EQ(idx.Conditions[0].index, 12);
  ASSERT_EQ(last.Conditions.size(), 1u);
  EXPECT_EQ(last.Conditions[0].index, -1);
}

TEST_F(XPathTest, DescendantSearchInDocumentOrder) {
  EXPECT_EQ(Query(&doc, u"//img"), "<img n=\"1\"/>|<img n=\"2\"/>|<img n=\"3\"><img n=\"4\"/></img>|<img n=\"4\"/>");
  EXPECT_EQ(Query(&doc, u"//img", true), "<img n=\"1\"/>");
  EXPECT_EQ(Query(&doc, u"img"), "<img n=\"1\"/>");
  // The list form searches below the node it is given, whatever the leading slash.
  THtNode* p = doc.NodebyName(u"p");
  EXPECT_EQ(Query(p, u"//img"), "<img n=\"2\"/>|<img n=\"3\"><img n=\"4\"/></img>|<img n=\"4\"/>");
  // The value form goes to the root for a leading slash.
  EXPECT_EQ(U8(p->XPathValue(u"//x")), "t");
  EXPECT_EQ(U8(p->XPathValue(u"x")), "");
  EXPECT_EQ(Query(&doc, u"p/img/img"), "<img n=\"4\"/>");
  EXPECT_EQ(Query(&doc, u"p//img/@n"), "<img n=\"2\"/>|<img n=\"3\"><img n=\"4\"/></img>|<img n=\"4\"/>");
  EXPECT_EQ(Query(&doc, u"p/text()"), "text");
  EXPECT_EQ(Query(&doc, u"//w:t"), "<w:t>first</w:t>|<w:t>second</w:t>");
  EXPECT_EQ(Query(&doc, u"//w:t/.."), "<w:r><w:t>first</w:t></w:r>|<w:r><w:t>second</w:t></w:r>");
  EXPECT_EQ(Query(&doc, u""), "");
  EXPECT_EQ(Query(&doc, u"/"), "");
  EXPECT_EQ(Query(&doc, u"nothing/here"), "");
}

TEST_F(XPathTest, Predicates) {
  struct Case {
    const char16_t* path;
    const char* result;
  } cases[] = {
      {u"x[@a]", "<x a=\"1\" n=\"12\">t</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[not @a]", "<x b=\"2\" n=\"abc\">u</x>|<x/>"},
      {u"x[@n>=10]", "<x a=\"1\" n=\"12\">t</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[@n>9]", "<x a=\"1\" n=\"12\">t</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[@n<11]", "<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[@n<=10]", "<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[@n!=12]", "<x b=\"2\" n=\"abc\">u</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>|<x/>"},
      {u"x[@a='1' or @b='2']", "<x a=\"1\" n=\"12\">t</x>|<x b=\"2\" n=\"abc\">u</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[@a='1' and not @b]", "<x a=\"1\" n=\"12\">t</x>"},
      {u"x[text()='t' and @b='t']", "<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[text()='u']", "<x b=\"2\" n=\"abc\">u</x>"},
      {u"x[text()]", "<x a=\"1\" n=\"12\">t</x>|<x b=\"2\" n=\"abc\">u</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>"},
      {u"x[@b=text()]", "<x a=\"1\" b=\"t\" n=\"10\">t</x>|<x/>"},
      {u"x[@a=\"1\"][@n='10']", ""},  // only the first bracket opens the terms: no match
      {u"*[@n='3']", ""},
      {u"//*[@n='3']", "<img n=\"3\"><img n=\"4\"/></img>"},
      {u"p[img]", "<p><img n=\"2\"/>text<img n=\"3\"><img n=\"4\"/></img></p>"},
      {u"p[img/img/@n='4']", "<p><img n=\"2\"/>text<img n=\"3\"><img n=\"4\"/></img></p>"},
      {u"p[nothing]", ""},
      {u"w:sectPr[w:pgSz/@w:h=16838]/w:pgSz", "<w:pgSz w:h=\"16838\" w:w=\"11906\"/>"},
      // An empty literal is compared (an absent attribute reads as empty); it tests no presence.
      {u"x[@a='']", "<x b=\"2\" n=\"abc\">u</x>|<x/>"},
      {u"x[@c='']", "<x a=\"1\" n=\"12\">t</x>|<x b=\"2\" n=\"abc\">u</x>|<x a=\"1\" b=\"t\" n=\"10\">t</x>|<x/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(&doc, c.path), c.result) << U8(c.path);
}

TEST_F(XPathTest, PositionPredicates) {
  THtXMLNode n(u"<r>lead<a i=\"0\"/>gap<a i=\"1\"/><b/>text<a i=\"3\"/>tail</r>");
  EXPECT_EQ(Query(&n, u"a[0]"), "<a i=\"0\"/>");
  EXPECT_EQ(Query(&n, u"a[1]"), "<a i=\"1\"/>");
  EXPECT_EQ(Query(&n, u"a[2]"), "");  // the b element is counted, text is not
  EXPECT_EQ(Query(&n, u"a[3]"), "<a i=\"3\"/>");
  EXPECT_EQ(Query(&n, u"a[last()]"), "<a i=\"3\"/>");
  EXPECT_EQ(Query(&n, u"b[last()]"), "");
  EXPECT_EQ(Query(&n, u"*[2]"), "<b/>");
}

TEST_F(XPathTest, ValueQueries) {
  EXPECT_EQ(U8(doc.XPathValue(u"w:sectPr/w:pgSz/@w:w")), "11906");
  EXPECT_EQ(U8(doc.GetNode1(u"w:sectPr/w:pgSz/@w:none")), "");
  EXPECT_EQ(U8(doc.GetNode1(u"w:r/w:t")), "first");
  EXPECT_EQ(U8(doc.GetNode1(u"//w:t")), "first");
  EXPECT_EQ(U8(doc.GetNode1(u"x[@b='2']")), "u");
  EXPECT_EQ(U8(doc.GetNode1(u"nothing")), "");
  // An empty first match lets the search go on in the next branch.
  THtXMLNode n(u"<r><a><b/></a><a><b>full</b></a></r>");
  EXPECT_EQ(U8(n.GetNode1(u"a/b")), "full");
  // A match gives its own text, even when a nested match follows.
  THtXMLNode nested(u"<r><x>outer<x>inner</x></x></r>");
  EXPECT_EQ(U8(nested.GetNode1(u"//x")), "outerinner");
}

TEST_F(XPathTest, CurrentStep) {
  THtNode* second = doc.GetNode(4);  // the x with n="10"
  EXPECT_EQ(U8(doc.XPathValue(u"current/@n", second)), "10");
  TRef<IHtNodeList> r = doc.XPath(u"x[@a=current/@a]", false, second);
  EXPECT_EQ(r->GetCount(), 2);
  EXPECT_EQ(U8(doc.XPathValue(u"current/@n")), "");  // current is the node itself
}

TEST_F(XPathTest, VisitCallsBackAndStops) {
  std::vector<std::string> seen;
  EXPECT_TRUE(doc.XPath(u"//img", [&](THtNode* n, bool&) { seen.push_back(U8(n->GetAttribute(u"n"))); }));
  // Descendants of a match are visited before the match itself.
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "4", "3"}));
  seen.clear();
  EXPECT_FALSE(doc.XPath(u"//img", [&](THtNode* n, bool& go) {
    seen.push_back(U8(n->GetAttribute(u"n")));
    go = seen.size() < 2;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  seen.clear();
  EXPECT_TRUE(doc.XPath(u"//w:t/..", [&](THtNode* n, bool&) { seen.push_back(U8(n->FTag)); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"w:r", "w:r"}));
  // A leading slash starts at the root of the tree.
  seen.clear();
  THtNode* p = doc.NodebyName(u"p");
  EXPECT_TRUE(p->XPath(u"/x[@a]", [&](THtNode* n, bool&) { seen.push_back(U8(n->GetAttribute(u"n"))); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "10"}));
  EXPECT_TRUE(doc.XPath(u"@n", [&](THtNode*, bool&) { ADD_FAILURE() << "attribute steps call nothing"; }));
}

TEST(XPathSet, WritesAndCreates) {
  THtXMLNode n(u"r", u"", nullptr);
  n.XPathSet(u"p/q", u"v");
  EXPECT_EQ(U8(n.Code()), "<r><p><q>v</q></p></r>");
  n.XPathSet(u"p/q", u"w");
  EXPECT_EQ(U8(n.Code()), "<r><p><q>w</q></p></r>");
  n.XPathSet(u"@x", u"1");
  n.XPathSet(u"p/@y", u"2");
  EXPECT_EQ(U8(n.Code()), "<r x=\"1\"><p y=\"2\"><q>w</q></p></r>");
  n.XPathSet(u"*", u"none");  // an asterisk never creates, and writes the first match only
  EXPECT_EQ(U8(n.Code()), "<r x=\"1\"><p y=\"2\">none<q>w</q></p></r>");
  THtXMLNode empty(u"r", u"", nullptr);
  empty.XPathSet(u"*", u"v");
  empty.XPathSet(u"a[@k='1']", u"v");
  EXPECT_EQ(U8(empty.Code()), "<r/>");
  empty.SetNode(u"a/b/c", u"deep");
  EXPECT_EQ(U8(empty.GetNode1(u"a/b/c")), "deep");
  empty.XPathSet(u"current", u"nothing");
  EXPECT_EQ(U8(empty.Code()), "<r><a><b><c>deep</c></b></a></r>");

  // Every a gets its b; a double slash writes every match.
  THtXMLNode m(u"<r><a/><a><b>old</b></a><c><b>x</b></c></r>");
  m.XPathSet(u"a/b", u"new");
  EXPECT_EQ(U8(m.Code()), "<r><a><b>new</b></a><a><b>new</b></a><c><b>x</b></c></r>");
  THtXMLNode all(u"<r><b>1</b><c><b>2</b></c><b>3</b></r>");
  all.XPathSet(u"c/../b", u"p");
  EXPECT_EQ(U8(all.Code()), "<r><b>p</b><c><b>2</b></c><b>3</b></r>");
}

TEST(XPathHostile, NestedPredicatesAndDeepTreesStayBounded) {
  auto nestedPath = [](int levels) {
    String path;
    for (int i = 0; i < levels; ++i) path += u"a[";
    path += u"a";
    for (int i = 0; i < levels; ++i) path += u"]";
    return path;
  };
  THtXMLNode n(u"r", u"", nullptr);
  THtXMLNode* chain = &n;
  for (int i = 0; i < 3000; ++i) chain = chain->Add(u"a");
  EXPECT_EQ(n.XPath(nestedPath(10))->GetCount(), 1);
  // Predicates inside predicates are evaluated only so deep; deeper ones are false.
  EXPECT_EQ(n.XPath(nestedPath(MaxXPathNesting - 1))->GetCount(), 1);
  EXPECT_EQ(n.XPath(nestedPath(MaxXPathNesting + 1))->GetCount(), 0);
  EXPECT_EQ(n.XPath(nestedPath(5000))->GetCount(), 0);
  for (const char16_t* junk : {u"[[[[", u"]]]]", u"a[@", u"a['", u"a[@x='unterminated]", u"a[!", u"a[<=", u"a[and ",
                               u"a[1 2 3]", u"a[@b!]", u"''''//''", u"a[not]", u"..", u"../..", u"@"}) {
    EXPECT_NO_THROW(n.XPath(junk)) << U8(junk);
    EXPECT_NO_THROW(n.XPathValue(junk)) << U8(junk);
    EXPECT_NO_THROW(n.XPath(junk, THtNodeProcRef([](THtNode*, bool&) {}))) << U8(junk);
    THtXMLNode scratch(u"<r/>");
    EXPECT_NO_THROW(scratch.XPathSet(junk, u"v")) << U8(junk);
  }
  // A chain deeper than any parsed file: the walks keep their own stack.
  constexpr int kDepth = 100000;
  THtXMLNode root(u"r", u"", nullptr);
  THtXMLNode* at = &root;
  for (int i = 0; i < kDepth; ++i) at = at->Add(u"d");
  at->SetAttr(u"id", u"bottom");
  EXPECT_EQ(root.XPath(u"//d")->GetCount(), kDepth);
  EXPECT_EQ(root.XPath(u"//d[@id='bottom']")->GetCount(), 1);
  int visits = 0;
  EXPECT_TRUE(root.XPath(u"//d", [&](THtNode*, bool&) { ++visits; }));
  EXPECT_EQ(visits, kDepth);
  // The first d has no id: the empty value lets the search go on down to the one that has.
  EXPECT_EQ(U8(root.XPathValue(u"//d/@id")), "bottom");
  root.XPathSet(u"//d[@id='bottom']/@hit", u"yes");
  EXPECT_EQ(U8(at->GetAttribute(u"hit")), "yes");
}

}  // namespace
}  // namespace qv
