#include "painted_document.h"

#include <cmath>
#include <cstdlib>

#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace qvtool {


std::unique_ptr<qv::THtDocument> PaintedDocument(const std::string& File, int32_t Width) {
  auto doc = qv::OpenDocument(rtl::UTF8ToUTF16(File));
  // Laid out: hit tests mark what a paint of the layout would draw before they ask.
  doc->CalcSize(Width, 600);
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
