// Pictures of PDF pages: image XObjects and inline images. A TPDFImage reads its stream's
// dictionary, decodes the samples into a raster (JPEG through the image converter, the other
// codecs through the filter chain), applies Decode arrays, colour-key, stencil and soft masks and
// the colour space, and encodes the result as PNG or JPEG. A plain JPEG in an identity colour
// space without masks keeps the stream's own bytes and is never decoded.
//
// EmitImage places a picture on the page as an SVG image element of the page output, either as
// a data URL or by a name that the document's picture lookup (TPDFDocument::GetImage) resolves
// when the HTML engine asks for it. Images are kept in the document's TPDFImageCache, so that a
// picture drawn several times is decoded once; stencil masks, which take the fill colour, are
// kept once per colour.
//
// Sizes read from the file are checked before anything is allocated: Width x Height within the
// picture pixel budget, and the samples against the data actually there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "canvas/bitmap_data.h"
#include "formats/pdf/pdf_colorspace.h"
#include "formats/pdf/pdf_objects.h"

namespace qv {

class TPDFDocument;
class TPDFOutput;
class TPDFProcessor;

// How an image's samples were coded.
enum TPDFImageKind : uint8_t { pikOther = 0, pikJPEG = 1, pikCCITT = 3, pikJBIG2 = 4, pikJPEG2000 = 5 };

class TPDFImage {
 public:
  TPDFImage(TPDFStreamObject* AStream, TPDFDictionary* AResources, TPDFDocument* ADocument);
  TPDFImage(const TPDFImage&) = delete;
  TPDFImage& operator=(const TPDFImage&) = delete;

  // Decodes the samples into Bitmap (32-bit colour, or 1- and 8-bit rows for masks and gray).
  void Decode();
  // The raster, made on first use.
  THtBitmapData& GetBitmap();
  // Applies the Mask or SMask of the dictionary; true when the picture has an alpha channel now.
  bool ApplyMask(TPDFDictionary* AResources);
  // The dictionary has a Mask or an SMask.
  bool HasMask() const;
  // Whether the picture has to be decoded, not passed on as the stream's own JPEG bytes.
  bool NeedsFullDecoding();
  // Makes Data the encoded picture (once); MaskColor paints a stencil mask. A decoded picture
  // becomes JPEG when it was JPEG or JPEG 2000 and has no alpha channel (and AlwaysPNG is not
  // set), else PNG.
  void Prepare(uint32_t MaskColor, bool AlwaysPNG = false);
  bool IsImageMask() const;
  // The dictionary asks for the picture to be smoothed when it is enlarged (Interpolate true).
  // Otherwise a picture below 64 pixels a side is encoded enlarged by a whole factor (up to 512
  // pixels a side), every pixel a block of equal pixels, so that it keeps sharp pixels when the
  // engine draws it enlarged.
  bool Interpolated() const;

  TPDFStreamObject* Stream;
  TPDFDocument* Document;
  bool Decoded = false;
  std::unique_ptr<THtBitmapData> Bitmap;
  TPDFDictionary* Resources;
  int32_t Width = 0, Height = 0;
  std::unique_ptr<TPDFColorSpace> ColorSpace;
  bool Prepared = false;
  // Nothing to draw: the picture is fully transparent.
  bool Clear = false;
  TBytes Data;
  String Filter;
  int32_t Components = 1;
  int32_t BitsPerComponent = 8;
  uint8_t Kind = pikOther;

 private:
  // The samples of Data as rows of 1-bit (gray or stencil) or 8-bit components, 16-bit samples
  // reduced to 8; with a colour-key mask its alpha in KeyAlpha. False when the sizes do not fit
  // the budget or the data.
  bool UnpackSamples();
  bool Indexed() const;
  TBytes FKeyAlpha;
  bool FHasKeyAlpha = false;
};

// Appends the image element of a prepared (or passed-on) picture for the processor's state.
void EmitImage(TPDFImage& Image, TPDFOutput& Output, TPDFProcessor& Processor);

// The pictures of one document: one image per stream, and per fill colour for stencil masks.
class TPDFImageCache {
 public:
  // The image of the stream for the colour, made on first use with the resources given.
  TPDFImage* Get(TPDFStreamObject* Stream, TPDFDictionary* Resources, uint32_t FillColor, TPDFDocument* Document);

 private:
  std::map<std::pair<const TPDFStreamObject*, uint32_t>, std::unique_ptr<TPDFImage>> FItems;
};

// The name of an image stream's picture for the page's HTML: the document's picture-name prefix,
// the object number, a dot and the fill colour as six hexadecimal digits.
String PDFImageName(TPDFDocument* Document, int32_t ObjectNumber, uint32_t FillColor);
// The picture a name of PDFImageName stands for, prepared on first use; empty when it names none.
TBytes PDFImageBytes(TPDFDocument* Document, const String& Name);

}  // namespace qv
