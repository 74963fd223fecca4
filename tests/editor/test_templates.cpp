// Template variables and functions in the editor: the function registry, the variable catalogue
// and the display of placeholders, the menus, the running page header and footer, and template
// function sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/template_functions.h"
#include "editor/template_storage.h"
#include "editor_test_support.h"
#include "fmx/windows/menus.h"

using namespace qv;
using namespace qv::test;

// LeakSanitizer looks this hook up by its C name, so it needs C linkage and a place outside the
// unnamed namespace. The returned line drops leak reports whose call stack passes through
// libfontconfig.so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Two entries at the top level, a group with one child and a plain variable. The captions differ
// from the names only in case, so the tests tell name mode from caption mode by the capital
// letters alone.
const char16_t* const kCatalogue =
    u"<catalogue><customer caption=\"Customer\"><name caption=\"Name\" sample=\"Jane\"/></customer>"
    u"<total caption=\"Total\" sample=\"12\"/></catalogue>";

// The registry is reached through a global accessor and no test empties it, so slots are looked up
// here and not assumed to start at 0.
TEST(TemplateFunctionRegistry, NamesBySlotInAnyCase) {
  RegisterTemplateFunctionName(u"Shout");
  RegisterTemplateFunctionName(u"whisper");
  // An empty name is accepted without an error, but it can't be found afterwards: IndexOf of an
  // empty string stays below 0.
  RegisterTemplateFunctionName(String());
  THtTemplateFunctionRegistry* r = TemplateFunctionRegistry();
  ASSERT_NE(r, nullptr);
  const int32_t shout = r->IndexOf(u"shout");
  ASSERT_GE(shout, 0);
  EXPECT_EQ(r->IndexOf(u"SHOUT"), shout);
  EXPECT_LT(r->IndexOf(u"nothing"), 0);
  EXPECT_LT(r->IndexOf(String()), 0);
  // A second entry keeps the slot and takes the spelling.
  const int32_t count = r->Count();
  RegisterTemplateFunctionName(u"SHOUT");
  EXPECT_EQ(r->Count(), count);
  EXPECT_EQ(r->IndexOf(u"Shout"), shout);
  std::vector<String> seen;
  String name;
  // GetNext moves pos on by itself and returns false at the end, which is why the loop has no step
  // of its own.
  for (int32_t pos = 0; r->GetNext(pos, name);) seen.push_back(name);
  EXPECT_EQ(seen, r->Names());
  // The names come out in slot order, so a slot serves as an index below; the size has to be
  // asserted before that.
  ASSERT_GT(seen.size(), size_t(shout));
  EXPECT_EQ(seen[size_t(shout)], u"SHOUT");
  EXPECT_EQ(seen[size_t(r->IndexOf(u"whisper"))], u"whisper");
}

// gtest builds a new fixture for each test, so variables don't carry over from one test to the
// next, while registered function names do.
class TemplateStorageTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTemplateFunctionName(u"upper");
    S.RegisterVariables(kCatalogue);
  }
  THtTemplateStorage S{nullptr};
};

// ParamText resolves a dotted path from the top of the catalogue. Caption mode joins the caption
// of each step, value mode shows the sample of the last node alone, so customer.name gives
// Customer.Name and Jane.
TEST_F(TemplateStorageTest, PlaceholdersByNameCaptionAndSample) {
  struct TCase {
    String Param;
    THtTemplateMode Mode;
    String Want;  // empty: the placeholder names nothing and shows as itself
  };
  // A known function is written around its content in the placeholder's own spelling: UPPER around
  // upper around total gives UPPER(upper(12)), though both name one registry entry. An unknown
  // function drops out and leaves its content, and arguments after a variable are ignored. An
  // index, a slash or an empty step makes the whole path name nothing.
  const std::vector<TCase> cases = {
      {u"{{customer.name}}", htmName, u"customer.name"},
      {u"{{customer.name}}", htmCaption, u"Customer.Name"},
      {u"{{customer.name}}", htmValue, u"Jane"},
      {u"{{#upper}}{{customer.name}}{{/upper}}", htmName, u"upper(customer.name)"},
      {u"{{#UPPER}}{{#upper}}{{total}}{{/upper}}{{/UPPER}}", htmValue, u"UPPER(upper(12))"},
      {u"{{#unknownfn}}{{customer.name}}{{/unknownfn}}", htmName, u"customer.name"},
      {u"{{customer.name(1, 2)}}", htmCaption, u"Customer.Name"},
      {u"{{customer}}", htmCaption, u"Customer"},
      {u"{{missing}}", htmName, u""},
      {u"{{customer/name}}", htmName, u""},
      {u"{{customer..name}}", htmName, u""},
      {u"{{customer.name[1]}}", htmName, u""},
      {u"{{//name}}", htmName, u""},
      {u"{", htmName, u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(S.ParamText(c.Param, c.Mode), c.Want) << rtl::UTF16ToUTF8(c.Param);
}

// A search that stopped at the first order would miss order.id, since that group has no children;
// it has to go on to the second and find sample 7. Asked for order alone, the first one wins.
TEST_F(TemplateStorageTest, TheFirstMatchInDocumentOrder) {
  // The first group of the name has no such child: the next group's child is found.
  S.RegisterVariables(u"<c><order caption=\"First\"/><order caption=\"Second\"><id sample=\"7\"/></order></c>");
  const THtXMLNode* id = S.FindVariable(u"order.id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->GetAttribute(u"sample"), u"7");
  EXPECT_EQ(S.FindVariable(u"order")->GetAttribute(u"caption"), u"First");
}

TEST_F(TemplateStorageTest, RegisteringMovesANodeAndClearEmpties) {
  auto other = std::make_unique<THtXMLNode>(String(u"<x><city caption=\"City\"/></x>"));
  S.RegisterVariable(static_cast<THtXMLNode*>(other->GetNode(0)));
  // The count of 0 shows that the node was taken out of its old tree and not copied into the
  // storage.
  EXPECT_EQ(other->Count(), 0);
  ASSERT_NE(S.FindVariable(u"city"), nullptr);
  S.Clear();
  // Clear leaves an empty root behind, so Vars() can be used right after it. The tag is compared
  // letter by letter in this spelling.
  EXPECT_EQ(S.Vars()->Tag(), u"varibles");
  EXPECT_EQ(S.Vars()->Count(), 0);
  EXPECT_EQ(S.FindVariable(u"customer.name"), nullptr);
  EXPECT_EQ(S.FindVariable(u"city"), nullptr);
}

TEST(TemplateStorage, AHundredThousandVariablesEachFound) {
  THtTemplateStorage s(nullptr);
  String xml = u"<c>";
  for (int i = 0; i < 100000; ++i) xml += u"<v" + rtl::ToString(std::to_string(i)) + u"/>";
  xml += u"</c>";
  s.RegisterVariables(xml);
  // A step of 997 samples 101 names, from v0 to v99700. Comparing the tag as well rules out a
  // match on a mere prefix, such as v997 for v9970.
  for (int i = 0; i < 100000; i += 997) {
    const String name = u"v" + rtl::ToString(std::to_string(i));
    const THtXMLNode* n = s.FindVariable(name);
    ASSERT_NE(n, nullptr) << i;
    EXPECT_EQ(n->Tag(), name);
  }
  // The last variable is v99999, so this name lies one past the end.
  EXPECT_EQ(s.FindVariable(u"v100000"), nullptr);
}

TEST_F(TemplateStorageTest, VariableMenuItemsStandForTheirNodes) {
  fmx::TPopupMenu menu;
  menu.AddItem()->Text = u"old";
  S.CreateMenu(menu);
  // Only the two top-level variables are there: CreateMenu replaces what the menu held, and the
  // old item is gone.
  ASSERT_EQ(menu.ItemsCount(), 2);
  EXPECT_EQ(menu.Items(0)->Text, u"Customer");
  EXPECT_EQ(menu.Items(1)->Text, u"Total");
  EXPECT_EQ(S.VariableOfItem(menu.Items(0)), S.FindVariable(u"customer"));
  // An item made elsewhere may carry any Tag, so a Tag that stands for no variable has to give
  // null.
  fmx::TMenuItem foreign;
  foreign.Tag = 12345;
  EXPECT_EQ(S.VariableOfItem(&foreign), nullptr);
  S.Clear();
  // The menu items outlive the variables. After Clear an item still exists but must no longer lead
  // to a node.
  EXPECT_EQ(S.VariableOfItem(menu.Items(0)), nullptr);
}

class EditorTemplatesTest : public EditorTest {
 protected:
  // The text shown for the first template text of the document.
  String Shown() {
    // Walks the document in order and compares only the direct parent, so text nested deeper
    // inside an xtemplate is passed over.
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText() && e->GetParent() && e->GetParent()->Tag() == u"xtemplate")
        return static_cast<TTextElement*>(e)->Content();
    return u"<none>";
  }
  int Count(const std::string& Needle) {
    const std::string h = rtl::UTF16ToUTF8(Html());
    int n = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = h.find(Needle); at != std::string::npos; at = h.find(Needle, at + 1)) ++n;
    return n;
  }
};

TEST_F(EditorTemplatesTest, TheDocumentShowsVariablesInTheTemplateMode) {
  E->TemplateStorage().RegisterVariables(kCatalogue);
  Load("<p><xtemplate>{{customer.name}}</xtemplate> and <xtemplate>{{nothing}}</xtemplate></p>");
  // No mode has been set yet, so this also fixes names as the mode an editor starts with.
  EXPECT_EQ(Shown(), u"customer.name");
  E->SetTemplateMode(htmCaption);
  EXPECT_EQ(Shown(), u"Customer.Name");
  E->SetTemplateMode(htmValue);
  EXPECT_EQ(Shown(), u"Jane");
  // A placeholder of no variable shows as itself; the markup keeps every placeholder.
  EXPECT_NE(Text(u"{{nothing}}"), nullptr);
  EXPECT_NE(rtl::UTF16ToUTF8(Html()).find("{{customer.name}}"), std::string::npos);
  // The panel's own answer comes first.
  E->OnGetParam = [](TElement*, const String&) { return String(u"host"); };
  // SetTemplateMode showed its result without further calls; a newly assigned handler is asked
  // when Refresh rebuilds the display.
  E->Refresh(false);
  EXPECT_EQ(Shown(), u"host");
}

TEST_F(EditorTemplatesTest, RunningHeaderAndFooterSetOnceAndTwice) {
  Load("<html><body><div style=\"position: running(other)\">o</div><p>text</p></body></html>");
  // A running element of another name counts neither as header nor as footer.
  EXPECT_EQ(E->PageHeader(), u"");
  EXPECT_EQ(E->PageFooter(), u"");
  E->SetPageHeader(u"<b>H1</b>");
  EXPECT_EQ(E->PageHeader(), u"<b>H1</b>");
  E->SetPageHeader(u"H2");
  EXPECT_EQ(E->PageHeader(), u"H2");
  EXPECT_EQ(Count("class=\"header\""), 1);
  E->SetPageFooter(u"F1");
  E->SetPageFooter(u"F2");
  EXPECT_EQ(E->PageFooter(), u"F2");
  EXPECT_EQ(Count("class=\"footer\""), 1);
  EXPECT_EQ(E->PageHeader(), u"H2");
  // Both are the body's first children, the other running element stays as it was.
  TElement* first = E->Doc()->BodyElement->GetChild(0);
  // The footer was set last and went in front of the header, so it is child 0 and the header child
  // 1. The header's class is "header" but its running name is "heading"; the two must not be mixed
  // up.
  EXPECT_EQ(first->GetAttribute(u"class"), u"footer");
  EXPECT_EQ(first->GetAttribute(u"style"), u"position: running(footer)");
  EXPECT_EQ(E->Doc()->BodyElement->GetChild(1)->GetAttribute(u"style"), u"position: running(heading)");
  EXPECT_EQ(Count("running(other)\">o</div>"), 1);
  // Each change can be undone.
  EXPECT_TRUE(E->CanUndo());
}

TEST_F(EditorTemplatesTest, AFunctionSectionWrapsTheVariableAtTheCaret) {
  RegisterTemplateFunctionName(u"upper");
  Load("<p>before <xtemplate>X</xtemplate></p>");
  fmx::TPopupMenu menu;
  E->TemplateStorage().CreateFunctionMenu(menu);
  fmx::TMenuItem* upper = nullptr;
  // The item is found by its text, because the menu may also hold names that other tests
  // registered.
  for (int32_t i = 0; i < menu.ItemsCount(); ++i)
    if (menu.Items(i)->Text == u"upper") upper = menu.Items(i);
  ASSERT_NE(upper, nullptr);
  // Outside a variable nothing happens.
  ASSERT_TRUE(E->CarettoElement(Text(u"before"), 2, true, false));
  upper->Click();
  EXPECT_EQ(Count("{{#"), 0);
  ASSERT_TRUE(E->CarettoElement(Text(u"X"), 1, true, false));
  upper->Click();
  EXPECT_EQ(Count("<xtemplate>{{#upper}}X{{/upper}}</xtemplate>"), 1) << rtl::UTF16ToUTF8(Html());
  ASSERT_TRUE(E->CarettoElement(Text(u"X"), 1, true, false));
  upper->Click();
  // A second click doesn't undo the first: the section is wrapped once more and the two nest.
  EXPECT_EQ(Count("<xtemplate>{{#upper}}{{#upper}}X{{/upper}}{{/upper}}</xtemplate>"), 1) << rtl::UTF16ToUTF8(Html());
  // A name is written as text.
  ASSERT_TRUE(E->CarettoElement(Text(u"X"), 1, true, false));
  // The name need not be registered. Its "<" is escaped in the markup, where it would otherwise
  // open a tag.
  EXPECT_TRUE(E->WrapInTemplateFunction(u"a<b"));
  EXPECT_EQ(Count("{{#a&lt;b}}"), 1) << rtl::UTF16ToUTF8(Html());
}

}  // namespace
