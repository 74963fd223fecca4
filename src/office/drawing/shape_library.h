// The preset shapes of DrawingML: the standard's file of preset definitions, built into the
// program and parsed once, on first use, into one XML tree that every converter shares.
#pragma once

#include <memory>

#include "markup/xml_node.h"

namespace qv {

class TOOShapeLibrary {
 public:
  // Builds the tree from the built-in definitions (only GetShapeLibrary calls it).
  TOOShapeLibrary();
  // The definition element of the preset Name (exact, case-sensitive), null for a name that is
  // not a preset. The tree is never changed.
  THtXMLNode* ShapeDefinition(const String& Name) const;
  // The root element of the definitions ("presetShapeDefinitons").
  THtXMLNode* Root() const { return FRoot.get(); }

 private:
  std::unique_ptr<THtXMLNode> FRoot;
};

// The shared library, created on first use; callers never free it. Raises the runtime's
// assertion failure when the office unit was not started (StartShapeLibrary).
TOOShapeLibrary* GetShapeLibrary();

// The office unit's start and end: create the lock that guards the library's creation, and free
// the library and the lock.
void StartShapeLibrary();
void FinishShapeLibrary();

}  // namespace qv
