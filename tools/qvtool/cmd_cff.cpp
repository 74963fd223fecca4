// qvtool cff FILE [--index N] [--glyph G]: the CFF program of FILE (a bare CFF program, or the
// "CFF " table of an OpenType font or of font N of a collection):
//   name=NAME  glyphs=N  cid=yes|no  charstring-type=T  font-dicts=N  global-subrs=N
//   font-matrix=a b c d e f
// and with --glyph: the glyph record and the outline the charstring interpreter draws,
//   glyph=G name=NAME code=C unicode=U+XXXX width=W
//   path=SVG PATH DATA   (font units; or error=MESSAGE)
#include <cstdio>

#include "canvas/path.h"
#include "fonts/cff_font.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"
#include "qvtool.h"
#include "rtl/numbers.h"

namespace {

using namespace qv;

// The "CFF " table of an sfnt font or collection member; the bytes themselves otherwise.
TBytes CFFProgram(const TBytes& file, int32_t index) {
  // A collection header and an sfnt header each take 12 bytes, so anything shorter is handed on
  // unread.
  if (file.size() < 12) return file;
  size_t base = 0;
  uint32_t sig = GetU32BE(file.data());
  if (sig == MakeTag("ttcf")) {
    // Offset entry N lies at 12 + 4*N and is four bytes long, so it ends at 16 + 4*N: font 2 has
    // its entry at byte 20 and needs a file of at least 24 bytes.
    if (uint32_t(index) >= GetU32BE(&file[8]) || 16 + 4 * size_t(index) > file.size())
      throw qvtool::UsageError("no font " + std::to_string(index) + " in the collection");
    base = GetU32BE(&file[12 + 4 * size_t(index)]);
    if (base + 12 > file.size()) throw qvtool::UsageError("damaged collection");
    sig = GetU32BE(&file[base]);
  }
  // Any other signature returns the whole input, and the index then plays no part.
  if (sig != MakeTag("OTTO")) return file;
  size_t n = GetU16BE(&file[base + 4]);
  // Record i ends at base + 28 + 16*i, so a table count larger than the file can hold ends the
  // loop instead of reading past the bytes.
  for (size_t i = 0; i < n && base + 28 + 16 * i <= file.size(); ++i) {
    const uint8_t* r = &file[base + 12 + 16 * i];
    if (GetU32BE(r) != MakeTag("CFF ")) continue;
    // Table offsets count from the start of the file, in a collection too, so base is not added.
    size_t off = GetU32BE(r + 8), len = GetU32BE(r + 12);
    // Comparing len with what remains after off avoids the sum off + len, which could wrap where
    // size_t has 32 bits.
    if (off > file.size() || len > file.size() - off) throw qvtool::UsageError("damaged CFF table entry");
    return TBytes(file.begin() + long(off), file.begin() + long(off + len));
  }
  throw qvtool::UsageError("the font has no CFF table");
}

// Steps i from the option to its value, so the caller must have checked that a next argument
// exists. Trailing characters, as in "12x", are refused, and a number too large for long comes
// back as LONG_MAX and fails the range check.
int32_t NumberArg(const qvtool::Args& args, size_t& i, const char* what) {
  char* end = nullptr;
  long v = std::strtol(args[++i].c_str(), &end, 10);
  if (!end || *end || v < 0 || v > 65535) throw qvtool::UsageError(std::string(what) + " needs a number 0..65535");
  return int32_t(v);
}

int RunCFF(const qvtool::Args& args) {
  std::string file;
  // A glyph of -1 means the option was not given; NumberArg never returns a negative number.
  int32_t index = 0, glyph = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--index" && i + 1 < args.size()) {
      index = NumberArg(args, i, "--index");
    } else if (args[i] == "--glyph" && i + 1 < args.size()) {
      glyph = NumberArg(args, i, "--glyph");
    } else if (file.empty() && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  TCFFFont font;
  rtl::TBytesStream stream(CFFProgram(qvtool::ReadFileArg(file), index));
  font.LoadFromStream(stream);
  // CFFProgram passes on bytes it does not recognise, so input that yields no charstrings is
  // turned away here.
  if (font.FCharStrings.Count() == 0) throw qvtool::UsageError("not a CFF program (no charstrings)");

  char line[200];
  qvtool::PrintLine(u"name=" + font.FFontName);
  std::snprintf(line, sizeof line, "glyphs=%d cid=%s charstring-type=%d font-dicts=%d global-subrs=%d",
                font.FCharStrings.Count(), font.FIsCID ? "yes" : "no", font.FCharstringType, int(font.FFDDicts.size()),
                font.FGlobalSubrs.Count());
  qvtool::PrintLine(rtl::ToString(line));
  String m = u"font-matrix=";
  for (int k = 0; k < 6; ++k) m += (k ? u" " : u"") + rtl::FormatFloat(u"0.######", font.FFontMatrix.Data[k]);
  qvtool::PrintLine(m);
  if (glyph < 0) return 0;
  if (glyph >= font.FCharStrings.Count()) throw qvtool::UsageError("no glyph " + std::to_string(glyph));

  // The glyph records can be fewer than the charstrings; a default record then stands in.
  const TCFFGlyphRec rec = size_t(glyph) < font.FGlyphs.size() ? font.FGlyphs[size_t(glyph)] : TCFFGlyphRec();
  THtCustomPath path(false);
  TOTFGlyph g;
  TCharstringState s;
  s.Path = &path;
  s.Glyph = &g;
  s.Font = &font;
  s.IsType2 = font.FIsCFF;
  // A Type 2 charstring may carry its width as an extra first operand, so the interpreter starts
  // out still expecting one.
  s.WidthPending = s.IsType2;
  s.GlobalSubrs = &font.FGlobalSubrs;
  s.LocalSubrs = &font.GetLocalSubrs(glyph);
  String error;
  // A failing charstring does not end the command: the record line is still printed, and the
  // message takes the place of the path.
  try {
    RunCharstring(s, font.FCharStrings.Items[size_t(glyph)]);
  } catch (const rtl::Exception& e) {
    error = e.Message();
  }
  // INT32_MAX marks a charstring that gave no width, which means the default width. Otherwise the
  // value is a difference from the nominal width: -20 with a nominal 500 gives 480.
  int32_t width = g.AdvanceWidth == INT32_MAX ? font.FDefaultWidthX : g.AdvanceWidth + font.FNominalWidthX;
  std::snprintf(line, sizeof line, "glyph=%d name=", glyph);
  // The name is joined as a String because its length has no bound here, while line holds 200
  // bytes.
  String head = rtl::ToString(line) + rec.Name;
  std::snprintf(line, sizeof line, " code=%u unicode=U+%04X width=%d", unsigned(rec.Code), unsigned(rec.Unicode), width);
  qvtool::PrintLine(head + rtl::ToString(line));
  qvtool::PrintLine(error.empty() ? u"path=" + path.AsString() : u"error=" + error);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("cff",
               "FILE [--index N] [--glyph G]: name, glyph count, CID-keyed, charstring type, font DICTs, global "
               "subroutines and font matrix of a CFF program (bare, or an OpenType font's CFF table), then glyph "
               "G's record and the outline its charstring draws (SVG path data, font units)",
               RunCFF);
