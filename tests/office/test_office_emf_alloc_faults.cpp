// The EMF and EMF+ players when an allocation fails: the player catches every error while it
// plays, so each failure gives the empty picture or the whole one, and frees what it had.
#include <gtest/gtest.h>

#include "canvas/document_converter.h"
#include "emf_writer.h"
#include "markup/alloc_faults.h"
#include "office/image_converter.h"
#include "office/metafile/metafile_image.h"

namespace qv {
namespace {

using qvtest::TAllocFaults;
using W = qvtest::TEMFWriter;

TEST(EMFAllocFaults, EveryFailureGivesNothingOrTheWholePicture) {
  THtDocumentConverter::RegisterImageConverter(MakeRef<THtImageConverter>());
  // EMF shapes, text and a bitmap, then an EMF+ picture with a nested EMF and a string.
  W inner;
  inner.Select(0x80000000).Rectangle(1, 1, 5, 5);
  const W::Bytes nested = inner.File(0, 0, 10, 10);
  W::Bytes dib;
  for (uint32_t v : {40u, 1u, 1u}) W::Put32(dib, v);
  W::Put16(dib, 1);
  W::Put16(dib, 24);
  for (int i = 0; i < 6; ++i) W::Put32(dib, 0);
  for (uint8_t v : {1, 2, 3, 0}) dib.push_back(v);
  W w;
  w.Select(0x80000007).Poly(3, {0, 0, 9, 0, 9, 9}).Rec(42, {0, 0, 8, 8}).Font(1, -12, 400, u"Arial").Select(1);
  w.Text(2, 3, u"text").StretchDIBits(0, 0, 4, 4, 0x00CC0020, dib);
  w.Plus(W::Cat({W::PlusRec(0x4008, 0x0500, W::Cat({W::Words({0xDBC01002, 2, 3, uint32_t(nested.size())}), nested})),
                 W::PlusRec(0x401B, 0, W::Cat({W::Words({0, 2}), W::Floats({0, 0, 1, 1}), W::Words({3}),
                                               W::Floats({0, 0, 20, 0, 0, 20})})),
                 W::PlusRec(0x400A, 0x8000, W::Cat({W::Words({0xFF00FF00, 1}), W::Floats({1, 2, 3, 4})}))}));
  const TBytes b = w.File();
  auto play = [&b] { return THtEMFImage::MetafiletoSVG(b, TRect(), String(), false); };
  play();
  TAllocFaults::Arm(0);
  const String whole = play();
  const int64_t total = TAllocFaults::Disarm();
  ASSERT_GT(total, 0);
  ASSERT_NE(whole.find(u"<g transform="), String::npos);
  int64_t empty = 0;
  for (int64_t n = 1; n <= total; ++n) {
    TAllocFaults::Arm(n);
    String got;
    try {
      got = play();
    } catch (const std::bad_alloc&) {
      TAllocFaults::Disarm();
      continue;  // before or after playing: the caller's own allocations
    }
    TAllocFaults::Disarm();
    if (got.empty()) ++empty;
    else ASSERT_EQ(got, whole) << "allocation " << n << " of " << total << " failing";
  }
  EXPECT_GT(empty, 0);
  THtDocumentConverter::UnRegisterImageConverter();
}

}  // namespace
}  // namespace qv
