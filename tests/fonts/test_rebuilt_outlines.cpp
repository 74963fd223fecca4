// Fonts rebuilt as TrueType from CFF and Type 1 programs, read by FreeType beside the program
// they came from: every on-curve point of the source's outline within one unit of an on-curve
// point of the rebuilt one, in order; the curves between them within 0.5 % of the em, both
// ways; every character of the source's map on the glyph of the same name; the WOFF copy the
// same as the sfnt. Sources: the URW Type 1 programs, OpenType fonts with CFF outlines
// (converted while they load) and the Type 1 and CFF programs the corpus's PDF files embed,
// taken out with qpdf.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "canvas/cmap.h"
#include "font_test_support.h"
#include "fonts/cff_font.h"
#include "fonts/font_rebuilder.h"
#include "fonts/opentype_font.h"
#include "rtl/stream.h"

using namespace qv;
using fonttest::Bytes;

namespace {

// ---- outlines as FreeType draws them

struct TVec {
  double X = 0, Y = 0;
};
struct TSeg {
  int Degree = 1;  // 1 line, 2 quadratic, 3 cubic
  TVec C[3];       // control points, then the end point at C[Degree - 1]
  const TVec& End() const { return C[Degree - 1]; }
};
struct TContour {
  TVec Start;
  std::vector<TSeg> Segs;
};
using TOutline = std::vector<TContour>;

TVec At(const TVec& S, const TSeg& G, double t) {
  const double u = 1 - t;
  double w[4];
  switch (G.Degree) {
    case 1: w[0] = u, w[1] = t; break;
    case 2: w[0] = u * u, w[1] = 2 * u * t, w[2] = t * t; break;
    default: w[0] = u * u * u, w[1] = 3 * u * u * t, w[2] = 3 * u * t * t, w[3] = t * t * t; break;
  }
  TVec r{w[0] * S.X, w[0] * S.Y};
  for (int k = 0; k < G.Degree; ++k) r.X += w[k + 1] * G.C[k].X, r.Y += w[k + 1] * G.C[k].Y;
  return r;
}

TVec V(const FT_Vector* p) { return TVec{double(p->x) / 64.0, double(p->y) / 64.0}; }

struct TBuilder {
  TOutline Out;
  TVec Pen;
  void Add(int Degree, std::initializer_list<TVec> Pts) {
    TSeg s;
    s.Degree = Degree;
    std::copy(Pts.begin(), Pts.end(), s.C);
    // Segments of no length are not part of the shape.
    bool same = true;
    for (int k = 0; k < Degree; ++k) same = same && s.C[k].X == Pen.X && s.C[k].Y == Pen.Y;
    if (!same) Out.back().Segs.push_back(s);
    Pen = s.End();
  }
};

// The outline of glyph G at one pixel per font unit (the size TFace sets) without hinting, in
// font units. (Unscaled, FreeType draws a CFF program's shallow flex curves flat.)
bool LoadOutline(FT_Face F, FT_UInt G, TOutline& Out) {
  if (FT_Load_Glyph(F, G, FT_LOAD_NO_HINTING)) return false;
  TBuilder b;
  FT_Outline_Funcs f{};
  f.move_to = [](const FT_Vector* to, void* u) {
    auto* b = static_cast<TBuilder*>(u);
    b->Out.push_back(TContour{V(to), {}});
    b->Pen = V(to);
    return 0;
  };
  f.line_to = [](const FT_Vector* to, void* u) {
    static_cast<TBuilder*>(u)->Add(1, {V(to)});
    return 0;
  };
  f.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    static_cast<TBuilder*>(u)->Add(2, {V(c), V(to)});
    return 0;
  };
  f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<TBuilder*>(u)->Add(3, {V(c1), V(c2), V(to)});
    return 0;
  };
  if (FT_Outline_Decompose(&F->glyph->outline, &f, &b)) return false;
  // Contours that draw nothing are dropped; a line that goes on straight where another ends is
  // one line with it.
  std::erase_if(b.Out, [](const TContour& c) { return c.Segs.empty(); });
  for (TContour& c : b.Out) {
    std::vector<TSeg> merged;
    for (const TSeg& g : c.Segs) {
      if (g.Degree == 1 && !merged.empty() && merged.back().Degree == 1) {
        const TVec a = merged.size() >= 2 ? merged[merged.size() - 2].End() : c.Start, m = merged.back().End();
        const double dx = g.End().X - a.X, dy = g.End().Y - a.Y, len = std::hypot(dx, dy);
        const double t = len > 0 ? ((m.X - a.X) * dx + (m.Y - a.Y) * dy) / (len * len) : -1;
        if (t > 0 && t < 1 && std::fabs((m.X - a.X) * dy - (m.Y - a.Y) * dx) / len <= 1e-3) {
          merged.back() = g;
          continue;
        }
      }
      merged.push_back(g);
    }
    c.Segs = std::move(merged);
  }
  Out = std::move(b.Out);
  return true;
}

// Points along segments First..Last of a contour (indexes of segments), Steps per segment.
std::vector<TVec> Sample(const TContour& C, size_t First, size_t Last, int Steps) {
  std::vector<TVec> r;
  for (size_t i = First; i <= Last && i < C.Segs.size(); ++i) {
    const TVec& s = i ? C.Segs[i - 1].End() : C.Start;
    const int n = C.Segs[i].Degree == 1 ? 1 : Steps;
    for (int k = (r.empty() ? 0 : 1); k <= n; ++k) r.push_back(At(s, C.Segs[i], double(k) / n));
  }
  return r;
}

double DistanceToPolyline(const TVec& P, const std::vector<TVec>& L) {
  if (L.size() == 1) return std::hypot(P.X - L[0].X, P.Y - L[0].Y);
  double best = 1e300;
  for (size_t i = 0; i + 1 < L.size(); ++i) {
    const double dx = L[i + 1].X - L[i].X, dy = L[i + 1].Y - L[i].Y, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((P.X - L[i].X) * dx + (P.Y - L[i].Y) * dy) / len, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(P.X - (L[i].X + t * dx), P.Y - (L[i].Y + t * dy)));
  }
  return best;
}

bool Within(const TVec& a, const TVec& b, double Tol) {
  return std::fabs(a.X - b.X) <= Tol && std::fabs(a.Y - b.Y) <= Tol;
}

struct TDeviation {
  double Curve = 0;   // the largest distance between the curves
  std::string Fault;  // empty when the outlines agree
};

// Source's on-curve points are found, in order, among Ours's within one unit; between two of
// them the source's segment and the run of Ours's segments stay within CurveTol of each other.
TDeviation Compare(const TOutline& Source, const TOutline& Ours, double CurveTol) {
  TDeviation d;
  if (Source.size() != Ours.size()) {
    d.Fault = "contours " + std::to_string(Source.size()) + " vs " + std::to_string(Ours.size());
    return d;
  }
  for (size_t c = 0; c < Source.size() && d.Fault.empty(); ++c) {
    const TContour &s = Source[c], &o = Ours[c];
    const std::string at = "contour " + std::to_string(c);
    if (!Within(s.Start, o.Start, 1.0 + 1e-9)) {
      std::ostringstream m;
      m << at << " starts at " << o.Start.X << "," << o.Start.Y << ", not " << s.Start.X << "," << s.Start.Y;
      d.Fault = m.str();
      break;
    }
    size_t j = 0;  // the segments of Ours up to j - 1 are matched
    for (size_t i = 0; i < s.Segs.size(); ++i) {
      size_t k = j;
      while (k < o.Segs.size() && !Within(o.Segs[k].End(), s.Segs[i].End(), 1.0 + 1e-9)) ++k;
      if (k == o.Segs.size()) {
        std::ostringstream m;
        m << at << " on-curve point " << s.Segs[i].End().X << "," << s.Segs[i].End().Y << " missing";
        d.Fault = m.str();
        break;
      }
      if (i + 1 == s.Segs.size()) k = o.Segs.size() - 1;  // the rest closes the contour
      const std::vector<TVec> ps = Sample(s, i, i, 32), po = Sample(o, j, k, 16);
      // The run may start at the previous matched point: it lies within a unit of it.
      std::vector<TVec> run = po;
      run.insert(run.begin(), j ? o.Segs[j - 1].End() : o.Start);
      std::vector<TVec> src = ps;
      src.insert(src.begin(), i ? s.Segs[i - 1].End() : s.Start);
      for (const TVec& p : ps) d.Curve = std::max(d.Curve, DistanceToPolyline(p, run));
      for (const TVec& p : po) d.Curve = std::max(d.Curve, DistanceToPolyline(p, src));
      j = k + 1;
    }
  }
  if (d.Fault.empty() && d.Curve > CurveTol) {
    std::ostringstream m;
    m << "curves " << d.Curve << " apart";
    d.Fault = m.str();
  }
  return d;
}

// ---- FreeType

struct TFreeType {
  FT_Library Lib = nullptr;
  TFreeType() { FT_Init_FreeType(&Lib); }
  ~TFreeType() { FT_Done_FreeType(Lib); }
};
struct TFace {
  FT_Face F = nullptr;
  TFace(TFreeType& ft, const Bytes& b, int index = 0) {
    if (FT_New_Memory_Face(ft.Lib, b.data(), FT_Long(b.size()), index, &F)) F = nullptr;
    if (F && FT_Set_Char_Size(F, 0, FT_F26Dot6(F->units_per_EM) * 64, 72, 72)) {
      FT_Done_Face(F);
      F = nullptr;
    }
  }
  // The points and tags of glyph G's outline, as loaded last.
  std::vector<long> Points() const {
    const FT_Outline& o = F->glyph->outline;
    std::vector<long> v = {o.n_points, o.n_contours};
    for (int i = 0; i < o.n_points; ++i) v.insert(v.end(), {long(o.points[i].x), long(o.points[i].y), o.tags[i] & 3});
    for (int i = 0; i < o.n_contours; ++i) v.push_back(o.contours[i]);
    return v;
  }
  ~TFace() {
    if (F) FT_Done_Face(F);
  }
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;
};

std::string GlyphName(FT_Face F, FT_UInt G) {
  char n[256] = {};
  if (!FT_HAS_GLYPH_NAMES(F) || FT_Get_Glyph_Name(F, G, n, sizeof n)) return "";
  return n;
}

// ---- the comparison of one rebuilt font with its source

struct TRebuilt {
  Bytes Sfnt, Woff;
  // Our glyph index -> the source's (FreeType's) glyph index; -1 where there is none.
  std::vector<long> SourceGlyph;
  // Our glyph index -> its name, for the character check; empty when glyphs go by index.
  std::vector<std::string> Names;
  // The characters the rebuilt map was given; empty when the font keeps its own map.
  std::set<FT_ULong> Given;
};

struct TTally {
  int Glyphs = 0, Chars = 0, Fonts = 0;
  double Worst = 0;
  std::vector<std::string> Failures;
};

void CheckRebuilt(TFreeType& ft, const Bytes& Source, int Index, const TRebuilt& R, const std::string& Name,
                  TTally& T, size_t Step = 1) {
  TFace src(ft, Source, Index), ours(ft, R.Sfnt), woff(ft, R.Woff);
  if (!src.F || !ours.F || !woff.F) {
    T.Failures.push_back(Name + ": FreeType does not open " +
                         (!src.F ? "the source" : !ours.F ? "the sfnt" : "the WOFF"));
    return;
  }
  ++T.Fonts;
  const double em = src.F->units_per_EM;
  if (ours.F->units_per_EM != src.F->units_per_EM) T.Failures.push_back(Name + ": units per em");
  if (woff.F->num_glyphs != ours.F->num_glyphs) T.Failures.push_back(Name + ": WOFF glyph count");
  size_t faults = 0;
  auto fail = [&](const std::string& m) {
    if (++faults <= 3) T.Failures.push_back(Name + " " + m);
  };
  for (size_t g = 0; g < R.SourceGlyph.size() && long(g) < ours.F->num_glyphs; g += (g == 0 ? 1 : Step)) {
    if (R.SourceGlyph[g] < 0) continue;
    TOutline want, got, fromWoff;
    if (!LoadOutline(src.F, FT_UInt(R.SourceGlyph[g]), want)) continue;  // FreeType cannot draw it
    ++T.Glyphs;
    if (!LoadOutline(woff.F, FT_UInt(g), fromWoff) || !LoadOutline(ours.F, FT_UInt(g), got)) {
      fail("glyph " + std::to_string(g) + ": not loaded");
      continue;
    }
    const std::vector<long> sfntPoints = ours.Points();
    FT_Load_Glyph(woff.F, FT_UInt(g), FT_LOAD_NO_HINTING);
    if (woff.Points() != sfntPoints) fail("glyph " + std::to_string(g) + ": the WOFF copy differs");
    TDeviation d = Compare(want, got, 0.005 * em);
    T.Worst = std::max(T.Worst, d.Curve / em);
    if (!d.Fault.empty())
      fail("glyph " + std::to_string(g) + (g < R.Names.size() ? " " + R.Names[g] : std::string()) + ": " + d.Fault);
  }
  // Characters: each character of FreeType's map of the source lands on the same glyph (by
  // name where the glyphs have names, else by index).
  FT_UInt gi = 0;
  if (src.F->charmap && src.F->charmap->encoding == FT_ENCODING_UNICODE) {
    for (FT_ULong ch = FT_Get_First_Char(src.F, &gi); gi != 0; ch = FT_Get_Next_Char(src.F, ch, &gi)) {
      if (ch > 0xFFFF) continue;
      // FreeType gives a program's space and hyphen also the no-break space and soft hyphen.
      const std::string srcName = GlyphName(src.F, gi);
      if ((ch == 0xA0 && srcName == "space") || (ch == 0xAD && srcName == "hyphen")) continue;
      if (!R.Given.empty() && !R.Given.count(ch)) continue;
      ++T.Chars;
      const FT_UInt mine = FT_Get_Char_Index(ours.F, ch);
      const bool same = R.Names.empty() ? long(mine) < long(R.SourceGlyph.size()) && R.SourceGlyph[mine] == long(gi)
                                        : mine < R.Names.size() && R.Names[mine] == srcName;
      if (!same) {
        std::ostringstream m;
        m << "U+" << std::hex << ch << " on glyph " << std::dec << mine << ", source glyph " << gi << " " << srcName;
        fail(m.str());
      }
    }
  }
}

void Report(const TTally& T, const std::string& What) {
  std::string first;
  for (size_t i = 0; i < T.Failures.size() && i < 12; ++i) first += "\n  " + T.Failures[i];
  EXPECT_TRUE(T.Failures.empty()) << What << ":" << first;
  EXPECT_GT(T.Glyphs, 0) << What;
  std::printf("%s: %d fonts, %d glyphs, %d characters, curves at most %.3f %% of the em apart\n", What.c_str(),
              T.Fonts, T.Glyphs, T.Chars, 100 * T.Worst);
}

Bytes Save(TOTFFont& Font, bool Woff) {
  rtl::TBytesStream out;
  if (Woff)
    Font.SaveToWOFF(out);
  else
    Font.SaveToStream(out);
  return out.Bytes();
}

// A CFF or Type 1 program rebuilt as a document's font: the character map from the glyph
// records' Unicode values, as the document's encoding gives it.
TRebuilt FromProgram(TCFFFont& CFF, FT_Face Source) {
  THtCMap map;
  for (size_t i = 1; i < CFF.FGlyphs.size(); ++i)
    if (CFF.FGlyphs[i].Unicode && !CFF.FIsCID)
      map.AddRec(CFF.FGlyphs[i].Unicode, CFF.FGlyphs[i].Unicode, int32_t(i), u"", u"");
  map.Sort();
  TRebuilt r;
  for (size_t i = 1; i < CFF.FGlyphs.size(); ++i)
    if (CFF.FGlyphs[i].Unicode && !CFF.FIsCID) r.Given.insert(CFF.FGlyphs[i].Unicode);
  CFF.FCMapEntries = &map;
  TOTFFont font;
  BuildFromCFF(font, CFF);
  CFF.FCMapEntries = nullptr;
  r.Sfnt = Save(font, false);
  r.Woff = Save(font, true);
  const bool byName = Source && FT_HAS_GLYPH_NAMES(Source) && !CFF.FIsCID;
  for (size_t i = 0; i < CFF.FGlyphs.size(); ++i) {
    const std::string name = rtl::UTF16ToUTF8(CFF.FGlyphs[i].Name);
    long g = long(i);
    if (byName) {
      g = name == ".notdef" ? 0 : long(FT_Get_Name_Index(Source, name.c_str()));
      if (g == 0 && name != ".notdef") g = -1;
      r.Names.push_back(name);
    }
    r.SourceGlyph.push_back(g);
  }
  return r;
}

TRebuilt FromType1(TFreeType& ft, const Bytes& Program) {
  TCFFFont cff;
  rtl::TBytesStream s(Program);
  cff.LoadType1(s);
  TFace src(ft, Program);
  return FromProgram(cff, src.F);
}

TRebuilt FromBareCFF(TFreeType& ft, const Bytes& Program) {
  TCFFFont cff;
  rtl::TBytesStream s(Program);
  cff.LoadFromStream(s);
  TFace src(ft, Program);
  return FromProgram(cff, src.F);
}

// An OpenType font with CFF outlines, converted while it loads: the glyphs keep their indexes.
TRebuilt FromOpenType(const Bytes& File, int Index) {
  TOTFFont font;
  font.CollectionIndex = Index;
  font.LoadFromBytes(File);
  TRebuilt r;
  r.Sfnt = Save(font, false);
  r.Woff = Save(font, true);
  for (long i = 0; i < long(font.GlyphCount()); ++i) r.SourceGlyph.push_back(i);
  return r;
}

std::vector<std::filesystem::path> FilesIn(const char* Dir, const char* Ext) {
  std::vector<std::filesystem::path> r;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(Dir, ec))
    if (e.path().extension() == Ext) r.push_back(e.path());
  std::sort(r.begin(), r.end());
  return r;
}

TEST(RebuiltOutlines, UrwType1Programs) {
  auto fonts = FilesIn("/usr/share/fonts/type1/urw-base35", ".t1");
  if (fonts.empty()) GTEST_SKIP() << "fonts-urw-base35 Type 1 programs not installed";
  TFreeType ft;
  TTally t;
  for (const auto& f : fonts) {
    auto data = fonttest::ReadFile(f.string());
    ASSERT_TRUE(data) << f;
    CheckRebuilt(ft, *data, 0, FromType1(ft, *data), f.filename().string(), t);
  }
  Report(t, "URW Type 1");
}

TEST(RebuiltOutlines, OpenTypeFontsWithCFFOutlines) {
  TFreeType ft;
  TTally t;
  for (const auto& f : FilesIn("/usr/share/fonts/opentype/urw-base35", ".otf")) {
    auto data = fonttest::ReadFile(f.string());
    ASSERT_TRUE(data) << f;
    CheckRebuilt(ft, *data, 0, FromOpenType(*data, 0), f.filename().string(), t);
  }
  // A CID-keyed collection font of 65535 glyphs: every thirteenth glyph.
  if (auto cjk = fonttest::ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"))
    CheckRebuilt(ft, *cjk, 0, FromOpenType(*cjk, 0), "NotoSansCJK-Regular", t, 13);
  if (auto epub = fonttest::CorpusFile("epub/fxl-layout-pre-paginated.epub")) {
    auto zip = fonttest::ReadFile(*epub);
    ASSERT_TRUE(zip);
    for (const char* entry : {"OPS/fonts/STIXTwoText-Regular.otf", "OPS/fonts/le-murmure.otf"}) {
      auto otf = fonttest::ZipEntry(*zip, entry);
      ASSERT_TRUE(otf) << entry;
      CheckRebuilt(ft, *otf, 0, FromOpenType(*otf, 0), entry, t);
    }
  }
  if (t.Fonts == 0) GTEST_SKIP() << "no OpenType font with CFF outlines installed";
  Report(t, "OpenType CFF");
}

// ---- the programs a PDF file embeds, through qpdf

std::string Shell(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Quote(const std::string& S) {
  std::string r = "'";
  for (char c : S) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

struct TEmbedded {
  std::string Key;      // FontFile or FontFile3
  std::string Subtype;  // of a FontFile3 stream
  int Object = 0;
};

// The font programs of the file's font descriptors, from qpdf's JSON form of its objects:
// "/FontFile": "N 0 R" (or FontFile3), and a FontFile3 stream's "/Subtype": "/Type1C".
std::vector<TEmbedded> EmbeddedPrograms(const std::string& Pdf) {
  const std::string json = Shell("qpdf --json=2 --json-key=qpdf " + Quote(Pdf) + " 2>/dev/null");
  std::vector<TEmbedded> r;
  for (size_t p = json.find("\"/FontFile"); p != std::string::npos; p = json.find("\"/FontFile", p + 1)) {
    const size_t keyEnd = json.find('"', p + 1);
    if (keyEnd == std::string::npos) break;
    TEmbedded e;
    e.Key = json.substr(p + 2, keyEnd - p - 2);
    if (e.Key != "FontFile" && e.Key != "FontFile3") continue;
    const size_t value = json.find('"', keyEnd + 1);
    if (value == std::string::npos) break;
    e.Object = std::atoi(json.c_str() + value + 1);
    if (e.Key == "FontFile3") {
      const std::string head = "\"obj:" + std::to_string(e.Object) + " 0 R\"";
      const size_t at = json.find(head);
      const size_t next = at == std::string::npos ? at : json.find("\"obj:", at + head.size());
      const size_t sub = at == std::string::npos ? at : json.find("\"/Subtype\": \"/", at);
      if (sub != std::string::npos && sub < next) {
        const size_t v = sub + 14, end = json.find('"', v);
        if (end != std::string::npos) e.Subtype = json.substr(v, end - v);
      }
    }
    r.push_back(e);
  }
  return r;
}

TEST(RebuiltOutlines, CorpusPdfPrograms) {
  auto dir = fonttest::CorpusFile("pdf");
  if (!dir) GTEST_SKIP() << "QV_CORPUS not set: the PDF files' font programs are not checked";
  if (Shell("qpdf --version 2>/dev/null").empty()) GTEST_SKIP() << "qpdf not installed";
  TFreeType ft;
  TTally t;
  int type1 = 0, cff = 0, standardEncoding = 0;
  for (const auto& f : FilesIn(dir->c_str(), ".pdf")) {
    for (const TEmbedded& e : EmbeddedPrograms(f.string())) {
      const std::string name = f.filename().string() + " object " + std::to_string(e.Object);
      const std::string data =
          Shell("qpdf --show-object=" + std::to_string(e.Object) + " --filtered-stream-data " + Quote(f.string()) +
              " 2>/dev/null");
      ASSERT_FALSE(data.empty()) << name;
      const Bytes program(data.begin(), data.end());
      if (e.Key == "FontFile") {
        ++type1;
        if (data.find("/Encoding StandardEncoding") != std::string::npos) ++standardEncoding;
        CheckRebuilt(ft, program, 0, FromType1(ft, program), name, t);
      } else if (e.Subtype == "Type1C" || e.Subtype == "CIDFontType0C") {
        ++cff;
        CheckRebuilt(ft, program, 0, FromBareCFF(ft, program), name, t);
      } else if (e.Subtype == "OpenType") {
        ++cff;
        CheckRebuilt(ft, program, 0, FromOpenType(program, 0), name, t);
      }
    }
  }
  std::printf("%d Type 1 programs (%d of StandardEncoding), %d CFF programs\n", type1, standardEncoding, cff);
  if (type1 + cff == 0) GTEST_SKIP() << "the corpus's PDF files embed no Type 1 or CFF program";
  Report(t, "corpus PDF programs");
}

}  // namespace
