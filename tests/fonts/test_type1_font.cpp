// Type 1 programs loaded into the CFF model: a small program built here (eexec-encrypted by
// the test) for the encoding, Subrs, lenIV and FontInfo rules, and the URW Type 1 fonts
// against FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

#include "font_test_support.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/opentype_tables.h"
#include "fonts/type1_font.h"
#include "foundation/zip_stream.h"

using namespace qv;

namespace {

// Builds a small Type 1 program in memory, loads it with TCFFFont::LoadType1 and checks the glyph
// order, codes, subroutines, matrix and outlines that result. TProgram holds the variable parts of
// the program; its Build encrypts the charstrings one by one and then encrypts the private part
// that contains them. The last two tests load real programs, from installed fonts and from streams
// inflated out of a PDF, and compare their outlines with FreeType's.
std::string Encrypt(const std::string& plain, uint32_t key, size_t lead) {
  // The lead bytes are encrypted with the rest, so they change the key for what follows; a reader
  // decrypts them too and then drops them.
  std::string in = std::string(lead, '\0') + plain, out;
  uint32_t r = key;
  for (unsigned char p : in) {
    uint8_t c = uint8_t(p ^ (r >> 8));
    out += char(c);
    // The next key depends on the encrypted byte, which a reader also has, so both sides step
    // through the same keys. The mask keeps the key to 16 bits.
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return out;
}

// Writes a charstring number in one, two or five bytes. 100 becomes the byte 239; 600 becomes 248
// and 236, since 600 - 108 = 492 = 1 * 256 + 236. Values below -107 take the five-byte form, with
// the high byte first after 255.
std::string Num(int v) {
  if (v >= -107 && v <= 107) return std::string(1, char(v + 139));
  if (v >= 108 && v <= 1131) return {char((v - 108) / 256 + 247), char((v - 108) % 256)};
  return {char(255), char(uint32_t(v) >> 24), char(uint32_t(v) >> 16), char(uint32_t(v) >> 8), char(v)};
}

// A square glyph of width w and side s: hsbw, rmoveto, three rlineto, closepath, endchar.
std::string Square(int w, int s) {
  // The moves are relative, so the square runs from (10, 10) to (10 + s, 10 + s). Only three sides
  // are drawn; closepath supplies the fourth.
  return Num(0) + Num(w) + "\x0D" + Num(10) + Num(10) + "\x15" + Num(s) + Num(0) + "\x05" + Num(0) + Num(s) +
         "\x05" + Num(-s) + Num(0) + "\x05" + "\x09" + "\x0E";
}

struct TProgram {
  // Sets all 256 codes to .notdef, then names three of them. Codes 97 and 98 both name a, which
  // tests a duplicate, and the glyph b is left without a code.
  std::string Encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                         "dup 65 /A put\ndup 97 /a put\ndup 98 /a put\nreadonly def\n";
  std::string Matrix = "[0.001 0 0 0.001 0 0]";
  // The number of lead bytes in each charstring; a negative value stores charstrings unencrypted.
  int LenIV = 4;
  // While this is false the program has no /lenIV entry, so LenIV has to stay at 4, the format's
  // default.
  bool WriteLenIV = false;
  // The array is declared with ten entries but only the first eight are written, so the reader has
  // to cope with the gap at the end.
  int Subrs = 10, DefinedSubrs = 8;

  std::string Charstring(const std::string& plain) const {
    return LenIV < 0 ? plain : Encrypt(plain, 4330, size_t(LenIV));
  }
  std::string Entry(const std::string& head, const std::string& plain, const char* tail) const {
    // The length written is that of the stored bytes, lead included: the .notdef charstring has 5
    // bytes and is announced as 9 with the default lead. One space separates RD from the binary
    // data.
    std::string c = Charstring(plain);
    return head + std::to_string(c.size()) + " RD " + c + " " + tail + "\n";
  }
  TBytes Build() const {
    std::string clear =
        "%!PS-AdobeFont-1.0: Test 001\n11 dict begin\n/FontInfo 3 dict dup begin\n/ItalicAngle -12.5 def\n"
        "/UnderlinePosition -75.5 def\nend readonly def\n/FontName /Test def\n" +
        Encoding + "/FontMatrix " + Matrix + " readonly def\ncurrentdict end\ncurrentfile eexec\n";
    // Defines the RD, ND and NP names that the entries below use.
    std::string priv =
        "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
        "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n";
    if (WriteLenIV) priv += "/lenIV " + std::to_string(LenIV) + " def\n";
    priv += "/Subrs " + std::to_string(Subrs) + " array\n";
    // Subroutine i pushes the number i and returns, so its content shows which index it was loaded
    // under.
    for (int i = 0; i < DefinedSubrs; ++i)
      priv += Entry("dup " + std::to_string(i) + " ", Num(i) + "\x0B", "NP");
    priv += "ND\n2 index /CharStrings 6 dict dup begin\n";
    priv += Entry("/.notdef ", Num(0) + Num(500) + "\x0D\x0E", "ND");
    priv += Entry("/A ", Square(600, 100), "ND");
    priv += Entry("/a ", Square(500, 50), "ND");
    priv += Entry("/b ", Square(520, 60), "ND");
    priv += Entry("/Aring ", Square(610, 70), "ND");
    // An empty charstring: with encryption on, only its lead bytes are stored.
    priv += Entry("/x ", "", "ND");
    priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
    // The four lead bytes of the private part belong to eexec and do not follow LenIV. The zeros
    // and cleartomark form the usual trailer after the encrypted part.
    std::string all = clear + Encrypt(priv, 55665, 4) + "\n" + std::string(512, '0') + "\ncleartomark\n";
    return TBytes(all.begin(), all.end());
  }
};

std::unique_ptr<TCFFFont> Load(const TBytes& data) {
  auto font = std::make_unique<TCFFFont>();
  TBytesStream s(data);
  font->LoadType1(s);
  return font;
}

std::string Names(const TCFFFont& f) {
  std::string out;
  for (const TCFFGlyphRec& g : f.FGlyphs)
    out += std::string(g.Name.begin(), g.Name.end()) + ":" + std::to_string(g.Code) + " ";
  return out;
}

}  // namespace

TEST(Type1Font, DecryptCharstring) {
  std::string plain = "\x8B\x8B\x0D\x0E";
  std::string c = Encrypt(plain, 4330, 4);
  // Without a second argument, four lead bytes are dropped.
  EXPECT_EQ(DecryptCharstring(TBytes(c.begin(), c.end())), TBytes(plain.begin(), plain.end()));
  std::string c0 = Encrypt(plain, 4330, 0);
  EXPECT_EQ(DecryptCharstring(TBytes(c0.begin(), c0.end()), 0), TBytes(plain.begin(), plain.end()));
  // A negative lead means the data is not encrypted and comes back unchanged.
  EXPECT_EQ(DecryptCharstring(TBytes(c0.begin(), c0.end()), -1), TBytes(c0.begin(), c0.end()));
  // Three bytes are fewer than the four to drop, so the result is empty.
  EXPECT_TRUE(DecryptCharstring(TBytes{1, 2, 3}).empty());
  EXPECT_TRUE(DecryptCharstring(TBytes()).empty());
}

TEST(Type1Font, EncodedGlyphsInCodeOrderThenTheRest) {
  TProgram p;
  auto f = Load(p.Build());
  // .notdef (code 0), A (65), a (97; 98 names it again), then the charstrings no code names:
  // b and x with their standard codes 98 and 120, Aring (not in the standard encoding) with 0.
  ASSERT_EQ(f->FGlyphs.size(), 6u) << Names(*f);
  // The first 20 characters cover exactly the three encoded glyphs. The order of the others is
  // left open, and the loop below checks them by name.
  EXPECT_EQ(Names(*f).substr(0, 20), ".notdef:0 A:65 a:97 ");
  EXPECT_EQ(f->FGlyphs[1].Unicode, 0x41);
  EXPECT_EQ(f->FGlyphs[2].Unicode, 0x61);
  EXPECT_EQ(f->FCharStrings.Count(), 6);
  for (size_t i = 3; i < 6; ++i) {
    const TCFFGlyphRec& g = f->FGlyphs[i];
    uint16_t want = g.Name == u"b" ? 98 : g.Name == u"x" ? 120 : 0;
    EXPECT_EQ(g.Code, want) << Names(*f);
  }
  EXPECT_EQ(f->IndexOfGlyph(u"A"), 1);
  EXPECT_FALSE(f->FIsCFF);
  // The program gives -12.5 and -75.5; these halves go to the even neighbours, -12 and -76.
  EXPECT_EQ(f->FItalicAngle, -12);
  EXPECT_EQ(f->FUnderlinePosition, -76);
  // The program has no /UnderlineThickness, so this is the default.
  EXPECT_EQ(f->FUnderlineThickness, 50);
  EXPECT_FLOAT_EQ(f->FFontMatrix.Data[0], 0.001f);
  EXPECT_FLOAT_EQ(f->FFontMatrix.Data[2], 0.0f);
  // Ten subroutines, the last two empty; the first four bytes of each are gone.
  ASSERT_EQ(f->FLocalSubrs.size(), 1u);
  ASSERT_EQ(f->FLocalSubrs[0].Count(), 10);
  EXPECT_EQ(f->FLocalSubrs[0].Items[3], (TBytes{uint8_t(3 + 139), 0x0B}));
  EXPECT_TRUE(f->FLocalSubrs[0].Items[8].empty());
  EXPECT_TRUE(f->FLocalSubrs[0].Items[9].empty());

  // A glyph draws through the Type 1 interpreter.
  int32_t a = f->IndexOfGlyph(u"a");
  ASSERT_GE(a, 0);
  THtCustomPath path(false);
  TCharstringState s;
  s.Path = &path;
  s.IsType2 = false;
  s.Font = f.get();
  // The state points into the font's own arrays, so the font has to outlive the run.
  s.LocalSubrs = &f->FLocalSubrs[0];
  s.GlobalSubrs = &f->FGlobalSubrs;
  RunCharstring(s, f->FCharStrings.Items[size_t(a)]);
  // The square of a starts at x = 10 and has side 50, so its lines reach 60.
  float maxX = 0;
  for (int32_t i = 0; i < path.Count(); ++i)
    if (path.Recs(i).Kind == prLineTo) maxX = std::max(maxX, path.Recs(i).Point.X);
  EXPECT_FLOAT_EQ(maxX, 60.0f);
}

TEST(Type1Font, StandardEncodingLoadsEveryCharstring) {
  TProgram p;
  p.Encoding = "/Encoding StandardEncoding def\n";
  auto f = Load(p.Build());
  // A program that uses StandardEncoding is recorded under this name; the PDF test below counts
  // such programs by it.
  EXPECT_EQ(f->FEncodingName, u"WinAnsiEncoding");
  ASSERT_EQ(f->FGlyphs.size(), 6u) << Names(*f);
  EXPECT_EQ(f->FGlyphs[0].Name, u".notdef");
  int32_t A = f->IndexOfGlyph(u"A");
  // Index 0 belongs to .notdef, so a found A has to be above it.
  ASSERT_GT(A, 0);
  EXPECT_EQ(f->FGlyphs[size_t(A)].Code, 65);
  EXPECT_EQ(f->FGlyphs[size_t(f->IndexOfGlyph(u"a"))].Code, 97);
}

TEST(Type1Font, LenIVOfThePrivateDictionary) {
  // The cases are no encryption, encryption without lead bytes, the default lead and a longer one.
  // The loaded charstring has to be the same plain bytes in each.
  for (int lenIV : {-1, 0, 4, 6}) {
    TProgram p;
    p.LenIV = lenIV;
    p.WriteLenIV = true;
    auto f = Load(p.Build());
    int32_t A = f->IndexOfGlyph(u"A");
    ASSERT_GT(A, 0) << lenIV;
    std::string want = Square(600, 100);
    EXPECT_EQ(f->FCharStrings.Items[size_t(A)], TBytes(want.begin(), want.end())) << lenIV;
  }
}

TEST(Type1Font, FontMatrixOfTheProgram) {
  struct Case {
    const char* Matrix;
    float A, C, D;
  };
  for (Case c : {Case{"[0.001 0 0.000167 0.001 0 0]", 0.001f, 0.000167f, 0.001f},
                 Case{"[0.0005 0 0 0.0005 0 0]", 0.0005f, 0, 0.0005f},
                 Case{"[0 0 0 0 0 0]", 0.001f, 0, 0.001f},  // not invertible: the default stays
                 Case{"[1 2 3]", 0.001f, 0, 0.001f}}) {
    TProgram p;
    p.Matrix = c.Matrix;
    auto f = Load(p.Build());
    EXPECT_FLOAT_EQ(f->FFontMatrix.Data[0], c.A) << c.Matrix;
    EXPECT_FLOAT_EQ(f->FFontMatrix.Data[2], c.C) << c.Matrix;
    EXPECT_FLOAT_EQ(f->FFontMatrix.Data[3], c.D) << c.Matrix;
    // A matrix that is not taken over must not keep the glyphs from loading.
    EXPECT_EQ(f->FGlyphs.size(), 6u) << c.Matrix;
  }
}

TEST(Type1Font, ProgramWithoutFontDictionaryLoadsNoGlyphs) {
  // There is no eexec part here: loading has to finish without an exception and leave the font
  // empty.
  std::string text = "%!PS\n/x 1 def\n";
  auto f = Load(TBytes(text.begin(), text.end()));
  EXPECT_TRUE(f->FGlyphs.empty());
  EXPECT_EQ(f->FCharStrings.Count(), 0);
}

namespace {

// Compares a loaded program with FreeType's reading of the same bytes: the charstring and glyph
// counts, every glyph name, and each drawn outline's control box within one unit (accented
// glyphs, which end on seac's operands, are passed over). Returns the number of glyphs drawn.
int CompareWithFreeType(FT_Library lib, const fonttest::Bytes& data, const TCFFFont& f, const std::string& name) {
  FT_Face face;
  // FreeType reads from the caller's bytes without copying them, so data has to stay alive until
  // FT_Done_Face. On failure there is no face to release.
  if (FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &face)) {
    ADD_FAILURE() << name << ": FreeType cannot open it";
    return 0;
  }
  EXPECT_EQ(f.FCharStrings.Count(), int32_t(face->num_glyphs)) << name;
  EXPECT_EQ(f.FGlyphs.size(), size_t(face->num_glyphs)) << name;
  // Differences are counted and only the first is described, so a bad font gives one failure
  // instead of one per glyph.
  int differ = 0, drawn = 0;
  std::string first;
  for (size_t g = 0; g < f.FGlyphs.size(); ++g) {
    std::string gname(f.FGlyphs[g].Name.begin(), f.FGlyphs[g].Name.end());
    FT_UInt gi = FT_Get_Name_Index(face, gname.c_str());
    // FreeType returns 0 for an unknown name, but 0 is also the index of .notdef, so that name is
    // let through.
    if (gi == 0 && gname != ".notdef") {
      ++differ;
      if (first.empty()) first = gname + " unknown to FreeType";
      continue;
    }
    THtCustomPath path(false);
    TCharstringState s;
    s.Path = &path;
    s.IsType2 = false;
    s.Font = &f;
    s.LocalSubrs = f.FLocalSubrs.empty() ? nullptr : &f.FLocalSubrs[0];
    s.GlobalSubrs = &f.FGlobalSubrs;
    RunCharstring(s, f.FCharStrings.Items[g]);
    // Glyphs passed over here are missing from the returned count, so callers ask only for a
    // minimum.
    if (s.Count >= 4 || path.Count() == 0) continue;  // seac, or no outline
    // Without scaling, the outline stays in font units and can be compared with the charstring's
    // coordinates.
    if (FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) {
      ++differ;
      continue;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    // The box starts inside out, so the first point added sets all four sides.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // FreeType applies a FontMatrix other than a plain scale, relative to its d entry.
    const float* fm = f.FFontMatrix.Data;
    // Dividing by fm[3] leaves points unchanged under a plain scale. With the slanted matrix
    // 0.001, 0, 0.000167, 0.001, the point (100, 600) moves to (200.2, 600).
    auto add = [&](TPointF p) {
      TPointF pt{(fm[0] * p.X + fm[2] * p.Y) / fm[3], (fm[1] * p.X + fm[3] * p.Y) / fm[3]};
      x0 = std::min(x0, pt.X), y0 = std::min(y0, pt.Y), x1 = std::max(x1, pt.X), y1 = std::max(y1, pt.Y);
    };
    // FreeType's control box includes off-curve points, so the control points of curves are added
    // as they are and no curve extremes are computed.
    for (int32_t i = 0; i < path.Count(); ++i) {
      const THtPathRec& r = path.Recs(i);
      if (r.Kind == prMoveTo || r.Kind == prLineTo) add(r.Point);
      if (r.Kind == prCurveTo)
        for (const TPointF& pt : r.Points) add(pt);
    }
    ++drawn;
    if (std::fabs(x0 - box.xMin) > 1 || std::fabs(y0 - box.yMin) > 1 || std::fabs(x1 - box.xMax) > 1 ||
        std::fabs(y1 - box.yMax) > 1) {
      ++differ;
      if (first.empty())
        first = gname + " box differs: " + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," +
                std::to_string(y1) + " vs " + std::to_string(box.xMin) + "," + std::to_string(box.yMin) + "," +
                std::to_string(box.xMax) + "," + std::to_string(box.yMax);
    }
  }
  EXPECT_EQ(differ, 0) << name << ": " << first;
  FT_Done_Face(face);
  return drawn;
}

// The inflated stream of every object whose dictionary holds Key (FlateDecode streams stored
// directly in the file, with a direct /Length).
std::vector<fonttest::Bytes> PdfStreamsWith(const fonttest::Bytes& pdf, const std::string& key) {
  std::vector<fonttest::Bytes> out;
  const std::string text(pdf.begin(), pdf.end());
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string::npos) {
    size_t dictStart = text.rfind("<<", pos), st = text.find("stream", pos);
    // Moves past the key before any continue below; otherwise the search would find the same place
    // again without end.
    pos += key.size();
    if (dictStart == std::string::npos || st == std::string::npos) continue;
    std::string dict = text.substr(dictStart, st - dictStart);
    // Accepts /Length only when white space follows, which passes over /Length1 and /Length2. The
    // number then starts 8 characters after the slash.
    size_t lp = 0;
    while ((lp = dict.find("/Length", lp)) != std::string::npos && !std::isspace(uint8_t(dict[lp + 7]))) ++lp;
    if (lp == std::string::npos || dict.find("/FlateDecode") == std::string::npos) continue;
    size_t len = std::stoul(dict.substr(lp + 8));
    // Skips the six letters of the keyword and the line end after it, which may be CR LF or a
    // single LF.
    size_t data = st + 6;
    if (text[data] == '\r') ++data;
    if (text[data] == '\n') ++data;
    // A length that runs past the end of the file would make the copy below read out of bounds.
    if (data + len > text.size()) continue;
    TBytes raw(pdf.begin() + long(data), pdf.begin() + long(data + len)), inflated;
    THtZIP::ZDecompress(raw, inflated);
    out.emplace_back(inflated.begin(), inflated.end());
  }
  return out;
}

}  // namespace

TEST(Type1Font, UrwFontsAgainstFreeType) {
  const char* dir = "/usr/share/fonts/type1/urw-base35";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "fonts-urw-base35 Type 1 programs not installed";
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  int fonts = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".t1") continue;
    auto data = fonttest::ReadFile(e.path().string());
    ASSERT_TRUE(data);
    const std::string name = e.path().filename().string();
    auto f = Load(TBytes(data->begin(), data->end()));
    // The minimum makes sure that outlines were really compared: a font whose glyphs were all
    // passed over would show no differences either.
    EXPECT_GT(CompareWithFreeType(lib, *data, *f, name), 100) << name;
    ++fonts;
  }
  FT_Done_FreeType(lib);
  EXPECT_EQ(fonts, 35);
}

// The embedded Type 1 programs of tracemonkey.pdf (subsets; five use StandardEncoding).
TEST(Type1Font, CorpusPdfPrograms) {
  auto path = fonttest::CorpusFile("pdf/tracemonkey.pdf");
  if (!path) GTEST_SKIP() << "QV_CORPUS not set or tracemonkey.pdf absent";
  auto pdf = fonttest::ReadFile(*path);
  ASSERT_TRUE(pdf);
  // /Length2 gives the size of the encrypted part of an embedded Type 1 program, so it picks out
  // those streams.
  auto programs = PdfStreamsWith(*pdf, "/Length2");
  EXPECT_EQ(programs.size(), 15u);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  int standard = 0;
  for (size_t i = 0; i < programs.size(); ++i) {
    auto f = Load(TBytes(programs[i].begin(), programs[i].end()));
    if (f->FEncodingName == u"WinAnsiEncoding") ++standard;
    EXPECT_GT(f->FGlyphs.size(), 1u) << i;
    // Subsets can hold very few glyphs, so one drawn outline is enough here.
    EXPECT_GT(CompareWithFreeType(lib, programs[i], *f, "program " + std::to_string(i)), 0) << i;
  }
  EXPECT_EQ(standard, 5);
  FT_Done_FreeType(lib);
}
