// THtmlAnalyzer: an HTML fragment that is about to go into an edited document, parsed once into
// a tree of its own, with the answers the inserting code asks of it (is it text only, one block,
// inline nodes, list items, table cells) and the small normalisations it makes first.
//
// The root either has no tag (a bare list of nodes) or carries the tag and attributes of the
// fragment's single outer element. Text nodes are the nodes without a tag. Every walk here is
// iterative and every change one pass over a child list, so a fragment nested at the parser's
// limit or a hundred thousand siblings wide costs its size.
#pragma once

#include <memory>
#include <vector>

#include "foundation/object.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;
class THtmlNode;

// N's child list becomes Kept, in order, in one rebuild; the nodes of Freed, taken out of it
// with their own children already moved or meant to go, are deleted.
void RebuildChildren(THtNode* N, const std::vector<THtNode*>& Kept, const std::vector<THtNode*>& Freed);

class THtmlAnalyzer : public TObject {
 public:
  // Parses the text into the root and normalises it: trailing blank text after a leading block
  // goes (while two children remain), and a single outer element becomes the root itself (its
  // tag cleared when it is "body"); otherwise the root has no tag.
  explicit THtmlAnalyzer(const String& HTML);
  ~THtmlAnalyzer() override;
  THtmlAnalyzer(const THtmlAnalyzer&) = delete;
  THtmlAnalyzer& operator=(const THtmlAnalyzer&) = delete;

  // The root of the parsed fragment (owned).
  THtmlNode* Node() const { return fNode.get(); }

  // One of the block tags, compared exactly (case included).
  static bool IsBlockTag(const String& Tag);
  // A node whose tag is a block tag or that has a block descendant.
  static bool IsBlockNode(const THtNode* N);
  // A node that is an element: it has a tag and is no comment, directive or CDATA section.
  static bool IsElementNode(const THtNode* N);

  // The first node of the tree with the tag.
  THtmlNode* FindNode(const String& Tag) const;
  // A child of the root has the tag.
  bool HasRootTag(const String& Tag) const;
  // Some descendant of N has a block tag (the first one met ends the walk).
  static bool NodeHasBlocks(const THtNode* N);
  // Delete the text children at the start (the end) of the root up to its first (last) element.
  void DeleteLeadingText();
  void DeleteTrailingText();
  // Each run of top-level "li" children (blank text between them belonging to the run) moves
  // into a new "ul" placed where the run began.
  void CheckListItems();
  // The root itself when it has a tag other than "body" or no children, else its first child.
  THtNode* FirstNode() const;

  bool HasBlocks() const;
  bool HasInline() const;
  String LeadingText() const;
  String TrailingText() const;
  bool PlainText() const;
  bool SingleBlock() const;
  bool HasTableCells() const;

 private:
  std::unique_ptr<THtmlNode> fNode;
};

}  // namespace qv
