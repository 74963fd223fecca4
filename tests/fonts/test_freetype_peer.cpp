// Real fonts against FreeType: every font loads, and written back as sfnt and as WOFF it
// gives FreeType the same glyph per character, the same advances and the same outlines; the
// figures of `qvtool font` equal FreeType's.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "font_test_support.h"
#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"

using namespace qv;
using namespace fonttest;

namespace {

// One font to test. Get reads the file when it is called, not when the list is built, and gives
// nullopt when the font is absent, which the test turns into a skip. Index picks the font inside a
// collection file.
struct TFontCase {
  const char* Name;
  std::function<std::optional<Bytes>()> Get;
  int Index = 0;
};

// A missing corpus, archive or entry gives nullopt in the same way, so the caller needs one check.
std::optional<Bytes> FromEpub(const char* epub, const char* entry) {
  auto path = CorpusFile(epub);
  if (!path) return std::nullopt;
  auto zip = ReadFile(*path);
  if (!zip) return std::nullopt;
  return ZipEntry(*zip, entry);
}

// Called anew for the number of tests, for their names and inside each test. The tests are told
// apart by position in this list, so each call has to give the same order.
std::vector<TFontCase> Cases() {
  // These return functions that read later. They keep bare pointers, which works because the
  // arguments are string literals and live as long as the program.
  auto sys = [](const char* p) { return [p] { return ReadFile(p); }; };
  auto epub = [](const char* e, const char* n) { return [e, n] { return FromEpub(e, n); }; };
  return {
      {"DejaVuSans", sys("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
      {"DejaVuSerif-Bold", sys("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf")},
      {"LiberationSerif", sys("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf")},
      {"LiberationMono", sys("/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf")},
      {"NotoSans", sys("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf")},
      {"NotoSansArabic", sys("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf")},
      {"NotoSansMath", sys("/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf")},
      {"NotoSansCJK-0", sys("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"), 0},
      {"NotoSansCJK-3", sys("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"), 3},
      {"NimbusRoman", sys("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf")},
      {"StandardSymbolsPS", sys("/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf")},
      {"Pacifico.woff", epub("epub/cnt-css-fonts.epub", "EPUB/fonts/Pacifico.woff")},
      {"Lobster.ttf", epub("epub/cnt-css-fonts.epub", "EPUB/fonts/Lobster.ttf")},
      {"FrankyToys.otf", epub("epub/cnt-css-fonts.epub", "EPUB/fonts/FrankyToys.otf")},
      {"STIXTwoText.otf", epub("epub/fxl-layout-pre-paginated.epub", "OPS/fonts/STIXTwoText-Regular.otf")},
      {"le-murmure.otf", epub("epub/fxl-layout-pre-paginated.epub", "OPS/fonts/le-murmure.otf")},
  };
}

// Owns the library that the faces below are opened in. It has to be declared before any Face using
// it, so that it is destroyed after them.
class FreeType {
 public:
  FreeType() { FT_Init_FreeType(&FLib); }
  ~FreeType() { FT_Done_FreeType(FLib); }
  FT_Library FLib = nullptr;
};

struct Face {
  FT_Face F = nullptr;
  // FreeType keeps a pointer to data instead of a copy, so the bytes must outlive this object. F
  // is null after a failure, and callers check it before use.
  Face(FreeType& ft, const TBytes& data, int index) {
    if (FT_New_Memory_Face(ft.FLib, data.data(), FT_Long(data.size()), index, &F)) F = nullptr;
  }
  ~Face() {
    if (F) FT_Done_Face(F);
  }
};

// The glyph of a character as glyph runs map it: format 12, else format 4.
uint32_t RunGlyph(const TOTFFont& f, uint32_t c) {
  if (!f.Cmap) return 0;
  // When a format 12 subtable exists its answer is final: a 0 from it is returned without a look
  // in format 4.
  if (f.Cmap->Format12) return f.Cmap->Format12->CodeToGlyph(c);
  if (f.Cmap->Format4) return f.Cmap->Format4->CodeToGlyph(c);
  return 0;
}

std::string FTName(FT_Face f, FT_UShort id) {
  // The same preference as the name table lookup: Windows Unicode English first.
  int best = -1, bestRank = 99;
  FT_UInt n = FT_Get_Sfnt_Name_Count(f);
  for (FT_UInt i = 0; i < n; ++i) {
    FT_SfntName nm;
    if (FT_Get_Sfnt_Name(f, i, &nm) || nm.name_id != id) continue;
    // Lower is better: 0 Windows Unicode in US English, 1 the same in another language, 2 the
    // Unicode platform, 3 and 4 Macintosh Roman in English and in other languages, 5 the rest.
    int rank = nm.platform_id == 3 && (nm.encoding_id == 1 || nm.encoding_id == 10) ? (nm.language_id == 0x409 ? 0 : 1)
               : nm.platform_id == 0                                                  ? 2
               : nm.platform_id == 1 && nm.encoding_id == 0                           ? (nm.language_id == 0 ? 3 : 4)
                                                                                      : 5;
    // The strict comparison keeps the first of several records with equal rank.
    if (rank < bestRank) bestRank = rank, best = int(i);
  }
  if (best < 0) return "";
  FT_SfntName nm;
  FT_Get_Sfnt_Name(f, FT_UInt(best), &nm);
  String s;
  // Macintosh Roman has one byte per character; the other records are read as UTF-16 with the high
  // byte first. The condition i + 1 < string_len leaves out an odd last byte.
  if (nm.platform_id == 1 && nm.encoding_id == 0)
    for (FT_UInt i = 0; i < nm.string_len; ++i) s.push_back(Char(nm.string[i]));  // ASCII names
  else
    for (FT_UInt i = 0; i + 1 < nm.string_len; i += 2) s.push_back(Char((nm.string[i] << 8) | nm.string[i + 1]));
  return rtl::UTF16ToUTF8(s);
}

// The outline of a glyph as FreeType reads it without scaling.
std::vector<long> Outline(FT_Face f, FT_UInt g) {
  // A failed load gives one element, which cannot equal a real outline: that has at least three.
  if (FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE)) return {-1};
  const FT_Outline& o = f->glyph->outline;
  std::vector<long> v = {o.n_points, o.n_contours, long(f->glyph->metrics.horiAdvance)};
  // The two low tag bits tell on-curve points from quadratic and cubic control points. Higher bits
  // carry other flags, such as drop-out modes, and are left out of the comparison.
  for (int i = 0; i < o.n_points; ++i) v.insert(v.end(), {long(o.points[i].x), long(o.points[i].y), o.tags[i] & 3});
  for (int i = 0; i < o.n_contours; ++i) v.push_back(o.contours[i]);
  return v;
}

// The exact box of an outline's curves, from each curve's end points and the extremes where its
// derivative vanishes (FreeType's own exact box misses the far side of some cubics with distant
// control points), rounded to whole units of Scale.
struct TCurveBox {
  // The box starts inside out, so the first point sets all four sides. PX, PY is the current
  // point, where the next segment starts.
  double X0 = 1e300, Y0 = 1e300, X1 = -1e300, Y1 = -1e300, PX = 0, PY = 0;
  void Add(double x, double y) {
    X0 = std::min(X0, x), X1 = std::max(X1, x), Y0 = std::min(Y0, y), Y1 = std::max(Y1, y);
  }
  void To(double x, double y) {
    Add(x, y);
    PX = x, PY = y;
  }
  // The points of a Bezier segment (degree 2 or 3, P[0] the start) where dx/dt or dy/dt is 0.
  void Extremes(const double (*P)[2], int Degree) {
    auto at = [&](double t) {
      const double u = 1 - t;
      // Bernstein weights of the segment at t. The fourth is used for cubics alone.
      double w[4] = {u * u, 2 * u * t, t * t, 0};
      if (Degree == 3) w[0] = u * u * u, w[1] = 3 * u * u * t, w[2] = 3 * u * t * t, w[3] = t * t * t;
      double x = 0, y = 0;
      for (int k = 0; k <= Degree; ++k) x += w[k] * P[k][0], y += w[k] * P[k][1];
      Add(x, y);
    };
    for (int axis = 0; axis < 2; ++axis) {
      const double p0 = P[0][axis], p1 = P[1][axis], p2 = P[2][axis];
      if (Degree == 2) {
        // The derivative of a quadratic is zero at t = (p0 - p1) / d. For 0, 100, 0 that is -100 /
        // -200 = 0.5, where the curve reaches 50, half the height of its control point. With d = 0
        // the derivative is constant and there is no turning point inside.
        const double d = p0 - 2 * p1 + p2;
        if (d != 0) {
          const double t = (p0 - p1) / d;
          if (t > 0 && t < 1) at(t);
        }
        continue;
      }
      const double p3 = P[3][axis];
      // The derivative of the cubic divided by 3 is a*t*t + b*t + c; its roots are the turning
      // points on this axis.
      const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
      // Without a square term the quadratic formula would divide by zero, so the linear equation
      // is solved. For 0, 100, 100, 0: a = 0, b = -200, c = 100, so t = 0.5 and the curve reaches
      // 75.
      if (std::fabs(a) < 1e-12) {
        if (b != 0 && -c / b > 0 && -c / b < 1) at(-c / b);
        continue;
      }
      const double disc = b * b - 4 * a * c;
      // No real root: the curve runs in one direction on this axis and its end points bound it.
      if (disc < 0) continue;
      for (double t : {(-b + std::sqrt(disc)) / (2 * a), (-b - std::sqrt(disc)) / (2 * a)})
        if (t > 0 && t < 1) at(t);
    }
  }
};

// FreeType walks the outline and calls one function per segment, with the box passed through as
// the user pointer. The lambdas capture nothing because FreeType takes plain C function pointers;
// returning 0 tells it to go on.
std::vector<long> CurveBox(const FT_Outline& O, double Scale) {
  TCurveBox b;
  // Zeroing the structure also clears its shift and delta, so the points arrive unchanged.
  FT_Outline_Funcs f{};
  f.move_to = [](const FT_Vector* to, void* u) {
    static_cast<TCurveBox*>(u)->To(double(to->x), double(to->y));
    return 0;
  };
  // A straight line has its extremes at its ends, so adding the end point is enough, just as for a
  // move.
  f.line_to = f.move_to;
  f.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* b = static_cast<TCurveBox*>(u);
    // The start of the curve is copied from PX, PY before To moves them to its end.
    const double p[3][2] = {{b->PX, b->PY}, {double(c->x), double(c->y)}, {double(to->x), double(to->y)}};
    b->Extremes(p, 2);
    b->To(p[2][0], p[2][1]);
    return 0;
  };
  f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* b = static_cast<TCurveBox*>(u);
    const double p[4][2] = {
        {b->PX, b->PY}, {double(c1->x), double(c1->y)}, {double(c2->x), double(c2->y)}, {double(to->x), double(to->y)}};
    b->Extremes(p, 3);
    b->To(p[3][0], p[3][1]);
    return 0;
  };
  // Without points the box would still be inside out, and its huge limits would not fit a long
  // after rounding. The cast is needed because FreeType's parameter is not const.
  if (O.n_points == 0 || FT_Outline_Decompose(const_cast<FT_Outline*>(&O), &f, &b)) return {0, 0, 0, 0};
  auto r = [Scale](double v) { return long(std::lround(v / Scale)); };
  return {r(b.X0), r(b.Y0), r(b.X1), r(b.Y1)};
}

// The box of a glyph's outline (empty outlines give zeros) and its advance.
std::vector<long> Extent(FT_Face f, FT_UInt g) {
  // One element marks a failed load; NearExtent rejects it by its size, which has to be 5.
  if (FT_Load_Glyph(f, g, FT_LOAD_NO_SCALE)) return {-1};
  std::vector<long> b = CurveBox(f->glyph->outline, 1.0);
  b.push_back(long(f->glyph->metrics.horiAdvance));
  return b;
}

// The same box as FreeType draws the glyph at one pixel per font unit without hinting (a CFF
// program's flex curves stay curves; unscaled, FreeType draws shallow ones flat), in font
// units, and its unscaled advance.
std::vector<long> ExtentAtEm(FT_Face f, FT_UInt g) {
  std::vector<long> e = Extent(f, g);
  // At 72 dpi one point is one pixel, so a size of units_per_EM points gives one pixel per font
  // unit. FreeType then delivers 64ths of a pixel: with 1000 units per em, x = 500 arrives as
  // 32000, and CurveBox divides by 64 to get 500 again.
  if (e.size() != 5 || FT_Set_Char_Size(f, 0, FT_F26Dot6(f->units_per_EM) * 64, 72, 72) ||
      FT_Load_Glyph(f, g, FT_LOAD_NO_HINTING))
    return {-1};
  std::vector<long> b = CurveBox(f->glyph->outline, 64.0);
  // The advance comes from the unscaled load above, already in font units.
  b.push_back(e[4]);
  return b;
}

// The same advance and each side of the box within Tolerance.
bool NearExtent(const std::vector<long>& a, const std::vector<long>& b, long Tolerance) {
  // Element 4 is the advance and has to match exactly; the tolerance applies to the four sides
  // alone.
  if (a.size() != 5 || b.size() != 5 || a[4] != b[4]) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::labs(a[i] - b[i]) > Tolerance) return false;
  return true;
}

// What `qvtool font FILE --index N --chars TEXT` must print, from FreeType's view of the font.
std::string ExpectedQvtool(FT_Face f, const std::u32string& chars) {
  std::string out = "family=" + FTName(f, 1) + "\nsubfamily=" + FTName(f, 2) + "\n";
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  char line[200];
  std::snprintf(line, sizeof line, "units-per-em=%d\nglyphs=%ld\nascender=%d descender=%d line-gap=%d\n",
                f->units_per_EM, long(f->num_glyphs), hhea->Ascender, hhea->Descender, hhea->Line_Gap);
  out += line;
  FT_ULong count = 0;
  // With a null tag FreeType returns the number of tables through the length argument.
  FT_Sfnt_Table_Info(f, 0, nullptr, &count);
  std::vector<uint32_t> tags;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_ULong tag, len;
    FT_Sfnt_Table_Info(f, i, &tag, &len);
    tags.push_back(uint32_t(tag));
  }
  // The first letter of a tag is its highest byte, so numeric order is alphabetical order. The
  // loop below prints from the top byte down: 0x636D6170 gives "cmap".
  std::sort(tags.begin(), tags.end());
  out += "tables=";
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i) out += ",";
    for (int k = 3; k >= 0; --k) out += char(tags[i] >> (8 * k));
  }
  out += "\n";
  for (char32_t c : chars) {
    FT_UInt g = FT_Get_Char_Index(f, c);
    FT_Fixed a = 0;
    FT_Get_Advance(f, g, FT_LOAD_NO_SCALE, &a);
    // At least four digits, more where needed: U+0041, but U+1F600. A character the font lacks has
    // glyph 0, and the line shows the advance of that glyph.
    std::snprintf(line, sizeof line, "U+%04X gid=%u advance=%ld\n", unsigned(c), g, long(a));
    out += line;
  }
  return out;
}

// Failures before the tool starts are returned as text. It cannot match the expected output, so
// the comparison fails and shows the cause.
std::string RunQvtool(const Bytes& font, int index, const std::string& chars) {
  char path[] = "/tmp/qv_font_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "(no temporary file)";
  if (write(fd, font.data(), font.size()) != ssize_t(font.size())) return "(short write)";
  close(fd);
  // The text goes through the shell in single quotes, so it must not contain one itself. Error
  // output is merged in and thus appears in a failed comparison.
  std::string cmd = std::string(QVTOOL_PATH) + " font " + path + " --index " + std::to_string(index) +
                    " --chars '" + chars + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  // pclose has waited for the tool to end, so the file is no longer in use.
  unlink(path);
  return out;
}

}  // namespace

// The parameter is a position in Cases().
class FreeTypePeer : public ::testing::TestWithParam<size_t> {};

// Loads a font with ours and FreeType, writes it as sfnt and WOFF and compares everything.
void CheckFont(FreeType& ft, const Bytes& bytes, int index, bool runQvtool) {
  {
    const TFontCase c{"", nullptr, index};
    TOTFFont font;
    font.CollectionIndex = c.Index;
    font.LoadFromBytes(bytes);
    Face orig(ft, bytes, c.Index);
    // A failed ASSERT leaves this function only, not the test that called it. A caller that goes
    // on afterwards has to ask HasFatalFailure.
    ASSERT_NE(orig.F, nullptr);

    // The figures of qvtool font.
    EXPECT_EQ(rtl::UTF16ToUTF8(font.Name->FindName(1)), FTName(orig.F, 1));
    EXPECT_EQ(rtl::UTF16ToUTF8(font.Name->FindName(2)), FTName(orig.F, 2));
    EXPECT_EQ(font.UnitsPerEm(), orig.F->units_per_EM);
    EXPECT_EQ(font.GlyphCount(), orig.F->num_glyphs);
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(orig.F, FT_SFNT_HHEA));
    ASSERT_NE(hhea, nullptr);
    EXPECT_EQ(font.HHea->Header.ascender, hhea->Ascender);
    EXPECT_EQ(font.HHea->Header.descender, hhea->Descender);
    EXPECT_EQ(font.HHea->Header.lineGap, hhea->Line_Gap);
    FT_ULong count = 0;
    FT_Sfnt_Table_Info(orig.F, 0, nullptr, &count);
    // A multiset also compares how often a tag occurs. SourceTags is used because the font's
    // present tables can differ from those of the file: a converted font has lost its CFF table.
    std::multiset<uint32_t> ftTags, ourTags(font.SourceTags.begin(), font.SourceTags.end());
    for (FT_UInt i = 0; i < count; ++i) {
      FT_ULong tag, len;
      FT_Sfnt_Table_Info(orig.F, i, &tag, &len);
      ftTags.insert(uint32_t(tag));
    }
    EXPECT_EQ(ourTags, ftTags);
    // qvtool prints the same figures (a character the font lacks gives gid 0).
    const std::string sample = "A\u00e9\u0416\u4e2d\U0001F600\ufb01";
    if (runQvtool) {
      EXPECT_EQ(RunQvtool(bytes, c.Index, sample), ExpectedQvtool(orig.F, U"A\u00e9\u0416\u4e2d\U0001F600\ufb01"));
    }

    TBytesStream sfntStream, woffStream;
    font.SaveToStream(sfntStream);
    font.SaveToWOFF(woffStream);
    // Declared before the faces s and w, so destroyed after them: FreeType reads from these
    // buffers as long as the faces are open.
    TBytes sfnt = sfntStream.Bytes(), woff = woffStream.Bytes();
    TOTFFont fromWOFF;
    fromWOFF.LoadFromBytes(woff);
    EXPECT_EQ(fromWOFF.TableCount(), font.TableCount());
    Face s(ft, sfnt, 0), w(ft, woff, 0);
    ASSERT_NE(s.F, nullptr);
    ASSERT_NE(w.F, nullptr);
    // Asserted because the loops below use glyph numbers of the original in both copies.
    ASSERT_EQ(s.F->num_glyphs, orig.F->num_glyphs);
    ASSERT_EQ(w.F->num_glyphs, orig.F->num_glyphs);

    // Every character of FreeType's Unicode map: the same glyph in ours and in both copies.
    int chars = 0, mismatches = 0;
    FT_UInt gi;
    // FreeType sets gi to 0 after the last character, which ends the loop. An empty map gives 0 at
    // once.
    for (FT_ULong ch = FT_Get_First_Char(orig.F, &gi); gi != 0; ch = FT_Get_Next_Char(orig.F, ch, &gi)) {
      ++chars;
      uint32_t ours = RunGlyph(font, uint32_t(ch));
      if (ours != gi || FT_Get_Char_Index(s.F, ch) != gi || FT_Get_Char_Index(w.F, ch) != gi) {
        // Only the first four mismatches are printed; the rest are still counted.
        if (++mismatches < 5) ADD_FAILURE() << std::hex << "U+" << ch << " ft " << gi << " ours " << ours;
      }
    }
    EXPECT_EQ(mismatches, 0);
    // A symbol font may have no Unicode map and then give no characters, so at least one is
    // required only where that map is selected.
    if (orig.F->charmap && orig.F->charmap->encoding == FT_ENCODING_UNICODE) {
      EXPECT_GT(chars, 0);
    }

    // Advances and outlines of every glyph. A font with CFF outlines was converted to TrueType
    // outlines while it loaded, and its CFF table went.
    const bool converted = std::string(FT_Get_Font_Format(orig.F)) == "CFF";
    if (converted) {
      EXPECT_EQ(font.CFF, nullptr);
      EXPECT_NE(font.Glyf, nullptr);
      EXPECT_TRUE(font.IsTrueType());
    }
    int bad = 0;
    for (FT_Long g = 0; g < orig.F->num_glyphs; ++g) {
      // One glyph can raise the count several times, for its advance and its outlines. Comparing
      // with the count before it gives one "glyph" line per glyph.
      const int badBefore = bad;
      FT_Fixed a0 = 0, a1 = 0, a2 = 0;
      FT_Get_Advance(orig.F, FT_UInt(g), FT_LOAD_NO_SCALE, &a0);
      FT_Get_Advance(s.F, FT_UInt(g), FT_LOAD_NO_SCALE, &a1);
      FT_Get_Advance(w.F, FT_UInt(g), FT_LOAD_NO_SCALE, &a2);
      // Our own advance is checked only if the font has an hmtx table; the two copies are checked
      // in any case.
      if (font.HMtx && font.GlyphAdvance(int32_t(g)) != a0) ++bad;
      if (a1 != a0 || a2 != a0) ++bad;
      if (converted) {
        // CFF outlines come back as TrueType quadratics within a thousandth of the em of the
        // cubics: the same extent within 0.5 % of the em (two units at least, for the rounding).
        std::vector<long> o = ExtentAtEm(orig.F, FT_UInt(g));
        const long em = orig.F->units_per_EM;
        for (FT_Face copy : {s.F, w.F}) {
          std::vector<long> e = Extent(copy, FT_UInt(g));
          // The half percent is em / 200: 5 units for an em of 1000 and 10 for 2048. For an em
          // below 400 the division gives less than 2, and the minimum applies.
          if (NearExtent(e, o, std::max<long>(2, em / 200))) continue;
          ++bad;
          ADD_FAILURE() << "glyph " << g << " ours " << e[0] << " " << e[1] << " " << e[2] << " " << e[3] << " " << e[4]
                        << " theirs " << o[0] << " " << o[1] << " " << o[2] << " " << o[3] << " " << o[4];
        }
      } else {
        // A font that already had TrueType outlines must keep every point, flag and contour end,
        // so the comparison is exact.
        std::vector<long> o = Outline(orig.F, FT_UInt(g));
        if (Outline(s.F, FT_UInt(g)) != o || Outline(w.F, FT_UInt(g)) != o) ++bad;
      }
      if (bad > badBefore && bad < 3) ADD_FAILURE() << "glyph " << g;
      // Leaves the loop once more than three differences are counted, so a broken font does not
      // flood the output with thousands of glyphs.
      if (bad > 3) break;
    }
    EXPECT_EQ(bad, 0);
  }
}


TEST_P(FreeTypePeer, RoundTripThroughSfntAndWOFF) {
  FreeType ft;
  // Builds the whole list again and copies one entry, which is cheap because no font is read
  // before Get.
  const TFontCase c = Cases()[GetParam()];
  auto bytes = c.Get();
  if (!bytes) GTEST_SKIP() << c.Name << ": font not available (QV_CORPUS or the font package)";
  CheckFont(ft, *bytes, c.Index, true);
}

// Range leaves out its upper end, so the parameters are 0 to size - 1.
INSTANTIATE_TEST_SUITE_P(Fonts, FreeTypePeer, ::testing::Range(size_t(0), Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           std::string n = Cases()[i.param].Name;
                           // Test names may not contain dots or hyphens: "Pacifico.woff" becomes
                           // "Pacifico_woff". The cast matters because isalnum is undefined for
                           // negative char values.
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum(uint8_t(ch)); }, '_');
                           return n;
                         });

// Every font file of the font packages the tests install (the first font of a collection).
class FreeTypePackages : public ::testing::TestWithParam<const char*> {};

TEST_P(FreeTypePackages, EveryFontRoundTrips) {
  std::string dir = GetParam();
  std::vector<std::string> files;
  // The error output of ls is dropped, so a missing directory gives an empty list and the test is
  // skipped.
  if (FILE* p = popen(("ls " + dir + " 2>/dev/null").c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, p)) {
      std::string f = line;
      // Removes the line end kept by fgets. For a line of nothing else the search gives npos, npos
      // + 1 is 0, and the whole string goes.
      f.erase(f.find_last_not_of("\n") + 1);
      // The length test drops a file called just ".ttf". Endings are matched in lower case only.
      if (f.size() > 4 && (f.ends_with(".ttf") || f.ends_with(".otf") || f.ends_with(".ttc"))) files.push_back(dir + "/" + f);
    }
    pclose(p);
  }
  if (files.empty()) GTEST_SKIP() << dir << ": no fonts installed";
  FreeType ft;
  for (const std::string& f : files) {
    // Adds the file name to each failure reported inside CheckFont, which does not know it.
    SCOPED_TRACE(f);
    auto bytes = ReadFile(f);
    ASSERT_TRUE(bytes);
    // Index 0 is the first font of a collection. The tool is not run here, which saves a process
    // per file.
    CheckFont(ft, *bytes, 0, false);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Dirs, FreeTypePackages,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                                           "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                                           "/usr/share/fonts/opentype/urw-base35"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string n = i.param;
                           // Cuts everything up to and including "fonts/", six characters:
                           // "/usr/share/fonts/truetype/dejavu" leaves "truetype/dejavu", and the
                           // slash then becomes an underscore.
                           n = n.substr(n.find("fonts/") + 6);
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum(uint8_t(ch)); }, '_');
                           return n;
                         });

TEST(FreeTypePeerCorpus, WOFF2IsRefusedCleanly) {
  auto bytes = FromEpub("epub/cnt-css-fonts.epub", "EPUB/fonts/Macondo.woff2");
  if (!bytes) GTEST_SKIP() << "QV_CORPUS epub/cnt-css-fonts.epub not available";
  TOTFFont f;
  // The refusal has to be the font exception itself; another type escaping from the loader fails
  // the test.
  EXPECT_THROW(f.LoadFromBytes(*bytes), EHtFontException);
}
