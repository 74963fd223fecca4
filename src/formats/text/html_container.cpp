#include "formats/text/html_container.h"

#include <algorithm>

#include "markup/html_parser.h"
#include "markup/untrusted_html.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

// A charset declaration is looked for this far into the file.
constexpr int32_t kCharsetScan = 1000;

String DecodeHTMLBytes(const TBytes& B) {
  const uint8_t* p = B.data();
  const size_t n = B.size();
  size_t mark = 0;
  switch (rtl::DetectBOM(p, n, mark)) {
    case rtl::bomUTF8: return rtl::DecodeCodePage(p + mark, n - mark, rtl::CP_UTF8);
    case rtl::bomUTF16LE: return rtl::DecodeCodePage(p + 2, n - 2, rtl::CP_UTF16LE);
    // FF FE 00 00 read as UTF-16 would open the page with a NUL between every letter: it is the
    // mark of UTF-32, as 00 00 FE FF is.
    case rtl::bomUTF32LE:
    case rtl::bomUTF32BE: return rtl::DecodeText(p, n);
    case rtl::bomUTF16BE: return rtl::DecodeCodePage(p + mark, n - mark, rtl::CP_UTF16BE);
    default: break;
  }
  const int32_t declared = THtmlParser::GetMetaCharsetCodepage(p, int32_t(std::min<size_t>(n, kCharsetScan)));
  // A declaration of a wide encoding in bytes that are read as 8-bit text is not believed.
  const uint32_t cp = uint32_t(std::max(declared, 0));
  if (cp != 0 && cp != rtl::CP_UTF16LE && cp != rtl::CP_UTF16BE && cp != 12000 && cp != 12001 &&
      rtl::IsCodePageSupported(cp))
    return rtl::DecodeCodePage(p, n, cp);
  if (THtmlParser::IsUTF8Buffer(p, int32_t(std::min<size_t>(n, 0x7FFFFFFF))))
    return rtl::DecodeCodePage(p, n, rtl::CP_UTF8);
  // The test above stops at the first four-byte sequence: bytes that are UTF-8 throughout (an
  // emoji before any other letter beyond ASCII) are UTF-8 all the same, the rest Windows-1252.
  return rtl::DecodeText(p, n, rtl::CP_WINDOWS1252);
}

}  // namespace

QV_DEFINE_OFFICE_DOCUMENT_CLASS(THTMLContainer, THtOfficeDocument)

// The page's pictures are the engine's to load: the document itself needs no image converter.
THTMLContainer::THTMLContainer() { SetTextOnly(true); }

void THTMLContainer::LoadDocument() {
  const int64_t left = std::max<int64_t>(0, FStream->Size() - FStream->Position());
  TBytes bytes(size_t(left), 0);
  if (left > 0) bytes.resize(size_t(std::max<int64_t>(0, FStream->Read(bytes.data(), left))));
  FHTML->Add(ConfineUntrustedHTML(DecodeHTMLBytes(bytes)));
}

}  // namespace qv
