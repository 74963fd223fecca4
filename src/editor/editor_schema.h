// THtEditorSchema: the small XML Schema subset that limits which tags an editor may put where.
// A top-level "xs:element" with a "name" defines the children of document elements of that
// tag through the first child of its "xs:complexType": a "choice" of element references and
// group references (with a "maxOccurs" on the choice bounding the number of element children),
// a "group" reference, or a "sequence" of element references each with its own "maxOccurs".
// A top-level "xs:group" holds a "choice". Without a definition everything is allowed.
//
// The schema is text from the host: it is read by the XML reader, which resolves no entity and
// reads no document type; "include", "import" and "redefine" are plain unknown elements here and
// are never followed. Child lists are read from their first element child (white space and
// comments between the schema's elements do not count). A "maxOccurs" that is neither
// "unbounded" nor a decimal number counts as no limit. Definitions and groups are indexed when
// the schema is made, and a query enters each group at most once (a group met again, directly or
// around a cycle, answers False), so a query costs at most the schema's size plus the element's
// children.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/object.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

class THtEditorSchema : public TObject {
 public:
  // Parses the schema text; malformed text raises the XML reader's exception.
  explicit THtEditorSchema(const String& SchemaText);
  ~THtEditorSchema() override;

  // Whether an element with the tag may be added as a child of Element.
  virtual bool CanAddTag(THtNode* Element, const String& Tag);

  THtXMLNode* Schema() const { return fSchema.get(); }
  const String& NS() const { return fNS; }

  // A "maxOccurs" value: -1 for no limit ("unbounded", empty, or text that is no decimal
  // number), else the number (saturating at INT32_MAX).
  static int64_t MaxOccurs(const String& Value);

 private:
  struct TQuery;
  bool Choice(THtNode* ChoiceNode, TQuery& Q);
  bool Group(THtNode* GroupRef, TQuery& Q);
  // The choice of the group a reference names, when the query has not entered it yet.
  THtNode* GroupChoice(THtNode* GroupRef, TQuery& Q);
  bool Sequence(THtNode* SequenceNode, TQuery& Q);

  std::unique_ptr<THtXMLNode> fSchema;
  String fNS;
  // The first top-level "xs:element" and "xs:group" of each name.
  std::unordered_map<String, THtNode*> fElements, fGroups;
};

}  // namespace qv
