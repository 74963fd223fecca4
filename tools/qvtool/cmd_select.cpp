// qvtool select: the selection from the character nearest (X1, Y1) to the one nearest (X2, Y2),
// or the whole document with --all, printed as the document's selected text, or as its
// selected HTML with --html.
#include <string>

#include "layout/document.h"
#include "layout/selection.h"
#include "painted_document.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

int RunSelect(const qvtool::Args& args) {
  std::vector<std::string> pos;
  int32_t w = 800;
  bool all = false, html = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size())
      w = qvtool::ParseWidth(args[++i]);
    else if (args[i] == "--all")
      all = true;
    else if (args[i] == "--html")
      html = true;
    else
      pos.push_back(args[i]);
  }
  if (pos.size() != (all ? 1u : 5u))
    throw qvtool::UsageError("usage: select FILE (X1 Y1 X2 Y2 | --all) [--html] [--width W]");
  float c[4] = {};
  if (!all)
    for (int i = 0; i < 4; ++i) c[i] = qvtool::ParseCoordinate(pos[size_t(i) + 1]);
  auto doc = qvtool::PaintedDocument(pos[0], w);
  qv::TDocSelection& sel = *doc->Selection;
  if (all) {
    sel.SelectAll();
  } else {
    qv::TElement* s = nullptr;
    qv::TElement* e = nullptr;
    int32_t sp = 0, ep = 0;
    doc->GetNearestElement(int32_t(c[0]), int32_t(c[1]), s, sp);
    doc->GetNearestElement(int32_t(c[2]), int32_t(c[3]), e, ep);
    if (s && e) {
      // A box that is no text is selected from before it to after it.
      sel.StartPos = s->IsText() ? sp : 0;
      sel.SetStartElement(s);
      sel.EndPos = e->IsText() ? ep : 1;
      sel.SetEndElement(e);
    }
  }
  qvtool::Print(html ? doc->GetSelectedHTML() : doc->GetSelectedText());
  return 0;
}

}  // namespace

QVTOOL_COMMAND("select",
               "FILE (X1 Y1 X2 Y2 | --all) [--html] [--width W]: the text (or with --html the markup) "
               "selected from the character nearest the first document point to the one nearest "
               "the second, or of the whole document",
               RunSelect);
