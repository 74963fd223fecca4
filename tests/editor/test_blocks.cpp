// The block structure: blocks split at an element with their formatting going on, joined
// (tables never), list items made, split and outdented, elements and the lists they empty
// removed with the caret kept valid, and the small tests these routines share.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/table_interface.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class BlocksTest : public EditorTest {
 protected:
  String BodyHTML() {
    E->Refresh(false);
    String s = E->Doc()->BodyElement->InnerHTML();
    String r;
    for (char16_t c : s)
      if (c != u'\r' && c != u'\n') r += c;
    return r;
  }
  String BodyText() { return E->Doc()->BodyElement->InnerText(); }
  void UseSchema(const std::string& Body) {
    E->EditorSchema = std::make_unique<THtEditorSchema>(
        rtl::UTF8ToUTF16("<xs:schema xmlns:xs=\"x\">" + Body + "</xs:schema>"));
  }
};

}  // namespace

TEST_F(BlocksTest, SplittingInsideBoldStartsTheSecondParagraphWithANewBold) {
  Load("<p id=p class=k>one <b>two three</b> four</p>");
  TTextElement *left = nullptr, *right = nullptr;
  E->SplitTextAt(Text(u"two three"), 5, left, right);
  ASSERT_NE(right, nullptr);
  TElement *first = nullptr, *second = nullptr;
  ASSERT_TRUE(E->SplitBlockAt(u"p", right, first, second, false));
  EXPECT_EQ(first, ById(u"p"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BodyHTML(), u"<p class=\"k\" id=\"p\">one <b>two </b></p><p class=\"k\" id=\"p\"><b>three</b> four</p>");
  EXPECT_EQ(second->GetChild(0)->Tag(), u"b");
}

TEST_F(BlocksTest, SplitCases) {
  const struct {
    const char* Html;
    const char16_t* Tag;
    const char16_t* At;
    bool After;
    const char16_t* Result;
  } cases[] = {
      // With "body": a new paragraph after the body child that holds the element.
      {"<div>one <i>two</i> three</div><p>after</p>", u"body", u"two", false,
       u"<div>one </div><p><i>two</i> three</p><p>after</p>"},
      // After the element: the split point is the element that follows it.
      {"<p>a<b>b</b>c</p>", u"p", u"b", true, u"<p>a<b>b</b></p><p>c</p>"},
      // After the last element: the second block stays empty.
      {"<p>a<b>b</b></p>", u"p", u"b", true, u"<p>a<b>b</b></p><p></p>"},
      // A list on the way keeps its items in a list of its own.
      {"<div>one <ul><li>two <b>x</b></li><li>three</li></ul></div>", u"body", u"x", false,
       u"<div>one <ul><li>two </li></ul></div><p><ul><li><b>x</b></li><li>three</li></ul></p>"},
      // Nested formatting is copied level by level.
      {"<li>x<span style=\"color:red\">y<u>z</u></span></li>", u"li", u"z", false,
       u"<ul><li>x<span style=\"color:red\">y</span></li><li><span style=\"color:red\"><u>z</u></span></li></ul>"},
  };
  for (const auto& c : cases) {
    std::string html = c.Html;
    if (html.rfind("<li>", 0) == 0) html = "<ul>" + html + "</ul>";
    Load(html);
    TElement *first = nullptr, *second = nullptr;
    ASSERT_TRUE(E->SplitBlockAt(c.Tag, Text(c.At), first, second, c.After)) << c.Html;
    EXPECT_EQ(BodyHTML(), c.Result) << c.Html;
  }
}

TEST_F(BlocksTest, SplitFailures) {
  Load("<div id=d>text</div>");
  const String before = BodyHTML();
  TElement *first = nullptr, *second = nullptr;
  try {
    E->SplitBlockAt(u"li", Text(u"text"), first, second, false);
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_STREQ(e.what(), "Cannot split block - p element not found");
  }
  // An item outside a list is not split into two such items.
  Load("<div><li>stray item</li></div>");
  const String stray = BodyHTML();
  EXPECT_FALSE(E->SplitBlockAt(u"li", Text(u"stray"), first, second, false));
  EXPECT_EQ(BodyHTML(), stray);
  Load("<div id=d>text</div>");
  // The schema allows one "div" in the body: the split is refused and nothing changes.
  UseSchema("<xs:element name=\"body\"><xs:complexType><xs:sequence><xs:element ref=\"div\" maxOccurs=\"1\"/>"
            "</xs:sequence></xs:complexType></xs:element>");
  EXPECT_FALSE(E->SplitBlockAt(u"div", Text(u"text"), first, second, false));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(BlocksTest, SplitUnderTenThousandWrappers) {
  Load("<p id=p>x</p>");
  TElement* p = ById(u"p");
  TElement* at = p;
  const int depth = 10000;
  for (int i = 0; i < depth; i++) {
    TElement* b = at->Add(static_cast<TElement*>(p->GetElementClass(u"span", nullptr)->Create()));
    b->SetTag(u"span");
    at = b;
  }
  auto* left = static_cast<TTextElement*>(at->AddChild(&TTextElement::ClassRef));
  left->SetContent(u"left");
  auto* right = static_cast<TTextElement*>(at->AddChild(&TTextElement::ClassRef));
  right->SetContent(u"right");
  E->Refresh(false);
  TElement *first = nullptr, *second = nullptr;
  ASSERT_TRUE(E->SplitBlockAt(u"p", right, first, second, false));
  int d = 0;
  TElement* e = second;
  while (e->ChildCount() == 1 && !e->GetChild(0)->IsText()) {
    e = e->GetChild(0);
    ++d;
  }
  EXPECT_EQ(d, depth);
  ASSERT_EQ(e->ChildCount(), 1);
  EXPECT_EQ(e->GetChild(0), right);
  EXPECT_EQ(left->Next(), nullptr);
}

TEST_F(BlocksTest, JoinBlocks) {
  Load("<p id=a>one</p><p id=b><span></span><b>&nbsp;</b>two <b>three</b></p>");
  TElement* a = ById(u"a");
  EXPECT_TRUE(E->JoinBlocks(ById(u"b"), a, a->GetChild(0), true));
  EXPECT_EQ(ById(u"b"), nullptr);
  EXPECT_EQ(BodyHTML(), u"<p id=\"a\">onetwo <b>three</b></p>");
  EXPECT_TRUE(E->Modified());
}

TEST_F(BlocksTest, JoinKeepsTextTheTargetRefusesOrRepeats) {
  // The target lies in a "b": a "b" of Source gives its children; the schema refuses "i" in the
  // target: it is unwrapped, and so is a refused element inside it.
  Load("<div><b><span id=t>x</span></b><span id=s>1<b>2</b><i>3<i>4</i></i><u>5</u></span></div>");
  UseSchema("<xs:element name=\"span\"><xs:complexType><xs:choice><xs:element ref=\"u\"/><xs:element ref=\"b\"/>"
            "</xs:choice></xs:complexType></xs:element>");
  TElement* t = ById(u"t");
  ASSERT_TRUE(E->JoinBlocks(ById(u"s"), t, t->GetChild(0), true));
  EXPECT_EQ(BodyHTML(), u"<div><b><span id=\"t\">x1234<u>5</u></span></b></div>");
  // A wrapper with attributes of its own keeps them inside a plain one of its tag.
  E->EditorSchema.reset();
  Load("<div><span><span id=t>x</span></span><span id=s><span style=\"color:red\">r</span><span>p</span></span></div>");
  t = ById(u"t");
  ASSERT_TRUE(E->JoinBlocks(ById(u"s"), t, t->GetChild(0), true));
  EXPECT_EQ(BodyHTML(), u"<div><span><span id=\"t\">x<span style=\"color:red\">r</span>p</span></span></div>");
  // List items poured into a paragraph give their content: no item is left outside a list.
  Load("<p id=t>x</p><ul id=s><li>1</li><li>2 <b>3</b></li></ul>");
  t = ById(u"t");
  ASSERT_TRUE(E->JoinBlocks(ById(u"s"), t, t->GetChild(0), true));
  EXPECT_EQ(BodyHTML(), u"<p id=\"t\">x12 <b>3</b></p>");
  // A block joined behind the last child of a wrapper goes after the wrapper.
  Load("<p><b id=t>x</b></p><div id=s>1<i>2</i></div>");
  t = ById(u"t");
  ASSERT_TRUE(E->JoinBlocks(ById(u"s"), t, t->GetChild(0), true));
  EXPECT_EQ(BodyHTML(), u"<p><b id=\"t\">x</b>1<i>2</i></p>");
}

TEST_F(BlocksTest, ATableIsNeverJoined) {
  Load("<p id=a>one</p><table id=t><tbody id=g><tr id=r><td>cell</td></tr></tbody></table>");
  const String before = BodyHTML();
  TElement* a = ById(u"a");
  for (const char16_t* id : {u"t", u"g", u"r"}) {
    EXPECT_FALSE(E->JoinBlocks(ById(id), a, a->GetChild(0), true)) << rtl::UTF16ToUTF8(id);
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(BlocksTest, JoinOfAHundredThousandChildren) {
  std::string html = "<p id=a>start</p><p id=b>";
  for (int i = 0; i < 100000; i++) html += "<i>w</i>";
  Load(html + "</p>");
  TElement* a = ById(u"a");
  ASSERT_TRUE(E->JoinBlocks(ById(u"b"), a, a->GetChild(0), false));
  EXPECT_EQ(a->ChildCount(), 100001);
  EXPECT_EQ(a->GetChild(100000)->Tag(), u"i");
  EXPECT_EQ(a->GetChild(1)->Next(), a->GetChild(2));
}

TEST_F(BlocksTest, MakeListItem) {
  // After a list: appended, and the list after it joins in.
  Load("<ul id=a><li>one</li></ul><p id=p>two</p><ul id=b><li>three</li></ul>");
  E->MakeListItem(ById(u"p"), u"ul", nullptr);
  EXPECT_EQ(BodyHTML(), u"<ul id=\"a\"><li>one</li><li id=\"p\">two</li><li>three</li></ul>");
  // Before a list: its first item.
  Load("<p id=p>zero</p><ol><li>one</li></ol>");
  E->MakeListItem(ById(u"p"), u"OL", nullptr);
  EXPECT_EQ(BodyHTML(), u"<ol><li id=\"p\">zero</li><li>one</li></ol>");
  // Otherwise a new list; a cell gets an item holding its content.
  Load("<p id=p>alone</p><table><tr><td id=c>a <b>b</b></td></tr></table>");
  E->MakeListItem(ById(u"p"), u"ul", nullptr);
  E->MakeListItem(ById(u"c"), u"ol", nullptr);
  EXPECT_EQ(BodyHTML(), u"<ul><li id=\"p\">alone</li></ul><table><tbody><tr><td id=\"c\"><ol><li>a <b>b</b></li>"
                        u"</ol></td></tr></tbody></table>");
  // A schema that allows no list in the body leaves the block.
  Load("<p id=p>kept</p>");
  UseSchema("<xs:element name=\"body\"><xs:complexType><xs:choice><xs:element ref=\"p\"/></xs:choice>"
            "</xs:complexType></xs:element>");
  E->MakeListItem(ById(u"p"), u"ul", nullptr);
  EXPECT_EQ(BodyHTML(), u"<p id=\"p\">kept</p>");
}

TEST_F(BlocksTest, ApplyListStyle) {
  Load("<p>one</p><p>two</p><p>three</p><p>four</p>");
  E->SetCurrent(Text(u"two"));
  E->ApplyListStyle(u"ul", nullptr);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><ul><li>two</li></ul><p>three</p><p>four</p>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>two</p><p>three</p><p>four</p>");
  // A selection from "one" into "three": three items of one list.
  SelectTexts(u"one", 2, u"three", 3);
  E->ApplyListStyle(u"ol", nullptr);
  EXPECT_EQ(BodyHTML(), u"<ol><li>one</li><li>two</li><li>three</li></ol><p>four</p>");
}

TEST_F(BlocksTest, ApplyListStyleInTheBodyNeedsRoomForTheList) {
  // A text right in the body is wrapped in an item only where its list may go.
  Load("loose text");
  const String before = BodyHTML();
  UseSchema("<xs:element name=\"body\"><xs:complexType><xs:choice><xs:element ref=\"li\"/><xs:element ref=\"p\"/>"
            "</xs:choice></xs:complexType></xs:element>");
  E->SetCurrent(Text(u"loose"));
  E->ApplyListStyle(u"ul", nullptr);
  EXPECT_EQ(BodyHTML(), before);
  E->EditorSchema.reset();
  E->ApplyListStyle(u"ul", nullptr);
  EXPECT_EQ(BodyHTML(), u"<ul><li>loose text</li></ul>");
}

TEST_F(BlocksTest, ApplyListStyleOverManyParagraphs) {
  std::string html;
  for (int i = 0; i < 20000; i++) html += "<p>p" + std::to_string(i) + "</p>";
  Load(html);
  SelectTexts(u"p0", 1, u"p19999", 2);
  E->ApplyListStyle(u"ul", nullptr);
  const String result = BodyHTML();
  EXPECT_EQ(result.rfind(u"<ul><li>p0</li><li>p1</li>", 0), 0u);
  EXPECT_EQ(result.find(u"<p>"), String::npos);
  EXPECT_EQ(result.find(u"</ul>"), result.size() - 5);
}

TEST_F(BlocksTest, Outdent) {
  const struct {
    const char* Html;
    const char16_t* Result;
  } cases[] = {
      {"<ul><li id=i>only</li></ul>", u"<p id=\"i\">only</p>"},
      {"<ul><li>a</li><li id=i>b</li></ul>", u"<ul><li>a</li></ul><p id=\"i\">b</p>"},
      {"<ul><li>a</li><li id=i>b</li><li>c</li></ul>", u"<ul><li>a</li></ul><p id=\"i\">b</p><ul><li>c</li></ul>"},
      {"<ul><li id=i>a</li><li>b</li></ul>", u"<p id=\"i\">a</p><ul><li>b</li></ul>"},
      {"<ul><li>o<ul><li id=i>x</li></ul></li></ul>", u"<ul><li>o</li><li id=\"i\">x</li></ul>"},
      {"<ul><li>o<ul><li>a</li><li id=i>b</li><li>c</li></ul></li></ul>",
       u"<ul><li>o<ul><li>a</li></ul></li><li id=\"i\">b<ul><li>c</li></ul></li></ul>"},
      {"<table><tr><td><ul><li id=i>cell</li></ul></td></tr></table>",
       u"<table><tbody><tr><td>cell</td></tr></tbody></table>"},
      // Other content of the list stays with it.
      {"<ul><ol><li>a</li></ol><li id=i>b</li></ul>", u"<ul><ol><li>a</li></ol></ul><p id=\"i\">b</p>"},
      // An item around the list that is itself outside a list takes no item out.
      {"<div><li>o<ul><li id=i>x</li></ul></li></div>", u"<div><li>o<p id=\"i\">x</p></li></div>"},
      {"<blockquote id=i>q</blockquote>", u"<p id=\"i\">q</p>"},
      {"<div><blockquote id=i>q <b>b</b></blockquote></div>", u"<div>q <b>b</b></div>"},
      {"<div><blockquote><blockquote id=i>q</blockquote></blockquote></div>", u"<div><blockquote id=\"i\">q</blockquote></div>"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    E->OutdentBlock(ById(u"i"));
    EXPECT_EQ(BodyHTML(), c.Result) << c.Html;
    EXPECT_EQ(BodyText().find(u"\u00A0"), String::npos);
  }
}

TEST_F(BlocksTest, SplitListItemAtCaret) {
  Load("<ul><li id=a>one<b>two</b></li></ul>");
  E->SetCurrent(Text(u"one"));
  E->Caret.CurrentChar = 3;
  TElement* item = E->SplitListItemAtCaret();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(BodyHTML(), u"<ul><li id=\"a\">on</li><li>e<b>two</b></li></ul>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"e");
  // At the end of an item the new one gets a line break to stand on.
  Load("<ul><li id=a>end</li></ul>");
  E->SetCurrent(Text(u"end"));
  E->Caret.CurrentChar = 4;
  item = E->SplitListItemAtCaret();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ById(u"a")->InnerHTML(), u"end");
  ASSERT_EQ(item->ChildCount(), 1);
  EXPECT_TRUE(item->GetChild(0)->IsLineBreak());
  EXPECT_EQ(item->GetChild(0)->Tag(), u"br");
  EXPECT_EQ(E->Current(), item->GetChild(0));
  // Enter on an empty last item ends the list: the item goes, nothing is returned (the line
  // break after the list is the typing routine's).
  Load("<ul id=u><li>a</li><li id=e><br></li></ul><p>after</p>");
  TElement* br = ById(u"e")->GetChild(0);
  ASSERT_TRUE(br->IsLineBreak());
  E->SetCurrent(br);
  E->Caret.CurrentChar = 1;
  EXPECT_EQ(E->SplitListItemAtCaret(), nullptr);
  EXPECT_EQ(ById(u"e"), nullptr);
  EXPECT_EQ(ById(u"u")->InnerHTML(), u"<li>a</li>");
  // Outside a list, or in an item that markup left outside one, there is nothing to split.
  for (const char* html : {"<p>x</p>", "<table></table><li>x</li>"}) {
    Load(html);
    const String before = BodyHTML();
    E->SetCurrent(Text(u"x"));
    E->Caret.CurrentChar = 1;
    EXPECT_EQ(E->SplitListItemAtCaret(), nullptr) << html;
    EXPECT_EQ(BodyHTML(), before) << html;
  }
}

TEST_F(BlocksTest, RemoveElement) {
  Load("<p>before</p><ul id=u><li id=i>x</li></ul><dl><dd id=d>y</dd></dl><ul><li id=j>1</li><li>2</li></ul>");
  E->SetCurrent(Text(u"x"));
  E->RemoveElement(ById(u"i"));
  EXPECT_EQ(ById(u"u"), nullptr);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"before");
  E->RemoveElement(ById(u"d"));
  E->RemoveElement(ById(u"j"));
  EXPECT_EQ(BodyHTML(), u"<p>before</p><ul><li>2</li></ul>");
  // A list whose only item holds a list of one item: removing the inner item removes its list.
  Load("<ul id=o><li id=oi>outer<ul id=n><li id=ni>inner</li></ul></li></ul>");
  E->RemoveElement(ById(u"ni"));
  EXPECT_EQ(BodyHTML(), u"<ul id=\"o\"><li id=\"oi\">outer</li></ul>");
  // Nothing left: the caret goes to the document's start.
  E->SetCurrent(Text(u"outer"));
  E->RemoveElement(ById(u"oi"));
  EXPECT_EQ(ById(u"o"), nullptr);
}

TEST_F(BlocksTest, RemoveInListsTenThousandDeep) {
  Load("<p>before</p><div id=d></div><p>after</p>");
  TElement* at = ById(u"d");
  TElement* outer = nullptr;
  TElement* inner = nullptr;
  for (int i = 0; i < 10000; i++) {
    for (const char16_t* tag : {u"ul", u"li"}) {
      auto* e = static_cast<TElement*>(at->GetElementClass(tag, nullptr)->Create());
      e->SetTag(tag);
      at = at->Add(e);
      if (!outer) outer = e;
    }
    inner = at;
  }
  auto* t = static_cast<TTextElement*>(inner->AddChild(&TTextElement::ClassRef));
  t->SetContent(u"deep");
  E->Refresh(false);
  E->SetCurrent(Text(u"before"));
  // The innermost item is its list's only one: that list goes, the item around it stays.
  TElement* innerList = inner->GetParent();
  TElement* holder = innerList->GetParent();
  E->RemoveElement(inner);
  EXPECT_EQ(holder->ChildCount(), 0);
  // The outermost item takes its list along, with everything inside.
  E->RemoveElement(outer->GetChild(0));
  EXPECT_EQ(ById(u"d")->ChildCount(), 0);
  EXPECT_EQ(BodyHTML(), u"<p>before</p><div id=\"d\"></div><p>after</p>");
}

TEST_F(BlocksTest, RemovedRowsLeaveTheTableConsistent) {
  // The table's row lists are built again: laying it out reads no freed row.
  Load("<table id=t><tr id=r1><td>a</td></tr><tr id=r2><td>b</td><td>c</td></tr></table><p>after</p>");
  E->SetCurrent(Text(u"a"));
  E->RemoveElement(ById(u"r1"));
  E->Refresh(false);
  auto* table = AsTableElement(ById(u"t"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->TableRowCount(), 1);
  EXPECT_EQ(table->TableColumnCount(), 2);
  E->RemoveElement(ById(u"r2"));
  E->Refresh(false);
  EXPECT_EQ(table->TableRowCount(), 0);
  EXPECT_EQ(BodyHTML(), u"<table id=\"t\"><tbody></tbody></table><p>after</p>");
}

TEST_F(BlocksTest, SmallTests) {
  EXPECT_EQ(THtmlEditor::LeadingWhitespace(u" \u00A0 x y"), u" \u00A0 ");
  EXPECT_EQ(THtmlEditor::LeadingWhitespace(u"x "), u"");
  for (const char16_t* t : {u"td", u"TH", u"tr", u"tbody", u"tfoot", u"thead", u"col", u"colgroup"})
    EXPECT_FALSE(THtmlEditor::IsNotTableStructure(t));
  for (const char16_t* t : {u"table", u"p", u"caption"}) EXPECT_TRUE(THtmlEditor::IsNotTableStructure(t));
  Load("<p id=e1><b><i></i></b></p><p id=e2><span></span><br></p><p id=n3><span> </span></p><p id=n1><b>x</b></p><p id=n2><img id=img "
       "style=\"width:4px;height:4px\"></p><div id=e3><p> </p></div><ul><li id=li><b id=in>t</b></li></ul>");
  const struct {
    const char16_t* Id;
    bool EmptyBlock, EmptyInline;
  } cases[] = {{u"e1", true, true},  {u"e2", true, false}, {u"n1", false, false},
               {u"n2", false, true}, {u"n3", false, false}, {u"e3", true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(THtmlEditor::IsEmptyBlock(ById(c.Id)), c.EmptyBlock) << rtl::UTF16ToUTF8(c.Id);
    EXPECT_EQ(THtmlEditor::IsEmptyInline(ById(c.Id)), c.EmptyInline) << rtl::UTF16ToUTF8(c.Id);
  }
  EXPECT_EQ(THtmlEditor::NearestItemOrPara(Text(u"t")), ById(u"li"));
  EXPECT_EQ(THtmlEditor::NearestItemOrPara(ById(u"img")), ById(u"n2"));
  EXPECT_EQ(E->TopBlockUnderBody(Text(u"t"))->Tag(), u"ul");
  EXPECT_EQ(E->TopBlockUnderBody(E->Doc()->BodyElement), nullptr);
  TTextElement* t = E->CreateDefaultParagraph();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Content(), u"\u00A0");
  EXPECT_EQ(t->GetParent()->Tag(), u"p");
  EXPECT_EQ(t->GetParent()->GetParent(), E->Doc()->BodyElement);
  EXPECT_GT(t->LineBlocks.Count(), 0);
}
