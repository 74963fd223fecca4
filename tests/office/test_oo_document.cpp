/*
 * Checks how a package document finds and parses its parts, and how a relations node turns ids
 * into package paths. Archives are built in memory by MakeZip and opened through OpenPackage,
 * while Relations parses a relations tree without any archive. Targets resolve against FBasePath,
 * which is not in the XML and has to be set before GetFileName is asked. Two settings used here,
 * the image converter and the inflate limit, are process-wide, so the tests that change them put
 * them back.
 */
#include "office/oo_document.h"

#include <gtest/gtest.h>

#include <string>

#include "../rtl/zip_writer.h"
#include "foundation/zip_stream.h"
#include "markup/node_list.h"
#include "office/oo_relations.h"
#include "rtl/numbers.h"
#include "rtl/zip_file.h"
#include "test_image_converter.h"

namespace qv {
namespace {

// A package document whose body lists its entries, one name a line.
class TEntryListDocument : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TEntryListDocument)
 public:
  // The base class does its own loading first; the names are then appended in index order. FHTML
  // is what StreamtoHTML hands back, so an archive of two entries gives two lines.
  void LoadDocument() override {
    TOODocument::LoadDocument();
    for (int32_t i = 0; i < FZip->FileCount(); ++i) {
      FHTML->Add(FZip->FileName(i));
      FHTML->Add(u"\n");
    }
  }
};
QV_DEFINE_OFFICE_DOCUMENT_CLASS(TEntryListDocument, TOODocument)

std::unique_ptr<TOODocument> OpenPackage(const std::string& Bytes) {
  auto d = std::make_unique<TOODocument>();
  // A source that is no package throws from here, and the unique_ptr frees the document on the way
  // out.
  d->LoadFromBytes(TBytes(Bytes.begin(), Bytes.end()));
  return d;
}

std::unique_ptr<TOORelations> Relations(const String& XML, const String& Base) {
  // The class reference makes the root node itself a TOORelations, so the cast below takes over
  // the same object instead of building a second one.
  auto n = THtXMLNode::CreateWithTag(XML, nullptr, &TOORelations::ClassRef);
  std::unique_ptr<TOORelations> r(dynamic_cast<TOORelations*>(n.release()));
  EXPECT_NE(r, nullptr);
  r->FBasePath = Base;
  return r;
}

// Each ".." drops one folder from the base: "ppt/slides/" with "../media/image1.png" becomes
// "ppt/" plus "media/image1.png". A leading slash ignores the base altogether.
TEST(OORelations, TargetsBecomePackagePaths) {
  struct {
    const char16_t *Base, *Target, *Path;
  } cases[] = {
      {u"ppt/slides/", u"../media/image1.png", u"ppt/media/image1.png"},
      {u"ppt/slides/", u"slide2.xml", u"ppt/slides/slide2.xml"},
      {u"ppt/slides/", u"/ppt/media/x.png", u"ppt/media/x.png"},
      {u"word/", u"../x.xml", u"x.xml"},
      {u"ppt/slides/", u"../../a.xml", u"a.xml"},
      {u"", u"media/a.png", u"media/a.png"},
  };
  for (const auto& c : cases) {
    TOORelations r;
    r.FBasePath = c.Base;
    EXPECT_EQ(r.RelativetoAbsolute(c.Target), String(c.Path)) << rtl::UTF16ToUTF8(c.Base) << rtl::UTF16ToUTF8(c.Target);
  }
}

// Folders shared with the base are left out, and each base folder that remains becomes one "../".
// For "ppt/slides/" and "ppt/media/x.png" the shared part is "ppt/", and "slides/" gives the
// single step up.
TEST(OORelations, PathsBecomeRelativeTargets) {
  struct {
    const char16_t *Base, *Path, *Target;
  } cases[] = {
      {u"word/", u"word/media/a.png", u"media/a.png"},
      {u"word/", u"docProps/app.xml", u"../docProps/app.xml"},
      {u"ppt/slides/", u"ppt/media/x.png", u"../media/x.png"},
      {u"", u"a/b.xml", u"a/b.xml"},
  };
  for (const auto& c : cases) {
    TOORelations r;
    r.FBasePath = c.Base;
    EXPECT_EQ(r.AbsolutetoRelative(c.Path), String(c.Target));
    // Converting back must return the path it started from, so the two directions cannot drift
    // apart.
    EXPECT_EQ(r.RelativetoAbsolute(r.AbsolutetoRelative(c.Path)), String(c.Path));
  }
}

// The second rId1 must not replace the first, and a relation without attributes must not disturb
// the others.
TEST(OORelations, TargetsAreFoundByIdFirstOneWinning) {
  auto r = Relations(
      u"<Relationships><Relationship Id=\"rId1\" Type=\"t\" Target=\"media/a.png\"/>"
      u"<Relationship Id=\"rId2\" Target=\"../b.xml\"/><Relationship Id=\"rId1\" Target=\"other.png\"/>"
      u"<Relationship/></Relationships>",
      u"word/");
  EXPECT_EQ(r->Target(u"rId1"), u"media/a.png");
  EXPECT_EQ(r->GetFileName(u"rId1"), u"word/media/a.png");
  EXPECT_EQ(r->GetFileName(u"rId2"), u"b.xml");
  EXPECT_EQ(r->Target(u"rId9"), u"");
  // An unknown id gives an empty name, not the bare base path "word/".
  EXPECT_EQ(r->GetFileName(u"rId9"), u"");
}

// Numbers 1, 2 and 4 are taken. The id "rId03" is a different string from "rId3" and does not
// occupy 3.
TEST(OORelations, GenRelIDTakesTheSmallestFreeNumber) {
  auto r = Relations(
      u"<Relationships><Relationship Id=\"rId1\"/><Relationship Id=\"rId2\"/><Relationship Id=\"rId4\"/>"
      u"<Relationship Id=\"rId03\"/></Relationships>",
      u"");
  EXPECT_EQ(r->GenRelID(), u"rId3");
  // GenRelID reserves nothing: asked again before the relation is added, it gives rId3 once more.
  THtXMLNode* added = r->AddRelation(u"type", u"x.xml", r->GenRelID());
  EXPECT_EQ(added->Tag(), u"Relationship");
  EXPECT_EQ(added->GetAttribute(u"Type"), u"type");
  EXPECT_EQ(added->GetAttribute(u"Target"), u"x.xml");
  EXPECT_EQ(added->GetAttribute(u"Id"), u"rId3");
  EXPECT_EQ(r->LastChild(), added);
  // Now 1 to 4 are in use, so the next number lies past the gap that was filled.
  EXPECT_EQ(r->GenRelID(), u"rId5");
  EXPECT_EQ(r->Target(u"rId3"), u"x.xml");
  // A child removed behind the index's back is noticed.
  r->Delete(0);
  EXPECT_EQ(r->GenRelID(), u"rId1");
  EXPECT_EQ(Relations(u"<Relationships/>", u"")->GenRelID(), u"rId1");
}

TEST(OORelations, ManyRelationsResolveThroughTheIndex) {
  // 10^5 relations added and resolved one by one: a look-up that walked the children would
  // take 10^10 steps here.
  TOORelations r;
  constexpr int kCount = 100000;
  // Ids start at 1, so relation i gets the id number i + 1; the look-ups below count on that
  // offset.
  for (int i = 0; i < kCount; ++i) r.AddRelation(u"t", u"p" + rtl::IntToStr(i), r.GenRelID());
  ASSERT_EQ(r.GetCount(), kCount);
  for (int i = 0; i < kCount; i += 997) EXPECT_EQ(r.Target(u"rId" + rtl::IntToStr(i + 1)), u"p" + rtl::IntToStr(i));
  EXPECT_EQ(r.GenRelID(), u"rId" + rtl::IntToStr(kCount + 1));
}

TEST(OODocument, PartsParseAndMissingPartsReadAsDummy) {
  const std::string zip = qvtest::MakeZip({{"word/document.xml", "<w:document><w:body/></w:document>", true},
                                           {"word/_rels/document.xml.rels",
                                            "<Relationships><Relationship Id=\"rId1\" Target=\"x.xml\"/>"
                                            "</Relationships>"}});
  auto d = OpenPackage(zip);
  auto main = d->LoadXML(u"word/document.xml");
  EXPECT_EQ(main->Tag(), u"w:document");
  ASSERT_NE(main->NodebyName(u"w:body"), nullptr);
  auto rels = d->LoadXML(u"word/_rels/document.xml.rels", &TOORelations::ClassRef);
  ASSERT_NE(dynamic_cast<TOORelations*>(rels.get()), nullptr);
  EXPECT_EQ(static_cast<TOORelations*>(rels.get())->Target(u"rId1"), u"x.xml");

  int tag = 0;
  auto missing = d->LoadXML(u"word/styles.xml", &TOORelations::ClassRef, &tag);
  EXPECT_EQ(missing->Tag(), u"dummy");
  EXPECT_EQ(missing->GetCount(), 0);
  EXPECT_EQ(missing->TagObject, &tag);
  EXPECT_NE(dynamic_cast<TOORelations*>(missing.get()), nullptr);
}

// The first part starts with the UTF-8 byte order mark, the second does not, and neither declares
// an encoding. The mark must not end up in the tree.
TEST(OODocument, PartsAreReadAsUTF8WithOrWithoutAMark) {
  auto d = OpenPackage(qvtest::MakeZip({{"a.xml", "\xEF\xBB\xBF<a t=\"\xC3\xA9\xE2\x82\xAC\"/>"}, {"b.xml", "<b t=\"\xC3\xA9\"/>"}}));
  auto a = d->LoadXML(u"a.xml");
  EXPECT_EQ(a->Tag(), u"a");
  EXPECT_EQ(a->GetAttribute(u"t"), u"\u00E9\u20AC");
  EXPECT_EQ(d->LoadXML(u"b.xml")->GetAttribute(u"t"), u"\u00E9");
}

TEST(OODocument, ADuplicateNameTakesTheFirstEntry) {
  auto d = OpenPackage(qvtest::MakeZip({{"a.xml", "<first/>"}, {"a.xml", "<second/>"}}));
  EXPECT_EQ(d->EntryIndex(u"a.xml"), 0);
  EXPECT_EQ(d->LoadXML(u"a.xml")->Tag(), u"first");
  EXPECT_EQ(d->EntryIndex(u"b.xml"), -1);
}

TEST(OODocument, TheEntryListDocumentListsEveryEntry) {
  const std::string zip = qvtest::MakeZip({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<w/>", true}});
  rtl::TPointerStream s(zip.data(), int64_t(zip.size()));
  // Registered for the conversion below and removed afterwards, so that later tests do not find
  // this converter.
  THtDocumentConverter::RegisterImageConverter(MakeRef<qvtest::TTestImageConverter>());
  EXPECT_EQ(THtOfficeDocument::StreamtoHTML(&TEntryListDocument::ClassRef, s, nullptr),
            u"[Content_Types].xml\nxl/workbook.xml\n");
  THtDocumentConverter::UnRegisterImageConverter();
}

TEST(OODocument, SourcesThatAreNoPackageFail) {
  EXPECT_THROW(OpenPackage("not a package at all, just text"), EZipException);
  EXPECT_THROW(OpenPackage(""), EZipException);
}

TEST(OODocument, AnEntryClaimingMoreThanItsDataFailsCleanly) {
  // 1 KB of deflate data whose directory claims 4 GB.
  std::string zip = qvtest::MakeZip({{"big.xml", std::string(1024, 'x'), true}});
  // This is the signature of a central directory header; the four bytes at offset 24 hold the
  // uncompressed size.
  const size_t cd = zip.find("PK\x01\x02");
  ASSERT_NE(cd, std::string::npos);
  for (int k = 0; k < 4; ++k) zip[cd + 24 + size_t(k)] = char(0xFF);
  // Opening succeeds, because the false size only matters once the entry is inflated.
  auto d = OpenPackage(zip);
  EXPECT_THROW(d->LoadXML(u"big.xml"), EZipException);
}

// Each part is 607 bytes long: 600 letters and 7 of tags. After the first, 393 of the 1000 are
// left, too few for the second.
TEST(OODocument, EntriesInflateWithinOneBudgetPerPackage) {
  const std::string zip =
      qvtest::MakeZip({{"a.xml", "<a>" + std::string(600, 'a') + "</a>", true}, {"b.xml", "<b>" + std::string(600, 'b') + "</b>", true}});
  const int64_t saved = THtZIP::MaxInflateSize();
  THtZIP::SetMaxInflateSize(1000);
  auto d = OpenPackage(zip);
  // Restoring the limit here also shows that a package takes its budget when it is opened: d keeps
  // the 1000.
  THtZIP::SetMaxInflateSize(saved);
  EXPECT_EQ(d->LoadXML(u"a.xml")->Tag(), u"a");
  EXPECT_EQ(d->InflateBudget(), 1000 - 607);
  EXPECT_THROW(d->LoadXML(u"b.xml"), EZipException);
  // A fresh package has the whole budget again.
  EXPECT_EQ(OpenPackage(zip)->LoadXML(u"b.xml")->Tag(), u"b");
}

}  // namespace
}  // namespace qv
