// The binary presentation reader: the user-edit chain and persist directories, the document's
// fonts and slide lists, slides and masters with their drawings, and the slide boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/presentation/ppt_document.h"
#include "office/office_exceptions.h"
#include "ppt_fixture.h"
#include "rtl/strings.h"

namespace {

using qvtest::PptShape;
using qvtest::TPptBuilder;
using qvtest::TPptSlide;

std::unique_ptr<qv::TPowerPointDocument> Load(const TPptBuilder& B) {
  const std::string file = B.Build();
  auto d = std::make_unique<qv::TPowerPointDocument>();
  d->LoadFromBytes(qv::TBytes(file.begin(), file.end()));
  return d;
}

std::string Html(qv::TOfficeObject* O) { return rtl::UTF16ToUTF8(O->AsHTML()); }


// A master (slide id 2147483648) and one slide of it.
TPptBuilder MasterDeck() {
  TPptBuilder b;
  TPptSlide m;
  m.Master = true;
  m.SlideId = 0x80000000u;
  b.Slides.push_back(m);
  TPptSlide s;
  s.SlideId = 256;
  s.MasterId = 0x80000000u;
  b.Slides.push_back(s);
  return b;
}

TEST(PptDocument, SlideBoxOfTheDocumentSize) {
  TPptBuilder b;
  TPptSlide s;
  s.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Hello slide"));
  b.Slides.push_back(s);
  auto d = Load(b);
  ASSERT_EQ(d->SlideCount(), 1);
  EXPECT_EQ(d->GetSlide(0)->Width(), 960);
  EXPECT_EQ(d->GetSlide(0)->Height(), 720);
  const std::string h = Html(d.get());
  EXPECT_EQ(h.rfind("<div class=\"slide part\" slide-id=\"256\" style=\"position:relative;width:960px;height:720px;\">", 0),
            0u);
  EXPECT_NE(h.find("Hello slide"), std::string::npos);
  EXPECT_EQ(h.substr(h.size() - 6), "</div>");
  EXPECT_EQ(d->PartCount(), 1);
}

TEST(PptDocument, NewestPersistEntryOfAnIncrementalSave) {
  TPptBuilder b;
  TPptSlide s;
  s.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Old text"));
  b.Slides.push_back(s);
  TPptSlide n = s;
  n.Shapes = {PptShape(1025, 0xA00, {}, u"New text")};
  b.NewerEdit[0] = n;
  auto d = Load(b);
  const std::string h = Html(d.get());
  EXPECT_NE(h.find("New text"), std::string::npos);
  EXPECT_EQ(h.find("Old text"), std::string::npos);
}

TEST(PptDocument, CentredTitleAndSubtitleParagraphs) {
  TPptBuilder b;
  TPptSlide s;
  s.Texts = {{6, u"Title"}, {5, u"Subtitle"}, {1, u"Body"}};
  b.Slides.push_back(s);
  auto d = Load(b);
  const auto& t = d->GetSlide(0)->OutlineTexts();
  ASSERT_EQ(t.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(t[i].ParagraphRuns.size(), 1u) << i;
    EXPECT_EQ(t[i].CharacterRuns.size(), 1u) << i;
  }
  EXPECT_EQ(rtl::UTF16ToUTF8(t[0].ParagraphRuns[0].Style.GetValue(u"text-align")), "center");
  EXPECT_EQ(rtl::UTF16ToUTF8(t[1].ParagraphRuns[0].Style.GetValue(u"text-align")), "center");
  EXPECT_EQ(rtl::UTF16ToUTF8(t[2].ParagraphRuns[0].Style.GetValue(u"text-align")), "");
}

TEST(PptDocument, TextBytesAreLatin1) {
  TPptBuilder b;
  TPptSlide s;
  s.Texts = {{1, u"caf\u00e9 \u00fc\u00df", true}};
  b.Slides.push_back(s);
  auto d = Load(b);
  ASSERT_EQ(d->GetSlide(0)->OutlineTexts().size(), 1u);
  EXPECT_EQ(d->GetSlide(0)->OutlineTexts()[0].Text, u"caf\u00e9 \u00fc\u00df");
}

TEST(PptDocument, FontNamesAndTheirFallback) {
  TPptBuilder b;
  b.Fonts = {u"Times New Roman", u"Wingdings", u"Courier New"};
  b.Slides.push_back(TPptSlide());
  auto d = Load(b);
  EXPECT_EQ(d->FontNamebyIndex(1), u"Wingdings");
  EXPECT_EQ(d->FontNamebyIndex(2), u"Courier New");
  EXPECT_EQ(d->FontNamebyIndex(5), u"Arial");
  EXPECT_EQ(d->FontNamebyIndex(-1), u"Arial");
  EXPECT_EQ(d->GetSlide(0)->FontNamebyIndex(0), u"Times New Roman");
}

TEST(PptDocument, MasterIdZeroHasNoMaster) {
  TPptBuilder b = MasterDeck();
  b.Slides[0].Shapes.push_back(PptShape(2000, 0xA00, {{0x03BF, 0x04000400}}, u"Master text"));
  b.Slides[1].MasterId = 0;
  auto d = Load(b);
  ASSERT_EQ(d->MasterCount(), 1);
  EXPECT_EQ(d->GetSlide(0)->Master(), nullptr);
  EXPECT_EQ(Html(d.get()).find("Master text"), std::string::npos);
}

TEST(PptDocument, MissingCurrentUserFails) {
  TPptBuilder b;
  b.Slides.push_back(TPptSlide());
  b.WithCurrentUser = false;
  EXPECT_THROW(Load(b), qv::EHtOfficeException);
}

TEST(PptDocument, EncryptedTokenRaisesEncrypted) {
  TPptBuilder b;
  b.Slides.push_back(TPptSlide());
  b.Token = 0xF3D1C4DF;
  try {
    Load(b);
    FAIL() << "an encrypted presentation loaded";
  } catch (const qv::EHtOfficeFileEncrypted& e) {
    EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), "File is encrypted");
  }
}

TEST(PptDocument, AnEditWithAnEncryptionSessionRaisesEncrypted) {
  TPptBuilder b;
  b.Slides.push_back(TPptSlide());
  std::string file = b.Build();
  // The newest edit grows by the persist id of its encryption session.
  const std::string edit("\x00\x00\xF5\x0F\x1C\x00\x00\x00", 8);
  const size_t at = file.find(edit);
  ASSERT_NE(at, std::string::npos);
  file[at + 4] = 0x20;
  qv::TPowerPointDocument d;
  EXPECT_THROW(d.LoadFromBytes(qv::TBytes(file.begin(), file.end())), qv::EHtOfficeFileEncrypted);
}

TEST(PptDocument, SlideWithoutPersistEntryIsSkipped) {
  TPptBuilder b;
  TPptSlide a, lost, c;
  a.Shapes.push_back(PptShape(1025, 0xA00, {}, u"First"));
  lost.InDirectory = false;
  lost.SlideId = 257;
  c.SlideId = 258;
  c.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Third"));
  b.Slides = {a, lost, c};
  auto d = Load(b);
  ASSERT_EQ(d->SlideCount(), 2);
  EXPECT_EQ(d->GetSlide(0)->SlideId(), 256u);
  EXPECT_EQ(d->GetSlide(1)->SlideId(), 258u);
  const std::string h = Html(d.get());
  EXPECT_NE(h.find("First"), std::string::npos);
  EXPECT_NE(h.find("Third"), std::string::npos);
}

TEST(PptDocument, PageLimitKeepsLaterSlidesUnread) {
  TPptBuilder b;
  TPptSlide a, c;
  a.Shapes.push_back(PptShape(1025, 0xA00, {}, u"First"));
  c.SlideId = 257;
  c.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Second"));
  b.Slides = {a, c};
  const std::string file = b.Build();
  qv::TPowerPointDocument d;
  d.FMaxPages = 1;
  d.LoadFromBytes(qv::TBytes(file.begin(), file.end()));
  ASSERT_EQ(d.SlideCount(), 2);
  EXPECT_EQ(d.GetSlide(1)->Shapes().Count(), 0);
  EXPECT_EQ(d.GetSlide(0)->Shapes().Count(), 2);
}

// ---- slides ----

TEST(PptSlide, OwnBackgroundShapesComeFirst) {
  TPptBuilder b;
  TPptSlide s;
  s.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Foreground"));
  s.Shapes.push_back(PptShape(1026, 0xE00, {}, u"Backdrop"));
  b.Slides.push_back(s);
  auto d = Load(b);
  EXPECT_EQ(d->GetSlide(0)->Master(), nullptr);
  const std::string h = Html(d.get());
  ASSERT_NE(h.find("Backdrop"), std::string::npos);
  EXPECT_LT(h.find("Backdrop"), h.find("Foreground"));
}

TEST(PptSlide, OverriddenMasterPlaceholderIsNotDrawn) {
  TPptBuilder b = MasterDeck();
  b.Slides[0].Shapes.push_back(PptShape(2000, 0xA00, {{0x03BF, 0x04000400}}, u"Master title"));
  b.Slides[1].Shapes.push_back(PptShape(1025, 0xA00, {{0x0301, 2000}}, u"Slide title"));
  auto d = Load(b);
  ASSERT_EQ(d->GetSlide(0)->Master(), d->GetMaster(0));
  const std::string h = Html(d.get());
  EXPECT_NE(h.find("Slide title"), std::string::npos);
  EXPECT_EQ(h.find("Master title"), std::string::npos);
}

TEST(PptSlide, MasterTextOnlyForUserDrawnShapesAndTheSameEveryTime) {
  TPptBuilder b = MasterDeck();
  b.Slides[0].Shapes.push_back(PptShape(2000, 0xA00, {{0x03BF, 0x04000400}}, u"Drawn by the user"));
  b.Slides[0].Shapes.push_back(PptShape(2001, 0xA00, {{0x03BF, 0x00000000}}, u"Placeholder prompt"));
  TPptSlide second = b.Slides[1];
  second.SlideId = 257;
  b.Slides.push_back(second);
  auto d = Load(b);
  ASSERT_EQ(d->SlideCount(), 2);
  const std::string first = Html(d->GetSlide(0));
  EXPECT_NE(first.find("Drawn by the user"), std::string::npos);
  EXPECT_NE(first.find("master:true"), std::string::npos);
  EXPECT_EQ(first.find("Placeholder prompt"), std::string::npos);
  EXPECT_EQ(Html(d->GetSlide(0)), first);
  // The master keeps its texts as read.
  EXPECT_EQ(d->GetMaster(0)->Shapes().GetItem(2)->FText, u"Placeholder prompt");
  EXPECT_NE(Html(d->GetSlide(1)).find("Drawn by the user"), std::string::npos);
}

TEST(PptSlide, HiddenShapesAreNotDrawn) {
  TPptBuilder b = MasterDeck();
  const uint32_t hidden = 0x04000400u | 0x00020002u;
  b.Slides[0].Shapes.push_back(PptShape(2000, 0xA00, {{0x03BF, hidden}}, u"Hidden on master"));
  b.Slides[1].Shapes.push_back(PptShape(1025, 0xA00, {{0x03BF, 0x00020002}}, u"Hidden on slide"));
  b.Slides[1].Shapes.push_back(PptShape(1026, 0xA00, {{0x03BF, 0x00020000}}, u"Only one bit"));
  auto d = Load(b);
  const std::string h = Html(d.get());
  EXPECT_EQ(h.find("Hidden on master"), std::string::npos);
  EXPECT_EQ(h.find("Hidden on slide"), std::string::npos);
  EXPECT_NE(h.find("Only one bit"), std::string::npos);
}

TEST(PptSlide, MasterBackgroundsInReverseOrder) {
  TPptBuilder b = MasterDeck();
  b.Slides[0].Shapes.push_back(PptShape(2000, 0xE00, {{0x03BF, 0x04000400}}, u"Back one"));
  b.Slides[0].Shapes.push_back(PptShape(2001, 0xE00, {{0x03BF, 0x04000400}}, u"Back two"));
  auto d = Load(b);
  const std::string h = Html(d->GetSlide(0));
  ASSERT_NE(h.find("Back one"), std::string::npos);
  ASSERT_NE(h.find("Back two"), std::string::npos);
  EXPECT_LT(h.find("Back two"), h.find("Back one"));
}

TEST(PptSlide, SchemeColoursOfTheSlideElseTheMaster) {
  TPptBuilder b = MasterDeck();
  b.Slides[0].Scheme = {0x10, 0x11, 0x00332211, 0x13, 0x14, 0x15, 0x16, 0x17};
  TPptSlide own = b.Slides[1];
  own.SlideId = 257;
  own.Scheme = {0x20, 0x21, 0x00665544, 0x23, 0x24, 0x25, 0x26, 0x27};
  b.Slides.push_back(own);
  auto d = Load(b);
  ASSERT_EQ(d->SlideCount(), 2);
  struct {
    int slide;
    uint32_t value, expected;
  } cases[] = {
      {0, 0x02000000u, 0xFF332211u},  // no scheme of its own: the master's
      {1, 0x02000000u, 0xFF665544u},  // its own scheme
      {1, 0xFE123456u, 0xFE123456u},  // an RGB value goes to the master, which has no master
      {1, 0xFFFFFFFFu, 0xFF000020u},  // -1 is scheme colour 0
      {1, 0x08000000u, 0x08000000u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(d->GetSlide(c.slide)->ColorbyIndex(int32_t(c.value)), c.expected) << c.slide << " " << c.value;
  EXPECT_FALSE(d->GetSlide(0)->HasColorScheme());
  EXPECT_TRUE(d->GetMaster(0)->HasColorScheme());
}

}  // namespace

namespace {

// The corpus files: each converts, or fails with one error.
TEST(PptCorpus, EveryFileConvertsOrFailsCleanly) {
  const char* dir = std::getenv("QV_CORPUS");
  const std::string root = std::string(dir ? dir : "../shared/corpus") + "/ppt/";
  struct {
    const char* name;
    const char* text;  // a text of its slides; null when the file does not open
    bool encrypted;
  } files[] = {
      {"SampleShow.ppt", "This is the second slide", false},
      {"WithMaster.ppt", "This text comes from the Master Slide", false},
      {"bullets.ppt", "follows the design pattern", false},
      {"textract_raw_text.ppt", "I love PowerPoint. A lot.", false},
      {"57272_corrupted_usereditatom.ppt", nullptr, false},
      {"Password_Protected-hello.ppt", nullptr, true},
      {"cryptoapi-proc2356.ppt", nullptr, true},
  };
  for (const auto& f : files) {
    const std::string path = root + f.name;
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) GTEST_SKIP() << "no corpus at " << root;
    const qv::TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qv::TPowerPointDocument d;
    if (f.encrypted) {
      EXPECT_THROW(d.LoadFromBytes(bytes), qv::EHtOfficeFileEncrypted) << f.name;
      continue;
    }
    d.LoadFromBytes(bytes);
    EXPECT_GT(d.SlideCount(), 0) << f.name;
    if (f.text) {
      EXPECT_NE(rtl::UTF16ToUTF8(d.AsHTML()).find(f.text), std::string::npos) << f.name;
    }
  }
}

}  // namespace

namespace {

using qvtest::Append;
using qvtest::Container;
using qvtest::Data32;
using qvtest::Record;

// A presentation whose only slide holds groups nested Depth deep, each with one text shape.
TPptBuilder NestedGroups(int Depth) {
  qvtest::Bytes inner = PptShape(5000, 0xA00, {}, u"Deepest");
  for (int i = 0; i < Depth; ++i) {
    qvtest::Bytes g = Container(0xF004, [&] {
      qvtest::Bytes c = Record(0xF009, 0, Data32({0, 0, 100, 100}), 1);
      Append(c, qvtest::ShapeRecord(0, uint32_t(3000 + i), 0x201));
      return c;
    }());
    Append(g, inner);
    inner = Container(0xF003, g);
  }
  TPptBuilder b;
  TPptSlide s;
  s.Shapes.push_back(inner);
  b.Slides.push_back(s);
  return b;
}

TEST(PptHostile, GroupNestingStopsAtTheBound) {
  auto shallow = Load(NestedGroups(3));
  const auto& ss = shallow->GetSlide(0)->Shapes();
  // The drawing's own group, three groups and the text shape.
  ASSERT_EQ(ss.Count(), 5);
  EXPECT_EQ(ss.GetItem(4)->FText, u"Deepest");
  EXPECT_EQ(ss.GetItem(4)->FParent, ss.GetItem(3));
  EXPECT_EQ(ss.GetItem(1)->FParent, nullptr);
  auto deep = Load(NestedGroups(200));
  const int32_t n = deep->GetSlide(0)->Shapes().Count();
  EXPECT_EQ(n, qv::TPowerPointDocument::MaxNesting);
  EXPECT_EQ(Html(deep.get()).find("Deepest"), std::string::npos);
}

TEST(PptHostile, PersistOffsetsBeyondTheStreamSkipTheirSlide) {
  TPptBuilder b;
  TPptSlide a, c;
  a.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Kept"));
  c.SlideId = 257;
  b.Slides = {a, c};
  std::string file = b.Build();
  // The second slide's offset in the directory (persist id 3) points far beyond the stream.
  const std::string key("\x03\x00\x10\x00", 4);
  const size_t at = file.find(key);
  ASSERT_NE(at, std::string::npos);
  qvtest::SetLE32(file, at + 4, 0x7FFFFFF0u);
  qv::TPowerPointDocument d;
  d.LoadFromBytes(qv::TBytes(file.begin(), file.end()));
  ASSERT_EQ(d.SlideCount(), 1);
  EXPECT_NE(rtl::UTF16ToUTF8(d.AsHTML()).find("Kept"), std::string::npos);
}

TEST(PptHostile, AnEditPointingAtItselfEndsTheChain) {
  TPptBuilder b;
  TPptSlide s;
  s.Shapes.push_back(PptShape(1025, 0xA00, {}, u"Once"));
  b.Slides.push_back(s);
  std::string file = b.Build();
  // The only edit names itself as the previous one.
  const std::string edit("\x00\x00\xF5\x0F\x1C\x00\x00\x00", 8);
  const size_t at = file.find(edit);
  ASSERT_NE(at, std::string::npos);
  const size_t streamStart = file.find(std::string("\x0F\x00\xEE\x03", 4));
  ASSERT_NE(streamStart, std::string::npos);
  qvtest::SetLE32(file, at + 8 + 8, uint32_t(at - streamStart));
  qv::TPowerPointDocument d;
  d.LoadFromBytes(qv::TBytes(file.begin(), file.end()));
  EXPECT_EQ(d.SlideCount(), 1);
  EXPECT_EQ(d.PersistDirectory().size(), 2u);
}

}  // namespace
