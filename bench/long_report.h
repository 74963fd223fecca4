// The long report the paging benchmarks page: Pages pages, each a heading that starts a new page,
// six paragraphs and a small table.
#pragma once

#include <string>

#include "rtl/strings.h"

namespace qv::bench {

inline String LongReport(int Pages = 50) {
  const String words =
      u"Candide was brought up in the castle of the most noble Baron of Thunder-ten-tronckh, where "
      u"everything was for the best in the best of all possible worlds. ";
  String s = u"<html><body>";
  for (int page = 1; page <= Pages; ++page) {
    s += u"<h1 style=\"page-break-before:" + String(page > 1 ? u"always" : u"auto") + u"\">Kapitel " +
         rtl::UTF8ToUTF16(std::to_string(page)) + u"</h1>";
    for (int p = 0; p < 6; ++p) s += u"<p>" + words + words + words + u"</p>";
    s += u"<table border=1><tr><td>eins</td><td>zwei</td></tr><tr><td>drei</td><td>vier</td></tr></table>";
  }
  return s + u"</body></html>";
}

}  // namespace qv::bench
