/*
 * Builds the two colour tables of a chart and looks colours up in them by index. CalcColors
 * rewrites both tables from scratch, taking given colours from the markup and computing others by
 * hue steps. GetColor and GetColor2 then read them, wrapping an index that runs past the end;
 * before CalcColors has filled the tables there is nothing useful to read, and an empty table
 * answers 0. ColorToRGBA and NewUniqueId work apart from the tables.
 */
#include "office/charts/chart_colors.h"

#include <random>

#include "foundation/geometry_colour.h"
#include "markup/colour_values.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The element children of a palette element (any element name serves).
std::vector<THtXMLNode*> ColourChildren(THtXMLNode* Palette) {
  std::vector<THtXMLNode*> out;
  for (int32_t i = 0, n = Palette->GetCount(); i < n; ++i) {
    THtXMLNode* c = Palette->GetNode(i);
    if (!c->Tag().empty()) out.push_back(c);
  }
  return out;
}

// "start", "hue_step" and "saturation_step" of a palette element; an integer attribute that
// is given but is not an integer raises the runtime's conversion error.
void ReadPalette(THtXMLNode* Palette, uint32_t& Start, int32_t& HueStep, int32_t& SaturationStep) {
  String s = Palette->GetAttribute(u"start");
  // A missing attribute leaves the caller's value alone, which is how the defaults get through.
  if (!s.empty()) Start = ParseColor(s);
  s = Palette->GetAttribute(u"hue_step");
  if (!s.empty()) HueStep = rtl::StrToInt(s);
  s = Palette->GetAttribute(u"saturation_step");
  if (!s.empty()) SaturationStep = rtl::StrToInt(s);
}

// One step along the hue circle: past 360 the hue goes back 310 degrees and the saturation
// rises (never with a step of 0 or below).
void StepHue(THSBColor& V, double Delta, int32_t HueStep, int32_t SaturationStep) {
  V.Hue += Delta;
  if (V.Hue > 360 && HueStep > 0) {
    // A hue of 380 becomes 70 where a full turn would give 20, so the next lap does not simply
    // repeat the hues of the last.
    V.Hue -= 310;
    V.Saturation += SaturationStep;
  }
}

uint32_t EntryOf(const std::vector<uint32_t>& Table, int32_t Index) {
  // Below two entries the modulus would not be positive. With 50 entries it is 49, so index 49
  // reads entry 0 and index -1 reads entry 48.
  if (Table.size() < 2) return Table.empty() ? 0 : Table[0];
  int64_t m = int64_t(Table.size()) - 1;
  int64_t k = Index % m;
  if (k < 0) k += m;
  return Table[size_t(k)];
}

}  // namespace

void CalcColors(THtChartProcessor& Chart, int32_t DefaultHueStep) {
  auto& c1 = Chart.ccolors;
  auto& c2 = Chart.ccolors2;
  c1.assign(ChartColorTableLength, 0);
  c2.assign(ChartColorTableLength, 0);
  THtXMLNode* packet = Chart.Packet.get();
  THtXMLNode* colors = packet ? packet->NodebyName(u"colors") : nullptr;
  uint32_t S = ChartDefaultStartColor;
  int32_t H = DefaultHueStep, T = ChartDefaultSaturationStep;
  if (colors) ReadPalette(colors, S, H, T);
  c1[0] = S;
  c2[0] = S;
  uint32_t A = S & 0xFF000000u;
  THSBColor V = ColorToHSB(S);
  size_t i = 1;
  std::vector<THtXMLNode*> children;
  if (colors) children = ColourChildren(colors);
  const size_t N = children.size();
  if (N > 0) {
    if (c1.size() < N) {
      c1.resize(N, 0);
      c2.resize(N, 0);
    }
    for (size_t k = 0; k < N; ++k) {
      c1[k] = ParseColor(children[k]->Value());
      c2[k] = c1[k];
    }
    i = N;
  }
  // The last entry is never filled (GetColor never reads it).
  for (; i + 1 < c1.size(); ++i) {
    // With 3 given colours and H 30, entry 3 is colour 0 moved by 30 and entry 7 is colour 1 moved
    // by 60. Without given colours V carries over, so each entry steps on from the one before.
    if (N > 0) {
      V = ColorToHSB(c1[i % N]);
      StepHue(V, double(H) * double(i / N), H, T);
    } else {
      StepHue(V, H, H, T);
    }
    uint32_t C = HSBToColor(V) | A;
    c1[i] = C;
    c2[i] = C;
  }
  THtXMLNode* colors2 = packet ? packet->NodebyName(u"colors2") : nullptr;
  if (!colors2) return;
  // H is not reset: without a hue_step of its own, colors2 goes on with the step used for colors.
  S = ChartDefaultStartColor;
  T = ChartDefaultSaturationStep;
  ReadPalette(colors2, S, H, T);
  c2[0] = S;
  A = S & 0xFF000000u;
  V = ColorToHSB(S);
  for (size_t k = 1; k < c2.size(); ++k) {
    StepHue(V, H, H, T);
    c2[k] = HSBToColor(V) | A;
  }
  std::vector<THtXMLNode*> children2 = ColourChildren(colors2);
  if (c2.size() < children2.size()) c2.resize(children2.size(), 0);
  // Given colours go in last, over computed ones, so the entries after them still step from the
  // start colour.
  for (size_t k = 0; k < children2.size(); ++k) c2[k] = ParseColor(children2[k]->Value());
}

uint32_t GetColor(const THtChartProcessor& Chart, int32_t Index) { return EntryOf(Chart.ccolors, Index); }
uint32_t GetColor2(const THtChartProcessor& Chart, int32_t Index) { return EntryOf(Chart.ccolors2, Index); }

String ColorToRGBA(uint32_t Color, float Alpha) {
  String a = rtl::FormatFloat(u"0.##", double(Alpha));
  // A decimal comma would read as one more argument; 0xFF3366CC at 0.5 gives rgba(51,102,204,0.5).
  for (Char& c : a)
    if (c == u',') c = u'.';
  return u"rgba(" + rtl::IntToStr((Color >> 16) & 0xFF) + u"," + rtl::IntToStr((Color >> 8) & 0xFF) + u"," +
         rtl::IntToStr(Color & 0xFF) + u"," + a + u")";
}

String NewUniqueId() {
  // One generator per thread, seeded on first use, needs no lock.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  uint8_t bytes[16];
  for (int k = 0; k < 16; k += 8) {
    uint64_t r = gen();
    for (int b = 0; b < 8; ++b) bytes[k + b] = uint8_t(r >> (8 * b));
  }
  bytes[7] = uint8_t((bytes[7] & 0x0F) | 0x40);  // version 4 (Data3's high byte)
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // the variant
  String s = rtl::GUIDToString(rtl::TGUID::FromBytes(bytes));
  String out;
  out.reserve(s.size());
  for (Char c : s)
    if (c != u'-') out.push_back(c);
  return out;
}

}  // namespace qv
