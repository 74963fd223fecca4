// The link and picture addresses a Markdown file may write: the reader keeps links only to web,
// mail, in-page and relative targets. Raw markup of the file is confined afterwards, together
// with the reader's own, by ConfineUntrustedHTML.
#pragma once

#include "rtl/strings.h"

namespace qv {

// True for http, https and mailto addresses, "#" anchors and relative references (character
// references in the scheme read as a browser reads them).
bool MDSafeLinkTarget(StringView Target);

}  // namespace qv
