/*
 * Maps tag names to node classes through an owning dictionary keyed by the folded tag.
 * Registration also copies the classes of the two special names into fields, which lookups fall
 * back on without a second search.
 */
#include "markup/element_classes.h"

#include <memory>

#include "markup/html_node.h"

namespace qv {

THtElementClassContainer::THtElementClassContainer(StringView ATag, THtNodeClass ANodeClass)
    : FTag(rtl::AsciiLowerCase(ATag)), FNodeClass(ANodeClass) {}

TElementClasses::TElementClasses(THtNodeClass ADefaultClass)
    : THtObjectDictionary(127, true, FieldOffset(&THtElementClassContainer::FTag)),
      FDefaultClass(ADefaultClass ? ADefaultClass : &THtmlNode::ClassRef) {}

THtNodeClass TElementClasses::GetElementClass(StringView Tag) const {
  if (Tag.empty()) return FTextClass;
  TObject* obj = nullptr;
  bool found = false;
  // Tags arrive lower-cased from the parser in HTML mode; fold only when needed.
  bool lower = true;
  for (Char c : Tag)
    if (c >= u'A' && c <= u'Z') {
      lower = false;
      break;
    }
  if (lower) found = TryGetValue(Tag, obj);
  else found = TryGetValue(rtl::AsciiLowerCase(Tag), obj);
  if (found) return static_cast<THtElementClassContainer*>(obj)->FNodeClass;
  // A registered "*" outranks the owner's default.
  return FAnyTagClass ? FAnyTagClass : FDefaultClass;
}

void TElementClasses::AddObject(THtElementClassContainer* Container) {
  if (!Container) return;
  // FTag is public and may have changed since construction, so it is folded again before it
  // becomes the key.
  Container->FTag = rtl::AsciiLowerCase(Container->FTag);
  if (Container->FTag == u"*") FAnyTagClass = Container->FNodeClass;
  else if (Container->FTag.empty()) FTextClass = Container->FNodeClass;
  THtObjectDictionary::AddObject(Container);
}

void TElementClasses::RegisterClass(StringView ATag, THtNodeClass AClass) {
  // The pointer keeps ownership until AddObject has returned, so an exception there frees the
  // container; release then leaves it to the registry.
  std::unique_ptr<THtElementClassContainer> made(new THtElementClassContainer(ATag, AClass));
  AddObject(made.get());
  made.release();
}

}  // namespace qv
