// The engine's process-wide objects: the registry from tag to element class, which element
// kinds of higher layers add their tags to at start-up, and the one service object.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "markup/element_classes.h"
#include "rtl/list.h"
#include "rtl/strings.h"
#include "layout/table_interface.h"
#include "canvas/drawing_tools.h"

namespace qv {

class THtDocument;
class TElement;
class THtImageLoader;
class THtVirtualImageSource;
class TCSSStyleSheet;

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
  // ---- The user's styles (element_registry.cpp) ----
  // Style text that every document takes before its own sheets, one rule or more a line. Lines
  // may be appended at any time; SetStyles replaces them all. Both belong to the GUI thread.
  rtl::TStringList& Styles() { return FStyles; }
  void SetStyles(const rtl::TStringList& Lines);
  // The parsed form of Styles: the lines appended since the last call are parsed into it, the
  // earlier ones are not parsed again. Documents hold its rules without owning them.
  TCSSStyleSheet* StyleSheet();
  // Whether some line of Styles has a rule on :hover, :active or :focus.
  bool StylesHaveDynamicPseudoRules() const { return FDynamicPseudoRules; }

  // ---- Pictures and linked texts (image_loader_global.cpp) ----
  // The process-wide resolver of a host: answers the text of Url for Sender.
  std::function<bool(THtDocument* Sender, const String& Url, TElement* Element, String& Text)> OnGetUrl;
  // OnGetUrl when assigned; otherwise the text of a local file inside Sender's base (never the
  // network, never outside the base).
  String GetURL(THtDocument* Sender, const String& Url, TElement* Element);
  // Queues a background load of Image (owned by Doc); False when it could not be queued.
  bool LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, bool IsInline);
  void UnsubscribeLoads(THtDocument* Doc);
  // The loader, null until the first background load.
  THtImageLoader* ImageLoader() const { return FLoader.get(); }
  // Virtual picture sources: "name/rest" is served by the source registered under name.
  bool IsVirtualImage(const String& Url);
  bool GetImage(THtDocument* Sender, const String& URL, TBytes& ImageData);
  void RegisterVirtualImageSource(const String& SourceName, std::unique_ptr<THtVirtualImageSource> Source);

 private:
  std::mutex FLock;
  std::unique_ptr<THtImageLoader> FLoader;
  std::map<String, std::unique_ptr<THtVirtualImageSource>> FVirtualSources;
  rtl::TStringList FStyles;
  std::unique_ptr<TCSSStyleSheet> FParsedStyles;
  int32_t FParsedLines = -1;
  bool FDynamicPseudoRules = false;
  // Parsed sheets replaced by SetStyles: documents made before may still hold their rules.
  std::vector<std::unique_ptr<TCSSStyleSheet>> FRetiredStyles;
};

// A source of pictures built into the program, reached by "name/...".
class THtVirtualImageSource {
 public:
  virtual ~THtVirtualImageSource() = default;
  virtual bool GetImage(const String& URL, TBytes& ImageData, int32_t DPI) = 0;
};

// The program's built-in resources by name: "NAME" or "NAME:TYPE". Resources are found by
// name only; the type names no other table here and is not read.
class THtVirtualImageRes : public THtVirtualImageSource {
 public:
  bool GetImage(const String& URL, TBytes& ImageData, int32_t DPI) override;
};

// The one THtGlobal, created on first use.
std::shared_ptr<THtGlobal> GetHtGlobal();
// The one THtGlobal when it exists (never creates it: for documents freed late).
THtGlobal* ExistingHtGlobal();

class TCSSStyleSheet;

// The shared sheets of inline style attributes, keyed by the attribute's text, for all
// documents: elements whose own style is only that attribute share one parsed sheet (its
// reference count is raised for each user; the cache frees the sheets at the end). Answers null
// once the cache holds MaxSharedSelfStyles texts: later texts are parsed for the element alone.
TCSSStyleSheet* SharedSelfStyle(const String& StyleText);
// The same for an element whose own style is its style attribute (StyleText, may be empty) and
// the declarations of its presentational attributes (Presentational, not empty): elements with
// both texts the same share one sheet.
TCSSStyleSheet* SharedSelfStyle(const String& StyleText, const String& Presentational);
inline constexpr size_t MaxSharedSelfStyles = 8192;

}  // namespace qv
