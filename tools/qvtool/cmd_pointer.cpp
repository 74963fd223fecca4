// qvtool pointer: replays pointer actions on a laid-out document and prints what the document
// does with them: every element event as it is dispatched, cursor changes, clicks, and at the
// end the style attribute of every element whose size or place the actions wrote.
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "foundation/object.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/script_adapter.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

// The event names the engine raises; each gets a listener on every element so that the
// dispatch reports every record it runs.
const char16_t* const kEvents[] = {u"mousemove", u"mousedown", u"mouseup",   u"click",     u"dblclick",
                                   u"mouseover", u"mouseout",  u"dragstart", u"dragenter", u"dragleave",
                                   u"drop",      u"dragend",   u"resize",    u"resizeend", u"transitionend"};

struct TNamedListener : qv::TObject {
  rtl::String Event;
};

std::string ElementName(qv::TElement* E) {
  if (!E) return "-";
  std::string s = rtl::UTF16ToUTF8(E->FTag.empty() ? rtl::String(u"#text") : E->FTag);
  rtl::String id = E->GetAttribute(u"id");
  if (!id.empty()) s += "#" + rtl::UTF16ToUTF8(id);
  return s;
}

class TPrintingAdapter : public qv::THtScriptAdapter {
 public:
  rtl::Variant RunFunction(qv::TElement* Element, qv::TObject* Func, const rtl::Variant&) override {
    if (auto* l = dynamic_cast<TNamedListener*>(Func)) qvtool::PrintLine(rtl::UTF8ToUTF16(rtl::UTF16ToUTF8(l->Event) + " " + ElementName(Element)));
    return rtl::Variant();
  }
};

int32_t ParseInt(const std::string& s, int32_t Lo, int32_t Hi) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < Lo || v > Hi) throw qvtool::UsageError("bad number: " + s);
  return int32_t(v);
}

qv::TShiftState ParseShift(std::istringstream& In) {
  static const std::map<std::string, qv::TShiftStateItem> names = {
      {"shift", qv::ssShift}, {"alt", qv::ssAlt},       {"ctrl", qv::ssCtrl},     {"left", qv::ssLeft},
      {"right", qv::ssRight}, {"middle", qv::ssMiddle}, {"double", qv::ssDouble}, {"touch", qv::ssTouch}};
  qv::TShiftState s;
  std::string w;
  while (In >> w) {
    auto it = names.find(w);
    if (it == names.end()) throw qvtool::UsageError("unknown modifier: " + w);
    s.Include(it->second);
  }
  return s;
}

// Painting marks the boxes drawn (pointer input is ignored before the first paint, and boxes
// never painted are not hit): the whole document is painted, onto a bitmap of the view's size
// that is not kept.
void Paint(qv::THtDocument& Doc, int32_t W, int32_t H) {
  qv::THtBitmapFMX bmp(W, H, false);
  qv::THtCanvasFMX c;
  qv::THtCanvasScene scene;
  scene.Init(qv::TRect(0, 0, W, H), nullptr);
  scene.Bitmap = &bmp;
  c.BeginScene(scene);
  qv::PaintDocument(Doc, c, qv::TPaintOptions());
  c.EndScene();
}

int RunPointer(const qvtool::Args& args) {
  std::string file, events;
  int32_t w = 800, h = 600;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size())
      w = ParseInt(args[++i], 1, 100000);
    else if (file.empty() && !args[i].empty() && args[i][0] != '-')
      file = args[i];
    else if (events.empty() && !args[i].empty() && args[i][0] != '-')
      events = args[i];
    else
      throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty() || events.empty()) throw qvtool::UsageError("usage: pointer FILE EVENTS [--width W]");
  rtl::TBytes script = qvtool::ReadFileArg(events);

  qv::THtDocument doc;
  qv::LoadDocument(doc, rtl::UTF8ToUTF16(file));
  doc.CalcSize(w, h);
  Paint(doc, w, h);
  TPrintingAdapter adapter;
  doc.SetScriptAdapter(&adapter);
  doc.OnClick = [](qv::TElement* E) { qvtool::PrintLine(rtl::UTF8ToUTF16("click " + ElementName(E))); };

  std::vector<std::unique_ptr<TNamedListener>> listeners;
  for (const char16_t* ev : kEvents) {
    listeners.push_back(std::make_unique<TNamedListener>());
    listeners.back()->Event = ev;
  }
  std::map<qv::TElement*, rtl::String> styles;
  // User sizing is on, as in a design surface.
  doc.EnableResize = true;
  for (qv::TElement* e = &doc; e; e = e->NextElement()) {
    if (e->IsText()) continue;
    for (auto& l : listeners) e->AddEventListener(l->Event, l.get());
    styles[e] = e->GetAttribute(u"style");
  }
  // Elements freed by the actions leave the list before anything reads them.
  doc.OnElementDeleted = [&](qv::TElement* E) { styles.erase(E); };

  fmx::TCursor cursor = doc.Cursor;
  std::istringstream lines(std::string(script.begin(), script.end()));
  std::string line;
  int32_t n = 0;
  while (std::getline(lines, line)) {
    ++n;
    std::istringstream in(line);
    std::string op;
    if (!(in >> op) || op[0] == '#') continue;
    std::string sx, sy;
    if (!(in >> sx >> sy)) throw qvtool::UsageError("line " + std::to_string(n) + ": missing X Y");
    const int32_t x = ParseInt(sx, -1000000, 1000000), y = ParseInt(sy, -1000000, 1000000);
    if (op == "move") {
      doc.OnMouseMove(x, y, ParseShift(in));
    } else if (op == "down" || op == "up") {
      doc.OnMouseDown(x, y, op == "down", ParseShift(in));
    } else if (op == "wheel") {
      std::string d;
      if (!(in >> d)) throw qvtool::UsageError("line " + std::to_string(n) + ": missing DELTA");
      doc.OnMouseWheel(ParseShift(in), ParseInt(d, -1000000, 1000000), rtl::TPoint(x, y));
    } else {
      throw qvtool::UsageError("line " + std::to_string(n) + ": unknown action " + op);
    }
    if (doc.Cursor != cursor) {
      cursor = doc.Cursor;
      qvtool::PrintLine(rtl::UTF8ToUTF16(std::string("cursor ") + fmx::CursorName(cursor)));
    }
    if (doc.NeedsLayout()) doc.Recalc();
    if (doc.NeedsRepaint()) Paint(doc, w, h);
  }
  for (qv::TElement* e = doc.NextElement(); e; e = e->NextElement()) {
    auto it = styles.find(e);
    rtl::String now = e->GetAttribute(u"style");
    if (it != styles.end() && it->second != now)
      qvtool::PrintLine(rtl::UTF8ToUTF16(ElementName(e) + " style=\"" + rtl::UTF16ToUTF8(now) + "\""));
  }
  doc.OnElementDeleted = nullptr;
  doc.SetScriptAdapter(nullptr);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("pointer",
               "FILE.html EVENTS [--width W]: replays, with user sizing on, the pointer actions of EVENTS (one a line: "
               "move|down|up X Y [shift|left|right|middle|double|touch|alt|ctrl ...], wheel X Y "
               "DELTA, view-port px) and prints each element event as it is dispatched (EVENT "
               "TAG[#ID]), cursor NAME on a change, click TAG[#ID], and at the end TAG[#ID] "
               "style=\"...\" of every element whose style the actions wrote",
               RunPointer);
