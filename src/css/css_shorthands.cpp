#include "css/css_shorthands.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_keyword_index.h"
#include "css/css_token_sequence.h"
#include "markup/colour_values.h"

namespace qv {

using namespace std::string_view_literals;

namespace {

// The keyword lookups of the shorthand rules, made once.
struct TShorthandKeywords {
  TCSSKeywordIndex FontStyle{CSSFontStyleNames, u"cfs"};
  TCSSKeywordIndex FontWeight{CSSFontWeightNames, u"fw"};
  TCSSKeywordIndex LineStyle{LineStyleNames, u"ls"};
  TCSSKeywordIndex Repeat{BackgroundRepeatNames, u"br"};
  TCSSKeywordIndex Origin{BackgroundOriginNames, u"bo"};
  TCSSKeywordIndex Attachment{BackgroundAttachmentNames, u"ba"};
  TCSSKeywordIndex DecorationLine{CSSTextDecorationLineNames, u"tl"};
  TCSSKeywordIndex DecorationStyle{CSSTextDecorationStyleNames, u"ts"};
};

const TShorthandKeywords& Keywords() {
  static const TShorthandKeywords keywords;
  return keywords;
}

// A keyword value whose keyword lies outside its property's enumeration; font-weight takes
// every number as a weight, so it is never one, and a var() reference is not known yet.
bool IsBadKeyword(const TCSSValue& V) {
  return V.PropRec && V.PropRec->PropType == cptEnum && V.PropRec->Id != cspFontWeight &&
         !V.Tokens.empty() && V.Tokens[0].Color() == CSSBadKeywordValue &&
         !(V.Tokens[0].CType == ctFunction && V.Tokens[0].Name == u"var"sv);
}

// The longhand a value is made for: its registry entry when the caller has it, else its name.
struct TLonghand {
  TLonghand(const char16_t* AName) : Name(AName) {}
  TLonghand(TCSSPropRec* ARec) : Name(ARec->Name), Rec(ARec) {}
  StringView Name;
  TCSSPropRec* Rec = nullptr;
};

// One unit of a four-side or two-axis value: a single token, or a function with its arguments
// up to its closing ")".
struct TTokenRun {
  int32_t First;
  int32_t Last;
};

class TShorthandExpander {
 public:
  // The longhands are collected in Out, a working array sized for the usual expansion, and
  // then moved into the rule's CompiledValues, which so is allocated once in its final size
  // (rules live as long as their sheet; the working array only while the rule is compiled).
  // With ExpandReferences a shorthand holding var() is split as it stands, as it is once its
  // references are replaced; else it is kept whole (CSSExpandsAfterReferences).
  TShorthandExpander(TCSSSection& S, TCSSValues& Out, bool ExpandReferences)
      : FSection(S), FOut(Out), FExpandReferences(ExpandReferences) {}

  void Run() {
    TCSSValues& compiled = FSection.CompiledValues;
    compiled.clear();
    FOut.clear();
    size_t expected = 0;
    for (const TCSSValue& v : FSection.Values) expected += ExpectedCount(v);
    FOut.reserve(expected);
    // Values is not changed while the expansion runs except for the value fields of its tokens
    // (colours the colour reader stores), so indexes stay valid.
    for (TCSSValue& v : FSection.Values) Expand(v);
    if (FOut.size() == FOut.capacity()) {
      compiled.swap(FOut);  // the usual count was right: the working array is the final one
    } else {
      compiled.reserve(FOut.size());
      compiled.insert(compiled.end(), std::make_move_iterator(FOut.begin()),
                      std::make_move_iterator(FOut.end()));
    }
    FOut.clear();
  }

 private:
  TCSSSection& FSection;
  TCSSValues& FOut;
  bool FExpandReferences;

  // The number of compiled values V usually gives.
  static size_t ExpectedCount(const TCSSValue& V) {
    const TCSSPropRec* rec = V.PropRec;
    if (V.Vendor || !rec || rec->Id == cspUnknown) return 0;
    switch (rec->Id) {
      case cspFont: return 4;
      case cspBorder: return 6;
      case cspBackground: return 2;
      default: return std::max<size_t>(rec->SubProps.size(), 1);
    }
  }

  void KeepValue(const TCSSValue& V) {
    if (!IsBadKeyword(V)) FOut.push_back(V);
  }

  // A new longhand holding Tokens; AskCompile drops it when the compile step answers False,
  // otherwise only a keyword outside its enumeration drops it.
  void AddLonghand(TLonghand L, TCSSTokens Tokens, bool Important, bool AskCompile) {
    TCSSValue& v = FOut.emplace_back();
    v.NameToken.CType = ctUnknown;
    // The name is the registry entry's own (no copy), and the compile step takes the entry
    // found here instead of looking it up again.
    TCSSPropRec* rec = L.Rec ? L.Rec : CSSPropertyRegistry().Find(L.Name);
    const StringView Name = L.Name;
    v.NameToken.Name = rec ? rec->NameText : TCSSTokenText(Name);
    v.PropRec = rec;
    v.Tokens = std::move(Tokens);
    v.Important = Important;
    v.Section = nullptr;
    // The rule keeps the copies of calc() tokens that the compiled measure points to.
    bool ok = CompileValue(v, &FSection);
    if (AskCompile ? !ok : IsBadKeyword(v)) FOut.pop_back();
  }

  void AddSubValue(TLonghand Name, const TCSSToken& Token, bool Important) {
    AddLonghand(Name, TCSSTokens{Token}, Important, true);
  }

  void AddSubValueText(TLonghand Name, StringView Text, bool Important, TCSSTokenType Kind) {
    TCSSToken t;
    t.CType = Kind;
    t.Name = String(Text);
    AddLonghand(Name, TCSSTokens{std::move(t)}, Important, true);
  }

  void AddSubValueRange(TLonghand Name, const TCSSValue& V, int32_t FromIndex, int32_t ToIndex,
                        bool Important) {
    AddLonghand(Name, TCSSTokens(V.Tokens.begin() + FromIndex, V.Tokens.begin() + ToIndex + 1),
                Important, false);
  }

  // A run of tokens as one value: a single token as AddSubValue gives it, a function with its
  // arguments compiled as a whole (so "calc(1px + 2%)" or "rgb(0, 0, 255)" stays one value).
  void AddRun(TLonghand Name, const TCSSValue& V, const TTokenRun& R) {
    if (R.First == R.Last) {
      AddSubValue(Name, V.Tokens[size_t(R.First)], V.Important);
    } else {
      AddLonghand(Name,
                  TCSSTokens(V.Tokens.begin() + R.First, V.Tokens.begin() + R.Last + 1),
                  V.Important, true);
    }
  }

  void Expand(TCSSValue& V) {
    const TCSSPropRec* rec = V.PropRec;
    if (V.Vendor || !rec || rec->Id == cspUnknown) return;
    if (V.Tokens.empty() || (!FExpandReferences && CSSExpandsAfterReferences(V))) {
      KeepValue(V);
      return;
    }
    switch (rec->PropType) {
      case cptLength:
      case cptColor:
      case cptString:
      case cptEnum:
        if (rec->SubProps.size() == 4)
          FourSides(V, *rec);
        else if (rec->SubProps.size() == 2)
          TwoAxes(V, *rec);
        else
          KeepValue(V);
        return;
      case cptNumber:
        KeepValue(V);
        return;
      case cptComplex:
        switch (rec->Id) {
          case cspFont: FontRule(V); return;
          case cspBorder: BorderRule(V); return;
          case cspBackground: BackgroundRule(V); return;
          case cspTextDecoration: TextDecorationRule(V); return;
          default:
            if (rec->SubProps.empty())
              KeepValue(V);
            else
              TokenKindRule(V, *rec);
            return;
        }
    }
  }

  // The value split into runs: each function together with its arguments is one run, so that
  // the sides receive whole values. Only the first four runs are ever used; the others are
  // counted.
  struct TTokenRuns {
    TTokenRun Items[4];
    size_t Count = 0;
    size_t size() const { return Count; }
    const TTokenRun& operator[](size_t i) const { return Items[i]; }
  };
  static TTokenRuns Runs(const TCSSTokens& T) {
    TTokenRuns runs;
    int32_t m = int32_t(T.size());
    for (int32_t i = 0; i < m;) {
      int32_t last = T[size_t(i)].CType == ctFunction ? CSSFunctionEnd(T, i) : i;
      if (runs.Count < std::size(runs.Items)) runs.Items[runs.Count] = {i, last};
      ++runs.Count;
      i = last + 1;
    }
    return runs;
  }

  static bool HasVarRun(const TCSSTokens& T, const TTokenRuns& R) {
    for (size_t i = 0; i < std::min(R.size(), std::size(R.Items)); ++i)
      if (T[size_t(R[i].First)].CType == ctFunction && T[size_t(R[i].First)].Name == u"var") return true;
    return false;
  }

  void FourSides(const TCSSValue& V, const TCSSPropRec& Rec) {
    if (Rec.Id == cspBorderRadius) {
      auto slash = std::find_if(V.Tokens.begin(), V.Tokens.end(),
                                [](const TCSSToken& t) { return t.CType == ctSlash; });
      if (slash != V.Tokens.end()) {
        EllipticCorners(V, Rec, int32_t(slash - V.Tokens.begin()));
        return;
      }
    }
    TTokenRuns r = Runs(V.Tokens);
    size_t m = r.size();
    // "2px + 3px": arithmetic the four-side split cannot divide; kept whole.
    if (m == 3 && r[1].First == r[1].Last && V.Tokens[size_t(r[1].First)].CType == ctDelimiter) {
      KeepValue(V);
      return;
    }
    // A custom property may stand for several sides: with a var() among several runs every side
    // keeps the whole value, and the style picks its side once the references are replaced
    // (CSSSideRun). A lone var() is the whole value already.
    if (m > 1 && HasVarRun(V.Tokens, r)) {
      for (int i = 0; i < 4; ++i) AddLonghand(Rec.SubProps[size_t(i)], V.Tokens, V.Important, true);
      return;
    }
    const TTokenRun* side[4];
    side[0] = &r[0];
    switch (m) {
      case 1: side[1] = side[2] = side[3] = &r[0]; break;
      case 2: side[1] = &r[1]; side[2] = &r[0]; side[3] = &r[1]; break;
      case 3: side[1] = &r[1]; side[2] = &r[2]; side[3] = &r[1]; break;
      default: side[1] = &r[1]; side[2] = &r[2]; side[3] = &r[3]; break;  // the rest ignored
    }
    for (int i = 0; i < 4; ++i) AddRun(Rec.SubProps[size_t(i)], V, *side[i]);
  }

  // The runs of a side list, FromIndex to ToIndex inclusive, spread over the four sides by the
  // one-to-four-value rule; false when the list is empty.
  static bool SideRuns(const TCSSTokens& T, int32_t FromIndex, int32_t ToIndex,
                       TTokenRun (&Side)[4]) {
    TTokenRun runs[4];
    size_t m = 0;
    for (int32_t i = FromIndex; i <= ToIndex;) {
      int32_t last = T[size_t(i)].CType == ctFunction ? std::min(CSSFunctionEnd(T, i), ToIndex) : i;
      if (m < std::size(runs)) runs[m++] = {i, last};
      i = last + 1;
    }
    if (m == 0) return false;
    static constexpr size_t kPick[5][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (size_t k = 0; k < 4; ++k) Side[k] = runs[kPick[m][k]];
    return true;
  }

  // "border-radius: 4px 8px / 2px": the horizontal radii before the slash and the vertical
  // ones after it are each spread over the corners; every corner gets "H / V", the form the
  // corner readers take apart again. Without vertical radii the corners are circular.
  void EllipticCorners(const TCSSValue& V, const TCSSPropRec& Rec, int32_t Slash) {
    const TCSSTokens& T = V.Tokens;
    TTokenRun h[4], v[4];
    if (!SideRuns(T, 0, Slash - 1, h)) return;  // no horizontal radius: nothing to set
    // The vertical radii end at a second slash, should one follow.
    int32_t last = Slash + 1;
    while (last < int32_t(T.size()) && T[size_t(last)].CType != ctSlash) ++last;
    bool elliptic = SideRuns(T, Slash + 1, last - 1, v);
    for (size_t k = 0; k < 4; ++k) {
      if (!elliptic) {
        AddRun(Rec.SubProps[k], V, h[k]);
        continue;
      }
      TCSSTokens corner(T.begin() + h[k].First, T.begin() + h[k].Last + 1);
      corner.push_back(T[size_t(Slash)]);
      corner.insert(corner.end(), T.begin() + v[k].First, T.begin() + v[k].Last + 1);
      AddLonghand(Rec.SubProps[k], std::move(corner), V.Important, true);
    }
  }

  static bool IsIdent(const TCSSTokens& T, const TTokenRun& R, StringView A, StringView B) {
    if (R.First != R.Last || T[size_t(R.First)].CType != ctIdent) return false;
    StringView n = T[size_t(R.First)].Name;
    return n == A || n == B;
  }

  void TwoAxes(const TCSSValue& V, const TCSSPropRec& Rec) {
    TTokenRuns r = Runs(V.Tokens);
    if (Rec.Id == cspBackgroundPosition && BackgroundPositionByKeyword(V, Rec, r)) return;
    AddRun(Rec.SubProps[0], V, r[0]);
    AddRun(Rec.SubProps[1], V, r.size() >= 2 ? r[1] : r[0]);
  }

  // A position keyword names its own axis, wherever it is written: "bottom 10px" and
  // "top left" put the vertical keyword into y; a lone "top" or "left" puts the other axis at
  // its centre. False when the keywords leave the plain x-then-y order standing.
  bool BackgroundPositionByKeyword(const TCSSValue& V, const TCSSPropRec& Rec,
                                   const TTokenRuns& R) {
    const TCSSTokens& T = V.Tokens;
    const TLonghand x = Rec.SubProps[0], y = Rec.SubProps[1];
    const bool firstVertical = IsIdent(T, R[0], u"top", u"bottom");
    if (R.size() == 1) {
      if (firstVertical) {
        AddSubValueText(x, u"center", V.Important, ctIdent);
        AddRun(y, V, R[0]);
        return true;
      }
      if (IsIdent(T, R[0], u"left", u"right")) {
        AddRun(x, V, R[0]);
        AddSubValueText(y, u"center", V.Important, ctIdent);
        return true;
      }
      return false;
    }
    const bool secondHorizontal =
        IsIdent(T, R[1], u"left", u"right") && !IsIdent(T, R[0], u"left", u"right");
    if (!firstVertical && !secondHorizontal) return false;
    AddRun(x, V, R[1]);
    AddRun(y, V, R[0]);
    return true;
  }

  static bool Fits(const TCSSToken& T, const TCSSPropRec& L) {
    switch (T.CType) {
      case ctIdent:
        if (L.PropType == cptColor)
          return ColorFromName(T.Name) != 0 || SystemColorFromName(T.Name) != 0;
        if (L.PropType == cptEnum) {
          int32_t ordinal = 0;
          return L.TryKeyword(T.Name, ordinal);
        }
        // The width keywords of outlines, which the length decoder knows.
        if (L.PropType == cptLength)
          return T.Name == u"thin"sv || T.Name == u"medium"sv || T.Name == u"thick"sv;
        return false;
      case ctHash:
        return L.PropType == cptColor;
      case ctNumber:
        return L.PropType == cptNumber;
      case ctPercentage:
      case ctDimension:
        return L.PropType == cptLength;
      case ctFunction:
        // A whole function: an rgb() colour or a calc() length.
        if (L.PropType == cptColor) return T.Name.starts_with(u"rgb");
        if (L.PropType == cptLength) return rtl::SameText(T.Name, u"calc"sv);
        return false;
      default:
        return false;
    }
  }

  // flex, list-style, outline: CSS lets their parts come in any order, so each token (a
  // function with its arguments as one) goes to the first longhand not yet set that its kind
  // fits; the longhands are then added in their own order. Tokens that fit none are ignored.
  void TokenKindRule(const TCSSValue& V, const TCSSPropRec& Rec) {
    const TCSSTokens& T = V.Tokens;
    std::vector<TTokenRun> taken(Rec.SubProps.size(), TTokenRun{-1, -1});
    for (int32_t i = 0, m = int32_t(T.size()); i < m;) {
      TTokenRun run{i, T[size_t(i)].CType == ctFunction ? CSSFunctionEnd(T, i) : i};
      for (size_t k = 0; k < Rec.SubProps.size(); ++k) {
        if (taken[k].First < 0 && Fits(T[size_t(i)], *Rec.SubProps[k])) {
          taken[k] = run;
          break;
        }
      }
      i = run.Last + 1;
    }
    for (size_t k = 0; k < Rec.SubProps.size(); ++k)
      if (taken[k].First >= 0) AddRun(Rec.SubProps[k], V, taken[k]);
  }

  void FontRule(const TCSSValue& V) {
    const TCSSTokens& T = V.Tokens;
    size_t m = T.size();
    bool styleTaken = false, weightTaken = false;
    size_t i = 0;
    while (i < m) {
      const TCSSToken& t = T[i];
      switch (t.CType) {
        case ctIdent:
          if (!styleTaken && Keywords().FontStyle.Find(t.Name) >= 0) {
            AddSubValue(u"font-style", t, V.Important);
            styleTaken = true;
          } else if (!weightTaken && Keywords().FontWeight.Find(t.Name) >= 0) {
            AddSubValue(u"font-weight", t, V.Important);
            weightTaken = true;
          } else {
            i = FamilyList(V, i, styleTaken, weightTaken);
            break;
          }
          ++i;
          break;
        case ctString:
          i = FamilyList(V, i, styleTaken, weightTaken);
          break;
        case ctNumber:
        case ctPercentage:
        case ctDimension:
          // A bare number is always a size here, so "700 12px" gives two sizes.
          AddSubValue(u"font-size", t, V.Important);
          ++i;
          if (i < m && T[i].Name == u"/"sv) {
            ++i;
            if (i < m) {
              AddSubValue(u"line-height", T[i], V.Important);
              ++i;
            }
          }
          break;
        default:
          ++i;
      }
    }
    if (!styleTaken) AddSubValueText(u"font-style", u"normal", V.Important, ctIdent);
    if (!weightTaken) AddSubValueText(u"font-weight", u"normal", V.Important, ctIdent);
  }

  // A font family list, "Georgia, 'Times New Roman', serif", is one font-family value with its
  // commas, as a font-family declaration holds it: the reader takes the first family it can
  // use. The list starts at First and runs over names and commas up to a token of another kind
  // or a style or weight keyword still untaken. Returns the index after the list.
  size_t FamilyList(const TCSSValue& V, size_t First, bool StyleTaken, bool WeightTaken) {
    const TCSSTokens& T = V.Tokens;
    size_t end = First + 1;  // one past the last name
    for (size_t i = First + 1; i < T.size(); ++i) {
      const TCSSToken& t = T[i];
      if (t.CType == ctComma) continue;
      if (t.CType == ctIdent) {
        if (!StyleTaken && Keywords().FontStyle.Find(t.Name) >= 0) break;
        if (!WeightTaken && Keywords().FontWeight.Find(t.Name) >= 0) break;
      } else if (t.CType != ctString) {
        break;
      }
      end = i + 1;
    }
    AddRun(u"font-family", V, TTokenRun{int32_t(First), int32_t(end) - 1});
    return end;
  }

  void BorderRule(TCSSValue& V) {
    TCSSTokens& T = V.Tokens;
    int32_t m = int32_t(T.size());
    for (int32_t i = 0; i < m; ++i) {
      TCSSToken& t = T[size_t(i)];
      switch (t.CType) {
        case ctIdent:
          if (Keywords().LineStyle.Find(t.Name) >= 0) {
            for (const char16_t* side : {u"border-top-style", u"border-right-style",
                                         u"border-bottom-style", u"border-left-style"})
              AddSubValue(side, t, V.Important);
          } else if (t.Name == u"thin"sv || t.Name == u"medium"sv || t.Name == u"thick"sv) {
            AddSubValue(u"border-width", t, V.Important);
          } else {
            AddSubValue(u"border-color", t, V.Important);
          }
          break;
        case ctHash:
          AddSubValue(u"border-color", t, V.Important);
          break;
        case ctNumber:
        case ctDimension:
          AddSubValue(u"border-width", t, V.Important);
          break;
        case ctFunction: {
          // A custom property in a border stands for its colour, the one part that other
          // references seldom name: the whole reference is kept for the style to replace.
          if (t.Name == u"var"sv) {
            const int32_t end = CSSFunctionEnd(T, i);
            AddSubValueRange(u"border-color", V, i, end, V.Important);
            i = end;
            break;
          }
          // The colour of the whole function is kept in the function token, so that the
          // single-token border-color value carries it.
          TCSSTokenSequence ts;
          ts.Init(&T);
          ts.Next(i);
          uint32_t color = t.Color();
          ts.ReadColor(color);
          t.SetColor(color);
          AddSubValue(u"border-color", t, V.Important);
          // The arguments belong to the function: "hsl(0, 50%, 50%)" gives no border width 0.
          i = std::max(ts.Position(), CSSFunctionEnd(T, i));
          break;
        }
        default:
          break;
      }
    }
  }

  void BackgroundRule(const TCSSValue& V) {
    const TCSSTokens& T = V.Tokens;
    int32_t m = int32_t(T.size());
    bool imageSet = false, xSet = false, ySet = false;
    auto position = [&](const TCSSToken& t) {
      if (xSet) {
        AddSubValue(u"background-position-y", t, V.Important);
        ySet = true;
      } else {
        AddSubValue(u"background-position-x", t, V.Important);
        xSet = true;
      }
    };
    int32_t i = 0;
    while (i < m) {
      const TCSSToken& t = T[size_t(i)];
      switch (t.CType) {
        case ctIdent:
          if (t.Name == u"none"sv) {
            AddSubValue(u"background-color", t, V.Important);
            AddSubValue(u"background-image", t, V.Important);
            imageSet = true;
          } else if (t.Color() != 0) {
            AddSubValue(u"background-color", t, V.Important);  // 888 of "inherit"
          } else if (Keywords().Repeat.Find(t.Name) >= 0) {
            AddSubValue(u"background-repeat", t, V.Important);
          } else if (Keywords().Origin.Find(t.Name) >= 0) {
            AddSubValue(u"background-origin", t, V.Important);
          } else if (Keywords().Attachment.Find(t.Name) >= 0) {
            AddSubValue(u"background-attachment", t, V.Important);
          } else if (t.Name == u"left"sv || t.Name == u"right"sv) {
            AddSubValue(u"background-position-x", t, V.Important);
            xSet = true;
          } else if (t.Name == u"top"sv || t.Name == u"bottom"sv || t.Name == u"middle"sv) {
            AddSubValue(u"background-position-y", t, V.Important);
            ySet = true;
          } else if (t.Name == u"center"sv) {
            position(t);
          } else {
            AddSubValue(u"background-color", t, V.Important);
          }
          ++i;
          break;
        case ctHash:
          AddSubValue(u"background-color", t, V.Important);
          ++i;
          break;
        case ctNumber:
        case ctDimension:
          position(t);
          ++i;
          break;
        case ctURI:
          AddSubValue(u"background-image", t, V.Important);
          imageSet = true;
          ++i;
          break;
        case ctFunction: {
          int32_t stop;
          if (t.Name == u"linear-gradient"sv || t.Name == u"radial-gradient"sv) {
            // A gradient takes the rest of the value with it (up to a "]"): the image reader
            // parses such a run as a whole background, further layers included.
            stop = i;
            while (stop + 1 < m && T[size_t(stop)].CType != ctCloseBr) ++stop;
            imageSet = true;
            AddSubValueRange(u"background-image", V, i, stop, V.Important);
          } else {
            // A colour function or any other function ends at its own ")", so the image,
            // repeat and position written after it are still read.
            stop = CSSFunctionEnd(T, i);
            if (t.Name.starts_with(u"rgb"))
              AddSubValueRange(u"background-color", V, i, stop, V.Important);
          }
          i = stop + 1;
          break;
        }
        default:
          ++i;
      }
    }
    (void)ySet;
    if (!imageSet) AddSubValueText(u"background-image", u"none", V.Important, ctIdent);
  }

  void TextDecorationRule(TCSSValue& V) {
    for (TCSSToken& t : V.Tokens) {
      if (t.CType == ctIdent) {
        if (t.Name == u"inherit"sv) {
          t.SetColor(CSSInheritValue);
          AddSubValue(u"text-decoration-line", t, V.Important);
        } else if (Keywords().DecorationLine.Find(t.Name) >= 0) {
          AddSubValue(u"text-decoration-line", t, V.Important);
        } else if (Keywords().DecorationStyle.Find(t.Name) >= 0) {
          AddSubValue(u"text-decoration-style", t, V.Important);
        }
      } else if (t.CType == ctHash) {
        AddSubValue(u"text-decoration-color", t, V.Important);
      }
    }
  }
};

}  // namespace

int32_t CSSFunctionEnd(const TCSSTokens& Tokens, int32_t FuncIndex) {
  int32_t m = int32_t(Tokens.size());
  if (FuncIndex + 1 >= m || Tokens[size_t(FuncIndex) + 1].CType != ctOpenPar) return FuncIndex;
  int32_t depth = 0;
  for (int32_t i = FuncIndex + 1; i < m; ++i) {
    TCSSTokenType k = Tokens[size_t(i)].CType;
    if (k == ctOpenPar) {
      ++depth;
    } else if (k == ctClosePar) {
      if (--depth == 0) return i;
    }
  }
  return m - 1;
}

bool CSSSideRun(const TCSSTokens& Tokens, int32_t Side, int32_t& First, int32_t& Last) {
  if (Side < 0 || Side > 3) return false;
  int32_t runs[4][2];
  size_t m = 0;
  const int32_t n = int32_t(Tokens.size());
  for (int32_t i = 0; i < n && m < 4;) {
    int32_t last = Tokens[size_t(i)].CType == ctFunction ? CSSFunctionEnd(Tokens, i) : i;
    runs[m][0] = i;
    runs[m][1] = last;
    ++m;
    i = last + 1;
  }
  if (m == 0) return false;
  static constexpr size_t kPick[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  const size_t k = kPick[m][size_t(Side)];
  First = runs[k][0];
  Last = runs[k][1];
  return true;
}

bool CSSExpandsAfterReferences(const TCSSValue& V) {
  const TCSSPropRec* rec = V.PropRec;
  if (V.Vendor || !rec || rec->Id == cspUnknown) return false;
  bool split = false;
  switch (rec->PropType) {
    case cptLength:
    case cptColor:
    case cptString:
    case cptEnum:
      split = rec->SubProps.size() == 2;
      break;
    case cptComplex:
      split = rec->Id == cspFont || rec->Id == cspBorder || rec->Id == cspBackground ||
              rec->Id == cspTextDecoration || !rec->SubProps.empty();
      break;
    default:
      break;
  }
  if (!split) return false;
  return std::any_of(V.Tokens.begin(), V.Tokens.end(),
                     [](const TCSSToken& t) { return t.CType == ctFunction && t.Name == u"var"sv; });
}

void ExpandShorthands(TCSSSection& Section) {
  TCSSValues out;
  TShorthandExpander(Section, out, false).Run();
}

void ExpandShorthandsWithReferences(TCSSSection& Section) {
  TCSSValues out;
  TShorthandExpander(Section, out, true).Run();
}

// Compiling a rule is expanding its shorthands into the longhands the style record reads.
void TCSSSection::Compile() { ExpandShorthands(*this); }

}  // namespace qv
