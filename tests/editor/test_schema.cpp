// The editor schema: which child tags a schema allows under an element, for the choice, group
// and sequence models, their bounds, cycles among groups and text that is no schema subset.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/editor_schema.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// Gives schema text to the schema class and asks whether one more child of a tag may be added to
// an element. Elements come from short XML strings, so the children they already have count
// against the bounds. A table covers the content models, and the other tests cover bounds that are
// no numbers, groups that refer to each other in circles or long chains, and references to things
// outside the text.
String U(const std::string& S) { return rtl::UTF8ToUTF16(S); }

// Wraps one or more top-level definitions in a root that declares the xs prefix, which the
// definitions in these tests rely on.
std::string Schema(const std::string& Body) {
  return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n  " + Body + "\n</xs:schema>";
}

// One question to a schema. Name is printed when the answer is wrong, and SchemaBody still has to
// be wrapped in the root.
struct TCase {
  const char* Name;
  std::string SchemaBody;
  const char* Element;  // the element, as XML
  const char* Tag;
  bool Allowed;
};

}  // namespace

TEST(EditorSchema, CanAddTag) {
  // In a sequence the bound belongs to the single entry. With one p a second is allowed, with two
  // a third is refused, wherever the h1 stands. The h1 entry has no maxOccurs and is not limited:
  // a fourth is allowed.
  const std::string seqP2 =
      "<xs:element name=\"body\"><xs:complexType><xs:sequence>"
      "<xs:element ref=\"p\" maxOccurs=\"2\"/><xs:element ref=\"h1\"/></xs:sequence></xs:complexType></xs:element>";
  // Here the bound sits on the choice and counts all element children together, so one div already
  // refuses a p. Text between them does not count.
  const std::string choice1 =
      "<xs:element name=\"body\"><xs:complexType><xs:choice maxOccurs=\"1\">"
      "<xs:element ref=\"p\"/><xs:element ref=\"div\"/></xs:choice></xs:complexType></xs:element>";
  // A group that starts with a choice is followed, so ul is allowed; one that starts with a
  // sequence is not, so ol is refused although it is listed there.
  const std::string groups =
      "<xs:element name=\"body\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">"
      "<xs:element ref=\"p\"/><xs:group ref=\"lists\"/><xs:group ref=\"seq\"/></xs:choice></xs:complexType></xs:element>"
      "<xs:group name=\"lists\"><xs:choice><xs:element ref=\"ul\"/></xs:choice></xs:group>"
      "<xs:group name=\"seq\"><xs:sequence><xs:element ref=\"ol\"/></xs:sequence></xs:group>";
  // The type names a group directly, and the bound is that of the group's choice: one b leaves
  // room for a second, two do not for a third.
  const std::string topGroup =
      "<xs:element name=\"div\"><xs:complexType><xs:group ref=\"g\"/></xs:complexType></xs:element>"
      "<xs:group name=\"g\"><xs:choice maxOccurs=\"2\"><xs:element ref=\"b\"/></xs:choice></xs:group>";
  // The first three cases and the last share a rule: where the schema defines no complex type for
  // the element, any tag is allowed. A refusal needs a definition that applies.
  const TCase cases[] = {
      {"no definition for body", "<xs:element name=\"div\"/>", "<body><p/></body>", "table", true},
      {"definition without a type", "<xs:element name=\"body\"/>", "<body/>", "x", true},
      {"first child not a complex type", "<xs:element name=\"body\"><xs:simpleType/></xs:element>", "<body/>", "x", true},
      {"sequence: a second p", seqP2, "<body><p/></body>", "p", true},
      {"sequence: a third p", seqP2, "<body><p/><h1/><p/></body>", "p", false},
      {"sequence: unbounded tag", seqP2, "<body><h1/><h1/><h1/></body>", "h1", true},
      {"sequence: unlisted tag", seqP2, "<body/>", "div", false},
      {"choice: the first child", choice1, "<body/>", "div", true},
      {"choice: one element child already", choice1, "<body><div/></body>", "p", false},
      {"choice: text children do not count", choice1, "<body>text</body>", "p", true},
      {"choice: unlisted tag", choice1, "<body/>", "span", false},
      {"group through a choice", groups, "<body><p/></body>", "ul", true},
      {"group starting with a sequence", groups, "<body/>", "ol", false},
      {"choice then unknown group", groups, "<body/>", "em", false},
      {"group as the model", topGroup, "<div><b/></div>", "b", true},
      {"group's choice bound", topGroup, "<div><b/><b/></div>", "b", false},
      {"names compare with case", seqP2, "<body/>", "P", false},
      {"an element of another tag", seqP2, "<div><p/><p/><p/></div>", "p", true},
  };
  for (const TCase& c : cases) {
    // Schema and element are built anew for each case, so no answer depends on an earlier one.
    THtEditorSchema schema(U(Schema(c.SchemaBody)));
    THtXMLNode element(U(c.Element));
    EXPECT_EQ(schema.CanAddTag(&element, U(c.Tag)), c.Allowed) << c.Name;
  }
}

TEST(EditorSchema, MaxOccursThatIsNoNumberIsNoLimit) {
  const struct {
    const char* Value;
    int64_t Limit;
  } values[] = {{"unbounded", -1}, {"", -1}, {"2", 2}, {"0", 0},          {"-1", -1},
                {"two", -1},       {"2x", -1}, {" 2", -1}, {"99999999999999999999", 2147483647}};
  // The value -1 stands for no limit, while 0 is a real limit. The whole text must be a number:
  // "2x" and " 2" give -1, not 2. A number too large is held at 2147483647, the largest signed
  // 32-bit value.
  for (const auto& v : values) EXPECT_EQ(THtEditorSchema::MaxOccurs(U(v.Value)), v.Limit) << v.Value;
  // The element below already has three p children. If "1e3" were read up to its first letter, the
  // limit would be 1 and the fourth p refused.
  for (const char* bad : {"-1", "many", "1e3"}) {
    THtEditorSchema schema(U(Schema("<xs:element name=\"body\"><xs:complexType><xs:choice maxOccurs=\"" +
                                    std::string(bad) + "\"><xs:element ref=\"p\"/></xs:choice></xs:complexType></xs:element>")));
    THtXMLNode body(u"<body><p/><p/><p/></body>");
    EXPECT_TRUE(schema.CanAddTag(&body, u"p")) << bad;
  }
}

TEST(EditorSchema, GroupCyclesEndAndAnswerFalse) {
  // a -> b -> a, and a group that names itself; the tag listed in b is still found.
  THtEditorSchema schema(U(Schema(
      "<xs:element name=\"body\"><xs:complexType><xs:choice><xs:group ref=\"a\"/><xs:group ref=\"self\"/>"
      "</xs:choice></xs:complexType></xs:element>"
      "<xs:group name=\"a\"><xs:choice><xs:group ref=\"b\"/></xs:choice></xs:group>"
      "<xs:group name=\"b\"><xs:choice><xs:group ref=\"a\"/><xs:element ref=\"p\"/></xs:choice></xs:group>"
      "<xs:group name=\"self\"><xs:choice><xs:group ref=\"self\"/></xs:choice></xs:group>")));
  THtXMLNode body(u"<body/>");
  // The way leads from body through a to b, which lists p behind its reference back to a. That
  // reference must be passed over without ending the search.
  EXPECT_TRUE(schema.CanAddTag(&body, u"p"));
  // A tag that is nowhere makes the search try every reference, so it ends only if groups already
  // visited are not entered again.
  EXPECT_FALSE(schema.CanAddTag(&body, u"div"));
}

TEST(EditorSchema, TenThousandChainedGroups) {
  // Each group refers to the next and back to the first: one query walks each group once.
  std::string s = "<xs:element name=\"body\"><xs:complexType><xs:group ref=\"g0\"/></xs:complexType></xs:element>";
  const int n = 10000;
  // Groups g0 to g9999 each point back to g0 and on to the next; only g10000 lists p, at the far
  // end of the chain.
  for (int i = 0; i < n; i++)
    s += "<xs:group name=\"g" + std::to_string(i) + "\"><xs:choice><xs:group ref=\"g0\"/><xs:group ref=\"g" +
         std::to_string(i + 1) + "\"/></xs:choice></xs:group>";
  s += "<xs:group name=\"g" + std::to_string(n) + "\"><xs:choice><xs:element ref=\"p\"/></xs:choice></xs:group>";
  THtEditorSchema schema(U(Schema(s)));
  THtXMLNode body(u"<body/>");
  EXPECT_TRUE(schema.CanAddTag(&body, u"p"));
  // A miss has to visit all 10001 groups before it can answer false.
  EXPECT_FALSE(schema.CanAddTag(&body, u"q"));
}

TEST(EditorSchema, NothingOutsideTheTextIsRead) {
  // A document type with an external entity is skipped, never resolved; include, import and
  // redefine are not followed, and the definitions beside them still hold.
  const std::string text =
      "<!DOCTYPE xs:schema [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>" +
      Schema("<xs:include schemaLocation=\"file:///etc/passwd\"/><xs:import schemaLocation=\"http://127.0.0.1:9/x.xsd\"/>"
             "<xs:redefine schemaLocation=\"other.xsd\"/>"
             "<xs:element name=\"body\"><xs:complexType><xs:choice><xs:element ref=\"&ext;\"/>"
             "<xs:element ref=\"p\"/></xs:choice></xs:complexType></xs:element>");
  THtEditorSchema schema(U(text));
  THtXMLNode body(u"<body/>");
  // The entry for p stands behind the one with the unresolved entity, so that entity must not end
  // the reading of the choice.
  EXPECT_TRUE(schema.CanAddTag(&body, u"p"));
  EXPECT_FALSE(schema.CanAddTag(&body, u"root"));
  THtNode* ref = schema.Schema()->FindNodebyAttr(u"xs:element", u"ref", u"p");
  ASSERT_NE(ref, nullptr);
  // If the entity had been replaced by the file's text, a ref would contain "root:", as that file
  // commonly does on Unix systems. The walk looks at every node from the schema's root on.
  for (THtNode* n = schema.Schema(); n; n = n->NextNode())
    EXPECT_EQ(n->GetAttribute(u"ref").find(u"root:"), String::npos);
}
