// qvtool chart: a file of chart markup through the chart processor. Without options the svg
// picture; with --info the measurements, one "KEY<TAB>VALUES" line each: the drawing size, the
// value and x ranges and their scales, the series count, the legend and the chart rectangle.
// Only the chart types registered in the program draw; the others leave their series out.
#include <cstdio>
#include <string>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "office/charts/chart_processor.h"
#include "qvtool.h"
#include "rtl/numbers.h"

namespace {

std::string Num(double v) { return rtl::UTF16ToUTF8(rtl::FloatToStr(v)); }

std::string Rect(const qv::TRectF& R) {
  return Num(R.Left) + "\t" + Num(R.Top) + "\t" + Num(R.Right) + "\t" + Num(R.Bottom);
}

int RunChart(const qvtool::Args& args) {
  std::string file;
  bool info = false;
  for (const auto& a : args) {
    if (a == "--info") info = true;
    else if (file.empty()) file = a;
    else throw qvtool::UsageError("unexpected argument: " + a);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  if (!qv::RefCanvasClass) qv::RefCanvasClass = qv::RefCanvasClassOTF();
  qv::THtChartProcessor p;
  rtl::String svg;
  try {
    p.Parse(nullptr, rtl::UTF8ToUTF16(bytes.data(), bytes.size()));
    svg = p.GenerateHTML();
  } catch (const rtl::Exception& e) {
    throw std::runtime_error(qvtool::PrintablePath(file) + ": " + e.what());
  }
  if (!info) {
    qvtool::Print(svg);
    std::fputc('\n', stdout);
    return 0;
  }
  std::string out;
  out += "size\t" + std::to_string(p.Width) + "\t" + std::to_string(p.Height) + "\n";
  out += "series\t" + std::to_string(p.SeriesCount) + "\n";
  out += "rows\t" + std::to_string(p.Rows ? p.Rows->GetCount() : 0) + "\n";
  if (p.SeriesCount > 0) {
    double top, bottom, step;
    out += "y-range\t" + Num(p.miny) + "\t" + Num(p.maxy) + "\n";
    p.GetYScale(nullptr, top, bottom, step);
    out += "y-scale\t" + Num(bottom) + "\t" + Num(top) + "\t" + Num(step) + "\n";
    out += "x-range\t" + Num(p.minx) + "\t" + Num(p.maxx) + "\n";
    p.GetXScale(nullptr, top, bottom, step);
    out += "x-scale\t" + Num(bottom) + "\t" + Num(top) + "\t" + Num(step) + "\n";
  }
  out += "3d\t" + std::string(p.Is3d ? "true" : "false") + "\n";
  if (p.Legend.Visible) {
    static const char* const names[] = {"none", "left", "right", "top", "bottom"};
    const char* pos = p.Legend.Position <= qv::lpBottom ? names[p.Legend.Position] : "unknown";
    out += std::string("legend\t") + pos + "\t" + std::to_string(p.Legend.Count) + "\t" +
           std::to_string(p.Legend.Cols) + "\t" + std::to_string(p.Legend.Lines) + "\t" + Rect(p.Legend.R) + "\n";
  } else {
    out += "legend\thidden\n";
  }
  out += "chart-rect\t" + Rect(p.DefaultChartRect) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("chart", "FILE [--info]: the svg of a file of chart markup, or its sizes, ranges, scales and legend",
               RunChart);
