#include "painted_document.h"

#include <cmath>
#include <cstdlib>

#include "canvas/meta_canvas.h"
#include "formats/engine.h"
#include "layout/element_paint.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace qvtool {


std::unique_ptr<qv::THtDocument> PaintedDocument(const std::string& File, int32_t Width) {
  auto doc = qv::OpenDocument(rtl::UTF8ToUTF16(File));
  doc->CalcSize(Width, 600);
  // Painted once onto a recording that is thrown away (it takes every call a page can make).
  qv::THtMetaCanvas C;
  qv::PaintDocument(*doc, C, qv::TPaintOptions());
  return doc;
}

float ParseCoordinate(const std::string& S) {
  char* end = nullptr;
  double v = std::strtod(S.c_str(), &end);
  if (S.empty() || *end || !std::isfinite(v) || std::fabs(v) > 1e9) throw UsageError("bad coordinate: " + S);
  return float(v);
}

int32_t ParseWidth(const std::string& S) {
  char* end = nullptr;
  long v = std::strtol(S.c_str(), &end, 10);
  if (S.empty() || *end || v <= 0 || v > 1000000) throw UsageError("bad width: " + S);
  return int32_t(v);
}

}  // namespace qvtool
