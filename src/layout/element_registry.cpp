/*
 * Holds the engine's process-wide state: which element class a tag creates, the parsed sheets
 * shared by elements with equal style texts, and the single service object with the user's styles.
 * The registry fills itself on first access, so the core entries are in place before
 * RegisterElementClass adds or replaces one. User style lines are only stored when they are set
 * and get parsed when the sheet is next asked for. gGlobalLock covers creating and finding the
 * service object, while the object's own FLock covers the parsing.
 */
#include "layout/element_registry.h"

#include <mutex>
#include <string>

#include "css/css_style_sheet.h"
#include "css/styled_node.h"

#include "layout/element.h"
#include "layout/details_elements.h"
#include "layout/image_loader.h"
#include "layout/replaced_elements.h"
#include "layout/self_styles.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {
std::unique_ptr<TElementClasses> gRegistry;
std::mutex gGlobalLock;
std::shared_ptr<THtGlobal> gGlobal;
// Set by the constructor and cleared by the destructor, so it follows the object however it was
// made, while gGlobal only knows the one made by GetHtGlobal.
THtGlobal* gInstance = nullptr;
}  // namespace

void RegisterCoreElementClasses() {
  // A repeated call keeps the registry object, but registers the core classes for the tags below
  // once more.
  if (!gRegistry) gRegistry = std::make_unique<TElementClasses>(&TElement::ClassRef);
  gRegistry->FDefaultClass = &TElement::ClassRef;
  gRegistry->RegisterClass(u"", &TTextElement::ClassRef);
  gRegistry->RegisterClass(u"br", &TTextElement::ClassRef);
  gRegistry->RegisterClass(u"*", &TElement::ClassRef);
  gRegistry->RegisterClass(u"img", &TImageElement::ClassRef);
  gRegistry->RegisterClass(u"iframe", &TIFrameElement::ClassRef);
  gRegistry->RegisterClass(u"control", &TControlElement::ClassRef);
  gRegistry->RegisterClass(u"details", &TDetailsElement::ClassRef);
}

TElementClasses& ElementClassRegistry() {
  if (!gRegistry) RegisterCoreElementClasses();
  return *gRegistry;
}

void RegisterElementClass(StringView ATag, THtNodeClass AClass) {
  ElementClassRegistry().RegisterClass(ATag, AClass);
}

TCSSStyleSheet* SharedSelfStyle(const String& StyleText) {
  TSelfStyles& cache = InlineStyleSheets();
  TCSSStyleSheet* sheet = nullptr;
  if (!cache.FindSS(StyleText, sheet)) {
    // A full cache still serves the texts it holds; only a new text is turned away, before it is
    // parsed.
    if (cache.Count() >= MaxSharedSelfStyles) return nullptr;
    auto made = std::make_unique<TCSSStyleSheet>();
    try {
      // The bare declarations get a universal selector to form a whole rule. If parsing throws,
      // the sheet is still cached below with what it has, so the same text is not parsed again for
      // the next element.
      made->Parse(u"*{" + StyleText + u"}", SelfStyleWeight);
    } catch (const rtl::Exception&) {
    }
    sheet = cache.AddSS(StyleText, made);
    if (!sheet) return nullptr;
  }
  ++sheet->RefCounter;
  return sheet;
}

TCSSStyleSheet* SharedSelfStyle(const String& StyleText, const String& Presentational) {
  // A dictionary of its own: the key holds both texts, the first one's length in front.
  static TSelfStyles cache(MaxSharedSelfStyles);
  // The length keeps different splits of the same characters apart: "ab" with "c" gives "2:abc",
  // "a" with "bc" gives "1:abc".
  const String key = rtl::UTF8ToUTF16(std::to_string(StyleText.size())) + u":" + StyleText + Presentational;
  TCSSStyleSheet* sheet = nullptr;
  if (!cache.FindSS(key, sheet)) {
    if (cache.Count() >= MaxSharedSelfStyles) return nullptr;
    // Parsed as an element's own sheet is (TStyledHTMLNode::ParseIntoSelfSheet).
    auto made = std::make_unique<TCSSStyleSheet>();
    if (!StyleText.empty()) made->Parse(u"*{" + StyleText + u"}", SelfStyleWeight);
    made->Parse(u"*{" + Presentational + u"}", SelfStyleWeight);
    sheet = cache.AddSS(key, made);
    if (!sheet) return nullptr;
  }
  ++sheet->RefCounter;
  return sheet;
}

void THtGlobal::SetStyles(const rtl::TStringList& Lines) {
  FStyles.Clear();
  for (int32_t i = 0; i < Lines.Count(); ++i) FStyles.Add(Lines[i]);
  // Earlier lines changed: the sheet is parsed anew, the old one kept for the documents that
  // hold its rules.
  if (FParsedStyles) FRetiredStyles.push_back(std::move(FParsedStyles));
  FParsedLines = -1;
  FDynamicPseudoRules = false;
}

TCSSStyleSheet* THtGlobal::StyleSheet() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FParsedStyles) FParsedStyles = std::make_unique<TCSSStyleSheet>();
  if (FParsedLines + 1 < FStyles.Count()) {
    String text;
    for (int32_t i = FParsedLines + 1; i < FStyles.Count(); ++i) text += FStyles[i] + u"\n";
    // Advanced before the parse, so a text that throws is not parsed again on the next call.
    FParsedLines = FStyles.Count() - 1;
    String lower = rtl::AsciiLowerCase(text);
    // A plain text search, so a match inside a comment counts too. The flag stays set until
    // SetStyles.
    if (lower.find(u":hover") != String::npos || lower.find(u":active") != String::npos ||
        lower.find(u":focus") != String::npos)
      FDynamicPseudoRules = true;
    // A text the parser gives up on keeps the rules read before the error.
    try {
      FParsedStyles->Parse(text);
    } catch (const rtl::Exception&) {
    }
  }
  return FParsedStyles.get();
}

THtGlobal::THtGlobal() {
  if (gInstance) throw rtl::Exception(u"Only single instance of THtGlobal is allowed");
  gInstance = this;
  RegisterVirtualImageSource(u"_resource", std::make_unique<THtVirtualImageRes>());
}

THtGlobal::~THtGlobal() {
  // The loader goes first, while the other members and gInstance are still there.
  FLoader.reset();
  gInstance = nullptr;
}

THtGlobal* ExistingHtGlobal() {
  std::lock_guard<std::mutex> lock(gGlobalLock);
  return gInstance;
}

std::shared_ptr<THtGlobal> GetHtGlobal() {
  std::lock_guard<std::mutex> lock(gGlobalLock);
  // The constructor runs with gGlobalLock held, and the mutex is not recursive: nothing the
  // constructor calls may use GetHtGlobal or ExistingHtGlobal.
  if (!gGlobal) gGlobal = std::make_shared<THtGlobal>();
  return gGlobal;
}

// These three casts answer null for a null element and for one whose class lacks the interface.
ITableCell* AsTableCell(TElement* E) { return dynamic_cast<ITableCell*>(E); }
ITableRow* AsTableRow(TElement* E) { return dynamic_cast<ITableRow*>(E); }
ITableElement* AsTableElement(TElement* E) { return dynamic_cast<ITableElement*>(E); }

}  // namespace qv
