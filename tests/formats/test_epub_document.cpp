/*
 * Builds small EPUB packages as zip archives in memory, runs them through TEPUBDocument and
 * compares the HTML, plain text, style sheets, pictures and metadata that come out. Load sets the
 * options and then hands over the bytes; Body and StyleBlock cut the same GetHTML result at the
 * docbody div, so one sees the chapters and the other the style block before them. The path
 * helpers are tested directly, without an archive. The last test converts the books of a corpus
 * through the engine and is skipped when there are none.
 */
#include "formats/ebook/epub_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "book_test_support.h"
#include "formats/ebook/package_paths.h"
#include "formats/engine.h"
#include "foundation/checksums.h"
#include "foundation/fast_string.h"

namespace qv {
namespace {

using qvtest::Chapter;
using qvtest::Container;
using qvtest::Item;
using qvtest::ItemRef;
using qvtest::PackageDocument;

// Goes by the string's length, not by a terminator, so zip and font data with zero bytes in it
// arrive whole.
TBytes Bytes(const std::string& S) { return TBytes(S.begin(), S.end()); }
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// TextOnly and EmbedImages are set between construction and LoadFromBytes. The prefix "img:" shows
// up in the HTML only when EmbedImages is false, which lets a test tell a linked picture from an
// embedded one.
std::unique_ptr<TEPUBDocument> Load(const std::vector<qvtest::TZipEntryDesc>& Entries, bool TextOnly = false,
                                    bool EmbedImages = true) {
  auto d = std::make_unique<TEPUBDocument>();
  if (TextOnly) d->SetTextOnly(true);
  d->FEmbedImages = EmbedImages;
  d->FImageURLPrefix = u"img:";
  d->LoadFromBytes(Bytes(qvtest::MakeZip(Entries)));
  return d;
}

// The HTML of the chapters, between the style block and the end of the docbody block.
std::string Body(TEPUBDocument& D) {
  const std::string html = U8(D.GetHTML());
  const size_t at = html.find("<div class=\"part docbody\">");
  // Without the marker at is npos, and substr(npos) would throw; the empty string makes the
  // caller's comparison fail with a readable message instead.
  return at == std::string::npos ? std::string() : html.substr(at);
}

// A file that cannot be opened gives an empty string and no error, so callers have to check the
// size.
std::string ReadFixture(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each href is taken relative to Folder, without its fragment and with percent escapes decoded.
// Decoding comes before the dot segments are applied: "%2e%2e/%2e%2e/x.png" in "OEBPS/" counts as
// "../../x.png" and ends at "x.png". Steps above the root are dropped, and a leading slash starts
// from the root. An href with a scheme, or with a fragment alone, names no entry and gives the
// empty string.
TEST(EPUBPaths, HrefsResolveInsideThePackage) {
  struct {
    const char16_t *Folder, *Href, *Name;
  } cases[] = {
      {u"OEBPS/text/", u"../images/a.png", u"OEBPS/images/a.png"},
      {u"OEBPS/", u"text/c1.xhtml#part2", u"OEBPS/text/c1.xhtml"},
      {u"", u"./a%20b.png", u"a b.png"},
      {u"OEBPS/", u"../../../../etc/passwd", u"etc/passwd"},
      {u"OEBPS/", u"%2e%2e/%2e%2e/x.png", u"x.png"},
      {u"OEBPS/text/", u"/images/a.png", u"images/a.png"},
      {u"OEBPS/", u"http://example.com/a.png", u""},
      {u"OEBPS/", u"data:image/png;base64,AA==", u""},
      {u"OEBPS/", u"#note", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Href));
    EXPECT_EQ(ResolvePackageHref(c.Folder, c.Href), String(c.Name));
  }
  // The trailing slash is kept so that an href can be put straight behind the folder; a document
  // at the root has the empty folder, the same form the table above passes in.
  EXPECT_EQ(PackageFolder(u"OEBPS/book/content.opf"), u"OEBPS/book/");
  EXPECT_EQ(PackageFolder(u"content.opf"), u"");
}

// Where the package document lies decides the folder of its hrefs; names are found in any case.
TEST(EPUBDocument, PackageDocumentFolders) {
  // In "other letter case" the container entry, the rootfile path and the item's href all differ
  // in case from the names looked for, so each of the three lookups has to ignore case. "no
  // container" leaves only the entry's own name to find the package document by.
  struct {
    const char* Name;
    std::vector<qvtest::TZipEntryDesc> Entries;
  } cases[] = {
      {"in a folder",
       {{"META-INF/container.xml", Container("OEBPS/content.opf")},
        {"OEBPS/content.opf", PackageDocument(Item("c1", "text/c1.xhtml"), ItemRef("c1"))},
        {"OEBPS/text/c1.xhtml", Chapter("<p>Hello</p>"), true}}},
      {"at the root",
       {{"META-INF/container.xml", Container("content.opf")},
        {"content.opf", PackageDocument(Item("c1", "c1.xhtml"), ItemRef("c1"))},
        {"c1.xhtml", Chapter("<p>Hello</p>")}}},
      // Mended: the folder of the package document is the whole path up to its last "/".
      {"two folders deep",
       {{"META-INF/container.xml", Container("OEBPS/book/content.opf")},
        {"OEBPS/book/content.opf", PackageDocument(Item("c1", "c1.xhtml"), ItemRef("c1"))},
        {"OEBPS/book/c1.xhtml", Chapter("<p>Hello</p>")}}},
      {"other letter case",
       {{"meta-inf/CONTAINER.XML", Container("oebps/Content.OPF")},
        {"OEBPS/content.opf", PackageDocument(Item("c1", "Text/C1.xhtml"), ItemRef("c1"))},
        {"OEBPS/text/c1.XHTML", Chapter("<p>Hello</p>")}}},
      {"no container",
       {{"OEBPS/content.opf", PackageDocument(Item("c1", "c1.xhtml"), ItemRef("c1"))},
        {"OEBPS/c1.xhtml", Chapter("<p>Hello</p>")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto d = Load(c.Entries);
    // The comparison is exact, so it also pins the paragraph with a non-breaking space that
    // follows a chapter in the output; the cases themselves do not write it.
    EXPECT_EQ(Body(*d), "<div class=\"part docbody\"><p>Hello</p><p>&nbsp;</p></div>");
    // No case passes metadata, so this title is the one PackageDocument puts in by default.
    EXPECT_EQ(d->FTitle, u"T");
    EXPECT_FALSE(d->FixedLayout());
  }
}

TEST(EPUBDocument, BrokenPackagesGiveAnEmptyBody) {
  // None of these packages may throw while loading. The whole HTML is compared, so not even a
  // style block or an empty docbody div may be left. In the last case the chapter is in the
  // manifest and in the archive, but nothing puts it into the reading order.
  struct {
    const char* Name;
    std::vector<qvtest::TZipEntryDesc> Entries;
  } cases[] = {
      {"rootfile missing", {{"META-INF/container.xml", "<container><rootfiles/></container>"}}},
      {"package document missing", {{"META-INF/container.xml", Container("OEBPS/nothing.opf")}}},
      {"no spine",
       {{"OEBPS/content.opf", "<package><manifest>" + Item("c1", "c1.xhtml") + "</manifest></package>"},
        {"OEBPS/c1.xhtml", Chapter("<p>Hello</p>")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto d = Load(c.Entries);
    EXPECT_EQ(d->GetHTML(), u"");
  }
}

// Unknown idrefs, non-HTML items and chapters without a body add nothing; the others follow the
// reading order, not the manifest's.
TEST(EPUBDocument, ReadingOrder) {
  // The manifest lists a before b and the spine names b before a, so the result shows which order
  // was followed. "ghost" is in no manifest, "pic" is a PNG, and the file of "nobody" has an svg
  // element as its root.
  const std::string items = Item("a", "a.xhtml") + Item("b", "b.xhtml") + Item("pic", "p.png", "image/png") +
                            Item("nobody", "n.xhtml");
  auto d = Load({{"OEBPS/content.opf",
                  PackageDocument(items, ItemRef("b") + ItemRef("ghost") + ItemRef("pic") + ItemRef("nobody") +
                                             ItemRef("a"))},
                 {"OEBPS/a.xhtml", Chapter("<p>A</p>")},
                 {"OEBPS/b.xhtml", Chapter("<p>B</p>")},
                 {"OEBPS/n.xhtml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
                 {"OEBPS/p.png", "PNG"}});
  const std::string body = Body(*d);
  // B's output, A's output and the closing div must touch. Anything added for the three skipped
  // entries, which stand between b and a in the spine, would break the match.
  EXPECT_NE(body.find("<p>B</p><p>&nbsp;</p><p>A</p><p>&nbsp;</p></div>"), std::string::npos) << body;
}

TEST(EPUBDocument, ChapterPictures) {
  // The chapter lies in OEBPS/text/, so "../images/p.png" leads to OEBPS/images/p.png. The same
  // picture is named once by an img and once by an svg image, whose address sits in xlink:href and
  // has to be rewritten as well.
  const std::string chapter =
      Chapter("<img src=\"../images/p.png\"/><img src=\"../images/missing.png\"/><img src=\"../../../../p.png\"/>"
              "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"../images/p.png\"/></svg>");
  const std::vector<qvtest::TZipEntryDesc> entries = {
      {"OEBPS/content.opf", PackageDocument(Item("c", "text/c.xhtml"), ItemRef("c"))},
      {"OEBPS/text/c.xhtml", chapter},
      {"OEBPS/images/p.png", "PNGDATA"},
  };
  {
    // Mended: "../" is applied against the chapter's folder; a missing picture stays as written.
    auto d = Load(entries);
    const std::string body = Body(*d);
    // The data URL says image/bitmap although the entry is named .png. "PNGDATA" is no real
    // picture, so its bytes must be passed on as they are, without being decoded.
    const std::string data = "data:image/bitmap;base64," + U8(EncodeBase64(Bytes("PNGDATA")));
    EXPECT_NE(body.find("<img src=\"" + data + "\""), std::string::npos) << body;
    EXPECT_NE(body.find("xlink:href=\"" + data + "\""), std::string::npos) << body;
    EXPECT_NE(body.find("src=\"../images/missing.png\""), std::string::npos) << body;
    // Climbing above the package root stays at the root, where there is no such picture.
    EXPECT_NE(body.find("src=\"../../../../p.png\""), std::string::npos) << body;
  }
  {
    // With embedding off, the address is the prefix and the picture's name relative to the package
    // document's folder, not to the chapter's: "../images/p.png" in OEBPS/text/ becomes
    // "img:images/p.png". GetImage takes that same name without the prefix, so the two must stay
    // in step.
    auto d = Load(entries, false, false);
    const std::string body = Body(*d);
    EXPECT_NE(body.find("src=\"img:images/p.png\""), std::string::npos) << body;
    EXPECT_NE(body.find("loading=\"lazy\""), std::string::npos) << body;
    EXPECT_EQ(d->GetImage(u"images/p.png"), Bytes("PNGDATA"));
    EXPECT_EQ(d->GetImage(u"images/missing.png"), TBytes());
    // If the climbing parts were merely dropped and the rest looked up in OEBPS/, this would hand
    // out the package document. Like a missing picture, the name gives empty bytes and no
    // exception.
    EXPECT_EQ(d->GetImage(u"../../content.opf"), TBytes());
  }
}

// Chapters are foreign markup: what could run or reach out is removed.
TEST(EPUBDocument, ChaptersAreConfined) {
  // One chapter holds an event attribute, a script, a frame and a javascript link, next to an
  // ordinary link that has to survive.
  auto d = Load({{"OEBPS/content.opf", PackageDocument(Item("c", "c.xhtml"), ItemRef("c"))},
                 {"OEBPS/c.xhtml", Chapter("<p onclick=\"steal()\">x</p><script>alert(1)</script>"
                                           "<iframe src=\"http://x\"></iframe><a href=\"javascript:bad()\">l</a>"
                                           "<a href=\"c.xhtml#n\">n</a>")}});
  const std::string body = Body(*d);
  // "alert" stands only in the script's text, so its absence shows that the content goes together
  // with the element and not just the tags around it.
  for (const char* gone : {"onclick", "<script", "alert", "<iframe", "javascript"})
    EXPECT_EQ(body.find(gone), std::string::npos) << gone << " in " << body;
  EXPECT_NE(body.find("href=\"c.xhtml#n\""), std::string::npos) << body;
}

// Unlike Body, this returns the whole HTML when the marker is missing, since substr(0, npos) runs
// to the end.
std::string StyleBlock(TEPUBDocument& D) {
  const std::string html = U8(D.GetHTML());
  return html.substr(0, html.find("<div class=\"part docbody\">"));
}

TEST(EPUBDocument, StyleSheetsAreRewrittenSafely) {
  // HTML ends a style element at the first closing style tag, even inside a quoted CSS string.
  // Copied as it stands, this font name would close the block early and turn the rest into live
  // markup.
  const std::string css = "p { color: red; font-family: \"</style><script>x()</script>\" }";
  auto d = Load({{"OEBPS/content.opf",
                  PackageDocument(Item("c", "c.xhtml") + Item("s", "css/s.css", "text/css"), ItemRef("c"))},
                 {"OEBPS/c.xhtml", Chapter("<p>x</p>")},
                 {"OEBPS/css/s.css", css}});
  // The block ends right before the docbody div, so its closing tag is the last eight characters;
  // the check against size - 8 relies on that.
  const std::string style = StyleBlock(*d);
  // rfind with position 0 is a test for a prefix: the fixed docbody rule comes first and the
  // book's own sheet after it.
  EXPECT_EQ(style.rfind("<style> .docbody {margin: 10px 20px}", 0), 0u) << style;
  // The sheet says "color: red" with a space. The form without it shows that the CSS was parsed
  // and written anew, not copied.
  EXPECT_NE(style.find("color:red"), std::string::npos) << style;
  // The one "</style" is the block's own end.
  EXPECT_EQ(style.find("</style"), style.size() - 8) << style;
  EXPECT_EQ(style.find("<script"), std::string::npos) << style;
}

TEST(EPUBDocument, FontFacesBecomeWOFF) {
  const std::string ttf = ReadFixture(std::string(QV_SOURCE_DIR) + "/tests/canvas/fixtures/fmx/qvtestmono.ttf");
  // Stops here when the fixture is missing, before an empty font could make the later checks fail
  // for an unclear reason.
  ASSERT_GT(ttf.size(), 1000u);
  // Mended: the font's URL is resolved against the style sheet's own folder.
  const std::string css =
      "@font-face { font-family: Mono; src: url(../fonts/mono.ttf) format('truetype') }"
      "@font-face { font-family: Bad; src: url(../fonts/bad.ttf) }"
      "@font-face { font-family: Gone; src: url(../fonts/gone.ttf) }";
  // The sheet lies in OEBPS/styles/, so "../fonts/mono.ttf" means OEBPS/fonts/mono.ttf. The fonts
  // are not in the manifest, so they have to be found by their names in the archive. bad.ttf
  // exists but is no font, and gone.ttf does not exist.
  auto d = Load({{"OEBPS/content.opf",
                  PackageDocument(Item("c", "c.xhtml") + Item("s", "styles/s.css", "text/css"), ItemRef("c"))},
                 {"OEBPS/c.xhtml", Chapter("<p>x</p>")},
                 {"OEBPS/styles/s.css", css},
                 {"OEBPS/fonts/mono.ttf", ttf},
                 {"OEBPS/fonts/bad.ttf", "not a font at all"}});
  const std::string style = StyleBlock(*d);
  const std::string marker = "data:font/woff;base64,";
  const size_t at = style.find(marker);
  ASSERT_NE(at, std::string::npos) << style.substr(0, 300);
  // Base64 uses neither quotes nor parentheses, so the first of them after the marker ends the
  // data whichever way the URL is quoted.
  const size_t end = style.find_first_of("')\"", at);
  const TBytes woff = DecodeBase64(rtl::UTF8ToUTF16(style.substr(at + marker.size(), end - at - marker.size())));
  // Has to be an ASSERT: the next check reads the first four bytes, the signature every WOFF file
  // starts with.
  ASSERT_GT(woff.size(), 44u);
  EXPECT_EQ(std::string(woff.begin(), woff.begin() + 4), "wOFF");
  // Both searches begin behind the data, as the "font/woff" in the marker would otherwise satisfy
  // the second one. The source said truetype, so the format has to change along with the font.
  EXPECT_NE(style.find("format(", end), std::string::npos);
  EXPECT_NE(style.find("woff", end), std::string::npos);
  // Fonts that do not load, and fonts the package lacks, are left as they are.
  EXPECT_NE(style.find("url('../fonts/bad.ttf')"), std::string::npos) << style.substr(style.size() - 300);
  // The source has no quotes round this address; they come from the sheet being written anew, even
  // where the address itself is kept.
  EXPECT_NE(style.find("url('../fonts/gone.ttf')"), std::string::npos);

  // Without embedded fonts the sources stay.
  auto plain = std::make_unique<TEPUBDocument>();
  // Load has no parameter for this field, so the document is built by hand, again with the option
  // set before the bytes are loaded.
  plain->FEmbedFonts = false;
  plain->LoadFromBytes(Bytes(qvtest::MakeZip(
      {{"OEBPS/content.opf", PackageDocument(Item("s", "styles/s.css", "text/css"), "")},
       {"OEBPS/styles/s.css", css},
       {"OEBPS/fonts/mono.ttf", ttf}})));
  // The spine names no chapter, yet the sheet is in the HTML: it is taken in through the manifest,
  // not through a chapter that links to it.
  EXPECT_NE(U8(plain->GetHTML()).find("url('../fonts/mono.ttf')"), std::string::npos);
}

TEST(EPUBDocument, Metadata) {
  struct {
    const char* Metadata;
  } cases[] = {
      {"<opf:metadata><dc:title>Alice</dc:title><dc:creator>Lewis</dc:creator><dc:creator>Carroll</dc:creator>"
       "</opf:metadata>"},
      // Mended: a metadata element without the prefix is read as well.
      {"<metadata><dc:title>Alice</dc:title><dc:creator>Lewis</dc:creator><dc:creator>Carroll</dc:creator>"
       "</metadata>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Metadata);
    auto d = Load({{"OEBPS/content.opf", PackageDocument("", "", c.Metadata)}});
    EXPECT_EQ(d->FTitle, u"Alice");
    // A space follows each creator, the last one too: "Lewis " and "Carroll " give "Lewis Carroll
    // ". Code that shows the author has to expect the trailing space.
    EXPECT_EQ(d->FAuthor, u"Lewis Carroll ");
  }
}

// The second chapter is written out by hand to go without an XML declaration. Its bytes C3 A4 must
// arrive as the single character U+00E4; a one-byte encoding would make two characters of them.
const std::vector<qvtest::TZipEntryDesc> TwoChapters = {
    {"OEBPS/content.opf", PackageDocument(Item("a", "a.xhtml") + Item("b", "b.xhtml"), ItemRef("a") + ItemRef("b"))},
    {"OEBPS/a.xhtml", Chapter("<p>One</p>")},
    // No declaration: XML text is UTF-8.
    {"OEBPS/b.xhtml", "<html><body><span>Two \xC3\xA4</span></body></html>"},
};

TEST(EPUBDocument, TextOnly) {
  auto d = Load(TwoChapters, true);
  int calls = 0;
  // The callback runs once per chapter, and true means go on. The count is raised inside the
  // condition, which is therefore true on every call.
  const String text = d->AsText([&](TObject*, TFastString&) { return ++calls > 0; });
  EXPECT_EQ(calls, 2);
  const size_t one = text.find(u"One"), two = text.find(u"Two \u00E4");
  ASSERT_NE(one, String::npos);
  ASSERT_NE(two, String::npos);
  // The chapters stand on lines of their own.
  EXPECT_NE(text.substr(one, two - one).find_first_of(u"\r\n"), String::npos);

  auto aborted = Load(TwoChapters, true);
  // Aborting at the first call gives no text at all, not the part converted so far.
  EXPECT_EQ(aborted->AsText([](TObject*, TFastString&) { return false; }), u"");
}

// A spine that names one chapter thousands of times converts it once and stops at the body's
// bound with a note.
TEST(EPUBDocument, BoundedBody) {
  std::string spine;
  // 10000 chapters of over 1000 characters each would make more than ten million, far beyond the
  // bound of 200000 set below.
  for (int i = 0; i < 10000; ++i) spine += ItemRef("c");
  const std::string paragraph = "<p>" + std::string(1000, 'x') + "</p>";
  const int64_t saved = TEPUBDocument::MaxBodyChars;
  // The bound is a static member shared by all documents. It has to stay lowered until both
  // GetHTML and AsText have run, and is put back before the checks so that later tests get the
  // usual value.
  TEPUBDocument::MaxBodyChars = 200000;
  auto d = Load({{"OEBPS/content.opf", PackageDocument(Item("c", "c.xhtml"), spine)},
                 {"OEBPS/c.xhtml", Chapter(paragraph), true}});
  const String html = d->GetHTML();
  auto textDoc = Load({{"OEBPS/content.opf", PackageDocument(Item("c", "c.xhtml"), spine)},
                       {"OEBPS/c.xhtml", Chapter(paragraph), true}},
                      true);
  const String text = textDoc->AsText(nullptr);
  TEPUBDocument::MaxBodyChars = saved;
  EXPECT_LE(int64_t(html.size()), 200000 + 1000);
  // The lower limit keeps a result that gives up early, or holds the chapter only once, from
  // passing. The upper one allows up to 1000 characters beyond the bound.
  EXPECT_GT(html.size(), 150000u);
  EXPECT_NE(html.find(TEPUBDocument::STruncated), String::npos);
  // The note must not cost the closing tag: truncated HTML is still complete markup.
  EXPECT_EQ(html.substr(html.size() - 6), u"</div>");
  EXPECT_LE(int64_t(text.size()), 200000 + 1000);
  EXPECT_NE(text.find(TEPUBDocument::STruncated), String::npos);
}

// Every book of the corpus converts, or fails with one line.
TEST(EPUBCorpus, EveryBookConverts) {
  const auto files = qvtest::CorpusFiles("epub");
  // Ends the test as skipped, so a run without books is not reported as passed.
  if (files.empty()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const String path = rtl::UTF8ToUTF16(f);
    if (f.find("unreadable") != std::string::npos) {
      try {
        ConvertFile(path);
        // Reached only if ConvertFile returns. It records the failure without throwing, so the
        // handler below does not see it and the loop goes on to the next book.
        ADD_FAILURE() << "converted";
      } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
      }
      continue;
    }
    const std::string html = U8(ConvertFile(path));
    EXPECT_EQ(html.rfind("<style> .docbody {margin: 10px 20px}", 0), 0u);
    EXPECT_NE(html.find("<div class=\"part docbody\">"), std::string::npos);
    EXPECT_FALSE(ConvertFileToText(path).empty());
  }
  // Title and chapters of a real book.
  const std::string alice = U8(ConvertFile(rtl::UTF8ToUTF16(qvtest::Corpus() + "/epub/alice.epub")));
  EXPECT_NE(alice.find("Down The Rabbit-Hole"), std::string::npos);
  // The loop looks only at the frame of the HTML and at whether there is text. This book shows
  // that a chapter heading and an embedded picture get through as well.
  EXPECT_NE(alice.find("data:image/bitmap;base64,"), std::string::npos);
}

}  // namespace
}  // namespace qv
