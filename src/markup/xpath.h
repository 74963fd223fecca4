// The small path language with which node trees are queried: "//w:r", ".//wp:extent",
// "w:sectPr/w:pgSz/@w:w", "//*[@Id='r1']", "a[0]", "a[last()]", "x[@n>=10 and not @b]".
// TXPathProcessor compiles a path into a chain of steps; its evaluation routines collect the
// matching nodes (or the text of the first), call a callback for each match, or write a value,
// creating missing elements. The entry points are THtNode::XPath, THtNode::XPathValue and
// THtXMLNode::XPathSet. A processor lives for one call.
//
// Malformed paths raise nothing: they match nothing. The walks keep their own stack instead of
// recursing over the tree, and predicates nest at most MaxXPathNesting deep (deeper ones are
// false), so neither a deep tree nor a hostile path can exhaust the stack.
#pragma once

#include <cstdint>
#include <vector>

#include "markup/node_tree.h"
#include "rtl/strings.h"

namespace qv {

class THtNodeList;
class TXPathProcessor;

// Paths inside predicates evaluated inside predicates ... at most this deep.
inline constexpr int32_t MaxXPathNesting = 32;

enum TXPathNodeKind : uint8_t { xkTag, xkAttr, xkAsterisk, xkParent, xkCurrent };
enum TXConditionType : uint8_t { ctEQ, ctNotEQ, ctLess, ctAbove, ctLessEQ, ctAboveEQ, ctIndex };
enum TXBoolOp : uint8_t { boAnd, boOr, boNot };

// One term of a predicate: the operands as written (quotes and '@' removed), what they are, the
// operator, and how the term joins the terms before it.
struct TXCondition {
  String left, right;
  bool leftstr = false, rightstr = false;
  bool leftattr = false, rightattr = false;
  TXConditionType ctype = ctEQ;
  // The position for ctIndex; -1 for last().
  int32_t index = 0;
  TXBoolOp Op = boAnd;
};

// One step of a path.
struct TXPathNode {
  TXPathNodeKind Kind = xkTag;
  // Written after a double slash: searches all descendants.
  bool All = false;
  // The name to match; the attribute name for xkAttr; empty for text().
  String Tag;
  std::vector<TXCondition> Conditions;
  // The following step; null on the last.
  TXPathNode* Next = nullptr;
  TXPathProcessor* Processor = nullptr;
};
using PXPathNode = TXPathNode*;

class TXPathProcessor {
 public:
  // The path starts with '/'.
  bool Root = false;
  // The result of a value query.
  String Value;
  std::vector<TXPathNode> Nodes;
  // The node a "current" step stands for; not owned.
  THtNode* Current = nullptr;

  explicit TXPathProcessor(const String& xpath);
  TXPathProcessor(const TXPathProcessor&) = delete;
  TXPathProcessor& operator=(const TXPathProcessor&) = delete;

  // The first step, null for a path without steps.
  TXPathNode* FirstStep() { return Nodes.empty() ? nullptr : &Nodes.front(); }

  // Reads the step at p (not beyond pend) into PN; p ends after the step and its '/'.
  void ExtractPathPart(const Char*& p, const Char* pend, PXPathNode PN);
  // Fills PN's terms from the text inside a step's brackets.
  void ParseConditions(const String& s, PXPathNode PN);

  // Evaluates the chain from Step below Node: matches are appended to List, or, without a list,
  // Value receives the text of the first match.
  void XPathCollect(THtNode* Node, TXPathNode* Step, THtNodeList* List, bool FirstOnly);
  // Calls Proc for each match; false when a call cleared its ContinueFlag.
  bool XPathVisit(THtNode* Node, TXPathNode* Step, const THtNodeProcRef& Proc);
  // Whether Node passes Step's terms.
  bool XPathTestConditions(THtNode* Node, TXPathNode* Step);
  // Writes Value along the chain below an XML node.
  void XPathSetStep(THtNode* Node, TXPathNode* Step, const String& AValue);

 private:
  // Whether child C matches Step (name or asterisk, then the terms).
  bool Matches(THtNode* C, TXPathNode* Step);
  // The value of one operand for a term evaluated at Node.
  String OperandValue(THtNode* Node, const String& Operand, bool IsLiteral, bool IsAttr);
};

}  // namespace qv
