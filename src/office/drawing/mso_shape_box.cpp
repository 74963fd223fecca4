// The box side of TMSOShape: group mapping, the shape rectangle, outline, body properties, fill
// colours, CSS and SVG gradients, and the flex box that holds the text.
#include <algorithm>
#include <cmath>

#include "markup/attributes.h"
#include "office/drawing/mso_shape.h"
#include "office/office_conversions.h"
#include "office/oo_document.h"
#include "office/theme_colors.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr double EMUPerPixel = 9525;
// The layout engine's coordinate range, in pixels.
constexpr double MaxPixels = 1073741824.0;  // 2^30

// NaN is tested first because clamp hands it back unchanged and llround in RoundedPx has no
// defined result for it.
double ClampPixels(double V) {
  if (std::isnan(V)) return 0;
  return std::clamp(V, -MaxPixels, MaxPixels);
}

// Group scales multiply: members of deep groups stay within the pixel range.
float ClampEMU(double V) {
  if (std::isnan(V)) return 0;
  // The limit is the pixel range times 9525, so dividing by EMUPerPixel later lands within ±2^30
  // again.
  return float(std::clamp(V, -MaxPixels * EMUPerPixel, MaxPixels * EMUPerPixel));
}

// Halves round away from zero: 2.5 gives "3" and -2.5 gives "-3". Clamping comes first so that the
// rounded value fits int64_t.
String RoundedPx(double V) { return rtl::IntToStr(int64_t(std::llround(ClampPixels(V)))); }

// An EMU attribute as a number; 0 when absent or not a number. Values far beyond any page are
// kept finite: they are clamped to the pixel range once they are pixels.
double EMUAttr(const THtXMLNode* N, const char16_t* Name) {
  // A null node reads as 0, which lets ShapeRect pass a missing a:off or a:ext without its own
  // test.
  if (!N) return 0;
  int64_t v;
  if (!rtl::TryStrToInt64(N->GetAttribute(Name), v)) return 0;
  return double(v);
}

// A rectangle of G's child coordinates in the coordinates of G's container.
TRectF MapInto(const TMSOShape* G, TRectF R) {
  // ChildBounds is stretched onto Bounds, each axis with its own scale. With children spanning 0
  // to 200 and a group from 100 to 200, sx is 0.5 and a child's x of 50 becomes 50 * 0.5 + 100 =
  // 125.
  const TRect& c = G->ChildBounds;
  const TRect& b = G->Bounds;
  // A zero child width would divide by zero; it is taken as no child space at all, and R passes
  // through unmapped.
  if (c.Left == c.Right) return R;
  const double sx = double(b.Right - b.Left) / (double(c.Right) - c.Left);
  // A zero child height alone keeps the vertical scale at 1, so that y is still shifted from the
  // child origin to the group's top.
  const double sy = c.Bottom != c.Top ? double(b.Bottom - b.Top) / (double(c.Bottom) - c.Top) : 1.0;
  auto X = [&](float v) { return ClampEMU((double(v) - c.Left) * sx + b.Left); };
  auto Y = [&](float v) { return ClampEMU((double(v) - c.Top) * sy + b.Top); };
  return TRectF(X(R.Left), Y(R.Top), X(R.Right), Y(R.Bottom));
}

TRectF AsRectF(const TRect& R) { return TRectF(float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)); }

// "pos" of a gradient stop in whole per cent.
String StopPercent(const THtXMLNode* Stop) { return rtl::IntToStr(rtl::StrToIntDef(Stop->GetAttribute(u"pos"), 0) / 1000); }

}  // namespace

// Works in EMU and returns EMU. Without a parent, or when the parent has no child width, the
// rectangle comes back as it was, neither scaled nor shifted.
TRectF TMSOShape::MapToGroup(TMSOShape* Shape, const TRectF& Rect) {
  TMSOShape* G = Shape ? Shape->Parent : nullptr;
  if (!G || G->ChildBounds.Left == G->ChildBounds.Right) return Rect;
  // After this step r and box are both in the coordinates of G's container, which the loop and the
  // final offset rely on.
  TRectF r = MapInto(G, Rect), box = AsRectF(G->Bounds);
  // Through every enclosing group, the group's box with the shape, so that the result is
  // relative to the group's own div.
  int32_t depth = 1;
  // depth starts at 1 because G is already done. The limit also ends the walk if the Parent links
  // ever form a ring.
  for (const TMSOShape* p = G->Parent; p && depth < MaxGroupDepth; p = p->Parent, ++depth) {
    r = MapInto(p, r);
    box = MapInto(p, box);
  }
  // Both rectangles went through the same outer groups, so their difference is the position inside
  // the group at its final scale: a left edge of 125 in a box starting at 100 becomes 25.
  r.Offset(-box.Left, -box.Top);
  return r;
}

// Missing position or size elements count as zero, giving an empty rectangle at the origin before
// mapping. The group mapping must run before the division, since group bounds are in EMU.
TRectF TMSOShape::ShapeRect(TMSOShape* Shape, THtXMLNode* Xfrm) {
  const THtXMLNode* off = Xfrm ? Xfrm->NodebyName(u"a:off") : nullptr;
  const THtXMLNode* ext = Xfrm ? Xfrm->NodebyName(u"a:ext") : nullptr;
  const double l = EMUAttr(off, u"x"), t = EMUAttr(off, u"y");
  // The far edges are summed in double and only then narrowed to float. An x of 952500 with a cx
  // of 1905000 gives 2857500, which without a group ends up as pixels 100 to 300.
  TRectF r(float(l), float(t), float(l + EMUAttr(ext, u"cx")), float(t + EMUAttr(ext, u"cy")));
  r = MapToGroup(Shape, r);
  auto P = [](float v) { return float(ClampPixels(double(v) / EMUPerPixel)); };
  return TRectF(P(r.Left), P(r.Top), P(r.Right), P(r.Bottom));
}

// All four outputs are reset first, so the caller's old values never survive. An explicit a:noFill
// returns with everything empty or zero, before the theme's line reference is looked at.
void TMSOShape::LineStyle(TMSOShape* Shape, String& Color, String& WidthText, float& Width, uint8_t& DashKind) {
  Color.clear();
  WidthText.clear();
  Width = 0;
  DashKind = 0;
  const String prefix = Shape->NamespacePrefix();
  if (Shape->NodebyName(prefix + u"spPr/a:ln/a:noFill")) return;
  // With no width given anywhere the text is "1px" while the number Width stays 0.
  WidthText = u"1px";
  auto SetWidth = [&](const THtXMLNode* N) {
    const String w = N->GetAttribute(u"w");
    // An absent w keeps what was set before. A w of 19050 makes Width 19050 / 9525 = 2.
    if (w.empty()) return;
    Width = float(ClampPixels(EMUAttr(N, u"w") / EMUPerPixel));
    WidthText = DrawingNumber(Width) + u"px";
  };
  if (THtXMLNode* ln = Shape->FindNode(prefix + u"spPr/a:ln")) {
    SetWidth(ln);
    // A dash name outside both lists, or no a:prstDash, leaves DashKind at 0. This method produces
    // just 0, 1 and 2 of the styles DashArrayAttribute knows.
    if (THtXMLNode* dash = ln->NodebyName(u"a:prstDash")) {
      const String v = dash->GetAttribute(u"val");
      if (v == u"dot" || v == u"sysDot")
        DashKind = 2;
      else if (v == u"dash" || v == u"sysDash" || v == u"lgDash" || v == u"dashDot" || v == u"lgDashDot" ||
               v == u"lgDashDotDot" || v == u"sysDashDot" || v == u"sysDashDotDot")
        DashKind = 1;
    }
  }
  // The shape's own solid fill decides the colour; the style's a:lnRef is the fallback, and only
  // on that path is the theme's line list consulted. With neither node Color stays empty.
  THtXMLNode* colorNode = Shape->FindNode(prefix + u"spPr/a:ln/a:solidFill");
  if (!colorNode) {
    colorNode = Shape->FindNode(prefix + u"style/a:lnRef");
    if (colorNode) {
      const int32_t idx = rtl::StrToIntDef(colorNode->GetAttribute(u"idx"), 0);
      TOODocument* doc = Shape->Document();
      THtXMLNode* list = doc && doc->FThemePart ? doc->FThemePart->NodebyName(u"a:themeElements/a:fmtScheme/a:lnStyleLst") : nullptr;
      // idx counts from 1, so 0 or an unreadable number selects no theme entry.
      if (list && idx >= 1) {
        int32_t n = 0;
        THtXMLNode* entry = nullptr;
        // The count runs over child elements, so idx 2 picks the second. An idx past the end
        // leaves entry null and the width untouched.
        ForEachChildElement(list, [&](THtXMLNode* c) {
          if (++n == idx) entry = c;
        });
        if (entry) SetWidth(entry);
      }
    }
  }
  if (colorNode) Color = Shape->ColorfromNode(colorNode, String(), false);
}

// Sets a property only when B carries the attribute for it. TextBoxAsHTML depends on this: a
// default written here would hide a value from a placeholder further along.
void TMSOShape::BodyStyle(TMSOShape* Shape, TCSSStyleSet& Style, THtXMLNode* B) {
  if (!B) return;
  // "b" and "t" go to the ends and any other non-empty value centres. An empty anchor sets
  // nothing.
  if (B->HasAttribute(u"anchor")) {
    const String a = B->GetAttribute(u"anchor");
    if (a == u"b")
      Style.SetValue(u"justify-content", u"flex-end");
    else if (a == u"t")
      Style.SetValue(u"justify-content", u"flex-start");
    else if (!a.empty())
      Style.SetValue(u"justify-content", u"center");
  }
  const struct {
    const char16_t* Attr;
    const char16_t* Property;
  } insets[] = {{u"lIns", u"padding-left"}, {u"rIns", u"padding-right"}, {u"tIns", u"padding-top"}, {u"bIns", u"padding-bottom"}};
  // An inset of 91440 is 9.6 pixels and becomes "10px". An inset that is present but not a number
  // gives "0px" and still counts as set.
  for (const auto& i : insets)
    if (B->HasAttribute(i.Attr))
      Style.SetValue(i.Property, RoundedPx(EMUAttr(B, i.Attr) / EMUPerPixel) + u"px");
  // In CSS, pre stops lines from wrapping at the box edge and keeps runs of blanks.
  if (B->GetAttribute(u"wrap") == u"none") Style.SetValue(u"white-space", u"pre");
}

// A fill element without child elements names no colour, so white is returned instead of asking
// ColorfromNode.
String TMSOShape::FillColor(const TShapeContext& Context, THtXMLNode* Fill) {
  bool children = false;
  ForEachChildElement(Fill, [&](THtXMLNode*) { children = true; });
  if (!children) return u"#ffffff";
  return Context.Shape->ColorfromNode(Fill, String(), false, Context.DrawnAsSVG);
}

String TMSOShape::CSSGradient(TMSOShape* Shape, THtXMLNode* G) {
  String r;
  THtXMLNode* path = G->NodebyName(u"a:path");
  // Only the path kind "circle" becomes radial; every other kind is drawn as a linear gradient.
  if (path && path->GetAttribute(u"path") == u"circle") {
    r = u"radial-gradient(circle at ";
    if (THtXMLNode* to = path->NodebyName(u"a:fillToRect")) {
      // The rectangle's edges are in thousandths of a per cent, so 50000 gives 50. A missing edge
      // means the middle, while one that is not a number gives 0.
      auto Pct = [&](const char16_t* Name) {
        return to->HasAttribute(Name) ? rtl::StrToIntDef(to->GetAttribute(Name), 0) / 1000 : 50;
      };
      r += rtl::IntToStr(Pct(u"l")) + u"% " + rtl::IntToStr(Pct(u"t")) + u"%,";
    } else {
      r += u"center,";
    }
  } else {
    r = u"linear-gradient(";
    THtXMLNode* lin = G->NodebyName(u"a:lin");
    // Without an angle no direction is written, and CSS then runs the gradient from top to bottom.
    if (lin && !lin->GetAttribute(u"ang").empty()) {
      const int32_t a = GradientAngle(G);
      // CSS counts 0deg as upwards and turns clockwise, hence the added 90: an angle of 0 becomes
      // 90deg, left to right. "to bottom" is the same direction as 180deg.
      r += a == 90 ? String(u"to bottom,") : rtl::IntToStr(a + 90) + u"deg,";
    }
  }
  ForEachChildElement(G->NodebyName(u"a:gsLst"), [&](THtXMLNode* stop) {
    r += Shape->ColorfromNode(stop, String(), false) + u" " + StopPercent(stop) + u"%,";
  });
  // Every part ends in a comma, so the last one is dropped whether it follows a stop or, with no
  // stops, the direction. A trailing comma would make the browser reject the whole value.
  if (r.ends_with(u',')) r.pop_back();
  return r + u")";
}

// Id becomes the element's id attribute. TOOShape::AsSVG reads it back from this text to build its
// url(#id) reference, so it has to be unique in the page.
String TMSOShape::SVGGradient(TMSOShape* Shape, THtXMLNode* G, int32_t Id) {
  THtXMLNode* path = G->NodebyName(u"a:path");
  const bool radial = path && path->GetAttribute(u"path") == u"circle";
  String r = (radial ? u"<radialGradient id=\"" : u"<linearGradient id=\"") + rtl::IntToStr(Id) + u"\"";
  if (!radial) switch (GradientAngle(G)) {
      case 0: r += u" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\""; break;
      case 90: r += u" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\""; break;
      case 180: r += u" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\""; break;
      case 270: r += u" x1=\"1\" y1=\"0\" x2=\"0\" y2=\"0\""; break;
      default: break;
    }
  r += u">";
  ForEachChildElement(G->NodebyName(u"a:gsLst"), [&](THtXMLNode* stop) {
    r += u"<stop offset=\"" + StopPercent(stop) + u"%\" stop-color=\"" +
         EscapeXMLAttributeValue(Shape->ColorfromNode(stop, String(), false)) + u"\"/>";
  });
  return r + (radial ? u"</radialGradient>" : u"</linearGradient>");
}

String TMSOShape::TextBoxAsHTML(const TShapeContext& Context, const TRectF& Rect) {
  TMSOShape* shape = Context.Shape;
  TCSSStyleSet S;
  int32_t depth = 0;
  // The walk starts at the shape and moves on through its placeholders, so nearer bodies come
  // first and the defaults last. The depth limit also ends a ring of placeholders.
  for (TMSOShape* s = shape; s && depth < MaxGroupDepth; s = s->Placeholder, ++depth)
    if (THtXMLNode* body = s->NodebyName(s->NamespacePrefix() + u"txBody/a:bodyPr")) {
      // Each body fills a set of its own because BodyStyle overwrites; writing straight into S
      // would let a distant placeholder replace the shape's values.
      TCSSStyleSet own;
      BodyStyle(s, own, body);
      S.AddMissing(own);
    }
  TCSSStyleSet defaults;
  for (const char16_t* side : {u"padding-left", u"padding-right", u"padding-top", u"padding-bottom"})
    defaults.SetValue(side, u"5px");
  defaults.SetValue(u"justify-content", u"flex-start");
  // The defaults must be in before GetPx reads the paddings below.
  S.AddMissing(defaults);
  const double left = double(Rect.Left) + S.GetPx(u"padding-left");
  const double right = double(Rect.Right) - S.GetPx(u"padding-right");
  String r = u"<div style=\"position:absolute;display:flex;flex-direction:column;left:" + RoundedPx(left) +
             u"px;top:" + RoundedPx(Rect.Top) + u"px;width:" + RoundedPx(right - left) + u"px;height:" +
             RoundedPx(double(Rect.Bottom) - Rect.Top) + u"px;";
  if (Context.HasMatrix) r += u"transform:" + Context.Matrix.AsString(true) + u";";
  r += EscapeXMLAttributeValue(S.AsString()) + u"\">";
  // Without OwnContent the box is still written with its position and style, but holds no
  // paragraphs.
  if (Context.OwnContent)
    if (THtXMLNode* body = shape->NodebyName(shape->NamespacePrefix() + u"txBody")) {
      // Only a:p elements are numbered, starting at 1; a:bodyPr and other children do not shift
      // the count.
      int32_t n = 0;
      ForEachChildElement(body, [&](THtXMLNode* p) {
        if (p->Tag() == u"a:p") r += shape->ParagraphAsHTML(p, Context.Relations, ++n, nullptr);
      });
    }
  return r + u"</div>";
}

}  // namespace qv
