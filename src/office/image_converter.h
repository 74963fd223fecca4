// The one registered image converter: JPEG, PNG and GIF pictures decoded into raw 32-bit
// rasters and rasters encoded as PNG or JPEG for the layout engine and every converter; HTML
// rendered to a PNG picture (one rendering at a time) or to SVG pages; TIFF files decoded page
// by page; metafiles drawn by the metafile player installed with SetMetafileRenderer; JPEG 2000
// pictures decoded to samples (openjpeg). WMZ, SVG-to-EMF and file icons answer "not supported".
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"

namespace qv {

class THtOfficeDocument;

// The metafile player lives above this library; the engine's start installs it here, and until
// then a metafile is the empty string.
using TMetafileRenderer = String (*)(const TBytes& Bytes, const rtl::TRect& R, const String& Style,
                                     bool SkipGraphics);
void SetMetafileRenderer(TMetafileRenderer Renderer);

class THtImageConverter : public IHtImageConverter {
 public:
  String EMFtoSVG(TObject* Sender, TBytes& PictData, int32_t Width, int32_t Height, const String& AStyle,
                  bool ATextOnly) override;
  void MakeTransparent(TObject* Sender, TBytes& Data, String& Ext, uint32_t TransparentColor) override {}
  // The decoders leave Res as it was when the picture does not decode. Pixels come as blue,
  // green, red, alpha bytes (straight alpha), 32 bits per pixel.
  bool DecodeJPEG(const TBytes& Data, THtBitmapData& Res) override;
  // A JPEG 2000 codestream or JP2 file replaced by its samples: 8 bits a component, the
  // components of each pixel together, rows top first (image_converter_jpeg2000.cpp). False,
  // Data unchanged, for anything else and for pictures beyond the pixel budget.
  bool DecodeJPEG2000(TBytes& Data) override;
  bool DecodePNG(const TBytes& Data, THtBitmapData& Res) override;
  // The first frame only; animation stays with the GIF model.
  bool DecodeGIF(const TBytes& Data, THtBitmapData& Res) override;
  // A bitmap of fewer than 32 bits per pixel is converted to 32 bits in place first.
  bool EncodePNG(THtBitmapData& ABitmap, TBytes& Res) override;
  bool EncodeJPEG(THtBitmapData& ABitmap, TBytes& Res) override;
  bool HTMLtoPNG(TObject* Sender, const String& HTML, int32_t MaxWidth, int32_t MaxHeight, int32_t PageWidth,
                 int32_t PageHeight, const THtGetImageData& OnGetImage, TBytes& Res, bool PagedMedia) override;
  String WMZtoSVG(TObject* Sender, TBytes& PictData, int32_t Width, int32_t Height, const String& AStyle) override {
    return String();
  }
  TBytes SVGtoEMF(TObject* Sender, const String& SVG, int32_t& Width, int32_t& Height) override { return TBytes(); }
  // The document's print pages as SVG, each in a div of class "part" after one style block;
  // empty unless Paged.
  String HTMLtoSVG(const String& HTML, const String& Style, int32_t Width, int32_t Height, bool Paged) override;
  // Every page of a TIFF file as PNG bytes, in order (see tiff_pages.h).
  bool DecodeTiff(rtl::TStream& Data, std::vector<TBytes>& Res) override;
  TBytes FileIcon(const String& Ext, int32_t Height) override { return TBytes(); }

  void EMFtoBitmap(TObject* Sender, TBytes& PictData, const String& Ext, int32_t Width, int32_t Height,
                   int32_t MappingMode) {}

  // The picture a "docimages" URL of an office document names during HTMLtoPNG: the name after
  // the second "=" of the URL's query; nothing for other URLs or without a document.
  static TBytes ResolveDocumentImage(THtOfficeDocument* Doc, const String& URL);

 private:
  // The document HTMLtoPNG renders for; null between calls and for other senders.
  THtOfficeDocument* FOfficeDoc = nullptr;
  std::mutex FLock;
};

// Writes a pixel given with premultiplied components as straight blue, green, red, alpha bytes.
void PutStraight(uint8_t* P, uint32_t R, uint32_t G, uint32_t B, uint32_t A);

// Scales W x H down to MaxWidth, then to MaxHeight (0: no limit), keeping the aspect.
void FitRenderSize(int32_t& W, int32_t& H, int32_t MaxWidth, int32_t MaxHeight);

// Registers one THtImageConverter as the registry's image converter.
void RegisterImageConverter();

}  // namespace qv
