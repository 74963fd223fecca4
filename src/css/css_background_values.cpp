/*
 * Reads CSS backgrounds, gradients and border sides from token lists into typed values.
 * TElementBackground::Parse walks one token sequence with a shared cursor and hands gradient
 * functions to ParseLinearGradient or ParseRadialGradient; both pass the cursor on to ParseStops,
 * which fills Gradient.Stops and ends with SpreadStops. The border-side readers belong to the
 * style's property list: they check which properties are present, let a running transition win for
 * colour and width, and then take the entry found by FindFirst. A shorthand entry is searched
 * token by token.
 */
#include "css/css_background_values.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "css/css_shorthands.h"
#include "css/css_style_property_list.h"
#include "css/css_transforms.h"
#include "foundation/string_routines.h"
#include "foundation/url_routines.h"

namespace qv {

namespace {

bool IsIdent(const TCSSToken& T, StringView Name) {
  return T.CType == ctIdent && rtl::SameText(T.Name, Name);
}

// Moves the cursor from a function token to the ")" that closes it (nested parentheses
// counted), so that its arguments are not read as values of their own.
void SkipFunction(TCSSTokenSequence& TS) {
  if (TS.Eof || !TS.FPTokens || TS.T->CType != ctFunction) return;
  int32_t end = CSSFunctionEnd(*TS.FPTokens, TS.Index);
  // The cursor stops on the ")" itself, because the loops that call this go on with their own
  // Next(). When no end lies ahead the cursor stays where it is.
  if (end > TS.Index) TS.Next(end - TS.Index);
}

// Reads one position token into M: keywords and dimensions as lengths, a bare number as whole
// pixels. "middle" is read as "center".
void ApplyPosition(const TCSSToken& Tok, TMeasure& M) {
  if (Tok.CType == ctIdent || Tok.CType == ctDimension) {
    // A copy, so that "middle" can be rewritten without touching the tokens of the value itself.
    TCSSToken t = Tok;
    if (rtl::SameText(t.Name, u"middle")) t.Name = u"center";
    // A sequence of this one token keeps Decode from reading on into the tokens that follow it in
    // the real value.
    TCSSTokenSequence one;
    one.InitStore(TCSSTokens{std::move(t)});
    M.Decode(one);
  } else if (Tok.CType == ctNumber) {
    M.SetPx(SaturatedRound(double(Tok.AsFloat())));
  }
}

// Joins two side keywords in either order: left then top gives gsTopLeft, just as top then left
// does. A pair that names no corner, such as top and bottom, falls through to First, so the second
// word has no effect.
TGradientDirection CornerOf(TGradientDirection First, TGradientDirection Second) {
  switch (First) {
    case gsTop:
      if (Second == gsLeft) return gsTopLeft;
      if (Second == gsRight) return gsTopRight;
      break;
    case gsBottom:
      if (Second == gsLeft) return gsBottomLeft;
      if (Second == gsRight) return gsBottomRight;
      break;
    case gsLeft:
      if (Second == gsTop) return gsTopLeft;
      if (Second == gsBottom) return gsBottomLeft;
      break;
    case gsRight:
      if (Second == gsTop) return gsTopRight;
      if (Second == gsBottom) return gsBottomRight;
      break;
    default:
      break;
  }
  return First;
}

// D is written only on a match, so callers may pass an uninitialised variable but must not read it
// after false. The index found is cast straight to the enum, so GradientDirectionNames has to keep
// the enum's order.
bool ReadDirection(const TCSSToken& T, TGradientDirection& D) {
  int32_t o = -1;
  if (T.CType != ctIdent || !TryStrToEnum(u"gs", T.Name, GradientDirectionNames, o)) return false;
  D = TGradientDirection(o);
  return true;
}

// True when the first argument of a radial gradient is already a colour stop (the shape,
// size and centre are optional).
bool StartsWithColorStop(const TCSSToken& T) {
  switch (T.CType) {
    case ctHash:
      return true;
    case ctFunction:
      return T.Name.starts_with(u"rgb") || T.Name == u"var";
    case ctIdent:
      // An identifier counts as a colour name unless it is one of these words. A shape word
      // missing from the list would be tried as a colour by ParseStops instead of being skipped.
      for (StringView k : {u"circle", u"ellipse", u"closest-side", u"closest-corner",
                           u"farthest-side", u"farthest-corner", u"contain", u"cover", u"at"})
        if (rtl::SameText(T.Name, k)) return false;
      return true;
    default:
      return false;
  }
}

void SetPercent(TMeasure& M, TMeasureContext* Style, float Value) {
  M.Init(Style);
  M.FMUnit = muPercent;
  M.FValue = Value;
  // Replaces the whole flag set: the measure no longer counts as auto, and no mfTop or mfBottom
  // from an earlier keyword survives.
  M.Flags = TMeasureFlags{mfNotAuto};
}

}  // namespace

float GradientDirectionAngle(TGradientDirection Direction) {
  static const float kAngles[] = {0, -90, 90, 180, -45, 45, -135, 135};
  // Directions to the left are negative, so left is -90 rather than 270. A value outside the table
  // gets 180, the angle a linear gradient also starts from.
  return size_t(Direction) < std::size(kAngles) ? kAngles[Direction] : 180;
}

// ---- TElementBackground -----------------------------------------------------------------

TElementBackground::TElementBackground(TMeasureContext* AStyle) : Style(AStyle) {
  // Gradient stops do not exist yet; ParseStops binds each one's position to Style as it creates
  // it.
  for (TMeasure* m : {&SizeWidth, &SizeHeight, &PositionX, &PositionY, &Gradient.CenterX,
                      &Gradient.CenterY})
    m->Init(AStyle);
}

// Style is not copied, so measures that a later Parse creates here stay bound to this object's own
// style.
void TElementBackground::Assign(const TElementBackground& Source) {
  Image = Source.Image;
  Gradient = Source.Gradient;
  Repeat = Source.Repeat;
  Origin = Source.Origin;
  Attachment = Source.Attachment;
  Size = Source.Size;
  SizeWidth = Source.SizeWidth;
  SizeHeight = Source.SizeHeight;
  PositionX = Source.PositionX;
  PositionY = Source.PositionY;
  SourceURL = Source.SourceURL;
}

// Only the gradient stops are cleared up front. A field that the value does not mention keeps what
// it held before the call.
void TElementBackground::Parse(TCSSTokenSequence& TS) {
  if (TS.Eof || !TS.T) return;
  if (TS.T->Name.starts_with(u"-")) return;  // -webkit-gradient(...) and the like
  Gradient.Stops.clear();
  // These point at tokens of the sequence and are read only after the loop, so nothing in the loop
  // may add or remove tokens.
  const TCSSToken* hTok = nullptr;  // the horizontal and vertical position tokens
  const TCSSToken* vTok = nullptr;
  // The first free value is horizontal and the next vertical: "10px 20px" fills hTok, then vTok.
  // In "top center" the word top fills only vTok, so center still lands in hTok.
  auto position = [&](const TCSSToken& t) {
    if (!hTok)
      hTok = &t;
    else
      vTok = &t;
  };
  bool more = true;
  while (more && !TS.Eof) {
    TCSSToken& t = *TS.T;
    switch (t.CType) {
      case ctIdent: {
        int32_t o = -1;
        // Returns at once, so position tokens collected so far are dropped, while a repeat or
        // origin already read stays set.
        if (rtl::SameText(t.Name, u"none")) {
          Image.clear();
          return;
        }
        // The tables are tried in turn and the first match wins. The index found becomes the enum
        // value, so each table must follow the order of its enum.
        if (TryStrToEnum(u"bs", t.Name, BackgroundSizeNames, o)) {
          Size = TBackgroundSize(o);
        } else if (TryStrToEnum(u"br", t.Name, BackgroundRepeatNames, o)) {
          Repeat = TBackgroundRepeat(o);
        } else if (TryStrToEnum(u"bo", t.Name, BackgroundOriginNames, o)) {
          Origin = TBackgroundOrigin(o);
        } else if (TryStrToEnum(u"ba", t.Name, BackgroundAttachmentNames, o)) {
          Attachment = TBackgroundAttachment(o);
        } else if (IsIdent(t, u"left") || IsIdent(t, u"right")) {
          hTok = &t;
        } else if (IsIdent(t, u"top") || IsIdent(t, u"bottom") || IsIdent(t, u"middle")) {
          vTok = &t;
        } else if (IsIdent(t, u"center")) {
          position(t);
        } else {
          uint32_t c = 0;  // the colour belongs to background-color
          TS.ReadColor(c);
        }
        break;
      }
      case ctNumber:
      case ctDimension:
        position(t);
        break;
      case ctHash: {
        uint32_t c = 0;
        TS.ReadColor(c);
        break;
      }
      case ctURI:
        // Decoding a data: URL could change its content, for instance by turning an escaped "%23"
        // into "#".
        Image = t.Name.starts_with(u"data:") ? t.Name : URLDecode(t.Name);
        break;
      case ctFunction:
        if (t.Name == u"linear-gradient") {
          // False ends the loop without another Next(). Positions collected before the gradient
          // are still applied below.
          more = ParseLinearGradient(TS);
        } else if (t.Name == u"radial-gradient") {
          more = ParseRadialGradient(TS);
        } else if (t.Name.starts_with(u"rgb")) {
          uint32_t c = 0;
          TS.ReadColor(c);
        } else {
          SkipFunction(TS);  // blur(), image-set(), var() ...: nothing the background keeps
        }
        break;
      default:
        break;  // percentages, commas and the rest
    }
    if (more) TS.Next();
  }
  // A single value such as "10px" sets PositionX and leaves PositionY as it was.
  if (hTok) ApplyPosition(*hTok, PositionX);
  if (vTok) ApplyPosition(*vTok, PositionY);
}

// Sets the defaults first, downwards at 180 degrees, then lets an optional direction or angle
// override them. Every Next() is checked, so no token is read past the end. A stop whose colour
// cannot be read also gives false, and Parse then reads no more of the value.
bool TElementBackground::ParseLinearGradient(TCSSTokenSequence& TS) {
  Gradient.Kind = 0;
  Gradient.Angle = 180;
  Gradient.Direction = gsBottom;
  if (!TS.Next(2)) return false;  // the function token and its "("
  if (IsIdent(*TS.T, u"to") && !TS.Next()) return false;
  TGradientDirection d;
  if (ReadDirection(*TS.T, d)) {
    // "to top" points up (0 degrees), "to right" right (90 degrees), as CSS has it.
    if (!TS.Next()) return false;
    TGradientDirection second;
    if (ReadDirection(*TS.T, second)) {
      // "to top right" gives gsTopRight and so 45 degrees. The cursor is then on the comma, which
      // ParseStops steps over.
      d = CornerOf(d, second);
      if (!TS.Next()) return false;
    }
    Gradient.Direction = d;
    Gradient.Angle = GradientDirectionAngle(d);
  } else if (TS.T->CType == ctDimension && TS.T->MUnit == muDeg) {
    // Only Angle changes here: for "45deg" it is 45 while Direction stays gsBottom, so Angle is
    // the field to rely on.
    Gradient.Angle = TS.T->AsFloat();
    if (!TS.Next()) return false;
  }
  // Otherwise the current token is the first colour stop.
  return ParseStops(TS, true);
}

bool TElementBackground::ParseRadialGradient(TCSSTokenSequence& TS) {
  Gradient.Kind = 1;
  // The centre is the middle of the box unless "at" moves it. Setting both here also overwrites a
  // centre left by an earlier gradient.
  SetPercent(Gradient.CenterX, Style, 50);
  SetPercent(Gradient.CenterY, Style, 50);
  int32_t end = TS.FPTokens ? CSSFunctionEnd(*TS.FPTokens, TS.Index) : TS.Index;
  if (!TS.Next(2)) return false;
  if (!StartsWithColorStop(*TS.T)) {
    // Shape and size keywords are ignored; "at" gives the centre.
    while (!TS.Eof && TS.T->CType != ctComma && TS.T->CType != ctClosePar) {
      if (IsIdent(*TS.T, u"at")) {
        if (!TS.Next()) return false;
        if (TS.T->CType == ctComma || TS.T->CType == ctClosePar) break;
        Gradient.CenterX.Decode(TS);
        if (!TS.Next()) return false;
        if (TS.T->CType == ctComma || TS.T->CType == ctClosePar) {
          // One keyword: "at top" is the middle of the top edge, not the left edge.
          TMeasure& cx = Gradient.CenterX;
          // The first keyword is always decoded into CenterX, so "at top" leaves a vertical value
          // there; it moves to CenterY and CenterX returns to 50%. "at left" needs no move, since
          // CenterY is still 50%.
          if (cx.Flags.Contains(mfTop) || cx.Flags.Contains(mfBottom)) {
            Gradient.CenterY = cx;
            SetPercent(cx, Style, 50);
          }
          break;
        }
        Gradient.CenterY.Decode(TS);
      }
      // Jumps over the arguments, so that a comma or ")" inside them does not end this loop early.
      if (TS.T->CType == ctFunction) SkipFunction(TS);
      if (!TS.Next()) return false;
    }
    if (TS.Eof) return false;
    if (TS.T->CType == ctComma && !TS.Next()) return false;
  }
  if (!ParseStops(TS, false)) {
    // A stop without a colour ends the stop list only; the value goes on after the gradient.
    if (end > TS.Index) TS.Next(end - TS.Index);
    if (TS.Eof) return false;
  }
  return true;
}

// Reads stops up to the closing ")". A colour opens a new stop and a percentage or length after it
// belongs to that stop: "red 20%, blue" gives two stops, the first at 20%. An unreadable colour
// breaks out of the loop, yet SpreadStops still runs, so the stops collected so far get their
// positions.
bool TElementBackground::ParseStops(TCSSTokenSequence& TS, bool StopAll) {
  bool ok = true;
  while (!TS.Eof && TS.T->CType != ctClosePar) {
    TCSSToken& t = *TS.T;
    if (t.CType == ctIdent || t.CType == ctHash ||
        (t.CType == ctFunction && t.Name != u"calc")) {
      TGradientStop s;
      s.Position.Init(Style);
      // Noted before ReadColor, which may move the cursor. An unchanged index afterwards means
      // that the function's arguments still lie ahead and must be skipped.
      int32_t at = TS.Index;
      bool function = t.CType == ctFunction;
      if (!TS.ReadColor(s.Color)) {
        ok = false;
        break;
      }
      Gradient.Stops.push_back(s);
      if (function && TS.Index == at) SkipFunction(TS);  // var(): the colour is resolved later
    } else if (t.CType == ctFunction) {
      SkipFunction(TS);  // calc() positions are not kept
    } else if (t.CType == ctPercentage || t.CType == ctDimension) {
      // A position that comes before any colour has no stop to go to; back() on an empty vector
      // would be undefined.
      if (!Gradient.Stops.empty()) Gradient.Stops.back().Position.Decode(TS);
    }
    TS.Next();
  }
  SpreadStops();
  return ok || !StopAll;
}

void TElementBackground::SpreadStops() {
  size_t n = Gradient.Stops.size();
  // With one stop the divisor would be 0, so 1 is used and the stop lands at 0%. Three stops give
  // 2, and so 0%, 50% and 100%.
  float last = n > 1 ? float(n - 1) : 1.0f;  // max(1, n - 1)
  for (size_t i = 0; i < n; ++i) {
    TMeasure& p = Gradient.Stops[i].Position;
    // A stop with its own position is left alone but still counts in i: "red, blue 20%, green"
    // ends up at 0%, 20% and 100%.
    if (!p.GetAuto()) continue;
    p.FMUnit = muPercent;
    // SetValue leaves a number equal to the stored one alone: the first stop stays auto at 0.
    p.SetValue(100.0f * float(i) / last);
  }
}

// ---- TElementShadow ---------------------------------------------------------------------

bool TElementShadow::IsEmpty() const {
  // A shadow that was never filled in is empty, as Opacity starts at 0. A zero offset counts as
  // present only if it is set rather than auto.
  return OffsetX.GetAuto() || OffsetY.GetAuto() || Blur.GetAuto() || Opacity == 0;
}

// ---- Border sides of the property list -----------------------------------------------------

const TCSSValue* TStylePropertyList::FindFirst(std::initializer_list<TCSSProperty> Props) const {
  // The order of FProps decides, not the order of Props: listing a property first gives it no
  // priority. The pointer returned is the list's own entry, or null when nothing matches.
  for (PCSSValue v : FProps) {
    if (!v || !v->PropRec) continue;
    for (TCSSProperty p : Props)
      if (v->PropRec->Id == p) return v;
  }
  return nullptr;
}

uint32_t TStylePropertyList::BorderSideColor(TCSSProperty SideProp, TCSSProperty ColorProp,
                                             TCSSProperty StyleProp) const {
  bool present = false;
  for (TCSSProperty p : {cspBorder, cspBorderColor, SideProp, ColorProp, StyleProp})
    present = present || PropertySet.Contains(p);
  // A table cell goes on even with no border property, and so can get the default border colour
  // instead of 0.
  if (!present && !IsTableCell()) return 0;
  uint32_t c = 0;
  if (TransitionColor(cspBorderColor, c) || TransitionColor(ColorProp, c)) return c;
  uint32_t result = DefaultBorderColor();
  const TCSSValue* v = FindFirst({cspBorderColor, ColorProp, cspBorder, SideProp});
  if (!v) return result;
  TCSSProperty id = v->PropRec->Id;
  if (id == cspBorderColor || id == ColorProp) {
    if (!v->Tokens.empty()) result = v->Tokens[0].Color();
    return result;
  }
  // A shorthand: the first token that names a colour.
  TCSSTokenSequence ts;
  ts.Init(const_cast<TCSSTokens*>(&v->Tokens));  // the colour reader caches into the tokens
  while (!ts.Eof) {
    const TCSSToken& t = *ts.T;
    if (t.CType == ctIdent) {
      // In "1px solid red" the length matches no branch, solid is dropped here as a line style,
      // and red is the first word tried as a colour.
      if (LineStyleNames.FindKeyword(u"ls", t.Name) < 0) {
        uint32_t k = 0;
        ts.ReadColor(k);
        // 0 is taken as "no colour", so the search moves on past such a word.
        if (k != 0) return k;
      }
    } else if (t.CType == ctHash || t.CType == ctFunction) {
      // The first hash or function ends the search, whatever ReadColor makes of it.
      ts.ReadColor(result);
      return result;
    }
    ts.Next();
  }
  return result;
}

// Index numbers the sides 0 top, 1 right, 2 bottom, 3 left, and must name the same side as
// SideProp and StyleProp. Only the table cell default and the border-style list use it.
TLineStyle TStylePropertyList::BorderSideStyle(TCSSProperty SideProp, TCSSProperty StyleProp,
                                               int32_t Index) const {
  bool present = false;
  for (TCSSProperty p : {cspBorder, cspBorderStyle, SideProp, StyleProp})
    present = present || PropertySet.Contains(p);
  if (!present) return IsTableCell() && NodeBorderWidth(Index) != 0 ? lsSolid : lsNone;
  const TCSSValue* v = FindFirst({StyleProp, cspBorderStyle, cspBorder, SideProp});
  if (!v || v->Tokens.empty()) return lsNone;
  TCSSProperty id = v->PropRec->Id;
  if (id == StyleProp) {
    // The value of a single-side style is kept as a number in its first token. It is checked
    // against the last enum value before the cast, so an unknown number becomes lsNone.
    uint32_t o = v->Tokens[0].Color();
    return o <= uint32_t(lsOutset) ? TLineStyle(o) : lsNone;
  }
  if (id == cspBorderStyle) {
    // One value: all sides; two: top and bottom, left and right; three: top, left and right,
    // bottom; four: top, right, bottom, left.
    size_t n = v->Tokens.size();
    // The clamp, with the empty list already turned away above, keeps k inside Tokens in every
    // case below. For left (3), two values give 3 % 2 = 1 and three values also give 1, the
    // right-hand value.
    size_t side = size_t(std::clamp(Index, 0, 3));
    size_t k;
    switch (n) {
      case 1: k = 0; break;
      case 2: k = side % 2; break;
      case 3: k = side == 3 ? 1 : side; break;
      default: k = side; break;
    }
    int32_t o = LineStyleNames.FindKeyword(u"ls", v->Tokens[k].Name);
    return o >= 0 ? TLineStyle(o) : lsNone;
  }
  for (const TCSSToken& t : v->Tokens) {
    if (t.CType != ctIdent) continue;
    // The first word that is a line style wins: "2px dashed red" gives dashed.
    int32_t o = LineStyleNames.FindKeyword(u"ls", t.Name);
    if (o >= 0) return TLineStyle(o);
  }
  return lsNone;
}

// M is reset before anything else, so each early return leaves a freshly initialised pixel measure
// and nothing from the caller's earlier use.
void TStylePropertyList::BorderSideWidth(TCSSProperty SideProp, TCSSProperty WidthProp,
                                         TMeasure& M) {
  M.Init(this);
  M.FMUnit = muPX;
  bool present = false;
  for (TCSSProperty p : {cspBorder, cspBorderWidth, SideProp, WidthProp})
    present = present || PropertySet.Contains(p);
  if (!present) return;
  float tv = 0;
  if (GetTransitionValue(cspBorderWidth, tv) || GetTransitionValue(WidthProp, tv)) {
    float z = MeasureZoom();
    // Takes the zoom back out of the transition value: 6 at zoom 2 is stored as 3. A zoom of 0 is
    // not divided by.
    M.SetPx(z != 0 ? tv / z : tv);
    return;
  }
  const TCSSValue* v = FindFirst({WidthProp, cspBorderWidth, cspBorder, SideProp});
  if (!v) return;
  TCSSProperty id = v->PropRec->Id;
  if (id == WidthProp || id == cspBorderWidth) {
    M.Assign(v->Measure);
    return;
  }
  TCSSTokenSequence ts;
  ts.Init(const_cast<TCSSTokens*>(&v->Tokens));
  while (!ts.Eof) {
    const TCSSToken& t = *ts.T;
    if (t.CType == ctIdent) {
      if (t.Name == u"none") return;
      if (t.Name == u"thin" || t.Name == u"medium" || t.Name == u"thick") {
        M.SetPx(t.Name == u"thin" ? 1.0f : t.Name == u"medium" ? 3.0f : 5.0f);
        return;
      }
    } else if (t.CType == ctNumber || t.CType == ctDimension) {
      M.Decode(ts);
      return;
    } else if (t.CType == ctFunction) {
      uint32_t c = 0;
      int32_t at = ts.Index;
      ts.ReadColor(c);
      // Without this the numbers inside a function would be read as the width: "var(--c, 10) 2px"
      // has to give 2px, not 10.
      if (ts.Index == at) SkipFunction(ts);
    }
    ts.Next();
  }
}

}  // namespace qv
