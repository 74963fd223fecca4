// The XML writers: a node tree written back as compact or indented XML, as UTF-16 text or UTF-8
// bytes (the methods Code, FormattedCode, UTF8Code, UTF8FormattedCode, InnerCode and the SaveTo*
// of THtXMLNode), and the text escaper they share. The walks are iterative, so a tree of any
// depth is written without deep recursion.
#pragma once

#include <array>
#include <cstdint>

#include "markup/escape_tables.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;
class TFastString;
class TFastRawString;

// XMLEscapeExtra (escape_tables.h) holds the extra output characters EscapeXMLText needs for each
// code 0-255: 3 for 0-8, 5 for '"', 4 for '&', 3 for '<' and '>', 5 for U+00A0.

// The UTF-8 declaration of the UTF-8 writers.
inline constexpr const char* XMLUTF8Header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The sum of XMLEscapeExtra over S, plus 8 for each surrogate pair (written as one reference).
int32_t XMLEscapeLength(StringView S);
// S escaped for XML text: "&quot;", "&amp;", "&lt;", "&gt;", "&#n;" for codes 0-8, "&#160;" for
// the no-break space, a surrogate pair as "&#x" six upper-case hexadecimal digits and ";". Extra
// is XMLEscapeLength(S), or -1 to count it here; when nothing needs escaping S itself is returned.
String EscapeXMLText(const String& S, int32_t Extra = -1);

// Appends S escaped as EscapeXMLText does, to a UTF-16 or a UTF-8 builder.
void AddEscapedXMLText(TFastString& FS, StringView S);
void AddEscapedXMLTextUTF8(TFastRawString& FS, StringView S);

// The compact XML of Node and its subtree (stored processing instructions left out), in UTF-16
// or UTF-8. Any node of a markup tree can be written: tag, attributes, content, children, kind.
void WriteXMLCompact(TFastString& FS, const THtNode* Node);
void WriteXMLCompactUTF8(TFastRawString& FS, const THtNode* Node);
// The indented XML of Node at level 0. In UTF-16 the node itself starts without line break.
void WriteXMLFormatted(TFastString& FS, const THtNode* Node);
void WriteXMLFormattedUTF8(TFastRawString& FS, const THtNode* Node);
// WriteXMLCompact into a new string.
String XMLNodeCode(const THtNode* Node);

}  // namespace qv
