/*
 * Renders small templates over small XML trees and compares the resulting text exactly. Cases that
 * need just a template and a data tree go through RenderOver, many of them from one parameter
 * table; tests that need variables, event handlers or a look at the template's fields build the
 * THtTemplate themselves. The include folder and the function registry are set through free
 * functions and outlive a single template, so a test that changes them can affect tests run later
 * in the same process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editor/template_functions.h"
#include "office/templates/html_templates.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// Parses the data first, because Render works on a pointer to the node; both objects live until
// the text has been returned by value. The JSON switch has to be set before Render to have an
// effect on the output.
String RenderOver(const String& Template, const String& DataXML, bool JSON = false) {
  THtXMLNode data(DataXML);
  THtTemplate t(Template, false);
  t.SetJSONMode(JSON);
  return t.Render(&data);
}

// The pointers refer to string literals, so nothing is owned. Expected is narrow text because the
// result is converted to UTF-8 first; comparing a std::string with it compares contents, not
// addresses.
struct TCase {
  const char16_t* Template;
  const char16_t* Data;
  const char* Expected;
};

class TemplateCases : public ::testing::TestWithParam<TCase> {};

// The template is printed on failure, since the parameter's index alone does not show which case
// broke.
TEST_P(TemplateCases, RendersAsExpected) {
  const TCase& c = GetParam();
  EXPECT_EQ(U8(RenderOver(c.Template, c.Data)), c.Expected) << U8(c.Template);
}

// Some rules the table fixes: in "{{x}y}}z" the name is x, "}y" is dropped and "}}z" stays as
// text, giving "X}}z". An index starts at 1 and counts all siblings, so filtering i, j, i by tag i
// gives I1 and I3. A section that is never closed runs to the end of the template. The number
// before padleft's blank is the total width: 5 with "ab" gives three blanks, while a huge width
// adds none. A formatdate without a date formats day zero, which lies in 1899.
INSTANTIATE_TEST_SUITE_P(
    Language, TemplateCases,
    ::testing::Values(
        // value, raw and "&" tags over a child holding markup
        TCase{u"{{x}}", u"<d><x>&lt;1&gt;</x></d>", "&lt;1&gt;"}, TCase{u"{{{x}}}", u"<d><x>&lt;1&gt;</x></d>", "<1>"},
        TCase{u"{{& x}}", u"<d><x>&lt;1&gt;</x></d>", "<1>"},
        TCase{u"a{{! a comment }}b", u"<d/>", "ab"},
        // a brace inside a name ends the tag; the "}" and the character after it are skipped
        TCase{u"{{x}y}}z", u"<d x=\"X\"/>", "X}}z"},
        TCase{u"{{#items}}[{{-index}}]{{/items}}", u"<d><items><i/><i/><i/></items></d>", "[1][2][3]"},
        TCase{u"{{#items}}{{#-first}}({{/-first}}x{{#-last}}){{/-last}}{{/items}}", u"<d><items><i/><i/></items></d>",
              "(xx)"},
        TCase{u"{{#items}}{{^-first}},{{/-first}}{{-index}}{{/items}}", u"<d><items><i/><i/><i/></items></d>", "1,2,3"},
        TCase{u"{{^items}}none{{/items}}", u"<d/>", "none"}, TCase{u"{{^items}}none{{/items}}", u"<d><items/></d>", "none"},
        TCase{u"{{^items}}none{{/items}}", u"<d><items><i/></items></d>", ""},
        TCase{u"{{@v}}yes{{/v}}", u"<d v=\"1\"/>", "yes"}, TCase{u"{{@v}}yes{{/v}}", u"<d v=\"\"/>", ""},
        TCase{u"{{@!v}}empty{{/v}}", u"<d/>", "empty"}, TCase{u"{{@!v}}empty{{/v}}", u"<d v=\"1\"/>", ""},
        TCase{u"{{#f}}no{{/f}}", u"<d f=\"FALSE\"/>", ""}, TCase{u"{{#f}}yes{{/f}}", u"<d f=\"true\"/>", "yes"},
        TCase{u"a{{#f}}b{{v}}", u"<d f=\"true\" v=\"c\"/>", "abc"},
        TCase{u"<template-x>{{v}}</template-x>{{v}}", u"<d v=\"1\"/>", "<template-x>{{v}}</template-x>1"},
        TCase{u"<script>{{v}}</script>{{v}}", u"<d v=\"1\"/>", "<script>{{v}}</script>1"},
        TCase{u"{{-index}}", u"<d/>", "1"}, TCase{u"{{%name}}", u"<d/>", "{{name}}"},
        // a two-step path ending in an attribute of the node the first step reaches
        TCase{u"{{a.b}}", u"<d><a b=\"attr\"/></d>", "attr"}, TCase{u"{{a.b}}", u"<d><a><b>child</b></a></d>", "child"},
        TCase{u"{{a.}}", u"<d><a>t</a></d>", ""}, TCase{u"{{missing.b}}", u"<d/>", ""},
        TCase{u"{{n(#0.00)}}", u"<d n=\"3.14159\"/>", "3.14"},
        TCase{u"{{d(yyyy-mm-dd)}}", u"<d d=\"2024-03-05\"/>", "2024-03-05"},
        TCase{u"{{#items}}{{..v}}{{/items}}", u"<d v=\"outer\"><items><i v=\"inner\"/></items></d>", "outer"},
        TCase{u"{{#items}}{{{@k}}}{{/items}}", u"<d><items><i k=\"v\" v=\"val\"/></items></d>", "val"},
        TCase{u"{{a.@k}}", u"<d k=\"b\"><a b=\"attr\"/></d>", "attr"},
        TCase{u"{{#items}}{{-tag}}{{/items}}", u"<d><items><i/><j/></items></d>", "ij"},
        TCase{u"{{#items}}{{#?i}}I{{-index}}{{/?i}}{{/items}}", u"<d><items><i/><j/><i/></items></d>", "I1I3"},
        TCase{u"{{#l/x[@k='b']}}{{v}}{{/l/x[@k='b']}}", u"<d><l><x k=\"a\" v=\"1\"/><x k=\"b\" v=\"2\"/></l></d>", "2"},
        TCase{u"{{#padleft}}5 ab{{/padleft}}", u"<d/>", "   ab"},
        TCase{u"{{#padleft}}1000000000 ab{{/padleft}}", u"<d/>", "ab"},
        TCase{u"{{#eq}}a=a:same{{/eq}}|{{#eq}}a=b:same{{/eq}}", u"<d/>", "same|"},
        TCase{u"{{#formatdate}}2024-03-05|dd.mm.yyyy{{/formatdate}}", u"<d/>", "05.03.2024"},
        TCase{u"{{#formatdate}}2024-03-05 dd.mm.yyyy{{/formatdate}}", u"<d/>", "05.03.2024"},
        TCase{u"{{#formatdate}}yyyy{{/formatdate}}", u"<d/>", "1899"},
        TCase{u"{{#UPPER}}ab{{v}}{{/UPPER}}", u"<d v=\"c\"/>", "ABC"}, TCase{u"{{#trim}}  x  {{/trim}}", u"<d/>", "x"},
        TCase{u"{{#charstorects}}ab{{/charstorects}}", u"<d/>",
              "<div class=\"charrect\">a</div><div class=\"charrect\">b</div>"}));

// Single braces do not open a tag. With no tag nothing is looked up, which is why a null data node
// is enough here.
TEST(Template, TextWithoutTagsIsUnchangedAndBuildsNoItems) {
  THtTemplate t(u"plain <b>text</b> { not } a tag", false);
  EXPECT_TRUE(t.NoTemplate);
  EXPECT_TRUE(t.Items.empty());
  EXPECT_EQ(U8(t.Render(nullptr)), "plain <b>text</b> { not } a tag");
}

// The parser turns the entity in the data into a plain quote, and the mode then decides how it
// leaves: with a backslash in JSON mode, as an entity otherwise.
TEST(Template, JSONModeEscapesQuotes) {
  EXPECT_EQ(U8(RenderOver(u"\"{{v}}\"", u"<d v=\"a&quot;b\"/>", true)), "\"a\\\"b\"");
  EXPECT_EQ(U8(RenderOver(u"{{v}}", u"<d v=\"a&quot;b\"/>", false)), "a&quot;b");
}

// The data tree is empty, so "deep" can come from the variable alone. The first step of the path
// picks the variable, the others walk down its child nodes.
TEST(Template, DottedPathThroughAVariable) {
  THtXMLNode var(u"<v><a><b>deep</b></a></v>");
  THtXMLNode data(u"<d/>");
  THtTemplate t(u"{{v.a.b}}", false);
  t.SetVariable(u"v", &var);
  EXPECT_EQ(U8(t.Render(&data)), "deep");
}

// The owner gets the section name whole, "q(7)", while the rows are found under the bare name "q".
// The sections repeat over the ROW nodes inside ROWDATA, not over the children of the packet, so
// two rows give "<1><2>".
TEST(Template, UpdateSectionCallsTheOwnerAndIteratesTheRows) {
  THtXMLNode packet(u"<DATAPACKET><ROWDATA><ROW n=\"1\"/><ROW n=\"2\"/></ROWDATA></DATAPACKET>");
  THtTemplate t(u"{{#q(7)}}<{{n}}>{{/q(7)}}", false);
  String asked;
  t.SetOnUpdateSection([&](THtTemplate&, const String& Name) { asked = Name; });
  t.SetVariable(u"q", &packet);
  EXPECT_EQ(U8(t.Render(nullptr)), "<1><2>");
  EXPECT_EQ(U8(asked), "q(7)");
}

TEST(Template, VariableEventAnswersFirst) {
  THtTemplate t(u"{{a}}-{{b}}", false);
  t.SetOnGetVariable([](THtTemplate&, THtTemplateContext&, const String& N, String& Res) {
    // Returning false passes the name on to the normal lookup, which finds b in the data. For a
    // the handler's Res is the value, as the data has no such attribute.
    if (N != u"a") return false;
    Res = u"A";
    return true;
  });
  THtXMLNode data(u"<d b=\"B\"/>");
  EXPECT_EQ(U8(t.Render(&data)), "A-B");
}

// Padleft needs a blank to separate the width from the text, so a lone "5" fails as a conversion.
// A leading ".." goes one context outwards; inside a section that reaches the data node, but at
// the top there is no outer context to take.
TEST(Template, PadLeftWithoutBlankAndStepsBeyondTheOutermostContextRaise) {
  EXPECT_THROW(RenderOver(u"{{#padleft}}5{{/padleft}}", u"<d/>"), rtl::EConvertError);
  EXPECT_THROW(RenderOver(u"{{..v}}", u"<d v=\"1\"/>"), rtl::EListError);
}

TEST(Template, DeepSectionsStayTextBeyondTheBound) {
  String text;
  const int deep = 100000;
  for (int i = 0; i < deep; ++i) text += u"{{#a}}";
  text += u"x";
  THtTemplate t(text, false);
  THtXMLNode data(u"<d a=\"true\"/>");
  String out = t.Render(&data);
  // The sections within the bound open and vanish; deeper ones are written as they stand.
  EXPECT_EQ(out.size(), size_t(deep - TemplateMaxSectionDepth) * 6 + 1);
  EXPECT_EQ(out.back(), u'x');
}

TEST(Template, OutputStopsAtTheBudget) {
  // Eight nested sections over eight rows each: 8^8 renderings of the body.
  String body(4096, u'y');
  EXPECT_THROW(
      {
        THtXMLNode data(u"<d><l><r/><r/><r/><r/><r/><r/><r/><r/></l></d>");
        THtTemplate t(u"{{#l}}{{#l}}{{#l}}{{#l}}{{#l}}{{#l}}{{#l}}{{#l}}" + body, false);
        // Every nested "l" finds the outer list again through the variable of that name.
        t.SetVariable(u"l", data.GetNode(0));
        t.Render(&data);
      },
      EHtTemplate);
}

// The values come with the call instead of through SetVariable, and they are escaped like data:
// "<" leaves as an entity. The static form does the same from the template text alone.
TEST(Template, ThreadSafeRenderLeavesTheTemplateUntouched) {
  THtTemplate t(u"{{a}}/{{b}}", false);
  EXPECT_EQ(U8(t.ThreadSafeRender({{u"a", u"1"}, {u"b", u"<"}}, nullptr, nullptr)), "1/&lt;");
  EXPECT_EQ(U8(THtTemplate::RenderTemplate(u"{{a}}", {{u"a", u"2"}})), "2");
}

TEST(Template, IncludeReadsOnlyInsideTheAllowedFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qv_tpl_" + std::to_string(::getpid()));
  fs::create_directories(dir / "in");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before a
  // template reads it.
  std::ofstream(dir / "in" / "part.txt") << "inside";
  std::ofstream(dir / "secret.txt") << "outside";
  const String inside = rtl::UTF8ToUTF16((dir / "in" / "part.txt").string());
  // This path starts with the allowed folder and leaves it through "..", so comparing the
  // beginning of the text would not be enough to refuse it. The file does exist, so an empty
  // result is a refusal and not a missing file.
  const String outside = rtl::UTF8ToUTF16((dir / "in" / ".." / "secret.txt").string());
  auto include = [](const String& path) { return U8(RenderOver(u"{{#include}}" + path + u"{{/include}}", u"<d/>")); };
  SetTemplateIncludeFolder(String());
  EXPECT_EQ(include(inside), "");
  SetTemplateIncludeFolder(rtl::UTF8ToUTF16((dir / "in").string()));
  EXPECT_EQ(include(inside), "inside");
  // A relative name is resolved against the allowed folder, not the working directory.
  EXPECT_EQ(include(u"part.txt"), "inside");
  EXPECT_EQ(include(outside), "");
  // The folder itself lies within the bound but is no file, and gives empty text instead of an
  // error.
  EXPECT_EQ(include(rtl::UTF8ToUTF16((dir / "in").string())), "");
  // The setting is shared, so it is put back before the next test.
  SetTemplateIncludeFolder(String());
  fs::remove_all(dir);
}

// Lookup ignores case, but the list of names keeps the spelling used at registration. The function
// stays registered after the test.
TEST(Template, RegisteredFunctionsAreFoundInAnyCase) {
  RegisterTemplateFunction(u"Reverse", [](const String& T) { return String(T.rbegin(), T.rend()); });
  EXPECT_EQ(U8(RenderOver(u"{{#reverse}}abc{{/reverse}}{{#REVERSE}}xy{{/REVERSE}}", u"<d/>")), "cbayx");
  bool listed = false;
  for (const String& n : TemplateFunctionNames()) listed |= n == u"Reverse";
  EXPECT_TRUE(listed);
}

TEST(Template, TheEditorListsTheEngineFunctions) {
  RegisterTemplateFunction(u"Mirror", [](const String& T) { return T + T; });
  const THtTemplateFunctionRegistry* names = TemplateFunctionRegistry();
  // An ASSERT, because the lines below dereference the pointer and must not run on null.
  ASSERT_NE(names, nullptr);
  EXPECT_GE(names->IndexOf(u"mirror"), 0);
  // The engine's own functions are there once its registry is in use.
  EXPECT_GE(names->IndexOf(u"upper"), 0);
  EXPECT_GE(names->IndexOf(u"formatdate"), 0);
}

}  // namespace
