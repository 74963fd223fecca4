// The PICT player and the TIFF document when an allocation fails: each raises and frees what it
// had, or gives the same picture as without the fault.
#include <gtest/gtest.h>

#include "markup/alloc_faults.h"
#include "office/image_converter.h"
#include "office/metafile/pict_image.h"
#include "office/tiff_image.h"
#include "pict_builder.h"
#include "picture_support.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

// The converter is registered through static calls, so it does not belong to one test. TearDown
// has to undo SetUp, or the registration would outlast the fixture.
class PictureAllocFaults : public ::testing::Test {
 protected:
  void SetUp() override { THtDocumentConverter::RegisterImageConverter(MakeRef<THtImageConverter>()); }
  void TearDown() override { THtDocumentConverter::UnRegisterImageConverter(); }
};

TEST_F(PictureAllocFaults, PictPlayer) {
  qvtest::TPictBuilder p;
  p.Op(0x01).W(10).Rect(0, 0, 10, 20);
  p.Op(0x20).Pt(1, 2).Pt(3, 4).Op(0x28).Pt(20, 10).Text("Hi");
  // The size word counts itself: 2 bytes, the 8-byte bounding rectangle and three points of 4
  // bytes make 22. It must change with the number of points.
  p.Op(0x70).W(2 + 8 + 12).Rect(0, 0, 10, 10).Pt(0, 0).Pt(0, 10).Pt(10, 10);
  p.Op(0x9A).L(0xFF).W(0x8000 | 8).Rect(0, 0, 1, 2);
  p.W(0).W(4).L(0).L(0x00480000).L(0x00480000).W(16).W(32).W(3).W(8).L(0).L(0).L(0);
  p.Rect(0, 0, 1, 2).Rect(0, 0, 1, 2).W(0).Raw({7, 5, 1, 2, 3, 4, 5, 6});
  const std::vector<uint8_t> pict = p.End();
  EveryAllocationFails([&pict](const std::function<void()>& Done) {
    const String html = TPictImage::PICTtoHTML(pict, rtl::TRectF(0, 0, 40, 20), u"x", false);
    Done();
    return rtl::UTF16ToUTF8(html);
  });
}

TEST_F(PictureAllocFaults, TiffPages) {
  const TBytes tiff = qvtest::MakeTiff({2, 3}, {0xFF0000, 0x0000FF});
  EveryAllocationFails([&tiff](const std::function<void()>& Done) {
    // The string lives outside the inner block, so the document is already destroyed when Done is
    // called, and its cleanup belongs to the faulted run as well.
    String html;
    {
      THtTiffImage d;
      d.LoadFromBytes(tiff);
      html = d.GetHTML();
    }
    Done();
    return rtl::UTF16ToUTF8(html);
  });
}

}  // namespace
}  // namespace qv
