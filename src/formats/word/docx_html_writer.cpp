// The HTML to DOCX writer. The walk carries the current output node by value: a child's changes
// to it do not reach its parent or later siblings. Blocks open paragraphs (an empty one is
// reused), inline content goes into runs of the current paragraph, tables keep their grid state
// (vertical merges, spans, column widths) in their own THtmlImportData.
#include "formats/word/docx_html_writer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "canvas/document_converter.h"
#include "canvas/drawing_tools.h"
#include "css/css_computed_style.h"
#include "css/css_style_getters.h"
#include "formats/word/docx_paragraph.h"
#include "formats/word/docx_pictures.h"
#include "formats/word/docx_runs.h"
#include "formats/word/docx_tables.h"
#include "layout/element.h"
#include "layout/replaced_elements.h"
#include "markup/colour_values.h"
#include "office/oo_relations.h"
#include "rtl/numbers.h"

namespace qv {

using rtl::IntToStr;

namespace {

const char16_t* const kHyperlinkRelation = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
const char16_t* const kWordNamespace = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Rounded halves to even.
int64_t RoundEven(double V) {
  // A NaN is unequal to itself and gives 0. The two limits keep the value within int64_t, where an
  // overflowing conversion would be undefined. In the default rounding mode 2.5 gives 2 and 3.5
  // gives 4.
  if (!(V == V)) return 0;
  if (V > 9e15) return int64_t(9e15);
  if (V < -9e15) return -int64_t(9e15);
  return int64_t(std::nearbyint(V));
}

String Twips(float Px) { return IntToStr(RoundEven(double(Px) * 15)); }

TBaseElementStyle* StyleOf(TStyledHTMLNode* E) { return E ? E->FStyle.get() : nullptr; }

// An element without a style counts as inline, so it goes into the current paragraph instead of
// opening one.
TDisplayStyle DisplayOf(TStyledHTMLNode* E) {
  TBaseElementStyle* s = StyleOf(E);
  return s ? s->Display() : dsInline;
}

bool IsAbsolute(TStyledHTMLNode* E) {
  TBaseElementStyle* s = StyleOf(E);
  return s && (s->Position() == epAbsolute || s->Position() == epFixed);
}

bool IsInlineDisplay(TDisplayStyle D) { return D == dsInline || D == dsInlineBlock; }

// The nearest of N and its ancestors tagged one of the tags; null when none is.
THtXMLNode* UpToTag(THtXMLNode* N, std::initializer_list<const char16_t*> Tags) {
  for (THtXMLNode* p = N; p; p = p->Parent())
    for (const char16_t* t : Tags)
      if (p->Tag() == t) return p;
  return nullptr;
}

bool LastChildIs(THtXMLNode* N, const char16_t* Tag) {
  THtNode* last = N->LastChild();
  return last && last->Tag() == Tag;
}

// A text that is empty or holds only characters up to the space.
bool IsBlank(const String& S) {
  for (char16_t c : S)
    if (c > u' ') return false;
  return true;
}

// The text of the text elements of a subtree, in document order, without recursion.
String SubtreeText(TElement* E) {
  String r;
  // end becomes the first node after the subtree: the next sibling of E or, when it has none, of
  // its nearest ancestor that has one. It stays null when E closes the document, and the walk then
  // runs to the last node.
  THtNode* end = E->NextSibling();
  for (THtNode* p = E->Parent(); !end && p; p = p->Parent()) end = p->NextSibling();
  for (THtNode* n = E; n && n != end; n = n->NextNode())
    if (auto* s = dynamic_cast<TStyledHTMLNode*>(n))
      if (s->IsText()) r += s->GetInnerText();
  return r;
}

// ---- Paragraph properties ----

void SetParagraphAlignment(THtXMLNode* P, THAlign Align) {
  const char16_t* v = nullptr;
  switch (Align) {
    case thStart: v = u"start"; break;
    case thEnd: v = u"end"; break;
    case thLeft: v = u"left"; break;
    case thRight: v = u"right"; break;
    case thCenter: v = u"center"; break;
    case thJustify: v = u"both"; break;
    // An alignment without a case returns before the properties are touched, so the paragraph gets
    // no w:jc from here.
    default: return;
  }
  auto* para = dynamic_cast<TDOCXPNode*>(P);
  THtXMLNode* props = para ? para->Props() : P->GetCreateNode(u"w:pPr");
  props->GetCreateNode(u"w:jc")->SetAttr(u"w:val", v);
}

THtXMLNode* ParaProps(THtXMLNode* P) {
  auto* para = dynamic_cast<TDOCXPNode*>(P);
  return para ? para->Props() : P->GetCreateNode(u"w:pPr");
}

// Box holds four distances in pixels, not the corners of a rectangle: Left and Right become the
// indents, Top and Bottom the space before and after the paragraph.
void SetParagraphIndents(THtXMLNode* P, const rtl::TRectF& Box) {
  THtXMLNode* props = ParaProps(P);
  THtXMLNode* ind = props->GetCreateNode(u"w:ind");
  ind->SetAttr(u"w:start", Twips(Box.Left));
  ind->SetAttr(u"w:end", Twips(Box.Right));
  THtXMLNode* spacing = props->GetCreateNode(u"w:spacing");
  spacing->SetAttr(u"w:before", Twips(Box.Top));
  spacing->SetAttr(u"w:after", Twips(Box.Bottom));
}

void SetParagraphShading(THtXMLNode* P, uint32_t Colour) { ParaProps(P)->GetCreateNode(u"w:shd")->SetAttr(u"w:fill", ColorToHex(Colour)); }

// The padding on the side where a line starts, which is the right side in right-to-left text.
float StartPadding(TStyledHTMLNode* E) {
  TBaseElementStyle* s = StyleOf(E);
  return s && Direction(*s) == cdRTL ? E->FPaddingRight : E->FPaddingLeft;
}

// Word paragraphs do not nest, so the blocks around an element are folded into its one paragraph:
// their margins and paddings add to the start indent, and the nearest background becomes the
// shading.
void ApplyParagraphStyle(THtXMLNode* P, TBaseElementStyle& Style) {
  TStyledHTMLNode* e = Style.Element();
  rtl::TRectF box;
  uint32_t colour = BackgroundColor(Style);
  if (e) {
    const bool rtl = Direction(Style) == cdRTL;
    const float start = rtl ? e->FPaddingRight : e->FPaddingLeft, end = rtl ? e->FPaddingLeft : e->FPaddingRight;
    box = rtl::TRectF(e->MarginLeft + start, e->MarginTop, e->MarginRight + end, e->MarginBottom);
    // Climbs through block-like ancestors and stops at the first other one, such as a table cell,
    // a positioned element or the body, whose own values are not added. A paragraph with a left
    // margin of 10 in a div with margin 20 and padding 5 gets 35 pixels, written as a w:start of
    // 525.
    for (THtNode* a = e->Parent(); a; a = a->Parent()) {
      auto* s = dynamic_cast<TStyledHTMLNode*>(a);
      if (!s || s->IsText() || !s->FStyle) break;
      const TDisplayStyle d = s->FStyle->Display();
      if (d != dsBlock && d != dsTable && d != dsTableRow && d != dsTableRowGroup && d != dsListItem && d != dsFlex) break;
      if (s->FStyle->Position() != epStatic || s->Tag() == u"body") break;
      box.Left += s->MarginLeft + StartPadding(s);
      // The innermost colour wins: once colour is set, backgrounds further out are not asked.
      if (colour == 0) colour = BackgroundColor(*s->FStyle);
    }
  }
  SetParagraphIndents(P, box);
  if (colour != 0) SetParagraphShading(P, colour);
  SetParagraphAlignment(P, TextAlign(Style));
}

// ---- Lists ----

const char16_t* NumberFormat(TListStyleType T) {
  switch (T) {
    case lstCircle:
    case lstDisk:
    case lstSquare: return u"bullet";
    case lstNone: return u"none";
    case lstDecimal: return u"decimal";
    case lstLowerAlpha:
    case lstLowerLatin: return u"lowerLetter";
    case lstUpperAlpha:
    case lstUpperLatin: return u"upperLetter";
    case lstLowerRoman: return u"lowerRoman";
    case lstUpperRoman: return u"upperRoman";
  }
  return u"decimal";
}

// The numbering part's root element, made when the package has none.
THtXMLNode* NumberingRoot(TDOCXDocument& D) {
  if (D.FNumberingXML && D.FNumberingXML->Tag() == u"w:numbering") return D.FNumberingXML.get();
  D.FNumberingXML = THtXMLNode::CreateWithTag(u"<w:numbering xmlns:w=\"" + String(kWordNamespace) + u"\"/>", nullptr, nullptr);
  // The top node made here may hold w:numbering instead of being it; the element itself is
  // returned in both cases, because numberings are added straight below it.
  if (D.FNumberingXML->Tag() != u"w:numbering")
    if (THtXMLNode* n = D.FNumberingXML->NodebyName(u"w:numbering")) return n;
  return D.FNumberingXML.get();
}

// The text of a level: a first level as the writer always wrote it ("%1." for every style but the
// disc), a deeper one with its own bullet or its own number.
String LevelText(int32_t Level, TListStyleType T) {
  if (T == lstDisk) return u"\u2022";
  if (Level > 0 && T == lstCircle) return u"\u25E6";
  if (Level > 0 && T == lstSquare) return u"\u25AA";
  // Levels count from 0 but Word's placeholders from 1, so level 1 gets "%2.", which Word replaces
  // with that level's own number.
  return u"%" + IntToStr(Level + 1) + u".";
}

// A level of an abstract numbering: level 0 as every list the writer makes starts; a deeper level
// (a list inside an item) shows its own level's number and stands 720 twips further in.
void AddListLevel(THtXMLNode* Abstract, int32_t Level, TListStyleType T) {
  THtXMLNode* lvl = Abstract->Add(u"w:lvl");
  lvl->SetAttr(u"w:ilvl", IntToStr(Level));
  lvl->Add(u"w:start")->SetAttr(u"w:val", u"1");
  lvl->Add(u"w:lvlText")->SetAttr(u"w:val", LevelText(Level, T));
  lvl->Add(u"w:numFmt")->SetAttr(u"w:val", NumberFormat(T));
  THtXMLNode* ppr = lvl->Add(u"w:pPr");
  const String indent = IntToStr(720 * (Level + 1));
  THtXMLNode* tab = ppr->Add(u"w:tabs/w:tab");
  tab->SetAttr(u"w:val", u"num");
  tab->SetAttr(u"w:pos", indent);
  THtXMLNode* ind = ppr->Add(u"w:ind");
  // The number hangs 360 twips before the text: on level 0 the text starts at 720 and the number
  // at 360, on level 1 they stand at 1440 and 1080.
  ind->SetAttr(u"w:hanging", u"360");
  ind->SetAttr(u"w:left", indent);
}

// The abstract numbering a "w:num" the writer has just appended refers to (added right before it).
THtXMLNode* AbstractOf(THtXMLNode* Num) {
  THtNodeList* list = Num->Parent() ? Num->Parent()->ChildNodeList() : nullptr;
  // Holds only directly after AddListNumbering, while Num is still the last child. In any other
  // position the result is null, and the caller then does not record the list for nesting.
  if (!list || list->Count() < 2 || list->GetNode(list->Count() - 1) != Num) return nullptr;
  auto* a = dynamic_cast<THtXMLNode*>(list->GetNode(list->Count() - 2));
  return a && a->Tag() == u"w:abstractNum" ? a : nullptr;
}

// Adds an abstract numbering that has just level 0, then the w:num that refers to it, and returns
// the w:num. The two must stay neighbours in this order, because AbstractOf finds the first by its
// place. Deeper levels are added later by NestedNumbering.
THtXMLNode* AddListNumbering(TDOCXDocument& D, THtmlImportCounters& C, TListStyleType T) {
  THtXMLNode* root = NumberingRoot(D);
  if (!C.Scanned) {
    // Once per document: the part's own ids are marked, and from then on the next free number is
    // counted on past them (the writer only adds, so it stays the smallest unused one).
    C.Scanned = true;
    std::vector<bool> abstractUsed, numUsed;
    auto mark = [](std::vector<bool>& Used, int32_t V) {
      // A missing or unreadable id arrives as -1 and is passed over. The upper limit of 1048576
      // keeps one huge id in a file from growing the vector to that size.
      if (V < 0 || V > 1 << 20) return;
      if (size_t(V) >= Used.size()) Used.resize(size_t(V) + 1);
      Used[size_t(V)] = true;
    };
    if (THtNodeList* list = root->ChildNodeList())
      for (THtNode* c : *list) {
        if (c->Tag() == u"w:abstractNum") mark(abstractUsed, rtl::StrToIntDef(c->GetAttribute(u"w:abstractNumId"), -1));
        if (c->Tag() == u"w:num") mark(numUsed, rtl::StrToIntDef(c->GetAttribute(u"w:numId"), -1));
      }
    C.NextAbstractNum = 0;
    while (size_t(C.NextAbstractNum) < abstractUsed.size() && abstractUsed[size_t(C.NextAbstractNum)]) ++C.NextAbstractNum;
    // Counting starts at 1 because a NumId of 0 means "in no list" throughout the walk.
    C.NextNum = 1;
    while (size_t(C.NextNum) < numUsed.size() && numUsed[size_t(C.NextNum)]) ++C.NextNum;
    C.AbstractUsed = std::move(abstractUsed);
    C.NumUsed = std::move(numUsed);
  }
  const String abstractId = IntToStr(C.NextAbstractNum);
  THtXMLNode* a = root->Add(u"w:abstractNum");
  a->SetAttr(u"w:abstractNumId", abstractId);
  a->Add(u"w:multiLevelType")->SetAttr(u"w:val", u"multilevel");
  AddListLevel(a, 0, T);
  THtXMLNode* num = root->Add(u"w:num");
  num->SetAttr(u"w:numId", IntToStr(C.NextNum));
  num->Add(u"w:abstractNumId")->SetAttr(u"w:val", abstractId);
  // Steps to the next number the part did not use. With ids 0, 1 and 3 in the part, the first list
  // gets 2 and the next one 4.
  auto advance = [](int32_t& V, const std::vector<bool>& Used) {
    ++V;
    while (size_t(V) < Used.size() && Used[size_t(V)]) ++V;
  };
  advance(C.NextAbstractNum, C.AbstractUsed);
  advance(C.NextNum, C.NumUsed);
  return num;
}

}  // namespace

// ---- Public routines ----

bool THtmlImportData::Reach(int32_t C) {
  // A column outside the grid limit gives false, and callers then leave its bookkeeping out. The
  // three vectors grow together, so an index that is valid in one is valid in the others.
  if (C < 0 || C > MaxGridColumn) return false;
  if (size_t(C) >= RowsLeft.size()) {
    // Grows at least twofold to avoid a resize for each column, but not past the limit: with 4
    // entries, column 4 asks for 5 and gets 8.
    const size_t n = std::min<size_t>(size_t(MaxGridColumn) + 1, std::max<size_t>(size_t(C) + 1, RowsLeft.size() * 2));
    RowsLeft.resize(n);
    MergeSpan.resize(n);
    ColumnWidth.resize(n);
  }
  return true;
}

// Puts a space in place of a control character instead of dropping it, so the words around it stay
// apart and the length does not change. Codes 8, 9, 10 and 13 pass through.
String CleanImportText(const String& Text) {
  String r = Text;
  for (char16_t& c : r)
    if (c < 0x20 && c != 8 && c != 9 && c != 10 && c != 13) c = u' ';
  return r;
}

// Replaces the text of a run. Carriage returns split the text into w:t elements with a break after
// each cut, and a line feed at the start of a piece is dropped, so a return and line feed pair
// gives one break.
void SetRunText(THtXMLNode* Run, const String& Text) {
  if (Text == u"\n") {
    THtXMLNode* t = Run->GetCreateNode(u"w:t");
    t->SetValue(String());
    t->GetCreateNode(u"w:br");
    return;
  }
  // Runs backwards, so deleting a child does not shift the indices still to be visited.
  for (int32_t i = Run->Count() - 1; i >= 0; --i)
    if (Run->GetNode(i)->Tag() == u"w:t") Run->Delete(i);
  String rest = Text;
  bool cr = false;
  String piece;
  // Takes the next piece off rest, up to a carriage return, and sets cr when rest held one. For
  // "a\r\nb" the first call gives "a" with cr set and leaves "\nb"; the second gives "\nb" with cr
  // clear and leaves nothing.
  auto next = [&] {
    cr = rest.find(u'\r') != String::npos;
    size_t s = 0;
    while (s < rest.size() && rest[s] == u'\r') ++s;
    const size_t e = rest.find(u'\r', s);
    if (e == String::npos) {
      piece = rest.substr(s);
      rest.clear();
    } else {
      piece = rest.substr(s, e - s);
      rest.erase(0, e + 1);
    }
  };
  next();
  while (!piece.empty()) {
    if (piece[0] == u'\n') piece.erase(0, 1);
    THtXMLNode* t = Run->Add(u"w:t");
    t->SetValue(piece);
    // Without this attribute Word drops spaces at the ends of a w:t, and words split over two runs
    // would join.
    if (!piece.empty() && (piece.front() == u' ' || piece.back() == u' ')) t->SetAttr(u"xml:space", u"preserve");
    if (cr) Run->Add(u"w:t/w:br");
    next();
  }
  // Reached with cr set when only returns were left: the text "\r" gives one break and no text.
  if (cr) Run->Add(u"w:t/w:br");
}


// ---- The walk ----

namespace {

// Tests the descendants of E, not E itself. Pictures are passed over with their content, since
// they are written as one drawing whatever their display is.
bool HasBlockContent(TElement* E) {
  // Depth-first over the subtree, without recursion, stopping at the first block.
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    for (int32_t i = e->ChildCount() - 1; i >= 0; --i) {
      TElement* c = e->GetChild(i);
      if (!c || c->IsText() || c->Tag() == u"img" || c->Tag() == u"svg") continue;
      const TDisplayStyle d = DisplayOf(c);
      if (d == dsBlock || d == dsTable) return true;
      stack.push_back(c);
    }
  }
  return false;
}

// SVG shares the extension of metafiles because PictureBytes converts it to EMF before it is
// stored. Formats without a case are named bmp.
const char16_t* PictureExt(THtImageFormat F) {
  switch (F) {
    case hifMeta:
    case hifSVG: return u"emf";
    case hifJPEG: return u"jpg";
    case hifPNG: return u"png";
    case hifGIF: return u"gif";
    case hifTIFF: return u"tiff";
    default: return u"bmp";
  }
}

TBytes SVGToEMF(const String& SVG, int32_t& W, int32_t& H) {
  IHtImageConverterRef c = THtDocumentConverter::ImageConverter();
  // Without an image converter the result is empty, and callers go on with a picture that has no
  // bytes.
  if (!c) return TBytes();
  return c->SVGtoEMF(nullptr, SVG, W, H);
}

// The picture's bytes, an SVG picture's converted; Ext its extension.
TBytes PictureBytes(THtImage* Image, int32_t& W, int32_t& H, String& Ext) {
  TBytes bytes = GetImageBytes(Image);
  Ext = PictureExt(Image->Format);
  if (!bytes.empty() && Image->Format == hifSVG) {
    String svg;
    svg.reserve(bytes.size());
    for (uint8_t b : bytes) svg += char16_t(b);
    bytes = SVGToEMF(svg, W, H);
  }
  return bytes;
}

// The clamp to a million either way keeps the narrowing to int32_t in range for extreme layout
// sizes; a NaN gives 0.
int32_t RoundPx(float V) { return int32_t(std::clamp<int64_t>(RoundEven(V), -1000000, 1000000)); }

// One walk over an element tree that writes into Doc. It remembers the numberings it has made, so
// a nested list can extend those and no others.
class THtmlWriter {
 public:
  explicit THtmlWriter(TDOCXDocument& D) : Doc(D) {}
  // NumId is the numbering of the enclosing list, 0 outside lists, and Level its depth from 0 to
  // 8. Depth counts nested elements and limits the recursion. Tables is the grid state of the
  // innermost open table.
  void Write(THtXMLNode* Parent, TElement* E, int32_t NumId, THtmlImportData& Tables, int32_t Depth, int32_t Level = 0);

 private:
  TDOCXDocument& Doc;
  THtmlImportCounters OwnCounters;

  THtmlImportCounters& Counters(THtmlImportData& T) {
    // When the caller brings no counters, T is pointed at this writer's own, so T must not be used
    // for counting after the writer is gone.
    if (!T.Counters) T.Counters = &OwnCounters;
    return *T.Counters;
  }
  String NewRelId() {
    TOORelations* r = Doc.Relations();
    return r ? r->GenRelID() : String(u"rId1");
  }

  void EnsureParagraph(THtXMLNode*& N);
  void EnsureRun(THtXMLNode*& N, TStyledHTMLNode* E);
  void Continuation(THtXMLNode* Row, THtmlImportData& T);
  THtXMLNode* NewTable(THtXMLNode* At);
  // A table of automatic width with an empty grid, where a table may stand.
  THtXMLNode* NewAutoTable(THtXMLNode* At);
  void Drawing(THtXMLNode* Run, const String& Ext, const TBytes& Bytes, int32_t W, int32_t H, TFloat Float);
  void AbsoluteGroup(TElement* E, THtXMLNode* N, int32_t& I);
  void Children(THtXMLNode* N, TElement* E, int32_t NumId, THtmlImportData& Tables, int32_t Depth, int32_t Level);
  // The numbering of a list inside an item of the list NumId: that list's numbering one level
  // deeper (Level becomes it), so the reader sees one list with an inner one instead of a second
  // list that ends the first. Null when the enclosing numbering is none of the writer's, the levels
  // are used up, or the level already stands for a list of another style.
  THtXMLNode* NestedNumbering(int32_t NumId, int32_t& Level, TListStyleType T);
  std::unordered_map<int32_t, THtXMLNode*> OwnLists;  // numId of each numbering made -> its abstract numbering
};

THtXMLNode* THtmlWriter::NestedNumbering(int32_t NumId, int32_t& Level, TListStyleType T) {
  // Word keeps nine levels, 0 to 8.
  constexpr int32_t MaxLevel = 8;
  // On level 8 there is no deeper level left, so the tenth list in a nest starts a numbering of
  // its own.
  if (NumId == 0 || Level >= MaxLevel) return nullptr;
  auto it = OwnLists.find(NumId);
  if (it == OwnLists.end()) return nullptr;
  THtXMLNode* a = it->second;
  const int32_t level = Level + 1;
  const String id = IntToStr(level);
  if (THtNodeList* list = a->ChildNodeList())
    for (THtNode* c : *list)
      if (c->Tag() == u"w:lvl" && c->GetAttribute(u"w:ilvl") == id) {
        auto* fmt = static_cast<THtXMLNode*>(c)->NodebyName(u"w:numFmt");
        auto* text = static_cast<THtXMLNode*>(c)->NodebyName(u"w:lvlText");
        // Both format and text have to agree: circles and squares are both "bullet" and differ
        // only in their text. Level is still untouched on this return.
        if (!fmt || fmt->GetAttribute(u"w:val") != NumberFormat(T) || !text || text->GetAttribute(u"w:val") != LevelText(level, T)) return nullptr;
        Level = level;
        return a;
      }
  AddListLevel(a, level, T);
  Level = level;
  return a;
}

// Moves N to a node that can take runs, adding a paragraph when there is none. N is a reference,
// so the caller goes on writing at the new place.
void THtmlWriter::EnsureParagraph(THtXMLNode*& N) {
  if (dynamic_cast<TDOCXPNode*>(N)) return;
  // Text cannot stand in a table or row: it goes after the table, where a paragraph may.
  if (N->Tag() == u"w:tbl" || N->Tag() == u"w:tr") N = UpToTag(N, {u"w:tc", u"w:body"});
  if (!N) N = Doc.Body();
  // A paragraph made in a cell takes the alignment that Write stored in CellAlign when it opened
  // the cell, since text straight in a cell has no block of its own to supply one.
  if (N->Tag() == u"w:tc") {
    auto* cell = dynamic_cast<TDOCXTableCellNode*>(N);
    N = N->Add(u"w:p");
    if (cell) SetParagraphAlignment(N, cell->CellAlign);
  }
  // A hyperlink takes runs just as a paragraph does, so N stays inside it and the link keeps its
  // text.
  if (N->Tag() != u"w:p" && N->Tag() != u"w:hyperlink") {
    N = N->Add(u"w:p");
    N->Add(u"w:pPr");
  }
}

// Moves N to a run, keeping one that is already there with its formatting. A new run takes the
// style of E, and its w:rPr is added first because the format wants run properties ahead of the
// content.
void THtmlWriter::EnsureRun(THtXMLNode*& N, TStyledHTMLNode* E) {
  if (dynamic_cast<TDOCXRNode*>(N)) return;
  EnsureParagraph(N);
  N = N->Add(u"w:r");
  N->Add(u"w:rPr");
  if (auto* run = dynamic_cast<TDOCXRNode*>(N))
    if (TBaseElementStyle* s = StyleOf(E)) run->ApplyHTMLSpanStyle(*s);
}

// Adds the cell that carries on a vertical merge from the row above. HTML leaves such a cell out,
// but Word needs it in each row, marked by a w:vMerge without a value.
void THtmlWriter::Continuation(THtXMLNode* Row, THtmlImportData& T) {
  THtXMLNode* tc = Row->Add(u"w:tc");
  THtXMLNode* pr = tc->Add(u"w:tcPr");
  pr->Add(u"w:vMerge");
  // A cell with rowspan 3 and colspan 2 left 2 in RowsLeft of both columns and a MergeSpan of 2 in
  // the first. One cell here covers both columns, counts each down to 1 and moves Column on by 2.
  const int32_t span = std::max(1, T.MergeSpanAt(T.Column));
  if (span >= 2) pr->Add(u"w:gridSpan")->SetAttr(u"w:val", IntToStr(span));
  for (int32_t c = T.Column; c < T.Column + span && c <= THtmlImportData::MaxGridColumn; ++c)
    if (T.RowsLeftAt(c) > 0) --T.RowsLeft[size_t(c)];
  tc->Add(u"w:p/w:pPr");
  T.Column += span;
}

// Appends to the nearest cell or body, not to At itself, so a table met inside a paragraph stands
// after that paragraph instead of in it.
THtXMLNode* THtmlWriter::NewTable(THtXMLNode* At) {
  THtXMLNode* host = UpToTag(At, {u"w:tc", u"w:body"});
  if (!host) host = Doc.Body();
  THtXMLNode* table = host->Add(u"w:tbl");
  return table;
}

THtXMLNode* THtmlWriter::NewAutoTable(THtXMLNode* At) {
  THtXMLNode* table = NewTable(At);
  THtXMLNode* w = table->GetCreateNode(u"w:tblPr/w:tblW");
  w->SetAttr(u"w:w", u"0");
  w->SetAttr(u"w:type", u"auto");
  table->Add(u"w:tblGrid");
  return table;
}

THtXMLNode* AnchorFrame(THtXMLNode* Drawing) {
  THtXMLNode* a = Drawing->GetCreateNode(u"wp:anchor");
  a->SetAttr(u"simplePos", u"0");
  a->SetAttr(u"allowOverlap", u"0");
  a->SetAttr(u"layoutInCell", u"1");
  a->SetAttr(u"locked", u"0");
  a->SetAttr(u"behindDoc", u"0");
  a->SetAttr(u"relativeHeight", u"251658240");
  // The simplePos attribute of 0 makes Word ignore this point and use the positionH and positionV
  // elements, but the format still requires the element.
  THtXMLNode* sp = a->Add(u"wp:simplePos");
  sp->SetAttr(u"x", u"0");
  sp->SetAttr(u"y", u"0");
  return a;
}

void THtmlWriter::Drawing(THtXMLNode* Run, const String& Ext, const TBytes& Bytes, int32_t W, int32_t H, TFloat Float) {
  auto* drawing = dynamic_cast<TDOCXDrawingNode*>(Run->Add(u"w:drawing"));
  if (!drawing) return;
  const bool inl = Float == fNone;
  // The frame.
  if (inl)
    drawing->GetCreateNode(u"wp:inline");
  else
    AnchorFrame(drawing);
  // The position.
  if (!inl) {
    THtXMLNode* a = drawing->NodebyName(u"wp:anchor");
    if (Float == fLeft || Float == fRight) {
      const bool left = Float == fLeft;
      a->SetNode(u"wp:positionH/wp:align", left ? u"left" : u"right");
      a->NodebyName(u"wp:positionH")->SetAttr(u"relativeFrom", left ? u"leftMargin" : u"rightMargin");
      a->GetCreateNode(u"wp:positionV")->SetAttr(u"relativeFrom", u"line");
      a->SetNode(u"wp:positionV/wp:posOffset", u"0");
    }
  }
  const String name = u"image" + NewRelId() + u"." + Ext;
  // Has to come before the search for wp:wrapSquare below, because AnchorFrame does not make that
  // element.
  drawing->AddPicture(name, Bytes, rtl::TRectF(0, 0, float(W), float(H)));
  // A picture floated left has the text on its right, one floated right on its left.
  if (Float == fLeft || Float == fRight)
    if (THtXMLNode* a = drawing->NodebyName(u"wp:anchor"))
      if (THtXMLNode* wrap = a->NodebyName(u"wp:wrapSquare")) wrap->SetAttr(u"wrapText", Float == fLeft ? u"right" : u"left");
}

void THtmlWriter::AbsoluteGroup(TElement* E, THtXMLNode* N, int32_t& I) {
  TElement* first = E->GetChild(I);
  TBytes bytes;
  int32_t w = 0, h = 0;
  String ext = u"emf";
  if (first->Tag() != u"img") {
    // The box starts at the page origin and only grows, matching the anchor's offset of 0. An
    // element that reaches from 100 to 300 gives a picture 300 wide and so keeps its place in it.
    rtl::TRectF box(0, 0, 0, 0);
    String markup;
    const int32_t n = E->ChildCount();
    while (I < n) {
      TElement* c = E->GetChild(I);
      // White space between positioned elements does not split the group.
      if (c->IsText() && IsBlank(c->GetInnerText())) {
        ++I;
        continue;
      }
      if (!IsAbsolute(c)) break;
      const rtl::TRectF& r = c->OuterRect;
      box.Left = std::min(box.Left, r.Left);
      box.Top = std::min(box.Top, r.Top);
      box.Right = std::max(box.Right, r.Right);
      box.Bottom = std::max(box.Bottom, r.Bottom);
      markup += c->OuterHTML();
      ++I;
    }
    w = RoundPx(box.Width());
    h = RoundPx(box.Height());
    bytes = SVGToEMF(markup, w, h);
  } else {
    // A picture that comes first is taken alone with its own bytes; positioned elements after it
    // form the next group.
    w = RoundPx(first->InnerWidth);
    h = RoundPx(first->InnerHeight);
    if (auto* img = dynamic_cast<TImageElement*>(first))
      if (img->HI) bytes = PictureBytes(img->HI, w, h, ext);
    ++I;
  }
  THtXMLNode* host = N;
  auto* para = dynamic_cast<TDOCXPNode*>(N);
  // An empty current paragraph serves as the anchor's host. Otherwise the drawing gets a paragraph
  // at the end of the body, wherever N stands.
  if (!para || !para->IsEmpty()) {
    host = Doc.Body()->Add(u"w:p");
    host->Add(u"w:pPr");
  }
  auto* drawing = dynamic_cast<TDOCXDrawingNode*>(host->Add(u"w:r")->Add(u"w:drawing"));
  if (!drawing) return;
  THtXMLNode* a = AnchorFrame(drawing);
  a->SetNode(u"wp:positionH/wp:posOffset", u"0");
  a->NodebyName(u"wp:positionH")->SetAttr(u"relativeFrom", u"page");
  a->GetCreateNode(u"wp:positionV")->SetAttr(u"relativeFrom", u"page");
  a->SetNode(u"wp:positionV/wp:posOffset", u"0");
  drawing->AddPicture(u"image" + NewRelId() + u"." + ext, bytes, rtl::TRectF(0, 0, float(w), float(h)));
  // Replaces two of the values AnchorFrame set, so these pictures may overlap others.
  a->SetAttr(u"relativeHeight", u"2");
  a->SetAttr(u"allowOverlap", u"1");
}

}  // namespace

namespace {

// Works in four steps: the display value picks or makes the output node, the tag adds links,
// pictures and numbering, the children are written below the node, and last, what stayed empty is
// removed or completed. The changes to NumId and Level stay in this call and its children, so a
// list ends with its element.
void THtmlWriter::Write(THtXMLNode* Parent, TElement* E, int32_t NumId, THtmlImportData& Tables, int32_t Depth, int32_t Level) {
  THtXMLNode* n = Parent;
  const TDisplayStyle display = DisplayOf(E);
  if (display == dsNone) return;
  const String& tag = E->Tag();
  // Deeper than the engine lays out: the subtree's text as one run, without walking it.
  if (Depth > MaxElementDepth) {
    const String text = CleanImportText(SubtreeText(E));
    if (IsBlank(text)) return;
    EnsureRun(n, E);
    SetRunText(n, text);
    return;
  }
  std::unique_ptr<THtmlImportData> ownTable;
  THtmlImportData* tables = &Tables;
  THtXMLNode* createdTable = nullptr;  // a table a row or cell outside any table had to open
  THtXMLNode* madePara = nullptr;      // the paragraph this block added
  if (tag == u"html" || tag == u"body") {
    n = Doc.Body();
  } else if (E->IsText()) {
    // Text straight in a cell goes on in the paragraph that ends the cell, if there is one, so
    // pieces of text do not each become a paragraph.
    if (n->Tag() == u"w:tc" && n->LastChild() && dynamic_cast<TDOCXPNode*>(n->LastChild())) n = static_cast<THtXMLNode*>(n->LastChild());
    if (E->Flags.Contains(efLineBreak)) {
      EnsureRun(n, E);
      if (auto* run = dynamic_cast<TDOCXRNode*>(n)) run->AddLineBreak();
      return;
    }
    const String text = CleanImportText(E->GetInnerText());
    const TElement* up = dynamic_cast<const TElement*>(E->Parent());
    const bool inList = up && (up->Tag() == u"ul" || up->Tag() == u"ol");
    // White space inside a paragraph separates words and is kept. Where it would need a paragraph
    // of its own, in the body, a table, a row or a list, it is dropped.
    if (IsBlank(text) && (text.empty() || inList || n == Doc.Body() || n->Tag() == u"w:body" || n->Tag() == u"w:tbl" || n->Tag() == u"w:tr")) return;
    EnsureRun(n, E);
    SetRunText(n, text);
    return;
  } else {
    switch (display) {
      case dsInline:
      case dsInlineBlock:
        // Runs do not nest, so an inline element met inside a run steps up, and its own run
        // becomes a sibling.
        if (n->Tag() == u"w:r") n = n->Parent();
        break;
      case dsTable: {
        n = NewTable(n);
        THtXMLNode* w = n->GetCreateNode(u"w:tblPr/w:tblW");
        TBaseElementStyle* s = StyleOf(E);
        TMeasure width = s ? s->Width() : TMeasure();
        if (s && !width.GetAuto()) {
          if (width.FMUnit == muPercent) {
            // Word counts percentages in fiftieths of a percent: a width of 100% is written as
            // 5000.
            w->SetAttr(u"w:w", IntToStr(RoundEven(double(width.FValue) * 50)));
            w->SetAttr(u"w:type", u"pct");
          } else {
            // From pixels at 96 to the inch to twips at 1440 to the inch: 200 pixels give 3000.
            w->SetAttr(u"w:w", IntToStr(RoundEven(double(width.ScaledPx()) * 1440 / 96)));
            w->SetAttr(u"w:type", u"dxa");
          }
        } else {
          w->SetAttr(u"w:w", u"0");
          w->SetAttr(u"w:type", u"auto");
        }
        if (E->GetAttribute(u"align") == u"center") n->NodebyName(u"w:tblPr")->Add(u"w:jc")->SetAttr(u"w:val", u"center");
        n->Add(u"w:tblGrid");
        // A table has its own column position and merges, so one nested in a cell leaves the outer
        // row's state alone. The counters are shared, which keeps list numbers unique across both.
        ownTable = std::make_unique<THtmlImportData>();
        ownTable->Counters = &Counters(Tables);
        tables = ownTable.get();
        break;
      }
      case dsTableRow: {
        THtXMLNode* table = UpToTag(n, {u"w:tbl"});
        if (!table) {
          // A row outside any table opens one.
          table = createdTable = NewAutoTable(n);
        }
        auto* t = dynamic_cast<TDOCXTableNode*>(table);
        n = t ? t->AddRow() : table->Add(u"w:tr");
        // A new row starts at column 0, where cells merged down from above may already hold the
        // first columns; their continuation cells have to come before the row's own.
        tables->Column = 0;
        while (tables->RowsLeftAt(tables->Column) > 0) Continuation(n, *tables);
        break;
      }
      case dsTableCell: {
        THtXMLNode* row = UpToTag(n, {u"w:tr"});
        if (!row) {
          // A cell outside any row opens the row, and the table when there is none either.
          THtXMLNode* table = UpToTag(n, {u"w:tbl"});
          if (!table) {
            table = createdTable = NewAutoTable(n);
          }
          auto* t = dynamic_cast<TDOCXTableNode*>(table);
          row = t ? t->AddRow() : table->Add(u"w:tr");
          tables->Column = 0;
        }
        n = row->Add(u"w:tc");
        TBaseElementStyle* s = StyleOf(E);
        if (auto* cell = dynamic_cast<TDOCXTableCellNode*>(n)) {
          if (s) {
            cell->CellAlign = TextAlign(*s);
            cell->ApplyHTMLCellStyle(*s);
          }
        }
        int32_t span = 1;
        const String colspan = E->GetAttribute(u"colspan");
        if (!colspan.empty()) {
          // An unreadable colspan counts as 1, and the clamp bounds the loop over columns below.
          span = std::clamp(rtl::StrToIntDef(colspan, 1), 1, THtmlImportData::MaxColSpan);
          THtXMLNode* props = dynamic_cast<TDOCXTableCellNode*>(n) ? static_cast<TDOCXTableCellNode*>(n)->Props() : n->GetCreateNode(u"w:tcPr");
          props->GetCreateNode(u"w:gridSpan")->SetAttr(u"w:val", IntToStr(span));
        }
        THtmlImportData& T = *tables;
        // Only a cell of one column says how wide that column is; the width of a spanning cell
        // could not be divided. The widest cell of the column counts.
        if (span == 1 && T.Reach(T.Column)) T.ColumnWidth[size_t(T.Column)] = std::max(T.ColumnWidth[size_t(T.Column)], E->BorderRect().Width());
        const String rowspan = E->GetAttribute(u"rowspan");
        if (!rowspan.empty()) {
          THtXMLNode* props = dynamic_cast<TDOCXTableCellNode*>(n) ? static_cast<TDOCXTableCellNode*>(n)->Props() : n->GetCreateNode(u"w:tcPr");
          props->GetCreateNode(u"w:vMerge")->SetAttr(u"w:val", u"restart");
          // A rowspan of 3 starts the merge here and leaves 2 rows for Continuation to fill. The
          // span is kept at the first column only, where Continuation reads it.
          const int32_t rows = std::clamp(rtl::StrToIntDef(rowspan, 1), 1, THtmlImportData::MaxRowSpan);
          for (int32_t c = T.Column; c < T.Column + span; ++c)
            if (T.Reach(c)) T.RowsLeft[size_t(c)] = rows - 1;
          if (T.Reach(T.Column)) T.MergeSpan[size_t(T.Column)] = span;
        }
        // The last column in use: a cell at column 2 that spans 3 reaches column 4. The grid is
        // completed up to it after the rows are written.
        T.MaxColumn = std::max(T.MaxColumn, std::min(T.Column + span - 1, THtmlImportData::MaxGridColumn));
        // Columns held by a merge from above are filled at once, so the next cell of the row lands
        // in the first free column.
        T.Column += span;
        while (T.RowsLeftAt(T.Column) > 0) Continuation(row, T);
        break;
      }
      case dsBlock:
      case dsListItem:
        // Pictures open no paragraph here; their branches below find or make one through
        // EnsureRun.
        if (tag == u"img" || tag == u"svg") break;
        // A list holds items, not text: its items make the paragraphs. A paragraph of the list's
        // own (white space between items, or an empty one) would stand between the items and end
        // the list for a reader.
        if (display == dsBlock && (tag == u"ol" || tag == u"ul")) break;
        if (n->Tag() == u"w:tbl" || n->Tag() == u"w:tr") {
          // A paragraph cannot stand in a table or row (a caption, a block between rows): it goes
          // before the table.
          THtXMLNode* table = n->Tag() == u"w:tbl" ? n : UpToTag(n, {u"w:tbl"});
          THtXMLNode* host = table ? table->Parent() : nullptr;
          if (host) {
            THtXMLNode* para = host->Add(u"w:p");
            // Add appends the paragraph at the end of the host; taking it out and inserting it at
            // the table's index moves it in front of the table.
            host->Extract(para);
            host->InsertNode(table->ChildIndex(), para);
            n = para;
          } else {
            n = Doc.Body()->Add(u"w:p");
          }
        } else if (n->Tag() != u"w:p")
          n = madePara = n->Add(u"w:p");
        else if (auto* p = dynamic_cast<TDOCXPNode*>(n); p && !p->IsEmpty())
          n = madePara = n->Parent()->Add(u"w:p");
        if (auto* p = dynamic_cast<TDOCXPNode*>(n)) {
          THtXMLNode* props = p->Props();
          if (display == dsListItem) {
            // Both values come from the enclosing ol or ul, which passed its numbering and level
            // down to its children.
            props->SetNode(u"w:numPr/w:ilvl/@w:val", IntToStr(Level));
            props->SetNode(u"w:numPr/w:numId/@w:val", IntToStr(NumId));
          }
          // Also runs on a reused empty paragraph. When a div opens with a p, both share one
          // paragraph and the p writes last; its values already include the div's margin and
          // padding.
          if (TBaseElementStyle* s = StyleOf(E)) ApplyParagraphStyle(n, *s);
        }
        break;
      default:
        break;
    }
  }
  // By tag.
  if (tag == u"a") {
    // A link may only stand in a paragraph, so one is found or made before the hyperlink element
    // is added.
    EnsureParagraph(n);
    const String href = E->GetAttribute(u"href");
    n = n->Add(u"w:hyperlink");
    // "#top" becomes the bookmark name "top"; a lone "#" names no bookmark and falls to the other
    // branch, where it gets no target.
    if (href.size() > 1 && href[0] == u'#') {
      n->SetAttr(u"w:anchor", href.substr(1));
    } else {
      // Only web and mail addresses become external relationships; any other target no link.
      const String lower = rtl::LowerCase(href.substr(0, 8));
      // Eight characters are enough for the longest prefix tested, and rfind from position 0
      // matches at the start only.
      if (lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0 || lower.rfind(u"mailto:", 0) == 0) {
        if (TOORelations* rels = Doc.Relations()) {
          const String rid = rels->GenRelID();
          n->SetAttr(u"r:id", rid);
          // The External mode tells Word that the target is an address and not a part of the
          // package.
          rels->AddRelation(kHyperlinkRelation, href, rid)->SetAttr(u"TargetMode", u"External");
        }
      }
    }
  } else if (tag == u"img") {
    EnsureRun(n, E);
    auto* img = dynamic_cast<TImageElement*>(E);
    // Without a loaded image the run stays empty and no drawing is added.
    if (!img || !img->HI) return;
    int32_t w = RoundPx(E->InnerWidth), h = RoundPx(E->InnerHeight);
    String ext;
    if (GetImageBytes(img->HI).empty()) return;
    const TBytes bytes = PictureBytes(img->HI, w, h, ext);
    TBaseElementStyle* s = StyleOf(E);
    Drawing(n, ext, bytes, w, h, s ? Float(*s) : fNone);
    return;
  } else if (tag == u"svg") {
    EnsureRun(n, E);
    int32_t w = RoundPx(E->InnerWidth), h = RoundPx(E->InnerHeight);
    // The whole element is rendered from its markup as one picture, so the branch returns without
    // walking the children.
    const TBytes bytes = SVGToEMF(E->OuterHTML(), w, h);
    TBaseElementStyle* s = StyleOf(E);
    Drawing(n, u"emf", bytes, w, h, s ? Float(*s) : fNone);
    return;
  } else if (tag == u"ol" || tag == u"ul") {
    TBaseElementStyle* s = StyleOf(E);
    const TListStyleType type = s ? ListStyleType(*s) : lstDisk;
    // On success NestedNumbering has raised Level and NumId stays the outer list's, so the items
    // join that list. Otherwise a numbering of its own begins at level 0.
    if (!NestedNumbering(NumId, Level, type)) {
      THtXMLNode* num = AddListNumbering(Doc, Counters(*tables), type);
      NumId = rtl::StrToIntDef(num->GetAttribute(u"w:numId"), 0);
      Level = 0;
      // Recorded so that a list inside this one's items can be added as its next level.
      if (THtXMLNode* a = AbstractOf(num)) OwnLists[NumId] = a;
    }
  } else if (tag == u"col") {
    const String width = E->GetAttribute(u"width");
    if (!width.empty() && tables->Reach(tables->ColIndex)) {
      double v = 0;
      tables->ColumnWidth[size_t(tables->ColIndex)] = rtl::TryStrToFloat(width, v) ? float(v) : 0;
    }
    // Moves on for a col without a width too, so the widths after it stay with their own columns.
    ++tables->ColIndex;
  }
  Children(n, E, NumId, *tables, Depth, Level);
  // After the children.
  if (display == dsTable && E->Tag() != u"html" && E->Tag() != u"body") {
    auto* t = dynamic_cast<TDOCXTableNode*>(n);
    if (t && ownTable) {
      // Grid columns are added only now, because the widths and the last column are not known
      // until all rows are written. Counting starts behind the columns the grid already has.
      for (int32_t c = GridColumnCount(n); c <= ownTable->MaxColumn; ++c) t->AddColumn(ownTable->ColumnWidthAt(c));
    }
    // A table that got no rows has nothing to show and is taken out again.
    if (!n->NodebyName(u"w:tr")) n->Parent()->Delete(n->ChildIndex());
  } else if (display == dsTableCell) {
    // Word requires a cell to end with a paragraph, so one is added to an empty cell or after a
    // nested table.
    if (!n->LastChild() || !LastChildIs(n, u"w:p")) n->Add(u"w:p/w:pPr");
  } else if (madePara && display == dsBlock && NumId != 0 && madePara == n && !madePara->NextSibling()) {
    // A block inside a list that wrote nothing (an empty "p" in an item) takes no room on the
    // page; its paragraph would stand between the items and end the list for a reader.
    bool bare = true;
    if (THtNodeList* list = madePara->ChildNodeList())
      for (THtNode* c : *list) bare = bare && c->Tag() == u"w:pPr";
    if (bare) madePara->Parent()->Delete(madePara->ChildIndex());
  } else if (display == dsTableRow) {
    THtXMLNode* table = n->Parent();
    // A row without cells is not valid in Word, so it is removed.
    if (!n->NodebyName(u"w:tc")) table->Delete(n->ChildIndex());
  }
  if (createdTable) {
    // A table opened for a stray row or cell has no table element to finish it, so its grid and
    // the check for rows are done here, with the surrounding grid state.
    if (auto* t = dynamic_cast<TDOCXTableNode*>(createdTable))
      for (int32_t c = GridColumnCount(createdTable); c <= tables->MaxColumn; ++c) t->AddColumn(tables->ColumnWidthAt(c));
    if (!createdTable->NodebyName(u"w:tr")) createdTable->Parent()->Delete(createdTable->ChildIndex());
  }
}

// Splits the children into stretches of inline content, groups of positioned elements and single
// blocks. N is a copy that may move to a new paragraph after a block, and later children then
// follow it there.
void THtmlWriter::Children(THtXMLNode* N, TElement* E, int32_t NumId, THtmlImportData& Tables, int32_t Depth, int32_t Level) {
  const int32_t count = E->ChildCount();
  auto inlineChild = [](TElement* c) { return c->IsText() || (!IsAbsolute(c) && IsInlineDisplay(DisplayOf(c))); };
  int32_t i = 0;
  // Set after a block child: inline content that follows goes into a new paragraph after the
  // block's, not back into the paragraph before it.
  bool reopen = false;
  while (i < count) {
    TElement* child = E->GetChild(i);
    if (!child) {
      ++i;
      continue;
    }
    if (inlineChild(child)) {
      int32_t j = i;
      while (j < count && E->GetChild(j) && inlineChild(E->GetChild(j))) ++j;
      if (reopen) {
        reopen = false;
        auto* p = dynamic_cast<TDOCXPNode*>(UpToTag(N, {u"w:p"}));
        // A paragraph that is still empty and last in its parent can take the text. Otherwise text
        // put there would stand before the block it follows in the source.
        if (p && (p->NextSibling() || !p->IsEmpty())) {
          bool blank = true;
          for (int32_t k = i; k < j && blank; ++k) {
            TElement* c = E->GetChild(k);
            blank = c->IsText() && !c->Flags.Contains(efLineBreak) && IsBlank(c->GetInnerText());
          }
          if (blank) {
            // Only white space between blocks: nothing to carry into a paragraph of its own.
            i = j;
            continue;
          }
          N = p->Parent()->Add(u"w:p");
          N->Add(u"w:pPr");
        }
      }
      bool grouped = false;
      // Three or more inline children, at least one with a block inside, become a table of one row
      // with a cell for each child, so that they stand side by side instead of below one another.
      if (j - i >= 3)
        for (int32_t k = i; k < j && !grouped; ++k) grouped = !E->GetChild(k)->IsText() && HasBlockContent(E->GetChild(k));
      if (grouped) {
        THtXMLNode* table = NewAutoTable(N);
        auto* t = dynamic_cast<TDOCXTableNode*>(table);
        THtXMLNode* row = t ? t->AddRow() : table->Add(u"w:tr");
        auto* r = dynamic_cast<TDOCXTableRowNode*>(row);
        for (int32_t k = i; k < j; ++k) {
          THtXMLNode* cell = r ? r->AddCell() : row->Add(u"w:tc");
          if (t) t->AddColumn(0);
          Write(cell, E->GetChild(k), NumId, Tables, Depth + 1, Level);
          if (!cell->LastChild() || !LastChildIs(cell, u"w:p")) cell->Add(u"w:p/w:pPr");
        }
      } else {
        for (int32_t k = i; k < j; ++k) Write(N, E->GetChild(k), NumId, Tables, Depth + 1, Level);
      }
      i = j;
      continue;
    }
    if (IsAbsolute(child)) {
      // No step of i is needed here, since AbsoluteGroup moves it past the elements it takes.
      AbsoluteGroup(E, N, i);
      continue;
    }
    Write(N, child, NumId, Tables, Depth + 1, Level);
    ++i;
    // A hidden child wrote nothing and changes nothing. Outside a paragraph no reopening is needed
    // either, because new content is appended behind the block anyway.
    if (DisplayOf(child) != dsNone && UpToTag(N, {u"w:p"})) reopen = true;
  }
}

}  // namespace

// Makes a new writer for each call, so a list from an earlier call is not known here and is not
// extended by nested lists.
void TDOCXDocument::ImportElement(THtXMLNode* Parent, TElement* Element, int32_t NumId, THtmlImportData& Tables) {
  THtmlWriter w(*this);
  w.Write(Parent, Element, NumId, Tables, 0);
}

void TDOCXDocument::ImportDocument(TElement* Source) {
  // Comes before the first node is made: the writer tells paragraphs, runs, cells and tables apart
  // by their node classes.
  RegisterDOCXNodeClasses();
  if (!Body()) {
    FMainPart = THtXMLNode::CreateWithTag(u"<w:document><w:body/></w:document>", this, &TDOCXRootNode::ClassRef);
  }
  // The prefixes the writer uses are declared on the main part's root.
  static const struct {
    const char16_t *Name, *URI;
  } kNamespaces[] = {
      {u"xmlns:w", kWordNamespace},
      {u"xmlns:r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
      {u"xmlns:wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
      {u"xmlns:wp14", u"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
      {u"xmlns:a", u"http://schemas.openxmlformats.org/drawingml/2006/main"},
      {u"xmlns:pic", u"http://schemas.openxmlformats.org/drawingml/2006/picture"},
  };
  // Only missing prefixes are added; a declaration the document already has keeps its value.
  for (const auto& ns : kNamespaces)
    if (!FMainPart->HasAttribute(ns.Name)) FMainPart->SetAttr(ns.Name, ns.URI);
  if (!FMainRelations) {
    FMainRelations = std::make_unique<TOORelations>();
    FMainRelations->SetTag(u"Relationships");
    FMainRelations->FBasePath = u"word/";
  }
  // A package without the main part's relationships loaded a placeholder root in their place.
  if (FMainRelations->Tag() != u"Relationships") FMainRelations->SetTag(u"Relationships");
  if (!FMainRelations->HasAttribute(u"xmlns"))
    FMainRelations->SetAttr(u"xmlns", u"http://schemas.openxmlformats.org/package/2006/relationships");
  const float minWidth = Source->MinContentWidth();
  // An A4 page upright at 96 pixels to the inch, written below as 11895 by 16845 twips.
  int32_t w = 793, h = 1123;
  // Content that needs more than 800 pixels gets a page on its side, widened if necessary: a
  // minimum width of 1500 gives 1500 by 793. The negated test sends a NaN this way too, and its
  // width becomes 1123.
  if (!(minWidth <= 800)) {
    w = std::max<int32_t>(RoundPx(minWidth), 1123);
    h = 793;
  }
  THtXMLNode* body = Body();
  THtXMLNode* sectPr = body->GetCreateNode(u"w:sectPr");
  THtXMLNode* pgSz = sectPr->GetCreateNode(u"w:pgSz");
  pgSz->SetAttr(u"w:w", IntToStr(int64_t(w) * 15));
  pgSz->SetAttr(u"w:h", IntToStr(int64_t(h) * 15));
  THtmlImportData data;
  THtmlImportCounters counters;
  // Shared by all tables of the walk, so the numbering part is scanned once and its ids are not
  // given out twice.
  data.Counters = &counters;
  ImportElement(body, Source, 0, data);
  // The body's section properties close the body: they stay its last child.
  if (sectPr->Parent() == body && body->LastChild() != sectPr) {
    body->Extract(sectPr);
    body->AddNode(sectPr);
  }
}

}  // namespace qv
