// Embedded objects of binary presentations: the storage, compressed or not, and the cached
// presentation picture it holds.
#include <gtest/gtest.h>

#include <string>

#include "formats/presentation/ppt_document.h"
#include "foundation/zip_stream.h"
#include "office/emf_writer.h"
#include "ppt_fixture.h"
#include "rtl/strings.h"

namespace {

using qvtest::Bytes;

// A storage whose presentation stream holds an enhanced metafile (clipboard format 14).
std::string StorageWithPicture() {
  // The metafile is built first because the header written next ends with its byte count. A count
  // that disagreed with the appended bytes would make the stream describe a picture it does not
  // hold.
  const Bytes emf = qvtest::TEMFWriter().Rectangle(10, 10, 90, 90).File(0, 0, 100, 100);
  Bytes pres = qvtest::Data32({14, 4, 1, 0xFFFFFFFF, 0, 0, 100, 100, uint32_t(emf.size())});
  qvtest::Append(pres, emf);
  // The root entry names entry 1 as its child, so the stream must stay second in this list. The
  // stream's name starts with the character U+0002, which is part of the name.
  return qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""},
                          {std::u16string(1, u'\x02') + u"OlePres000", 2, -1, -1, -1, std::string(pres.begin(), pres.end())}})
      .Bytes;
}

std::unique_ptr<qv::TPowerPointDocument> Load(const qvtest::TPptBuilder& B) {
  const std::string file = B.Build();
  auto d = std::make_unique<qv::TPowerPointDocument>();
  d->LoadFromBytes(qv::TBytes(file.begin(), file.end()));
  return d;
}

// Builds a one-slide deck whose shape refers to object 7 and whose object list files the given
// record under the same number. The two sevens must agree, or the shape has no storage to show.
qvtest::TPptBuilder Deck(const Bytes& StorageRecord) {
  qvtest::TPptBuilder b;
  qvtest::TPptSlide s;
  s.Shapes.push_back(qvtest::PptObjectShape(1025, 7));
  b.Slides.push_back(s);
  b.Objects.push_back({7, StorageRecord});
  return b;
}

TEST(PptObjects, StoredAndCompressedStorageShowTheSamePicture) {
  const std::string storage = StorageWithPicture();
  const qv::TBytes raw(storage.begin(), storage.end());
  qv::TBytes packed;
  qv::THtZIP::ZCompress(raw, packed, false);
  // A compressed storage is a 32-bit inflated size followed by the deflate data.
  Bytes compressed = qvtest::Data32({uint32_t(raw.size())});
  compressed.insert(compressed.end(), packed.begin(), packed.end());
  // A stored size far beyond the data sizes nothing.
  Bytes lying = qvtest::Data32({0x7FFFFFFF});
  lying.insert(lying.end(), packed.begin(), packed.end());

  // The record's instance tells the two forms apart: 0 holds the compound file as it is, 1 holds
  // the size and the deflate data.
  auto plain = Load(Deck(qvtest::Record(0x1011, 0, Bytes(raw.begin(), raw.end()))));
  auto zipped = Load(Deck(qvtest::Record(0x1011, 1, compressed)));
  auto liar = Load(Deck(qvtest::Record(0x1011, 1, lying)));
  // The uncompressed object gives the reference markup. It must contain a drawing, because two
  // empty results would also compare equal below.
  const std::string a = rtl::UTF16ToUTF8(plain->GetSlide(0)->EmbeddedObjectHTML(7, 0, 0));
  EXPECT_NE(a.find("<svg"), std::string::npos) << a;
  EXPECT_EQ(rtl::UTF16ToUTF8(zipped->GetSlide(0)->EmbeddedObjectHTML(7, 0, 0)), a);
  EXPECT_EQ(rtl::UTF16ToUTF8(liar->GetSlide(0)->EmbeddedObjectHTML(7, 0, 0)), a);
  const std::string page = rtl::UTF16ToUTF8(zipped->AsHTML());
  EXPECT_NE(page.find(a), std::string::npos) << page;
}

TEST(PptObjects, MissingOrDamagedObjectsShowNothing) {
  const std::string storage = StorageWithPicture();
  // The deck registers object 7, so asking for 8 tests the lookup while the other rows test the
  // data. The 600 bytes of x exceed a compound file's 512-byte header, so that row fails on
  // content and not on length.
  struct {
    const char* what;
    Bytes record;
    int32_t id;
  } cases[] = {
      {"unknown object id", qvtest::Record(0x1011, 0, Bytes(storage.begin(), storage.end())), 8},
      {"no compound file", qvtest::Record(0x1011, 0, Bytes(600, 'x')), 7},
      {"deflate data that does not inflate", qvtest::Record(0x1011, 1, Bytes(64, 0xFF)), 7},
      {"compressed without data", qvtest::Record(0x1011, 1, qvtest::Data32({10})), 7},
  };
  for (const auto& c : cases) {
    auto d = Load(Deck(c.record));
    EXPECT_EQ(d->GetSlide(0)->EmbeddedObjectHTML(c.id, 0, 0), u"") << c.what;
    // A bad object must cost no more than its picture: the page still has its slide box.
    EXPECT_NE(rtl::UTF16ToUTF8(d->AsHTML()).find("slide-id"), std::string::npos) << c.what;
  }
}

}  // namespace
