// qvtool shape FILE TEXT [--features liga,kern,...] [--index N]: the shaped glyph run of TEXT in
// a font, one line per glyph in drawing order (a right-to-left run reversed):
//   gid=G cluster=C advance=A dx=X dy=Y
// in font units; cluster is the index of the first UTF-16 unit the glyph comes from.
// --features replaces the default feature set (substitution and positioning alike).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fonts/glyph_run.h"
#include "fonts/opentype_font.h"
#include "qvtool.h"

namespace {

using namespace qv;

TOpentypeFeatures ParseFeatures(const std::string& list) {
  TOpentypeFeatures set;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string tag = list.substr(start, end - start);
    if (!tag.empty()) {
      if (tag.size() != 4) throw qvtool::UsageError("feature tags have four letters: " + tag);
      set.Include(FeatureOfTag(MakeTag(tag.c_str())));
    }
    start = end + 1;
  }
  return set;
}

int RunShape(const qvtool::Args& args) {
  std::string file, text, features;
  bool haveText = false, haveFeatures = false;
  int32_t index = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--features" && i + 1 < args.size()) {
      features = args[++i];
      haveFeatures = true;
    } else if (args[i] == "--index" && i + 1 < args.size()) {
      index = std::atoi(args[++i].c_str());
    } else if (file.empty()) {
      file = args[i];
    } else if (!haveText) {
      text = args[i];
      haveText = true;
    } else {
      throw qvtool::UsageError("unexpected argument " + args[i]);
    }
  }
  if (file.empty() || !haveText) throw qvtool::UsageError("usage: shape FILE TEXT [--features liga,kern,...]");
  qvtool::FileView bytes(file);
  TOTFFont font;
  font.CollectionIndex = index;
  // Shaping reads the character map, metrics and layout tables; outlines stay unread.
  font.TablesToRead = {MakeTag("head"), MakeTag("hhea"), MakeTag("maxp"), MakeTag("hmtx"), MakeTag("cmap"),
                       MakeTag("OS/2"), MakeTag("GSUB"), MakeTag("GPOS"), MakeTag("kern")};
  try {
    font.LoadFromMemory(bytes.Data(), bytes.Size());
  } catch (const rtl::Exception& e) {
    // A file that is no font is bad input, like an unreadable one.
    std::fflush(stdout);
    std::fprintf(stderr, "qvtool shape: %s: %s\n", qvtool::PrintablePath(file).c_str(), e.what());
    return 2;
  }
  THtLayout layout;
  BuildLayout(&font, rtl::UTF8ToUTF16(text), layout, float(font.UnitsPerEm()));
  if (haveFeatures) layout.Features = ParseFeatures(features);
  ApplyLayoutFeatures(&font, layout);
  std::vector<THtLayoutGlyph> glyphs = layout.Glyphs;
  if (layout.Options.Contains(loComplex)) std::reverse(glyphs.begin(), glyphs.end());
  char line[128];
  for (const auto& g : glyphs) {
    std::snprintf(line, sizeof line, "gid=%u cluster=%u advance=%d dx=%d dy=%d", unsigned(g.Glyph), unsigned(g.Cluster),
                  int(g.Advance), int(g.XOffset), int(g.YOffset));
    qvtool::PrintLine(rtl::ToString(line));
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("shape",
               "FILE TEXT [--features liga,kern,...] [--index N]: the shaped glyph run, one line per glyph in "
               "drawing order: gid=G cluster=C advance=A dx=X dy=Y (font units)",
               RunShape);
