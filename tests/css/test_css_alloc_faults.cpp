// The CSS parser with every allocation failing in turn (see markup/alloc_faults.h): the sheet
// raises or holds the whole result; nothing leaks or is freed twice.
#include "markup/alloc_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "css/css_style_sheet.h"
#include "rtl/strings.h"

namespace qv {
namespace {

TEST(CSSAllocFaults, StyleSheetParse) {
  const String css =
      u"@charset \"utf-8\"; @import url(a.css); :root { --main: #123456; --pad: calc(1px + 2em) }\n"
      u"body, html > div.a#b[data-x^='y']:not(.c):nth-child(2n+1)::before { color: var(--main); "
      u"margin: 0 auto !important; font: italic bold 12px/1.5 \"DejaVu Sans\", serif }\n"
      u"@media screen and (max-width: 600px) { p { padding: var(--pad) } @media print { q { color: red } } }\n"
      u"@font-face { font-family: X; src: url(x.woff) }\n"
      u"@keyframes spin { from { transform: rotate(0deg) } 50% { opacity: .5 } to { transform: rotate(1turn) } }\n"
      u"a:hover { background: linear-gradient(to right, red 10%, blue) no-repeat, url(i.png) }\n"
      u"/* comment */ li { border-radius: 1px 2px / 3px; transition: color 1s ease-in }";
  qvtest::EveryAllocationFails([&](auto& Done) {
    TCSSStyleSheet sheet;
    sheet.Parse(css);
    Done();
    return rtl::UTF16ToUTF8(sheet.AsString());
  });
  // An inline style.
  qvtest::EveryAllocationFails([&](auto& Done) {
    TCSSStyleSheet sheet;
    sheet.ParseValues(u"color: red; margin: 1px 2px; background: url(a.png) no-repeat; --x: 1", 0);
    Done();
    return rtl::UTF16ToUTF8(sheet.AsString());
  });
}

}  // namespace
}  // namespace qv
