// The document object that the css commands (css --match, css-computed) print from: a file parsed
// and styled by the layout engine's own style pass, nothing laid out.
#pragma once

#include <memory>
#include <string>

#include "layout/document.h"

namespace qvtool {

// FILE read by the bytes of its name, parsed by a document object (the tree normalised to one
// html root and one body, the sheets of its style elements collected) and styled by the
// document's style pass. Elements below a hidden one, which that pass passes over, are styled
// by the same per-element pass afterwards, so that every element has its computed style.
std::unique_ptr<qv::THtDocument> StyledDocument(const std::string& File);

// The media width the style pass evaluates media queries against.
int32_t StyleMediaWidth(const qv::THtDocument& Doc);

// The elements the css commands print: element nodes of the document (script and style
// elements included), not text, comments or directives.
bool IsStyledElement(const qv::THtNode* N);

}  // namespace qvtool
