// The line format that html-tree and xml-tree share: one node a line in pre-order, indented two
// spaces a level. An element is its tag name followed by name="value" attributes, with its own
// leading text on the next line one level deeper; any other node is a kind and its quoted text
// (#text "...", #comment "..."). Each command says which nodes are no elements and when an
// element's own text is shown.
#pragma once

#include <string>

#include "markup/node_tree.h"

namespace qvtool {

// S as UTF-8 after out: names and most texts are ASCII, copied without a string of their own.
void AppendName(std::string& out, rtl::StringView s);

class TreePrinter {
 public:
  TreePrinter() = default;
  TreePrinter(const TreePrinter&) = delete;
  TreePrinter& operator=(const TreePrinter&) = delete;
  virtual ~TreePrinter();

  // The tree below and including root, without recursion, so that any depth prints.
  void PrintTree(const qv::THtNode& root);
  // One line of a kind and its quoted text at depth 0.
  void QuotedLine(const char* kind, const qv::String& s);

 protected:
  // Writes the one item that stands for a node that is no element and returns true; returns
  // false for an element.
  virtual bool NonElement(const qv::THtNode& n) = 0;
  // Whether an element's own leading text gets its line.
  virtual bool ShowsOwnText(const qv::THtNode& n) const { return !n.FContent.empty(); }

  // kind "text", with the text escaped by QuoteText.
  void Quoted(const char* kind, const qv::String& s);
  void Write(const char* s) { FOut += s; }

 private:
  void Node(const qv::THtNode& n, int depth);
  void Indent(int depth) { FOut.append(size_t(depth) * 2, ' '); }
  void EndLine();
  void Flush();

  std::string FOut;
};

}  // namespace qvtool
