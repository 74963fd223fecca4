/*
 * Reads CSS transform and transition tokens into objects that other code can query and change. A
 * transform becomes a list of functions; the accessors go through Component, which finds the
 * argument, fills in missing ones and ties translations to the percent bases held in the transform
 * itself. Transitions live in a sorted list that owns its objects, filled by ParseTransitions
 * through SetTransition and searched by property id. Pointers handed out last only until the list
 * behind them changes.
 */
#include "css/css_transforms.h"

#include <algorithm>
#include <iterator>

#include "css/css_shorthands.h"
#include "css/css_style_property_list.h"
#include "foundation/checksums.h"
#include "foundation/string_routines.h"

namespace qv {

namespace {

const char16_t* const kTransformType[] = {
    u"ttNone",    u"ttTranslate", u"ttTranslateX", u"ttTranslateY", u"ttTranslateZ",
    u"ttTranslate3d", u"ttRotate", u"ttRotateX",   u"ttSkew",       u"ttScale",
    u"ttScaleX",  u"ttScaleY",    u"ttMatrix",
};
// Catches a member added without a name, but not names in the wrong order: Parse casts the found
// index straight to TTransformType, so the table must follow the enumeration.
static_assert(std::size(kTransformType) == size_t(ttMatrix) + 1);

// In milliseconds. A duration of 0.25s becomes 250; 200s becomes 200000 and is cut to 100000.
constexpr int32_t kMaxTransitionDuration = 100000;

// Moves the cursor from a function token to the index CSSFunctionEnd reports, so that commas and
// parentheses inside are not taken for the caller's own. On any other token the cursor stays.
void SkipFunction(TCSSTokenSequence& TS) {
  if (TS.Eof || !TS.FPTokens || TS.T->CType != ctFunction) return;
  int32_t end = CSSFunctionEnd(*TS.FPTokens, TS.Index);
  if (end > TS.Index) TS.Next(end - TS.Index);
}

// A time token in milliseconds: seconds times 1000, any other unit taken as it stands.
int32_t Milliseconds(const TCSSToken& T) {
  double v = T.AsFloat();
  if (T.MUnit == muS) v *= 1000;
  return SaturatedRound(v);
}

// Timing is written only on success; ParseTransitions relies on this to keep its tmEase default.
bool TimingKeyword(const TCSSToken& T, TCSSTiming& Timing) {
  int32_t o = -1;
  if (T.CType != ctIdent || !TryStrToEnum(u"tm", T.Name, CSSTimingNames, o)) return false;
  Timing = TCSSTiming(o);
  return true;
}

TCSSTransition* NewTransition(int32_t Duration, TCSSTiming Timing, int32_t Delay,
                              TCSSPropRec* Prop) {
  auto* t = new TCSSTransition;
  t->Duration = Duration;
  t->Timing = Timing;
  t->Delay = Delay;
  t->Prop = Prop;
  return t;
}

}  // namespace

const rtl::TEnumNames TransformTypeNames(kTransformType);

// ---- TTransform -------------------------------------------------------------------------

TMeasure TTransform::NewArg(float Value, bool Pixels) const {
  TMeasure m;
  m.Init(Style);
  m.FValue = Value;
  if (Pixels) {
    m.FMUnit = muPX;
    m.Flags = TMeasureFlags{mfNotAuto};
  }
  return m;
}

void TTransform::Clear() {
  Items.clear();
  for (TMeasure* m : {&OriginX, &OriginY}) {
    m->Init(Style);
    m->FMUnit = muPX;
  }
}

void TTransform::Parse(TCSSTokenSequence& TS) {
  Items.clear();
  while (!TS.Eof) {
    const TCSSToken& f = *TS.T;
    int32_t o = -1;
    if ((f.CType != ctFunction && f.CType != ctIdent) ||
        !TryStrToEnum(u"tt", f.Name, TransformTypeNames, o))
      break;
    TTransformItem item;
    item.Kind = TTransformType(o);
    // Noted before the cursor moves. A bare name such as none is accepted too and becomes an item
    // without reading arguments.
    bool function = f.CType == ctFunction;
    TS.Next();  // past the name, onto its "("
    if (function) {
      while (TS.Next()) {
        const TCSSToken& t = *TS.T;
        if (t.CType == ctComma || t.CType == ctSpace) continue;
        if (t.CType == ctClosePar) break;
        TMeasure m;
        m.Init(Style);
        m.Decode(TS);
        m.Calc = nullptr;
        item.Args.push_back(m);
        // A nested function (calc()) keeps its own ")" from ending the arguments.
        if (t.CType == ctFunction) SkipFunction(TS);
      }
    }
    // These kinds get at least two arguments, so that x and y can be read by index:
    // translate(10px) becomes 10px and 0, scale(2) becomes 2 and 2, and an empty scale() becomes 1
    // and 1.
    if (item.Kind == ttTranslate || item.Kind == ttTranslate3d || item.Kind == ttScale) {
      bool translation = item.Kind != ttScale;
      if (item.Args.empty()) item.Args.push_back(NewArg(translation ? 0.0f : 1.0f, translation));
      if (item.Args.size() == 1) {
        TMeasure second = item.Args[0];
        if (translation) second.SetValue(0);
        item.Args.push_back(second);
      }
    }
    Items.push_back(std::move(item));
    if (function && !TS.Eof) TS.Next();  // past the ")"
  }
}

// Runs on each Component call, so percentages follow the current box; without a style both bases
// are 0.
void TTransform::RefreshReference() {
  if (Style) {
    Style->TransformReferenceSize(RefWidth, RefHeight);
  } else {
    RefWidth = 0;
    RefHeight = 0;
  }
}

// Items are searched in written order, and the first one of any listed kind wins. For
// translate(5px, 7px), TranslateY matches the pair ttTranslate and 1 and returns the 7px argument.
// Without a match the result is null, or with Add the argument of a new last item.
TMeasure* TTransform::Component(std::initializer_list<std::pair<TTransformType, int32_t>> Kinds,
                                bool Add, TTransformType AddKind, float Neutral, bool Pixels) {
  RefreshReference();
  float* base = nullptr;
  // AddKind also picks the axis: ttTranslateX takes the width, and ttTranslateY, the only other
  // kind passed with Pixels, the height.
  if (Pixels) base = (AddKind == ttTranslateX) ? &RefWidth : &RefHeight;
  for (TTransformItem& item : Items) {
    for (const auto& [kind, index] : Kinds) {
      if (item.Kind != kind) continue;
      while (item.Args.size() <= size_t(index)) item.Args.push_back(NewArg(Neutral, Pixels));
      // The address is taken after the filling loop, since push_back can move the arguments.
      TMeasure* m = &item.Args[size_t(index)];
      if (base) m->Parent = base;
      return m;
    }
  }
  if (!Add) return nullptr;
  TTransformItem item;
  item.Kind = AddKind;
  item.Args.push_back(NewArg(Neutral, Pixels));
  Items.push_back(std::move(item));
  TMeasure* m = &Items.back().Args[0];
  if (base) m->Parent = base;
  return m;
}

TMeasure* TTransform::TranslateX(bool Add) {
  return Component({{ttTranslate, 0}, {ttTranslateX, 0}, {ttTranslate3d, 0}}, Add, ttTranslateX,
                   0, true);
}

TMeasure* TTransform::TranslateY(bool Add) {
  return Component({{ttTranslate, 1}, {ttTranslateY, 0}, {ttTranslate3d, 1}}, Add, ttTranslateY,
                   0, true);
}

TMeasure* TTransform::ScaleX(bool Add) {
  return Component({{ttScale, 0}, {ttScaleX, 0}}, Add, ttScaleX, 1, false);
}

TMeasure* TTransform::ScaleY(bool Add) {
  return Component({{ttScale, 1}, {ttScaleY, 0}}, Add, ttScaleY, 1, false);
}

TMeasure* TTransform::Rotate(bool Add) { return Component({{ttRotate, 0}}, Add, ttRotate, 0, false); }

TMeasure* TTransform::RotateX(bool Add) {
  return Component({{ttRotateX, 0}}, Add, ttRotateX, 0, false);
}

// ---- TCSSTransition and the value hash ----------------------------------------------------

void TCSSTransition::Assign(const TCSSTransition& Source) {
  Duration = Source.Duration;
  Delay = Source.Delay;
  Timing = Source.Timing;
  Prop = Source.Prop;
}

// Only the token texts count, so red and the quoted string "red" hash alike. The multiplier is
// odd, so neither it nor the shift step loses bits of the running hash.
uint32_t CSSValueHash(const TCSSValue& Value) {
  // Each token's CRC is mixed into the running hash, so equal tokens do not cancel and the
  // order of the tokens counts ("1px 2px" differs from "2px 1px" and from "3px 3px").
  uint32_t h = 0;
  for (const TCSSToken& t : Value.Tokens) {
    h ^= PCharCRC32(StringView(t.Name));
    h *= 0x9E3779B1u;
    h ^= h >> 16;
  }
  return h;
}

// ---- Transitions of the property list -------------------------------------------------------

void TStylePropertyList::SetTransition(const String& Name, TCSSTransition* ATransition) {
  // The list is made with the first transition, and from then on it owns the objects passed in.
  if (!Transitions) {
    Transitions = std::make_unique<TFastStringList>();
    Transitions->OwnsObjects = true;
    Transitions->SetCaseSensitive(true);
    Transitions->SetSorted(true);
  }
  int32_t index = 0;
  if (Transitions->Find(Name, index)) {
    TObject* old = Transitions->Objects(index);
    // Storing the object that is already there must not delete it.
    if (old != ATransition) delete old;
    Transitions->SetObjects(index, ATransition);
  } else {
    Transitions->AddObject(Name, ATransition);
  }
}

// Entries without a property record, such as background-image, are passed over here; they can be
// found by name only.
TCSSTransition* TStylePropertyList::FindTransition(TCSSProperty Prop) const {
  if (!Transitions) return nullptr;
  for (int32_t i = 0; i < Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions->Objects(i));
    if (t && t->Prop && t->Prop->Id == Prop) return t;
  }
  return nullptr;
}

bool TStylePropertyList::GetTransitionValue(TCSSProperty Prop, float& Value) const {
  TCSSTransition* t = FindTransition(Prop);
  if (!t || !t->Running) return false;
  Value = t->CurrentValue;
  return true;
}

bool TStylePropertyList::TransitionColor(TCSSProperty Prop, uint32_t& Color) const {
  TCSSTransition* t = FindTransition(Prop);
  if (!t || !t->Running) return false;
  Color = t->CurrentColor;
  return true;
}

uint32_t TStylePropertyList::ValueColor(const TCSSValue& V) {
  // The substitution works on a copy: the compiled value belongs to its rule.
  TCSSTokenSequence ts;
  ts.InitStore(V.Tokens);
  ResolveVar(ts);
  if (ts.Eof || ts.Count == 0) return 0;
  uint32_t c = 0;
  ts.ReadColor(c);
  return c;
}

// Reads entries such as "opacity 0.5s linear 200ms": name opacity, duration 500, timing linear,
// delay 200. The duration is what makes an entry; a lone none has no duration and adds nothing.
void TStylePropertyList::ParseTransitions(TCSSTokenSequence& TS) {
  TCSSPropertyRegistry& registry = CSSPropertyRegistry();
  while (!TS.Eof) {
    TCSSTiming timing = tmEase;
    String name = u"all";
    int32_t delay = -1;
    // The property name, up to the duration.
    while (!TS.Eof && TS.T->CType != ctDimension) {
      TCSSTiming ignored;
      if (TS.T->CType == ctIdent && !TimingKeyword(*TS.T, ignored))
        name = rtl::AsciiLowerCase(TS.T->Name);
      TS.Next();
    }
    if (TS.Eof) return;
    // A negative duration is no duration.
    int32_t duration = std::clamp(Milliseconds(*TS.T), 0, kMaxTransitionDuration);
    TS.Next();
    if (!TS.Eof && TimingKeyword(*TS.T, timing)) TS.Next();
    if (!TS.Eof && TS.T->CType == ctDimension) {
      delay = Milliseconds(*TS.T);
      TS.Next();
    }

    if (name == u"background") {
      // The colour fades under its own property; the image has no property entry.
      SetTransition(u"background-color",
                    NewTransition(duration, timing, delay, registry.Find(u"background-color")));
      SetTransition(u"background-image", NewTransition(duration, timing, delay, nullptr));
    } else {
      int32_t index = 0;
      // The first entry for a name wins: in "opacity 1s, opacity 2s" the duration stays 1000. The
      // background branch above replaces earlier entries instead.
      if (!Transitions || !Transitions->Find(name, index))
        SetTransition(name, NewTransition(duration, timing, delay, registry.Find(name)));
    }

    // Whatever else the entry holds (a cubic-bezier() or steps() timing) up to its comma.
    while (!TS.Eof && TS.T->CType != ctComma) {
      // Steps over the commas in cubic-bezier(0.1, 0.7, 1, 0.1), which would otherwise end the
      // entry early.
      SkipFunction(TS);
      TS.Next();
    }
    if (TS.Eof) return;
    TS.Next();  // the comma: the next entry
  }
}

}  // namespace qv
