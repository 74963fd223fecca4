#include "fonts/cff_font.h"

#include <gtest/gtest.h>

#include <map>

#include "fonts/font_unit.h"
#include "fonts/glyph_names.h"

namespace qv {
namespace {

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes r;
  for (const TBytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// An INDEX with 4-byte offsets.
TBytes Index(const std::vector<TBytes>& items) {
  TBytes r{uint8_t(items.size() >> 8), uint8_t(items.size())};
  if (items.empty()) return r;
  r.push_back(4);
  uint32_t off = 1;
  auto put = [&r](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) r.push_back(uint8_t(v >> s));
  };
  put(off);
  for (const TBytes& it : items) put(off += uint32_t(it.size()));
  for (const TBytes& it : items) r.insert(r.end(), it.begin(), it.end());
  return r;
}

// A DICT integer of fixed size (operator 29), so that offsets can be filled in later.
TBytes Int(int32_t v) { return {29, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
TBytes Op(int32_t op) { return op >= 3072 ? TBytes{12, uint8_t(op - 3072)} : TBytes{uint8_t(op)}; }
TBytes Str(const char* s) { return TBytes(s, s + strlen(s)); }

// The pieces of a test program; offsets of the optional blocks are filled in by Build.
struct TTestCFF {
  std::vector<TBytes> Strings;
  std::vector<TBytes> CharStrings{TBytes{14}};
  TBytes Charset;               // empty: no charset entry (offset 0)
  int32_t CharsetOffset = -1;   // a predefined charset instead
  TBytes Encoding;
  TBytes Private;               // the private DICT without Subrs
  std::vector<TBytes> Subrs;    // local subroutines of the top private DICT
  std::vector<TBytes> FDPrivates;  // CID-keyed: one font DICT per private DICT
  std::vector<std::vector<TBytes>> FDSubrs;
  TBytes FDSelect;
  TBytes TopExtra;
  bool CID = false;
  int32_t SharedFDs = 0;  // font DICTs that all name the top private DICT

  TBytes Build() const {
    // The top DICT's size does not depend on the offsets in it, so its layout is known first.
    auto top = [&](int32_t cs, int32_t charset, int32_t enc, int32_t priv, int32_t privSize, int32_t fdarray,
                   int32_t fdselect) {
      TBytes t = TopExtra;
      if (CID) t = Cat({t, Int(0), Int(0), Int(0), Op(cffROS), Int(1000), Op(cffCIDCount)});
      t = Cat({t, Int(cs), Op(cffCharStrings)});
      if (!Charset.empty() || CharsetOffset >= 0) t = Cat({t, Int(charset), Op(cffCharset)});
      if (!Encoding.empty()) t = Cat({t, Int(enc), Op(cffEncoding)});
      if (!Private.empty()) t = Cat({t, Int(privSize), Int(priv), Op(cffPrivate)});
      if (!FDPrivates.empty() || SharedFDs) t = Cat({t, Int(fdarray), Op(cffFDArray), Int(fdselect), Op(cffFDSelect)});
      return t;
    };
    TBytes head = Cat({TBytes{1, 0, 4, 4}, Index({Str("Test")})});
    TBytes tail = Cat({Index(Strings), Index({})});
    const size_t topLen = Index({top(0, 0, 0, 0, 0, 0, 0)}).size();
    size_t pos = head.size() + topLen + tail.size();
    TBytes body;
    auto place = [&](const TBytes& b) {
      int32_t at = int32_t(pos + body.size());
      body.insert(body.end(), b.begin(), b.end());
      return at;
    };
    int32_t cs = place(Index(CharStrings));
    int32_t charset = CharsetOffset >= 0 ? CharsetOffset : Charset.empty() ? 0 : place(Charset);
    int32_t enc = Encoding.empty() ? 0 : place(Encoding);
    int32_t priv = 0, privSize = 0;
    if (!Private.empty()) {
      TBytes p = Subrs.empty() ? Private : Cat({Private, Int(int32_t(Private.size()) + 6), Op(cffSubrs)});
      privSize = int32_t(p.size());
      priv = place(Cat({p, Index(Subrs)}));
    }
    int32_t fdarray = 0, fdselect = 0;
    if (SharedFDs) {
      fdarray = place(Index(std::vector<TBytes>(size_t(SharedFDs), Cat({Int(privSize), Int(priv), Op(cffPrivate)}))));
      fdselect = place(FDSelect);
    }
    if (!FDPrivates.empty()) {
      std::vector<TBytes> fds;
      for (size_t i = 0; i < FDPrivates.size(); ++i) {
        const bool subrs = i < FDSubrs.size() && !FDSubrs[i].empty();
        TBytes p = subrs ? Cat({FDPrivates[i], Int(int32_t(FDPrivates[i].size()) + 6), Op(cffSubrs)}) : FDPrivates[i];
        int32_t at = place(Cat({p, subrs ? Index(FDSubrs[i]) : TBytes{}}));
        fds.push_back(Cat({Int(int32_t(p.size())), Int(at), Op(cffPrivate)}));
      }
      fdarray = place(Index(fds));
      fdselect = place(FDSelect);
    }
    return Cat({head, Index({top(cs, charset, enc, priv, privSize, fdarray, fdselect)}), tail, body});
  }
};

std::unique_ptr<TCFFFont> Load(const TBytes& program) {
  auto f = std::make_unique<TCFFFont>();
  rtl::TBytesStream s(program);
  f->LoadFromStream(s);
  return f;
}

TEST(CFFIndex, EmptyIndexIsTwoBytesAndBadOffsetsGiveEmptyItems) {
  TBytes data = Cat({Index({}), Index({Str("ab"), Str("c")})});
  rtl::TBytesStream s(data);
  TCFFIndex a, b;
  TCFFFont::ReadIndex(s, a);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(s.Position(), 2);
  TCFFFont::ReadIndex(s, b);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b.Items[0], Str("ab"));
  EXPECT_EQ(b.Items[1], Str("c"));
  EXPECT_EQ(s.Position(), int64_t(data.size()));

  // Offsets that descend, start at 0 or reach past the data leave their items empty.
  const TBytes bad[] = {
      {0, 2, 1, 3, 1, 2, 'x', 'y'},    // 3 then 1: descending
      {0, 2, 1, 0, 2, 3, 'x', 'y'},    // first offset 0
      {0, 2, 1, 1, 2, 200, 'x', 'y'},  // second item past the end
      {0, 3, 9, 1, 2},                 // offSize 9
      {0xFF, 0xFF, 4, 0, 0},           // 65535 items, offsets missing
  };
  for (const TBytes& d : bad) {
    rtl::TBytesStream bs(d);
    TCFFIndex idx;
    TCFFFont::ReadIndex(bs, idx);
    for (const TBytes& it : idx.Items) EXPECT_LE(it.size(), 1u);
    EXPECT_LE(bs.Position(), int64_t(d.size()));
  }
}

TEST(CFFDict, Operands) {
  struct Case {
    TBytes data;
    double value;
  };
  const Case cases[] = {
      {{28, 0xFF, 0x38, 17}, -200},      {{29, 0xFF, 0xFF, 0xFF, 0x38, 17}, -200},
      {{30, 0x1A, 0x25, 0xFF, 17}, 1.25}, {{30, 0xE1, 0x2F, 17}, -12},
      {{30, 0x12, 0xE5, 0xFF, 17}, -125}, {{30, 0x2B, 0x3F, 17}, 2000},
      {{30, 0x25, 0xC1, 0xFF, 17}, 2.5},  {{247, 0, 17}, 108},
      {{254, 0xFF, 17}, -1131},           {{139, 17}, 0},
      {{30, 0x1A, 0x5}, 1.5},  // data ending inside the real: taken as read so far (no operator: dropped)
  };
  for (const Case& c : cases) {
    TCFFDict d;
    TCFFFont::ParseDict(c.data, d);
    if (c.data.back() != 17) {
      EXPECT_TRUE(d.Values.empty());
      continue;
    }
    ASSERT_EQ(d.Values.size(), 1u);
    EXPECT_EQ(d.Values[0].Op, 17);
    ASSERT_EQ(d.Values[0].Operands.size(), 1u);
    EXPECT_NEAR(d.Values[0].Operands[0], c.value, 1e-6);
  }
  // A repeated operator: the later entry wins; two-byte operators are 3072 + b.
  TCFFDict d;
  TCFFFont::ParseDict({140, 17, 141, 17, 139, 140, 12, 7}, d);
  EXPECT_EQ(TCFFFont::GetDictInteger(d, 17, 0), 2);
  EXPECT_EQ(TCFFFont::FindDictValue(d, cffFontMatrix)->Operands.size(), 2u);
  EXPECT_EQ(TCFFFont::GetDictInteger(d, 99, 7), 7);
}

TEST(CFFFont, NameKeyedProgram) {
  TTestCFF t;
  t.Strings = {Str("f_f_i.alt"), Str("uni00410042")};
  t.CharStrings.assign(5, TBytes{14});
  // Format 0 charset for 5 glyphs: 4 SIDs (A, space and two custom strings).
  t.Charset = {0, 0, 34, 0, 1, 1, 135, 1, 136};
  t.Encoding = {0, 3, 65, 66, 67};
  t.Private = Cat({Int(500), Op(cffDefaultWidthX), Int(-20), Op(cffNominalWidthX)});
  t.TopExtra = Cat({Int(391), Op(cffFullName), Int(-5), Op(cffUnderlinePosition), Int(1), Op(cffIsFixedPitch)});
  auto fp = Load(t.Build());
  TCFFFont& f = *fp;
  EXPECT_TRUE(f.FIsCFF);
  EXPECT_FALSE(f.FIsCID);
  EXPECT_EQ(f.FFontName, u"Test");
  EXPECT_EQ(f.FCharStrings.Count(), 5);
  ASSERT_EQ(f.FGlyphs.size(), 5u);
  EXPECT_EQ(f.FGlyphs[0].Name, u".notdef");
  EXPECT_EQ(f.FGlyphs[1].Name, u"A");
  EXPECT_EQ(f.FGlyphs[1].Unicode, 0x41);
  EXPECT_EQ(f.FGlyphs[3].Name, u"f_f_i.alt");
  EXPECT_EQ(f.FGlyphs[3].Unicode, 0);  // a name with a text keeps Unicode 0
  EXPECT_EQ(f.FGlyphs[3].Text, u"ffi");
  EXPECT_EQ(f.FGlyphs[4].Unicode, 0);
  EXPECT_EQ(f.FGlyphs[4].Text, u"AB");
  EXPECT_EQ(f.IndexOfGlyph(u"A"), 1);
  EXPECT_EQ(f.IndexOfGlyph(u".notdef"), -1);  // index 0 cannot be told from absence
  EXPECT_EQ(f.IndexOfGlyph(u"zzz"), -1);
  EXPECT_EQ(f.FindGlyphByUnicode(0x41), 1);
  EXPECT_EQ(f.FEncoding, (std::vector<uint16_t>{0, 65, 66, 67}));
  EXPECT_EQ(f.FDefaultWidthX, 500);
  EXPECT_EQ(f.FNominalWidthX, -20);
  EXPECT_EQ(f.FFullName, u"f_f_i.alt");
  EXPECT_EQ(f.FUnderlinePosition, -5);
  EXPECT_EQ(f.FUnderlineThickness, 50);
  EXPECT_TRUE(f.FIsFixedPitch);
  EXPECT_EQ(f.FCharstringType, 2);
  EXPECT_FLOAT_EQ(f.FFontMatrix.a11(), 0.001f);
  EXPECT_EQ(f.SIDToString(0), u".notdef");
  EXPECT_EQ(f.SIDToString(390), u"Semibold");
  EXPECT_EQ(f.SIDToString(392), u"uni00410042");
  EXPECT_EQ(f.SIDToString(393), u"");
}

TEST(CFFFont, PredefinedCharsetsAndTheGlyphCount) {
  TTestCFF t;
  t.CharStrings.assign(3, TBytes{14});
  t.CharsetOffset = 0;
  auto fp = Load(t.Build());
  TCFFFont& f = *fp;
  // ISOAdobe gives every standard string a record, whatever the glyph count ...
  ASSERT_EQ(f.FGlyphs.size(), 391u);
  EXPECT_EQ(f.FGlyphs[34].Name, u"A");
  // ... but a name or Unicode value past the charstrings counts as missing.
  EXPECT_EQ(f.IndexOfGlyph(u"space"), 1);
  EXPECT_EQ(f.IndexOfGlyph(u"A"), -1);
  EXPECT_EQ(f.FindGlyphByUnicode(0x41), -1);
  EXPECT_EQ(f.FindGlyphByUnicode(0x20), 1);
  t.CharsetOffset = 1;
  EXPECT_TRUE(Load(t.Build())->FGlyphs.empty());
}

TEST(CFFFont, CharsetRangesAndTheFontMatrix) {
  TTestCFF t;
  t.CharStrings.assign(6, TBytes{14});
  // Format 2: one range of 10 glyphs from SID 34 is cut at the 5 glyphs after .notdef.
  t.Charset = {2, 0, 34, 0, 9};
  t.TopExtra = Cat({Int(2), Int(0), Int(0), Int(2), Int(10), Op(cffFontMatrix)});
  auto fp = Load(t.Build());
  TCFFFont& f = *fp;
  ASSERT_EQ(f.FGlyphs.size(), 6u);
  EXPECT_EQ(f.FGlyphs[5].Name, u"E");
  EXPECT_FLOAT_EQ(f.FFontMatrix.a11(), 0.001f);  // five operands: the default stays
  t.TopExtra = Cat({Int(2), Int(0), Int(0), Int(2), Int(10), Int(20), Op(cffFontMatrix)});
  auto gp = Load(t.Build());
  TCFFFont& g = *gp;
  EXPECT_FLOAT_EQ(g.FFontMatrix.a11(), 2);
  EXPECT_FLOAT_EQ(g.FFontMatrix.a32(), 20);
}

TEST(CFFFont, CIDKeyedProgramWithFDSelect) {
  TTestCFF t;
  t.CID = true;
  t.CharStrings.assign(400, TBytes{14});
  t.Charset = {2, 0, 1, 0x01, 0x8E};  // CIDs 1 .. 399
  t.FDPrivates = {Cat({Int(7), Op(cffNominalWidthX)}), TBytes{139, uint8_t(cffDefaultWidthX)}};
  t.FDSubrs = {{Str("a")}, {Str("b"), Str("c")}};
  t.FDSelect = {3, 0, 2, 0, 0, 0, 1, 44, 1, 1, 144};
  auto fp = Load(t.Build());
  TCFFFont& f = *fp;
  EXPECT_TRUE(f.FIsCID);
  ASSERT_EQ(f.FGlyphs.size(), 400u);
  EXPECT_EQ(f.FGlyphs[250].Unicode, 250);
  EXPECT_EQ(f.FGlyphs[250].Code, 250);
  EXPECT_TRUE(f.FGlyphs[250].Name.empty());
  EXPECT_EQ(f.FNominalWidthX, 7);
  ASSERT_EQ(f.FLocalSubrs.size(), 2u);
  EXPECT_EQ(f.GetLocalSubrs(299).Count(), 1);
  EXPECT_EQ(f.GetLocalSubrs(300).Count(), 2);
  EXPECT_EQ(f.GetLocalSubrs(0).Count(), 1);
  // A range naming a font DICT that has no subroutine set gives none.
  f.FFDSelect = {{0, 0}, {10, 5}};
  EXPECT_EQ(f.GetLocalSubrs(12).Count(), 0);
  // A single range starting at glyph 10: glyphs before it use set 0.
  f.FFDSelect = {{10, 1}};
  EXPECT_EQ(f.GetLocalSubrs(9).Count(), 1);
  EXPECT_EQ(f.GetLocalSubrs(10).Count(), 2);

  // Without CIDCount the same program reads as name-keyed.
  t.CID = false;
  t.TopExtra = Cat({Int(0), Int(0), Int(0), Op(cffROS)});
  auto gp = Load(t.Build());
  TCFFFont& g = *gp;
  EXPECT_FALSE(g.FIsCID);
  EXPECT_EQ(g.FGlyphs[1].Name, u"space");
}

TEST(CFFFont, PrivateEntriesAndTruncatedPrograms) {
  TTestCFF t;
  t.Private = {139, uint8_t(cffDefaultWidthX)};
  t.Subrs = {Str("s")};
  TBytes program = t.Build();
  auto fp = Load(program);
  TCFFFont& f = *fp;
  ASSERT_EQ(f.FLocalSubrs.size(), 1u);
  EXPECT_EQ(f.FLocalSubrs[0].Items, std::vector<TBytes>{Str("s")});
  EXPECT_EQ(f.GetLocalSubrs(0).Count(), 1);
  // A Private entry with one operand is skipped.
  TTestCFF u;
  u.TopExtra = Cat({Int(5), Op(cffPrivate)});
  auto gp = Load(u.Build());
  TCFFFont& g = *gp;
  EXPECT_TRUE(g.FPrivateDicts.empty());
  // Every cut of a program loads without reading outside it.
  for (size_t n = 0; n < program.size(); ++n) {
    TBytes cut(program.begin(), program.begin() + ptrdiff_t(n));
    auto cp = Load(cut);
    TCFFFont& c = *cp;
    EXPECT_LE(c.FCharStrings.Count(), 1);
  }
}

TEST(CFFFont, SharedStructuresDoNotMultiplyTheProgram) {
  // A thousand font DICTs naming one private DICT with 20000 bytes of subroutines.
  TTestCFF t;
  t.Private = {139, uint8_t(cffDefaultWidthX)};
  t.Subrs = {TBytes(20000, 11)};
  t.SharedFDs = 1000;
  TBytes program = t.Build();
  auto fp = Load(program);
  TCFFFont& f = *fp;
  ASSERT_EQ(f.FLocalSubrs.size(), 1000u);
  EXPECT_EQ(f.FLocalSubrs[0].Items[0].size(), 20000u);
  size_t total = 0;
  for (const TCFFIndex& i : f.FLocalSubrs)
    for (const TBytes& b : i.Items) total += b.size();
  EXPECT_LE(total, 4 * program.size() + 65536);
}

TEST(AdobeGlyphList, NameToUnicode) {
  struct Case {
    const char16_t* name;
    int32_t unicode;
    String text;
  };
  const Case cases[] = {
      {u"f_f_i", 0x66, u"ffi"},
      {u"uni00410042", 0x41, u"AB"},
      {u"u1F600", 0xD83D, u"\xD83D\xDE00"},
      {u"a.sc", 0x61, u""},
      {u"a_b_c_d_e", 0x61, u"abcd"},
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    int32_t u = -1;
    String text;
    GlyphList().NameToUnicode(c.name, u, text);
    EXPECT_EQ(u, c.unicode);
    EXPECT_EQ(text, c.text);
  }
  EXPECT_EQ(GlyphList().GlyphCode(u"uni20AC"), 0x20AC);
  EXPECT_EQ(GlyphList().GlyphCode(u"Euro"), 0x20AC);
}

}  // namespace
}  // namespace qv
