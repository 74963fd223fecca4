// Real font programs against FreeType: every glyph of CFF programs (in OpenType fonts, in a
// font collection, CID-keyed, embedded in a PDF) and of Type 1 programs (run through the
// PostScript interpreter) is drawn by the charstring interpreter and compared, segment by
// segment within one unit, with FreeType's unscaled, unhinted outline; the outlines then
// encode as TrueType glyphs that read back to their points.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_CID_H

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "font_test_support.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/font_stream.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"
#include "fonts/ps_processor.h"
#include "fonts/truetype_glyph_encoding.h"
#include "foundation/zip_stream.h"

using namespace qv;
using namespace fonttest;

namespace {

// ---- a normal form of outlines that both sides are brought into

struct TSeg {
  bool Cubic = false;
  // Each segment holds just its end; its start is the end of the segment before it, or the
  // contour's Start for the first one. For a line C1 and C2 stay zero, and Compare doesn't look at
  // them.
  TPointF C1, C2, P;
};
struct TContour {
  TPointF Start;
  std::vector<TSeg> Segs;
};
using TOutline = std::vector<TContour>;

// The tolerance applies to each axis separately and includes its limit, so two points may lie up
// to tol apart in X and in Y at once.
bool Near(const TPointF& a, const TPointF& b, float tol) {
  return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol;
}

// Builds contours with the path's own rules, so that both sides compare after the same
// merging: no zero-length lines or curves, a vertical or horizontal line that continues one
// extends it, every contour closed by a line to its start, contours without segments dropped.
class TNormalizer {
 public:
  void MoveTo(TPointF p) {
    // A move ends the open contour just as a close does. Two moves in a row therefore leave the
    // first contour without segments, and Finish drops it.
    Finish();
    FCur = TContour{p, {}};
    FOpen = true;
    FPen = p;
  }
  void LineTo(TPointF p) {
    // Drawing after a close without a new move starts a contour at the pen, which Finish has left
    // at the start of the closed contour.
    if (!FOpen) MoveTo(FPen);
    // The pen stays where it was, so a run of tiny steps is measured from the same point and
    // becomes a line once their sum exceeds the tolerance.
    if (Near(p, FPen, 1e-3f)) return;
    auto& s = FCur.Segs;
    // As the path does: a line after a line that started at a move or a line end.
    if (!s.empty() && !s.back().Cubic && (s.size() == 1 || !s[s.size() - 2].Cubic)) {
      // prev is where the last line began, so prev, l and p are three successive pen positions.
      // The test is exact: from (0,0), lines to (0,50) and (0,80) become one segment to (0,80),
      // while a slanted continuation keeps both segments.
      const TPointF prev = s.size() >= 2 ? s[s.size() - 2].P : FCur.Start;
      const TPointF l = s.back().P;
      if ((l.X == p.X && prev.X == p.X) || (l.Y == p.Y && prev.Y == p.Y)) {
        s.back().P = p;
        FPen = p;
        return;
      }
    }
    s.push_back(TSeg{false, {}, {}, p});
    FPen = p;
  }
  void CubicTo(TPointF c1, TPointF c2, TPointF p) {
    if (!FOpen) MoveTo(FPen);
    // A curve that returns to the pen is dropped whatever its control points are, because LineTo
    // makes the same nearness test and returns at once.
    if (Near(p, FPen, 1e-3f)) return LineTo(p);
    FCur.Segs.push_back(TSeg{true, c1, c2, p});
    FPen = p;
  }
  void Close() { Finish(); }
  TOutline Take() {
    Finish();
    return std::move(FOut);
  }

 private:
  void Finish() {
    if (!FOpen) return;
    FOpen = false;
    // The closing line passes through the merging in LineTo, so it can extend the last segment,
    // and it vanishes when the pen is already at the start. The first segment is never merged with
    // it.
    LineToRaw(FCur.Start);
    if (!FCur.Segs.empty()) FOut.push_back(std::move(FCur));
    FCur = TContour();
  }
  void LineToRaw(TPointF p) {
    // LineTo must see an open contour here. Otherwise it would call MoveTo, which replaces FCur,
    // and the segments gathered so far would be lost.
    FOpen = true;
    LineTo(p);
    FOpen = false;
  }
  TOutline FOut;
  TContour FCur;
  TPointF FPen;
  bool FOpen = false;
};

// Replays the path's records in order through the normalizer. A contour that the path never closes
// explicitly is still closed, by the next move or by Take.
TOutline FromPath(const THtCustomPath& path) {
  TNormalizer n;
  for (int32_t i = 0; i < path.Count(); ++i) {
    const THtPathRec& r = path.Recs(i);
    switch (r.Kind) {
      case prMoveTo: n.MoveTo(r.Point); break;
      case prLineTo: n.LineTo(r.Point); break;
      case prCurveTo: n.CubicTo(r.Points[0], r.Points[1], r.Points[2]); break;
      case prCloseFigure: n.Close(); break;
      default: break;
    }
  }
  return n.Take();
}

// Glyphs are loaded with FT_LOAD_NO_SCALE, so these coordinates are whole font units and need no
// division by 64.
TPointF P(const FT_Vector* v) { return TPointF(float(v->x), float(v->y)); }

TOutline FromFreeType(FT_Outline& o) {
  TNormalizer n;
  // Zero initialization also sets shift and delta to 0, so FreeType passes the coordinates on
  // unchanged. There is no callback for closing a contour; the next move or Take does that.
  FT_Outline_Funcs f{};
  // FreeType takes plain function pointers, so the lambdas can't capture anything and the
  // normalizer travels through the user pointer. Returning 0 lets the decomposition go on; another
  // value would stop it.
  f.move_to = [](const FT_Vector* to, void* u) {
    static_cast<TNormalizer*>(u)->MoveTo(P(to));
    return 0;
  };
  f.line_to = [](const FT_Vector* to, void* u) {
    static_cast<TNormalizer*>(u)->LineTo(P(to));
    return 0;
  };
  f.conic_to = [](const FT_Vector*, const FT_Vector* to, void* u) {
    static_cast<TNormalizer*>(u)->LineTo(P(to));  // never in these fonts
    return 0;
  };
  f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<TNormalizer*>(u)->CubicTo(P(c1), P(c2), P(to));
    return 0;
  };
  FT_Outline_Decompose(&o, &f, &n);
  return n.Take();
}

// Empty when equal within one unit, else where they differ.
std::string Compare(const TOutline& a, const TOutline& b) {
  // Contours are paired by index and not searched for, so both sides must give them in the same
  // order and with the same starting points.
  if (a.size() != b.size()) return "contours " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  // The small excess over one unit keeps float error from failing points that differ by exactly 1.
  const float tol = 1.01f;
  for (size_t c = 0; c < a.size(); ++c) {
    const auto &x = a[c], &y = b[c];
    std::string at = "contour " + std::to_string(c);
    if (!Near(x.Start, y.Start, tol)) return at + " start";
    if (x.Segs.size() != y.Segs.size())
      return at + " segments " + std::to_string(x.Segs.size()) + " vs " + std::to_string(y.Segs.size());
    for (size_t s = 0; s < x.Segs.size(); ++s) {
      const TSeg &p = x.Segs[s], &q = y.Segs[s];
      // The kind is compared first: a straight curve on one side does not equal a line on the
      // other, even when their ends agree.
      bool same = p.Cubic == q.Cubic && Near(p.P, q.P, tol) && (!p.Cubic || (Near(p.C1, q.C1, tol) && Near(p.C2, q.C2, tol)));
      if (!same) {
        std::ostringstream o;
        o << at << " segment " << s << ": " << p.P.X << "," << p.P.Y << " vs " << q.P.X << "," << q.P.Y;
        return o.str();
      }
    }
  }
  return std::string();
}

// ---- sources

std::optional<Bytes> SfntTable(const Bytes& font, uint32_t tag, int face = 0) {
  size_t base = 0;
  // A collection starts with a header that lists the offset of each face's table directory: the
  // count is at byte 8 and the offsets start at byte 12, so face 1 is looked up at byte 16. A
  // single font has its directory at 0 and ignores face.
  if (font.size() >= 12 && GetU32BE(font.data()) == MakeTag("ttcf")) {
    if (uint32_t(face) >= GetU32BE(&font[8])) return std::nullopt;
    base = GetU32BE(&font[12 + 4 * size_t(face)]);
  }
  if (base + 12 > font.size()) return std::nullopt;
  size_t n = GetU16BE(&font[base + 4]);
  for (size_t i = 0; i < n && base + 12 + 16 * (i + 1) <= font.size(); ++i) {
    const uint8_t* r = &font[base + 12 + 16 * i];
    if (GetU32BE(r) != tag) continue;
    // Table offsets count from the start of the file even inside a collection, so base is not
    // added to them.
    size_t off = GetU32BE(r + 8), len = GetU32BE(r + 12);
    if (off + len > font.size()) return std::nullopt;
    return Bytes(font.begin() + long(off), font.begin() + long(off + len));
  }
  return std::nullopt;
}

// The stream of a PDF object that is stored directly in the file (FlateDecode only).
std::optional<Bytes> PdfStream(const Bytes& pdf, int object) {
  // The leading newline keeps a request for object 98 from matching the end of "198 0 obj".
  std::string head = "\n" + std::to_string(object) + " 0 obj";
  auto it = std::search(pdf.begin(), pdf.end(), head.begin(), head.end());
  if (it == pdf.end()) return std::nullopt;
  const std::string s = "stream";
  auto st = std::search(it, pdf.end(), s.begin(), s.end());
  if (st == pdf.end()) return std::nullopt;
  std::string dict(it, st);
  size_t lp = dict.find("/Length");
  if (lp == std::string::npos) return std::nullopt;
  // stoul skips the blank after the key and stops at the first character that is not a digit, so
  // the length has to be a direct number in the dictionary.
  size_t len = std::stoul(dict.substr(lp + 7));
  auto data = st + long(s.size());
  // The keyword is followed by CR LF or by LF alone; the data counted by the length begin after
  // it.
  if (*data == '\r') ++data;
  if (*data == '\n') ++data;
  if (pdf.end() - data < long(len)) return std::nullopt;
  TBytes raw(data, data + long(len)), out;
  THtZIP::ZDecompress(raw, out);
  return out;
}

// Owns the library handle. It has to be declared before the faces made from it, so that they are
// destroyed first.
class TFreeType {
 public:
  TFreeType() { FT_Init_FreeType(&Lib); }
  ~TFreeType() { FT_Done_FreeType(Lib); }
  FT_Library Lib = nullptr;
};

struct TFace {
  FT_Face F = nullptr;
  // FreeType reads from the given bytes without copying them, so data must outlive the face. A
  // failed open leaves F null, which callers check before using the face.
  TFace(TFreeType& ft, const Bytes& data, int index) {
    if (FT_New_Memory_Face(ft.Lib, data.data(), FT_Long(data.size()), index, &F)) F = nullptr;
  }
  ~TFace() {
    if (F) FT_Done_Face(F);
  }
  bool Outline(FT_UInt glyph, TOutline& out) {
    if (FT_Load_Glyph(F, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return false;
    // The glyph slot belongs to the face and is overwritten by the next load, so the outline is
    // converted into own data at once.
    out = FromFreeType(F->glyph->outline);
    return true;
  }
};

// One glyph drawn by the interpreter; false when it is an accented glyph left to the builder
// (an empty path with the four operands of one).
bool Draw(const TBytes& charstring, bool type2, const TCFFIndex& global, const TCFFIndex* local, THtCustomPath& path,
          std::string& error) {
  TOTFGlyph g;
  TCharstringState s;
  s.Path = &path;
  s.IsType2 = type2;
  // A Type 2 charstring may carry its width as an extra operand before its first drawing operator;
  // a Type 1 charstring sets its width with an operator of its own.
  s.WidthPending = type2;
  s.Glyph = &g;
  s.GlobalSubrs = &global;
  s.LocalSubrs = local;
  try {
    RunCharstring(s, charstring);
  } catch (const rtl::Exception& e) {
    error = e.what();
    // A failure also returns true, so that the caller sees the error text and reports it instead
    // of counting the glyph as accented.
    return true;
  }
  // An empty path alone is not enough: a space draws nothing too, but ends with fewer than four
  // operands and counts as an ordinary glyph.
  return !(path.Empty() && s.Count >= 4);
}

TPointF CubicAt(const TPointF* C, double T) {
  // These are the Bernstein weights, computed in double and narrowed only at the end. At T = 0.5
  // they are 0.125, 0.375, 0.375 and 0.125.
  const double u = 1 - T, a = u * u * u, b = 3 * u * u * T, c = 3 * u * T * T, d = T * T * T;
  return TPointF(float(a * C[0].X + b * C[1].X + c * C[2].X + d * C[3].X),
                 float(a * C[0].Y + b * C[1].Y + c * C[2].Y + d * C[3].Y));
}

// Encodes the outline and reads the glyph data back: a move or a line gives one on-curve point
// at its end, a cubic an off-curve, on-curve (its midpoint), off-curve and on-curve point, or
// where those two quadratics stray the same for each of its equal pieces.
bool CheckEncoding(const THtCustomPath& path) {
  TOTFGlyph g;
  EncodeGlyphOutline(g, path);
  // EndPoints holds the index of each contour's last point, so the last entry plus one is the
  // number of points.
  size_t n = g.EndPoints.empty() ? 0 : size_t(g.EndPoints.back()) + 1;
  if (g.Points.size() != n || g.numberOfContours != int16_t(g.EndPoints.size())) return false;
  std::vector<TOTFGlyphPoint> abs = g.Points;
  // Points are stored as differences from the point before, and the running sum turns them into
  // positions: X values 10, 5, -3 become 10, 15, 12. The first point is already absolute.
  for (size_t i = 1; i < abs.size(); ++i) {
    abs[i].X = int16_t(abs[i].X + abs[i - 1].X);
    abs[i].Y = int16_t(abs[i].Y + abs[i - 1].Y);
  }
  size_t k = 0;
  auto take = [&](bool on, TPointF want, bool anywhere = false) {
    if (k >= abs.size()) return false;
    // The point is consumed even when it does not match, so a caller that wants to try another
    // reading has to set k back.
    const TOTFGlyphPoint& q = abs[k++];
    // Glyph points are integers, so rounding may move a coordinate by half a unit; the rest of the
    // tolerance is for float error.
    return bool(q.OnCurve) == on && (anywhere || Near(TPointF(q.X, q.Y), want, 0.5f + 2e-3f));
  };
  TPointF pen;
  for (int32_t i = 0; i < path.Count(); ++i) {
    const THtPathRec& r = path.Recs(i);
    if (r.Kind == prMoveTo || r.Kind == prLineTo) {
      if (!take(true, r.Point)) return false;
      // The next curve starts from the point as written to the glyph, not from the exact path
      // point. With a line ending at X = 12.4 the following curve is split from 12.
      pen = TPointF(std::nearbyint(r.Point.X), std::nearbyint(r.Point.Y));
    } else if (r.Kind == prCurveTo) {
      TPointF h[7];
      // h receives two cubics that share the middle point: h[0] to h[3] and h[3] to h[6].
      SplitCubic(pen, r.Points[0], r.Points[1], r.Points[2], h);
      const size_t at = k;
      if (!take(false, QuadraticControlPoint(&h[0])) || !take(true, h[3]) || !take(false, QuadraticControlPoint(&h[3])) ||
          !take(true, r.Points[2])) {
        // A curve the two quadratics would stray from is split into 4, 8 ... equal pieces: its
        // on-curve points lie on the cubic at j / n.
        const TPointF c[4] = {pen, r.Points[0], r.Points[1], r.Points[2]};
        bool found = false;
        for (int32_t level = 2; level <= kMaxCubicSplitLevel && !found; ++level) {
          // n counts points, two for each piece: level 2 gives 8 points for 4 pieces, level 3
          // gives 16 for 8. With n = 8, the point at j = 2 is expected on the cubic at 0.25.
          const size_t n = size_t(2) << level;
          // The attempt before this one has moved k, so each level starts again at the curve's
          // first point.
          k = at;
          found = true;
          for (size_t j = 1; j <= n && found; ++j) {
            const bool on = j % 2 == 0;
            // For an off-curve point only its flag is checked, since its position depends on how
            // the piece was fitted; the on-curve points between them are held to the cubic.
            found = take(on, on ? CubicAt(c, double(j) / double(n)) : TPointF(), !on);
          }
        }
        if (!found) return false;
      }
      pen = TPointF(std::nearbyint(r.Points[2].X), std::nearbyint(r.Points[2].Y));
    }
  }
  // Points left over mean that the encoder wrote more than the path asks for.
  return k == abs.size() || path.Count() == 0;
}

struct TResult {
  int Glyphs = 0, Compared = 0, Accented = 0;
  // One glyph can add several entries, for instance for its name, its outline and its encoding.
  std::vector<std::string> Failures;
};

void Report(const TResult& r, const std::string& name) {
  std::string first;
  for (size_t i = 0; i < r.Failures.size() && i < 5; ++i) first += "\n  " + r.Failures[i];
  EXPECT_TRUE(r.Failures.empty()) << name << ": " << r.Failures.size() << " of " << r.Glyphs << " glyphs differ"
                                  << first;
  // Without this, a font whose glyphs were all passed over as accented would count as a success.
  EXPECT_GT(r.Compared, 0) << name;
  std::printf("%s: %d glyphs, %d compared, %d accented\n", name.c_str(), r.Glyphs, r.Compared, r.Accented);
}

// cff is the bare program for the font reader under test, ftData what FreeType opens: the whole
// font file, or the same bytes when the program stands alone. A step above 1 samples the glyphs.
void CompareCFF(const Bytes& cff, const Bytes& ftData, int faceIndex, const std::string& name, int step = 1) {
  TCFFFont font;
  rtl::TBytesStream stream(cff);
  font.LoadFromStream(stream);
  TFreeType ft;
  TFace face(ft, ftData, faceIndex);
  ASSERT_NE(face.F, nullptr) << name;
  // The same glyph index is used on both sides below, so the counts have to agree first.
  ASSERT_EQ(font.FCharStrings.Count(), int(face.F->num_glyphs)) << name;
  TResult r;
  ASSERT_EQ(font.FGlyphs.size(), size_t(font.FCharStrings.Count())) << name;
  for (int32_t gi = 0; gi < font.FCharStrings.Count(); gi += step) {
    ++r.Glyphs;
    // The glyph records: names as FreeType reads the charset, or the CID of a CID-keyed font.
    const TCFFGlyphRec& rec = font.FGlyphs[size_t(gi)];
    if (font.FIsCID) {
      FT_UInt cid = 0;
      // FreeType returns 0 on success, so a glyph whose CID it can't give is not compared.
      if (!FT_Get_CID_From_Glyph_Index(face.F, FT_UInt(gi), &cid) && cid != rec.Code)
        r.Failures.push_back("glyph " + std::to_string(gi) + ": CID " + std::to_string(rec.Code));
    } else if (FT_HAS_GLYPH_NAMES(face.F)) {
      char ftName[256] = {};
      FT_Get_Glyph_Name(face.F, FT_UInt(gi), ftName, sizeof ftName);
      if (std::string(rec.Name.begin(), rec.Name.end()) != ftName)
        r.Failures.push_back("glyph " + std::to_string(gi) + ": name " + ftName);
      // The name finds a glyph of that name (the last one, when a name repeats).
      int32_t ix = font.IndexOfGlyph(rec.Name);
      // Glyph 0 is left out because IndexOfGlyph answers -1 for it. The test ix < gi comes first
      // and also catches -1, so FGlyphs is not indexed with a negative number.
      if (gi > 0 && (ix < gi || font.FGlyphs[size_t(ix)].Name != rec.Name))
        r.Failures.push_back("glyph " + std::to_string(gi) + ": IndexOfGlyph " + std::to_string(ix));
    }
    THtCustomPath path(false);
    std::string error;
    if (!Draw(font.FCharStrings.Items[size_t(gi)], true, font.FGlobalSubrs, &font.GetLocalSubrs(gi), path, error)) {
      ++r.Accented;
      continue;
    }
    TOutline want;
    if (!error.empty() || !face.Outline(FT_UInt(gi), want)) {
      r.Failures.push_back("glyph " + std::to_string(gi) + ": " + (error.empty() ? "FreeType failed" : error));
      continue;
    }
    std::string diff = Compare(FromPath(path), want);
    if (!diff.empty()) r.Failures.push_back("glyph " + std::to_string(gi) + ": " + diff);
    // The encoding is checked against the interpreter's own path, so it is tested even when the
    // outline differs from FreeType's.
    if (!CheckEncoding(path)) r.Failures.push_back("glyph " + std::to_string(gi) + ": encoding differs");
    ++r.Compared;
  }
  Report(r, name);
}

std::vector<std::filesystem::path> FilesIn(const char* dir, const char* ext) {
  std::vector<std::filesystem::path> r;
  std::error_code ec;
  // With the error code, a missing directory gives an empty range instead of an exception, and the
  // callers skip their test on an empty list.
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ext) r.push_back(e.path());
  // Directory order is unspecified; sorting keeps the reports in the same order from run to run.
  std::sort(r.begin(), r.end());
  return r;
}

TEST(CFFOutlines, UrwOpenTypeFonts) {
  auto fonts = FilesIn("/usr/share/fonts/opentype/urw-base35", ".otf");
  if (fonts.empty()) GTEST_SKIP() << "fonts-urw-base35 not installed";
  for (const auto& f : fonts) {
    auto data = ReadFile(f.string());
    ASSERT_TRUE(data);
    auto cff = SfntTable(*data, MakeTag("CFF "));
    ASSERT_TRUE(cff) << f;
    CompareCFF(*cff, *data, 0, f.filename().string());
  }
}

TEST(CFFOutlines, NotoSansCJK) {
  const char* path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  auto data = ReadFile(path);
  if (!data) GTEST_SKIP() << "fonts-noto-cjk not installed";
  auto cff = SfntTable(*data, MakeTag("CFF "), 0);
  ASSERT_TRUE(cff);
  TCFFFont font;
  rtl::TBytesStream stream(*cff);
  font.LoadFromStream(stream);
  EXPECT_TRUE(font.FIsCID);
  // With more than one font DICT, the local subroutines depend on the glyph, so the comparison
  // also covers their selection through GetLocalSubrs.
  EXPECT_GT(font.FFDDicts.size(), 1u);
  CompareCFF(*cff, *data, 0, "NotoSansCJK-Regular");
}

TEST(CFFOutlines, CorpusFonts) {
  struct Src {
    const char* epub;
    const char* entry;
  };
  const Src fonts[] = {{"epub/fxl-layout-pre-paginated.epub", "OPS/fonts/STIXTwoText-Regular.otf"},
                       {"epub/fxl-layout-pre-paginated.epub", "OPS/fonts/le-murmure.otf"}};
  bool any = false;
  for (const Src& s : fonts) {
    auto path = CorpusFile(s.epub);
    if (!path) continue;
    auto zip = ReadFile(*path);
    auto otf = zip ? ZipEntry(*zip, s.entry) : std::nullopt;
    // An absent archive is passed over above, but an archive that is there without a readable
    // entry is a failure.
    ASSERT_TRUE(otf) << s.entry;
    auto cff = SfntTable(*otf, MakeTag("CFF "));
    ASSERT_TRUE(cff) << s.entry;
    CompareCFF(*cff, *otf, 0, s.entry);
    any = true;
  }
  // The CIDFontType0C program embedded in a PDF (object 98), bare CFF.
  if (auto pdfPath = CorpusFile("pdf/issue12963.pdf")) {
    auto pdf = ReadFile(*pdfPath);
    ASSERT_TRUE(pdf);
    auto cff = PdfStream(*pdf, 98);
    ASSERT_TRUE(cff && !cff->empty());
    CompareCFF(*cff, *cff, 0, "issue12963.pdf CIDFontType0C");
    any = true;
  }
  if (!any) GTEST_SKIP() << "QV_CORPUS not set or its EPUB and PDF files are absent";
}

// Every glyph of a CFF font encoded as a TrueType glyph, written into a TrueType font with the
// glyf writer and read back by the sfnt reader and by FreeType: the same data and points.
TEST(CFFOutlines, EncodedGlyphsReadBack) {
  auto data = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (!data) GTEST_SKIP() << "fonts-urw-base35 not installed";
  auto cff = SfntTable(*data, MakeTag("CFF "));
  ASSERT_TRUE(cff);
  TCFFFont font;
  rtl::TBytesStream stream(*cff);
  font.LoadFromStream(stream);
  // The encoded glyphs are kept until the end, because both readers are compared with them after
  // the font has been built.
  std::vector<TOTFGlyph> glyphs(size_t(font.FCharStrings.Count()));
  std::vector<Bytes> bodies;
  TOTFGlyphTable writer(nullptr);
  for (int32_t gi = 0; gi < font.FCharStrings.Count(); ++gi) {
    THtCustomPath path(false);
    std::string error;
    // The result is not needed: an accented glyph just goes on with its empty path, and it must
    // keep its place so that the glyph indexes stay aligned.
    Draw(font.FCharStrings.Items[size_t(gi)], true, font.FGlobalSubrs, &font.GetLocalSubrs(gi), path, error);
    ASSERT_TRUE(error.empty()) << gi;
    EncodeGlyphOutline(glyphs[size_t(gi)], path);
    rtl::TBytesStream out;
    writer.WriteGlyph(glyphs[size_t(gi)], out);
    bodies.push_back(out.Bytes());
  }
  Bytes ttf = BuildSfnt(0x00010000, TinyFont(bodies));
  TOTFFont otf;
  otf.LoadFromBytes(ttf);
  ASSERT_NE(otf.Glyf, nullptr);
  ASSERT_EQ(otf.Glyf->Glyphs.size(), glyphs.size());
  TFreeType ft;
  TFace face(ft, ttf, 0);
  ASSERT_NE(face.F, nullptr);
  int checked = 0;
  for (size_t gi = 0; gi < glyphs.size(); ++gi) {
    const TOTFGlyph& want = glyphs[gi];
    const TOTFGlyph& got = otf.Glyf->Glyphs[gi];
    // The glyph data come back as written, plus the padding to four bytes.
    ASSERT_GE(got.Data.size(), want.Data.size()) << gi;
    // Padding adds at most three bytes: a body of 13 bytes comes back as 16.
    ASSERT_LT(got.Data.size(), want.Data.size() + 4) << gi;
    ASSERT_TRUE(std::equal(want.Data.begin(), want.Data.end(), got.Data.begin())) << gi;
    ASSERT_EQ(got.numberOfContours, want.numberOfContours) << gi;
    ASSERT_EQ(std::vector<int16_t>({got.xMin, got.yMin, got.xMax, got.yMax}),
              std::vector<int16_t>({want.xMin, want.yMin, want.xMax, want.yMax}))
        << gi;
    ASSERT_EQ(FT_Load_Glyph(face.F, FT_UInt(gi), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << gi;
    const FT_Outline& o = face.F->glyph->outline;
    ASSERT_EQ(size_t(o.n_points), want.Points.size()) << gi;
    ASSERT_EQ(size_t(o.n_contours), want.EndPoints.size()) << gi;
    for (int c = 0; c < o.n_contours; ++c) ASSERT_EQ(o.contours[c], want.EndPoints[size_t(c)]) << gi;
    // FreeType places a TrueType glyph so that its xMin lies at the side bearing of hmtx (10 in
    // the test font).
    const int32_t shift = 10 - want.xMin;
    // The stored points are differences, so x and y sum them up. With xMin = 25 the shift is -15,
    // and a point at 25 is expected at 10; y is not shifted.
    int32_t x = 0, y = 0;
    for (int k = 0; k < o.n_points; ++k) {
      x += want.Points[size_t(k)].X;
      y += want.Points[size_t(k)].Y;
      ASSERT_EQ(o.points[k].x, x + shift) << gi << " point " << k;
      ASSERT_EQ(o.points[k].y, y) << gi << " point " << k;
      // Bit 0 of a FreeType tag is set for a point on the curve.
      ASSERT_EQ(o.tags[k] & 1, want.Points[size_t(k)].OnCurve) << gi << " point " << k;
    }
    ++checked;
  }
  EXPECT_EQ(checked, font.FCharStrings.Count());
}

// ---- Type 1 programs

TBytes Decrypt(const TBytes& cipher) {
  // r is the running key: its high byte masks the current byte. It then advances from the cipher
  // byte, not from the plain one, so the bytes have to be taken in order from the first.
  uint32_t r = 4330;
  TBytes plain;
  for (uint8_t c : cipher) {
    plain.push_back(uint8_t(c ^ (r >> 8)));
    r = ((c + r) * 52845u + 22719u) & 0xFFFF;
  }
  // The first four decrypted bytes are not part of the charstring and are dropped; input of four
  // bytes or fewer gives an empty result.
  return plain.size() > 4 ? TBytes(plain.begin() + 4, plain.end()) : TBytes();
}

TBytes ItemBytes(const TPSItemRef& item) {
  // A missing item or one that is not a string gives empty bytes instead of being left out, so the
  // subroutines after it keep their numbers.
  if (!item) return {};
  auto* s = dynamic_cast<TPSString*>(item->GetObject());
  return s ? Decrypt(s->Bytes) : TBytes();
}

TEST(CFFOutlines, UrwType1Fonts) {
  auto fonts = FilesIn("/usr/share/fonts/type1/urw-base35", ".t1");
  if (fonts.empty()) GTEST_SKIP() << "fonts-urw-base35 Type 1 programs not installed";
  TFreeType ft;
  for (const auto& f : fonts) {
    const std::string name = f.filename().string();
    auto data = ReadFile(f.string());
    ASSERT_TRUE(data);
    TPSProcessor p(*data);
    // The dictionaries searched below exist only once the font program has been run.
    p.Execute();
    TPSDictionary *fontDict = nullptr, *priv = nullptr, *cs = nullptr;
    for (TPSDictionary* d : p.Dictionaries)
      if (d->ContainsKey(u"CharStrings")) fontDict = d;
    ASSERT_NE(fontDict, nullptr) << name;
    cs = dynamic_cast<TPSDictionary*>(fontDict->Get(u"CharStrings")->GetObject());
    priv = dynamic_cast<TPSDictionary*>(fontDict->Get(u"Private")->GetObject());
    ASSERT_TRUE(cs && priv) << name;
    TCFFIndex subrs, none;
    if (TPSItemRef s = priv->Get(u"Subrs"))
      if (auto* a = dynamic_cast<TPSArray*>(s->GetObject()))
        for (const TPSItemRef& it : a->Items) subrs.Items.push_back(ItemBytes(it));
    TFace face(ft, *data, 0);
    ASSERT_NE(face.F, nullptr) << name;
    TResult r;
    // GetNext moves this cursor forward itself and returns null after the last entry.
    int32_t pos = 0;
    while (TObject* e = cs->GetNext(pos)) {
      auto* entry = static_cast<TPSDictionaryItem*>(e);
      ++r.Glyphs;
      THtCustomPath path(false);
      std::string error;
      if (!Draw(ItemBytes(entry->Item), false, none, &subrs, path, error)) {
        ++r.Accented;
        continue;
      }
      std::string glyphName(entry->Name.begin(), entry->Name.end());
      // The dictionary's order need not be FreeType's glyph order, so glyphs are matched by name.
      // FreeType answers 0 both for an unknown name and for .notdef, which is why 0 is accepted
      // below for .notdef alone.
      FT_UInt gi = FT_Get_Name_Index(face.F, glyphName.c_str());
      TOutline want;
      if (!error.empty() || (gi == 0 && glyphName != ".notdef") || !face.Outline(gi, want)) {
        r.Failures.push_back(glyphName + ": " + (error.empty() ? "FreeType failed" : error));
        continue;
      }
      std::string diff = Compare(FromPath(path), want);
      if (!diff.empty()) r.Failures.push_back(glyphName + ": " + diff);
      if (!CheckEncoding(path)) r.Failures.push_back(glyphName + ": encoding differs");
      ++r.Compared;
    }
    Report(r, name);
  }
}

}  // namespace
