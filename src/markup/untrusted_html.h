// Markup that comes from a file rather than from the program, made safe to show. The markup is
// kept as it is written except where it could reach beyond the file:
//
//   umLocalPage  an HTML file shown as itself: base elements and meta refresh are dropped, and
//                file: URLs (also one hidden behind character references) become empty.
//   umForeign    markup carried inside another document (mail bodies, e-book chapters, help
//                pages): also frame, iframe, object, embed, applet, form and script
//                (with its content) go, so do on* attributes; links keep only http, https,
//                mailto, fragment and relative targets, pictures only data:image, cid: and
//                relative sources; style attributes that hold script go.
//   umForeignWeb as umForeign, but pictures may also come from http and https addresses (the
//                Markdown reader, whose documents link their pictures from the web as often as not).
//
// A comment ends where the HTML tokenizer ends it (the dashes of "-->" may overlap "<!--"), so
// no tag the tokenizer reads is taken for comment text.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

enum TUntrustedMarkup : uint8_t { umLocalPage, umForeign, umForeignWeb };

// One pass over the text, linear in its length; text outside tags, comments and the content of
// script and style elements (the raw text of the HTML tokenizer) are copied unchanged.
String ConfineUntrustedHTML(const String& HTML, TUntrustedMarkup Kind = umLocalPage);

}  // namespace qv
