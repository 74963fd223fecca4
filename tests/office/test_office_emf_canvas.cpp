// The metafile canvas: the header of a scene, the records of texts, fonts, saved states and
// transforms in the EMF layout, and the metafile played back by the player.
#include "office/metafile/metafile_canvas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas/drawing_tools.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using ::testing::HasSubstr;

// At is the record's offset from the start of the file. Size counts the whole record, including
// its own 8 bytes of type and size.
struct TRecord {
  uint32_t Type, Size;
  size_t At;
};

// Copies the bytes, so At need not be aligned. Nothing checks the range: the caller must keep At +
// 4 within B.
uint32_t U32(const TBytes& B, size_t At) {
  uint32_t v;
  std::memcpy(&v, B.data() + At, 4);
  return v;
}

// The records after the header, each with its place in the file.
std::vector<TRecord> Records(const TBytes& B) {
  std::vector<TRecord> r;
  // The walk starts at the header's own size, stored at offset 4, so the header is left out. The
  // bound leaves room for a type and a size to be read.
  for (size_t at = U32(B, 4); at + 8 <= B.size(); at += U32(B, at + 4)) {
    r.push_back({U32(B, at), U32(B, at + 4), at});
    // A size of 0 would keep the walk at the same place for ever. The short record is already in
    // the list, so a test still sees it.
    if (U32(B, at + 4) < 8) break;
  }
  return r;
}

THtCanvasScene Scene(int32_t W, int32_t H) {
  THtCanvasScene s;
  s.ViewPort = TRect(0, 0, W, H);
  return s;
}

std::unique_ptr<THtFont> Font(const String& Family, float Height, bool Bold) {
  THtFontStyles st;
  if (Bold) st.Include(hfsBold);
  auto f = std::make_unique<THtFont>(nullptr, Family, Height, st);
  // The key joins family, weight and whole height, as in Arial||16 or Times|b|20. The cast drops
  // fractions, so heights of 16.2 and 16.7 would share a key.
  f->SetFontKey(Family + (Bold ? u"|b|" : u"||") + rtl::IntToStr(int64_t(Height)));
  return f;
}

TEST(EMFCanvas, SceneHeaderAndShapesAlone) {
  THtEMFImageCanvas c;
  c.BeginScene(Scene(100, 50));
  c.FillRectangle(nullptr, 0, 0, 10, 10);
  c.DrawLine(nullptr, 0, 0, 10, 10);
  c.EndScene();
  const TBytes& b = c.Bytes;
  // A header of 108 bytes and an end record of 20: shapes with a null brush or pen add nothing.
  ASSERT_EQ(b.size(), 108u + 20u);
  TEMFHEADER h;
  std::memcpy(&h, b.data(), sizeof(h));
  // Ten logical units to a pixel: 100 x 50 becomes 1000 x 500.
  EXPECT_EQ(std::vector<int32_t>(h.rclBounds, h.rclBounds + 4), (std::vector<int32_t>{0, 0, 1000, 500}));
  // The frame is in 0.01 mm at 96 units an inch: 1000 * 2540 / 96 = 26458.3, and the fraction
  // goes.
  EXPECT_EQ(std::vector<int32_t>(h.rclFrame, h.rclFrame + 4), (std::vector<int32_t>{0, 0, 26458, 13229}));
  EXPECT_EQ(h.dSignature, 0x464D4520u);
  EXPECT_EQ(h.nVersion, 0x10000u);
  // Only the end record follows the header; the counts cover the whole file.
  const std::vector<TRecord> r = Records(b);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Type, 14u);
  EXPECT_EQ(h.nBytes, b.size());
  // The header counts itself as a record, next to the end record.
  EXPECT_EQ(h.nRecords, 2u);
}

TEST(EMFCanvas, OneFontForTwoTexts) {
  THtEMFImageCanvas c;
  c.BeginScene(Scene(100, 50));
  auto arial = Font(u"Arial", 16, false), times = Font(u"Times", 20, true);
  // The start index counts from 1, so 2 and 5 pick Hello out of the longer string.
  c.DrawString(u"xHelloy", TRectF(10, 20, 90, 40), arial.get(), THtTextStyle(), 2, 5);
  c.DrawString(u"World", TRectF(30, 40, 90, 60), arial.get(), THtTextStyle(), 1, 5);
  c.DrawString(u"Bold", TRectF(1, 2, 90, 60), times.get(), THtTextStyle(), 1, 4);
  c.EndScene();
  std::vector<uint32_t> types, selected;
  for (const TRecord& r : Records(c.Bytes)) {
    types.push_back(r.Type);
    if (r.Type == 37) selected.push_back(U32(c.Bytes, r.At + 8));
    if (r.Type == 82) {
      EXPECT_EQ(r.Size, 332u);
    }
    if (r.Type == 84) {
      // The offset counts from the start of the record, and 76 is the length of the fixed part
      // before the string.
      EXPECT_EQ(U32(c.Bytes, r.At + 8 + 16 + 12 + 12), 76u);  // the string's offset
    }
  }
  // The second Arial text reuses the font made for the first, but the font is selected again
  // before each text.
  EXPECT_EQ(types, (std::vector<uint32_t>{82, 37, 84, 37, 84, 82, 37, 84, 14}));
  // Handles start at 1: 0 is the metafile itself.
  EXPECT_EQ(selected, (std::vector<uint32_t>{1, 1, 2}));
}

TEST(EMFCanvas, PlaysBackWithTheSameTextsAtTheSamePlaces) {
  THtEMFImageCanvas c;
  c.BeginScene(Scene(100, 50));
  auto arial = Font(u"Arial", 16, false), times = Font(u"Times", 20, true);
  c.DrawString(u"Hello", TRectF(10, 20, 90, 40), arial.get(), THtTextStyle(), 1, 5);
  c.SaveState();
  c.TranslateTransform(5, 6);
  c.DrawString(u"Moved", TRectF(1, 1, 90, 40), times.get(), THtTextStyle(), 1, 5);
  c.RestoreState();
  c.DrawString(u"Back", TRectF(1, 1, 90, 40), arial.get(), THtTextStyle(), 1, 4);
  c.EndScene();
  for (const TRecord& r : Records(c.Bytes)) {
    if (r.Type == 34) {
      EXPECT_EQ(r.Size, 12u);
    }
    if (r.Type == 36) {
      // 8 bytes of type and size, six floats of the matrix and a 4-byte mode.
      EXPECT_EQ(r.Size, 36u);
    }
  }
  const std::string s = rtl::UTF16ToUTF8(THtEMFImage::MetafiletoSVG(c.Bytes, TRect(), String(), false));
  EXPECT_THAT(s, HasSubstr("viewbox=\"0 0 1000 500\""));
  // The baseline shift is 0.8 of the font size: 16 px gives 160 units and a dy of 128.
  EXPECT_THAT(s, HasSubstr("<text x=\"100\" y=\"200\"  dy=\"128\" style=\"fill:#000000;font-size: 160px;font-family:'Arial'\">Hello</text>"));
  // The translation is added before scaling: (1 + 5) * 10 = 60 and (1 + 6) * 10 = 70.
  EXPECT_THAT(s, HasSubstr("<text x=\"60\" y=\"70\"  dy=\"160\" style=\"font-weight:bold;fill:#000000;font-size: 200px;font-family:'Times'\">Moved</text>"));
  // The restored state has no translation, so the same corner (1, 1) lands at 10, 10.
  EXPECT_THAT(s, HasSubstr("<text x=\"10\" y=\"10\"  dy=\"128\" style=\"fill:#000000;font-size: 160px;font-family:'Arial'\">Back</text>"));
}

}  // namespace
}  // namespace qv
