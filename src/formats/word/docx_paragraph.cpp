/*
 * Writes one Word paragraph as an HTML block, together with whatever surrounds it: frame and
 * border boxes shared with neighbours, list tags, and the page break after a section. AsHTML
 * drives the work. It gathers CSS in ParaStyle step by step and writes it once, in the open tag,
 * so a style change has to come before that point. List state lives in the document: ListStep
 * counts the item and moves the open-list stack, which the following paragraphs build on.
 * Paragraphs therefore have to be converted in document order, since a box or list opened by one
 * may be closed by a later one.
 */
#include "formats/word/docx_paragraph.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "css/css_style_indexer.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_runs.h"
#include "formats/word/docx_shared_routines.h"
#include "foundation/geometry_colour.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"
#include "office/office_conversions.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXPNode, TDOCXNode)

namespace {

// Drops blanks and tabs and lowers A to Z only, so "Heading 1" and "heading1" compare equal in
// HTMLTag. Other letters stay as they are.
String CompactLower(const String& S) {
  String out;
  out.reserve(S.size());
  for (Char c : S) {
    if (c == u' ' || c == u'\t') continue;
    out += c >= u'A' && c <= u'Z' ? Char(c + 32) : c;
  }
  return out;
}

// A decimal integer, 0 for other text.
int32_t IntAttr(THtNode* N, const String& Name) {
  const String v = N ? N->GetAttribute(Name) : String();
  // A value with the unit "pt" gives 0 here, before TwipsValue sees it.
  if (v.size() >= 2 && v.substr(v.size() - 2) == u"pt") return 0;
  return TwipsValue(v);
}

// Passes null through, so a path can be looked up in StyleNode(this) without first testing whether
// the paragraph has a style.
THtXMLNode* Child(THtXMLNode* N, const String& Path) { return N ? N->NodebyName(Path) : nullptr; }

}  // namespace

String TDOCXPNode::StyleName() { return ChildChildAttr(this, u"w:pPr", u"w:pStyle", u"w:val"); }

// Remembers the previous sibling if this node is the last child of its parent at the time of the
// call. In any other position FPrev stays null and PrevSibling searches instead.
void TDOCXPNode::Parsed() {
  FPrev = nullptr;
  if (FParent && FParent->FNodes && FParent->FNodes->Count() >= 2) {
    THtNode* last = FParent->FNodes->GetNode(FParent->FNodes->Count() - 1);
    if (last == this) FPrev = FParent->FNodes->GetNode(FParent->FNodes->Count() - 2);
  }
}

THtNode* TDOCXPNode::PrevSibling() {
  // The tree may have changed since Parsed, so the stored neighbour counts only while it still
  // links to this node under the same parent.
  if (FPrev && FPrev->NextSibling() == this && FPrev->Parent() == FParent) return FPrev;
  return PreviousSibling();
}

void TDOCXPNode::AsText(TFastString& Output) {
  ChildrenAsText(Output);
  Output.Add(u"\r\n");
}

bool TDOCXPNode::IsEmpty() {
  // The first w:r of the subtree in document order, walked without recursion.
  std::vector<THtNode*> stack;
  // Children are pushed last to first so that they are popped in document order; the first w:r
  // found decides the result.
  for (int32_t i = Count() - 1; i >= 0; --i) stack.push_back(GetNode(i));
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n->Tag() == u"w:r") return n->Count() == 0;
    for (int32_t i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  // A paragraph without any run is empty too, and AsHTML gives it a non-breaking space.
  return true;
}

// Tests only that a w:numPr is present, here or in the style; IsListItem also checks the id and
// the level.
bool TDOCXPNode::IsNumbered() {
  if (NodebyName(u"w:pPr/w:numPr")) return true;
  THtXMLNode* style = StyleNode(this);
  return style && style->NodebyName(u"w:pPr/w:numPr");
}

int32_t TDOCXPNode::NumId() {
  // The style is asked only when the paragraph has no w:numPr of its own. NumLevel chooses in the
  // same way, so id and level come from the same element.
  THtXMLNode* num = NodebyName(u"w:pPr/w:numPr");
  if (!num) num = Child(StyleNode(this), u"w:pPr/w:numPr");
  return IntAttr(Child(num, u"w:numId"), u"w:val");
}

int32_t TDOCXPNode::NumLevel() {
  THtXMLNode* num = NodebyName(u"w:pPr/w:numPr");
  if (!num) num = Child(StyleNode(this), u"w:pPr/w:numPr");
  return IntAttr(Child(num, u"w:ilvl"), u"w:val");
}

// Null only when there is no document: GetNumbering also makes a numbering for an id that is not
// defined.
TDOCXNumbering* TDOCXPNode::Numbering() {
  TDOCXDocument* doc = Document();
  return doc ? doc->GetNumbering(NumId()) : nullptr;
}

THtXMLNode* TDOCXPNode::ListProps() {
  // The range is checked first because the level comes from the file and indexes LevelProps, which
  // has entries 0 to 20.
  const int32_t level = NumLevel();
  if (!IsNumbered() || level < 0 || level >= TDOCXNumbering::LevelCount) return nullptr;
  TDOCXNumbering* n = Numbering();
  return n ? n->LevelProps[level] : nullptr;
}

// Id 0 is Word's way to switch off a numbering inherited from the style. A true result also means
// that Numbering() is not null and that the level is a valid index, which ListStep and HTMLTag
// rely on without a test.
bool TDOCXPNode::IsListItem() {
  if (!IsNumbered() || NumId() == 0 || !Document()) return false;
  const int32_t level = NumLevel();
  return level >= 0 && level < TDOCXNumbering::LevelCount;
}

void TDOCXPNode::ListStep(TFastString& Output) {
  TDOCXDocument* doc = Document();
  if (!doc) return;
  // A paragraph that is no item interrupts the open lists: their numbering's later items become
  // paragraphs that show their number as text.
  if (!IsListItem()) {
    doc->CloseLists(Output, true);
    return;
  }
  TDOCXNumbering* n = Numbering();
  const int32_t level = NumLevel();
  // Counting comes before the list is opened because OpenTag takes its start from the counter:
  // with a start value of 1 the counter goes from 0 to 1 and the list opens with 1. It also
  // happens for a closed numbering, whose MarkerText needs the current number.
  n->Advance(level);
  // The paragraph's own properties win over its level's.
  if (THtXMLNode* props = n->LevelProps[level]) {
    TCSSStyleSet levelStyle;
    ParseStyle(props, levelStyle, doc, false);
    // AddMissing fills in only what step 1 of AsHTML did not set, so ParaStyle must already hold
    // the paragraph's own properties.
    ParaStyle.AddMissing(levelStyle);
  }
  // A closed numbering opens no list again; its items become blocks with the marker written as
  // text.
  if (n->Closed) return;
  std::vector<TDOCXListEntry>& stack = doc->FListStack;
  // An item of another numbering ends all open lists and marks the interrupted numbering as
  // closed.
  if (!stack.empty() && stack.back().Item != n) doc->CloseLists(Output, true);
  // Leaves the deeper lists. With levels 0, 1 and 2 open, an item of level 1 closes level 2 and
  // continues the list of level 1 without a new tag.
  while (!stack.empty() && stack.back().Level > level) {
    const TDOCXListEntry e = doc->PopList();
    Output.Add(e.Item->CloseTag(e.Level));
  }
  // One list is opened however large the step: going from level 0 to level 2 pushes level 2 only.
  // A following item of level 1 then closes that list and opens one of its own above level 0.
  if (stack.empty() || stack.back().Level < level) {
    Output.Add(n->OpenTag(level));
    doc->PushList(n, level);
  }
}

bool TDOCXPNode::IsTOCStyleName(const String& StyleId) {
  // Setting bit 32 lowers an ASCII letter, so case does not matter. The fourth character may be
  // anything: "TOC1" matches, "TOC10" is too long.
  return StyleId.size() == 4 && (StyleId[0] | 32) == u't' && (StyleId[1] | 32) == u'o' && (StyleId[2] | 32) == u'c';
}

String TDOCXPNode::HTMLTag() {
  const String id = CompactLower(StyleName());
  THtXMLNode* style = StyleNode(this);
  const String name = style ? CompactLower(style->XPathValue(u"w:name/@w:val")) : String();
  // Both the style id and its w:name are compared, so a style with another id still becomes h1 if
  // it is named "heading 1". Headings are tested before list items and win over them; a level
  // beyond 6 falls through to li or div.
  for (int level = 1; level <= 6; ++level) {
    const String h = u"heading" + String(1, Char(u'0' + level));
    if (id == h || name == h) return u"h" + String(1, Char(u'0' + level));
  }
  if (IsListItem() && !Numbering()->Closed) return u"li";
  return u"div";
}

THtXMLNode* TDOCXPNode::FramePr() {
  if (THtXMLNode* f = NodebyName(u"w:pPr/w:framePr")) return f;
  return Child(StyleNode(this), u"w:pPr/w:framePr");
}

String TDOCXPNode::FrameStyle(THtXMLNode* F) {
  String out;
  const bool page = F->GetAttribute(u"w:vAnchor") == u"page";
  if (F->HasAttribute(u"w:y")) out += u"position:absolute;";
  if (F->HasAttribute(u"w:x")) out += u"left:" + TwipsToStr(F->GetAttribute(u"w:x"), 20, true) + u"pt;";
  TDOCXDocument* doc = Document();
  const double header = doc ? double(doc->FHeaderDistance) * 72.0 / 96.0 : 0.0;
  // The header distance is converted from pixels to points and taken off the page position. For
  // w:y = 1440 and a distance of 48 pixels, 72 - 36 gives a top of 36 points.
  if (F->HasAttribute(u"w:y") && page) out += u"top:" + FloatToShortStr(double(IntAttr(F, u"w:y")) / 20.0 - header, 2) + u"pt;";
  if (F->HasAttribute(u"w:w")) out += u"width:" + TwipsToStr(F->GetAttribute(u"w:w"), 20, true) + u"pt;";
  if (F->HasAttribute(u"w:h") && page) out += u"height:" + TwipsToStr(F->GetAttribute(u"w:h"), 20, true) + u"pt;";
  return out;
}

THtXMLNode* TDOCXPNode::BordersElement() {
  if (THtXMLNode* b = NodebyName(u"w:pPr/w:pBdr")) return b;
  return Child(StyleNode(this), u"w:pPr/w:pBdr");
}

bool TDOCXPNode::HasBorders() {
  // Reads ParaStyle, so the paragraph's own properties must have been parsed before the call; the
  // style's w:pBdr is the second source.
  if (!ParaStyle.GetValue(u"border-top").empty() || !ParaStyle.GetValue(u"border").empty() ||
      !ParaStyle.GetValue(u"border-bottom").empty())
    return true;
  THtXMLNode* b = Child(StyleNode(this), u"w:pPr/w:pBdr");
  return b && b->HasChildNodes();
}

String TDOCXPNode::BorderStyle() {
  TCSSStyleSet s;
  ParseBorders(BordersElement(), s);
  return s.AsString();
}

// False when either side has no border element or B is no paragraph, so a table between two
// paragraphs ends their shared box. Left and right borders are not compared.
bool TDOCXPNode::SameBorders(TDOCXPNode* A, THtNode* B) {
  auto* b = dynamic_cast<TDOCXPNode*>(B);
  if (!A || !b) return false;
  THtXMLNode* ea = A->BordersElement();
  THtXMLNode* eb = b->BordersElement();
  if (!ea || !eb) return false;
  TCSSStyleSet sa, sb;
  ParseBorders(ea, sa);
  ParseBorders(eb, sb);
  for (const char16_t* n : {u"border-top", u"border-bottom", u"border"})
    if (sa.GetValue(n) != sb.GetValue(n)) return false;
  return true;
}

bool TDOCXPNode::ContextualSpacing() {
  THtXMLNode* c = NodebyName(u"w:pPr/w:contextualSpacing");
  if (!c) c = Child(StyleNode(this), u"w:pPr/w:contextualSpacing");
  if (!c) return false;
  const String v = c->GetAttribute(u"w:val");
  // The element without a value means on. An element in the paragraph itself, even one that says
  // off, hides the style's.
  return v != u"off" && v != u"0" && v != u"false";
}

THtXMLNode* TDOCXPNode::NextSection(THtXMLNode* S) {
  TDOCXDocument* doc = Document();
  if (!doc || !S) return nullptr;
  auto it = std::find(doc->FSections.begin(), doc->FSections.end(), S);
  // The last section has no successor, and AsHTML then writes no page break.
  if (it == doc->FSections.end() || it + 1 == doc->FSections.end()) return nullptr;
  return *(it + 1);
}

bool TDOCXPNode::HasPicture(THtNode* Run) { return Run && (Run->NodebyName(u"w:pict") || Run->NodebyName(u"w:drawing")); }

// Gives pixels, 15 twips to one: 1440 twips are 96. Only the paragraph's own properties are read,
// a missing value is 0, and w:left wins over w:start as w:right does over w:end.
void TDOCXPNode::Indents(float& Start, float& Before, float& End, float& After) {
  THtXMLNode* ind = NodebyName(u"w:pPr/w:ind");
  THtXMLNode* sp = NodebyName(u"w:pPr/w:spacing");
  auto px = [](THtXMLNode* N, const char16_t* A) { return N && N->HasAttribute(A) ? float(TwipsValue(N->GetAttribute(A))) / 15.0f : 0.0f; };
  Start = ind && ind->HasAttribute(u"w:left") ? px(ind, u"w:left") : px(ind, u"w:start");
  End = ind && ind->HasAttribute(u"w:right") ? px(ind, u"w:right") : px(ind, u"w:end");
  Before = px(sp, u"w:before");
  After = px(sp, u"w:after");
}

void TDOCXPNode::TabStops(TCSSStyleSet& Style) {
  TabList.clear();
  TDOCXDocument* doc = Document();
  // Entries by position, each position's entries oldest first; a clear marks the newest entry
  // at its exact position. Sorting once keeps long tab lists linear in practice.
  std::map<int32_t, std::vector<TTabStopEntry>> stops;
  auto add = [&stops](const String& Kind, int32_t Pos, bool Clear) {
    if (Clear) {
      auto it = stops.find(Pos);
      if (it != stops.end() && !it->second.empty()) it->second.back().Cleared = true;
      return;
    }
    stops[Pos].push_back({Kind, Pos, false});
  };
  auto addTabs = [&add](THtXMLNode* Tabs) {
    if (!Tabs || !Tabs->FNodes) return;
    for (THtNode* t : *Tabs->FNodes) {
      if (t->Tag().empty()) continue;
      const String val = t->GetAttribute(u"w:val");
      add(val, IntAttr(t, u"w:pos"), val == u"clear");
    }
  };
  THtXMLNode* ind = NodebyName(u"w:pPr/w:ind");
  // The left indent also acts as a left tab stop; the style's indent stands in only when the
  // paragraph has no w:ind.
  if (ind) add(u"left", IntAttr(ind, u"w:left"), false);
  if (THtXMLNode* style = StyleNode(this)) {
    if (!ind)
      if (THtXMLNode* sind = style->NodebyName(u"w:pPr/w:ind")) add(u"left", IntAttr(sind, u"w:left"), false);
    if (THtXMLNode* based = style->NodebyName(u"w:basedOn"); based && doc)
      if (THtXMLNode* parent = doc->FindStyle(based->GetAttribute(u"w:val"))) addTabs(parent->NodebyName(u"w:pPr/w:tabs"));
    addTabs(style->NodebyName(u"w:pPr/w:tabs"));
  }
  // The sources run from general to specific: the parent style, the style, then the paragraph. A
  // clear affects only entries added before it, so in another order a paragraph could not remove a
  // stop of its style.
  addTabs(NodebyName(u"w:pPr/w:tabs"));
  TFastString value(64);
  for (auto& [pos, list] : stops)
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      // Cleared stops stay in TabList with their flag but are left out of the CSS value. The map
      // yields positions in ascending order.
      TabList.push_back(*it);
      if (it->Cleared) continue;
      value.Add(it->Kind);
      value.AddChar(u' ');
      value.Add(FloatToShortStr(TwipstoPixels(it->Pos), 2));
      value.Add(u"px ");
    }
  const String v = value.AsString();
  if (!v.empty()) Style.SetValue(u"tab-stops", v);
}

// Distance in pixels from the left indent to the tab with the zero-based TabIndex. With stops at
// 720 and 1440 twips and an indent of 360, index 1 gives 96 - 24 = 72.
int32_t TDOCXPNode::TabOffset(int32_t TabIndex) {
  int32_t result = 0;
  if (THtXMLNode* tabs = NodebyName(u"w:pPr/w:tabs"); tabs && tabs->FNodes)
    for (THtNode* t : *tabs->FNodes) {
      if (TabIndex < 0) break;
      if (t->Tag() != u"w:tab") continue;
      const String val = t->GetAttribute(u"w:val");
      const int32_t pos = IntAttr(t, u"w:pos");
      if (val == u"clear" || pos < 0) continue;
      // A right tab uses up an index but leaves the offset at the stop before it.
      if (val != u"right") result = TwipstoPixels(pos);
      --TabIndex;
    }
  float start, before, end, after;
  Indents(start, before, end, after);
  result -= int32_t(std::lround(start));
  // TabIndex is -1 here when a stop was found for it. Otherwise each tab beyond the last stop adds
  // 48 pixels: index 3 with two stops leaves 1, which adds 96.
  if (TabIndex >= 0) result += 48 * TabIndex + 48;
  return result;
}

void TDOCXPNode::AsHTML(TFastString& Output) {
  TDOCXDocument* doc = Document();
  // The later steps add to ParaStyle and test what it holds, so values from an earlier conversion
  // must not remain.
  ParaStyle.Clear();
  const bool empty = IsEmpty();
  // 1. Properties; a paragraph with text leaves its mark's run properties out.
  if (THtXMLNode* ppr = NodebyName(u"w:pPr")) ParseStyle(ppr, ParaStyle, doc, !empty);
  // 2. Columns of a section that ends here.
  if (THtXMLNode* cols = NodebyName(u"w:pPr/w:sectPr/w:cols")) {
    const int32_t num = IntAttr(cols, u"w:num");
    // A missing w:num reads as 0 and sets no column count.
    if (num >= 1 && num <= 99) ParaStyle.SetValue(u"column-count", FloatToShortStr(num, 0));
    const String space = cols->GetAttribute(u"w:space");
    if (!space.empty()) ParaStyle.SetValue(u"column-gap", TwipsToStr(space, 20, true) + u"pt");
  }
  THtNode* prev = PrevSibling();
  THtNode* next = NextSibling();
  // 3. Frames: consecutive paragraphs with the same frame share one positioned div.
  THtXMLNode* frame = FramePr();
  bool nextFramed = true;
  if (frame) {
    const String code = frame->Code();
    auto sameFrame = [&code](THtNode* N) {
      auto* p = dynamic_cast<TDOCXPNode*>(N);
      THtXMLNode* f = p ? p->FramePr() : nullptr;
      return f && f->Code() == code;
    };
    // The first paragraph of a run with the same frame opens the div and the last one closes it,
    // so both neighbours are compared by the same rule.
    nextFramed = sameFrame(next);
    if (!sameFrame(prev)) {
      Output.Add(u"<div style=\"");
      Output.Add(EscapeAttributeValue(FrameStyle(frame)));
      Output.Add(u"\">");
    }
  }
  // 4. Borders: consecutive paragraphs with the same top and bottom borders share one box.
  const bool bordered = HasBorders();
  const bool prevBordered = prev && SameBorders(this, prev);
  bool nextBordered = next && SameBorders(this, next);
  if (bordered && (prevBordered || nextBordered)) {
    if (!prevBordered) {
      Output.Add(u"<div style=\"");
      Output.Add(EscapeAttributeValue(BorderStyle()));
      Output.Add(u"\">");
    }
    // The shared box draws the border, so the paragraph must not draw it again.
    ParaStyle.SetValue(u"border", u"none");
    ParaStyle.SetValue(u"border-top", u"");
    ParaStyle.SetValue(u"border-bottom", u"");
  } else {
    // No box was opened for this paragraph, so true here only keeps the end of the method from
    // writing a closing tag.
    nextBordered = true;
  }
  // 5. Contextual spacing between paragraphs of one style.
  if (ContextualSpacing()) {
    const String name = StyleName();
    if (prev && ChildChildAttr(prev, u"w:pPr", u"w:pStyle", u"w:val") == name)
      ParaStyle.SetValue(u"margin-top", u"0");
    if (next && ChildChildAttr(next, u"w:pPr", u"w:pStyle", u"w:val") == name)
      ParaStyle.SetValue(u"margin-bottom", u"0");
  }
  // 6. Light text on dark shading.
  const String bg = ParaStyle.GetValue(u"background-color");
  if (ParaStyle.GetValue(u"color").empty() && !bg.empty() && ColorToHSB(ParseColor(bg) | 0xFF000000u).Brightness < 30)
    ParaStyle.SetValue(u"color", u"white");
  // 7. A section that ends here: its markers first, then a page break unless the next one
  // continues on the same page.
  if (THtXMLNode* sect = NodebyName(u"w:pPr/w:sectPr")) {
    if (TDOCXNode* s = AsDOCXNode(sect)) s->AsHTML(Output);
    THtXMLNode* following = NextSection(sect);
    if (following && following->XPathValue(u"w:type/@w:val") != u"continuous")
      ParaStyle.SetValue(u"page-break-after", u"always");
  }
  // 8. Lists around the paragraph.
  ListStep(Output);
  // 9. The open tag; a paragraph of a contents style is also a contents entry.
  const String tag = HTMLTag();
  if (doc && IsTOCStyleName(StyleName())) doc->AddTOCEntry(this);
  Output.AddChar(u'<');
  Output.Add(tag);
  Output.Add(u" class=\"");
  if (tag == u"div") Output.Add(u"docpara ");
  const String styleName = StyleName();
  if (!styleName.empty()) {
    String cls = StyleClassName(styleName);
    // The indexer may map the class to another name, so the attribute uses its answer.
    if (doc && doc->FStyleIndexer) cls = doc->FStyleIndexer->ResolveClassName(cls);
    Output.Add(EscapeAttributeValue(cls));
  }
  Output.AddChar(u'"');
  // 10. No vertical margins inside a table cell.
  for (THtNode* a = FParent; a; a = a->Parent())
    if (a->Tag() == u"w:tc") {
      // Replaces margins set by the paragraph's properties or by contextual spacing.
      ParaStyle.SetValue(u"margin-top", u"0");
      ParaStyle.SetValue(u"margin-bottom", u"0");
      break;
    }
  // 11. A picture first: no first-line indent.
  int32_t k = 0;
  // Skips the leading w:pPr, which is already in ParaStyle; the content loop starts at the same k.
  const int32_t count = Count();
  while (k < count && GetNode(k)->Tag() == u"w:pPr") ++k;
  if (k < count && dynamic_cast<TDOCXRNode*>(GetNode(k)) && HasPicture(GetNode(k))) ParaStyle.SetValue(u"text-indent", u"0");
  // 12-13. Tab stops, then the style attribute.
  TabStops(ParaStyle);
  // ParaStyle is written here, so a later change to it no longer reaches this tag.
  Output.Add(ParaStyle.AsStyleAttribute());
  Output.AddChar(u'>');
  // 14. An item of an interrupted list shows its marker as text.
  if (IsListItem())
    if (TDOCXNumbering* n = Numbering(); n->Closed) Output.Add(n->MarkerText(NumLevel()));
  // 15. The content.
  for (int32_t i = k; i < count; ++i)
    if (TDOCXNode* n = AsDOCXNode(GetNode(i))) n->AsHTML(Output);
  // 16. An empty paragraph keeps its line.
  if (empty && !NodebyName(u"w:sectPr")) Output.Add(u"&nbsp;");
  Output.Add(u"</");
  Output.Add(tag);
  Output.AddChar(u'>');
  // 18. Closing the group blocks.
  if (bordered && !nextBordered) Output.Add(u"</div>");
  // The frame's div was opened before the border box, so it is closed after it to keep the nesting
  // right.
  if (frame && !nextFramed) Output.Add(u"</div>");
}

}  // namespace qv
