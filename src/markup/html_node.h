// THtmlNode, the HTML element node: a THtNode that builds its subtree from the items of the HTML
// pull parser, tolerating the HTML that real documents contain (void elements, omitted end tags,
// cells and rows without their table parts, stray content inside tables, misnested inline
// formatting, absurd nesting depth), writes itself back as HTML or text, and is edited in place.
// Every HTML document of the system is such a tree; the layout engine's elements derive from it.
#pragma once

#include <cstdint>

#include "markup/colour_values.h"
#include "markup/node_tree.h"

namespace qv {

class THtmlParser;
class TFastString;
class THtmlNode;
using THtmlNodeClass = THtNodeClass;

// Nesting deeper than this many levels is not built: start tags are opened further up instead.
inline constexpr int32_t MaxHtmlNestingLevel = 256;
// A misnested end tag remembers at most this many formatting elements of one tag to reopen.
inline constexpr int32_t MaxReopenedPerTag = 3;

class THtmlNode : public THtNode {
  QV_NODE_CLASS(THtmlNode)

  THtmlNode() = default;
  // An empty node with the tag (TagType htIdent when the tag is not empty).
  explicit THtmlNode(const String& ATag);

  // ---- Virtual operations, continuing those of THtNode ----
  // The tree builder: parses the node's own item (unless RepeatCurrent is set) and its content.
  // Null when the node ended normally; otherwise the node (this or an ancestor) that an end tag
  // or a start tag closed, which every caller passes upward until it reaches that node's parent.
  virtual THtNode* InternalParse(THtmlParser& HP);
  // Called when the node's parse ends; empty here.
  virtual void AfterParse();
  virtual String GetInnerHTML();
  virtual void SetInnerHTML(const String& Value);
  virtual String GetOuterHTML();
  virtual void SetOuterHTML(const String& Value);
  virtual void SetStyleClass(const String& Value);
  // The open node that a start tag ATag closes implicitly; null when ATag opens inside this node.
  virtual THtNode* FindAutoClosed(const String& ATag, THtNode* ARoot);
  virtual void SetSelfStyle(const String& Value);
  virtual String GetInnerText();
  virtual void SetInnerText(const String& Value);
  virtual String GetRawInnerText();
  // Whether the node's document is in quirks mode; True here.
  virtual bool QuirksMode();
  // Replaces the children by the parse of a whole text.
  virtual void Parse(const String& HTML);
  // The same, taking the text over: the parser reads it in place, so that a large text does not
  // exist twice while its tree is built.
  void ParseText(String&& HTML);
  // Appends the node itself, with its subtree, as compact HTML.
  virtual void FastInnerHTML(TFastString& FS);
  // Appends the node's text with line breaks for block ends and link targets inline.
  virtual void FastInnerText(TFastString& FS);
  // Appends the node as indented HTML (Spaces per Level); AfterBlock carries between siblings
  // whether the output last closed a block.
  virtual void FastFormattedHTML(TFastString& FS, int32_t Level, int32_t Spaces, bool& AfterBlock);
  // Takes over the attribute list of the parser's current item, when it has one.
  virtual void ParseAttributes(THtmlParser& HP);
  // Moves all children into the parent, directly before (ABefore) or after this node.
  virtual void MoveChildrentoParent(bool ABefore);
  // Appends parsed HTML after the children; the first added node, or null.
  virtual THtNode* AddHTML(const String& HTML);
  // Class-list and style hooks; they do nothing here (HasClass answers false).
  virtual void CSS(const String& Value);
  virtual void AddClass(const String& CSSClass);
  virtual void RemoveClass(const String& CSSClass);
  virtual bool HasClass(const String& CSSClass);

  // ---- Properties ----
  THtmlNode* Parent() const;
  String InnerHTML() { return GetInnerHTML(); }
  String OuterHTML() { return GetOuterHTML(); }
  String InnerText() { return GetInnerText(); }
  String RawInnerText() { return GetRawInnerText(); }
  String Id() const { return GetAttribute(u"id"); }
  void SetId(const String& Value) { SetAttr(u"id", Value); }
  String StyleClass() const;
  String ClassName() const { return StyleClass(); }
  void SetClassName(const String& Value) { SetStyleClass(Value); }
  String SelfStyle() const { return GetAttribute(u"style"); }
  String GetSelfStyle() const { return SelfStyle(); }

  // Parses an attribute text (name="value" pairs) into the node's attribute list.
  void ParseAttributes(const String& s);
  void ToggleClass(const String& CSSClass);
  // Moves the children into E from position Index on (-1: after E's last child).
  void MoveChildrento(THtNode* E, int32_t Index);
  // Moves the child OldNode to the position the child NewNode has.
  void MoveNode(THtNode* OldNode, THtNode* NewNode);
  // Typed forms of the node-tree lookups (null when the node found is not an HTML node).
  THtmlNode* FindNode(const String& NodeName) const;
  THtmlNode* GetNode(int32_t Index) const;
  // Number of tagged nodes from the root of the tree up to and including this one.
  int32_t AbsoluteTagIndex() const;
  // Numbers the elements from this node to the end of the tree in the attribute "_id".
  void EnumerateElements();

  // Parses HTML into a new parentless node and returns its inner text.
  static String HTMLtoText(const String& HTML);
  // Installs the process-wide procedure that maps system colour indexes to ARGB values.
  static void SetThemeColorPrc(TThemeColorProc Proc);
};

}  // namespace qv
