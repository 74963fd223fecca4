// Help pages as documents: the help system's own files (#SYSTEM, #WINDOWS, #STRINGS, the
// sitemap contents), the start page, and a page converted with its style sheets inlined, its
// pictures embedded, its scripts and active content gone and its links rewritten and confined;
// the help system's view of the corpus files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chm_fixture.h"
#include "formats/help/chm_container.h"
#include "formats/help/chm_document.h"
#include "rtl/base64.h"
#include "rtl/stream.h"

using namespace qv;
using chmfix::B;
using chmfix::Bytes;
using chmfix::TChmBuilder;

namespace {

std::unique_ptr<TCHMDocument> Open(const Bytes& file) {
  return std::make_unique<TCHMDocument>(std::make_unique<rtl::TBytesStream>(file));
}

// #SYSTEM: a version, then records of a code, a length and the data.
struct TSystem {
  Bytes Data = Bytes{3, 0, 0, 0};
  TSystem& Record(uint16_t Code, const Bytes& D) {
    chmfix::Put16(Data, Data.size(), Code);
    chmfix::Put16(Data, Data.size(), uint32_t(D.size()));
    Data.insert(Data.end(), D.begin(), D.end());
    return *this;
  }
  TSystem& Text(uint16_t Code, const std::string& S) { return Record(Code, B(S + std::string(1, '\0'))); }
};

// #WINDOWS entries of Size bytes with the title, contents, index and default file offsets into
// #STRINGS.
Bytes Windows(uint32_t Size, const std::vector<std::vector<uint32_t>>& Offsets) {
  Bytes w;
  chmfix::Put32(w, 0, uint32_t(Offsets.size()));
  chmfix::Put32(w, 4, Size);
  for (const auto& o : Offsets) {
    const size_t at = w.size();
    w.resize(at + Size, 0);
    const uint32_t fields[] = {20, 96, 100, 104};
    for (size_t k = 0; k < o.size() && k < 4; ++k) chmfix::Put32(w, at + fields[k], o[k]);
  }
  return w;
}

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

const char* const Sitemap =
    "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"Window Styles\" value=\"0x800025\"></OBJECT>\n"
    "<UL>\n"
    "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Intro\"><param name=\"Local\" value=\"Intro.htm\">"
    "</OBJECT>\n"
    "<UL>\n"
    "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Setup\"><param name=\"Local\" "
    "value=\"html/Setup.htm\"></OBJECT>\n"
    "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"No page\"></OBJECT>\n"
    "</UL>\n"
    "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Last\"><param name=\"Local\" value=\"last.htm\">"
    "</OBJECT>\n"
    "</UL></BODY></HTML>";

TEST(CHMPages, SystemWindowsAndSitemapAreRead) {
  TChmBuilder b;
  const std::string strings = std::string(1, '\0') + "Help Title" + '\0' + "from-windows.hhc" + '\0' + "index.hhk" +
                              '\0' + "start.htm" + '\0';
  b.Plain = {{"/#SYSTEM", TSystem().Text(0, "toc.hhc").Record(4, Bytes{0x19, 0x04, 0, 0}).Text(2, "Intro.htm").Data},
             {"/#WINDOWS", Windows(196, {{1, 12, 29, 39}})},
             {"/#STRINGS", B(strings)}};
  b.Compressed = {{"/toc.hhc", B(Sitemap)}, {"/intro.htm", B("<p>i</p>")}};
  auto doc = Open(b.Build());
  doc->LoadDirectory();
  // The contents file of #SYSTEM comes first; #WINDOWS fills only what is still empty.
  EXPECT_EQ(doc->ContentsFile(), u"toc.hhc");
  EXPECT_EQ(doc->Title(), u"Help Title");
  EXPECT_EQ(doc->IndexFile(), u"index.hhk");
  EXPECT_EQ(doc->WindowsDefaultFile(), u"start.htm");
  EXPECT_EQ(doc->DefaultTopic(), u"Intro.htm");
  EXPECT_EQ(doc->LanguageId(), 0x0419u);
  EXPECT_EQ(doc->CodePage(), 1251u);
  // Unclosed items and parameters; keys from the titles of the levels above, lower-cased.
  const auto& toc = doc->TableOfContents();
  ASSERT_EQ(toc.size(), 3u);
  ASSERT_EQ(doc->TOCItems().size(), 3u);
  const auto item = [&](const String& key) { return doc->TOCItems()[toc.at(key)]; };
  EXPECT_EQ(item(u".intro").Local, u"intro.htm");
  EXPECT_EQ(item(u".intro.setup").Local, u"html/setup.htm");
  EXPECT_EQ(item(u".last").Name, u"last");
  EXPECT_EQ(doc->FirstTopic(), u"intro.htm");
}

TEST(CHMPages, TheCallbackMakesTheKeysAndDeepListsAreBounded) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<UL><LI><OBJECT><param name=\"Name\" value=\"L" + std::to_string(i) + "\">" +
                                        "<param name=\"Local\" value=\"p" + std::to_string(i) + ".htm\"></OBJECT>";
  TChmBuilder b;
  b.Plain = {{"/#SYSTEM", TSystem().Text(0, "/deep.hhc").Data}};
  b.Compressed = {{"/deep.hhc", B(deep)}};
  auto doc = Open(b.Build());
  std::vector<int32_t> levels;
  size_t longest = 0;
  doc->OnTOC = [&](const String& Name, const std::vector<String>& Levels, int32_t Level) {
    levels.push_back(Level);
    longest = std::max(longest, Levels.size());
    EXPECT_EQ(Levels[size_t(Level)], Name);
    return Name;
  };
  doc->LoadDirectory();
  ASSERT_EQ(levels.size(), 200u);
  EXPECT_EQ(levels.front(), 1);
  EXPECT_EQ(levels[63], TCHMDocument::MaxTOCDepth);
  EXPECT_EQ(levels.back(), TCHMDocument::MaxTOCDepth);
  EXPECT_GT(longest, size_t(TCHMDocument::MaxTOCDepth));
  EXPECT_EQ(doc->TableOfContents().size(), 200u);
}

TEST(CHMPages, RecordsAndEntriesPastTheirFileAreNotRead) {
  // #SYSTEM: the contents file, then a record that claims more bytes than follow.
  Bytes system = TSystem().Text(0, "a.hhc").Data;
  chmfix::Put16(system, system.size(), 2);
  chmfix::Put16(system, system.size(), 400);
  system.insert(system.end(), {'x', '.', 'h', 't', 'm'});
  // #WINDOWS: two entries announced, one there; the title past the end of #STRINGS.
  Bytes windows = Windows(196, {{5000, 1, 1, 1}});
  chmfix::Put32(windows, 0, 2);
  // Code 6 names a compiled file whose .hhc is missing: no contents file from it.
  TChmBuilder b;
  b.Plain = {{"/#SYSTEM", system}, {"/#WINDOWS", windows}, {"/#STRINGS", B(std::string(1, '\0') + "w.hhc")}};
  auto doc = Open(b.Build());
  doc->LoadDirectory();
  EXPECT_EQ(doc->ContentsFile(), u"a.hhc");
  EXPECT_EQ(doc->DefaultTopic(), u"");
  EXPECT_EQ(doc->Title(), u"");
  EXPECT_EQ(doc->IndexFile(), u"w.hhc");

  TChmBuilder c;
  c.Plain = {{"/#SYSTEM", TSystem().Text(6, "missing").Text(6, "present").Data}, {"/present.hhc", B(Sitemap)}};
  auto d = Open(c.Build());
  d->LoadDirectory();
  EXPECT_EQ(d->ContentsFile(), u"present.hhc");
  EXPECT_EQ(d->TOCItems().size(), 3u);
}

TEST(CHMPages, TheStartPageIsChosenInOrder) {
  struct TCase {
    Bytes System;
    bool WindowsDefault, Contents;
    const char16_t* Start;
  } cases[] = {
      {TSystem().Text(2, "/Default.htm").Text(0, "toc.hhc").Data, true, true, u"Default.htm"},
      // A default topic the file does not hold gives way to the next.
      {TSystem().Text(2, "gone.htm").Text(0, "toc.hhc").Data, true, true, u"start.htm"},
      {TSystem().Text(0, "toc.hhc").Data, false, true, u"intro.htm"},
      {TSystem().Data, false, false, u"a/first.html"},
  };
  for (const TCase& c : cases) {
    TChmBuilder b;
    b.Plain = {{"/#SYSTEM", c.System}};
    if (c.WindowsDefault) {
      b.Plain.push_back({"/#WINDOWS", Windows(196, {{0, 0, 0, 1}})});
      b.Plain.push_back({"/#STRINGS", B(std::string(1, '\0') + "start.htm#here")});
    }
    b.Compressed = {{"/a/first.html", B("f")}, {"/Default.htm", B("d")}, {"/start.htm", B("s")},
                    {"/intro.htm", B("i")}};
    if (c.Contents) b.Compressed.push_back({"/toc.hhc", B(Sitemap)});
    auto doc = Open(b.Build());
    EXPECT_EQ(doc->StartPage(), c.Start);
  }
  TChmBuilder none;
  none.Plain = {{"/#SYSTEM", TSystem().Data}, {"/notes.txt", B("x")}};
  EXPECT_EQ(Open(none.Build())->StartPage(), u"");
}

TEST(CHMPages, LinksAreRewrittenAndConfined) {
  const String chm = u"/docs/help/main.chm", page = u"html/page.htm";
  struct TCase {
    const char16_t* Href;
    const char16_t* Target;  // empty: no link
  } cases[] = {
      {u"ms-its:other.chm::/folder/page.htm", u"doc?name=/docs/help\\other.chm\\folder\\page.chm"},
      {u"MS-ITS:Other.CHM::\\a\\.\\b.html", u"doc?name=/docs/help\\Other.CHM\\a\\b.chml"},
      {u"ms-its:other.chm", u"doc?name=/docs/help\\other.chm"},
      {u"next.html", u"doc?name=/docs/help/main.chm\\html\\next.chml"},
      {u"../top.htm", u"doc?name=/docs/help/main.chm\\top.chm"},
      {u"/root.htm", u"doc?name=/docs/help/main.chm\\root.chm"},
      {u"img/a.gif#x", u"doc?name=/docs/help/main.chm\\html\\img\\a.gif#x"},
      {u"http://example.org/page.htm", u"http://example.org/page.htm"},
      {u"https://example.org/", u"https://example.org/"},
      {u"mailto:help@example.org", u"mailto:help@example.org"},
      {u"#top", u"#top"},
      // Other help files only beside this one, pages only inside their file.
      {u"ms-its:..\\other.chm::/a.htm", u""},
      {u"ms-its:C:\\help\\other.chm::/a.htm", u""},
      {u"ms-its:/etc/other.chm::/a.htm", u""},
      {u"ms-its:other.txt::/a.htm", u""},
      {u"ms-its:other.chm::/../../a.htm", u""},
      {u"../../../etc/passwd", u""},
      {u"C:\\Windows\\a.htm", u""},
      {u"javascript:alert(1)", u""},
      {u"file:///etc/passwd", u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(U8(CHMLinkTarget(c.Href, chm, page)), U8(c.Target)) << U8(c.Href);
}

// The HTML the container makes of a page of a built help file named /docs/help/main.chm.
String ConvertPage(const Bytes& File, const std::string& Page, bool Text = false) {
  auto doc = Open(File);
  doc->SetFileName(u"/docs/help/main.chm");
  const String name = rtl::UTF8ToUTF16(Page);
  TCHMPageStream page(*doc, name, std::make_unique<rtl::TBytesStream>(doc->ReadFile(name)));
  TCHMConverterInt c;
  return Text ? c.StreamtoText(page, nullptr, nullptr) : c.StreamtoHTML(page, nullptr);
}

TEST(CHMPages, PageGetsItsSheetsPicturesAndLinks) {
  const Bytes picture = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 0xFF};
  const std::string html =
      "<html><head><link REL=\"StyleSheet\" href=\"\\styles/main.css\"><link rel=\"stylesheet\" href=\"none.css\">"
      "<link rel=\"STYLESHEET\" href=\"../evil.css\"></head><body>"
      "<p><img src=\"pics/a.png\"><img src=\"missing.png\"><a href=\"next.htm\">next</a>"
      "<a href=\"ms-its:other.chm::/x.htm\">other</a><a href=\"ms-its:../up.chm::/x.htm\">up</a></p></body></html>";
  TChmBuilder b;
  b.Compressed = {{"/html/page.htm", B(html)},
                  {"/styles/main.css", B("P { Color : Red }")},
                  {"/evil.css", B("p{font-family:\"</style><script>alert(1)</script>\"} a{background:url(</style>)}")},
                  {"/html/pics/a.png", picture}};
  const std::string out = U8(ConvertPage(b.Build(), "html/page.htm"));
  EXPECT_NE(out.find("<style>p"), std::string::npos) << out;
  EXPECT_NE(out.find("Red"), std::string::npos) << out;
  EXPECT_EQ(out.find("main.css"), std::string::npos) << out;
  // A sheet that is not there leaves its element as it was.
  EXPECT_NE(out.find("none.css"), std::string::npos) << out;
  // Inlined sheets are CSS only: nothing in them ends their element.
  EXPECT_EQ(out.find("<script"), std::string::npos) << out;
  size_t ends = 0;
  for (size_t at = out.find("</style"); at != std::string::npos; at = out.find("</style", at + 1)) ++ends;
  EXPECT_EQ(ends, 2u) << out;
  EXPECT_NE(out.find("src=\"data:image/bitmap;base64," + U8(rtl::EncodeBase64(picture)) + "\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("src=\"missing.png\""), std::string::npos) << out;
  EXPECT_NE(out.find("href=\"doc?name=/docs/help/main.chm\\html\\next.chm\""), std::string::npos) << out;
  EXPECT_NE(out.find("href=\"doc?name=/docs/help\\other.chm\\x.chm\""), std::string::npos) << out;
  EXPECT_NE(out.find(">up</a>"), std::string::npos) << out;
  EXPECT_EQ(out.find("up.chm"), std::string::npos) << out;

  // Text only: the words, without sheets and pictures.
  const std::string text = U8(ConvertPage(b.Build(), "html/page.htm", true));
  EXPECT_NE(text.find("next"), std::string::npos) << text;
  EXPECT_EQ(text.find("Red"), std::string::npos) << text;
}

TEST(CHMPages, NoScriptOrActiveContentRemains) {
  const std::string html =
      "<body onload=\"go()\"><script>document.write('x')</script><p onclick=\"steal()\">words</p>"
      "<iframe src=\"http://example.org/\"></iframe><object classid=\"clsid:ADB880A6-D8FF-11CF-9377-00AA003B7A11\">"
      "<param name=\"Command\" value=\"ShortCut\"></object><embed src=\"x.swf\"><form action=\"http://e.org/\">"
      "<input name=\"q\"></form><base href=\"http://example.org/\"><meta http-equiv=\"refresh\" content=\"0;url=x\">"
      "<SCRIPT type=\"text/javascript\">alert(2)</SCRIPT></body>";
  TChmBuilder b;
  b.Compressed = {{"/page.htm", B(html)}};
  const std::string out = U8(ConvertPage(b.Build(), "page.htm"));
  for (const char* gone : {"<script", "<SCRIPT", "alert", "document.write", "onload", "onclick", "<iframe", "<object",
                           "clsid", "<embed", "<form", "<base", "refresh"})
    EXPECT_EQ(out.find(gone), std::string::npos) << gone << " in " << out;
  EXPECT_NE(out.find("words"), std::string::npos) << out;
}

TEST(CHMPages, PagesWithoutCharsetUseTheLanguagesCodePage) {
  // (A declaration is looked for in the page's first bytes, with the page going on behind it.)
  const std::string tail = "<p>The rest of the topic page.</p>";
  TChmBuilder b;
  b.Plain = {{"/#SYSTEM", TSystem().Record(4, Bytes{0x19, 0x04, 0, 0}).Data}};
  b.Compressed = {{"/ru.htm", B("<p>\xC0\xE1</p>" + tail)},
                  {"/utf.htm", B("<meta charset=\"utf-8\"><p>\xC3\xA4</p>" + tail)}};
  const Bytes file = b.Build();
  EXPECT_EQ(ConvertPage(file, "ru.htm", true).find(u"\u0410\u0431\n"), 0u) << U8(ConvertPage(file, "ru.htm", true));
  EXPECT_NE(ConvertPage(file, "utf.htm", true).find(u"\u00E4\n"), String::npos) << U8(ConvertPage(file, "utf.htm", true));
  TChmBuilder plain;
  plain.Compressed = {{"/p.htm", B("<p>\x80</p>" + tail)}};
  EXPECT_EQ(ConvertPage(plain.Build(), "p.htm", true).find(u"\u20AC\n"), 0u);
}

std::filesystem::path CorpusFolder() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path p = env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus";
  return p / "chm";
}

// Every topic the contents of a corpus help file name is a file it holds, and the files with
// pages have a start page.
TEST(CHMPages, CorpusContentsNameFilesTheyHold) {
  const std::filesystem::path dir = CorpusFolder();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found: " << dir;
  size_t topics = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".chm") continue;
    SCOPED_TRACE(f.path().string());
    auto doc = std::make_unique<TCHMDocument>(rtl::UTF8ToUTF16(f.path().string()));
    doc->LoadDirectory();
    // Topics are written from the contents file's folder, %-escaped where the name needs it.
    for (const TCHMTOCItem& item : doc->TOCItems()) {
      if (item.Local.find(u':') != String::npos) continue;  // a page of another file
      EXPECT_NE(doc->FindTopic(item.Local, doc->ContentsFile()), nullptr) << U8(item.Local);
      ++topics;
    }
    bool pages = false;
    for (const TCHMContentObject& e : doc->Entries()) {
      const String lower = rtl::LowerCase(e.Name);
      pages |= lower.size() > 4 && (lower.ends_with(u".htm") || lower.ends_with(u".html")) && e.Name[0] != u'#';
    }
    EXPECT_EQ(!doc->StartPage().empty(), pages);
  }
  EXPECT_GT(topics, 100u);
}

}  // namespace
