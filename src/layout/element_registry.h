// The engine's process-wide objects: the registry from tag to element class, which element
// kinds of higher layers add their tags to at start-up, and the one service object.
#pragma once

#include <memory>

#include "markup/element_classes.h"
#include "rtl/strings.h"
#include "layout/table_interface.h"

namespace qv {

// The registry, with the core registrations made on first use.
TElementClasses& ElementClassRegistry();
// Registers AClass for ATag (lower case; "*" for any tag, "" for text nodes), replacing an
// earlier entry of the tag.
void RegisterElementClass(StringView ATag, THtNodeClass AClass);
// Creates the registry when needed and makes the core registrations: text nodes and "br" are
// text elements, every other tag a plain element.
void RegisterCoreElementClasses();

// The process-wide service object of the engine.
class THtGlobal {
 public:
  // Raises "Only single instance of THtGlobal is allowed" when one exists already.
  THtGlobal();
  ~THtGlobal();
  THtGlobal(const THtGlobal&) = delete;
  THtGlobal& operator=(const THtGlobal&) = delete;
  // Style text that every document adds after its own sheets (the user's styles).
  String UserStyles;
};

// The one THtGlobal, created on first use.
std::shared_ptr<THtGlobal> GetHtGlobal();

class TCSSStyleSheet;

// The shared sheets of inline style attributes, keyed by the attribute's text, for all
// documents: elements whose own style is only that attribute share one parsed sheet (its
// reference count is raised for each user; the cache frees the sheets at the end). Answers null
// once the cache holds MaxSharedSelfStyles texts: later texts are parsed for the element alone.
TCSSStyleSheet* SharedSelfStyle(const String& StyleText);
inline constexpr size_t MaxSharedSelfStyles = 8192;

}  // namespace qv
