// The drawing layer when an allocation fails: loading and rendering a group with a styled text
// box, and reading deflated and bitmap pictures, each raise and free what they had, or give the
// same result as without the fault.
#include <gtest/gtest.h>

#include "foundation/zip_stream.h"
#include "markup/alloc_faults.h"
#include "office/drawing/shape_library.h"
#include "office/image_converter.h"
#include "officeart_writer.h"

namespace qv {
namespace {

using namespace qvtest;

// Builds OfficeArt records byte by byte and puts their loading through memory faults: a group
// holding a shape with text and a custom path, then a deflated metafile and a bitmap. The tests
// first run the work unharmed and check its output, so the fault run is known to reach the bullet,
// gradient, path and picture code. EveryAllocationFails then gets a callback that rebuilds its
// objects, calls Done after the work and returns the result as a string.
Bytes StyledTextBox() {
  Bytes box = Record(0x0FA0, 0, Utf16(u"one\rtwo <three>"));
  Bytes runs;
  Put32(runs, 16);
  Put16(runs, 0);
  // The fields after a mask stand in mask order: bullet flag, bullet character, alignment, then
  // one tab stop at 576. 0x2022 is 8226, the entity looked for in the HTML.
  Put32(runs, 0x81 | (1u << 11) | (1u << 20));
  for (uint16_t w : {1, 0x2022, 1, 1, 576, 0}) Put16(runs, w);
  // The text has 15 characters. The paragraph run above counts 16 because it includes the closing
  // paragraph end, which this character run leaves out.
  Put32(runs, 15);
  Put32(runs, 0x07 | (1u << 16) | (1u << 18));
  Put16(runs, 3);
  Put16(runs, 1);
  Put32(runs, 0x0000FF);
  Append(box, Record(0x0FA1, 0, runs));
  return Record(0xF00D, 0, box, 0x0F);
}

TEST(OfficeArtAllocFaults, GroupWithTextAndGeometry) {
  StartShapeLibrary();
  Bytes child = ShapeRecord(5, 2, 0x40);
  Append(child, PropertyTable({{0x0181, 0xFF}, {0x0180, 7}, {0x01C0, 0}, {0x0004, 30u << 16}}));
  Append(child, Anchor16(0, 0, 500, 500, 0xF00F));
  Append(child, StyledTextBox());
  Bytes pts;
  for (int32_t v : {0, 0, 100, 0, 100, 100}) Put32(pts, uint32_t(v));
  Bytes custom = ShapeRecord(0, 3, 0);
  Append(custom, PropertyTable({{0x0181, 0xFF00}, {0x0145, 0, ArrayData(3, 8, pts)}}));
  auto Render = [&] {
    // Owner and counter start fresh in each call, so numbered ids come out the same and two
    // renderings can be compared as strings.
    TTestOwner owner;
    owner.Fonts[1] = u"Arial";
    auto group = LoadShape(Bytes(), &owner);
    group->FFSP.flags = 1;
    group->FAnchor = TRect(10, 10, 210, 110);
    group->FGroupRect = TRect(0, 0, 1000, 1000);
    group->FChildren = std::make_unique<TOfficeArtShapes>();
    for (const Bytes* recs : {&child, &custom}) {
      auto s = LoadShape(*recs, &owner);
      s->FParent = group.get();
      group->FChildren->Add(s.release());
    }
    int32_t counter = 0;
    return rtl::UTF16ToUTF8(group->AsHTML(&owner, counter, u"position:absolute;", nullptr));
  };
  const std::string whole = Render();
  EXPECT_NE(whole.find("&#8226;"), std::string::npos);
  EXPECT_NE(whole.find("oagrad"), std::string::npos);
  EXPECT_NE(whole.find("<path stroke="), std::string::npos);
  EXPECT_GT(qvtest::AllocationsDuring([&] { Render(); }), 100);
  EveryAllocationFails([&](const std::function<void()>& Done) {
    const std::string html = Render();
    Done();
    return html;
  });
}

TEST(OfficeArtAllocFaults, Pictures) {
  RegisterImageConverter();
  TBytes packed;
  THtZIP::ZCompress(TBytes(2000, 7), packed, false);
  Bytes wmf(16, 0);
  Put32(wmf, 2000);
  for (int i = 0; i < 6; ++i) Put32(wmf, 0);
  Put32(wmf, uint32_t(packed.size()));
  wmf.push_back(0);
  wmf.push_back(0xFE);
  Append(wmf, packed);
  Bytes dib(17, 0);
  for (uint32_t v : {40u, 2u, 2u}) Put32(dib, v);
  Put16(dib, 1);
  Put16(dib, 24);
  // Six zero words complete the 40-byte header: 12 + 4 + 24. A row of two 24-bit pixels is 6 bytes
  // padded to 8, so two rows need the 16 bytes that follow.
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  Append(dib, Bytes(16, 0x80));
  for (const Bytes& record : {Record(0xF01B, 0x216, wmf), Record(0xF01F, 0x7A8, dib)}) {
    const int64_t allocations = qvtest::AllocationsDuring([&] {
      std::vector<uint8_t> bse(36, 0);
      for (int i = 28; i < 32; ++i) bse[size_t(i)] = 0xFF;
      TOfficeArtPicture p;
      rtl::TBytesStream s(record);
      ReadBSEBlip(bse.data(), s, p);
      EXPECT_FALSE(p.Kind.empty());
      EXPECT_GT(p.Data.size(), 60u);
    });
    EXPECT_GT(allocations, 2);
    EveryAllocationFails([&](const std::function<void()>& Done) {
      std::string got;
      {
        std::vector<uint8_t> bse(36, 0);
        for (int i = 28; i < 32; ++i) bse[size_t(i)] = 0xFF;  // the record follows the entry
        TOfficeArtPicture p;
        rtl::TBytesStream s(record);
        ReadBSEBlip(bse.data(), s, p);
        got = rtl::UTF16ToUTF8(p.Kind) + std::string(p.Data.begin(), p.Data.end());
      }
      // The picture, stream and entry are already destroyed here, because their block closes
      // before Done is called.
      Done();
      return got;
    });
  }
}

}  // namespace
}  // namespace qv
