// Office Math equations as MathML.
#include "formats/word/docx_math.h"

#include "formats/word/docx_document.h"
#include "formats/word/docx_shared_routines.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"

namespace qv {

// Turns an equation's node tree into MathML by recursion: each AsHTML writes its opening tag, lets
// its children append to the same Output, then closes the tag. Structure comes from the nesting,
// so sub- and superscripts and fractions rely on their operands each arriving as one element. Runs
// become mi elements carrying a style, and the text nodes at the bottom supply the escaped
// characters.
QV_DEFINE_NODE_CLASS(TDOCXMathNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMSsubNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMSsupNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMSubNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMENode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMRowNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMFNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMRNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXMTNode, TDOCXNode)

namespace {

// The children of a node that are elements (text between them and property elements aside).
int32_t ArgumentCount(THtXMLNode* Node) {
  // Children m:ctrlPr, m:r, m:r give 2: the first is dropped by its "Pr" ending.
  int32_t n = 0;
  for (int32_t i = 0; i < Node->Count(); ++i) {
    THtNode* c = Node->GetNode(i);
    if (c->Tag().empty() || c->Tag().ends_with(u"Pr")) continue;
    ++n;
  }
  return n;
}

}  // namespace

void TDOCXMathNode::AsHTML(TFastString& Output) {
  Output.Add(u"<math>");
  ChildrenAsHTML(Output);
  Output.Add(u"</math>");
}

// No grouping is needed here, unlike in msup, because m:e and m:sub each write their own mrow.
void TDOCXMSsubNode::AsHTML(TFastString& Output) {
  Output.Add(u"<msub>");
  ChildrenAsHTML(Output);
  Output.Add(u"</msub>");
}

void TDOCXMSsupNode::AsHTML(TFastString& Output) {
  Output.Add(u"<msup>");
  // The loop replaces ChildrenAsHTML so that an mrow can be put around one particular child.
  // MathML's msup takes exactly two arguments, so x with a superscript of two runs would otherwise
  // give three.
  for (int32_t i = 0; i < Count(); ++i) {
    TDOCXNode* c = AsDOCXNode(GetNode(i));
    if (!c) continue;
    // A superscript of several runs is one argument of msup, never several.
    const bool group = c->Tag() == u"m:sup" && ArgumentCount(c) > 1;
    if (group) Output.Add(u"<mrow>");
    c->AsHTML(Output);
    if (group) Output.Add(u"</mrow>");
  }
  Output.Add(u"</msup>");
}

void TDOCXMSubNode::AsHTML(TFastString& Output) {
  Output.Add(u"<mrow>");
  ChildrenAsHTML(Output);
  Output.Add(u"</mrow>");
}

void TDOCXMENode::AsHTML(TFastString& Output) {
  Output.Add(u"<mrow>");
  ChildrenAsHTML(Output);
  Output.Add(u"</mrow>");
}

void TDOCXMRowNode::AsHTML(TFastString& Output) {
  Output.Add(u"<mrow>");
  ChildrenAsHTML(Output);
  Output.Add(u"</mrow>");
}

void TDOCXMFNode::AsHTML(TFastString& Output) {
  Output.Add(u"<mfrac>");
  ChildrenAsHTML(Output);
  Output.Add(u"</mfrac>");
}

void TDOCXMRNode::AsHTML(TFastString& Output) {
  // The tag stays open until the style attribute, if there is one, has been added.
  Output.Add(u"<mi");
  if (THtXMLNode* props = NodebyName(u"w:rPr")) {
    TCSSStyleSet style;
    ParseStyle(props, style, Document(), false);
    // Families are written as CSS strings; the maths face is shown in its text face.
    const String family = style.GetValue(u"font-family");
    // The family may be stored bare or in its CSS string form, so both are compared.
    if (family == u"Cambria Math" || family == CSSFontFamily(u"Cambria Math")) style.SetValue(u"font-family", CSSFontFamily(u"Cambria"));
    Output.Add(style.AsStyleAttribute());
  }
  Output.AddChar(u'>');
  ChildrenAsHTML(Output);
  Output.Add(u"</mi>");
}

void TDOCXMTNode::AsHTML(TFastString& Output) {
  Output.Add(EscapeHTMLText(String(Content())));
  // Text may sit in the node itself or in untagged children; both are written, own content first,
  // and tagged children are skipped.
  for (int32_t i = 0; i < Count(); ++i)
    if (THtNode* c = GetNode(i); c->Tag().empty()) Output.Add(EscapeHTMLText(String(static_cast<THtXMLNode*>(c)->Content())));
}

}  // namespace qv
