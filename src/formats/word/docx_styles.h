// The writers of the DOCX style classes: the declaration text of the property elements that
// table styles use for their first-row and first-column rules, borders and cell margins. The
// classes themselves are written by TDOCXDocument::StyleCSS (docx_styles.cpp).
#pragma once

#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

class TDOCXDocument;

// The CSS declaration text of one properties element ("w:pPr", "w:rPr", "w:tcPr", "w:trPr"),
// child by child in order.
String PropertiesCSS(THtXMLNode* Props, TDOCXDocument* Doc);
// "border-<side>: <value>;" for every side of a "w:pBdr" or "w:tcBorders" element.
String BordersCSS(THtXMLNode* Node);
// The value of one border element: dashed, dotted, none or solid, then its colour and width.
String BorderValueCSS(THtXMLNode* Node);
// "padding-<side>:<points>pt;" for every side of a "w:tcMar" or "w:tblCellMar" element.
String CellMarginsCSS(THtXMLNode* Node);
// Text from a file made safe between the braces of a rule in a style element: "<", "{" and "}"
// become CSS escapes, which read back as the same characters inside strings and names.
String CSSRuleText(StringView S);

}  // namespace qv
