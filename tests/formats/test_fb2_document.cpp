/*
 * Feeds FictionBook XML built in memory to TFB2Document and compares its HTML, mostly character
 * for character, along with its CSS, plain text and pictures. Book wraps the given bodies in a
 * fixed frame, and Load sets the options and then parses the bytes. AsHTML gives only the bodies,
 * while the style sheets come separately from GetCSS. The last test sends the books of a corpus
 * through the engine, which puts both parts together.
 */
#include "formats/ebook/fb2_document.h"

#include <gtest/gtest.h>

#include "book_test_support.h"
#include "formats/engine.h"
#include "foundation/checksums.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Rest goes behind the bodies, where the tests put binaries and style sheets. The prefix l is
// bound to the XLink namespace here, so the bodies can use l:href without declaring it. "Hidden"
// is the book's title in the description and must not turn up in the output.
std::string Book(const std::string& Bodies, const std::string& Rest = "",
                 const std::string& Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>") {
  return Declaration +
         "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
         "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info><book-title>Hidden</book-title>"
         "</title-info></description>" +
         Bodies + Rest + "</FictionBook>";
}

// The string is taken as raw bytes, so text in a single-byte encoding reaches the parser
// untouched. A malformed book throws from here, before there is a document to ask.
std::unique_ptr<TFB2Document> Load(const std::string& Bytes, bool TextOnly = false, bool EmbedImages = true) {
  auto d = std::make_unique<TFB2Document>();
  if (TextOnly) d->SetTextOnly(true);
  d->FEmbedImages = EmbedImages;
  d->FImageURLPrefix = u"img:";
  d->LoadFromBytes(TBytes(Bytes.begin(), Bytes.end()));
  return d;
}

std::string Body(TFB2Document& D) { return U8(D.AsHTML()); }

TEST(FB2Document, DeclaredEncodings) {
  // "Привет" in windows-1251.
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  // The same six letters take six bytes in windows-1251 and twelve in UTF-8. The output is checked
  // as UTF-8 in each case, whatever the book declared.
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  struct {
    const char* Declaration;
    std::string Text;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", cp1251},
      // Mended: the single-quoted form is read too.
      {"<?xml version='1.0' encoding='windows-1251'?>", cp1251},
      {"<?xml version=\"1.0\"?>", utf8},
      {"", utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Declaration);
    // Everything else in the book is ASCII, which both encodings write alike, so only this word
    // depends on the declaration.
    auto d = Load(Book("<body><p>" + c.Text + "</p></body>", "", c.Declaration));
    EXPECT_EQ(Body(*d), "<div class=\"docbody part\"><p>" + utf8 + "</p></div>");
  }
}

TEST(FB2Document, ElementTranslation) {
  // An element without a meaning in HTML becomes a div directly in the body and a span inside a
  // paragraph, and its text is kept. Attributes are not carried over wholesale: type on the note
  // link and data on the object are gone. A link keeps its address only if it starts with "#";
  // otherwise a bare a element remains round the text. Entities are decoded on reading, so a quote
  // in an id must be escaped again or it would end the attribute.
  struct {
    const char *FB2, *HTML;
  } cases[] = {
      {"<p>Some <emphasis>stress</emphasis> here</p>", "<p>Some <em>stress</em> here</p>"},
      {"<empty-line/><p/>", "<br/><p/>"},
      {"<cite><p>q</p><text-author>A</text-author></cite>",
       "<blockquote type=\"cite\"><p>q</p><p style=\"font-style:italic\">A</p></blockquote>"},
      {"<epigraph><p>e</p></epigraph>", "<blockquote><p>e</p></blockquote>"},
      {"<title><p>T</p></title>", "<div class=\"title\"><p>T</p></div>"},
      {"<poem><stanza><v>line</v></stanza></poem>", "<poem><p><v>line</v></p></poem>"},
      {"<p>a &lt;b&gt; &amp; c</p>", "<p>a &lt;b&gt; &amp; c</p>"},
      // Elements without an HTML meaning of their own are plain blocks or spans.
      {"<script>alert(1)</script><p>x<iframe>y</iframe></p>", "<div>alert(1)</div><p>x<span>y</span></p>"},
      {"<object data=\"x\"/>", "<div/>"},
      // Mended: ids and links inside the book stay; other links have no target.
      {"<section id=\"s1\"><p>x<a l:href=\"#n1\" type=\"note\">1</a><a l:href=\"http://x\">w</a></p></section>",
       "<section id=\"s1\"><p>x<a href=\"#n1\">1</a><a>w</a></p></section>"},
      {"<p id=\"a&quot;b\">x</p>", "<p id=\"a&quot;b\">x</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FB2);
    auto d = Load(Book(std::string("<body>") + c.FB2 + "</body>"));
    // Comparing the whole body rather than searching in it also catches stray attributes, spaces
    // or wrappers.
    EXPECT_EQ(Body(*d), std::string("<div class=\"docbody part\">") + c.HTML + "</div>");
  }
}

TEST(FB2Document, NotesFollowTheText) {
  // Each body gets a docbody div of its own, in the order of the book. The link works only because
  // both its "#n1" and the id of the section in the second body are kept.
  auto d = Load(Book("<body><p>x<a l:href=\"#n1\">1</a></p></body><body name=\"notes\"><title><p>Notes</p></title>"
                     "<section id=\"n1\"><p>The note</p></section></body>"));
  EXPECT_EQ(Body(*d),
            "<div class=\"docbody part\"><p>x<a href=\"#n1\">1</a></p></div><div class=\"docbody part\"><div "
            "class=\"title\"><p>Notes</p></div><section id=\"n1\"><p>The note</p></section></div>");
}

TEST(FB2Document, Pictures) {
  // The first two pictures use different prefixes for the same namespace, so the attribute must be
  // recognised by more than the prefix l. The third refers to a binary that does not exist, and
  // the second binary declares a type that is no picture.
  const std::string book =
      Book("<body><image l:href=\"#pic.png\"/><image xlink:href=\"#cover\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\"/><image l:href=\"#none\"/></body>",
           "<binary id=\"pic.png\" content-type=\"image/png\">UE5H</binary>"
           "<binary id=\"cover\" content-type=\"text/html\">SlBH</binary>");
  {
    // When embedding, a picture that is not found leaves an img without src.
    auto d = Load(book);
    // Mended: the binary's own picture type; anything else is taken for JPEG.
    EXPECT_EQ(Body(*d),
              "<div class=\"docbody part\"><img src=\"data:image/png;base64,UE5H\"/><img "
              "src=\"data:image/jpeg;base64,SlBH\"/><img/></div>");
    EXPECT_EQ(d->GetImage(u"pic.png"), TBytes({'P', 'N', 'G'}));
    EXPECT_EQ(d->GetImage(u"none"), TBytes());
  }
  {
    // Without embedding, the address is made from the reference alone, so the missing picture gets
    // one too: "#none" becomes "img:none". Whoever serves these addresses has to cope with the
    // empty bytes GetImage returns for it.
    auto d = Load(book, false, false);
    EXPECT_EQ(Body(*d),
              "<div class=\"docbody part\"><img src=\"img:pic.png\"/><img src=\"img:cover\"/><img "
              "src=\"img:none\"/></div>");
  }
  {
    auto d = std::make_unique<TFB2Document>();
    // With graphics off, the img elements stay but lose their src, even where the binary exists.
    // The document is built by hand because Load has no parameter for this switch.
    d->SetDrawGraphics(false);
    const std::string b = book;
    d->LoadFromBytes(TBytes(b.begin(), b.end()));
    EXPECT_EQ(Body(*d), "<div class=\"docbody part\"><img/><img/><img/></div>");
  }
}

TEST(FB2Document, StyleSheets) {
  // The XML parser turns the entities into a real closing style tag inside a CSS string, so the
  // checks below concern the decoded text, not the escaped form written here.
  auto d = Load(Book("<body><p>x</p></body>",
                     "<stylesheet type=\"text/css\">p { color: red } "
                     "q { font-family: \"&lt;/style&gt;&lt;script&gt;x()&lt;/script&gt;\" }</stylesheet>"));
  const std::string css = U8(d->GetCSS());
  const std::string fixed =
      ".docbody {font-family:Garamond;font-size:12pt;max-width:210mm;padding:16px}.docbody img {display:block; "
      "margin:10px}div.title {font-size:18pt;}";
  EXPECT_EQ(css.rfind(fixed, 0), 0u);
  // The search starts behind the fixed rules, so the match has to come from the book's own sheet,
  // which follows them.
  EXPECT_NE(css.find("color:red", fixed.size()), std::string::npos) << css;
  EXPECT_EQ(css.find("</style"), std::string::npos) << css;
  EXPECT_EQ(css.find("<script"), std::string::npos) << css;
  EXPECT_EQ(Body(*d), "<div class=\"docbody part\"><p>x</p></div>");
}

TEST(FB2Document, TextOnly) {
  // Each word looked for below stands for one source: "Hidden" for the description, "color" for
  // the style sheet, "QUJD" for the binary's data and "After" for a body that comes behind a
  // binary.
  auto d = Load(Book("<body><section><p>One <emphasis>two</emphasis> three</p><p>Four</p></section></body>",
                     "<stylesheet>p {color:red}</stylesheet><binary id=\"b\">QUJD</binary><body><p>After</p></body>"),
                true);
  const std::string text = U8(d->AsText(nullptr));
  // Inline markup leaves the line whole, while the end of a paragraph writes CR LF.
  EXPECT_NE(text.find("One two three\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Four\r\n"), std::string::npos) << text;
  // Mended: the description is no more part of the text than of the document. Style sheets and
  // everything from the first binary on are not text either.
  for (const char* gone : {"Hidden", "color", "QUJD", "After"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

TEST(FB2Document, BrokenBooks) {
  // No body: an empty body. Malformed XML: the parser's error.
  EXPECT_EQ(Body(*Load(Book(""))), "");
  // The end tag does not match the open strong element. The error appears on loading, since
  // nothing here asks for the HTML.
  EXPECT_THROW(Load(Book("<body><p><strong>x</emphasis></p></body>")), rtl::Exception);
}

// Nesting within the markup reader's bound converts; beyond it the reader refuses the book.
TEST(FB2Document, DeepNesting) {
  auto nested = [](int Depth) {
    std::string open, close;
    for (int i = 0; i < Depth; ++i) {
      open += "<section>";
      close += "</section>";
    }
    return Book("<body>" + open + "<p>deep</p>" + close + "</body>");
  };
  // FictionBook, body and p add three levels to the sections, so the deepest element lies five
  // below the bound here. In the second call the sections alone already exceed it.
  const std::string html = Body(*Load(nested(MaxXMLNestingLevel - 8)));
  EXPECT_NE(html.find("<p>deep</p>"), std::string::npos);
  EXPECT_THROW(Load(nested(MaxXMLNestingLevel + 8)), rtl::Exception);
}

TEST(FB2Corpus, EveryBookConverts) {
  const auto files = qvtest::CorpusFiles("fb2");
  if (files.empty()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const String path = rtl::UTF8ToUTF16(f);
    try {
      // A book that throws lands in the handler, where its path must contain "Invalid". Failed
      // expectations do not throw, so they are reported for the book at hand and the loop goes on.
      const std::string html = U8(ConvertFile(path));
      EXPECT_EQ(html.rfind("<style>.docbody {font-family:Garamond", 0), 0u);
      EXPECT_NE(html.find("<div class=\"docbody part\">"), std::string::npos);
      EXPECT_EQ(html.find("<script"), std::string::npos);
    } catch (const rtl::Exception& e) {
      // Only the malformed test book may fail, with one line.
      EXPECT_NE(f.find("Invalid"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
  // The loop converts to HTML only; this takes the text path for one book. The Cyrillic word is
  // searched for as UTF-8 bytes because U8 has already converted the result.
  const std::string trial = U8(ConvertFileToText(rtl::UTF8ToUTF16(qvtest::Corpus() + "/fb2/churchill_trial.fb2")));
  // "Черчилль"
  EXPECT_NE(trial.find("\xD0\xA7\xD0\xB5\xD1\x80\xD1\x87\xD0\xB8\xD0\xBB\xD0\xBB\xD1\x8C"), std::string::npos);
}

}  // namespace
}  // namespace qv
