// Glyph substitution and positioning at one position of a glyph run: the feature gate, the
// lookups of a script's language system, and the Apply of every lookup subtable.
#include <algorithm>

#include "fonts/glyph_run.h"
#include "fonts/script_data.h"

namespace qv {

namespace {

// Nested lookups (chained contexts calling lookups) go no deeper than this; cycles end here.
constexpr int32_t kMaxNesting = 8;
// Nor do more than this many nested lookups run at one position (contexts calling many
// lookups that call contexts again would otherwise multiply at every level).
constexpr int32_t kMaxNestedCalls = 4096;

// The part of the feature gate that does not depend on the position; Form receives the joining
// form the glyph must have (jfNone: any).
bool FeatureGate(const TFeatureTableHeader& F, const THtLayout& L, TJoiningForm& Form) {
  Form = jfNone;
  uint32_t rel = F.Tag - MakeTag("ss01");
  if (rel < 512) {
    int32_t tens = int32_t((F.Tag >> 8) & 0xFF) - '0', units = int32_t(F.Tag & 0xFF) - '0';
    if (tens < 0 || tens > 9 || units < 0 || units > 9) return false;
    int32_t n = tens * 10 + units;
    return n >= 1 && n <= 20 && L.StylisticSets.Contains(TOTFStylisticFeature(n - 1));
  }
  if (!L.Features.Contains(F.Feature)) return false;
  switch (F.Feature) {
    case ofIsol: Form = jfIsol; return true;
    case ofInit: Form = jfInit; return true;
    case ofMedi: Form = jfMedi; return true;
    case ofFina: Form = jfFina; return true;
    case ofItal: return (L.StyleFlags & 0x02) != 0;
    case ofLtra: return !L.Options.Contains(loComplex);
    case ofRtla: return L.Options.Contains(loComplex);
    default: return true;
  }
}

// The subtables of one lookup in order, up to the first that applies.
// The glyph filter is trusted only while the table is as decoded.
bool ApplyLookup(const TOTFGPOSTable& Table, const TLookupTable& Lookup, THtLayout& Layout, int32_t P) {
  if (P >= int32_t(Layout.Glyphs.size())) return false;
  if (!Table.Changed && !Lookup.MayApplyAt(Layout.Glyphs[size_t(P)].Glyph)) return false;
  for (const auto& s : Lookup.Subtables) {
    if (P >= int32_t(Layout.Glyphs.size())) return false;
    if (s->Apply(Layout, P)) return true;
  }
  return false;
}

bool IsJoiningFeature(TOpentypeFeature F) { return F == ofIsol || F == ofInit || F == ofMedi || F == ofFina; }

// Stage -1: every feature; 0: only the joining forms; 1: all but the joining forms.
void ApplyAt(TOTFGPOSTable* Table, const TOTFScript* Script, THtLayout& Layout, int32_t P, int32_t Stage) {
  if (!Table || !Script) return;
  ApplyActiveLookupsAt(Table, ActiveLookups(Table, Script, Layout, Stage), Layout, P);
}

// The subtable's value format says which fields a record holds.
void AddValue(THtLayoutGlyph& G, const TKerningValueRecord& V, uint16_t Format) {
  if (Format & 0x01) G.XOffset = int16_t(G.XOffset + V.XPlacement);
  if (Format & 0x02) G.YOffset = int16_t(G.YOffset + V.YPlacement);
  if (Format & 0x04) G.Advance = int16_t(G.Advance + V.XAdvance);
}

// Applies the nested lookups of a matched context at P (input length InputCount).
void ApplyNested(TOTFGPOSTable* Table, const std::vector<TSequenceLookupRecord>& Records, size_t InputCount,
                 THtLayout& Layout, int32_t P) {
  if (!Table || Layout.NestingDepth >= kMaxNesting) return;
  ++Layout.NestingDepth;
  for (const auto& r : Records) {
    if (r.SequenceIndex >= InputCount || r.LookupListIndex >= Table->Lookups.size()) continue;
    if (++Layout.NestedCalls > kMaxNestedCalls) break;
    int32_t at = P + r.SequenceIndex;
    // A nested ligature shortens the run: positions are checked against its current length.
    if (at >= int32_t(Layout.Glyphs.size())) continue;
    ApplyLookup(*Table, *Table->Lookups[r.LookupListIndex], Layout, at);
  }
  --Layout.NestingDepth;
}

}  // namespace

std::vector<TActiveLookup> ActiveLookups(const TOTFGPOSTable* Table, const TOTFScript* Script, const THtLayout& Layout,
                                         int32_t Stage) {
  std::vector<TActiveLookup> out;
  if (!Table || !Script || Script->Langs.empty()) return out;
  const TOTFLang& lang = Script->Langs.back();
  for (uint16_t fi : lang.FeatureIndices) {
    if (fi >= Table->LayoutFeatures.size()) continue;
    const TFeatureTableHeader& f = Table->LayoutFeatures[fi];
    if (Stage >= 0 && IsJoiningFeature(f.Feature) != (Stage == 0)) continue;
    TJoiningForm form;
    if (!FeatureGate(f, Layout, form)) continue;
    for (uint16_t li : f.LookupIndices)
      if (li < Table->Lookups.size()) out.push_back({li, form});
  }
  return out;
}

void ApplyActiveLookupsAt(TOTFGPOSTable* Table, const std::vector<TActiveLookup>& Active, THtLayout& Layout,
                          int32_t Position) {
  Layout.NestedCalls = 0;
  for (const TActiveLookup& a : Active) {
    if (Position >= int32_t(Layout.Glyphs.size())) return;
    if (a.Form != jfNone && Layout.Glyphs[size_t(Position)].Form != a.Form) continue;
    ApplyLookup(*Table, *Table->Lookups[a.Lookup], Layout, Position);
  }
}

void ApplySubstitutionsAt(TOTFGPOSTable* Table, const TOTFScript* Script, THtLayout& Layout, int32_t Position,
                          int32_t Stage) {
  ApplyAt(Table, Script, Layout, Position, Stage);
}

void ApplyPositioningAt(TOTFGPOSTable* Table, const TOTFScript* Script, THtLayout& Layout, int32_t Position) {
  ApplyAt(Table, Script, Layout, Position, -1);
}

void AssignJoiningForms(THtLayout& Layout) {
  const uint8_t* types = JoiningTypes();
  auto typeOf = [&](uint32_t code) -> uint8_t { return code < 0xFFFF ? types[code] : 0; };
  auto& g = Layout.Glyphs;
  const int32_t n = int32_t(g.size());
  for (int32_t i = 0; i < n; ++i) {
    uint8_t t = typeOf(g[size_t(i)].Code);
    g[size_t(i)].Form = jfNone;
    if (t == 0 || t == 'T') continue;
    // Transparent characters (marks) are skipped when the neighbours are looked for.
    uint8_t prev = 0, next = 0;
    for (int32_t j = i - 1; j >= 0; --j)
      if ((prev = typeOf(g[size_t(j)].Code)) != 'T') break;
    for (int32_t j = i + 1; j < n; ++j)
      if ((next = typeOf(g[size_t(j)].Code)) != 'T') break;
    auto joinsForward = [](uint8_t x) { return x == 'D' || x == 'L' || x == 'C'; };
    auto joinsBackward = [](uint8_t x) { return x == 'D' || x == 'R' || x == 'C'; };
    bool before = joinsForward(prev) && joinsBackward(t);
    bool after = joinsForward(t) && joinsBackward(next);
    g[size_t(i)].Form = before && after ? jfMedi : before ? jfFina : after ? jfInit : jfIsol;
  }
}

// ---- Apply of the subtables ----

bool TSingleSubLookupTable::Apply(THtLayout& Layout, int32_t Position) {
  THtLayoutGlyph& g = Layout.Glyphs[size_t(Position)];
  int32_t c = Coverage.IndexOf(g.Glyph);
  if (c < 0) return false;
  if (Format == 1) {
    g.Glyph = uint16_t(g.Glyph + DeltaGlyphID);
  } else if (Format == 2) {
    if (size_t(c) >= Substitutes.size()) return false;
    g.Glyph = Substitutes[size_t(c)];
  } else {
    return false;
  }
  return true;
}

bool TAlternateSubAdjustmentTable::Apply(THtLayout& Layout, int32_t Position) {
  THtLayoutGlyph& g = Layout.Glyphs[size_t(Position)];
  int32_t c = Coverage.IndexOf(g.Glyph);
  if (c < 0 || size_t(c) >= AlternateSets.size() || AlternateSets[size_t(c)].empty()) return false;
  g.Glyph = AlternateSets[size_t(c)][0];
  return true;
}

bool TLigatureSubAdjustmentTable::Apply(THtLayout& Layout, int32_t Position) {
  auto& gl = Layout.Glyphs;
  int32_t c = Coverage.IndexOf(gl[size_t(Position)].Glyph);
  if (c < 0 || size_t(c) >= LigatureSets.size()) return false;
  for (const TLigature& lig : LigatureSets[size_t(c)]) {
    size_t k = lig.Components.size();
    if (size_t(Position) + k >= gl.size()) continue;
    bool match = true;
    for (size_t i = 0; i < k && match; ++i) match = lig.Components[i] == gl[size_t(Position) + 1 + i].Glyph;
    if (!match) continue;
    THtLayoutGlyph& first = gl[size_t(Position)];
    first.Glyph = lig.LigatureGlyph;
    for (size_t i = 1; i <= k; ++i) first.Cluster = std::min(first.Cluster, gl[size_t(Position) + i].Cluster);
    gl.erase(gl.begin() + Position + 1, gl.begin() + Position + 1 + long(k));
    return true;
  }
  return false;
}

bool TChainedSubTable::Apply(THtLayout& Layout, int32_t Position) {
  auto& gl = Layout.Glyphs;
  const size_t p = size_t(Position);
  if (Format == 3) {
    size_t b = BacktrackCoverages.size(), in = InputCoverages.size(), la = LookaheadCoverages.size();
    if (in == 0 || p < b || p + in + la > gl.size()) return false;
    for (size_t i = 0; i < in; ++i)
      if (InputCoverages[i].IndexOf(gl[p + i].Glyph) < 0) return false;
    for (size_t i = 0; i < b; ++i)
      if (BacktrackCoverages[i].IndexOf(gl[p - 1 - i].Glyph) < 0) return false;
    for (size_t i = 0; i < la; ++i)
      if (LookaheadCoverages[i].IndexOf(gl[p + in + i].Glyph) < 0) return false;
    ApplyNested(OwnerTable, SubstLookups, in, Layout, Position);
    return true;
  }
  if (Format != 1) return false;
  int32_t c = Coverage.IndexOf(gl[p].Glyph);
  if (c < 0 || size_t(c) >= RuleSets.size()) return false;
  for (const TChainedSeqRule& r : RuleSets[size_t(c)]) {
    size_t in = r.Input.size() + 1;
    if (p < r.Backtrack.size() || p + in + r.Lookahead.size() > gl.size()) continue;
    bool match = true;
    for (size_t k = 0; k < r.Backtrack.size() && match; ++k) match = r.Backtrack[k] == gl[p - 1 - k].Glyph;
    for (size_t i = 0; i < r.Input.size() && match; ++i) match = r.Input[i] == gl[p + 1 + i].Glyph;
    for (size_t j = 0; j < r.Lookahead.size() && match; ++j) match = r.Lookahead[j] == gl[p + in + j].Glyph;
    if (!match) continue;
    ApplyNested(OwnerTable, r.SubstLookups, in, Layout, Position);
    return true;
  }
  return false;
}

bool TSingleAdjustmentTable::Apply(THtLayout& Layout, int32_t Position) {
  THtLayoutGlyph& g = Layout.Glyphs[size_t(Position)];
  int32_t c = Coverage.IndexOf(g.Glyph);
  if (c < 0) return false;
  size_t v = Format == 1 ? 0 : size_t(c);
  if (v >= Values.size()) return false;
  AddValue(g, Values[v], ValueFormat);
  return true;
}

bool TDoubleAdjustmentTable::Apply(THtLayout& Layout, int32_t Position) {
  auto& gl = Layout.Glyphs;
  const size_t p = size_t(Position);
  if (p + 1 >= gl.size()) return false;
  int32_t c = Coverage.IndexOf(gl[p].Glyph);
  if (c < 0) return false;
  const TKerningPairValueRecord* pair = nullptr;
  if (Format == 1) {
    if (size_t(c) >= PairSets.size()) return false;
    const auto& set = PairSets[size_t(c)];
    uint16_t second = gl[p + 1].Glyph;
    auto it = std::lower_bound(set.begin(), set.end(), second,
                               [](const TKerningPairValueRecord& r, uint16_t g) { return r.SecondGlyph < g; });
    if (it == set.end() || it->SecondGlyph != second) return false;
    pair = &*it;
  } else if (Format == 2) {
    size_t c1 = ClassDef1.ClassOf(gl[p].Glyph), c2 = ClassDef2.ClassOf(gl[p + 1].Glyph);
    if (c1 >= Class1Count || c2 >= Class2Count) return false;
    size_t cell = c1 * Class2Count + c2;
    if (cell >= ClassValues.size()) return false;
    pair = &ClassValues[cell];
  } else {
    return false;
  }
  AddValue(gl[p], pair->Value1, ValueFormat1);
  AddValue(gl[p + 1], pair->Value2, ValueFormat2);
  return true;
}

bool TMarktoBaseAdjustmentTable::Apply(THtLayout& Layout, int32_t Position) {
  // Applied at the mark: its base is the nearest glyph before it that is not itself one of
  // this subtable's marks (so a letter with two points places both).
  auto& gl = Layout.Glyphs;
  const size_t p = size_t(Position);
  int32_t m = MarkCoverage.IndexOf(gl[p].Glyph);
  if (m < 0 || size_t(m) >= MarkRecords.size()) return false;
  size_t bp = p;
  while (bp > 0 && MarkCoverage.IndexOf(gl[bp - 1].Glyph) >= 0) --bp;
  if (bp == 0) return false;
  --bp;
  int32_t b = BaseCoverage.IndexOf(gl[bp].Glyph);
  if (b < 0 || size_t(b) >= BaseAnchors.size()) return false;
  const TMarkRecord& M = MarkRecords[size_t(m)];
  if (M.Class >= BaseAnchors[size_t(b)].size()) return false;
  const TGlyphAnchor& B = BaseAnchors[size_t(b)][M.Class];
  if (!B.Present || !M.Anchor.Present) return false;
  const THtLayoutGlyph& base = gl[bp];
  THtLayoutGlyph& mark = gl[p];
  // The mark's origin goes to the base's origin plus (base anchor - mark anchor): offsets move
  // the mark only, so the advances the pen makes between base and mark are taken back (left to
  // right: from the base up to the mark; right to left: after the base up to the mark itself).
  int32_t x = B.X - M.Anchor.X + base.XOffset;
  if (Layout.Options.Contains(loComplex)) {
    for (size_t k = bp + 1; k <= p; ++k) x += gl[k].Advance;
  } else {
    for (size_t k = bp; k < p; ++k) x -= gl[k].Advance;
  }
  mark.XOffset = int16_t(x);
  mark.YOffset = int16_t(B.Y - M.Anchor.Y + base.YOffset);
  return true;
}

}  // namespace qv
