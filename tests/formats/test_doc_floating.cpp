// The DOC drawing group: the blip store's pictures (in the table stream and in the WordDocument
// stream), the shape trees of drawings with their groups, damaged and deeply nested containers,
// and the search for a shape at any depth.
#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

#include "formats/doc_fixture.h"
#include "formats/word/doc_document.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::PutLE16;
using qvtest::PutLE32;

std::string Record(uint16_t VerInst, uint16_t Type, const std::string& Body) {
  std::string r;
  PutLE16(r, VerInst);
  PutLE16(r, Type);
  PutLE32(r, uint32_t(Body.size()));
  return r + Body;
}
std::string Container(uint16_t Type, const std::string& Body) { return Record(0x000F, Type, Body); }

// A shape container holding only its shape record.
std::string Shape(uint32_t Id, bool Group = false) {
  std::string fsp;
  PutLE32(fsp, Id);
  PutLE32(fsp, Group ? 1 : 0);
  // Instance 1: a rectangle, drawn with its default outline.
  return Container(0xF004, Record(0x0012, 0xF00A, fsp));
}
// A shape anchored vertically to the page (posrelv 1, posv 0).
std::string PageShape(uint32_t Id) {
  std::string fsp, opt;
  PutLE32(fsp, Id);
  PutLE32(fsp, 0);
  PutLE16(opt, 0x0392);
  PutLE32(opt, 1);
  PutLE16(opt, 0x0391);
  PutLE32(opt, 0);
  return Container(0xF004, Record(0x0012, 0xF00A, fsp) + Record(0x0023, 0xF00B, opt));
}
std::string Group(uint32_t Id, const std::string& Children) { return Container(0xF003, Shape(Id, true) + Children); }

// A PNG blip record with Payload as its picture bytes.
std::string PngBlip(const std::string& Payload) { return Record(0x6E00, 0xF01E, std::string(17, '\x01') + Payload); }
// An FBSE of a PNG whose picture is at foDelay (0xFFFFFFFF: right after the entry).
std::string Fbse(uint32_t FoDelay, const std::string& Inline) {
  std::string b(36, '\0');
  b[0] = b[1] = 6;
  std::string d;
  PutLE32(d, FoDelay);
  b.replace(28, 4, d);
  return Record(0x0062, 0xF007, b + Inline);
}

// The drawing group content: the drawing-group container with its blip store, then each drawing
// (its byte, the drawing container with its drawing record, the shapes).
std::string DggInfo(const std::vector<std::string>& Entries, const std::vector<std::string>& Drawings) {
  std::string store;
  for (const std::string& e : Entries) store += e;
  std::string s = Container(0xF000, Record(0x0006, 0xF006, std::string(16, '\0')) + Container(0xF001, store));
  for (const std::string& d : Drawings) s += '\x01' + Container(0xF002, Record(0x0010, 0xF008, std::string(8, '\0')) + d);
  return s;
}

std::unique_ptr<TWordDocument> Read(const std::string& Prefix, const std::string& Content,
                                    const std::string& MainStream = std::string()) {
  auto d = std::make_unique<TWordDocument>();
  if (!MainStream.empty()) d->MainStream = std::make_unique<rtl::TBytesStream>(TBytes(MainStream.begin(), MainStream.end()));
  const std::string all = Prefix + Content;
  rtl::TBytesStream table(TBytes(all.begin(), all.end()));
  d->ReadDrawingGroupData(table, int64_t(Prefix.size()), int64_t(Content.size()));
  return d;
}

String Data(const TOfficeBlip* B) { return B ? String(B->Data.begin(), B->Data.end()) : String(u"<none>"); }

TEST(DocDrawingGroup, PicturesFromTheTableAndTheWordDocumentStreams) {
  const std::string main = std::string(5, 'x') + PngBlip("MAIN");
  const auto d = Read("prefix", DggInfo({Fbse(0xFFFFFFFF, PngBlip("INLINE")), Fbse(5, ""), Fbse(1 << 30, "")}, {}), main);
  ASSERT_EQ(d->BlipPictures.size(), 3u);
  EXPECT_EQ(Data(d->BlipbyIndex(0)), u"INLINE");
  EXPECT_EQ(d->BlipPictures[0]->Kind, u"PNG");
  EXPECT_EQ(Data(d->BlipbyIndex(1)), u"MAIN");
  // An offset past the WordDocument stream reads nothing, but the entry keeps its place.
  EXPECT_TRUE(d->BlipPictures[2]->Data.empty());
  EXPECT_EQ(d->BlipbyIndex(3), nullptr);
  EXPECT_EQ(d->BlipbyIndex(-1), nullptr);
}

TEST(DocDrawingGroup, AMetafileThatDoesNotInflateLeavesItsEntryEmpty) {
  std::string header(34, '\0');
  header[28] = 8;  // cbSave; compression 0: deflate
  const std::string emf = Record(0x3D40, 0xF01A, std::string(16, '\0') + header + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
  const auto d = Read("", DggInfo({Fbse(0xFFFFFFFF, emf), Fbse(0xFFFFFFFF, PngBlip("NEXT"))}, {Shape(3)}));
  ASSERT_EQ(d->BlipPictures.size(), 2u);
  EXPECT_TRUE(d->BlipPictures[0]->Data.empty());
  EXPECT_EQ(Data(d->BlipbyIndex(1)), u"NEXT");
  EXPECT_EQ(d->Shapes->Count(), 1);
}

TEST(DocDrawingGroup, GroupsOwnTheirShapesAndLaterShapesAreTopLevel) {
  const auto d = Read("", DggInfo({}, {Group(10, Shape(11) + Shape(12)) + Shape(13), Shape(20)}));
  ASSERT_EQ(d->Shapes->Count(), 3);
  TOfficeArtShape* g = d->Shapes->GetItem(0);
  EXPECT_EQ(g->FFSP.spid, 10u);
  ASSERT_TRUE(g->FChildren);
  ASSERT_EQ(g->FChildren->Count(), 2);
  EXPECT_EQ(g->FChildren->GetItem(0)->FFSP.spid, 11u);
  EXPECT_EQ(g->FChildren->GetItem(1)->FFSP.spid, 12u);
  EXPECT_EQ(g->FChildren->GetItem(1)->FParent, g);
  EXPECT_EQ(d->Shapes->GetItem(1)->FFSP.spid, 13u);
  EXPECT_EQ(d->Shapes->GetItem(1)->FParent, nullptr);
  // The second drawing's shape follows the first drawing's shapes.
  EXPECT_EQ(d->Shapes->GetItem(2)->FFSP.spid, 20u);
  EXPECT_EQ(FindOfficeArtShape(d->Shapes.get(), 12), g->FChildren->GetItem(1));
  EXPECT_EQ(FindOfficeArtShape(d->Shapes.get(), 13), d->Shapes->GetItem(1));
  EXPECT_EQ(FindOfficeArtShape(d->Shapes.get(), 99), nullptr);
}

TEST(DocDrawingGroup, ContentPastTheStreamKeepsNoPicturesOrShapes) {
  std::string c = DggInfo({Fbse(0xFFFFFFFF, PngBlip("P"))}, {Shape(5)});
  // The drawing-group container claims more bytes than the stream holds.
  c[4] = '\xF0';
  c[5] = '\xFF';
  const auto d = Read("", c);
  EXPECT_TRUE(d->BlipPictures.empty());
  EXPECT_EQ(d->Shapes->Count(), 0);
}

TEST(DocDrawingGroup, DeepGroupsAreBoundedAndKeepEveryShape) {
  std::string nested = Shape(100000);
  const int depth = 1000;
  for (int i = depth; i-- > 0;) nested = Group(uint32_t(i + 1), nested);
  const auto d = Read("", DggInfo({}, {nested}));
  ASSERT_EQ(d->Shapes->Count(), 1);
  int count = 0, deepest = 0;
  std::vector<std::pair<TOfficeArtShape*, int>> stack{{d->Shapes->GetItem(0), 1}};
  while (!stack.empty()) {
    auto [s, level] = stack.back();
    stack.pop_back();
    ++count;
    deepest = std::max(deepest, level);
    if (s->FChildren)
      for (int i = 0; i < s->FChildren->Count(); ++i) stack.push_back({s->FChildren->GetItem(i), level + 1});
  }
  EXPECT_EQ(count, depth + 1);
  EXPECT_LE(deepest, TOfficeArtShape::MaxGroupDepth + 1);
  const TOfficeArtShape* leaf = FindOfficeArtShape(d->Shapes.get(), 100000);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->FFSP.spid, 100000u);
}

// A document holding one drawing with shape 7 anchored at character 5 with the wrap, clear code
// and bounds (in twips), converting into an empty body.
struct TFloating {
  std::unique_ptr<TWordDocument> D;
  TFloating(TSPATextWrap Wrap, uint8_t Clear, TWordBounds Bounds, bool PageAnchored = false)
      : D(Read("", DggInfo({}, {PageAnchored ? PageShape(7) : Shape(7)}))) {
    TWordFloatPic f;
    f.Cp = 5;
    f.ShapeId = 7;
    f.Wrap = Wrap;
    f.Clear = Clear;
    f.Bounds = Bounds;
    D->FloatPics.push_back(f);
    D->Root = std::make_unique<THtmlNode>();
    D->Root->Parse(u"<div></div>");
    D->CurrentNode = static_cast<THtmlNode*>(D->Root->NodebyName(u"div"));
  }
  std::string Html(int32_t Cp, bool Absolute) {
    D->RenderFloatingShape(Cp, Cp, Absolute);
    return rtl::UTF16ToUTF8(D->CurrentNode->InnerHTML());
  }
};

TEST(DocFloatingShapes, WrappedShapesFloatBySideWithTheirBoundsShifted) {
  TFloating left(stwSquare, 0, {2250, 300, 3750, 1800});
  const std::string l = left.Html(5, true);
  EXPECT_EQ(l.rfind("<div style=\"float: left;margin: 10px;\"><div shape-id=\"7\"", 0), 0u) << l;
  EXPECT_NE(l.find("position: relative;"), std::string::npos) << l;
  EXPECT_NE(l.find("left: 0px; top: 20px; width: 100px; height: 100px;"), std::string::npos) << l;
  TFloating right(stwAround, 3, {3750, 300, 5250, 1800});
  const std::string r = right.Html(5, true);
  EXPECT_EQ(r.rfind("<div style=\"float: right;margin: 10px;clear: both;\"><div shape-id=\"7\"", 0), 0u) << r;
  EXPECT_NE(r.find("left: 0px; top: 20px; width: 100px; height: 100px;"), std::string::npos) << r;
}

TEST(DocFloatingShapes, AbsoluteShapesOnThePageOrBesideTheirParagraph) {
  const TWordBounds b{1500, 1500, 3000, 3000};
  TFloating page(stwAbsolute, 0, b, true);
  page.D->Margins.Top = 30;
  const std::string p = page.Html(5, true);
  // Placed on the page: no wrapper, and the top counts from the top margin.
  EXPECT_EQ(p.rfind("<div shape-id=\"7\"", 0), 0u) << p;
  EXPECT_NE(p.find("position: absolute;"), std::string::npos) << p;
  EXPECT_NE(p.find("left: 100px; top: 70px; width: 100px; height: 100px;"), std::string::npos) << p;
  TFloating para(stwAbsolute, 0, b);
  para.D->Margins.Top = 30;
  const std::string q = para.Html(5, true);
  EXPECT_EQ(q.rfind("<div style=\"position:relative\"><div shape-id=\"7\"", 0), 0u) << q;
  EXPECT_NE(q.find("left: 100px; top: 100px;"), std::string::npos) << q;
  // Not absolute (inside a SHAPE field): placed relatively in the line.
  TFloating field(stwAbsolute, 0, b, true);
  const std::string r = field.Html(5, false);
  EXPECT_EQ(r.rfind("<div style=\"position:relative; display: inline-block;\"><div shape-id=\"7\"", 0), 0u) << r;
  EXPECT_NE(r.find("position: relative;"), std::string::npos) << r;
}

TEST(DocFloatingShapes, NothingWithoutAnAnchorOrAShape) {
  TFloating f(stwSquare, 0, {0, 0, 1500, 1500});
  EXPECT_EQ(f.Html(4, true), "");
  f.D->FloatPics[0].ShapeId = 8;
  EXPECT_EQ(f.Html(5, true), "");
}

// Text boxes over a text of three paragraphs: the main text "ab" with a drawn object, and two
// stories "box" and "two", each ending in a drawn object of its own.
struct TBoxes {
  std::unique_ptr<TWordDocument> D;
  static constexpr int32_t kFc = 1000;
  TBoxes(const std::string& Drawing = std::string()) : D(Read("", DggInfo({}, {Drawing}))) {
    const String text = u"ab\x08\rbox\x08\rtwo\x08\r";
    D->Text.AddBlock(kFc, kFc + int32_t(text.size()), 0, text, true, 0);
    D->StyleIndexer = std::make_unique<TStyleIndexer>();
    auto* s = new TWordParaStyle();
    D->ParaStyles->Add(s);
    D->Paras = {{kFc, kFc + 3, s}, {kFc + 4, kFc + 8, s}, {kFc + 9, kFc + 13, s}};
    D->CharRuns = {{kFc, kFc + 13, s}};
    D->Root = std::make_unique<THtmlNode>();
    D->Root->Parse(u"<div></div>");
    D->CurrentNode = static_cast<THtmlNode*>(D->Root->NodebyName(u"div"));
  }
  // The anchor position of the drawn object at character At (0-based).
  int32_t AnchorAt(int32_t At) const { return D->Text.FctoCp(kFc + At) - 1; }
  void Box(int32_t StoryParagraph, int32_t AnchorChar, int32_t ShapeId = 0, TWordBounds Bounds = {0, 0, 1500, 750}) {
    TWordTextBox t;
    t.FirstCp = D->Text.FctoCp(D->Paras[size_t(StoryParagraph)].FcFirst);
    t.LastCp = D->Text.FctoCp(D->Paras[size_t(StoryParagraph)].FcLast);
    t.AnchorCp = AnchorAt(AnchorChar);
    t.ShapeId = ShapeId;
    t.Bounds = Bounds;
    D->TextBoxes.push_back(t);
  }
  std::string Html() { return rtl::UTF16ToUTF8(D->CurrentNode->InnerHTML()); }
  static size_t Count(const std::string& S, const std::string& Part) {
    size_t n = 0;
    for (size_t at = S.find(Part); at != std::string::npos; at = S.find(Part, at + 1)) ++n;
    return n;
  }
};

TEST(DocTextBoxRendering, StoryInAFrameOfTheAnchorsSize) {
  TBoxes b;
  b.Box(1, 2);
  EXPECT_EQ(b.D->TextBoxIndex(b.AnchorAt(2)), 0);
  EXPECT_EQ(b.D->TextBoxIndex(b.AnchorAt(2) + 1), -1);
  EXPECT_EQ(b.D->TextBoxIndex(0), -1);
  EXPECT_FALSE(b.D->RenderTextBox(b.AnchorAt(2)));
  const std::string h = b.Html();
  EXPECT_EQ(h.rfind("<div style=\"display:inline-block;draggable:true;height:50px;resize:both;width:100px;\"><div>box", 0), 0u) << h;
  EXPECT_NE(h.find("box"), std::string::npos) << h;
  EXPECT_EQ(h.find("two"), std::string::npos) << h;
}

// A shape with the given properties, loaded the way the document loads its shapes.
std::unique_ptr<TOfficeArtShape> LoadedShape(TWordDocument& D, const std::vector<std::pair<uint16_t, uint32_t>>& Props) {
  std::string fsp, opt;
  PutLE32(fsp, 4);
  PutLE32(fsp, 0);
  for (auto [id, value] : Props) {
    PutLE16(opt, id);
    PutLE32(opt, value);
  }
  const std::string c = Container(0xF004, Record(0x0012, 0xF00A, fsp) +
                                              Record(uint16_t(0x0003 | Props.size() << 4), 0xF00B, opt));
  rtl::TBytesStream s(TBytes(c.begin(), c.end()));
  s.Seek(8, rtl::soBeginning);
  return D.LoadShape(s, int64_t(c.size()));
}

TEST(DocShapeProperties, LineColourLineStyleAndFixedPoint) {
  TWordDocument d;
  // lineColor stores red, green, blue from its low byte; the result is opaque.
  auto coloured = LoadedShape(d, {{0x01C0, 0x00332211}, {0x0102, 0x00018000}, {0x0100, 0xFFFF8000}});
  ASSERT_TRUE(coloured);
  EXPECT_EQ(ShapeLineColor(coloured.get()), 0xFF112233u);
  EXPECT_EQ(ShapeLineStyle(coloured.get()), u"");
  EXPECT_DOUBLE_EQ(ShapePropertyFixed(coloured.get(), 0x0102), 1.5);
  EXPECT_DOUBLE_EQ(ShapePropertyFixed(coloured.get(), 0x0100), -0.5);
  EXPECT_DOUBLE_EQ(ShapePropertyFixed(coloured.get(), 0x0103), 0.0);
  // A black line is not "no colour", and a line style needs no colour.
  auto black = LoadedShape(d, {{0x01C0, 0}, {0x01CD, 0}});
  ASSERT_TRUE(black);
  EXPECT_EQ(ShapeLineColor(black.get()), 0xFF000000u);
  EXPECT_EQ(ShapeLineStyle(black.get()), u"solid");
  auto plain = LoadedShape(d, {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(ShapeLineColor(plain.get()), 0u);
  EXPECT_EQ(ShapeLineStyle(plain.get()), u"");
}

TEST(DocTextBoxRendering, PageAnchoredShapeAndLineStyleBorder) {
  // The page-anchored shape has no line colour: its line style alone gives a transparent border.
  std::string fsp, opt;
  PutLE32(fsp, 9);
  PutLE32(fsp, 0);
  for (auto [id, value] : {std::pair<uint16_t, uint32_t>{0x0392, 1}, {0x0391, 0}, {0x01CD, 0}}) {
    PutLE16(opt, id);
    PutLE32(opt, value);
  }
  TBoxes b(Container(0xF004, Record(0x0012, 0xF00A, fsp) + Record(0x0033, 0xF00B, opt)));
  b.D->Margins.Top = 10;
  b.Box(1, 2, 9, {300, 600, 1800, 1350});
  EXPECT_TRUE(b.D->RenderTextBox(b.AnchorAt(2)));
  const std::string h = b.Html();
  EXPECT_EQ(h.find("display"), std::string::npos) << h;
  EXPECT_NE(h.find("border:solid #00000000 1px;draggable:true;height:50px;left:20px;position:absolute;resize:both;top:30px;"), std::string::npos) << h;
}

TEST(DocTextBoxRendering, SelfAndMutuallyAnchoredBoxesRenderOnce) {
  // The box's story holds its own anchor.
  TBoxes self;
  self.Box(1, 7);
  self.D->RenderTextBox(self.AnchorAt(7));
  EXPECT_EQ(TBoxes::Count(self.Html(), "resize:both"), 1u) << self.Html();
  // Each story holds the other box's anchor: the walk enters the second box once, then stops.
  TBoxes pair;
  pair.Box(1, 12);
  pair.Box(2, 7);
  pair.D->RenderTextBox(pair.AnchorAt(12));
  const std::string h = pair.Html();
  EXPECT_EQ(TBoxes::Count(h, "resize:both"), 2u) << h;
  EXPECT_NE(h.find("two"), std::string::npos) << h;
  EXPECT_TRUE(pair.D->TextBoxesOpen.empty());
}

TEST(DocTextBoxRendering, FooterBoxPlacedInTheFooterArea) {
  TBoxes b;
  TWordSection s;
  s.Left = 10;
  s.Bottom = 60;
  s.FooterDistance = 50;
  s.PageHeight = 1000;
  b.D->Sections.push_back(s);
  b.D->InFooter = true;
  b.Box(1, 2, 0, {300, 900, 1800, 1650});
  b.D->RenderTextBox(b.AnchorAt(2));
  // 60 px - (1000 - 50 - 60) px from the footer area's top, 20 + 10 px from the left.
  EXPECT_NE(b.Html().find("left:30px;position:absolute;resize:both;top:-830px;"), std::string::npos) << b.Html();
}

TEST(DocSpecialCharacters, DrawnObjectsAndPictureCharacters) {
  TBoxes b(Shape(7));
  TWordParaStyle* spec = new TWordParaStyle();
  spec->Sprms.Properties = {{0x0855, {1}}};
  b.D->ParaStyles->Add(spec);
  b.D->CharRuns = {{TBoxes::kFc, TBoxes::kFc + 13, spec}};
  TWordFloatPic f;
  f.Cp = b.AnchorAt(2);
  f.ShapeId = 7;
  f.Wrap = stwAbsolute;
  f.Bounds = {0, 0, 1500, 1500};
  b.D->FloatPics.push_back(f);
  b.D->HandleSpecialChar(0x08, TBoxes::kFc + 2, 0);
  EXPECT_EQ(b.Html().rfind("<div style=\"position:relative\"><div shape-id=\"7\"", 0), 0u) << b.Html();
  // Inside a SHAPE field the same object is placed in the line.
  TBoxes field(Shape(7));
  field.D->ParaStyles->Add(new TWordParaStyle(*spec));
  field.D->CharRuns = {{TBoxes::kFc, TBoxes::kFc + 13, static_cast<TWordParaStyle*>(field.D->ParaStyles->Last())}};
  field.D->FloatPics.push_back(f);
  field.D->FieldStack.push_back({field.D->CurrentNode, u" SHAPE  \\* MERGEFORMAT ", false});
  field.D->HandleSpecialChar(0x08, TBoxes::kFc + 2, 0);
  EXPECT_EQ(field.Html().rfind("<div style=\"position:relative; display: inline-block;\"><div shape-id=\"7\"", 0), 0u)
      << field.Html();
  // A picture character of form-field data reads no picture (the document has no Data stream).
  TBoxes data;
  TWordParaStyle* form = new TWordParaStyle();
  form->Sprms.Properties = {{0x0806, {1}}, {0x6A03, {0, 0, 0, 0}}};
  data.D->ParaStyles->Add(form);
  data.D->CharRuns = {{TBoxes::kFc, TBoxes::kFc + 13, form}};
  data.D->HandleSpecialChar(0x01, TBoxes::kFc + 2, 0);
  EXPECT_EQ(data.Html(), "");
}

TEST(DocTextBoxRendering, StoriesNestAtMostEightDeep) {
  TBoxes b;
  b.Box(1, 2);
  b.D->TextBoxesOpen.assign(size_t(TWordDocument::MaxTextBoxNesting), 5);
  EXPECT_FALSE(b.D->RenderTextBox(b.AnchorAt(2)));
  EXPECT_EQ(b.Html(), "");
  b.D->TextBoxesOpen.pop_back();
  b.D->RenderTextBox(b.AnchorAt(2));
  EXPECT_EQ(TBoxes::Count(b.Html(), "resize:both"), 1u) << b.Html();
}

// The picture data of an inline picture: a PICF with the goal size (twips) and scaling, an
// optional shape container with its crop from the left (16.16), and a PNG blip-store entry.
std::string InlinePicture(int16_t Goal, uint16_t Scale, int32_t CropLeft = -1) {
  std::string rest;
  if (CropLeft >= 0) {
    std::string fsp, opt;
    PutLE32(fsp, 1);
    PutLE32(fsp, 0);
    PutLE16(opt, 0x0102);
    PutLE32(opt, uint32_t(CropLeft));
    rest += Container(0xF004, Record(0x0012, 0xF00A, fsp) + Record(0x0013, 0xF00B, opt));
  } else {
    rest += Record(0x0000, 0xF00C, "");  // a record that is not a shape
  }
  rest += Fbse(0xFFFFFFFF, PngBlip("PIXELS"));
  std::string picf(68, '\0');
  std::string v;
  PutLE32(v, uint32_t(68 + rest.size()));
  picf.replace(0, 4, v);
  v.clear();
  PutLE16(v, uint16_t(Goal));
  PutLE16(v, uint16_t(Goal));
  PutLE16(v, Scale);
  PutLE16(v, Scale);
  picf.replace(28, 8, v);
  return picf + rest;
}

struct TInline {
  TFloating F{stwSquare, 0, {}};
  std::string Bytes;
  rtl::TBytesStream Data;
  explicit TInline(const std::string& Picture) : Bytes("pad" + Picture), Data(TBytes(Bytes.begin(), Bytes.end())) {
    F.D->FEmbedImages = false;
    F.D->FImageURLPrefix = u"img:";
  }
  std::string Html() {
    F.D->ReadInlinePicture(3, Data);
    return rtl::UTF16ToUTF8(F.D->CurrentNode->InnerHTML());
  }
};

TEST(DocInlinePictures, ScaledToTheirGoalAndServedLazily) {
  TInline p(InlinePicture(1500, 500));
  EXPECT_EQ(p.Html(), "<img height=\"50\" loading=\"lazy\" src=\"img:P0\" width=\"50\"/>");
  p.Html();
  p.Html();
  const std::string h = p.Html();
  EXPECT_NE(h.find("src=\"img:P3\""), std::string::npos) << h;
  ASSERT_EQ(p.F.D->Pictures.size(), 4u);
  const TBytes image = p.F.D->GetImage(u"P3");
  EXPECT_EQ(std::string(image.begin(), image.end()), "PIXELS");
  EXPECT_TRUE(p.F.D->GetImage(u"P4").empty());
}

TEST(DocInlinePictures, CropsGiveAWrapperAndAnOffset) {
  const struct {
    int32_t CropLeft;
    uint16_t Scale;
    const char* Html;
  } cases[] = {
      // 10 % of 100 px, shown at half size: 6 px of the 56 px picture are cut off.
      {6554, 500,
       "<div style=\"position:relative;display:inline-block;overflow:hidden;width:50px;height:50px;\"><img "
       "height=\"50\" loading=\"lazy\" src=\"img:P0\" style=\"position:absolute;left:-6;top:0\" width=\"56\"/></div>"},
      // A crop beyond the picture crops nothing.
      {2 << 16, 1000, "<img height=\"100\" loading=\"lazy\" src=\"img:P0\" width=\"100\"/>"},
      {0, 0, "<img height=\"0\" loading=\"lazy\" src=\"img:P0\" width=\"0\"/>"},
  };
  for (const auto& c : cases) {
    TInline p(InlinePicture(1500, c.Scale, c.CropLeft));
    const std::string h = p.Html();
    // Whatever the picture's shape draws comes before the picture.
    const size_t at = h.find(std::string(c.Html));
    EXPECT_NE(at, std::string::npos) << h;
    EXPECT_EQ(at + std::string(c.Html).size(), h.size()) << h;
  }
}

TEST(DocInlinePictures, DamagedDataAddsNothing) {
  std::string cut = InlinePicture(1500, 500);
  cut.resize(cut.size() - 10);  // the blip runs past the data
  TInline p(cut.substr(0, 60));
  EXPECT_EQ(p.Html(), "");
  EXPECT_TRUE(p.F.D->Pictures.empty());
}

}  // namespace
}  // namespace qv
