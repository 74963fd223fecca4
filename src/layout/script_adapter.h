// THtScriptAdapter: the seam between a document and a script engine. A document hands the
// scripts and event handlers of its markup to one adapter; the base adapter runs no script at
// all. Its one behaviour is the dispatch of "form." handlers ("onclick=\"form.Save\""), and only
// to handlers the host registered by name: a document never chooses host code the host did not
// offer, and every other handler text stays inert.
#pragma once

#include <functional>
#include <map>

#include "foundation/object.h"
#include "rtl/classref.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace qv {

class TElement;
class THtDocument;

class THtScriptAdapter {
 public:
  static const rtl::TClassRef<THtScriptAdapter> ClassRef;

  THtScriptAdapter() = default;
  virtual ~THtScriptAdapter() = default;
  THtScriptAdapter(const THtScriptAdapter&) = delete;
  THtScriptAdapter& operator=(const THtScriptAdapter&) = delete;

  virtual void AddScript(const String& Script, const String& ScriptType) {}
  virtual void Compile() {}
  virtual void Clear() {}
  virtual void OnLoad(THtDocument* ADocument) {}
  // A "form." handler (the prefix in any letter case) runs the host method registered under
  // the rest of Script, with Element as the sender, when Element's document has a host control.
  // Anything else does nothing; Event is not used here.
  virtual void Run(TElement* Element, const String& Event, const String& Script);
  virtual void RegisterObject(const String& Name, TObject* Value) {}
  virtual rtl::Variant RunFunction(TElement* Element, TObject* Func, const rtl::Variant& Params) {
    return rtl::Variant();
  }

  // ---- The host's methods ----
  using TFormMethod = std::function<void(TElement* Sender)>;
  // Offers Method to "form." handlers under Name (ASCII letters compare without case); an empty
  // Method withdraws the name.
  void RegisterFormMethod(const String& Name, TFormMethod Method);
  // The method registered under Name, or null.
  const TFormMethod* FindFormMethod(const String& Name) const;

 private:
  std::map<String, TFormMethod> FFormMethods;  // keyed by the lower-cased name
};

// The class documents create their adapter of: "class of THtScriptAdapter".
using CHtScriptAdapter = const rtl::TClassRef<THtScriptAdapter>*;

// The process-wide adapter class; THtScriptAdapter itself until a host sets another, or null
// (then documents have no adapter unless one is assigned, and run no element events).
CHtScriptAdapter ScriptAdapterClass();
void SetScriptAdapterClass(CHtScriptAdapter Value);

}  // namespace qv
