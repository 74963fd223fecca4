// A shape as absolutely placed HTML: fill, outline, shadow, transform, pictures, geometry, text
// and the children of a group.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/checksums.h"
#include "foundation/geometry_colour.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/metafile/metafile_image.h"
#include "office/metafile/pict_image.h"
#include "office/office_conversions.h"
#include "office/officeart/officeart_pictures.h"
#include "office/officeart/officeart_shape.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

String Int(int64_t V) { return rtl::IntToStr(V); }

// The value of a flag of a Boolean property set: its use bit (flag + 16) clear gives the default.
bool BooleanFlag(uint32_t Value, int Bit, bool Default) {
  // For bit 3 the use bit is 19: 0x00080000 says the flag is off, 0x00080008 says it is on, and 0
  // says nothing, so Default counts.
  if (!((Value >> (Bit + 16)) & 1)) return Default;
  return (Value >> Bit) & 1;
}

uint32_t Plain(uint32_t Value) { return ColorRefToAlphaColor(Value & 0xFFFFFF); }

// The tests run from the most specific mark to the plain colour. A result of 0 stands for no
// colour.
uint32_t ResolveColor(const TOfficeArtShape* Shape, uint32_t Value, TOfficeObject* Document, bool Nested) {
  // This must come first, since a top byte of 0xFF also has the system and scheme bits set and
  // would be taken for one of those.
  if ((Value >> 24) == 0xFF) return 0;
  if (Value & 0x10000000u) {
    // A system index inside a resolved colour names no further property: a fill colour of
    // "the fill colour", or fill and line colours naming each other, end after one step.
    if (Nested) return Plain(Value);
    const uint32_t index = Value & 0xFFFF;
    // Takes Id, or Else when Id is absent, and resolves it with Nested set, which is what ends the
    // recursion. A shape that has neither property gets 0.
    auto Named = [&](uint16_t Id, uint16_t Else) -> uint32_t {
      POfficeArtProperty p = Shape->Property(Id);
      if (!p && Else) p = Shape->Property(Else);
      return p ? ResolveColor(Shape, uint32_t(p->Value), Document, true) : 0;
    };
    if (index < 0xF0) return 0xFFEEEEEEu;
    switch (index) {
      case 0xF0: return Named(0x0181, 0);
      case 0xF1: return Named(0x01C0, 0x0181);
      case 0xF3: return Named(0x0201, 0);
      case 0xF5: return Named(0x0183, 0);
      case 0xF6: return Named(0x01C2, 0);
      case 0xF7: return Named(0x0181, 0x01C0);
      default: return Plain(Value);
    }
  }
  if (Value & 0x08000000u) {
    if (!Document) return 0;
    // The scheme index is handed over in the top byte: 0x08000002 asks for 0x02000000.
    const uint32_t c = Document->ColorbyIndex(int32_t((Value & 0xFF) << 24));
    // The document's colour has red in its low byte, so red and blue change places and the alpha
    // is made opaque: 0x00112233 becomes 0xFF332211.
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  return Plain(Value);
}

// The gradient of a CSS fill text as an SVG definition with the same direction and stops, for
// the geometry, which takes no CSS paint. Id names it.
struct TGradientStop {
  String Color;
  double Offset;
};

// The angle follows CSS, where 0 points up and 90 to the right. 180 gives sin 0 and cos -1, hence
// a line from (0.5, 0) to (0.5, 1), top to bottom; 90 gives (0, 0.5) to (1, 0.5).
String SVGGradient(double AngleDeg, const std::vector<TGradientStop>& Stops, const String& Id) {
  const double a = AngleDeg * M_PI / 180, sx = std::sin(a), cy = std::cos(a);
  // Values within 1e-9 of zero are written as 0, which keeps rounding noise of the sine and cosine
  // out of the text.
  auto N = [](double V) { return FloatToShortStr(std::fabs(V) < 1e-9 ? 0 : V, 4); };
  String r = u"<linearGradient id=\"" + Id + u"\" x1=\"" + N(0.5 - 0.5 * sx) + u"\" y1=\"" + N(0.5 + 0.5 * cy) +
             u"\" x2=\"" + N(0.5 + 0.5 * sx) + u"\" y2=\"" + N(0.5 - 0.5 * cy) + u"\">";
  for (const TGradientStop& s : Stops)
    r += u"<stop offset=\"" + FloatToShortStr(s.Offset, 1) + u"%\" stop-color=\"" + s.Color + u"\"/>";
  return r + u"</linearGradient>";
}

// The stops of a fillShadeColors array, empty when it does not fit its data.
std::vector<TGradientStop> ShadeStops(POfficeArtProperty Property) {
  std::vector<TGradientStop> r;
  const TBytes& d = Property->Complex;
  if (d.size() < 6) return r;
  const size_t n = size_t(d[0] | (d[1] << 8));
  // The array has a 6-byte header and 8 bytes a stop, so 2 stops need 22 bytes. An array that
  // claims more than it holds is refused whole.
  if (8 * n + 6 > d.size()) return r;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = d.data() + 6 + 8 * i;
    // The fourth byte of the colour is left out. The position after it is 16.16 fixed point, so
    // 0x00008000 is 0.5 and becomes 50 percent.
    const uint32_t c = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
    const int32_t pos = int32_t(uint32_t(e[4]) | (uint32_t(e[5]) << 8) | (uint32_t(e[6]) << 16) | (uint32_t(e[7]) << 24));
    r.push_back({ColorToHTML(ColorRefToAlphaColor(c)), FixedtoFloat(pos) * 100});
  }
  return r;
}

}  // namespace

uint32_t OfficeArtColor(const TOfficeArtShape* Shape, uint32_t Value, TOfficeObject* Document) {
  return ResolveColor(Shape, Value, Document, false);
}

uint32_t PropertyColor(const TOfficeArtShape* Shape, TOfficeObject* Document, uint16_t Id, uint16_t FallbackId) {
  POfficeArtProperty p = Shape->Property(Id);
  if (!p && FallbackId != 0) p = Shape->Property(FallbackId);
  return p ? OfficeArtColor(Shape, uint32_t(p->Value), Document) : 0;
}

TRectF ShapeBounds(const TOfficeArtShape* Shape) {
  // The chain of groups from the shape up, at most the depth that is drawn.
  std::vector<const TOfficeArtShape*> chain;
  // The walk ends at the first shape with an anchor of its own, because boxes above that one have
  // no influence on it. The limit allows 65 shapes, which matches the depths 0 to 64 that
  // AsHTMLAtDepth draws.
  for (const TOfficeArtShape* s = Shape; s && int32_t(chain.size()) <= TOfficeArtShape::MaxGroupDepth; s = s->FParent) {
    chain.push_back(s);
    if (s->FAnchor.Right != s->FAnchor.Left) break;
  }
  TRectF P;
  // Goes from the outermost group down to the shape, with P the box of the level above. Each child
  // box is therefore mapped into a parent box that is already in pixels.
  for (size_t i = chain.size(); i-- > 0;) {
    const TOfficeArtShape* s = chain[i];
    if (s->FAnchor.Right != s->FAnchor.Left) {
      P = TRectF(float(s->FAnchor.Left), float(s->FAnchor.Top), float(s->FAnchor.Right), float(s->FAnchor.Bottom));
      continue;
    }
    TRectF C(float(s->FChildAnchor.Left), float(s->FChildAnchor.Top), float(s->FChildAnchor.Right),
             float(s->FChildAnchor.Bottom));
    // The outermost entry of the chain has no mapped parent box, so its child anchor is used as it
    // stands.
    if (s->FParent && i + 1 < chain.size()) {
      const TRect& G = s->FParent->FGroupRect;
      // A group rectangle without width or height would divide by zero; the child anchor is then
      // kept unscaled.
      if (G.Right != G.Left && G.Top != G.Bottom) {
        const float gw = float(G.Right) - float(G.Left), gh = float(G.Bottom) - float(G.Top);
        // A group drawn at (100, 50, 300, 150) with group rectangle (0, 0, 1000, 500) maps the
        // child anchor (500, 250, 1000, 500) to (200, 100, 300, 150).
        auto MX = [&](float x) { return (x - float(G.Left)) / gw * (P.Right - P.Left) + P.Left; };
        auto MY = [&](float y) { return (y - float(G.Top)) / gh * (P.Bottom - P.Top) + P.Top; };
        C = TRectF(MX(C.Left), MY(C.Top), MX(C.Right), MY(C.Bottom));
      }
    }
    P = C;
  }
  return P;
}

TRect RoundedShapeBounds(const TOfficeArtShape* Shape) {
  constexpr int32_t Limit = 1 << 29;
  TRect r = RectFToRect(ShapeBounds(Shape));
  for (int32_t* v : {&r.Left, &r.Top, &r.Right, &r.Bottom}) *v = std::clamp(*v, -Limit, Limit);
  return r;
}

String FillShadeGradient(const TOfficeArtShape* Shape, POfficeArtProperty Property) {
  const TBytes& d = Property->Complex;
  if (d.size() < 6 || 8 * size_t(d[0] | (d[1] << 8)) + 6 > d.size()) return String();
  String r = u"linear-gradient(to bottom, ";
  for (const TGradientStop& s : ShadeStops(Property)) r += s.Color + u" " + FloatToShortStr(s.Offset, 1) + u"%,";
  // Each stop ends with a comma, and the one after the last stop has to go before the bracket is
  // closed.
  r.pop_back();
  return r + u")";
}

bool ShapeNoWrap(const TOfficeArtShape* Shape) {
  POfficeArtProperty p = Shape->Property(0x0085);
  return p && p->Value == 2;
}

bool GeometryLineOK(uint32_t Value) { return BooleanFlag(Value, 3, true); }
bool FillEnabled(uint32_t Value) { return BooleanFlag(Value, 4, true); }
bool FillUseRect(uint32_t Value) { return BooleanFlag(Value, 1, false); }

String TOfficeArtShape::AsHTML(TOfficeObject* Document, int32_t& ImageCounter, const String& ExtraStyle,
                               const TRect* Place) {
  return AsHTMLAtDepth(Document, ImageCounter, ExtraStyle, Place, 0);
}

// Result grows strictly in document order. A picture fill and a preset svg come first as siblings,
// then the shape's div is opened, and pictures, embedded object, own geometry, text and children
// go inside it. HasContent and Fill decide at the very end whether any of it is kept. Fill,
// gradStops and pictureLink describe one paint between them and have to change together.
String TOfficeArtShape::AsHTMLAtDepth(TOfficeObject* Document, int32_t& ImageCounter, const String& ExtraStyle,
                                      const TRect* Place, int32_t Depth) {
  String Result;
  auto Value = [&](uint16_t Id, int32_t Default) {
    POfficeArtProperty p = Property(Id);
    return p ? p->Value : Default;
  };
  const bool drawGraphics = FOwner ? FOwner->GetDrawGraphics() : true;
  THtOfficeDocument* doc = nullptr;
  // The document is asked for only when a bitmap is written, and is then kept for the later
  // pictures. Callers have to expect null.
  auto Doc = [&]() -> THtOfficeDocument* {
    if (!doc && Document) doc = Document->Document();
    return doc;
  };

  // 1. Content and flags.
  bool HasContent = !FText.empty();
  const uint32_t FillFlags = uint32_t(Value(0x01BF, 0));
  const uint32_t GeomFlags = uint32_t(Value(0x017F, 0));
  const bool GeomPresent = Property(0x017F) != nullptr;

  // 2. Fill colour.
  String Fill;
  if (POfficeArtProperty fc = Property(0x0181)) {
    const uint32_t v = uint32_t(fc->Value);
    Fill = ColorToHTML(OfficeArtColor(this, v, Document));
    if (Document && (v & 0x80000000u)) Fill = ColorReftoString(Document->ColorbyIndex(int32_t(v & 0xFFFF)));
    // A top byte of 0xFF also has bit 31 set, so the line above may just have looked up a colour
    // for it. Clearing comes last to make no colour win.
    if ((v >> 24) == 0xFF) Fill.clear();
    // The opacity is 16.16 fixed point, 0x8000 being half. It goes into the colour itself, so the
    // two-colour gradient built from Fill below inherits it.
    if (POfficeArtProperty op = Property(0x0182); op && !Fill.empty())
      Fill = ColorToHTML(ApplyOpacity(ParseColor(Fill), float(FixedtoFloat(op->Value))));
  }

  // 3. The box.
  if (FAnchor.Right == FAnchor.Left && Place) FAnchor = *Place;
  // ShapeBounds reads FAnchor, so Place has to be stored there first. The stored anchor stays in
  // the shape after the call.
  TRect Box = RoundedShapeBounds(this);
  if (Box.Right == Box.Left) {
    if (POfficeArtProperty p = Property(0x0193)) Box.Right = EMUtoPixels(p->Value);
    if (POfficeArtProperty p = Property(0x0194)) Box.Bottom = EMUtoPixels(p->Value);
  }
  int32_t W = Box.Right - Box.Left, H = Box.Bottom - Box.Top;

  // 4. Gradients: the CSS text for the box, and the same stops as an SVG definition for a
  // geometry, which would take a CSS gradient for no paint at all.
  double gradAngle = 180;
  // Holds stops exactly while Fill is a CSS gradient; GeometryFill relies on that to choose
  // between a plain colour and a definition.
  std::vector<TGradientStop> gradStops;
  if (POfficeArtProperty shade = Property(0x0197)) {
    Fill = FillShadeGradient(this, shade);
    if (!Fill.empty()) gradStops = ShadeStops(shade);
  } else if (Value(0x0180, 0) == 7) {
    String G = u"linear-gradient(";
    if (POfficeArtProperty a = Property(0x018B)) {
      G += Int(a->Value / 300000) + u"deg,";
      // The same whole quotient as in the CSS text, so that a box and a geometry show the gradient
      // in the same direction.
      gradAngle = double(a->Value / 300000);
    } else {
      G += u"to bottom,";
    }
    POfficeArtProperty back = Property(0x0183);
    const String Back = back ? ColorToHTML(OfficeArtColor(this, uint32_t(back->Value), Document)) : String(u"#ffffff00");
    // The position of the back colour in percent. 100 gives two stops; 50 gives the fill colour at
    // 0, the back colour at 50 and the fill colour again at 100.
    const int32_t Focus = Value(0x018C, 100);
    G += Fill + u" 0%, " + Back + u" " + Int(Focus) + u"%";
    gradStops = {{Fill, 0}, {Back, double(Focus)}};
    if (Focus == 100) {
      Fill = G + u")";
    } else {
      Fill = G + u"," + Fill + u" 100%)";
      // The colour is taken from the first stop, because Fill already holds the whole gradient
      // text here.
      gradStops.push_back({gradStops[0].Color, 100});
    }
  }

  // 5. Rotation.
  double Rot = 0;
  if (POfficeArtProperty r = Property(0x0004); r && r->Value != 0) Rot = FixedtoFloat(r->Value);

  // The returned text also closes the style attribute and the start tag, so nothing can be added
  // to the style after it.
  auto Placement = [&](bool Full) {
    if (Full) return String(u" left: 0px; top: 0px; width: 100%; height: 100%; \">");
    // CSS turns a box about its centre, so for a near quarter turn the box is written with its
    // sides swapped round the same centre. Left 10, top 20, W 100 and H 40 give D = 30, hence left
    // 40, top -10, width 40 and height 100; both have their centre at (60, 40).
    if ((Rot > 45 && Rot < 135) || (Rot > 225 && Rot < 315)) {
      const int64_t D = (int64_t(W) - H) / 2;
      return u" left: " + Int(int64_t(Box.Left) + D) + u"px; top: " + Int(int64_t(Box.Top) - D) + u"px; height: " +
             Int(W) + u"px; width: " + Int(H) + u"px;\">";
    }
    return u" left: " + Int(Box.Left) + u"px; top: " + Int(Box.Top) + u"px; width: " + Int(W) + u"px; height: " +
           Int(H) + u"px;\">";
  };
  // The bytes go into the caller's own buffer, which is what MakeTransparent is then given. A blip
  // that is no TOfficeArtPicture leaves Kind empty and the size 0, and is handled as a bitmap.
  auto PictureData = [&](const TOfficeBlip* E, TBytes& Data, String& Kind, int32_t& PW, int32_t& PH) {
    Data = E->Data;
    Kind.clear();
    PW = PH = 0;
    if (const TOfficeArtPicture* p = dynamic_cast<const TOfficeArtPicture*>(E)) {
      Kind = p->Kind;
      PW = p->Width;
      PH = p->Height;
    }
  };
  // Whatever is not EMF or WMF is played as PICT, so IsVector has to be asked first.
  auto VectorPicture = [&](const TBytes& Data, const String& Kind, const TRect& R) {
    if (Kind == u"EMF" || Kind == u"WMF") return THtEMFImage::MetafiletoSVG(Data, R, String(), !drawGraphics);
    // A PICT picture is played as the metafiles are: no viewer shows an image of that type.
    return TPictImage::PICTtoHTML(Data, TRectF(float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)), String(),
                                  !drawGraphics);
  };
  auto IsVector = [](const String& Kind) { return Kind == u"EMF" || Kind == u"WMF" || Kind == u"PICT"; };

  // 6. Picture fill. A picture the document serves by name is a link, not a paint or colour.
  int32_t fillPW = 0, fillPH = 0;
  bool pictureLink = false;
  // The value counts pictures from 1, so 1 names blip 0. An entry with complex data is not such a
  // number and is passed over.
  if (POfficeArtProperty fb = Property(0x0186); fb && fb->Complex.empty() && Document) {
    if (TOfficeBlip* E = Document->BlipbyIndex(fb->Value - 1)) {
      Fill.clear();
      gradStops.clear();
      const int32_t Index = fb->Value - 1;
      TBytes Data;
      String Kind;
      PictureData(E, Data, Kind, fillPW, fillPH);
      String placement = Placement(W == 0);
      // substr drops the leading space of the placement. The text already ends the start tag, so
      // the picture can follow directly.
      Result += u"<div style=\"position: absolute;overflow:hidden;" + placement.substr(1);
      Document->MakeTransparent(Data, Kind, 0);
      if (IsVector(Kind)) {
        Result += VectorPicture(Data, Kind, Box);
      } else if (drawGraphics) {
        THtOfficeDocument* d = Doc();
        const bool embed = d ? d->FEmbedImages : true;
        const String prefix = d ? d->FImageURLPrefix : String();
        // With this fill type the picture becomes the paint of the box or geometry drawn later,
        // and the div here stays empty unless the picture is a vector one. With other types the
        // picture is written out at once.
        if (Value(0x0180, 0) == 1) {
          // The data goes without line breaks because step 13 puts it into a quoted CSS url, which
          // a line break would end.
          Fill = embed ? u"data:image/" + Kind + u";base64," + EncodeBase64NoBreaks(Data) : prefix + Int(Index);
          pictureLink = !embed;
        } else if (embed) {
          Result += u"<img style=\"position: absolute;\" src=\"data:image/" + Kind + u";base64," + EncodeBase64(Data) +
                    u"\" width=\"100%\"/>";
        } else {
          Result += u"<img style=\"position: absolute;\" loading=\"lazy\" src=\"" + prefix + Int(Index) +
                    u"\" width=\"100%\"/>";
        }
      }
      Result += u"</div>";
      HasContent = true;
    }
  }

  // 7.
  if (!FillEnabled(FillFlags)) {
    // All three go together, so that no later step takes up a gradient or a link whose paint was
    // switched off.
    Fill.clear();
    gradStops.clear();
    pictureLink = false;
  }

  // 8. Outline.
  float Width = 0;
  if (POfficeArtProperty lw = Property(0x01CB); lw && lw->Value != 0) Width = EMUtoPixelsF(float(lw->Value));
  String Line, Dash;
  uint8_t DashKind = 0;
  // A shape that stores geometry flags gets a black outline even if its owner asks for no default
  // line. An explicit colour replaces the black just below.
  if (GeometryLineOK(GeomFlags) && FShapeType != 75 && (FDefaultLine || GeomPresent)) {
    Line = u"black";
    Width = 1;
  }
  POfficeArtProperty lineColor = Property(0x01C0);
  if (lineColor) {
    Line = ColorToHTML(OfficeArtColor(this, uint32_t(lineColor->Value), Document));
    // As with the fill, a top byte of 0xFF means no line.
    if ((uint32_t(lineColor->Value) >> 24) == 0xFF) Line.clear();
  }
  // Flag bit 3 with use bit 19 again: 0x00080000 removes the line, while 0x00080008 and 0 keep it.
  if (POfficeArtProperty ls = Property(0x01FF); ls && (ls->Value & 0x80000) && !(ls->Value & 0x08)) Line.clear();
  if (!Line.empty()) {
    Dash = u"solid";
    const int32_t d = Value(0x01CE, 0);
    // A dash value outside 0 to 10 leaves the line solid. Dash is the CSS word for a border and
    // DashKind the same choice for a preset's svg.
    if (d >= 0 && d <= 10) {
      if (d == 1 || d == 3 || d == 4 || (d >= 6 && d <= 10)) {
        Dash = u"dashed";
        DashKind = 1;
      } else if (d == 2 || d == 5) {
        Dash = u"dotted";
        DashKind = 2;
      }
    }
  }
  // This comes after the line colour has been read, so a geometry that forbids its line has none
  // even with an explicit colour.
  if (!GeometryLineOK(GeomFlags)) {
    Width = 0;
    Line.clear();
  }

  // The fill handed to a geometry: a gradient as an SVG definition.
  auto GeometryFill = [&]() -> String {
    // Each call with a gradient counts ImageCounter on and makes a definition with a new id,
    // oagrad5 after a counter of 4. It should be called once for each svg that is written.
    if (gradStops.empty() || Fill.empty()) return Fill;
    return SVGGradient(gradAngle, gradStops, u"oagrad" + Int(++ImageCounter));
  };

  // 9. Shape type.
  String Radius;
  bool Geometry = false;
  // Types 3 and 2 are drawn as a rounded div. They do have names in the preset table, but the
  // look-up below is not reached for them.
  if (FShapeType == 3) {
    Radius = u"border-radius: 50%;";
  } else if (FShapeType == 2) {
    Radius = u" border-radius: 20px;";
  } else if (FShapeType != 0 && FShapeType != 1 && FShapeType != 75 && FShapeType != 202) {
    const String name = PresetShapeName(FShapeType);
    if (!name.empty()) {
      TRect textBox = Box;
      // A preset takes a colour or a gradient definition as its fill, so a picture link is held
      // back.
      const String Svg = PresetShapeSVG(this, name, pictureLink ? String() : GeometryFill(), Line, textBox, DashKind,
                                        ImageCounter);
      if (!Svg.empty()) {
        // The svg goes in front of a picture fill written in step 6. Both are absolutely placed,
        // so the later one, the picture, lies on top.
        Result = Svg + Result;
        Geometry = true;
        // The text rectangle moved by the anchor, kept as exact as the box itself.
        auto Move = [](int32_t V, int32_t By) {
          return int32_t(std::clamp<int64_t>(int64_t(V) + By, -(int64_t(1) << 30), int64_t(1) << 30));
        };
        Box = TRect(Move(textBox.Left, FAnchor.Left), Move(textBox.Top, FAnchor.Top), Move(textBox.Right, FAnchor.Left),
                    Move(textBox.Bottom, FAnchor.Top));
        HasContent = true;
      }
    }
  }

  // 10.
  const TRect GeoRect = ReadGeometryRect(this, Box);
  // One paragraph with a list marker is enough to wrap the geometry, text and children in a single
  // ul element.
  bool HasList = false;
  for (const TOfficeTextRun& p : FParagraphRuns)
    if (BulletIsListItem(p.Bullet)) HasList = true;

  // 11.
  Result += u"<div shape-id=\"" + rtl::UIntToStr(FFSP.spid) + u"\"";
  if (ShapeIsGroup(FFSP)) Result += u"isgroup=\"true\" ";
  // The style attribute opened here stays open through steps 12 and 13 and is closed by Placement
  // in step 14.
  Result += ShapeNoWrap(this) ? u" style=\"white-space: nowrap;" : u" style=\"white-space: pre-line;";
  Result += ExtraStyle + Radius;

  // 12. Transform.
  String T;
  if (ShapeFlipH(FFSP) && ShapeFlipV(FFSP))
    T = u" scale(-1, -1)";
  else if (ShapeFlipH(FFSP))
    T = u" scale(-1, 1)";
  else if (ShapeFlipV(FFSP))
    T = u" scale(1, -1)";
  // Written after the scale, so that CSS turns the shape first and then mirrors it, as
  // PresetShapeSVG does for the outline.
  if (Rot != 0) T += u" rotate(" + FloatToShortStr(Rot, 1) + u"deg)";
  if (!T.empty()) Result += u"transform: " + T + u";";

  // 13. Background, shadow and border of a box without geometry.
  POfficeArtProperty vertices = Property(0x0145);
  // A shape with vertices of its own counts as geometry too. Its fill and line go to the path, and
  // the div must not paint them a second time as a rectangle.
  Geometry = Geometry || vertices;
  if (!Geometry) {
    if (!Fill.empty() && !FillUseRect(FillFlags)) {
      // A data URL or a link has to be wrapped in url(); a colour or a gradient text is valid as
      // it is.
      if (Fill.starts_with(u"data:") || pictureLink)
        Result += u" background: url('" + EscapeAttributeValue(Fill) + u"');";
      else
        Result += u" background: " + Fill + u";";
    }
    if (POfficeArtProperty sc = Property(0x0201)) {
      // The shadow is opaque unless an opacity is stored: 0x8000 is 0.5 * 255 = 127.5, rounded to
      // the even 128, so alpha 0x80. The clamp keeps odd values from spilling out of the alpha
      // byte.
      uint32_t Alpha = 0xFF000000u;
      if (POfficeArtProperty so = Property(0x0204))
        Alpha = uint32_t(std::clamp<double>(std::nearbyint(FixedtoFloat(so->Value) * 255), 0, 255)) << 24;
      const String Shadow = ColorToHTML((OfficeArtColor(this, uint32_t(sc->Value), Document) & 0xFFFFFF) | Alpha);
      POfficeArtProperty ox = Property(0x0205), oy = Property(0x0206);
      const int32_t X = ox ? EMUtoPixels(ox->Value) : 2;
      const int32_t Y = oy ? oy->Value / 9525 : 2;
      // A shadow colour alone draws nothing; 0x023F must be present too. There 0x20000 switches
      // the shadow off, while 0x20002 and 0 let it through.
      if (POfficeArtProperty sb = Property(0x023F); sb && ((sb->Value & 0x02) || !(sb->Value & 0x20000)))
        Result += u"box-shadow: " + Int(X) + u"px " + Int(Y) + u"px 2px " + Shadow + u";";
    }
    // An explicit line colour gives a border at least one pixel wide. The default black line goes
    // to the branch below, which needs a shape type above 0 and a box with some width.
    if (lineColor && !Line.empty()) {
      if (Width == 0) Width = 1;
      const String value = Dash + u" " + ColorToHTML(OfficeArtColor(this, uint32_t(lineColor->Value), Document)) +
                           u" " + FloatToShortStr(Width, 2) + u"px;";
      auto BorderSideCSS = [&](const char16_t* Side) { return String(u"border-") + Side + u": " + value; };
      for (const char16_t* side : {u"top", u"left", u"bottom", u"right"}) Result += BorderSideCSS(side);
      HasContent = true;
    } else if (!Line.empty() && FShapeType > 0 && W > 0) {
      Result += u" border: " + Dash + u" " + Line + u" " + FloatToShortStr(Width, 2) + u"px;";
      HasContent = true;
    }
  }

  // 14. Placement.
  Result += Placement(!Geometry && W == 0);

  // 15. Pictures.
  if (Document) {
    POfficeArtProperty transparent = Property(0x0107);
    // A picture is drawn once however often the table names it: the copies would lie on top of
    // each other, and a table of thousands of entries would write one large picture thousands
    // of times.
    std::unordered_set<int32_t> drawn;
    // The walk covers the entries of all tables, where Property would answer only the last one
    // with the id. An entry whose blip is missing is passed over without counting as content.
    for (const TOfficeArtProperty& p : FProperties) {
      if (p.Id != 0x0104 || !drawn.insert(p.Value).second) continue;
      TOfficeBlip* E = Document->BlipbyIndex(p.Value - 1);
      if (!E) continue;
      HasContent = true;
      const int32_t Index = p.Value - 1;
      TBytes Data;
      String Kind;
      int32_t pw, ph;
      PictureData(E, Data, Kind, pw, ph);
      if (transparent) Document->MakeTransparent(Data, Kind, uint32_t(transparent->Value));
      // A preset may have left a text rectangle of no width, in which a metafile could not be
      // drawn, so the shape's own box is taken again.
      if (Box.Right == Box.Left) Box = RoundedShapeBounds(this);
      if (IsVector(Kind)) {
        Result += VectorPicture(Data, Kind, Box);
      } else if (drawGraphics) {
        THtOfficeDocument* d = Doc();
        const bool embed = d ? d->FEmbedImages : true;
        Result += u"<img index=\"" + Int(Index) + u"\" style=\"position: absolute;left: 0px; top: 0px; \" src=\"" +
                  (embed ? u"data:image/" + Kind + u";base64," + EncodeBase64(Data)
                         : (d ? d->FImageURLPrefix : String()) + Int(Index)) +
                  u"\" loading=\"lazy\" width=\"" + Int(W) + u"\"/>";
      }
    }
  }

  // 16. Embedded object.
  // An object that draws something is content of its own: a shape without fill, line or text
  // that only shows an embedded object is kept for it.
  if (FExObjRef != 0 && Document) {
    const String object = Document->EmbeddedObjectHTML(FExObjRef, W, H);
    if (!object.empty()) HasContent = true;
    Result += object;
  }

  // 17. Vertical text placement.
  const int32_t anchorText = Value(0x0087, 0);
  // Values in neither set leave the text at the top. The two sets share no value, so at most one
  // wrapper is opened and a single closing tag in step 22 is enough.
  const bool centred = anchorText == 1 || anchorText == 4;
  const bool bottom = anchorText == 2 || anchorText == 5 || anchorText == 7 || anchorText == 9;
  // The wrapper's top edge is put at half the height and then moved up by half its own height,
  // which centres text of unknown height.
  if (centred) Result += u"<div style=\"position: absolute; top: 50%; width:100%; transform: translatey(-50%);\">";
  if (bottom) Result += u"<div style=\"position: absolute; bottom: 0;\">";

  // 18.
  if (HasList) Result += u"<ul>";

  // 19. Own geometry.
  if (vertices)
    Result += CustomGeometrySVG(this, vertices->Complex, Box, GeoRect, pictureLink ? Fill : GeometryFill(), Line,
                                fillPW, fillPH, ImageCounter, HasContent, pictureLink);

  // 20. Text.
  WriteText(Result, TextInsets(this, FAnchor, GeoRect));

  // 21. Children, as deep as groups are drawn.
  if (FChildren) {
    // A child list counts as content even when it is empty or too deep to be drawn.
    HasContent = true;
    // Depth starts at 0, so shapes down to depth 64 are written, and a group at that depth appears
    // without its children.
    if (Depth < MaxGroupDepth)
      for (int32_t i = 0; i < FChildren->Count(); ++i)
        if (TOfficeArtShape* c = FChildren->GetItem(i))
          Result += c->AsHTMLAtDepth(Document, ImageCounter, u"position: absolute;", nullptr, Depth + 1);
  }

  // 22.
  if (HasList) Result += u"</ul>";
  if (centred || bottom) Result += u"</div>";
  Result += u"</div>";
  // Whatever was built is dropped when there is neither content nor fill. ImageCounter keeps the
  // numbers used on the way, which leaves gaps but no duplicates.
  if (!HasContent && Fill.empty()) Result.clear();
  return Result;
}

}  // namespace qv
