// libFuzzer entry point for the viewer's text route and its window-position parser: arbitrary
// bytes become the text route's HTML, which is read back by the HTML parser; no element but the
// line breaks the route writes may come out of it. The same bytes, read as a stored window
// position, must give a size and place on the desktop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "markup/html_parser.h"
#include "viewer/text_route.h"
#include "viewer/window_pos.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const rtl::String html = TextToViewerHtml(data, size);
  {
    THtmlParser p(html, false);
    while (p.NextItem()) {
      if (p.TagType == htString || p.TagType == htSpace) continue;
      if (p.TagType != htIdent || rtl::AsciiLowerCase(p.Tag) != u"br" || p.IsCloseTag) std::abort();
    }
  }
  const rtl::String value = rtl::UTF8ToUTF16(data, size);
  const TStoredWindowPos pos = ParseWindowPos(value, 1920, 1080, 1920, 1080);
  const TWindowBounds& b = pos.Bounds;
  if (b.Width < 100 || b.Height < 100 || b.Top < 0 || b.Top > 980 || b.Left > 1820 ||
      int64_t(b.Left) + b.Width < 100)
    std::abort();
  return 0;
}
