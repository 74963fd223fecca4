#include "formats/text/text_converter.h"

#include "foundation/fast_string.h"
#include "rtl/codepage.h"
#include "rtl/files.h"

namespace qv {

namespace {

String ReadText(rtl::TStream& S) {
  TBytes b;
  uint8_t buf[1 << 16];
  for (;;) {
    const int64_t n = S.Read(buf, sizeof buf);
    if (n <= 0) break;
    b.insert(b.end(), buf, buf + n);
  }
  return rtl::DecodeText(b.data(), b.size());
}

}  // namespace

String TextPageHTML(const String& Text) {
  String r = u"<!doctype html><html><body><pre style=\"white-space:pre-wrap\">";
  r.reserve(r.size() + Text.size() + 32);
  for (char16_t c : Text) {
    if (c == u'<') r += u"&lt;";
    else if (c == u'&') r += u"&amp;";
    else if (c == u'>') r += u"&gt;";
    else r += c;
  }
  r += u"</pre></body></html>";
  return r;
}

String TTextConverterInt::FiletoHTML(const String& AFileName, const THtPasswordRequestEvent&) {
  const TBytes b = rtl::ReadAllBytes(AFileName);
  return TextPageHTML(rtl::DecodeText(b.data(), b.size()));
}

String TTextConverterInt::StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent&) {
  return TextPageHTML(ReadText(AStream));
}

String TTextConverterInt::StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent&,
                                       const THtTextCallback& AOnText) {
  String text = ReadText(AStream);
  if (AOnText) {
    TFastString piece(4096);
    piece.Add(text);
    AOnText(nullptr, piece);
  }
  return text;
}

}  // namespace qv
