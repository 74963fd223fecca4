// Helpers of the table tests: a document parsed from a body, laid out with fixed metrics, and
// the tables in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "elements/element_kinds.h"
#include "elements/table_model.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "rtl/strings.h"

namespace qv::test {

inline std::unique_ptr<THtDocument> TableDoc(const std::string& Body, int32_t Width = 800,
                                             const std::string& Css = "") {
  RegisterElementKinds();
  auto doc = std::make_unique<THtDocument>();
  doc->CanvasClass = FixedMetricsCanvasClass();
  doc->FontCollection.reset(doc->CanvasClass->CreateFontCollection());
  doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:20px}"
                              "i{display:block;height:20px}" +
                              Css + "</style></head><body>" + Body + "</body></html>"));
  doc->CalcSize(Width, 600);
  return doc;
}

// The tables of the document in document order.
inline std::vector<TTableElement*> Tables(THtDocument& Doc) {
  std::vector<TTableElement*> r;
  for (THtNode* n = Doc.NextNode(); n; n = n->NextNode())
    if (auto* t = dynamic_cast<TTableElement*>(n)) r.push_back(t);
  return r;
}

// The border box of E in document coordinates: x, y, width, height.
struct TBox {
  float X, Y, W, H;
};
inline TBox BoxOf(TElement* E) {
  rtl::TRectF r = E->BorderRect();
  float x = E->GetRealLeft(), y = E->GetRealTop();
  return {x + r.Left, y + r.Top, r.Width(), r.Height()};
}

}  // namespace qv::test
