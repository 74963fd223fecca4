// qvtool font FILE [--index N] [--chars TEXT]: the figures of a TrueType, OpenType (CFF),
// collection (font N) or WOFF font:
//   family=NAME  subfamily=NAME  units-per-em=U  glyphs=N  ascender=A descender=D line-gap=G
//   tables=TAG,TAG,...   (the file's own directory, sorted)
// then one line per character of TEXT: U+XXXX gid=G advance=A (font units; gid 0 where the
// character map has none), mapped through format 12, else format 4, as glyph runs map text.
#include <algorithm>
#include <cstdio>

#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"
#include "qvtool.h"

namespace {

using namespace qv;

int RunFont(const qvtool::Args& args) {
  std::string file, chars;
  int32_t index = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--index" && i + 1 < args.size()) {
      char* end = nullptr;
      long v = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end || v < 0 || v > 65535) throw qvtool::UsageError("--index needs a font number");
      index = int32_t(v);
    } else if (args[i] == "--chars" && i + 1 < args.size()) {
      chars = args[++i];
    } else if (file.empty() && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  qvtool::FileView bytes(file);
  TOTFFont font;
  font.CollectionIndex = index;
  // Only what is printed is read (the outlines, layout tables and the rest stay unread).
  font.TablesToRead = {MakeTag("head"), MakeTag("hhea"), MakeTag("maxp"), MakeTag("hmtx"), MakeTag("cmap"), MakeTag("name")};
  // A file that is no font, a font cut off inside its tables and a collection without the
  // font asked for are bad input: one line, exit 2.
  auto bad = [&](const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "qvtool font: %s: %s\n", qvtool::PrintablePath(file).c_str(), why.c_str());
    return 2;
  };
  try {
    font.LoadFromMemory(bytes.Data(), bytes.Size());
  } catch (const std::exception& e) {
    return bad(e.what());
  }
  const uint8_t* d = bytes.Data();
  const bool woff = bytes.Size() >= 4 && d[0] == 'w' && d[1] == 'O' && d[2] == 'F' && d[3] == 'F';
  if (font.Directory.empty()) return bad("no table directory");
  for (const TOTFTableRec& e : font.Directory)
    if (!woff && uint64_t(e.Offset) + e.Length > bytes.Size())
      return bad("table " + rtl::UTF16ToUTF8(TagToString(e.Tag)) + " runs past the end of the file");

  String family = font.Name ? font.Name->FindName(1) : String();
  String subfamily = font.Name ? font.Name->FindName(2) : String();
  qvtool::PrintLine(u"family=" + family);
  qvtool::PrintLine(u"subfamily=" + subfamily);
  char line[160];
  std::snprintf(line, sizeof line, "units-per-em=%d", font.UnitsPerEm());
  qvtool::PrintLine(rtl::ToString(line));
  std::snprintf(line, sizeof line, "glyphs=%d", font.GlyphCount());
  qvtool::PrintLine(rtl::ToString(line));
  const TOTFHHeader* h = font.HHea ? &font.HHea->Header : nullptr;
  std::snprintf(line, sizeof line, "ascender=%d descender=%d line-gap=%d", h ? h->ascender : 0, h ? h->descender : 0,
                h ? h->lineGap : 0);
  qvtool::PrintLine(rtl::ToString(line));
  std::vector<uint32_t> tags = font.SourceTags;
  std::sort(tags.begin(), tags.end());
  String t = u"tables=";
  for (size_t i = 0; i < tags.size(); ++i) t += (i ? u"," : u"") + TagToString(tags[i]);
  qvtool::PrintLine(t);

  String text = rtl::UTF8ToUTF16(chars);
  for (size_t i = 0; i < text.size();) {
    char32_t c = rtl::NextCodePoint(text, i);
    uint32_t gid = 0;
    if (font.Cmap && font.Cmap->Format12)
      gid = font.Cmap->Format12->CodeToGlyph(c);
    else if (font.Cmap && font.Cmap->Format4)
      gid = font.Cmap->Format4->CodeToGlyph(c);
    std::snprintf(line, sizeof line, "U+%04X gid=%u advance=%d", unsigned(c), gid, font.GlyphAdvance(int32_t(gid)));
    qvtool::PrintLine(rtl::ToString(line));
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("font",
               "FILE [--index N] [--chars TEXT]: family, subfamily, units per em, glyph count, hhea metrics "
               "and table tags of a TrueType, OpenType, collection or WOFF font, then U+XXXX gid=G advance=A "
               "per character of TEXT",
               RunFont);
