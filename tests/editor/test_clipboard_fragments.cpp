// Clipboard content made ready for insertion: the HTML format of other programs step by step, the
// cleaning pass of outside fragments, plain text as paragraphs, and the media type of pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/clipboard_fragments.h"
#include "editor/windows/editor_clipboard_fragments.h"
#include "editor_test_support.h"
#include "css/css_style_getters.h"

using namespace qv;
using namespace qv::test;

// Checks the steps that turn clipboard content into markup ready for insertion: first each
// function alone on strings, then PrepareClipboardHTML running them together on a loaded editor.
// The string tests are mostly tables of input and expected output, and each failure prints the
// input of its case. Functions that rewrite their argument in place get a fresh string for every
// case, so no case sees the result of another. The fixture near the end routes the editor's two
// load callbacks into one counter, which lets its tests assert that preparing a paste requests
// nothing.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The tables hold UTF-8 while the functions under test take UTF-16, so inputs pass through U. N
// goes the other way, which lets results be searched with std::string and printed readably on
// failure.
String U(const std::string& S) { return rtl::UTF8ToUTF16(S); }
std::string N(const String& S) { return rtl::UTF16ToUTF8(S); }

TEST(ClipboardSourceBase, TheFolderOfWebAddressesOnly) {
  // The result runs up to and including the last slash of the path. Query and anchor do not count:
  // in "d/p.html?x=/y#z/w" the cut falls after "d/", not after a later slash. Backslashes become
  // slashes, a bare host gains its closing slash, and an address that is not http or https gives
  // an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Version:0.9\r\nSourceURL:http://ex.com/dir/page.html\r\n<p>x</p>", "http://ex.com/dir/"},
      {"SourceURL:  https://ex.com/a/b/  \r\n", "https://ex.com/a/b/"},
      {"SourceURL:http:\\\\ex.com\\d\\p.htm\r\n", "http://ex.com/d/"},
      {"SourceURL:https://ex.com\r\n", "https://ex.com/"},
      {"SourceURL:https://ex.com/d/p.html?x=/y#z/w\r\n", "https://ex.com/d/"},
      // Written with line feeds alone: the line still ends there.
      {"SourceURL:http://a.org/b/c.html\n<p>x/y</p>", "http://a.org/b/"},
      {"SourceURL:file:///C:/Users/x/page.htm\r\n", ""},
      {"SourceURL:javascript:alert(1)//\r\n", ""},
      {"<p>no address</p>", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(N(ClipboardSourceBase(U(in))), want) << in;
  // A line of a megabyte is read once and cut at its last slash.
  const String longPath(1 << 20, u'x');
  EXPECT_EQ(ClipboardSourceBase(u"SourceURL:https://ex.com/" + longPath + u"/page\r\n<p>x</p>"),
            u"https://ex.com/" + longPath + u"/");
}

TEST(CutClipboardFragment, MarkersAndCopiedRows) {
  // With no markers the text stays whole, and with no end marker the fragment runs to the end.
  // Rows or columns alone need a table around them: the start tag open before the start marker is
  // reused with its attributes, otherwise a plain one with collapsed borders is supplied. White
  // space before the first "<col" does not hide that the fragment begins with table parts.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<html><body><b>whole</b></body></html>", "<html><body><b>whole</b></body></html>"},
      {"pre<!--StartFragment-->\r\n<b>x</b>\r\n<!--EndFragment-->post", "<b>x</b>"},
      {"pre<!--StartFragment--><i>rest", "<i>rest"},
      // Reversed markers: the end marker before the start counts for nothing.
      {"<!--EndFragment-->a<!--StartFragment-->b", "b"},
      // Repeated markers: the first fragment.
      {"<!--StartFragment-->a<!--EndFragment--><!--StartFragment-->b<!--EndFragment-->", "a"},
      {"<table class=t border=1><!--StartFragment--><tr ><td>1</td></tr><!--EndFragment--></table>",
       "<table class=t border=1><tr ><td>1</td></tr></table>"},
      {"<body><!--StartFragment-->  <col width=3><tr ><td>1</td></tr><!--EndFragment-->",
       "<table style=\"border-collapse: collapse\">  <col width=3><tr ><td>1</td></tr></table>"},
      // A table start tag after the marker is not the rows' table.
      {"<!--StartFragment--><tr ><td>1</td></tr><!--EndFragment--><table id=later>",
       "<table style=\"border-collapse: collapse\"><tr ><td>1</td></tr></table>"},
  };
  for (const auto& [in, want] : cases) {
    String s = U(in);
    CutClipboardFragment(s);
    EXPECT_EQ(N(s), want) << in;
  }
}

TEST(PrepareFragmentTree, RelativePicturesJoinTheSourceFolder) {
  // The base ends in a slash, the form ClipboardSourceBase returns, so "img/a.png" can be appended
  // directly. Sources with a scheme of their own, "data:" included, must come through unchanged.
  const String base = u"http://ex.com/dir/";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"img/a.png", "http://ex.com/dir/img/a.png"},
      {"/img/a.png", "http://ex.com/dir/img/a.png"},
      {"http://other.org/x.png", "http://other.org/x.png"},
      {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
  };
  for (const auto& [src, want] : cases) {
    String s = U("<p><img src=\"" + src + "\"></p>");
    PrepareFragmentTree(s, base, false);
    // The closing quote is part of the search, so the whole attribute value has to match, while
    // the rest of the written tag is left open.
    EXPECT_NE(N(s).find("src=\"" + want + "\""), std::string::npos) << N(s);
  }
  // An empty base, which is what a clipboard without a web address yields, leaves a relative
  // source as it is.
  String s = u"<img src=\"img/a.png\">";
  PrepareFragmentTree(s, String(), false);
  EXPECT_NE(N(s).find("src=\"img/a.png\""), std::string::npos) << N(s);
}

TEST(PrepareFragmentTree, ClearingFormattingUnwrapsBareSpans) {
  // Clearing drops style and class, then replaces a span left without attributes by its children.
  // Here the outer span and the one nested in it both go, giving "abc", while the last span keeps
  // its title and therefore stays.
  String s = u"<p style=\"color: red\" class=\"x\">a<span class=\"c\">b<span style=\"x:y\">c</span></span>"
             u"<span class=\"c\" title=\"t\">d</span></p>";
  PrepareFragmentTree(s, String(), true);
  EXPECT_EQ(N(s), "<p>abc<span title=\"t\">d</span></p>");
  // Without the option everything stays.
  String kept = u"<p><span class=\"c\">b</span></p>";
  PrepareFragmentTree(kept, String(), false);
  EXPECT_EQ(N(kept), "<p><span class=\"c\">b</span></p>");
}

TEST(PrepareFragmentTree, ManySiblingSpansAreUnwrappedInOnePass) {
  String s = u"<p>";
  // Each unwrapping changes the child list that is being walked. With 20000 siblings, a walk that
  // skipped the node after a removal would leave spans behind, and one that restarted each time
  // would show as a very long run, since no time limit is asserted.
  for (int i = 0; i < 20000; ++i) s += u"<span class=\"c\">w</span>";
  s += u"</p>";
  PrepareFragmentTree(s, String(), true);
  EXPECT_EQ(s, u"<p>" + String(20000, u'w') + u"</p>");
}

TEST(PrepareFragmentTree, ABodyIsWrittenAsItsContent) {
  // Only the body tags themselves are dropped; a fragment that never had them comes back as it
  // was.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<p>x</p>", "<p>x</p>"},
      {"<body><p>x</p><p>y</p></body>", "<p>x</p><p>y</p>"},
      // The content is kept whatever its last characters are.
      {"<b>bold</b>tail", "<b>bold</b>tail"},
  };
  for (const auto& [in, want] : cases) {
    String s = U(in);
    PrepareFragmentTree(s, String(), false);
    EXPECT_EQ(N(s), want) << in;
  }
}

// Markup that would load, run or redirect, pasted: none of it may be left.
TEST(CleanOutsideFragment, NothingOfTheUnsafeConstructsRemains) {
  // Gone is looked for in the lower-cased output and so must be written in lower case. Kept is
  // looked for in the output as written, and stops a case from passing merely because everything
  // was thrown away.
  struct TCase {
    std::string In, Gone, Kept;
  };
  // A hex escape in a C++ literal swallows every hex digit after it. The control characters here
  // are followed by letters such as h, o and s, which end the escape; a name beginning with a to f
  // would need the literal split in two.
  const std::vector<TCase> cases = {
      {"<p>a<script>alert(1)</script>b</p>", "script", "ab"},
      {"<p onclick=\"x()\" onMouseOver='y()'>t</p>", "on", "<p>t</p>"},
      {"<a href=\"javascript:alert(1)\">l</a>", "javascript", ">l</a>"},
      {"<a href=\"  JaVa\tScRiPt:alert(1)\">l</a>", "alert", ">l</a>"},
      {"<a href=\"jav&#x09;ascript:alert(1)\">l</a>", "alert", ">l</a>"},
      {"<a href=\"vbscript:msgbox\">l</a>", "vbscript", ">l</a>"},
      {"<a href=\"data:text/html,<script>x</script>\">l</a>", "data:", ">l</a>"},
      {"<iframe src=\"http://ex.com/\"></iframe><p>k</p>", "iframe", "<p>k</p>"},
      {"<frameset><frame src=\"a.html\"></frameset><p>k</p>", "frame", "<p>k</p>"},
      {"<object data=\"x.swf\"><embed src=\"x.swf\"></object><p>k</p>", "swf", "<p>k</p>"},
      {"<applet code=\"A.class\"></applet><p>k</p>", "applet", "<p>k</p>"},
      {"<base href=\"http://evil/\"><p>k</p>", "base", "<p>k</p>"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://evil/\"><p>k</p>", "refresh", "<p>k</p>"},
      {"<link rel=\"stylesheet\" href=\"http://evil/s.css\"><p>k</p>", "evil", "<p>k</p>"},
      {"<control name=\"x\"></control><p>k</p>", "control", "<p>k</p>"},
      {"<svg><script>x()</script><circle r=\"1\"/></svg>", "script", "circle"},
      {"<p>k<sg><script//></svg></p>", "script", "k"},
      {"<p>k<iframe/src=\"http://evil/\"></iframe></p>", "evil", "k"},
      {"<a href/=\"javascript:alert(1)\">l</a>", "javascript", ">l</a>"},
      // A control character between the tag name and an attribute stays at the name's front.
      {"<a\x1Ehref=\"javascript:alert(1)\">l</a>", "javascript", ">l</a>"},
      {"<b\x1F\x01onclick=\"x()\">b</b>", "x()", "b</b>"},
      {"<p\x1Estyle=\"background: url(http://evil/bg.png) red\">k</p>", "evil", ">k</p>"},
      {"<style>@import url(http://evil/a.css); p {color: red}</style>", "evil", "color: red"},
      {"<p style=\"background: url(http://evil/bg.png) red\">k</p>", "evil", "red"},
      {"<p style=\"background: url(file:///etc/passwd)\">k</p>", "passwd", ">k</p>"},
      {"<img src=\"data:image/png;base64,AAAA\" onerror=\"x()\">", "onerror", "data:image/png;base64,AAAA"},
  };
  for (const TCase& c : cases) {
    const std::string out = N(CleanOutsideFragmentHTML(U(c.In)));
    std::string lower = out;
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // For the handler case the search is for " on" with a space in front, so it matches the start
    // of an attribute name and not those letters inside a word.
    EXPECT_EQ(lower.find(c.Gone == "on" ? " on" : c.Gone), std::string::npos) << c.In << " -> " << out;
    EXPECT_NE(out.find(c.Kept), std::string::npos) << c.In << " -> " << out;
  }
}

TEST(CleanPastedStyleText, ImportsAndForeignUrlsGo) {
  // An import goes up to and including its semicolon, which is why the first result starts with a
  // space. A foreign url() becomes "none", so the rest of its declaration survives; only image
  // data stays. Escaped spellings count as the names they stand for. A comment shrinks to one
  // space, giving three spaces between "p" and "{" with those around it, and text inside quotes is
  // not touched.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@import url(x.css); p {color: red}", " p {color: red}"},
      {"@IMPORT \"x.css\" screen;b{}", "b{}"},
      {"@\\69mport 'x.css';b{}", "b{}"},
      {"p {background: url(http://ex.com/a.png) no-repeat}", "p {background: none no-repeat}"},
      {"p {background: URL( \"a.png\" )}", "p {background: none}"},
      {"p {background: \\75rl(a.png)}", "p {background: none}"},
      {"p {background: url(data:image/png;base64,AAAA)}", "p {background: url(data:image/png;base64,AAAA)}"},
      {"p {background: url('data:text/html,x')}", "p {background: none}"},
      {"p /* url(a.png) */ {content: \"url(a.png)\"}", "p   {content: \"url(a.png)\"}"},
      {"@font-face {src: url(f.woff)} @media print {p {x: y}}", "@font-face {src: none} @media print {p {x: y}}"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(N(CleanPastedStyleText(U(in))), want) << in;
}

TEST(TextToPasteHTML, LinesParagraphsAndSpaces) {
  struct TCase {
    std::string In;
    THtEditorOptions Options;
    std::string Want;
  };
  const THtEditorOptions none, para{eoPasteTextAsPara}, block{eoPasteTextBlockAsPara};
  // With eoPasteTextBlockAsPara, blank lines separate paragraphs, a line of only spaces or tabs
  // counts as blank, and single breaks inside a block become <br/>. With eoPasteTextAsPara each
  // line is a paragraph. Text that forms just one block or line gets no paragraph at all, and one
  // final line feed adds no break. Each pair of spaces becomes a no-break space and a plain one,
  // so four give two such pairs.
  const std::vector<TCase> cases = {
      {"a\n\nb", block, "<p>a</p><p>b</p>"},
      {"a\n \t\n\nb", block, "<p>a</p><p>b</p>"},
      {"a\n\nb\nc", block, "<p>a</p><p>b<br/>c</p>"},
      {"a\nb", block, "a<br/>b"},
      {"a\nb", none, "a<br/>b"},
      {"a\nb\n", none, "a<br/>b"},
      {"a\nb", para, "<p>a</p><p>b</p>"},
      {"one line", para, "one line"},
      {"\n\nb", block, "<br/><br/>b"},
      {"a  b", none, "a\xC2\xA0 b"},
      {"a   b", none, "a\xC2\xA0  b"},
      {"a    b", none, "a\xC2\xA0 \xC2\xA0 b"},
      {"x<y & z>", none, "x&lt;y &amp; z&gt;"},
  };
  for (const TCase& c : cases) {
    String s = U(c.In);
    TextToPasteHTML(s, c.Options);
    EXPECT_EQ(N(s), c.Want) << c.In;
  }
}

TEST(PictureMediaType, ByTheBytes) {
  // The entries with zero bytes pass their length to std::string, because construction from a bare
  // literal would stop at the first zero. The SVG entry shows that a byte order mark, spaces and
  // an XML declaration may precede the root tag. Unrecognised and empty input both fall back to
  // the general binary type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png"},
      {"\xFF\xD8\xFF\xE0xx", "image/jpeg"},
      {"GIF89a..", "image/gif"},
      {"BM......", "image/bmp"},
      {"\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"hello", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [bytes, want] : cases) {
    const TBytes b(bytes.begin(), bytes.end());
    EXPECT_EQ(N(PictureMediaType(b)), want) << bytes;
  }
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  const String uri = PictureDataURI(TBytes(png.begin(), png.end()));
  // Eight bytes encode to twelve characters, the last of them padding, so this also covers a
  // length that is not a multiple of three.
  EXPECT_EQ(N(uri), "data:image/png;base64,iVBORw0KGgo=");
}

class ClipboardHTMLTest : public EditorTest {
 protected:
  // The base set-up has to run first, since the hooks are assigned through E.
  void SetUp() override {
    EditorTest::SetUp();
    // Every way the panel could load something is counted.
    E->OnGetImage = [this](THtDocument*, const String&, TElement*) {
      ++Loads;
      return TBytes();
    };
    E->OnGetURL = [this](THtDocument*, const String&, TElement*) {
      ++Loads;
      return String();
    };
  }
  // Starts at zero for each test, because GoogleTest builds a new fixture object every time.
  // Requests made while Load reads the page would count too, so the tests that expect zero load
  // pages without pictures.
  int Loads = 0;
};

TEST_F(ClipboardHTMLTest, AProgramsClipboardHTMLStepByStep) {
  Load("<html><head><title>t</title></head><body><p>text</p></body></html>");
  // This is a copy of the editor's options; changes to it have no effect until SetOptions hands it
  // back.
  THtEditorOptions o = E->Options();
  o.Include(eoEmbedPastedStyles);
  o.Include(eoEmbedPastedImages);
  E->SetOptions(o);
  int fired = 0;
  // The host's handler receives the markup by reference, so what it appends must appear in the
  // final result. The counter checks that it is called exactly once for a paste.
  E->OnPrepareClipboardText = [&](THtmlEditor* Sender, String& HTML) {
    EXPECT_EQ(Sender, E.get());
    ++fired;
    HTML += u"<i>host</i>";
  };
  String html =
      u"Version:0.9\r\nStartHTML:0\r\nSourceURL:https://ex.com/wiki/Page\r\n"
      u"<html><head><style>.x {color: #123456} @import url(http://evil/a.css);</style></head><body>"
      u"<!--StartFragment--><p class=\"x\">a<img src=\"pics/p.png\"><img src=\"file:///etc/x.png\">"
      u"<script>s()</script></p><!--EndFragment--></body></html>";
  PrepareClipboardHTML(*E, html);
  const std::string out = N(html);
  EXPECT_EQ(out.find("StartFragment"), std::string::npos) << out;
  EXPECT_EQ(out.find("script"), std::string::npos) << out;
  EXPECT_NE(out.find("src=\"https://ex.com/wiki/pics/p.png\""), std::string::npos) << out;
  // Embedding loads nothing: the other source stays the reference it is.
  EXPECT_NE(out.find("src=\"file:///etc/x.png\""), std::string::npos) << out;
  EXPECT_NE(out.find("<i>host</i>"), std::string::npos);
  EXPECT_EQ(fired, 1);
  // The style block is kept in the document, without its import.
  const std::string doc = N(Html());
  EXPECT_NE(doc.find("#123456"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("evil"), std::string::npos) << doc;
  // Neither the picture nor the import may have been requested through the hooks, although
  // embedding of images is switched on.
  EXPECT_EQ(Loads, 0);
}

TEST_F(ClipboardHTMLTest, PastedStylesJoinTheFirstStyleElement) {
  Load("<html><head><style>p {margin: 0}</style></head><body><p class=\"x\">text</p></body></html>");
  THtEditorOptions o = E->Options();
  o.Include(eoEmbedPastedStyles);
  E->SetOptions(o);
  // The rule stands before the start marker, so the returned fragment is only "y" while the rule
  // itself goes into the document.
  String html = u"<style>.x {color: #00ff00}</style><!--StartFragment-->y<!--EndFragment-->";
  PrepareClipboardHTML(*E, html);
  const std::string doc = N(Html());
  // The pasted rule is appended to the existing element after a line feed. Coming later, it wins
  // over earlier rules of equal specificity.
  EXPECT_NE(doc.find("<style>p {margin: 0}\n.x {color: #00ff00}</style>"), std::string::npos) << doc;
  // The rule is in force at once.
  TTextElement* t = Text(u"text");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->GetParent()->FStyle);
  // The value is an opaque alpha byte FF followed by the colour 00FF00 of the pasted rule. No
  // Refresh is called here, so the paragraph already in the page must have been restyled by the
  // preparation itself.
  EXPECT_EQ(TextColor(*t->GetParent()->FStyle), 0xFF00FF00u);
  EXPECT_EQ(N(html), "y");
}

TEST_F(ClipboardHTMLTest, StylesStayOutWithoutTheOptionAndFormattingClears) {
  Load("<p>text</p>");
  THtEditorOptions o = E->Options();
  // The option is switched off explicitly, so the test does not depend on the editor's defaults.
  o.Exclude(eoEmbedPastedStyles);
  o.Include(eoClearPastedFormatting);
  E->SetOptions(o);
  String html = u"<style>.x {color: #654321}</style><!--StartFragment--><span class=\"x\">plain</span><!--EndFragment-->";
  PrepareClipboardHTML(*E, html);
  // Clearing takes the class away, which leaves the span bare, and a bare span is replaced by its
  // text.
  EXPECT_EQ(N(html), "plain");
  EXPECT_EQ(N(Html()).find("#654321"), std::string::npos);
  EXPECT_EQ(Loads, 0);
}

}  // namespace
