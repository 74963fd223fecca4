// The box tree of a laid-out document as text, one box a line, two spaces of indent per depth:
//   TAG[#ID] X Y W H        the border box in document coordinates
//   #text X Y W H "TEXT"    one line per line fragment of a text, as laid out on that line
// with two decimals. Hidden elements and comments are left out; "br" prints its break run.
#pragma once

#include "rtl/strings.h"

namespace qv {

class THtDocument;

String LayoutBoxTree(THtDocument& Doc);

}  // namespace qv
