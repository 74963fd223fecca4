// qvtool animate: lays a document out and lets its animations run for a while on a simulated
// animation clock (10 ms ticks, no waiting), then prints every animation that ran, running or
// ended, one property a line: TAG[#ID] PROPERTY VALUE, with values written as css-computed
// writes them (colours #rrggbb[aa], lengths in px, numbers). A CSS animation prints the
// properties of the keyframe it shows. With --png the state reached is painted as render does.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_keyframes.h"
#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "layout/animation_thread.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace {

using namespace qv;

constexpr int64_t kMaxRunMs = 24LL * 60 * 60 * 1000;

int64_t ParseNumber(const std::string& s, int64_t Max, const char* What) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end || v < 0 || v > Max) throw qvtool::UsageError(std::string("bad ") + What + ": " + s);
  return v;
}

String Number(double v, const char16_t* Format) {
  String s = rtl::FormatFloat(Format, std::isfinite(v) ? v : 0);
  return s == u"-0" ? String(u"0") : s;
}

String Hex2(uint32_t v) {
  static const char16_t kHex[] = u"0123456789abcdef";
  String s;
  s += kHex[(v >> 4) & 15];
  s += kHex[v & 15];
  return s;
}

String Colour(uint32_t argb) {
  String s = u"#" + Hex2(argb >> 16) + Hex2(argb >> 8) + Hex2(argb);
  if ((argb >> 24) != 0xFF) s += Hex2(argb >> 24);
  return s;
}

String Name(TElement* E) {
  if (!E) return u"(freed)";
  String s = rtl::AsciiLowerCase(E->FTag);
  String id = E->GetAttribute(u"id");
  if (!id.empty()) s += u"#" + id;
  return s;
}

// The element's computed value of a property, as css-computed writes it.
String ComputedValue(TElement* E, const TCSSPropRec& P, const TCSSValue* Declared) {
  TBaseElementStyle& s = *E->FStyle;
  switch (P.PropType) {
    case cptColor: {
      uint32_t c = 0;
      s.GetColorProp(P.Id, c, false, true);
      return Colour(c);
    }
    case cptLength: {
      TMeasure m;
      if (!s.GetMeasureProp(P.Id, m, nullptr, false, true) || m.GetAuto()) return u"auto";
      return Number(m.Px(), u"0.##") + u"px";
    }
    case cptNumber: {
      float v = 0;
      s.GetNumberProp(P.Id, v, false, true);
      return Number(v, u"0.###");
    }
    default: {
      String t;
      if (Declared)
        for (const TCSSToken& k : Declared->Tokens) {
          if (!t.empty()) t += u' ';
          t += k.Name;
        }
      return t;
    }
  }
}

// One line per property an animation moves: a transition its property with its current value,
// a CSS animation the properties of the keyframe it shows.
void PrintAnimation(THtDocument& Doc, TAbstractAnimation& A, std::vector<String>& Out) {
  TElement* e = A.Element;
  if (A.Transition && A.Transition->Prop) {
    const TCSSPropRec& p = *A.Transition->Prop;
    String v;
    if (auto* c = dynamic_cast<TAnimatedColor*>(&A))
      v = Colour(c->LastValue);
    else if (auto* f = dynamic_cast<TAnimatedFloat*>(&A))
      v = Number(f->Value ? *f->Value : f->EndValue, p.PropType == cptLength ? u"0.##" : u"0.###") +
          (p.PropType == cptLength ? u"px" : u"");
    else if (e)
      v = ComputedValue(e, p, nullptr);
    Out.push_back(Name(e) + u" " + p.Name + u" " + v);
    return;
  }
  if (dynamic_cast<TAnimatedElement*>(&A) && e && e->FStyle && e->FStyle->Animation) {
    TCSSAnimation& a = *e->FStyle->Animation;
    TCSSWeightList wl;
    Doc.Styles.GetAnimationSelectors(a.Name, a.AppliedStep, wl);
    for (int32_t i = 0; i < wl.Count(); ++i)
      if (PCSSValue v = wl.Value(i); v && v->PropRec)
        Out.push_back(Name(e) + u" " + v->PropRec->Name + u" " + ComputedValue(e, *v->PropRec, v));
    return;
  }
  Out.push_back(Name(e) + u" animation " + A.AsString());
}

void WritePng(THtDocument& Doc, int32_t W, const std::string& Png) {
  // The state reached, as laid out: the whole document W px wide on white.
  const TRenderView view = WholeDocumentView(Doc, W, TRenderOptions());
  PaintToBitmap(Doc, view)->Bitmap->SaveToFile(rtl::UTF8ToUTF16(Png));
}

int RunAnimate(const qvtool::Args& args) {
  std::string file, png;
  int64_t ms = -1;
  int32_t w = 800;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size())
      w = int32_t(ParseNumber(args[++i], 1000000, "width"));
    else if (args[i] == "--png" && i + 1 < args.size())
      png = args[++i];
    else if (file.empty() && !args[i].empty() && args[i][0] != '-')
      file = args[i];
    else if (ms < 0 && !args[i].empty() && args[i][0] != '-')
      ms = ParseNumber(args[i], kMaxRunMs, "time");
    else
      throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  if (ms < 0) throw qvtool::UsageError("missing MS");
  if (w <= 0) throw qvtool::UsageError("bad width");

  TAnimationThread clock(false);
  THtDocument doc;
  doc.AnimationThread = &clock;
  std::vector<String> ended;
  doc.OnAnimationEnd = [&](THtDocument* D, TAbstractAnimation* A) { PrintAnimation(*D, *A, ended); };
  qv::LoadDocument(doc, rtl::UTF8ToUTF16(file));
  doc.CalcSize(w, 600);
  for (int64_t t = 10; t <= ms; t += 10) {
    clock.Tick(t);
    clock.ProcessQueue();
  }
  // A restyle the last step asked for shows its values.
  if (doc.NeedsRestyle()) doc.CalcStyle(&doc.Styles);
  if (doc.NeedsLayout()) doc.Recalc();
  std::vector<String> lines;
  {
    std::lock_guard<std::recursive_mutex> l(doc.AnimationLock);
    if (doc.Animations)
      for (auto& a : *doc.Animations) PrintAnimation(doc, *a, lines);
  }
  for (const String& s : ended) qvtool::PrintLine(s);
  for (const String& s : lines) qvtool::PrintLine(s);
  if (!png.empty()) WritePng(doc, w, png);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("animate",
               "FILE MS [--width W] [--png OUT]: lays FILE out W px wide (800), runs its animations MS ms in "
               "10 ms steps of a simulated clock and prints every animation that ran, ended ones first: "
               "TAG[#ID] PROPERTY VALUE; --png paints the state reached",
               RunAnimate);
