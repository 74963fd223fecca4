// The registry that chooses the node class for a tag when a tree is built: the layout engine,
// the MathML renderer and the DOCX reader each keep one. Tags are looked up lower-cased; "*"
// registers the class for unregistered tags and the empty name the class for text nodes.
#pragma once

#include "foundation/object.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/classref.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;
// A class reference to THtNode or a descendant, used as a factory.
using THtNodeClass = const rtl::TClassRef<THtNode>*;

// One registry entry; owned by the registry.
class THtElementClassContainer : public TObject {
 public:
  String FTag;  // the tag in lower case (A-Z folded); the dictionary key
  THtNodeClass FNodeClass = nullptr;
  THtElementClassContainer(StringView ATag, THtNodeClass ANodeClass);
};

class TElementClasses : public THtObjectDictionary {
 public:
  // Class for tags without an entry; set when "*" is registered.
  THtNodeClass FAnyTagClass = nullptr;
  // Class for text nodes (the empty tag); set when the empty name is registered.
  THtNodeClass FTextClass = nullptr;
  // Class when neither an entry nor FAnyTagClass applies. Each owner sets its own base class
  // right after creating the registry.
  THtNodeClass FDefaultClass = nullptr;

  // An empty, owning registry with room for 127 entries. Without ADefaultClass the default is
  // THtmlNode, the class of HTML trees.
  explicit TElementClasses(THtNodeClass ADefaultClass = nullptr);

  // Empty tag: FTextClass (may be null; the caller then uses its own fallback). Otherwise the
  // entry of the tag with A-Z lowered, else FAnyTagClass when set, else FDefaultClass.
  THtNodeClass GetElementClass(StringView Tag) const;
  // Stores an entry (owned), replacing and freeing an earlier one of the same tag; "*" also
  // sets FAnyTagClass and the empty name FTextClass. Use this rather than the dictionary's own
  // insertion, which does not know those two names.
  void AddObject(THtElementClassContainer* Container);
  // Registration as the owning units perform it: AddObject(new container(ATag, AClass)).
  void RegisterClass(StringView ATag, THtNodeClass AClass);
};

}  // namespace qv
