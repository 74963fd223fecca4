// Building, shaping and measuring glyph runs.
#include "fonts/glyph_run.h"

#include <algorithm>

#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"
#include "fonts/script_data.h"

namespace qv {

// BuildLayout puts this set into a new layout, so a caller that wants other features changes
// Layout.Features between BuildLayout and ApplyLayoutFeatures. ofKern here also switches the pass
// over the kern table.
TOpentypeFeatures DefaultLayoutFeatures() {
  // init and isol are on too: each passes only for glyphs in that joining form.
  return TOpentypeFeatures{ofAbvm, ofAbvs, ofAkhn, ofBlwf, ofBlwm, ofBlws, ofCalt, ofCcmp, ofCfar, ofChws, ofCjct,
                           ofClig, ofCurs, ofDist, ofFina, ofHalf, ofHaln, ofHalt, ofInit, ofIsol, ofItal, ofKern,
                           ofLiga, ofLjmo, ofLocl, ofLtra, ofMark, ofMedi, ofMkmk, ofNukt, ofPres, ofPstf, ofPsts,
                           ofRclt, ofRkrf, ofRlig, ofRtla, ofVatu, ofVjmo};
}

namespace {

// Format 12 comes first because format 4 cannot hold codes above 0xFFFF; null means that there is
// nothing to map with.
const TCMAPFormatTable* MapOf(const TOTFCMAPTable* Cmap) {
  if (!Cmap) return nullptr;
  if (Cmap->Format12) return Cmap->Format12;
  if (Cmap->Format4) return Cmap->Format4;
  return Cmap->Subtables.empty() ? nullptr : Cmap->Subtables.front().get();
}

// Characters above 0xFFFF lie outside the table and count as class 0, so they take a neighbour's
// script in TablePass.
uint8_t ScriptClassOf(uint32_t Code) { return Code < 0x10000 ? UnicodeScripts()[Code] : 0; }

// Turns the little-endian stored tag into the byte order of the script keys: 0x6E74616C becomes
// 0x6C61746E, "latn". A class out of range uses entry 0.
uint32_t ScriptTagOf(uint8_t Class) {
  uint32_t le = ScriptTags()[Class < kScriptClassCount ? Class : 0];
  return ((le & 0xFF) << 24) | ((le & 0xFF00) << 8) | ((le >> 8) & 0xFF00) | (le >> 24);
}

// Runs one table over the glyph run position by position. Characters of class 0 (spaces,
// digits, punctuation) take the script before them, at the start the one after them.
void TablePass(TOTFGPOSTable* Table, THtLayout& Layout, bool Substitution, int32_t Stage) {
  if (!Table) return;
  // No class equals -1, so the first glyph always looks up its script.
  int32_t lastClass = -1;
  const TOTFScript* script = nullptr;
  std::vector<TActiveLookup> active;
  // The size is read again at each step, because a substitution may change the number of glyphs
  // while the pass runs.
  for (int32_t i = 0; i < int32_t(Layout.Glyphs.size()); ++i) {
    int32_t cls = ScriptClassOf(Layout.Glyphs[size_t(i)].Code);
    if (cls == 0) {
      if (lastClass > 0) {
        cls = lastClass;
      } else {
        for (size_t j = size_t(i) + 1; j < Layout.Glyphs.size() && cls == 0; ++j)
          cls = ScriptClassOf(Layout.Glyphs[j].Code);
      }
    }
    if (cls != lastClass) {
      auto it = Table->Scripts.find(ScriptTagOf(uint8_t(cls)));
      script = it == Table->Scripts.end() ? nullptr : it->second.get();
      active = ActiveLookups(Table, script, Layout, Substitution ? Stage : -1);
      lastClass = cls;
    }
    if (!script) continue;
    ApplyActiveLookupsAt(Table, active, Layout, i);
  }
}

void KernPass(TOTFFont* Font, THtLayout& Layout) {
  const TOTFKerningTable* kern = Font->Kern;
  auto& g = Layout.Glyphs;
  for (size_t i = 0; i + 1 < g.size(); ++i) {
    // Left glyph in the high half, right glyph in the low: glyphs 36 and 57 give 0x00240039. The
    // binary search needs each subtable's pairs in ascending key order, and the first subtable
    // with the pair decides.
    uint32_t key = (uint32_t(g[i].Glyph) << 16) | g[i + 1].Glyph;
    for (const auto& s : kern->Subtables) {
      auto it = std::lower_bound(s.Pairs.begin(), s.Pairs.end(), key,
                                 [](const TKerningPairRec& r, uint32_t k) { return r.Key < k; });
      if (it != s.Pairs.end() && it->Key == key) {
        // A kerning pair widens or narrows the first glyph's advance.
        g[i].Advance = int16_t(g[i].Advance + it->Value);
        break;
      }
    }
  }
}

}  // namespace

std::vector<uint16_t> TextToGlyphs(const TOTFCMAPTable* Cmap, const String& Text) {
  std::vector<uint16_t> out;
  const TCMAPFormatTable* map = MapOf(Cmap);
  for (size_t i = 0; i < Text.size();) {
    char32_t c = rtl::NextCodePoint(Text, i);
    out.push_back(map ? uint16_t(map->CodeToGlyph(uint32_t(c))) : 0);
  }
  return out;
}

bool BuildLayout(TOTFFont* Font, const String& Text, THtLayout& Layout, float Size) {
  Layout = THtLayout();
  Layout.Font = Font;
  Layout.Size = Size;
  Layout.Options = THtLayoutOptions{loKerning, loSubstitution, loPositioning};
  Layout.Features = DefaultLayoutFeatures();
  for (size_t i = 0; i < Text.size();) {
    THtLayoutGlyph g;
    // Taken before NextCodePoint advances i: for a letter, a surrogate pair and a letter the
    // clusters are 0, 1 and 3.
    g.Cluster = uint32_t(i);
    g.Code = uint32_t(rtl::NextCodePoint(Text, i));
    Layout.Glyphs.push_back(g);
  }
  // Glyphs is already filled here, each entry with glyph 0, so this false result still leaves one
  // entry per character.
  if (!Font || !Font->Cmap) return false;
  const TCMAPFormatTable* map = MapOf(Font->Cmap);
  bool all = true;
  for (auto& g : Layout.Glyphs) {
    g.Glyph = map ? uint16_t(map->CodeToGlyph(g.Code)) : 0;
    all = all && g.Glyph != 0;
    if (g.Code < 0x10000) {
      uint8_t cls = UnicodeScripts()[g.Code];
      if (cls < kScriptClassCount && ScriptClasses[cls].Complex) Layout.Options.Include(loComplex);
    }
  }
  return all;
}

void SetLayoutAdvances(TOTFFont* Font, THtLayout& Layout) {
  for (auto& g : Layout.Glyphs) g.Advance = int16_t(Font->GlyphAdvance(g.Glyph));
}

// The order matters. Joining forms come before GSUB, whose first stage selects by them; advances
// are read after GSUB has settled the glyph numbers; kerning and GPOS then adjust those advances,
// which SetLayoutAdvances would otherwise overwrite.
void ApplyLayoutFeatures(TOTFFont* Font, THtLayout& Layout) {
  if (!Font) return;
  LoadLayoutTables(*Font);
  TOTFGPOSTable* gsub = LayoutTable(Font->GSUB);
  TOTFGPOSTable* gpos = LayoutTable(Font->GPOS);
  AssignJoiningForms(Layout);
  if (gsub && Layout.Options.Contains(loSubstitution)) {
    TablePass(gsub, Layout, true, 0);
    TablePass(gsub, Layout, true, 1);
  }
  SetLayoutAdvances(Font, Layout);
  // The kern table serves fonts whose GPOS has no kerning of its own (otherwise both would kern).
  bool gposKerns = gpos && Layout.Options.Contains(loPositioning) && gpos->HasFeatureLookups(MakeTag("kern"));
  if (Font->Kern && Layout.Options.Contains(loKerning) && Layout.Features.Contains(ofKern) && !gposKerns)
    KernPass(Font, Layout);
  if (gpos && Layout.Options.Contains(loPositioning)) TablePass(gpos, Layout, false, -1);
}

float LayoutWidth(const THtLayout& Layout) {
  if (!Layout.Font) return 0;
  int64_t sum = 0;
  for (const auto& g : Layout.Glyphs) sum += g.Advance;
  // Advances are summed in font units and scaled once: a sum of 1024 at size 12 with 2048 units
  // per em is 6. Spacing is added unscaled between glyphs, so n glyphs have n - 1 gaps.
  float w = float(sum) * (Layout.Size / float(Layout.Font->UnitsPerEm()));
  if (Layout.Glyphs.size() > 1) w += float(Layout.Glyphs.size() - 1) * Layout.Spacing;
  return w;
}

float MeasureText(TOTFFont* Font, const String& Text, float Size) {
  THtLayout layout;
  BuildLayout(Font, Text, layout, Size);
  // A character the font lacks is measured with glyph 0's advance, as it is drawn.
  if (!Font || !Font->Cmap) return 0;
  ApplyLayoutFeatures(Font, layout);
  return LayoutWidth(layout);
}

float FontAscent(const TOTFFont* Font, float Size) {
  if (!Font || !Font->Head) return 0;
  float scale = Size / float(Font->UnitsPerEm());
  // The OS/2 typographic value wins over hhea when both tables are present.
  if (Font->OS2) return float(Font->OS2->OS2.sTypoAscender) * scale;
  if (Font->HHea) return float(Font->HHea->Header.ascender) * scale;
  return 0;
}

float FontDescent(const TOTFFont* Font, float Size) {
  if (!Font || !Font->Head) return 0;
  float scale = Size / float(Font->UnitsPerEm());
  // Descenders below the baseline are stored as negative numbers, so -400 of 2000 units at size 10
  // gives a descent of 2.
  if (Font->OS2) return -float(Font->OS2->OS2.sTypoDescender) * scale;
  if (Font->HHea) return -float(Font->HHea->Header.descender) * scale;
  return 0;
}

}  // namespace qv
