// The relationships part of a package part (the part's name with ".rels" in the "_rels" folder
// beside it): a "Relationships" root whose "Relationship" children carry "Id", "Type" and
// "Target". TOORelations looks a relationship up by id and turns targets into package paths
// (no leading "/", "../" climbed against the owning part's folder) and back.
//
// Look-ups by id and the next free id go through an index of the children, so that a reader
// that resolves or adds every one of many relations stays linear. The index follows
// AddRelation and is rebuilt whenever the child list has changed in any other way.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

class TOORelations : public THtXMLNode {
  QV_NODE_CLASS(TOORelations)

  TOORelations() = default;

  // The package folder of the part that owns these relationships, with a trailing "/" ("word/",
  // "ppt/slides/"); set by the reader that loads them.
  String FBasePath;

  // The "Target" of the first child whose "Id" is Id; empty when none.
  String Target(const String& Id);
  // A target as a package path: a leading "/" goes, "../" climbs out of the base folder.
  String RelativetoAbsolute(const String& Target) const;
  // The inverse: a package path relative to the base folder.
  String AbsolutetoRelative(const String& Path) const;
  // Target(Id) made absolute; empty when there is no such relationship.
  String GetFileName(const String& Id);
  // "rId" + the smallest N from 1 that no child's "Id" already is.
  String GenRelID();
  // Appends a "Relationship" with "Type", "Target" and "Id" in that order.
  THtXMLNode* AddRelation(const String& RelType, const String& Target, const String& Id);

 private:
  void Index(THtNode* Child);
  void CheckIndex();
  // Id -> first child with it, the numbers N of the ids "rIdN" in use, and the child list that
  // the index describes (its count and last child).
  std::unordered_map<String, THtNode*> FIds;
  std::unordered_set<uint32_t> FUsed;
  uint32_t FFreeFrom = 1;
  int32_t FIndexedCount = -1;
  THtNode* FIndexedLast = nullptr;
};

}  // namespace qv
