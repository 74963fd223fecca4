// Glyph runs: text mapped to glyphs through a font's character map, shaped by its GSUB, kern
// and GPOS tables, and measured with its metrics.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/opentype_layout.h"
#include "rtl/strings.h"

namespace qv {

class TOTFFont;
class TOTFCMAPTable;

// The joining form a glyph takes in a cursive script (from its neighbours' joining types).
enum TJoiningForm : uint8_t { jfNone, jfIsol, jfInit, jfMedi, jfFina };

struct THtLayoutGlyph {
  uint32_t Code = 0;     // the character (a code point)
  uint16_t Glyph = 0;
  int16_t XOffset = 0;   // font units; moves this glyph only
  int16_t YOffset = 0;
  int16_t Advance = 0;   // font units; what the pen moves by
  uint32_t Cluster = 0;  // index of the character's first UTF-16 unit (a ligature keeps its first)
  TJoiningForm Form = jfNone;
};

enum THtLayoutOption : uint8_t { loComplex, loKerning, loSubstitution, loPositioning };
using THtLayoutOptions = rtl::Set<THtLayoutOption, 8>;

struct THtLayout {
  TOTFFont* Font = nullptr;  // not owned
  float Size = 0;
  float Spacing = 0;
  std::vector<THtLayoutGlyph> Glyphs;
  THtLayoutOptions Options;
  int32_t NestingDepth = 0;  // depth of the nested lookups now being applied
  int32_t NestedCalls = 0;   // nested lookups applied at the current position (bounded)
  TOpentypeFeatures Features;
  TOTFStylisticFeatures StylisticSets;
  uint8_t StyleFlags = 0;  // bit 1: italic wanted
};

// The feature set a run is built with.
TOpentypeFeatures DefaultLayoutFeatures();

// One glyph per code point of Text (format 12, else 4, else the first subtable).
std::vector<uint16_t> TextToGlyphs(const TOTFCMAPTable* Cmap, const String& Text);
// Fills Layout; True when the font has a cmap and every character has a glyph.
bool BuildLayout(TOTFFont* Font, const String& Text, THtLayout& Layout, float Size);
// GSUB, advances, kerning (kern table when GPOS has no kerning) and GPOS.
void ApplyLayoutFeatures(TOTFFont* Font, THtLayout& Layout);
void SetLayoutAdvances(TOTFFont* Font, THtLayout& Layout);
float LayoutWidth(const THtLayout& Layout);
// Width of the shaped text at Size; 0 without a character map.
float MeasureText(TOTFFont* Font, const String& Text, float Size);
float FontAscent(const TOTFFont* Font, float Size);
float FontDescent(const TOTFFont* Font, float Size);

// Shaping of one position (the run driver calls these for every glyph).
// Stage 0 applies only the joining-form features (isol, init, medi, fina), stage 1 all others,
// -1 every feature; the run driver completes stage 0 over the whole run before stage 1, so
// ligatures and contexts see the joining forms of the glyphs after them.
void ApplySubstitutionsAt(TOTFGPOSTable* Table, const TOTFScript* Script, THtLayout& Layout, int32_t Position,
                          int32_t Stage = -1);
void ApplyPositioningAt(TOTFGPOSTable* Table, const TOTFScript* Script, THtLayout& Layout, int32_t Position);
// The lookups a script's language system runs for a run's settings, in order, each with the
// joining form its feature asks of the glyph (jfNone: any); the same walk as the two At
// operations, gathered once per script.
struct TActiveLookup {
  uint16_t Lookup = 0;
  TJoiningForm Form = jfNone;
};
std::vector<TActiveLookup> ActiveLookups(const TOTFGPOSTable* Table, const TOTFScript* Script, const THtLayout& Layout,
                                         int32_t Stage);
void ApplyActiveLookupsAt(TOTFGPOSTable* Table, const std::vector<TActiveLookup>& Active, THtLayout& Layout,
                          int32_t Position);
// Gives every glyph its joining form from the joining types of the run's characters.
void AssignJoiningForms(THtLayout& Layout);

}  // namespace qv
