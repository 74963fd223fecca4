// The painting getters: background colour and keywords, the outline, box and text shadows
// with their quick presence tests, the transform with its origin and the running transform
// transitions, filter and reflection values and the transition delay. Shadows and transforms
// are read from the value's tokens at every call.
#include <cmath>

#include "css/css_style_getters.h"
#include "css/styled_node.h"
#include "foundation/fast_string_list.h"

namespace qv {

using namespace getter_lookup;

namespace {

// Tells a line style word from other identifiers by looking it up in LineStyleNames with the
// prefix "ls"; a negative index means no such name.
bool IsLineStyle(const TCSSToken& T) {
  return T.CType == ctIdent && LineStyleNames.FindKeyword(u"ls", T.Name) >= 0;
}

// The first own entry of either property, or null.
PCSSValue FirstOwn(TBaseElementStyle& S, TCSSProperty A, TCSSProperty B) {
  // Order in FProps decides between a shorthand and its longhand: the one listed first wins.
  // Entries may be null or lack a PropRec, so both are tested before the Id is read; callers may
  // then use v->PropRec without a test.
  for (PCSSValue v : S.FProps)
    if (v && v->PropRec && (v->PropRec->Id == A || v->PropRec->Id == B)) return v;
  return nullptr;
}

// Reads one shadow of a shadow list: two to MaxLengths lengths (offsets, blur, spread) told
// from the colour and the keywords by their token kind, in any order, up to the comma that
// ends the shadow. False when the tokens make no shadow.
bool ReadShadow(TBaseElementStyle& S, TCSSValue& V, bool AllowInset, int32_t MaxLengths,
                TElementShadow& R) {
  // The order of the lengths gives them their meaning: first x, second y, third blur. The pointers
  // lead into R, so a read that fails halfway leaves R partly filled; ReadShadowValue passes a
  // copy for that reason.
  TMeasure* lengths[3] = {&R.OffsetX, &R.OffsetY, &R.Blur};
  int32_t n = 0;
  bool hasColor = false;
  TCSSTokenSequence ts;
  ts.Init(&V.Tokens);
  // Stopping at the comma means that the first shadow of a list is the one read. Commas inside a
  // colour function do not get here, since the function case moves ts past the function's tokens.
  for (; !ts.Eof && ts.T->CType != ctComma; ts.Next()) {
    const TCSSToken& t = *ts.T;
    switch (t.CType) {
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        // One length too many makes the whole shadow invalid: a text shadow takes three, a box
        // shadow four.
        if (n >= MaxLengths) return false;
        if (n < 3) lengths[n]->Decode(ts);  // a fourth length is the spread, not kept
        ++n;
        break;
      case ctIdent:
        if (rtl::SameText(t.Name, u"none")) return false;
        // The word is accepted for box shadows alone; in a text shadow it falls through to the
        // colour lookup.
        if (AllowInset && rtl::SameText(t.Name, u"inset")) {
          R.Inset = true;
        } else if (rtl::SameText(t.Name, u"currentcolor")) {
          R.Color = TextColor(S);
          hasColor = true;
        } else if (!hasColor) {
          // A colour name is looked up only while no colour has been found, so the first of two
          // names counts.
          hasColor = ReadNamedColor(ts, R.Color);
        }
        break;
      case ctHash:
        if (!hasColor) hasColor = ts.ReadColor(R.Color);
        break;
      case ctFunction: {
        // calc() offsets are not supported here: such a shadow is not drawn.
        if (rtl::SameText(t.Name, u"calc")) return false;
        // The index shows whether ReadColor consumed anything. If it did not move, because a
        // colour was already there or the function is none, SkipFunction passes over it; otherwise
        // its arguments would be counted as lengths.
        int32_t at = ts.Index;
        if (!hasColor) hasColor = ts.ReadColor(R.Color);
        if (ts.Index == at) SkipFunction(ts);
        break;
      }
      default:
        break;
    }
  }
  // Both offsets are required: "3px red" has one length and makes no shadow, "3px 2px red" has two
  // and does.
  if (n < 2) return false;
  if (n == 2) R.Blur = PixelMeasure(S, 0, {mfNotAuto, mfZero});  // no blur: a sharp shadow
  // The blur gets no percent base, unlike the offsets, which refer to the element width.
  R.Blur.Parent = nullptr;
  if (!hasColor) R.Color = TextColor(S);  // no colour: the text colour, as CSS says
  R.Opacity = 1;
  return true;
}

// The starting value of both shadow getters: three zero lengths without the mfNotAuto flag. It is
// also their answer when nothing is declared or the tokens make no shadow.
TElementShadow EmptyShadow(TBaseElementStyle& S) {
  TElementShadow r;
  r.OffsetX = PixelMeasure(S, 0, {});
  r.OffsetY = r.OffsetX;
  r.Blur = r.OffsetX;
  return r;
}

// Sets the percent base of both offsets to the element width before reading, since decoding fills
// the same measures. The tokens are read into a copy that replaces R on success only, so "2px
// none" leaves R with its empty lengths.
void ReadShadowValue(TBaseElementStyle& S, TCSSValue& V, bool Box, TElementShadow& R) {
  R.OffsetX.Parent = R.OffsetY.Parent = ElementWidth(S);
  TElementShadow read = R;
  if (ReadShadow(S, V, Box, Box ? 4 : 3, read)) R = read;
}

// Sets a measure to a number of pixels, not auto.
void SetPixels(TMeasure& M, float Value) {
  // The flags must follow the number: mfZero is kept in step with it, and mfInitial goes because
  // the value is now set. The measure may come from a parsed transform, so an expression left in
  // Calc is dropped too.
  M.FValue = Value;
  M.FMUnit = muPX;
  M.Flags.Include(mfNotAuto);
  M.Flags.Exclude(mfInitial);
  if (Value == 0) M.Flags.Include(mfZero);
  else M.Flags.Exclude(mfZero);
  M.Calc = nullptr;
}

}  // namespace

// ---- Background -----------------------------------------------------------------------------

uint32_t BackgroundColor(TBaseElementStyle& S) {
  // The property group is tested first, which spares the search for elements without a background.
  // The result 0 stands for no colour.
  if (!S.GeneralProps.Contains(cgBackground)) return 0;
  uint32_t c = 0;
  return S.GetColorProp(cspBackgroundColor, c, false, true) ? c : 0;
}

// This getter and the next two share one pattern: OwnKeyword gets the keyword to fall back on and
// the number of names as the limit, which makes the cast to the enum valid.
TBackgroundRepeat BackgroundRepeat(TBaseElementStyle& S) {
  return TBackgroundRepeat(
      OwnKeyword(S, cspBackgroundRepeat, brRepeat, BackgroundRepeatNames.Count));
}

TBackgroundAttachment BackgroundAttachment(TBaseElementStyle& S) {
  return TBackgroundAttachment(
      OwnKeyword(S, cspBackgroundAttachment, baScroll, BackgroundAttachmentNames.Count));
}

TBackgroundOrigin BackgroundOrigin(TBaseElementStyle& S) {
  return TBackgroundOrigin(
      OwnKeyword(S, cspBackgroundOrigin, boPaddingBox, BackgroundOriginNames.Count));
}

// A percentage refers to the element width here and to its height in BackgroundPositionY.
TMeasure BackgroundPositionX(TBaseElementStyle& S) {
  return OwnLength(S, cspBackgroundPositionX, ElementWidth(S));
}

TMeasure BackgroundPositionY(TBaseElementStyle& S) {
  return OwnLength(S, cspbackgroundPositionY, ElementHeight(S));
}

// ---- Outline --------------------------------------------------------------------------------

uint32_t OutlineColor(TBaseElementStyle& S) {
  // Without a declared outline or outline colour the answer is 0, even before transitions are
  // looked at. After this test a running transition wins over the declared value.
  if (!S.HasProp(cspOutline) && !S.HasProp(cspOutlineColor)) return 0;
  uint32_t c = 0;
  if (S.TransitionColor(cspOutlineColor, c)) return c;
  c = S.DefaultBorderColor();
  PCSSValue v = FirstOwn(S, cspOutline, cspOutlineColor);
  if (!v || v->Tokens.empty()) return c;
  // The longhand holds its colour in the first token, except for var(), which must be resolved
  // through the whole value.
  if (v->PropRec->Id == cspOutlineColor) {
    const TCSSToken& t = v->Tokens[0];
    return t.CType == ctFunction && t.Name == u"var" ? S.ValueColor(*v) : t.Color();
  }
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  // In the shorthand the colour may stand anywhere. With "2px solid red" the dimension is passed
  // over, "solid" is recognised as a line style and not tried as a colour name, and "red" ends the
  // search. If no colour turns up, the default border colour set above is returned.
  for (; !ts.Eof; ts.Next()) {
    const TCSSToken& t = *ts.T;
    if (t.CType == ctIdent) {
      if (!IsLineStyle(t) && ReadNamedColor(ts, c)) return c;
    } else if (t.CType == ctHash || t.CType == ctFunction) {
      ts.ReadColor(c);
      return c;
    }
  }
  return c;
}

// Climbs to the parent for as long as the longhand says inherit. The climb ends with lsNone at an
// ancestor that declares no outline, or when there are no more parents.
TLineStyle OutlineStyle(TBaseElementStyle& S) {
  for (TBaseElementStyle* st = &S; st; st = st->ParentStyle()) {
    if (!st->HasProp(cspOutline) && !st->HasProp(cspOutlineStyle)) return lsNone;
    PCSSValue v = FirstOwn(*st, cspOutline, cspOutlineStyle);
    if (!v || v->Tokens.empty()) return lsNone;
    if (v->PropRec->Id == cspOutlineStyle) {
      // For this property the token's Color() carries the keyword's number, or CSSInheritValue.
      // The inherit test must come first, and the range test keeps a number outside the names from
      // being cast to the enum.
      uint32_t o = v->Tokens[0].Color();
      if (v->Inherit || o == CSSInheritValue) continue;  // the parent's answer
      return o < uint32_t(LineStyleNames.Count) ? TLineStyle(o) : lsNone;
    }
    for (const TCSSToken& t : v->Tokens)
      if (IsLineStyle(t)) return TLineStyle(LineStyleNames.FindKeyword(u"ls", t.Name));
    return lsNone;
  }
  return lsNone;
}

// Gives the width in pixels, from a running transition if there is one, else from the longhand or
// the first token of the shorthand that names a width.
float OutlineWidthPx(TBaseElementStyle& S) {
  if (!S.HasProp(cspOutline) && !S.HasProp(cspOutlineWidth)) return 0;
  if (S.Transitions) {
    // When several transitions of the width run, the last one listed counts.
    TCSSTransition* last = nullptr;
    for (int32_t i = 0; i < S.Transitions->Count(); ++i) {
      auto* t = static_cast<TCSSTransition*>(S.Transitions->Objects(i));
      if (t && t->Running && t->Prop && t->Prop->Id == cspOutlineWidth) last = t;
    }
    // The transition's value includes the zoom, which is divided out here: a CurrentValue of 6 at
    // zoom 2 gives 3. A zoom of 0 is left out of the division.
    if (last) return S.Zoom != 0 ? last->CurrentValue / S.Zoom : last->CurrentValue;
  }
  PCSSValue v = FirstOwn(S, cspOutline, cspOutlineWidth);
  if (!v) return 0;
  TMeasure m;
  m.Init(&S);
  m.FMUnit = muPX;
  if (v->PropRec->Id == cspOutlineWidth) {
    m.Assign(v->Measure);
    m.Parent = nullptr;  // a percentage has no base
    return m.Px();
  }
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  // The first token that gives a width ends the scan: in "solid medium red", "solid" is passed
  // over and "medium" gives 3.
  for (; !ts.Eof; ts.Next()) {
    const TCSSToken& t = *ts.T;
    if (t.CType == ctNumber || t.CType == ctDimension) {
      m.Decode(ts);
      return m.Px();
    }
    if (t.CType != ctIdent) continue;
    if (t.Name == u"none") return 0;
    if (t.Name == u"thin") return 1;
    if (t.Name == u"medium") return 3;
    if (t.Name == u"thick") return 5;
  }
  return 0;
}

// ---- Shadows --------------------------------------------------------------------------------

TElementShadow BoxShadow(TBaseElementStyle& S) {
  // Looks at the element's own value, because box-shadow is not inherited in CSS; TextShadow below
  // searches with FindProp instead, as text-shadow is.
  TElementShadow r = EmptyShadow(S);
  if (!S.HasProp(cspBoxShadow)) return r;
  if (PCSSValue v = S.FindOwnProp(cspBoxShadow)) ReadShadowValue(S, *v, true, r);
  return r;
}

TElementShadow TextShadow(TBaseElementStyle& S) {
  TElementShadow r = EmptyShadow(S);
  PCSSValue v = S.FindProp(cspTextShadow, true);
  if (v) ReadShadowValue(S, *v, false, r);
  return r;
}

// The cheap tests come first, since BoxShadow reads the tokens again at every call. A fully
// transparent element counts as having no shadow.
bool NoShadow(TBaseElementStyle& S) {
  if (!S.HasProp(cspBoxShadow) || Opacity(S) == 0) return true;
  return BoxShadow(S).IsEmpty();
}

// Tests for presence along the parents without reading tokens. A declared "none" therefore still
// gives false, and TextShadow then returns the empty shadow.
bool NoTextShadow(TBaseElementStyle& S) {
  if (Opacity(S) == 0) return true;
  for (TBaseElementStyle* st = &S; st; st = st->ParentStyle())
    if (st->HasProp(cspTextShadow)) return false;
  return true;
}

// ---- Transform ------------------------------------------------------------------------------

void GetTransform(TBaseElementStyle& S, TTransform& T, bool UseTransitions) {
  // T may be reused: the old items go and both origins return to the centre. The Parent of each
  // origin is not touched, so the caller has to set the percent bases before the call.
  T.Items.clear();
  T.Style = &S;
  for (TMeasure* o : {&T.OriginX, &T.OriginY}) {
    o->Style = &S;
    o->FValue = 0;
    o->Flags = TMeasureFlags{mfNotAuto, mfCenter};
    o->Calc = nullptr;
  }
  bool transitions = UseTransitions && S.Transitions;
  // With neither a declared transform nor transitions to apply, T stays without items and
  // transform-origin is not read.
  if (!S.HasProp(cspTransform) && !transitions) return;

  if (PCSSValue v = S.HasProp(cspTransform) ? S.FindOwnProp(cspTransform) : nullptr) {
    TCSSTokenSequence ts;
    ts.Init(&v->Tokens);
    T.Parse(ts);
  }

  if (PCSSValue v = S.HasProp(cspTransformOrigin) ? S.FindOwnProp(cspTransformOrigin) : nullptr) {
    TCSSTokenSequence ts;
    ts.Init(&v->Tokens);
    if (!ts.Eof) {
      T.OriginX.Decode(ts);
      // The first value is decoded as x and moved if it proves vertical: "top left" puts top into
      // y and then decodes left into x, while "left top" needs no exchange.
      bool vertical = T.OriginX.Flags.Contains(mfTop) || T.OriginX.Flags.Contains(mfBottom);
      if (ts.Next()) {
        if (vertical) {
          // The first keyword was vertical: it is the y position, the second one the x. The
          // y position keeps its own percent base.
          const float* ybase = T.OriginY.Parent;
          T.OriginY.Assign(T.OriginX);
          T.OriginY.Parent = ybase;
          T.OriginX.Decode(ts);
        } else {
          T.OriginY.Decode(ts);
        }
      } else if (vertical) {
        // A single vertical keyword leaves x at the centre.
        const float* ybase = T.OriginY.Parent;
        T.OriginY.Assign(T.OriginX);
        T.OriginY.Parent = ybase;
        T.OriginX.FValue = 50;
        T.OriginX.FMUnit = muPercent;
        T.OriginX.Flags = TMeasureFlags{mfNotAuto, mfCenter};
      }
      T.OriginX.Calc = T.OriginY.Calc = nullptr;  // not kept alive by any rule
    }
  }

  if (!transitions) return;
  // Running transitions are laid over the parsed transform, so this must follow Parse, which
  // supplies the declared items. Parts are told apart by the name in the list: the two
  // translations are set as pixel lengths, the rotations and scales as plain values. A null
  // measure is skipped.
  for (int32_t i = 0; i < S.Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(S.Transitions->Objects(i));
    if (!t || !t->Running) continue;
    const String& name = S.Transitions->Strings(i);
    float cur = t->CurrentValue;
    if (name == u"transform.x") {
      if (TMeasure* m = T.TranslateX(true)) SetPixels(*m, cur);
    } else if (name == u"transform.y") {
      if (TMeasure* m = T.TranslateY(true)) SetPixels(*m, cur);
    } else if (name == u"transform.r") {
      if (TMeasure* m = T.Rotate(true)) m->SetValue(cur);
    } else if (name == u"transform.sx") {
      if (TMeasure* m = T.ScaleX(true)) m->SetValue(cur);
    } else if (name == u"transform.sy") {
      if (TMeasure* m = T.ScaleY(true)) m->SetValue(cur);
    } else if (name == u"transform.rx") {
      if (TMeasure* m = T.RotateX(true)) m->SetValue(cur);
    }
  }
}

// A quick test that parses nothing. A transform also counts as present while a transition of it
// runs, even if the property itself is not declared.
bool HasTransform(TBaseElementStyle& S) {
  if (S.HasProp(cspTransform)) return true;
  if (!S.Transitions) return false;
  for (int32_t i = 0; i < S.Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(S.Transitions->Objects(i));
    if (t && t->Running && t->Prop && t->Prop->Id == cspTransform) return true;
  }
  return false;
}

// Null when the property is absent; HasProp spares the search in that case.
PCSSValue Filter(TBaseElementStyle& S) {
  return S.HasProp(cspFilter) ? S.FindOwnProp(cspFilter) : nullptr;
}

PCSSValue BoxReflect(TBaseElementStyle& S) {
  return S.HasProp(cspBoxReflect) ? S.FindOwnProp(cspBoxReflect) : nullptr;
}

// Gives the delay in milliseconds, from the first token alone. "1.5s" becomes 1.5 * 1000 = 1500,
// "200ms" stays 200, and a number without a unit is taken as milliseconds. A value that does not
// start with a number gives 0.
int32_t TransitionDelay(TBaseElementStyle& S) {
  if (!S.HasProp(cspTransitionDelay)) return 0;
  PCSSValue v = S.FindOwnProp(cspTransitionDelay);
  if (!v || v->Tokens.empty() || !IsNumeric(v->Tokens[0])) return 0;
  const TCSSToken& t = v->Tokens[0];
  double ms = t.AsFloat();
  if (t.MUnit == muS && t.CType == ctDimension) ms *= 1000;
  // Saturating keeps a huge delay within the range of int32_t.
  return SaturatedRound(ms);
}

}  // namespace qv
