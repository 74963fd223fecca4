// The JSON reader and writer: the trees built from JSON text, the tokenizer's tokens and
// escapes, the errors of bad text, and the writer's output reading back to the same tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/json.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "rtl/exceptions.h"
#include "test_support.h"

namespace qv {
namespace {

using qvtest::U16;
using qvtest::U8;

// A compact picture of a tree: tag, '*' for IsArray, (attributes), ':' value, {children}.
std::string Describe(const THtNode* n) {
  std::string r = U8(n->FTag);
  // Only THtXMLNode has IsArray, so a node of another class simply gets no star.
  auto* x = dynamic_cast<const THtXMLNode*>(n);
  if (x && x->IsArray()) r += "*";
  // The attribute list may be a null pointer on a node without attributes.
  if (n->FAttributes && n->FAttributes->Count > 0) {
    r += "(";
    for (int32_t i = 0; i < n->FAttributes->Count; ++i) {
      if (i) r += ",";
      r += U8(n->FAttributes->GetName(i)) + "=" + U8(n->FAttributes->GetValue(i));
    }
    r += ")";
  }
  // Empty content prints nothing, so an item holding "" shows as a bare "value".
  if (!n->FContent.empty()) r += ":" + U8(n->FContent);
  if (n->GetCount() > 0) {
    r += "{";
    for (int32_t i = 0; i < n->GetCount(); ++i) {
      if (i) r += " ";
      // Recurses once per level, which suits the shallow trees described here; the tests with very
      // deep trees don't call it.
      r += Describe(n->GetNode(i));
    }
    r += "}";
  }
  return r;
}

// The object returned by the reader lives until the end of the full expression, so the raw pointer
// stays valid while Describe runs.
std::string Tree(const char* json) { return Describe(CreateXMLNodeFromJSON(U16(json)).get()); }

struct TreeCase {
  const char* Json;
  const char* Expected;
};

// Inside an object, plain values become attributes and nested objects or arrays become children
// tagged with their name. Inside an array each plain value is a child tagged "value", and nameless
// containers are tagged "object" or "array". Several top-level objects separated by commas are
// wrapped in one array. A repeated name keeps the last value, names differ by case, and numbers
// keep the exact text they were written with, even 30 digits.
TEST(JSONReader, BuildsTrees) {
  const TreeCase cases[] = {
      {R"({"a": 1, "b": "x", "c": true})", "object(a=1,b=x,c=true)"},
      {R"({"list": [1, "two", null]})", "object{list*{value:1 value:two value:null}}"},
      {R"([{"x": 1}, [2]])", "array*{object(x=1) array*{value:2}}"},
      {R"("only a string")", ":only a string"},
      {"  \r\n\t-12.5e3 ", ":-12.5e3"},
      {R"({"a": 1}, {"b": 2})", "array*{object(a=1) object(b=2)}"},
      {"{}", "object"},
      {"[]", "array*"},
      {R"({"o": {}, "l": [], "s": ""})", "object(s=){o l*}"},
      {R"({name: value, n_2: -0, k: false})", "object(k=false,n_2=-0,name=value)"},
      {R"({'a': 'say "hi"', "b": "it's"})", "object(a=say \"hi\",b=it's)"},
      {R"({"a": {"b": {"c": [[], [{}]]}}})", "object{a{b{c*{array* array*{object}}}}}"},
      {R"({"a": 1, "a": 2})", "object(a=2)"},
      {R"({"A": 1, "a": 2})", "object(A=1,a=2)"},
      {R"([0, 1.25, 1e5, 1E+2, -3.5e-2, 123456789012345678901234567890])",
       "array*{value:0 value:1.25 value:1e5 value:1E+2 value:-3.5e-2 value:123456789012345678901234567890}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tree(c.Json), c.Expected) << c.Json;
}

TEST(JSONReader, DecodesEscapes) {
  // Expected is a String and not a character pointer because one result contains a NUL: it is
  // built with the explicit length 3, as the text would otherwise end after x.
  const struct {
    const char* Json;
    String Expected;
  } cases[] = {
      {R"("a\"b\\c\/d")", u"a\"b\\c/d"},
      {R"("\b\f\n\r\t")", String(u"\b\f\n\r\t")},
      {R"("\u0041\u00e9\u00E9")", u"A\u00e9\u00e9"},
      {R"("\ud83d\ude00")", u"\U0001F600"},
      {R"("\x41\x4a")", u"AJ"},
      {R"("x\u0000y")", String(u"x\0y", 3)},
      {"\"caf\xC3\xA9 \xE2\x82\xAC\"", u"caf\u00e9 \u20ac"},
  };
  for (const auto& c : cases) {
    auto n = CreateXMLNodeFromJSON(U16(c.Json));
    EXPECT_EQ(n->GetValue(), c.Expected) << c.Json;
    EXPECT_TRUE(n->Tag().empty());
  }
}

TEST(JSONReader, NestingLimit) {
  // Builds matching brackets, for example "[[[]]]" for depth 3.
  auto nested = [](int depth) { return String(size_t(depth), u'[') + String(size_t(depth), u']'); };
  auto ok = CreateXMLNodeFromJSON(nested(MaxJSONNestingLevel));
  int depth = 0;
  // Follows the first child downwards; each bracket pair makes one node, so the number of nodes on
  // this path equals the nesting depth.
  for (const THtNode* n = ok.get(); n; n = n->GetCount() ? n->GetNode(0) : nullptr) ++depth;
  EXPECT_EQ(depth, MaxJSONNestingLevel);
  EXPECT_THROW(
      {
        try {
          CreateXMLNodeFromJSON(nested(MaxJSONNestingLevel + 1));
        } catch (const EHtJSONParserException& e) {
          EXPECT_STREQ(e.what(), "JSON contains too many nested nodes");
          // The error is thrown on after its text was checked, since EXPECT_THROW has to see the
          // exception itself.
          throw;
        }
      },
      EHtJSONParserException);
  // Hostile depths end in the same error, not in a stack overflow.
  EXPECT_THROW(CreateXMLNodeFromJSON(String(500000, u'[')), EHtJSONParserException);
  String objects;
  for (int i = 0; i < 200000; ++i) objects += u"{\"a\":";
  EXPECT_THROW(CreateXMLNodeFromJSON(objects), EHtJSONParserException);
}

struct ErrorCase {
  const char* Json;
  const char* Message;
};

TEST(JSONReader, RejectsBadText) {
  const ErrorCase cases[] = {
      {"", "JSON is empty"},
      {" \r\n ", "JSON is empty"},
      {"[1,]", "Incorrect JSON, token expected."},
      {"[1,,2]", "Incorrect JSON, token expected."},
      {"[1 2]", "Incorrect JSON, token expected."},
      {"[1", "Incorrect JSON, token expected."},
      {"[", "Incorrect JSON, token expected."},
      {"{", "Incorrect JSON, token expected."},
      {"[word]", "Incorrect JSON, token expected."},
      {R"({"a":1)", "Incorrect JSON, token expected."},
      {R"({"a":1,})", "Name/Value expected after comma"},
      {R"({"a":1,)", "Name/Value expected after comma"},
      {R"({"a":1} x)", "JSON is not terminated properly"},
      {R"({"a":1}})", "JSON is not terminated properly"},
      {R"({}, [])", "Incorrect JSON, token expected."},
      {R"({}, )", "Incorrect JSON, token expected."},
      {R"({}, {} [])", "JSON is not terminated properly"},
      {R"({"a" 1})", "Name expected"},
      {R"({"a"})", "Name expected"},
      {R"({"a":})", "Value expected"},
      {R"({"a": True})", "Value expected"},
      {R"({1: 2})", "Incorrect JSON, token expected."},
      {R"({"": 1})", "Incorrect JSON, token expected."},
      {R"({"": {}})", "Incorrect JSON, token expected."},
      {"True", "Incorrect JSON, token expected."},
      {"}", "Incorrect JSON, token expected."},
      {R"("abc)", "Unterminated string"},
      {R"("abc\)", "Unterminated string"},
      {R"("\x4)", "Unterminated string"},
      {"\"ab\tc\"", "Unescaped control symbol #9 in ab"},
      {"\"x\\ny\nz\"", "Unescaped control symbol #10 in y"},
      {R"("\q")", "Incorrect unicode escape at line 0"},
      {"\n\n\"\\u12\"", "Incorrect unicode escape at line 2"},
      {R"("\u12G4")", "Incorrect unicode escape at line 0"},
      {R"("\')", "Incorrect unicode escape at line 0"},
  };
  for (const auto& c : cases) {
    try {
      CreateXMLNodeFromJSON(U16(c.Json));
      // Reached only if the call above didn't throw. An exception of an unrelated type isn't
      // caught here and fails the whole test.
      ADD_FAILURE() << "no error for " << c.Json;
    } catch (const EHtJSONParserException& e) {
      EXPECT_STREQ(e.what(), c.Message) << c.Json;
    }
  }
}

// Bad numbers arrive as rtl::EConvertError with a fixed message, and not with one of the reader's
// own messages listed above. Leading zeros, a missing digit on either side of the point, a lone
// minus and an empty exponent all count as malformed.
TEST(JSONReader, MalformedNumbersRaiseTheScannersError) {
  for (const char* json : {"01", "1.", "-", "[-x]", "{\"a\": .5}", "1e+"}) {
    try {
      CreateXMLNodeFromJSON(U16(json));
      ADD_FAILURE() << "no error for " << json;
    } catch (const rtl::EConvertError& e) {
      EXPECT_STREQ(e.what(), "Incorrect number") << json;
    }
  }
  // Numbers too large for a double keep their text.
  EXPECT_EQ(Tree("[1e999999, -1e400]"), "array*{value:1e999999 value:-1e400}");
}

TEST(JSONReader, FailedBuildLeavesTheNodeEmpty) {
  THtXMLNode n;
  // The error lies deep in the text, after attribute a and two items of b have been read, so there
  // is a partly built tree to discard.
  EXPECT_THROW(n.CreatefromJSON(u"{\"a\": 1, \"b\": [1, 2, {\"c\": [}"), EHtJSONParserException);
  EXPECT_TRUE(n.Tag().empty());
  EXPECT_EQ(n.GetCount(), 0);
  // No list and an empty list both mean that no attribute was left behind.
  EXPECT_TRUE(!n.FAttributes || n.FAttributes->Count == 0);
  EXPECT_FALSE(n.IsArray());
}

// Positions are zero-based with End one past the token, and a string's range includes its quotes:
// "a" covers 3 to 6 while Value holds only the letter. Blanks before the first token are skipped,
// but those between tokens are reported as jtSpace. Keywords are matched by exact case, so tRue is
// a plain jtIdent, and True with its capital start is jtUnknown.
TEST(JSONTokenizer, Tokens) {
  THtJSONTokenizer tk(u"  {\"a\" : [tRue, True, -1.5e2]}  ");
  const struct {
    THtJSONTokenType Type;
    const char* Value;
    int32_t Start, End;
  } expected[] = {
      {jtObjectStart, nullptr, 2, 3}, {jtString, "a", 3, 6},    {jtSpace, nullptr, 6, 7},
      {jtColon, nullptr, 7, 8},       {jtSpace, nullptr, 8, 9}, {jtArrayStart, nullptr, 9, 10},
      {jtIdent, "tRue", 10, 14},      {jtComma, nullptr, 14, 15}, {jtSpace, nullptr, 15, 16},
      {jtUnknown, "True", 16, 20},    {jtComma, nullptr, 20, 21}, {jtSpace, nullptr, 21, 22},
      {jtNumber, "-1.5e2", 22, 28},   {jtArrayEnd, nullptr, 28, 29}, {jtObjectEnd, nullptr, 29, 30},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(tk.NextToken());
    EXPECT_EQ(tk.TokenType, e.Type) << e.Start;
    // A null Value in the table means that the token's text isn't checked.
    if (e.Value) {
      EXPECT_EQ(U8(tk.Value), e.Value);
    }
    EXPECT_EQ(tk.StartPos, e.Start);
    EXPECT_EQ(tk.EndPos, e.End);
  }
  // The trailing blanks end the text: false, and at the end.
  EXPECT_FALSE(tk.NextToken());
  EXPECT_EQ(tk.TokenType, jtSpace);
  EXPECT_TRUE(tk.Eof);
  // Asking again after the end is allowed and keeps answering false.
  EXPECT_FALSE(tk.NextToken());

  THtJSONTokenizer num(u"-1.5e2");
  ASSERT_TRUE(num.NextToken());
  // The tokenizer also converts the number: -1.5e2 is -150.
  EXPECT_DOUBLE_EQ(num.NumValue, -150.0);
  THtJSONTokenizer kw(u"null");
  ASSERT_TRUE(kw.NextToken());
  EXPECT_EQ(kw.TokenType, jtValue);
  THtJSONTokenizer wide(u"\u00e9t\u4e2d");  // above U+00FF at the start: read as a word, unknown
  ASSERT_TRUE(wide.NextToken());
  EXPECT_EQ(wide.TokenType, jtUnknown);
  EXPECT_EQ(wide.Value, u"\u00e9t\u4e2d");
}

TEST(JSONTokenizer, ReadComment) {
  THtJSONTokenizer tk(u"// note\r\n1");
  // Called in place of NextToken while the tokenizer stands at the slashes. Value leaves out both
  // the slashes and the line break, and the next token is the number itself, with no jtSpace for
  // the break.
  tk.ReadComment();
  EXPECT_EQ(tk.TokenType, jtComment);
  EXPECT_EQ(tk.Value, u" note");
  ASSERT_TRUE(tk.NextToken());
  EXPECT_EQ(tk.TokenType, jtNumber);
}

TEST(JSONEscape, Table) {
  const struct {
    String In;
    String Out;
  } cases[] = {
      {u"plain text / ok", u"plain text / ok"},
      {u"\n\r", u"\\n\\r"},
      {u"\b\t", u"\\b\\t"},
      {u"say \"x\" \\ y", u"say \\\"x\\\" \\\\ y"},
      {u"\f", u"\\u000C"},
      {String(u"a\0b\x1f", 4), u"a\\u0000b\\u001F"},
      {u"\U0001F600", u"\U0001F600"},
      {String(1, Char(0xD800)) + u"x", u"\\uD800x"},
      {u"x" + String(1, Char(0xDC01)), u"x\\uDC01"},
      {u"\u007f\u2028", u"\u007f\u2028"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeJSONString(c.In), c.Out) << U8(c.In);
}

// Attributes are written before children, and an object's closing brace follows its last member
// directly. An array ends with a line break after its bracket, also when nested.
TEST(JSONWriter, Format) {
  THtXMLNode a;
  a.SetTag(u"a");
  a.SetAttr(u"k", u"v");
  a.Add(u"b");
  EXPECT_EQ(NodeToJSON(&a), u"{\n\"k\":\"v\",\"b\":{\n}}");

  auto arr = CreateXMLNodeFromJSON(u"[1, {\"x\": \"y\"}, []]");
  // The tree stores plain values as text, so the number 1 comes back as the string "1".
  EXPECT_EQ(NodeToJSON(arr.get()), u"[\n\"1\",\n{\n\"x\":\"y\"},\n[\n]\n]\n");
  EXPECT_EQ(NodeToJSON(CreateXMLNodeFromJSON(u"[]").get()), u"[\n]\n");
  EXPECT_EQ(NodeToJSON(CreateXMLNodeFromJSON(u"\"top\"").get()), u"\"top\"");
}

// Comments, text, CDATA and processing instructions have no place in the output and must not leave
// a stray comma either. In a list the items lose their tag, so both i elements become nameless
// empty objects.
TEST(JSONWriter, LeavesOutMarkupOfXMLTrees) {
  THtXMLNode x(u"<a x=\"1\"><!--note--><b/>text<![CDATA[raw]]><?pi data?></a>");
  EXPECT_EQ(NodeToJSON(&x), u"{\n\"x\":\"1\",\"b\":{\n}}");
  THtXMLNode list(u"<l><!--c--><i/>t<i/></l>");
  list.SetIsArray(true);
  EXPECT_EQ(NodeToJSON(&list), u"[\n{\n},\n{\n}]\n");
}

// Writer output read back gives the tree that was written.
TEST(JSONWriter, RoundTrip) {
  const char* cases[] = {
      R"({"a": 1, "b": "x", "c": true, "d": null, "e": ""})",
      R"({"list": [1, "two", null, "", [3, [4]], {"k": [{}]}]})",
      R"([[[]], {}, "s", {"n": {"m": {"o": []}}}])",
      R"("just a string")",
      "42",
      R"({"a": 1}, {"b": [2]}, {})",
      R"({"ctl": "\u0001\u001f\f\b\t\n\r", "q": "\"\\/", "u": "\ud83d\ude00 \u00e9"})",
      R"({"lone": "\ud800", "low": ["\udc00x"]})",
      R"({"a/b": {"x y": {"&<>": "'"}}, "value": {"value": "v"}})",
      R"({name: word, 'apos': 'it"s'})",
  };
  for (const char* json : cases) {
    auto first = CreateXMLNodeFromJSON(U16(json));
    String written = NodeToJSON(first.get());
    // Through UTF-8, as files and qvtool carry it.
    auto second = CreateXMLNodeFromJSON(rtl::UTF8ToUTF16(rtl::UTF16ToUTF8(written)));
    // The lone surrogates in the cases survive the detour through UTF-8 because the writer has
    // escaped them.
    EXPECT_EQ(Describe(first.get()), Describe(second.get())) << json << "\n" << U8(written);
    // Writing the second tree must give the identical text, which also covers the order of the
    // members.
    EXPECT_EQ(NodeToJSON(second.get()), written) << json;
  }
}

TEST(JSONWriter, RoundTripOfATreeBuiltInCode) {
  THtXMLNode root;
  root.SetTag(u"object");
  // The length 5 is needed because the second character is NUL.
  root.SetAttr(u"ctl", String(u"a\0b\x7\x1b", 5));
  // The quote sits in the attribute's name, so names have to be escaped as well as values.
  root.SetAttr(u"quote\"name", u"v");
  THtXMLNode* list = root.Add(u"items");
  list->SetIsArray(true);
  // The empty value must come back as an item of its own, so the list still has three.
  for (const char16_t* v : {u"", u"x\ny", u"\\"}) list->Add(u"value")->SetValue(v);
  auto back = CreateXMLNodeFromJSON(NodeToJSON(&root));
  EXPECT_EQ(Describe(back.get()), Describe(&root));
}

// A chain of 200000 nested nodes would need as many stack frames in a writer that called itself
// for each child.
TEST(JSONWriter, DeepTreesAreWrittenIteratively) {
  THtXMLNode root;
  root.SetTag(u"object");
  THtXMLNode* n = &root;
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    n = n->Add(u"a");
    // Every second node becomes an array, so objects and arrays take turns and both kinds of
    // closing bracket have to be tracked.
    if (i % 2) n->SetIsArray(true);
  }
  String json = NodeToJSON(&root);
  // A loose lower bound of three characters per level, 600000 in all, shows that the output wasn't
  // cut short at some depth.
  EXPECT_GT(json.size(), size_t(depth) * 3);
  EXPECT_THROW(CreateXMLNodeFromJSON(json), EHtJSONParserException);  // deeper than the reader allows
}

}  // namespace
}  // namespace qv
