// The node tree of a DOCX part. Every element of word/document.xml becomes an instance of the
// node class that the process-wide tag map holds for its tag (a plain TDOCXNode when it holds
// none); a class that knows how to present its element overrides AsHTML, every other element
// presents its children. Writing the body is one depth-first walk into one TFastString, in
// document order, because the nodes share state through their document (open field, open
// comment, current section, table counter).
//
// Parsing is iterative and refuses nesting deeper than MaxXMLNestingLevel, so the recursive
// AsHTML and AsText walks stay within that depth.
#pragma once

#include <cstdint>

#include "css/css_style_set.h"
#include "foundation/fast_string.h"
#include "markup/element_classes.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

class TDOCXDocument;

class TDOCXNode : public THtXMLNode {
  QV_NODE_CLASS(TDOCXNode)
  TDOCXNode() = default;

  // The "w:style" element of the styles part this node's StyleName refers to; not owned.
  THtXMLNode* FStyleNode = nullptr;
  // The CSS declarations of the node's run properties.
  TCSSStyleSet RunStyle;

  // The class the tag map holds for ATag; TDOCXNode when it holds none.
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  // Builds the node and its subtree from the parser's element-start item, creating every child
  // through the tag map and telling each node when its element has been read whole (Parsed).
  // Nodes of TDOCXRootNode apply the document's parse limits after each child element.
  void Parse(THtmlParser& Parser) override;

  // ---- Operations of the DOCX nodes ----
  // The id of the style the element refers to; empty here.
  virtual String StyleName();
  virtual void SetStyleName(const String& Value);
  // The document of the tree (its root's tag object); null for a tree no document loaded.
  virtual TDOCXDocument* Document();
  // Appends the node's HTML (here: its children's, in order).
  virtual void AsHTML(TFastString& Output);
  // Appends the node's plain text (here: its children's, in order).
  virtual void AsText(TFastString& Output);
  // Removes the node from its parent, which frees it.
  using THtXMLNode::Delete;
  virtual void Delete();
  // Called once the node's element has been read whole, its children included.
  virtual void Parsed() {}

  // The CSS declarations of every child of a property element ("w:rPr", "w:pPr", "w:tcPr")
  // added to Style in document order, so a later child overrides an earlier one.
  // IgnoreRunProps skips "w:highlight" and a nested "w:rPr" (a paragraph that has text).
  // Nested property elements are followed at most MaxPropertyNesting deep.
  static void ParseStyle(THtXMLNode* Props, TCSSStyleSet& Style, TDOCXDocument* Doc, bool IgnoreRunProps);
  static constexpr int32_t MaxPropertyNesting = 64;

 protected:
  // Children's HTML / text, first to last.
  void ChildrenAsHTML(TFastString& Output);
  void ChildrenAsText(TFastString& Output);
};

// The border CSS of a "w:pBdr", "w:tcBorders" or "w:tblBorders" element: one "border-<side>"
// per side, folded into one "border" when the four sides are equal.
void ParseBorders(THtXMLNode* Borders, TCSSStyleSet& Style);
// The CSS value of one border element: style, colour and width in points; "none" for nil.
String BorderToCSS(THtXMLNode* Border);
// The "#rrggbb" of a highlight name (Word's sixteen names, then any colour text); empty for
// text that is no opaque colour.
String HighlightColor(const String& Name);
// The "w:style" of the document's styles part whose "w:styleId" is Node's StyleName; the
// first one found is kept in the node's FStyleNode. Null when there is none.
THtXMLNode* StyleNode(TDOCXNode* Node);
// Node's RunStyle from its style's "w:rPr", then its own "w:rPr", so the run's own win.
void ParseRunStyle(TDOCXNode* Node);

// The first non-empty attribute Attr of an Inner child of an Outer child of Node, in document
// order (what the path "Outer/Inner/@Attr" gives), without building a path evaluator.
String ChildChildAttr(const THtNode* Node, StringView Outer, StringView Inner, const String& Attr);

// The DOCX node of a child, null for a child of another class.
inline TDOCXNode* AsDOCXNode(THtNode* Node) { return dynamic_cast<TDOCXNode*>(Node); }

// The root of the main part ("w:document") and "w:body": whitespace preservation stays off, a
// closing tag that does not match is the tag-order error, and the document's limits (MaxItems,
// MaxParts) may end the parse early.
class TDOCXRootNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXRootNode)
  TDOCXRootNode() = default;
};

// A structured document tag: a div carrying its id and tag around its content.
class TDOCXSDTNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXSDTNode)
  TDOCXSDTNode() = default;
  void AsHTML(TFastString& Output) override;
};

// Alternate content: word-processing shapes and shape groups come from the Choice, every other
// alternative from its Fallback when there is one.
class TDOCXAlternateNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXAlternateNode)
  TDOCXAlternateNode() = default;
  TDOCXNode* Choice();
  TDOCXNode* Fallback();
  void AsHTML(TFastString& Output) override;
};

// The process-wide tag map; built once by RegisterDOCXNodeClasses before any document loads.
TElementClasses* DOCXNodeClasses();
// Creates the tag map with TDOCXNode as default class and registers every DOCX node class.
// A second call does nothing.
void RegisterDOCXNodeClasses();

}  // namespace qv
