/*
 * Checks the parser that turns HTML or XML text into items, each with a kind, a tag, attributes
 * and a value, one per NextItem call. The first tests print the items of short texts and compare
 * them with expected lines. The middle part covers how the character encoding is found, from byte
 * order marks, the bytes themselves or a meta declaration. Further tests build whole trees from
 * byte-for-byte text, to show how a declaration changes the decoding of what follows and, with a
 * stop node set, of what came before. The rest covers item repetition and broken input.
 */
#include "markup/html_parser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "html_tree_dump.h"
#include "markup/attributes.h"
#include "rtl/codepage.h"
#include "rtl/files.h"

namespace {

using qv::String;
using qv::THtmlParser;
using qvtest::U16;
using qvtest::U8;

// Every item of a text, one per line: kind, tag (with '/' for an end tag and '/' after a
// self-closed one), attributes and value.
std::string Items(const String& text, bool caseSensitive = false) {
  // The second argument selects XML mode; false reads the text as HTML.
  THtmlParser hp(text, false);
  hp.SetCaseSensitive(caseSensitive);
  std::string out;
  while (hp.NextItem()) {
    out += rtl::UTF16ToUTF8(qv::THTMLTokenTypeNames.Name(hp.TagType));
    if (hp.TagType == qv::htIdent) {
      out += " " + std::string(hp.IsCloseTag ? "/" : "") + U8(hp.Tag) + (hp.TagClosed ? "/" : "");
    } else if (hp.TagType == qv::htScript || hp.TagType == qv::htStyle) {
      out += " " + U8(hp.Tag);
    }
    // Attributes can be null for an item, so it is tested before the count is read.
    if (hp.Attributes)
      for (int32_t i = 0; i < hp.Attributes->Count; ++i)
        out += " " + U8(hp.Attributes->GetName(i)) + "=" + U8(hp.Attributes->GetValue(i));
    // An empty value prints nothing, so the expected lines do not tell an empty value from an
    // absent one.
    if (!hp.Value.empty()) out += " \"" + U8(hp.Value) + "\"";
    out += "\n";
  }
  return out;
}

std::string Items(const char* utf8, bool caseSensitive = false) { return Items(U16(utf8), caseSensitive); }

TEST(HtmlParser, ItemsOfSmallTexts) {
  struct Case {
    const char* in;
    const char* items;
  };
  // Attributes come out sorted by name, which is why "c=3 B=2 a=1 b=5" gives a, b, c. Of equal
  // names the first value wins, so the later b=5 is lost, but a bare name replaces an earlier
  // value with the name itself: "x=1 x" gives x=x. An attribute with an empty value is dropped,
  // and so is a tag that the text ends inside.
  const Case cases[] = {
      {"<p class=a>text</p>", "htIdent p class=a\nhtString \"text\"\nhtIdent /p\n"},
      {"<input selected disabled=disabled value='x'>",
       "htIdent input disabled=disabled selected=selected value=x\n"},
      {"<a href=x.php?a=1&b=2>", "htIdent a href=x.php?a=1&b=2\n"},
      {"<a href=/>", "htIdent a\n"},
      {"<a href=/x>", "htIdent a href=/x\n"},
      {"<br/>", "htIdent br/\n"},
      {"<a x=1 x=2>", "htIdent a x=1\n"},
      {"<a x=1 x>", "htIdent a x=x\n"},
      {"<a x x=1>", "htIdent a x=x\n"},
      {"<a X=1 x=2 x y=3 Y>", "htIdent a x=x y=y\n"},
      {"<a c=3 B=2 a=1 b=5>", "htIdent a a=1 b=2 c=3\n"},
      {"<a href=>", "htIdent a\n"},
      {"<script type=a>var s='</b>';</script>", "htScript script type=a \"var s='</b>';\"\n"},
      {"<style>p{}</style>x", "htStyle style \"p{}\"\nhtString \"x\"\n"},
      {"<DIV ID=Main>", "htIdent div id=Main\n"},
      {"<div", ""},
      {"a<div class=", "htString \"a\"\n"},
      {"<!DOCTYPE html><!-- c --><?pi x?><![CDATA[d]]>",
       "htCustom \"DOCTYPE html\"\nhtComment \" c \"\nhtDirective \"pi x\"\nhtCData \"d\"\n"},
      {"<!DOCTYPE x [ <!ENTITY % e \"<v>\"> %e; ]\n><p>",
       "htCustom \"DOCTYPE x [ <!ENTITY % e \"<v>\"> %e; ]\n\"\nhtIdent p\n"},
      {"<!doctype x [ <!ENTITY e \"v\">t", "htCustom \"doctype x [ <!ENTITY e \"v\"\"\nhtString \"t\"\n"},
      {"<!ELEMENT a [x]><p>", "htCustom \"ELEMENT a [x]\"\nhtIdent p\n"},
      // Brackets and '>' inside the subset's literals, comments and instructions.
      {"<!DOCTYPE x [ <!ENTITY % e \"a]>b\"> %e; ]><p>",
       "htCustom \"DOCTYPE x [ <!ENTITY % e \"a]>b\"> %e; ]\"\nhtIdent p\n"},
      {"<!DOCTYPE x [ <!ENTITY e 'x]>'> ]><p>", "htCustom \"DOCTYPE x [ <!ENTITY e 'x]>'> ]\"\nhtIdent p\n"},
      {"<!DOCTYPE x [ <!-- ]> --> %e; ]><p>", "htCustom \"DOCTYPE x [ <!-- ]> --> %e; ]\"\nhtIdent p\n"},
      {"<!DOCTYPE x [ <?p ]> ?> ]><p>", "htCustom \"DOCTYPE x [ <?p ]> ?> ]\"\nhtIdent p\n"},
      // A literal left open: the first "]>" ends the subset.
      {"<!DOCTYPE x [ <!ENTITY e \"v]> t", "htCustom \"DOCTYPE x [ <!ENTITY e \"v]\"\nhtString \" t\"\n"},
      {"<b>a<i>b</b>", "htIdent b\nhtString \"a\"\nhtIdent i\nhtString \"b\"\nhtIdent /b\n"},
      {"<a <b>", "htIdent a\nhtIdent b\n"},
      {"x &amp; &lt;y&gt; &copy;", "htString \"x & <y> \xC2\xA9\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(c.in), c.items) << c.in;
}

TEST(HtmlParser, AttributesAfterALongTextKeepNoRoomOfIt) {
  // Token buffers are reused from item to item; the attribute values read after a long style
  // and a long script hold their own few characters, not the room of the long text.
  const String big(20000, u'x');
  THtmlParser hp(u"<style>" + big + u"</style><p class=a title=bb>t</p><script>" + big +
                     u"</script><i id=c lang=de>",
                 false);
  size_t attrs = 0;
  while (hp.NextItem())
    if (hp.Attributes)
      for (int32_t i = 0; i < hp.Attributes->Count; ++i, ++attrs) {
        // Far below the 20000 characters of the style and script texts, so a value that inherited
        // the reused buffer's room would fail.
        EXPECT_LT(hp.Attributes->GetValue(i).capacity(), 64u) << U8(hp.Attributes->GetName(i));
        EXPECT_LT(hp.Attributes->GetName(i).capacity(), 64u);
      }
  // Counts class, title, id and lang, which proves that the loop above really compared something.
  EXPECT_EQ(attrs, 4u);
}

TEST(HtmlParser, ManyAttributesInFallingOrder) {
  // The list is searched by halves: every name must be found, with the first of equal names.
  String text = u"<p";
  // Names arrive in falling numeric order, so insertions happen throughout the list instead of
  // just at its end. The two extra attributes repeat existing names, and the count must stay at
  // 1000.
  for (int i = 999; i >= 0; --i) text += U16(" a" + std::to_string(i) + "=" + std::to_string(i));
  text += u" a5=x a17>";
  THtmlParser hp(text, false);
  ASSERT_TRUE(hp.NextItem());
  ASSERT_NE(hp.Attributes, nullptr);
  EXPECT_EQ(hp.Attributes->Count, 1000);
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "a" + std::to_string(i);
    // The later a5=x is ignored and leaves 5, while the bare a17 replaces 17 with its own name.
    EXPECT_EQ(U8(hp.Attributes->GetAttribute(U16(name))), i == 17 ? name : std::to_string(i)) << name;
  }
}

TEST(HtmlParser, CaseSensitiveKeepsNames) {
  EXPECT_EQ(Items("<DIV ID=Main>", true), "htIdent DIV ID=Main\n");
}

TEST(HtmlParser, StrayEndTagOfScriptDoesNotSwallowTheDocument) {
  // Raw script content starts after a start tag only, so the "a" behind this end tag is ordinary
  // text.
  EXPECT_EQ(Items("</script>a<b>"), "htIdent /script\nhtString \"a\"\nhtIdent b\n");
}

TEST(HtmlParser, XmlModeRaisesForUnquotedValues) {
  THtmlParser hp(u"<a b=c/>", true);
  try {
    hp.NextItem();
    // Reached only when no exception was raised.
    FAIL();
  } catch (const qv::EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"Attribute b value expected but c found. Line 0 position 7");
  }
  // Control characters of the text stay out of the one-line message.
  THtmlParser control(u"<a\n b=c\x01\td/>", true);
  try {
    control.NextItem();
    FAIL();
  } catch (const qv::EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"Attribute b value expected but c\\x01 found. Line 1 position 9");
  }
}

TEST(HtmlParser, ByteOrderMarks) {
  // U+FEFF is skipped.
  EXPECT_EQ(Items(String(1, u'\xFEFF') + u"<p>"), "htIdent p\n");
  // A UTF-8 mark read as 8-bit characters: the rest is decoded as UTF-8.
  String s = rtl::Latin1ToString("\xEF\xBB\xBF<p>caf\xC3\xA9</p>");
  THtmlParser hp(s, false);
  // Already set before the first item is read, so the constructor has examined the mark.
  EXPECT_EQ(hp.Encoding, qv::heUTF8);
  ASSERT_TRUE(hp.NextItem());
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Value, u"caf\u00E9");
}

TEST(HtmlParser, CharsetNames) {
  struct Case {
    const char16_t* name;
    int32_t cp;
  };
  // Names are matched in lower case: "utf-8" gives 65001 but "UTF-8" gives 0, the answer for an
  // unknown name. The detection tests below do accept mixed case, such as KOI8-R and Windows-1256.
  // Some ISO names map to a related Windows page, iso-8859-15 to 1252 and iso-8859-9 to 1254,
  // while iso-8859-2 has its own.
  const Case cases[] = {{u"text/html; charset=windows-1250", 1250},
                        {u"UTF-8", 0},
                        {u"utf-8", 65001},
                        {u"iso-8859-15", 1252},
                        {u"iso-8859-2", 28592},
                        {u"iso-8859-9", 1254},
                        {u"koi8-r", 20866},
                        {u"windows-1251", 1251},
                        {u"windows-874", 0},
                        {u"gb2312", 936},
                        {u"big5", 950},
                        {u"shift_jis", 0}};
  for (const Case& c : cases) EXPECT_EQ(THtmlParser::CharsettoCodepage(c.name), c.cp) << U8(c.name);
}

TEST(HtmlParser, Utf8Test) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  // In each case with a byte above 0x7F, the first such sequence decides. A valid one gives true
  // even when a stray 0x80 follows, and plain ASCII gives false because it proves nothing.
  // Overlong forms (C0 80, E0 80 80), the surrogate ED A0 80 and a sequence cut off by the end are
  // refused. A four-byte sequence does not count as proof by itself, but may follow a shorter one.
  const Case cases[] = {{"plain ascii", false},
                        {"caf\xC3\xA9", true},
                        {"\xC3\x28", false},
                        {"\xE2\x82\xAC\x80", true},
                        {"\xC0\x80", false},
                        {"\xE0\x80\x80", false},
                        {"\xED\xA0\x80", false},
                        {"\xF0\x9F\x98\x80", false},
                        {"\xC3\xA9\xF0\x9F\x98\x80", true},
                        {"ab\xE2\x82", false}};
  for (const Case& c : cases)
    EXPECT_EQ(THtmlParser::IsUTF8Buffer(reinterpret_cast<const uint8_t*>(c.bytes.data()), int32_t(c.bytes.size())),
              c.utf8)
        << c.bytes;
}

TEST(HtmlParser, MetaCharsetOfRawBytes) {
  auto cp = [](const std::string& s) {
    return THtmlParser::GetMetaCharsetCodepage(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
  };
  // The function gives up on very short buffers, so the samples are padded with blanks to get past
  // that limit.
  const std::string pad(30, ' ');
  EXPECT_EQ(cp("<html><head><meta charset=\"windows-1251\">" + pad), 1251);
  EXPECT_EQ(cp("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=KOI8-R\">" + pad), 20866);
  // The first meta has no charset, so the search must go on to the next one.
  EXPECT_EQ(cp("<meta name=x><meta charset='utf-8'>" + pad), 65001);
  EXPECT_EQ(cp("<p>no meta here at all</p>" + pad), 0);
  EXPECT_EQ(cp("<meta charset"), 0);  // too short
}

// Writes each sample to a file of its own and returns the detected encoding. The process id in the
// name keeps test programs running at the same time apart, and the file is removed after the test.
class HtmlFileEncoding : public ::testing::Test {
 protected:
  std::string path;
  void SetUp() override {
    path = ::testing::TempDir() + "qv_html_encoding_" + std::to_string(::getpid()) + ".html";
  }
  void TearDown() override { std::remove(path.c_str()); }
  qv::THtmlEncoding Of(const std::string& bytes, int32_t& cp) {
    rtl::WriteAllBytes(U16(path), bytes.data(), bytes.size());
    // Preset to a value no case expects, so the checks for 0 prove that the call wrote it.
    cp = -1;
    return THtmlParser::GetFileEncoding(U16(path), cp);
  }
};

TEST_F(HtmlFileEncoding, DetectsMarksUtf8AndDeclarations) {
  int32_t cp;
  EXPECT_EQ(Of("", cp), qv::heDefault);
  EXPECT_EQ(cp, 0);
  EXPECT_EQ(Of("\xEF\xBB\xBF<p>", cp), qv::heUTF8);
  // The literal becomes a std::string only up to its first zero, so the file holds FF FE and '<':
  // the mark alone decides. The next sample has no mark and needs its zeros, hence the explicit
  // length of 10.
  EXPECT_EQ(Of("\xFF\xFE<\0p\0", cp), qv::heUTF16);
  EXPECT_EQ(Of(std::string("<\0p\0>\0<\0/\0", 10), cp), qv::heUTF16);  // "\0<" between characters
  EXPECT_EQ(Of("<p>caf\xC3\xA9</p>", cp), qv::heUTF8);
  EXPECT_EQ(Of("<meta http-equiv=Content-Type content=\"text/html; CHARSET=Windows-1256\"><p>\xC7", cp), qv::heDefault);
  // An 8-bit page is reported through the code page, while the encoding itself stays heDefault.
  // The lone byte C7 after the declaration is not valid UTF-8, so that test does not claim the
  // file first.
  EXPECT_EQ(cp, 1256);
  EXPECT_EQ(Of("<p>plain</p>", cp), qv::heDefault);
  EXPECT_EQ(cp, 0);
  EXPECT_THROW(THtmlParser::GetFileEncoding(U16(path + ".missing"), cp), rtl::Exception);
}

// Builds a tree of text that was read byte for byte, as a document does (Root set when asked).
std::string DocumentDump(const std::string& bytes, bool withRoot) {
  qv::THtmlNode root;
  THtmlParser hp(rtl::AnsiToString(bytes), false);
  hp.GlobalRoot = &root;
  // Root is the stop node for revisiting: with it set, nodes built before a declaration are
  // decoded again.
  if (withRoot) hp.Root = &root;
  root.InternalParse(hp);
  return qvtest::Dump(&root);
}

TEST(HtmlParser, MetaCharsetSwitchesTheDecodingOfTheRest) {
  // "Привет" in windows-1251, and the title before the declaration.
  const std::string cyr = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const std::string doc = "<title>" + cyr + "</title><meta charset=windows-1251><p>" + cyr + "</p>";
  // The title is read before the page is known, so its bytes first stand as characters of the same
  // value. The declaration then turns 0xCF into U+041F, both in the finished title and in the text
  // still to come.
  EXPECT_EQ(DocumentDump(doc, true),
            "#root(title('Привет') meta[charset=windows-1251] p('Привет'))");
  // Without a stop node the nodes built before the declaration are not revisited.
  std::string plain = DocumentDump(doc, false);
  EXPECT_EQ(plain.find("title('Привет')"), std::string::npos);
  EXPECT_NE(plain.find("p('Привет')"), std::string::npos);
}

TEST(HtmlParser, MetaUtf8SwitchesTheDecodingOfTheRest) {
  const std::string doc = "<p>caf\xC3\xA9</p><meta http-equiv=Content-Type content='text/html; charset=UTF-8'><p>\xE2\x82\xAC</p>";
  EXPECT_EQ(DocumentDump(doc, true),
            "#root(p('café') meta[content=text/html; charset=UTF-8 http-equiv=Content-Type] p('€'))");
}

TEST(HtmlParser, TextDecodedAlreadyIsNotDecodedAgain) {
  // Text read as UTF-8 already (it holds characters no 8-bit reading gives) keeps its characters.
  String s = U16("<meta charset=utf-8><p>Ã© 中文</p>");
  THtmlParser hp(s, false);
  std::string values;
  while (hp.NextItem()) values += U8(hp.Value);
  EXPECT_EQ(values, "Ã© 中文");
  // The declaration is still recorded even though it changes no characters.
  EXPECT_EQ(hp.Encoding, qv::heUTF8);
  String t = U16("<meta charset=windows-1251><p>Ãé 中</p>");
  THtmlParser hp2(t, false);
  values.clear();
  while (hp2.NextItem()) values += U8(hp2.Value);
  EXPECT_EQ(values, "Ãé 中");
}

TEST(HtmlParser, OnlyTheFirstDeclarationCounts) {
  const std::string doc = "<meta charset=windows-1251><meta charset=windows-1253><p>\xC0</p>";
  // The expected letter is the Cyrillic U+0410, which byte C0 means in windows-1251, not the Latin
  // A it looks like. The second page would give a Greek letter.
  EXPECT_EQ(DocumentDump(doc, true), "#root(meta[charset=windows-1251] meta[charset=windows-1253] p('А'))");
}

TEST(HtmlParser, UnknownCodePagesAreIgnored) {
  EXPECT_EQ(DocumentDump("<meta charset=windows-9999><p>\xE9</p>", true),
            "#root(meta[charset=windows-9999] p('é'))");
}

TEST(HtmlParser, IgnoreMetaEncoding) {
  THtmlParser hp(rtl::AnsiToString("<meta charset=windows-1251><p>\xC0"), false);
  // Has to be set before the first item, because the declaration acts when its tag is read. Byte
  // C0 then keeps its Latin-1 meaning.
  hp.IgnoreMetaEncoding = true;
  std::string v;
  while (hp.NextItem()) v += U8(hp.Value);
  EXPECT_EQ(v, "À");
  EXPECT_EQ(hp.Encoding, qv::heDefault);
}

TEST(HtmlParser, RepeatCurrentDeliversTheItemAgain) {
  THtmlParser hp(u"<a>x", false);
  ASSERT_TRUE(hp.NextItem());
  // The flag works once: the next call returns the same tag again, and the one after it moves on
  // to the text.
  hp.RepeatCurrent = true;
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Tag, u"a");
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Value, u"x");
  EXPECT_FALSE(hp.NextItem());
}

TEST(HtmlParser, HostileTextsEndCleanly) {
  const char* texts[] = {"<", "<<<<", "</", "</>", "<!--", "<!-- unterminated", "<![CDATA[", "<?", "<a b='",
                         "<a b=\"x", "<a =x>", "<a b=c=d e>", "&#99999999999;", "&", "<script>", "<style",
                         "<p \xFF\xFE>", "\xC3\x28<p>"};
  for (const char* t : texts) {
    THtmlParser hp(rtl::AnsiToString(t), false);
    // The limit turns a parser that never reaches the end into a failed check instead of a hanging
    // test.
    int n = 0;
    while (hp.NextItem() && n < 100) ++n;
    EXPECT_LT(n, 100) << t;
  }
}

TEST(HtmlParser, CorpusDeclarationMatchesDetection) {
  auto path = qvtest::CorpusFile("html/arabic_newspapers.html");
  if (!path) GTEST_SKIP() << "QV_CORPUS html/arabic_newspapers.html not available";
  qv::TBytes bytes = qvtest::ReadBytes(*path);
  int32_t cp = 0;
  // No Unicode encoding is recognised, so the declared page comes back in cp and must agree with
  // the direct scan for a meta tag.
  EXPECT_EQ(THtmlParser::GetBufferEncoding(bytes.data(), bytes.size(), cp), qv::heDefault);
  EXPECT_EQ(cp, 1256);
  EXPECT_EQ(THtmlParser::GetMetaCharsetCodepage(bytes.data(), int32_t(bytes.size())), 1256);
}

}  // namespace
