// Fuzz target of chart parts: the bytes are read as the XML of a chart part (a c:chartSpace
// root) and turned into HTML by TOODocument::ChartAsHTML through the report document; the
// result must be one svg element that parses again as HTML, and the same text as a report
// document gives for the markup inside an element, where the chart is read and written as any
// markup. Seeds: the chart parts of the corpus packages and the fixtures of the chart tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "markup/html_node.h"
#include "office/charts/report_document.h"
#include "office/charts/report_unit.h"
#include "office/oo_document.h"
#include "rtl/strings.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    InitializeReportUnit();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
    return true;
  }();
  (void)started;
  std::unique_ptr<THtXMLNode> part;
  try {
    part = std::make_unique<THtXMLNode>(rtl::UTF8ToUTF16(std::string(reinterpret_cast<const char*>(data), size)));
  } catch (const rtl::Exception&) {
    return 0;
  }
  TOODocument doc;
  String html;
  try {
    html = doc.ChartAsHTML(part.get(), 400, 300);
  } catch (const rtl::Exception&) {
    return 0;
  }
  if (html.compare(0, 4, u"<svg") != 0) std::abort();
  THtmlNode parsed;
  parsed.Parse(html);
  if (!parsed.FindNode(u"svg")) std::abort();
  const String markup = doc.ChartMarkup(part.get(), 400, 300);
  String inside;
  try {
    inside = THtReportDocument::CreatefromString(u"<div>" + markup + u"</div>")->Render();
  } catch (const rtl::Exception&) {
    std::abort();  // ChartAsHTML drew the same markup
  }
  if (inside != u"<div>" + html + u"</div>") std::abort();
  return 0;
}
