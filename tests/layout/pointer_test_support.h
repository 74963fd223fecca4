// Shared pieces of the pointer tests: a document laid out and painted once on the recording
// canvas (pointer input is ignored before the first paint), element look-up by id, and a
// script adapter that records what the document hands it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/script_adapter.h"
#include "rtl/strings.h"

namespace qv::test {

// Body in a page without margins, 10 px text, laid out W x H and painted.
inline std::unique_ptr<THtDocument> PointerDoc(const std::string& Body, const std::string& Css = "",
                                               int32_t W = 400, int32_t H = 300) {
  auto doc = std::make_unique<THtDocument>();
  doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}" +
                              Css + "</style></head><body>" + Body + "</body></html>"));
  doc->CalcSize(W, H);
  TRecCanvas C;
  PaintDocument(*doc, C, TPaintOptions());
  RecLog().clear();
  return doc;
}

inline TElement* ById(THtDocument& D, const char* Id) {
  for (TElement* e = D.NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(u"id") == rtl::UTF8ToUTF16(Id)) return e;
  return nullptr;
}

// "TAG" or "TAG#ID" of an element.
inline std::string Name(TElement* E) {
  if (!E) return "-";
  std::string s = rtl::UTF16ToUTF8(E->FTag);
  std::string id = rtl::UTF16ToUTF8(E->GetAttribute(u"id"));
  return id.empty() ? s : s + "#" + id;
}

// Records every Run and RunFunction as "run NAME EVENT SCRIPT" / "fn NAME EVENT" and still
// gives the base adapter's "form." dispatch.
class TRecordingAdapter : public THtScriptAdapter {
 public:
  std::vector<std::string> Calls;
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Calls.push_back("run " + Name(Element) + " " + rtl::UTF16ToUTF8(Event) + " " + rtl::UTF16ToUTF8(Script));
    THtScriptAdapter::Run(Element, Event, Script);
  }
  rtl::Variant RunFunction(TElement* Element, TObject* Func, const rtl::Variant& Params) override {
    Calls.push_back("fn " + Name(Element));
    return rtl::Variant();
  }
};

}  // namespace qv::test
