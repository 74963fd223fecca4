// Markdown carries markup written by whoever wrote the file. These routines keep what a viewer
// may show: links only to web, mail, in-page and relative targets, and markup without scripts,
// event handlers, frames, embedded objects, forms, base addresses or refreshes.
#pragma once

#include "rtl/strings.h"

namespace qv {

// True for http, https and mailto addresses, "#" anchors and relative references.
bool MDSafeLinkTarget(StringView Target);

// The HTML with every tag rewritten from what a browser would read of it: the elements above
// removed (a script with its content), "on..." attributes dropped, unsafe link and source
// addresses dropped, attribute values quoted again. Comments stay; text is unchanged.
String MDFilterMarkup(const String& HTML);

}  // namespace qv
