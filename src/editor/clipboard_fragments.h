// What the editor makes of clipboard content before it is inserted: the HTML format other
// programs put on the clipboard (source address, style blocks, fragment markers, pictures, copied
// table rows, cleared formatting), plain text as paragraphs or line breaks, and the one cleaning
// pass every fragment from outside goes through (pasted or dropped HTML, converted RTF, pasted
// style text).
//
// Nothing here loads anything: a picture source stays the reference it is (a relative one joined
// to an http or https source address), and the panel shows it later under its own rules.
#pragma once

#include <cstdint>

#include "editor/editor_types.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;
class THtDocument;

// ---- The cleaning pass ----
// Drops the elements that load, run or redirect ("script", "iframe", "frame", "frameset",
// "object", "embed", "applet", "base", "meta", "link", "control") with their content, every
// "on..." attribute, javascript: and vbscript: URLs and data: URLs that are not pictures in
// links and sources, and in style attributes and style elements every @import and every url()
// that is not a data: picture. One walk of the tree, Root itself kept.
void CleanOutsideFragment(THtNode& Root);
// The same over HTML text: parsed once, cleaned, written once (a fragment without html or body
// comes back without them).
String CleanOutsideFragmentHTML(const String& HTML);
// Style text without @import rules and with every url() that is not a data: picture written as
// "none"; comments go, everything else is kept as written.
String CleanPastedStyleText(StringView CSS);
// A URL of a link or source that the cleaning pass drops: javascript:, vbscript:, and data:
// unless it is a picture (data:image/...). Blanks and control characters inside the scheme do
// not hide it, nor does letter case.
bool IsUnsafeFragmentURL(StringView Url);

// ---- Clipboard HTML, step by step ----
// The folder of the "SourceURL:" line (the rest of the line after it, blanks trimmed, "\" read as
// "/", query and fragment dropped, cut after the last "/" of the path), ending with "/"; empty
// when there is no such line or the address is not http or https.
String ClipboardSourceBase(StringView HTML);
// The bodies of the text's style elements, from the ">" of each "<style" start tag up to the
// next "</style>", joined in order; empty without "<style".
String CollectClipboardStyles(StringView HTML);
// Keeps pasted style text in D: cleaned, parsed into its sheets and appended to its first style
// element, or held by a new style element before the body; the styles are then recomputed.
void EmbedPastedStyles(THtDocument& D, const String& CSS);
// Cuts the text to what lies between "<!--StartFragment-->" and "<!--EndFragment-->" (with the
// line break after the first and before the second); without the start marker the text stays
// whole. Copied table rows (the trimmed fragment starts with "<col " or "<tr ") are put into the
// table start tag that stands before the start marker in the whole text, or into a table with
// collapsed borders.
void CutClipboardFragment(String& HTML);
// Parses the fragment once: the cleaning pass; relative picture sources (neither "data:" nor
// ":/" in them) joined to Base when it is given; with ClearFormatting every element loses a
// non-empty "style" and "class" and every span left without attributes is replaced by its
// children. Then written once: a fragment parsed without html or body element is written
// without them.
void PrepareFragmentTree(String& HTML, const String& Base, bool ClearFormatting);

// ---- Plain text ----
// Plain text with LF line ends as an HTML fragment: a trailing LF goes; with
// eoPasteTextBlockAsPara each run of blank lines between two lines is a paragraph break; every
// other LF is a paragraph break with eoPasteTextAsPara and "<br/>" otherwise; with either option
// and a paragraph break the whole is wrapped in "<p>" ... "</p>"; every two spaces in a row
// become a no-break space and a space. The text is written as it stands (the caller escapes).
void TextToPasteHTML(String& Text, const THtEditorOptions& Options);

// ---- Pictures ----
// The media type the bytes show: image/png, image/jpeg, image/gif, image/bmp, image/svg+xml;
// image/webp and image/tiff too; application/octet-stream for anything else.
String PictureMediaType(const uint8_t* Data, size_t Size);
String PictureMediaType(const TBytes& Bytes);
// "data:" + PictureMediaType + ";base64," + the bytes in Base64 on one line.
String PictureDataURI(const TBytes& Bytes);

}  // namespace qv
