// qvtool math: lays a document out and prints the box tree of every formula, in document order:
// one box a line, two spaces of indent per depth, "TAG X Y W H ascent=A center=C" with the box's
// rectangle in the coordinates of its parent's content ("#text" for text nodes). A formula whose
// markup is not well-formed XML has no boxes and prints nothing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "elements/math_element.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

int32_t ParseSize(const std::string& s) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v <= 0 || v > 1000000) throw qvtool::UsageError("bad size: " + s);
  return int32_t(v);
}

std::string Fixed(float v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.2f", double(v));
  return b;
}

void AppendTree(std::string& Out, qv::TMathElement* Root) {
  // Iterative: formulas nest as deep as the XML reader allows.
  std::vector<std::pair<qv::TMathElement*, int32_t>> stack{{Root, 0}};
  while (!stack.empty()) {
    auto [e, depth] = stack.back();
    stack.pop_back();
    Out.append(size_t(depth) * 2, ' ');
    Out += e->FTag.empty() ? std::string("#text") : rtl::UTF16ToUTF8(e->FTag);
    const rtl::TRectF& r = e->OuterRect;
    Out += " " + Fixed(r.Left) + " " + Fixed(r.Top) + " " + Fixed(r.Width()) + " " + Fixed(r.Height()) +
           " ascent=" + Fixed(e->Ascent) + " center=" + Fixed(e->Center) + "\n";
    for (int32_t i = e->ElementCount(); i-- > 0;) stack.push_back({e->GetElement(i), depth + 1});
  }
}

int RunMath(const qvtool::Args& args) {
  std::string file;
  int32_t w = 800, h = 600;
  bool fixed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size())
      w = ParseSize(args[++i]);
    else if (args[i] == "--fixed-metrics")
      fixed = true;
    else if (file.empty() && !args[i].empty() && args[i][0] != '-')
      file = args[i];
    else
      throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE.html");
  qv::THtDocument doc;
  if (fixed) {
    doc.CanvasClass = qv::FixedMetricsCanvasClass();
    doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  }
  qv::LoadDocument(doc, rtl::UTF8ToUTF16(file));
  doc.CalcSize(w, h);
  std::string out;
  for (qv::THtNode* n = doc.NextNode(); n; n = n->NextNode())
    if (auto* m = dynamic_cast<qv::THtMathElement*>(n); m && m->MathDocument) AppendTree(out, m->MathDocument.get());
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("math",
               "FILE.html [--width W] [--fixed-metrics]: lays the document out (W px wide, 800) and "
               "prints the box tree of each formula, one box a line: TAG X Y W H ascent=A center=C",
               RunMath);
