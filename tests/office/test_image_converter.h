// An image converter for the document tests: it records the HTMLtoPNG call it is given and
// answers one fixed byte, so that tests see what the document hands the renderer.
#pragma once

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"

namespace qvtest {

// Apart from HTMLtoPNG and MakeTransparent, the methods answer false or an empty value, so the
// calling code sees a converter that cannot do the job. A test that needs more derives from this
// class and overrides a single method.
class TTestImageConverter : public qv::IHtImageConverter {
 public:
  qv::String EMFtoSVG(qv::TObject*, qv::TBytes&, int32_t, int32_t, const qv::String&, bool) override { return {}; }
  // Appends a marker byte, so a test can see that the call happened and how often: two calls leave
  // two 0xEE bytes at the end.
  void MakeTransparent(qv::TObject*, qv::TBytes& Data, qv::String&, uint32_t) override { Data.push_back(0xEE); }
  bool DecodeJPEG(const qv::TBytes&, qv::THtBitmapData&) override { return false; }
  bool DecodeJPEG2000(qv::TBytes&) override { return false; }
  bool DecodePNG(const qv::TBytes&, qv::THtBitmapData&) override { return false; }
  bool DecodeGIF(const qv::TBytes&, qv::THtBitmapData&) override { return false; }
  bool EncodePNG(qv::THtBitmapData&, qv::TBytes&) override { return false; }
  bool EncodeJPEG(qv::THtBitmapData&, qv::TBytes&) override { return false; }
  bool HTMLtoPNG(qv::TObject*, const qv::String& HTML, int32_t, int32_t, int32_t PageWidth, int32_t PageHeight,
                 const qv::THtGetImageData&, qv::TBytes& Res, bool PagedMedia) override {
    // Only the latest call is kept, and the size limits and image callback are not recorded.
    LastHTML = HTML;
    LastPageWidth = PageWidth;
    LastPageHeight = PageHeight;
    LastPaged = PagedMedia;
    Res = {0x89};
    return true;
  }
  qv::String WMZtoSVG(qv::TObject*, qv::TBytes&, int32_t, int32_t, const qv::String&) override { return {}; }
  qv::TBytes SVGtoEMF(qv::TObject*, const qv::String&, int32_t&, int32_t&) override { return {}; }
  qv::String HTMLtoSVG(const qv::String&, const qv::String&, int32_t, int32_t, bool) override { return {}; }
  bool DecodeTiff(rtl::TStream&, std::vector<qv::TBytes>&) override { return false; }
  qv::TBytes FileIcon(const qv::String&, int32_t) override { return {}; }

  qv::String LastHTML;
  // Starting at -1 tells "not called yet" from a call that passed a page size of 0.
  int32_t LastPageWidth = -1, LastPageHeight = -1;
  bool LastPaged = false;
};

}  // namespace qvtest
