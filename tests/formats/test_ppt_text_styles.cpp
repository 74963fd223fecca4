// Text styles of binary presentations: the document's and the masters' text master styles, the
// derived text types, and the runs every shape gets from them.
#include <gtest/gtest.h>

#include <string>

#include "formats/presentation/ppt_document.h"
#include "ppt_fixture.h"
#include "rtl/strings.h"

namespace {

using qvtest::Bytes;
using qvtest::MasterStyle;
using qvtest::PptShape;
using qvtest::TPptBuilder;
using qvtest::TPptSlide;

// Packs the values as consecutive 16-bit fields. Going through uint16_t keeps a negative value's
// two's complement bits, so -288 is stored as 0xFEE0.
Bytes Fields16(std::initializer_list<int32_t> V) {
  Bytes b;
  for (int32_t v : V) qvtest::Put16(b, uint32_t(uint16_t(v)));
  return b;
}

std::unique_ptr<qv::TPowerPointDocument> Load(const TPptBuilder& B) {
  const std::string file = B.Build();
  auto d = std::make_unique<qv::TPowerPointDocument>();
  d->LoadFromBytes(qv::TBytes(file.begin(), file.end()));
  return d;
}

std::string Value(const qv::TCSSStyleSet& S, const char16_t* Name) { return rtl::UTF16ToUTF8(S.GetValue(Name)); }

// Body (type 1): line spacing 100, space before 50; 24pt with colour 0. Title (type 0): line
// spacing -288 master units.
Bytes DocumentStyles() {
  // Character fields follow the order of their mask bits: the 16-bit size for bit 17, then the
  // 32-bit colour for bit 18. Swapping them would shift what the reader takes for each.
  Bytes cf = Fields16({24});
  qvtest::Put32(cf, 0);
  Bytes env = MasterStyle(1, (1u << 12) | (1u << 13), Fields16({100, 50}), (1u << 17) | (1u << 18), cf);
  // The title level sets its line spacing and no character property, so a size seen on title text
  // cannot come from this record.
  qvtest::Append(env, MasterStyle(0, 1u << 12, Fields16({-288}), 0, {}));
  return env;
}

// The document defines styles for types 0 and 1, and the shapes use types 7 and 6. What the shapes
// show must therefore have been copied from the body to type 7 and from the title to type 6.
TEST(PptTextStyles, DocumentLevelsAndDerivedTypes) {
  TPptBuilder b;
  b.EnvironmentExtra = DocumentStyles();
  TPptSlide s;
  s.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Half body", 576, 576, 2880, 1152, 7));
  s.Shapes.push_back(PptShape(1026, 0xA00, {}, u"Centred title", 576, 1200, 2880, 1800, 6));
  b.Slides.push_back(s);
  auto d = Load(b);
  qv::TPowerPointSlide* slide = d->GetSlide(0);
  // Type 7 takes the body's level.
  const qv::TPowerPointStyleEntry* e = qv::StyleEntry(slide->CharacterStyles(), 7, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Value(e->Style, u"font-size"), "24pt");
  // The body level stores colour 0, yet the entry's Color reads 0xFFFFFFFF, and so does the run
  // made from it further down.
  EXPECT_EQ(e->Color, 0xFFFFFFFFu);
  ASSERT_NE(qv::StyleEntry(slide->ParagraphStyles(), 8, 0), nullptr);
  // Type 2 has no styles of its own here and takes none from the body, so the lookup gives null.
  // Callers of StyleEntry have to check for that.
  EXPECT_EQ(qv::StyleEntry(slide->ParagraphStyles(), 2, 0), nullptr);

  // A shape without runs: one paragraph run and one character run over its text.
  qv::TOfficeArtShape* half = slide->Shapes().GetItem(1);
  // The shapes pushed onto the slide start at item 1, so items 1 and 2 are the half body and the
  // centred title.
  ASSERT_EQ(half->FParagraphRuns.size(), 1u);
  ASSERT_EQ(half->FCharacterRuns.size(), 1u);
  // A generated run counts the text alone, without the extra closing character that runs stored in
  // a file include.
  EXPECT_EQ(half->FParagraphRuns[0].Count, int32_t(half->FText.size()));
  // A positive line spacing is a percentage and becomes a factor: 100 gives 1.2.
  EXPECT_EQ(Value(half->FParagraphRuns[0].Style, u"line-height"), "1.2");
  EXPECT_EQ(Value(half->FParagraphRuns[0].Style, u"margin-top"), "8px");
  EXPECT_EQ(Value(half->FCharacterRuns[0].Style, u"font-size"), "24pt");
  EXPECT_EQ(half->FCharacterRuns[0].Color, 0xFFFFFFFFu);
  qv::TOfficeArtShape* title = slide->Shapes().GetItem(2);
  ASSERT_EQ(title->FParagraphRuns.size(), 1u);
  // A negative line spacing is an absolute distance in master units, 576 to the inch. 288 units
  // are half an inch, which is 48 pixels at 96 per inch.
  EXPECT_EQ(Value(title->FParagraphRuns[0].Style, u"line-height"), "48px");
  EXPECT_NE(rtl::UTF16ToUTF8(d->AsHTML()).find("24pt"), std::string::npos);
}

// Two slides carry the same body shape, one with a master and one without, so a difference between
// their runs can come from the master alone.
TEST(PptTextStyles, MasterStylesWinOverTheDocumentDefaults) {
  TPptBuilder b;
  b.EnvironmentExtra = DocumentStyles();
  TPptSlide m;
  m.Master = true;
  m.SlideId = 0x80000000u;
  // The paragraph mask is 0 and the character mask names the size alone. That leaves the paragraph
  // spacing to be filled from the document.
  m.Extra.push_back(MasterStyle(1, 0, {}, 1u << 17, Fields16({40})));
  TPptSlide s;
  s.MasterId = 0x80000000u;
  s.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Body text", 576, 576, 2880, 1152, 1));
  TPptSlide plain;
  plain.SlideId = 257;
  plain.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Body text", 576, 576, 2880, 1152, 1));
  b.Slides = {m, s, plain};
  auto d = Load(b);
  // The builder gets three entries, but the master is not counted as a slide. Slide 0 is therefore
  // the one with the master and slide 1 the one without.
  ASSERT_EQ(d->SlideCount(), 2);
  const qv::TOfficeArtShape* onMaster = d->GetSlide(0)->Shapes().GetItem(1);
  ASSERT_EQ(onMaster->FCharacterRuns.size(), 1u);
  EXPECT_EQ(Value(onMaster->FCharacterRuns[0].Style, u"font-size"), "40pt");
  // What the master does not set still comes from the document.
  EXPECT_EQ(Value(onMaster->FParagraphRuns[0].Style, u"margin-top"), "8px");
  const qv::TOfficeArtShape* alone = d->GetSlide(1)->Shapes().GetItem(1);
  ASSERT_EQ(alone->FCharacterRuns.size(), 1u);
  EXPECT_EQ(Value(alone->FCharacterRuns[0].Style, u"font-size"), "24pt");
  // The master's own tables keep the document's levels below its own.
  const qv::TPowerPointStyleEntry* e = qv::StyleEntry(d->GetMaster(0)->CharacterStyles(), 1, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Value(e->Style, u"font-size"), "40pt");
}

// A shape of one text type whose text carries one paragraph run with the given paragraph
// exception and one character run without properties.
Bytes ShapeWithRuns(uint32_t Id, const std::vector<qvtest::TProp>& Props, const std::u16string& Text,
                    uint32_t TextType, uint32_t PFMask, const Bytes& PFFields) {
  // The style data lists paragraph runs before character runs. A paragraph run is a character
  // count, a 16-bit indent level, a mask and the masked fields; a character run is a count and a
  // mask. Both counts include the closing paragraph mark, so "Point" is written as 6.
  Bytes runs;
  qvtest::Put32(runs, uint32_t(Text.size() + 1));
  qvtest::Put16(runs, 0);
  qvtest::Put32(runs, PFMask);
  qvtest::Append(runs, PFFields);
  qvtest::Put32(runs, uint32_t(Text.size() + 1));
  qvtest::Put32(runs, 0);
  // The header with the text type comes first, then the text, then the runs, since the runs
  // describe the text before them.
  Bytes tb = qvtest::Record(0x0F9F, 0, qvtest::Data32({TextType}));
  qvtest::Append(tb, qvtest::Record(0x0FA0, 0, qvtest::Utf16(Text)));
  qvtest::Append(tb, qvtest::Record(0x0FA1, 0, runs));
  Bytes c = qvtest::ShapeRecord(1, Id, 0xA00);
  if (!Props.empty()) qvtest::Append(c, qvtest::PropertyTable(Props));
  qvtest::Append(c, qvtest::Anchor16(576, 576, 2880, 1152));
  qvtest::Append(c, qvtest::Container(0xF00D, tb));
  return qvtest::Container(0xF004, c);
}

// Follows the bullet from the document's level to the shape's run. A run overrides the switch and
// the character separately, so one that sets only the switch still takes the level's character.
TEST(PptTextStyles, LevelBulletsReachTheRunsThatDoNotSetTheirOwn) {
  TPptBuilder b;
  // The document's body level turns bullets on with a bullet character; its title has none.
  b.EnvironmentExtra = MasterStyle(1, 0x81, Fields16({1, 0x2022}), 0, {});
  // Giving the title a level of its own, without bullets, shows that the body's bullet does not
  // leak into another text type.
  qvtest::Append(b.EnvironmentExtra, MasterStyle(0, 1u << 12, Fields16({100}), 0, {}));
  // Runs chooses how the shape is built. Mask and Fields are written only when it is true, so the
  // rows without runs leave them empty.
  struct Case {
    const char* Name;
    bool Runs;
    uint32_t TextType, Mask;
    Bytes Fields;
    std::u16string Bullet;
  };
  // Mask 0x01 covers the switch and 0x81 the switch and the character, in that field order. The
  // expected bullets are decimal character references: 0x2022 is 8226 and '-' is 45.
  const Case cases[] = {
      {"no runs of its own", false, 1, 0, {}, u"&#8226;"},
      {"a run that does not say", true, 1, 0, {}, u"&#8226;"},
      {"a run that turns it off", true, 1, 0x01, Fields16({0}), u""},
      {"a run with its own character", true, 1, 0x81, Fields16({1, '-'}), u"&#45;"},
      {"a run that turns it on without a character", true, 1, 0x01, Fields16({1}), u"&#8226;"},
      {"a title", false, 0, 0, {}, u""},
  };
  TPptSlide s;
  // Shapes are added in the order of the cases with rising ids, which lets the check below find
  // case i at item i + 1.
  uint32_t id = 1025;
  for (const Case& c : cases)
    s.Shapes.push_back(c.Runs ? ShapeWithRuns(id++, {}, u"Point", c.TextType, c.Mask, c.Fields)
                              : PptShape(id++, 0xA00, {}, u"Point", 576, 576, 2880, 1152, c.TextType));
  // On a master whose body level turns bullets off, the body shows none.
  TPptSlide m;
  m.Master = true;
  m.SlideId = 0x80000000u;
  // The master sets the switch to 0 and says nothing of the character. The document's character
  // may still be inherited, but a switched-off level must give an empty bullet.
  m.Extra.push_back(MasterStyle(1, 0x01, Fields16({0}), 0, {}));
  TPptSlide onMaster;
  onMaster.SlideId = 257;
  onMaster.MasterId = 0x80000000u;
  onMaster.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Point", 576, 576, 2880, 1152, 1));
  b.Slides = {m, s, onMaster};
  auto d = Load(b);
  ASSERT_EQ(d->SlideCount(), 2);
  qv::TPowerPointSlide* slide = d->GetSlide(0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const qv::TOfficeArtShape* shape = slide->Shapes().GetItem(int32_t(i + 1));
    ASSERT_FALSE(shape->FParagraphRuns.empty());
    EXPECT_EQ(shape->FParagraphRuns[0].Bullet, cases[i].Bullet);
  }
  // The bullet has to stand directly before the text in the page, not just in the run.
  EXPECT_NE(rtl::UTF16ToUTF8(slide->AsHTML()).find("&#8226;Point"), std::string::npos);
  const qv::TOfficeArtShape* body = d->GetSlide(1)->Shapes().GetItem(1);
  ASSERT_FALSE(body->FParagraphRuns.empty());
  EXPECT_EQ(body->FParagraphRuns[0].Bullet, u"");
}

TEST(PptTextStyles, ADeeperLevelFollowsTheLevelAboveAndAListedTextKeepsItsType) {
  TPptBuilder b;
  // Two body levels: the first turns bullets on with a bullet, the second names only a dash.
  Bytes levels;
  // The record is put together by hand to hold two levels. It starts with the level count; a level
  // is then a paragraph mask, its fields and a character mask, which is 0 here for both.
  qvtest::Put16(levels, 2);
  qvtest::Append(levels, qvtest::Data32({0x81}));
  qvtest::Append(levels, Fields16({1, 0x2022}));
  qvtest::Put32(levels, 0);
  // The second level has the character bit without the switch bit, so whether it shows a bullet
  // must come from the level above.
  qvtest::Put32(levels, 0x80);
  qvtest::Append(levels, Fields16({0x2013}));
  qvtest::Put32(levels, 0);
  // The record's instance is the text type, 1 for body.
  b.EnvironmentExtra = qvtest::Record(0x0FA3, 1, levels);
  TPptSlide s;
  // These texts are kept in the slide's list and not in the shapes. A shape holds just a
  // zero-based index into the list, so the first shape gets the body and the second the title,
  // each with the type stored there.
  s.Texts = {{1, u"Listed body"}, {0, u"Listed title"}};
  for (uint32_t i = 0; i < 2; ++i) {
    Bytes c = qvtest::ShapeRecord(1, 1025 + i, 0xA00);
    qvtest::Append(c, qvtest::Anchor16(576, 576, 2880, 1152));
    qvtest::Append(c, qvtest::Container(0xF00D, qvtest::Record(0x0F9E, 0, qvtest::Data32({i}))));
    s.Shapes.push_back(qvtest::Container(0xF004, c));
  }
  b.Slides.push_back(s);
  auto d = Load(b);
  qv::TPowerPointSlide* slide = d->GetSlide(0);
  const qv::TPowerPointStyleEntry* deeper = qv::StyleEntry(slide->ParagraphStyles(), 1, 1);
  ASSERT_NE(deeper, nullptr);
  // The switch comes from level 0 and the character from level 1 itself: 0x2013 is 8211 in
  // decimal.
  EXPECT_EQ(deeper->HasBullet, 1);
  EXPECT_EQ(deeper->Text, u"&#8211;");
  const qv::TOfficeArtShape* body = slide->Shapes().GetItem(1);
  const qv::TOfficeArtShape* title = slide->Shapes().GetItem(2);
  EXPECT_EQ(body->FText, u"Listed body");
  EXPECT_EQ(body->FTextType, 1);
  EXPECT_EQ(title->FTextType, 0);
  ASSERT_FALSE(body->FParagraphRuns.empty());
  ASSERT_FALSE(title->FParagraphRuns.empty());
  EXPECT_EQ(body->FParagraphRuns[0].Bullet, u"&#8226;");
  EXPECT_EQ(title->FParagraphRuns[0].Bullet, u"");
}

TEST(PptTextStyles, AMasterShapeLendsItsOwnStylesToTheRunsOfItsPlaceholders) {
  TPptBuilder b;
  TPptSlide m;
  m.Master = true;
  m.SlideId = 0x80000000u;
  // Paragraph bit 11 is the alignment, where 1 means centred, and character bit 17 is the size.
  // The document sets no styles here, so both values can be traced to this master.
  m.Extra.push_back(MasterStyle(1, 1u << 11, Fields16({1}), 1u << 17, Fields16({40})));
  // The master's body shape has no runs, so it takes its level's styles as its own.
  m.Shapes.push_back(PptShape(2000, 0xA00, {}, u"Master body", 576, 576, 2880, 1152, 1));
  TPptSlide s;
  s.MasterId = 0x80000000u;
  // A placeholder of another text type, whose tables give it nothing, with runs of its own.
  s.Shapes.push_back(ShapeWithRuns(1025, {{0x0301, 2000}}, u"Placed", 4, 0, {}));
  b.Slides = {m, s};
  auto d = Load(b);
  const qv::TOfficeArtShape* master = d->GetMaster(0)->Shapes().GetItem(1);
  EXPECT_EQ(Value(master->FParagraphStyle, u"text-align"), "center");
  EXPECT_EQ(Value(master->FCharacterStyle, u"font-size"), "40pt");
  const qv::TOfficeArtShape* placed = d->GetSlide(0)->Shapes().GetItem(1);
  // Property 0x0301 holds 2000, the id of the master's shape. It must resolve to the very object
  // the master owns, hence the comparison of pointers.
  EXPECT_EQ(placed->FMasterShape, master);
  ASSERT_EQ(placed->FParagraphRuns.size(), 1u);
  ASSERT_EQ(placed->FCharacterRuns.size(), 1u);
  // The placeholder's text type is 4 and its runs have empty masks, so neither gives an alignment
  // or size. The values arrive through FMasterShape.
  EXPECT_EQ(Value(placed->FParagraphRuns[0].Style, u"text-align"), "center");
  EXPECT_EQ(Value(placed->FCharacterRuns[0].Style, u"font-size"), "40pt");
  // A shape with runs keeps its own style sets empty.
  EXPECT_EQ(placed->FCharacterStyle.AsString(), u"");
}

TEST(PptTextStyles, InheritTakesOnlyWhatTheTargetLacks) {
  // Type 0 has two levels and type 1 has one. That covers both a level present on both sides and
  // one the target lacks.
  qv::TPowerPointStyleTable t(2);
  t[0].resize(2);
  t[0][0].Style.SetValue(u"font-size", u"10pt");
  t[0][0].Style.SetValue(u"color", u"red");
  t[0][0].Color = 5;
  t[0][1].FontIndex = 3;
  t[1].resize(1);
  t[1][0].Style.SetValue(u"font-size", u"20pt");
  t[1][0].Color = 7;
  // Type 1 takes from type 0 within one table, so source and target are the same object. The
  // target's level list grows during the call, and this must not disturb the levels being read.
  qv::InheritTextType(t, t, 0, 1);
  ASSERT_EQ(t[1].size(), 2u);
  EXPECT_EQ(Value(t[1][0].Style, u"font-size"), "20pt");
  EXPECT_EQ(Value(t[1][0].Style, u"color"), "red");
  // Color and FontIndex are plain fields beside the style set and follow the same rule: the
  // target's 7 stays, and the added level gets the source's font index 3.
  EXPECT_EQ(t[1][0].Color, 7u);
  EXPECT_EQ(t[1][1].FontIndex, 3);
  // Neither type exists in a table of two. The call must change nothing and must not enlarge the
  // table.
  qv::InheritTextType(t, t, 6, 7);
  EXPECT_EQ(t.size(), 2u);
}

}  // namespace
