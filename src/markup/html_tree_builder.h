// The HTML tree builder's shared walks and the HTML text escape, beside THtmlNode (html_node.h),
// whose InternalParse builds a tree from the items of the HTML pull parser.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "markup/html_node.h"
#include "markup/html_parser.h"
#include "markup/node_tree.h"

namespace qv {

// Walks from Node upward (stopping at ARoot): the child of the first node whose tag is in ATags,
// on the way up (null when that node is Node itself, or when none is found).
THtNode* ChildBelowAncestor(THtNode* Node, std::initializer_list<StringView> ATags, const THtNode* ARoot);
// Walks from Node upward (stopping at ARoot, and at table boundaries unless CrossTables): the
// first node whose tag is in ATags.
THtNode* AncestorWithTag(THtNode* Node, std::initializer_list<StringView> ATags, const THtNode* ARoot,
                         bool CrossTables);

// Text escaped for an HTML text position: "&amp;", "&lt;", "&gt;", "&nbsp;", "&#n;" for codes
// 0-8, named references for characters outside the ranges written as themselves, surrogate pairs
// as "&#x" six hexadecimal digits ";". ExtraLength is what the escapes add, or -1 to measure;
// when nothing needs escaping S itself is returned.
String EscapeHTMLText(const String& S, int32_t ExtraLength = -1);

}  // namespace qv
