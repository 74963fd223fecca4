// The direct reader behind THtXMLNode's building from text. It reads the text (UTF-16, or the
// bytes of a file in UTF-8 or the default 8-bit code page) in one pass and builds exactly the tree
// that the pull parser in XML mode and THtXMLNode::Parse build, for the forms in which nearly all
// XML is written: elements with quoted attributes, text with the usual references, comments,
// instructions, CDATA sections and declarations. Anything else (malformed markup, a bare or
// unquoted attribute, markup inside a tag, nesting beyond the bound, an error to report) makes
// it give up, leaving the node as it was, and the caller builds through the pull parser, which
// gives those forms their exact treatment and messages.
//
// It works only on a plain THtXMLNode without children or attributes: nodes of derived classes
// choose their children's classes and may watch the tree being built, so they are always built
// through the pull parser. The nodes, attribute lists and child lists of the tree it builds come
// from one arena (node_arena.h).
//
// A text of at least two pieces (XMLReadPieceSize characters, or bytes, each) is read in pieces on
// several threads at once and the pieces joined; the tree is the same as from one pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/strings.h"

namespace qv {

class THtXMLNode;

// How the bytes of a file decode.
enum TXMLByteDecoding : uint8_t { xbUTF8, xbAnsi };

// Builds Root from the whole text; false (Root unchanged) when the text needs the pull parser.
bool DirectBuildXMLTree(THtXMLNode& Root, const Char* Text, size_t Length);
// The same from bytes, as if they were decoded whole first (UTF-8 after any byte-order mark, or
// the default 8-bit code page).
bool DirectBuildXMLTree(THtXMLNode& Root, const uint8_t* Bytes, size_t Length, TXMLByteDecoding Decoding);

// The length of the pieces a long text is read in (256 KiB by default); the tests set it low to
// read short texts in many pieces.
size_t XMLReadPieceSize();
void SetXMLReadPieceSize(size_t Size);

}  // namespace qv
