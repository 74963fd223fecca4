// Blip-store pictures: metafiles (stored and deflated), PICT, JPEG and PNG records, device-
// independent bitmaps as PNG or GIF, names in front of embedded records, and records whose
// sizes claim more than they hold.
#include <gtest/gtest.h>

#include "canvas/document_converter.h"
#include "foundation/zip_stream.h"
#include "office/image_converter.h"
#include "officeart_writer.h"
#include "rtl/stream.h"

namespace qv {
namespace {

using namespace qvtest;

// A blip-store entry: foDelay and cbName set, the rest zero.
std::vector<uint8_t> Entry(uint32_t FoDelay, uint8_t CbName) {
  std::vector<uint8_t> e(36, 0);
  for (int i = 0; i < 4; ++i) e[28 + i] = uint8_t(FoDelay >> (8 * i));
  e[33] = CbName;
  return e;
}

// A metafile record: identifiers, the 34-byte header, the stored bytes.
Bytes MetafileBlip(uint16_t Type, uint16_t Instance, bool TwoIds, uint32_t CbSize, uint8_t Compression,
                   const Bytes& Stored, uint32_t CbSave = 0xFFFFFFFF) {
  Bytes d(TwoIds ? 32 : 16, 0xEE);
  Put32(d, CbSize);
  for (int i = 0; i < 4; ++i) Put32(d, 0);
  Put32(d, 12700);  // ptSize
  Put32(d, 25400);
  Put32(d, CbSave == 0xFFFFFFFF ? uint32_t(Stored.size()) : CbSave);
  d.push_back(Compression);
  d.push_back(0xFE);
  Append(d, Stored);
  return Record(Type, Instance, d);
}

TOfficeArtPicture Read(const Bytes& Data, const std::vector<uint8_t>& BSE = Entry(0xFFFFFFFF, 0)) {
  TOfficeArtPicture p;
  rtl::TBytesStream s(Data);
  ReadBSEBlip(BSE.data(), s, p);
  EXPECT_EQ(s.Position(), int64_t(Data.size())) << "the stream is left after the record";
  return p;
}

Bytes Pattern(size_t N) {
  Bytes b(N);
  for (size_t i = 0; i < N; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

TEST(OfficeArtPictures, StoredMetafilesStartAfterTheirIdentifiers) {
  const Bytes data = Pattern(1000);
  struct Case {
    uint16_t Instance;
    bool TwoIds;
  };
  for (const Case& c : {Case{0x3D4, false}, Case{0x3D5, true}}) {
    SCOPED_TRACE(c.Instance);
    const TOfficeArtPicture p = Read(MetafileBlip(0xF01A, c.Instance, c.TwoIds, 1000, 0xFE, data));
    EXPECT_EQ(p.Kind, u"EMF");
    EXPECT_EQ(p.Data, data);
    EXPECT_EQ(p.Width, 12700);
    EXPECT_EQ(p.Height, 25400);
  }
}

TEST(OfficeArtPictures, DeflatedMetafilesAndPictures) {
  const Bytes plain = Pattern(3000);
  TBytes packed;
  THtZIP::ZCompress(plain, packed, false);
  const TOfficeArtPicture wmf = Read(MetafileBlip(0xF01B, 0x216, false, 3000, 0, packed));
  EXPECT_EQ(wmf.Kind, u"WMF");
  EXPECT_EQ(wmf.Data, plain);
  // cbSize bounds the picture: a smaller size cuts it there.
  const TOfficeArtPicture cut = Read(MetafileBlip(0xF01B, 0x216, false, 100, 0, packed));
  EXPECT_EQ(cut.Data, Bytes(plain.begin(), plain.begin() + 100));
  // A PICT record is read the same way, so its data is the picture itself.
  const TOfficeArtPicture pict = Read(MetafileBlip(0xF01C, 0x543, true, 3000, 0, packed));
  EXPECT_EQ(pict.Kind, u"PICT");
  EXPECT_EQ(pict.Data, plain);
  const TOfficeArtPicture storedPict = Read(MetafileBlip(0xF01C, 0x542, false, 3000, 0xFE, plain));
  EXPECT_EQ(storedPict.Data, plain);
  // A deflate stream that does not inflate raises.
  EXPECT_THROW(Read(MetafileBlip(0xF01A, 0x3D4, false, 50, 0, Bytes(20, 0x55))), rtl::Exception);
}

TEST(OfficeArtPictures, SizesThatClaimMoreThanTheRecordHolds) {
  // cbSave of 2^31 and cbSize of 4 GiB in a 100-byte record: the picture is what is there.
  const Bytes data = Pattern(40);
  const TOfficeArtPicture p = Read(MetafileBlip(0xF01A, 0x3D4, false, 0xFFFFFFFF, 0xFE, data, 0x7FFFFFFF));
  EXPECT_EQ(p.Data, data);
  TBytes packed;
  THtZIP::ZCompress(Pattern(500), packed, false);
  const TOfficeArtPicture q = Read(MetafileBlip(0xF01A, 0x3D4, false, 0xFFFFFFFF, 0, packed, 0x7FFFFFFF));
  EXPECT_EQ(q.Data, Pattern(500));
}

TEST(OfficeArtPictures, JpegAndPngRecords) {
  struct Case {
    uint16_t Type, Instance;
    size_t Skip;
    const char16_t* Kind;
  };
  const Case cases[] = {{0xF01E, 0x6E0, 17, u"PNG"},
                        {0xF01E, 0x6E1, 33, u"PNG"},
                        {0xF01D, 0x46A, 17, u"JPEG"},
                        {0xF01D, 0x46B, 33, u"JPEG"},
                        {0xF02A, 0x6E3, 33, u"JPEG"},
                        {0xF01D, 0x6E3, 33, u"JPEG"},
                        {0xF01D, 0x6E2, 17, u"JPEG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Instance);
    Bytes d(c.Skip, 0xAA);
    const Bytes file = Pattern(1017 - 17);
    Append(d, file);
    d.resize(c.Skip + file.size());
    const TOfficeArtPicture p = Read(Record(c.Type, c.Instance, d));
    EXPECT_EQ(p.Kind, c.Kind);
    EXPECT_EQ(p.Data, file);
  }
  // A PNG record of recLen 1017 with one identifier holds 1000 bytes of picture.
  Bytes d(17, 0);
  Append(d, Pattern(1000));
  ASSERT_EQ(d.size(), 1017u);
  EXPECT_EQ(Read(Record(0xF01E, 0x6E0, d)).Data.size(), 1000u);
  // A record kind that is not read leaves the entry empty.
  const TOfficeArtPicture tiff = Read(Record(0xF029, 0x6E4, Pattern(50)));
  EXPECT_TRUE(tiff.Kind.empty());
  EXPECT_TRUE(tiff.Data.empty());
}

// A 2 x 1 bitmap of 24 bits with the given compression.
Bytes DIB(uint32_t Compression, const Bytes& Pixels) {
  Bytes b;
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, 1);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, Compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  Append(b, Pixels);
  return b;
}

TEST(OfficeArtPictures, DeviceIndependentBitmaps) {
  Bytes packedPng(17, 0);
  Append(packedPng, DIB(5, Pattern(30)));
  const TOfficeArtPicture png = Read(Record(0xF01F, 0x7A8, packedPng));
  EXPECT_EQ(png.Kind, u"PNG");
  EXPECT_EQ(png.Data, Pattern(30));
  EXPECT_EQ(png.Width, 2);
  EXPECT_EQ(png.Height, 1);

  Bytes plain(33, 0);
  Append(plain, DIB(0, Bytes{0, 0, 255, 255, 0, 0, 0, 0}));
  RegisterImageConverter();
  const TOfficeArtPicture encoded = Read(Record(0xF01F, 0x7A9, plain));
  EXPECT_EQ(encoded.Kind, u"PNG");
  ASSERT_GE(encoded.Data.size(), 24u);
  EXPECT_EQ(std::string(encoded.Data.begin() + 1, encoded.Data.begin() + 4), "PNG");
  EXPECT_EQ(encoded.Data[19], 2) << "the width in the PNG header";
  EXPECT_EQ(encoded.Data[23], 1);

  THtDocumentConverter::UnRegisterImageConverter();
  const TOfficeArtPicture gif = Read(Record(0xF01F, 0x7A9, plain));
  EXPECT_EQ(gif.Kind, u"GIF");
  ASSERT_GE(gif.Data.size(), 10u);
  EXPECT_EQ(std::string(gif.Data.begin(), gif.Data.begin() + 3), "GIF");
  EXPECT_EQ(gif.Data[6], 2);
  EXPECT_EQ(gif.Data[8], 1);
}

TEST(OfficeArtPictures, NamesStandOnlyInFrontOfEmbeddedRecords) {
  Bytes d(17, 0);
  Append(d, Pattern(20));
  const Bytes record = Record(0xF01E, 0x6E0, d);
  Bytes named(12, 'n');
  Append(named, record);
  EXPECT_EQ(Read(named, Entry(0xFFFFFFFF, 12)).Data, Pattern(20));
  // In a delay stream the record stands at foDelay itself.
  EXPECT_EQ(Read(record, Entry(0x200, 12)).Data, Pattern(20));
}

}  // namespace
}  // namespace qv
