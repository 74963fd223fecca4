// Helpers of the SVG tests: a document with one inline svg, laid out with fixed metrics and
// painted on the recording canvas.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "elements/element_kinds.h"
#include "elements/svg_root.h"
#include "elements/svg_text.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"

namespace qv::test {

struct TSVGDoc {
  std::unique_ptr<THtDocument> Doc = std::make_unique<THtDocument>();
  TSVGElement* Svg = nullptr;

  // Body is the markup inside the body; the body has no margin, the view is W x H px.
  explicit TSVGDoc(const std::string& Body, int32_t W = 600, int32_t H = 400) {
    RegisterElementKinds();
    Doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px}</style></head><body>" +
                                Body + "</body></html>"));
    Doc->CalcSize(W, H);
    Svg = Find<TSVGElement>(u"svg");
  }

  template <typename T>
  T* Find(const String& Tag, int32_t Nth = 0) {
    std::vector<TElement*> stack{Doc.get()};
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      if (rtl::SameText(e->FTag, Tag))
        if (auto* t = dynamic_cast<T*>(e); t && Nth-- == 0) return t;
      for (int32_t i = e->ChildCount(); i-- > 0;)
        if (TElement* c = e->GetChild(i)) stack.push_back(c);
    }
    return nullptr;
  }
  template <typename T>
  T* ById(const String& Id) {
    std::vector<TElement*> stack{Doc.get()};
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return dynamic_cast<T*>(e);
      for (int32_t i = e->ChildCount(); i-- > 0;)
        if (TElement* c = e->GetChild(i)) stack.push_back(c);
    }
    return nullptr;
  }

  // Paints the document on the recording canvas; the log of the paint.
  std::vector<std::string> Paint() {
    RecLog().clear();
    TRecCanvas C;
    TPaintOptions O;
    PaintDocument(*Doc, C, O);
    std::vector<std::string> r = RecLog();
    RecLog().clear();
    return r;
  }
};

inline std::string Joined(const std::vector<std::string>& L) {
  std::string s;
  for (const auto& l : L) s += l + "\n";
  return s;
}

inline std::vector<std::string> Matching(const std::vector<std::string>& L, const std::string& Prefix) {
  std::vector<std::string> r;
  for (const auto& l : L)
    if (l.compare(0, Prefix.size(), Prefix) == 0) r.push_back(l);
  return r;
}

}  // namespace qv::test
