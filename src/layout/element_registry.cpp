#include "layout/element_registry.h"

#include <mutex>
#include <unordered_map>

#include "css/css_style_sheet.h"
#include "css/styled_node.h"

#include "layout/element.h"
#include "layout/details_elements.h"
#include "layout/image_loader.h"
#include "layout/replaced_elements.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {
std::unique_ptr<TElementClasses> gRegistry;
std::mutex gGlobalLock;
std::shared_ptr<THtGlobal> gGlobal;
THtGlobal* gInstance = nullptr;
}  // namespace

void RegisterCoreElementClasses() {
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
  static std::mutex lock;
  static std::unordered_map<String, std::unique_ptr<TCSSStyleSheet>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(StyleText);
  if (it == cache.end()) {
    if (cache.size() >= MaxSharedSelfStyles) return nullptr;
    auto sheet = std::make_unique<TCSSStyleSheet>();
    try {
      sheet->Parse(u"*{" + StyleText + u"}", SelfStyleWeight);
    } catch (const rtl::Exception&) {
    }
    it = cache.emplace(StyleText, std::move(sheet)).first;
  }
  ++it->second->RefCounter;
  return it->second.get();
}

THtGlobal::THtGlobal() {
  if (gInstance) throw rtl::Exception(u"Only single instance of THtGlobal is allowed");
  gInstance = this;
  RegisterVirtualImageSource(u"_resource", std::make_unique<THtVirtualImageRes>());
}

THtGlobal::~THtGlobal() {
  FLoader.reset();
  gInstance = nullptr;
}

THtGlobal* ExistingHtGlobal() {
  std::lock_guard<std::mutex> lock(gGlobalLock);
  return gInstance;
}

std::shared_ptr<THtGlobal> GetHtGlobal() {
  std::lock_guard<std::mutex> lock(gGlobalLock);
  if (!gGlobal) gGlobal = std::make_shared<THtGlobal>();
  return gGlobal;
}

ITableCell* AsTableCell(TElement* E) { return dynamic_cast<ITableCell*>(E); }
ITableRow* AsTableRow(TElement* E) { return dynamic_cast<ITableRow*>(E); }
ITableElement* AsTableElement(TElement* E) { return dynamic_cast<ITableElement*>(E); }

}  // namespace qv
