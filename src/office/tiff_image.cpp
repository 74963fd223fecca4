/*
 * Builds an HTML page of img elements from the decoded pages, with each PNG either inlined as
 * Base64 or linked by its index. GetImage resolves those indexes from FPages, so it finds nothing
 * until LoadDocument has run.
 */
#include "office/tiff_image.h"

#include "foundation/checksums.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(THtTiffImage, THtOfficeDocument)

void THtTiffImage::LoadDocument() {
  if (!GetDrawGraphics()) return;
  IHtImageConverterRef c = THtDocumentConverter::ImageConverter();
  if (!c || !FStream) return;
  // A failed decode leaves the page without img elements.
  if (!c->DecodeTiff(*FStream, FPages)) return;
  for (size_t i = 0; i < FPages.size(); ++i) {
    if (FEmbedImages)
      FHTML->Add(u"<img class=\"tiffimage\" src=\"data:image/png;base64,").Add(EncodeBase64(FPages[i])).Add(u"\"/>");
    else
      FHTML->Add(u"<img class=\"tiffimage\" src=\"").Add(FImageURLPrefix).Add(int64_t(i)).Add(u"\"/>");
    FHTML->AddChar(u'\n');
  }
}

TBytes THtTiffImage::GetImage(const String& Name) {
  int32_t n = 0;
  // Name must be the bare index, without FImageURLPrefix.
  if (!rtl::TryStrToInt(Name, n) || n < 0 || size_t(n) >= FPages.size()) return TBytes();
  return FPages[size_t(n)];
}

String THtTiffImage::GetCSS() {
  return u"body {text-align: center;} .tiffimage {max-width: 95%; max-height: 95%; display: inline-block} ";
}

}  // namespace qv
