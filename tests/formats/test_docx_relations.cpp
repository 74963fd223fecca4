// DOCX relationships, pictures of embedded objects, content types and contents entries.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "docx_fixture.h"
#include "rtl/base64.h"

using namespace qv;

namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Inner is pasted in unescaped, so callers pass finished XML elements.
std::string Rels(const std::string& Inner) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + Inner +
         "</Relationships>";
}

// Id and Target go raw between double quotes. A target with an ampersand must arrive as
// "media/a&amp;b.png", while a single quote or bracket in an id needs no escaping.
std::string Rel(const std::string& Id, const std::string& Target) {
  return "<Relationship Id=\"" + Id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"" + Target +
         "\"/>";
}

// Both settings are put on the document before the bytes are loaded, so loading and any later
// conversion see the same values. The caller owns the document and can call AsHTML, RelationTarget
// or GetRelationImage on it.
std::unique_ptr<TDOCXDocument> LoadPackage(const std::string& Body, std::vector<qvtest::TZipEntryDesc> Extra, bool PicturesAsData,
                                           const String& ImageBaseURL = String()) {
  StartEngine();
  auto d = std::make_unique<TDOCXDocument>();
  d->FEmbedImages = PicturesAsData;
  d->FImageURLPrefix = ImageBaseURL;
  const std::string zip = docxfix::Package(docxfix::DocumentXML(Body), std::move(Extra));
  // The archive is copied by iterator range, so zero bytes inside it survive.
  d->LoadFromBytes(TBytes(zip.begin(), zip.end()));
  return d;
}

// Style lands inside a double-quoted attribute, so quotes in it must already be written as &quot;.
std::string Object(const std::string& RelId, const std::string& Style) {
  return "<w:p><w:r><w:object><v:shape style=\"" + Style + "\"><v:imagedata r:id=\"" + RelId + "\"/></v:shape></w:object></w:r></w:p>";
}

// Folder is a sibling of the corpus folder. A file that cannot be opened gives an empty string,
// which the caller takes as the signal to skip its test.
std::string ReadCorpusFile(const std::string& Folder, const std::string& Name) {
  std::ifstream f(docxfix::CorpusFolder().parent_path() / Folder / Name, std::ios::binary);
  return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string();
}

}  // namespace

// A relative target is resolved against word/, the folder of the document part; ".." climbs out of
// it, and a leading slash starts at the package root. So "../media/image1.png" becomes
// "media/image1.png", the same path that "/media/image1.png" gives.
TEST(DOCXRelations, TargetsBecomePackagePaths) {
  auto d = LoadPackage(std::string(),
                       {{"word/_rels/document.xml.rels",
                         Rels(Rel("rId1", "media/image1.png") + Rel("rId2", "../media/image1.png") + Rel("rId3", "/media/image1.png") +
                              Rel("rId']|//*[@Id='rId1", "media/quoted.png") + Rel("rId1", "media/second.png")),
                         true}},
                       true);
  // rId1 is listed twice, and the first entry wins: media/second.png must not replace it.
  EXPECT_EQ(d->RelationTarget(u"rId1"), u"word/media/image1.png");
  EXPECT_EQ(d->RelationTarget(u"rId2"), u"media/image1.png");
  EXPECT_EQ(d->RelationTarget(u"rId3"), u"media/image1.png");
  // Ids are compared as they stand: a quote in one changes no query.
  EXPECT_EQ(d->RelationTarget(u"rId']|//*[@Id='rId1"), u"word/media/quoted.png");
  // An unknown id gives an empty path, not an error.
  EXPECT_EQ(d->RelationTarget(u"rId9"), u"");
  EXPECT_EQ(d->RelationTarget(u"']"), u"");
}

// With embedding off, a PNG is not read but its path is still reported, so a link can be written.
// A metafile is read in both modes because it is drawn, and its extension is matched without
// regard to case, as b.WMF shows.
TEST(DOCXRelations, PicturesAreReadOnlyWhenEmbeddedOrMetafiles) {
  const std::vector<qvtest::TZipEntryDesc> parts = {
      {"word/_rels/document.xml.rels", Rels(Rel("rId1", "media/a.png") + Rel("rId2", "media/b.WMF") + Rel("rId3", "media/none.png")), true},
      {"word/media/a.png", "PNGBYTES", false},
      {"word/media/b.WMF", "WMFBYTES", false}};
  auto lazy = LoadPackage(std::string(), parts, false);
  String path;
  EXPECT_TRUE(lazy->GetRelationImage(u"rId1", path).empty());
  EXPECT_EQ(path, u"word/media/a.png");
  EXPECT_EQ(lazy->GetRelationImage(u"rId2", path), TBytes({'W', 'M', 'F', 'B', 'Y', 'T', 'E', 'S'}));
  auto embedded = LoadPackage(std::string(), parts, true);
  EXPECT_EQ(embedded->GetRelationImage(u"rId1", path), TBytes({'P', 'N', 'G', 'B', 'Y', 'T', 'E', 'S'}));
  // A part that is missing from the package gives no bytes even with embedding on, yet the path
  // out-parameter still names it.
  EXPECT_TRUE(embedded->GetRelationImage(u"rId3", path).empty());
  EXPECT_EQ(path, u"word/media/none.png");
}

// The target is unescaped to find the part "a&b.png" and escaped again in the src attribute. The
// shape's style is kept except that position:absolute becomes position:static, which puts the
// picture into the text flow.
TEST(DOCXRelations, ObjectsBecomeImagesInTheTextFlow) {
  const std::vector<qvtest::TZipEntryDesc> parts = {
      {"word/_rels/document.xml.rels", Rels(Rel("rId1", "media/a&amp;b.png")), true}, {"word/media/a&b.png", "PNG", false}};
  const std::string body = Object("rId1", "position:absolute;width:100pt;font-family:&quot;x&quot;");
  auto lazy = LoadPackage(body, parts, false, u"res:");
  // The link is the prefix followed by the package path: "res:" plus "word/media/a&b.png".
  const String html = lazy->AsHTML();
  EXPECT_NE(html.find(u"<img style=\"position:static;width:100pt;font-family:&quot;x&quot;\" loading=\"lazy\" src=\"res:word/media/a&amp;b.png\">"),
            String::npos)
      << U8(html);
  // With embedding on, the bytes themselves go into the src: "PNG" becomes the base 64 text UE5H,
  // and the prefix plays no part.
  auto data = LoadPackage(body, parts, true);
  const String embedded = data->AsHTML();
  EXPECT_NE(embedded.find(u"src=\"data:image/bitmap;base64," + rtl::EncodeBase64(TBytes({'P', 'N', 'G'})) + u"\">"), String::npos) << U8(embedded);
  // No relationship id: nothing.
  auto none = LoadPackage("<w:p><w:r><w:object><v:shape/></w:object></w:r></w:p>", parts, true);
  // A shape without image data leaves no img tag at all, not one with an empty src.
  EXPECT_EQ(none->AsHTML().find(u"<img"), String::npos);
}

TEST(DOCXRelations, MetafileObjectsBecomeInlineSVG) {
  const std::string wmf = ReadCorpusFile("wmf", "60677.wmf");
  // The drawing needs a real metafile, so the test is skipped where the file is absent.
  if (wmf.empty()) GTEST_SKIP() << "corpus not present";
  const std::vector<qvtest::TZipEntryDesc> parts = {
      {"word/_rels/document.xml.rels", Rels(Rel("rId1", "media/image1.wmf") + Rel("rId2", "media/missing.wmf")), true},
      {"word/media/image1.wmf", wmf, true}};
  // Even when pictures are not embedded, metafiles are read and drawn.
  auto d = LoadPackage(Object("rId1", "width:50pt;height:20pt") + Object("rId2", "width:1pt"), parts, false);
  const String html = d->AsHTML();
  EXPECT_NE(html.find(u"<svg"), String::npos) << U8(html.substr(0, 400));
  // No URL prefix was passed, so a fallback link would be the bare package path.
  EXPECT_EQ(html.find(u"src=\"word/media/image1.wmf\""), String::npos);
  // A metafile that cannot be drawn (here: missing) falls back to the image.
  EXPECT_NE(html.find(u"<img style=\"width:1pt\" loading=\"lazy\" src=\"word/media/missing.wmf\">"), String::npos) << U8(html.substr(html.size() - 300));
}

// Entries are keyed by extension, so image4.jpeg finds the one made for image3.jpeg. The whole
// markup is compared, which makes a repeated entry fail the test.
TEST(DOCXRelations, ContentTypesAreRegisteredOncePerExtension) {
  auto d = LoadPackage(std::string(), {}, true);
  d->EnsureContentType(u"word/media/image3.jpeg");
  d->EnsureContentType(u"word/media/image4.jpeg");
  d->EnsureContentType(u"word/media/x.PNG");
  EXPECT_EQ(d->FContentTypes->Code(), u"<Types><Default ContentType=\"image/jpeg\" Extension=\"jpeg\"/></Types>");
  d->EnsureContentType(u"word/embeddings/o.bin");
  EXPECT_NE(d->FContentTypes->Code().find(u"Extension=\"bin\""), String::npos);
}

// The level is the digit after "TOC" in the style id, in either case; "TOC10" and "TOCHeading"
// give no entry. Runs marked webHidden are left out, so the caption is "Intro" without the tab and
// the page number 3.
TEST(DOCXRelations, ContentsParagraphsBecomeEntries) {
  const std::string toc2 =
      "<w:p><w:pPr><w:pStyle w:val=\"TOC2\"/></w:pPr><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>Intro</w:t></w:r>"
      "<w:r><w:rPr><w:webHidden/></w:rPr><w:tab/></w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:t>3</w:t></w:r></w:hyperlink></w:p>";
  const std::string plain = "<w:p><w:pPr><w:pStyle w:val=\"toc1\"/></w:pPr><w:r><w:t>A &amp; B</w:t></w:r></w:p>";
  const std::string other = "<w:p><w:pPr><w:pStyle w:val=\"TOC10\"/></w:pPr><w:r><w:t>no</w:t></w:r></w:p>"
                            "<w:p><w:pPr><w:pStyle w:val=\"TOCHeading\"/></w:pPr><w:r><w:t>no</w:t></w:r></w:p>";
  auto d = LoadPackage(toc2 + plain + other, {}, true);
  // The indexed checks below need both entries, so a wrong count must stop the test here.
  ASSERT_EQ(d->FTOC.size(), 2u);
  EXPECT_EQ(d->FTOC[0].Caption, u"Intro");
  EXPECT_EQ(d->FTOC[0].Level, 2);
  EXPECT_EQ(d->FTOC[0].Anchor, u"_Toc1");
  // The caption is kept as escaped markup, so its ampersand is still &amp; here.
  EXPECT_EQ(d->FTOC[1].Caption, u"A &amp; B");
  EXPECT_EQ(d->FTOC[1].Level, 1);
  // The anchor comes from the w:hyperlink around the text; without one it stays empty.
  EXPECT_EQ(d->FTOC[1].Anchor, u"");
}
