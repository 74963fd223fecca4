/*
 * Turns a text file's bytes into HTML lines and tells by the extension which files take this
 * route. The bytes are decoded as a whole first, then cut at line breaks, and each line is escaped
 * on its own.
 */
#include "viewer/text_route.h"

#include "markup/html_tree_builder.h"
#include "rtl/codepage.h"
#include "rtl/files.h"

namespace qv {

using rtl::String;
using rtl::StringView;

String ViewerExtension(StringView FileName) { return rtl::AsciiLowerCase(rtl::ExtractFileExt(FileName)); }

bool IsViewerTextExtension(StringView Ext) {
  return !Ext.empty() && StringView(u".txt.csv").find(Ext) != StringView::npos;
}

namespace {

void AppendLine(String& Out, const String& Line) {
  const String escaped = EscapeHTMLText(Line);
  for (rtl::Char c : escaped) {
    // Spaces are replaced after the escaping; the other way round the ampersand of "&nbsp;" would
    // itself be escaped.
    if (c == u' ') Out += u"&nbsp;";
    else Out.push_back(c);
  }
  Out += u"<br>";
}

}  // namespace

String TextToViewerHtml(const uint8_t* Data, size_t Size) {
  const String text = rtl::DecodeText(Data, Size);
  String out;
  out.reserve(text.size() + text.size() / 8 + 16);
  String line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == String::npos) end = text.size();
    line.assign(text, pos, end - pos);
    AppendLine(out, line);
    // Steps onto the LF of a CR LF pair so that it counts as one break: "a\r\nb" gives
    // "a<br>b<br>", without an empty line between.
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    pos = end + 1;
  }
  return out;
}

}  // namespace qv
