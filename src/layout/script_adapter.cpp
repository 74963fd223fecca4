/*
 * Keeps host methods in a map under lower-cased names and calls one when a handler text starts
 * with "form." and names it. The adapter class used by the whole process sits in an atomic pointer
 * that starts at the base class.
 */
#include "layout/script_adapter.h"

#include <atomic>

#include "layout/document.h"

namespace qv {

namespace {
THtScriptAdapter* CreateBaseAdapter() { return new THtScriptAdapter(); }

std::atomic<CHtScriptAdapter> GAdapterClass{&THtScriptAdapter::ClassRef};
}  // namespace

const rtl::TClassRef<THtScriptAdapter> THtScriptAdapter::ClassRef = {u"THtScriptAdapter", nullptr,
                                                                     &CreateBaseAdapter};

CHtScriptAdapter ScriptAdapterClass() { return GAdapterClass.load(); }
void SetScriptAdapterClass(CHtScriptAdapter Value) { GAdapterClass.store(Value); }

void THtScriptAdapter::RegisterFormMethod(const String& Name, TFormMethod Method) {
  String key = rtl::AsciiLowerCase(Name);
  // An empty Method erases the key, so a name that FindFormMethod finds holds something callable.
  if (Method)
    FFormMethods[key] = std::move(Method);
  else
    FFormMethods.erase(key);
}

const THtScriptAdapter::TFormMethod* THtScriptAdapter::FindFormMethod(const String& Name) const {
  auto it = FFormMethods.find(rtl::AsciiLowerCase(Name));
  // The pointer leads into the map and dies with its entry.
  return it == FFormMethods.end() ? nullptr : &it->second;
}

void THtScriptAdapter::Run(TElement* Element, const String&, const String& Script) {
  // The prefix is five characters, so a bare "form." stops here, while "FORM.Save" goes on to look
  // up "save".
  if (!Element || Script.size() <= 5) return;
  if (rtl::AsciiLowerCase(StringView(Script).substr(0, 5)) != u"form.") return;
  if (!Element->Document || !Element->Document->Control) return;
  // The host's own method, called directly: the handler text is a name, never code.
  if (const TFormMethod* m = FindFormMethod(Script.substr(5))) {
    TFormMethod f = *m;  // the method may withdraw itself
    f(Element);
  }
}

}  // namespace qv
