// Pictures under the user's hands and the details element's click: the size a resize writes,
// the crop of a resize started with Shift (through a registered image converter), the preview
// painted while resizing, the cover of a selected picture, and a click on a summary.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/bitmap_data.h"
#include "canvas/canvas_fmx.h"
#include "canvas/document_converter.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "layout/details_elements.h"
#include "layout/layout_dump.h"
#include "layout/replaced_elements.h"
#include "layout/selection.h"
#include "pointer_test_support.h"
#include "rtl/base64.h"
#include "rtl/stream.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using namespace qv::test;

namespace {

// Linked for its picture class: documents decode pictures with the screen canvas's.
const THtCanvasClass* const ScreenClass = THtCanvasFMX::ClassRef();

constexpr uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF;

// A PNG of W x H: the left half red, the right half blue.
std::string HalvesUrl(int32_t W, int32_t H) {
  THtBitmapFMX B(W, H, false);
  B.FillRect(TRect(0, 0, W, H), Red);
  B.FillRect(TRect(W / 2, 0, W, H), Blue);
  rtl::TBytesStream S;
  B.Bitmap->SaveToStream(S, u".png");
  return "data:image/png;base64," + rtl::UTF16ToUTF8(rtl::EncodeBase64(S.Bytes()));
}

// PNG in and out through the framework's bitmaps; pixels as red, green, blue, alpha bytes.
class TPngConverter : public IHtImageConverter {
 public:
  String EMFtoSVG(TObject*, TBytes&, int32_t, int32_t, const String&, bool) override { return {}; }
  void MakeTransparent(TObject*, TBytes&, String&, uint32_t) override {}
  bool DecodeJPEG(const TBytes&, THtBitmapData&) override { return false; }
  bool DecodeJPEG2000(TBytes&) override { return false; }
  bool DecodeGIF(const TBytes&, THtBitmapData&) override { return false; }
  bool EncodeJPEG(THtBitmapData&, TBytes&) override { return false; }
  bool HTMLtoPNG(TObject*, const String&, int32_t, int32_t, int32_t, int32_t, const THtGetImageData&, TBytes&,
                 bool) override {
    return false;
  }
  String WMZtoSVG(TObject*, TBytes&, int32_t, int32_t, const String&) override { return {}; }
  TBytes SVGtoEMF(TObject*, const String&, int32_t&, int32_t&) override { return {}; }
  String HTMLtoSVG(const String&, const String&, int32_t, int32_t, bool) override { return {}; }
  bool DecodeTiff(rtl::TStream&, std::vector<TBytes>&) override { return false; }
  TBytes FileIcon(const String&, int32_t) override { return {}; }

  bool DecodePNG(const TBytes& Data, THtBitmapData& Res) override {
    fmx::TBitmap B;
    rtl::TPointerStream S(Data.data(), int64_t(Data.size()));
    B.LoadFromStream(S);
    fmx::TBitmapData d;
    if (B.Width() <= 0 || !B.Map(fmx::TMapAccess::Read, d)) return false;
    auto px = std::make_shared<TBytes>(size_t(B.Width()) * size_t(B.Height()) * 4);
    for (int32_t y = 0; y < B.Height(); ++y)
      for (int32_t x = 0; x < B.Width(); ++x) {
        const uint8_t* s = d.GetScanline(y) + 4 * x;
        uint8_t* t = px->data() + (size_t(y) * size_t(B.Width()) + size_t(x)) * 4;
        t[0] = s[2], t[1] = s[1], t[2] = s[0], t[3] = s[3];
      }
    B.Unmap(d);
    Res.SetData(px, B.Width(), B.Height(), 32);
    return true;
  }
  bool EncodePNG(THtBitmapData& A, TBytes& Res) override {
    fmx::TBitmap B(A.Width(), A.Height());
    fmx::TBitmapData d;
    if (!B.Map(fmx::TMapAccess::Write, d)) return false;
    for (int32_t y = 0; y < A.Height(); ++y)
      for (int32_t x = 0; x < A.Width(); ++x) {
        const uint8_t* s = A.GetScanLine(y) + 4 * x;
        uint8_t* t = d.GetScanline(y) + 4 * x;
        t[0] = s[2], t[1] = s[1], t[2] = s[0], t[3] = s[3];
      }
    B.Unmap(d);
    rtl::TBytesStream S;
    B.SaveToStream(S, u".png");
    Res = S.Bytes();
    return true;
  }
};

// The colour of the picture's pixel (X, Y), through the converter.
uint32_t PicturePixel(THtImage* I, int32_t X, int32_t Y) {
  TPngConverter c;
  THtBitmapData b;
  if (!I || !c.DecodePNG(GetImageBytes(I), b)) return 0;
  const uint8_t* p = b.GetScanLine(Y) + 4 * X;
  return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

struct TPicture {
  std::unique_ptr<THtDocument> Doc;
  TImageElement* E;
  // A 40 x 20 picture at (0, 0).
  TPicture() {
    Doc = PointerDoc("<img id=p src=\"" + HalvesUrl(40, 20) + "\">", "img{display:block;resize:both}");
    E = dynamic_cast<TImageElement*>(ById(*Doc, "p"));
  }
  // The state of a resize from the given handle to W x H.
  void Sizing(TSizingPointType P, int32_t W, int32_t H) {
    Doc->SizingElement = E;
    Doc->SizingPoint = P;
    Doc->SizingWidth = W;
    Doc->SizingHeight = H;
  }
  std::vector<std::string> Paint() {
    RecLog().clear();
    TRecCanvas C;
    PaintDocument(*Doc, C, TPaintOptions());
    std::vector<std::string> r = RecLog();
    RecLog().clear();
    return r;
  }
};

size_t Count(const std::vector<std::string>& L, const std::string& S) {
  size_t n = 0;
  for (const auto& l : L) n += l.find(S) != std::string::npos;
  return n;
}

TEST(PictureSizing, TheNewSizeGoesIntoStyleAndAttributes) {
  TPicture p;
  ASSERT_TRUE(p.E);
  ASSERT_FLOAT_EQ(p.E->InnerWidth, 40);
  p.Sizing(spRB, 80, 40);
  p.E->ApplyUserSize();
  EXPECT_EQ(p.E->GetAttribute(u"width"), u"80");
  EXPECT_EQ(p.E->GetAttribute(u"height"), u"40");
  EXPECT_NE(p.E->GetAttribute(u"style").find(u"width:80px"), String::npos) << rtl::UTF16ToUTF8(p.E->GetAttribute(u"style"));
  p.Doc->SizingElement = nullptr;
  p.Doc->Recalc();
  EXPECT_FLOAT_EQ(p.E->InnerWidth, 80);
  EXPECT_FLOAT_EQ(p.E->InnerHeight, 40);
  // Only the width changed: the height the picture has now is kept with it.
  TPicture q;
  q.Sizing(spRM, 60, 0);
  q.E->ApplyUserSize();
  EXPECT_EQ(q.E->GetAttribute(u"width"), u"60");
  EXPECT_EQ(q.E->GetAttribute(u"height"), u"20");
  EXPECT_EQ(q.Doc->SizingWidth, 0);
}

TEST(PictureSizing, AShiftResizeCropsThePictureToTheFrame) {
  THtDocumentConverter::RegisterImageConverter(MakeRef<TPngConverter>());
  TPicture p;
  // The left edge dragged to the middle: the blue half stays.
  p.Sizing(spLM, 20, 0);
  p.Doc->FreeAspectSizing = true;
  p.E->ApplyUserSize();
  ASSERT_TRUE(p.E->HI);
  EXPECT_EQ(p.E->InlinePrefix, u"data:image/png;base64,");
  EXPECT_EQ(p.E->HI->Width, 20);
  EXPECT_EQ(p.E->HI->Height, 20);
  EXPECT_EQ(PicturePixel(p.E->HI, 0, 0), Blue);
  EXPECT_EQ(PicturePixel(p.E->HI, 19, 19), Blue);
  p.Doc->SizingElement = nullptr;
  p.Doc->FreeAspectSizing = false;
  p.Doc->Recalc();
  EXPECT_FLOAT_EQ(p.E->InnerWidth, 20);
  // A frame within a pixel of the picture crops nothing.
  TPicture q;
  THtImage* before = q.E->HI;
  q.Sizing(spLM, 39, 0);
  q.Doc->FreeAspectSizing = true;
  q.E->ApplyUserSize();
  EXPECT_EQ(q.E->HI, before);
  EXPECT_TRUE(q.E->InlinePrefix.empty() || q.E->InlinePrefix == u"data:image/png;base64,");
  THtDocumentConverter::UnRegisterImageConverter();
  // Without a converter nothing is cropped.
  TPicture r;
  before = r.E->HI;
  r.Sizing(spLM, 20, 0);
  r.Doc->FreeAspectSizing = true;
  r.E->ApplyUserSize();
  EXPECT_EQ(r.E->HI, before);
}

TEST(PictureSizing, ThePreviewFollowsTheFrame) {
  TPicture p;
  p.Sizing(spRB, 80, 30);
  auto L = p.Paint();
  // The picture in its box, then stretched into the frame.
  EXPECT_EQ(Count(L, "DrawImage 0,0,40,20"), 1u);
  EXPECT_EQ(Count(L, "DrawImage 0,0,80,30"), 1u);
  // Cropping veils the part outside the frame instead.
  p.Sizing(spRM, 25, 0);
  p.Doc->FreeAspectSizing = true;
  L = p.Paint();
  EXPECT_EQ(Count(L, "FillPath BBFFFFFF"), 1u);
  EXPECT_EQ(Count(L, "DrawImage"), 1u);
  // Not the element being sized: no preview.
  p.Doc->SizingElement = nullptr;
  L = p.Paint();
  EXPECT_EQ(Count(L, "BBFFFFFF"), 0u);
  EXPECT_EQ(Count(L, "DrawImage"), 1u);
}

TEST(PictureSelection, ASelectedPictureIsCovered) {
  TPicture p;
  EXPECT_EQ(Count(p.Paint(), "30AAAAFE"), 0u);
  p.Doc->Selection->SelectAll();
  auto L = p.Paint();
  EXPECT_EQ(Count(L, "FillPath 30AAAAFE"), 1u);
  p.Doc->Selection->Clear();
  EXPECT_EQ(Count(p.Paint(), "30AAAAFE"), 0u);
}

// Presses and releases the left button at (X, Y), after a layout and paint.
void Click(THtDocument& D, int32_t X, int32_t Y) {
  D.CalcSize(400, 300);
  TRecCanvas C;
  PaintDocument(D, C, TPaintOptions());
  RecLog().clear();
  D.OnMouseDown(X, Y, true, {ssLeft});
  D.OnMouseDown(X, Y, false, {ssLeft});
}

TEST(DetailsClick, TheSummaryTogglesTheContentDoesNot) {
  auto doc = PointerDoc("<details id=d><summary>Mehr</summary><p id=c style=\"margin:0\">Inhalt</p></details>");
  auto* d = dynamic_cast<TDetailsElement*>(ById(*doc, "d"));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->IsOpen());
  Click(*doc, 5, 5);
  EXPECT_TRUE(d->IsOpen());
  // The paragraph lies below the summary now; a click there leaves the element open.
  doc->CalcSize(400, 300);
  TElement* c = ById(*doc, "c");
  ASSERT_TRUE(c);
  ASSERT_FLOAT_EQ(c->OuterRect.Top, 12.5f) << rtl::UTF16ToUTF8(LayoutBoxTree(*doc));
  Click(*doc, 5, 18);
  EXPECT_TRUE(d->IsOpen());
  Click(*doc, 5, 5);
  EXPECT_FALSE(d->IsOpen());
  // A press without its release toggles nothing.
  doc->OnMouseDown(5, 5, true, {ssLeft});
  EXPECT_FALSE(d->IsOpen());
}

}  // namespace
