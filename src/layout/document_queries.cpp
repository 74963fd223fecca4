// What the document answers about its tree and the HTML it makes about itself: elements by id,
// attribute, position and point, text search and word walking, search-result pages, tables of
// contents, formatted markup, the table of the supported CSS properties, and presentational
// attributes turned into inline styles.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "css/css_property_registry.h"
#include "css/css_style_getters.h"
#include "foundation/fast_string.h"
#include "layout/document.h"
#include "layout/flow.h"
#include "layout/hit_test.h"
#include "layout/paint_reach.h"
#include "layout/replaced_elements.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// The text a search looks at: the prepared text once the element was laid out, else its
// content.
const String& TextOf(TTextElement* T) { return T->Text.empty() ? T->Content() : T->Text; }

// Lower case that keeps every character in its place (a mapping that changes the length is
// taken for ASCII only), so that positions found in it index the original.
String SearchCase(const String& S) {
  String l = rtl::LowerCase(S);
  // The choice is made for the whole string: one character whose lower case has another length
  // leaves the rest of the string to the ASCII mapping too.
  return l.size() == S.size() ? l : rtl::AsciiLowerCase(S);
}

// A heading's text for generated pages: its inner text without the line breaks that the inner
// text puts around blocks.
String HeadingText(TElement* E) {
  String t = E->GetInnerText();
  size_t a = 0, b = t.size();
  while (a < b && (t[a] == u'\n' || t[a] == u'\r')) ++a;
  while (b > a && (t[b - 1] == u'\n' || t[b - 1] == u'\r')) --b;
  // A text of nothing but line breaks ends with a equal to b and gives an empty string.
  return t.substr(a, b - a);
}

}  // namespace

// ---- Coordinates ---------------------------------------------------------------------------

rtl::TPointF THtDocument::ViewporttoDocument(rtl::TPointF P) const {
  // A scale of zero or less counts as 1, so the division stays defined. DocumenttoViewport undoes
  // this exactly: at scale 2 and offset 10, viewport 50 becomes 50 / 2 - 10 = 15, and 15 comes
  // back as (15 + 10) * 2 = 50.
  const float s = SceneScale > 0 ? SceneScale : 1;
  return rtl::TPointF(P.X / s - FDocOffsetX, P.Y / s - FDocOffsetY);
}

rtl::TPointF THtDocument::DocumenttoViewport(rtl::TPointF P) const {
  const float s = SceneScale > 0 ? SceneScale : 1;
  return rtl::TPointF((P.X + FDocOffsetX) * s, (P.Y + FDocOffsetY) * s);
}

// ---- The hit-test index of the current layout ----------------------------------------------

THitTestIndex* THtDocument::CurrentHitIndex() {
  // Callers must expect null: while the layout is stale or still being calculated there are no
  // settled boxes to index.
  if (NeedsLayout() || Calculating) return nullptr;
  // The index belongs to the document and lasts until a call finds a newer layout generation, so
  // the returned pointer must not be kept across a layout.
  if (!FHitIndex || FHitIndexGeneration != LayoutGeneration) {
    FHitIndex.reset();
    FHitIndex = std::make_unique<THitTestIndex>(*this);
    FHitIndexGeneration = LayoutGeneration;
  }
  return FHitIndex.get();
}

void THtDocument::PrepareHitTesting() {
  // A document that was painted counts what its paints drew, as the screen does.
  if (FHitPreparedGeneration == LayoutGeneration || LayoutGeneration == 0 || Flags.Contains(efDrawn)) return;
  // Leaving here does not record the generation, so a later call for the same layout tries again.
  // Past this line the generation is noted before the marking starts, which makes a repeated call
  // return at once.
  if (NeedsLayout() || Calculating || Painting || Paged) return;
  FHitPreparedGeneration = LayoutGeneration;
  MarkPaintReach(*this);
}

// ---- Lookups -------------------------------------------------------------------------------

TElement* THtDocument::GetElementbyId(const String& AID) {
  // The walk is in tree order and starts after the document itself, so of several elements with
  // the same id the first one wins. Asking HasAttribute first keeps elements without an id from
  // matching an empty AID.
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->HasAttribute(u"id") && e->GetAttribute(u"id") == AID) return e;
  return nullptr;
}

void THtDocument::GetElementsbyID(const String& ID, THtNodeList& List) {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->HasAttribute(u"id") && e->GetAttribute(u"id") == ID) List.Add(e);
}

void THtDocument::GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList& List) {
  // Unlike the id lookups, this does not ask whether the attribute exists; for an empty AttrValue
  // the result rests on what GetAttribute gives for a missing one.
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(AttrName) == AttrValue) List.Add(e);
}

// Indexes count from 1 over the elements that have a tag; untagged ones are passed over without
// raising n. Zero or less gives the document, an index past the last tagged element gives null.
// CreateSearchResult writes the same count into its "pos" attribute, so the two must keep counting
// alike.
TElement* THtDocument::ElementbyAbsoluteTagIndex(int32_t AIndex) {
  if (AIndex <= 0) return this;
  int32_t n = 0;
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (!e->Tag().empty() && ++n == AIndex) return e;
  return nullptr;
}

// Adds up the position deltas of the elements in tree order until the sum reaches Value. If two
// text elements that are line elements add 5 and 4, Value 7 passes the first (sum 5) and stops in
// the second (sum 9). Value 5 lies on the border between them: the first is the answer, and
// SelectRight moves on to the second. A Value of -1 stands for no position.
TElement* THtDocument::GetElementbyAbsolutePosition(int32_t Value, bool SelectRight) {
  if (Value == -1) return nullptr;
  TElement* answer = nullptr;
  int64_t sum = 0;
  for (TElement* e = NextElement(); e; e = e->NextElement()) {
    sum += e->AbsolutePositionDelta();
    if (e->IsText() && (!answer || sum > Value)) answer = e;
    if (sum > Value) {
      if (e->IsLineElement()) answer = e;
      break;
    }
    if (sum == Value && e->IsText()) {
      if (e->IsLineElement()) answer = e;
      break;
    }
  }
  // The sum equals Value just when the position falls on the end of an element; inside one the sum
  // is already larger, and there is no side to choose.
  if (SelectRight && answer && sum == Value)
    if (TElement* n = answer->NextLineElement()) answer = n;
  return answer;
}

// CharPos goes in as a position in the whole document and comes out as a character index within
// the text element found. When null is returned it is left as it was.
THtLineBlock* THtDocument::GetLineBlockbyAbsoluteCharPosition(int32_t& CharPos) {
  TElement* e = GetElementbyAbsolutePosition(CharPos, true);
  if (!e || !e->IsText()) return nullptr;
  auto* t = static_cast<TTextElement*>(e);
  // The element's own starting position is taken off and 1 added: position 12 in an element that
  // starts at 10 asks for visible character 3.
  CharPos = t->VisibleToCharIndex(CharPos - e->AbsoluteLinePosition() + 1);
  return t->CharBlock(CharPos);
}

// ---- Under a point -------------------------------------------------------------------------

void THtDocument::GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res) {
  TElement::GetLineBlockAt(X, Y, ATag, AStyleClass, Res, THtDrawInfo(), false);
}

TElement* THtDocument::GetElementAt(int32_t X, int32_t Y, const String& ATag, const String& AStyleClass) {
  // The caller's point is in viewport coordinates, while the block search works in document
  // coordinates.
  rtl::TPointF p = ViewporttoDocument(rtl::TPointF(float(X), float(Y)));
  THtLineBlock* r = nullptr;
  GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, r);
  return r ? r->E : nullptr;
}

// X and Y reach the block search unconverted, so they are document coordinates here, unlike those
// of GetElementAt. E stays null and CharPos 0 on each early return that finds nothing.
void THtDocument::GetNearestElement(int32_t X, int32_t Y, TElement*& E, int32_t& CharPos) {
  E = nullptr;
  CharPos = 0;
  const float x = float(X), y = float(Y);
  THtLineBlock* r = nullptr;
  GetLineBlockAt(x, y, String(), String(), r);
  // A point that hits no block falls back to the first block of the flow, so a point outside the
  // content can still give an element.
  if (!r) r = SelfFlow ? SelfFlow->FirstBlock : nullptr;
  if (!r) return;
  // The block hit is a container and not part of a line, so the nearest block inside its element
  // is looked for. For the html element the search begins in the body.
  if (!RunIsLineElement(r)) {
    TElement* el = r->E;
    if (rtl::SameText(el->Tag(), u"html") && BodyElement) el = BodyElement;
    r = el->GetNearestLineBlockAt(x, y);
    if (!r) return;
  }
  TElement* el = r->E;
  // An empty table cell has nothing to place a position in, so it gives no element.
  if (!el->IsText() && el->ChildCount() == 0 && (el->Tag() == u"td" || el->Tag() == u"th")) return;
  // A line element that is not text is answered whole, with CharPos left at 0.
  if (!el->IsText() && RunIsLineElement(r)) {
    E = el;
    return;
  }
  if (!RunIsLineElement(r)) r = NextVisible(r);
  if (!r) return;
  if (r->E->IsText()) CharPos = static_cast<TTextElement*>(r->E)->NearestSpace(x, y, r);
  E = r->E;
}

TRef<IHtNodeList> THtDocument::ElementsFromPoint(float X, float Y) {
  auto* list = new THtNodeList(false, true);
  TRef<IHtNodeList> result(static_cast<IHtNodeList*>(list));
  rtl::TPointF p = ViewporttoDocument(rtl::TPointF(X, Y));
  // The point is rounded to whole document units after scaling, so hits are decided on the grid of
  // the document and not of the screen.
  p = rtl::TPointF(std::nearbyint(p.X), std::nearbyint(p.Y));
  // One walk collects the elements of every stacking layer in the order a walk per layer
  // would find them (children last to first, each element after its descendants); a stable
  // sort by z-index, highest first, then puts the layers in order.
  struct TFrame {
    TElement* E;
    float PX, PY;        // the point for the element's own box
    float CX, CY;        // the point for its children (through its inverse transform)
    bool SelfClipped;    // an ancestor's overflow clip hides the point from the element
    bool ChildClipped;   // ... from its children (its own clip too)
    int32_t Child;       // the next child to visit, counting down
  };
  struct THit {
    TElement* E;
    int32_t Z;
  };
  std::vector<THit> hits;
  std::vector<TFrame> stack;
  stack.push_back({this, p.X, p.Y, p.X, p.Y, false, false, ChildCount() - 1});
  while (!stack.empty()) {
    if (stack.back().Child >= 0) {
      // The frame is copied because the push_back below may move the stack's storage, which would
      // leave a reference dangling. The counter is lowered in the stack itself, so the next round
      // goes on with the next child.
      const TFrame f = stack.back();
      TElement* c = f.E->GetChild(stack.back().Child--);
      // A child refused here is not pushed, so its whole subtree is left out with it.
      if (!c || !c->IsDrawn() || !c->Flags.Contains(efVisible) || c->Hidden()) continue;
      bool clipped = f.ChildClipped;
      if (c->FStyle) {
        // A placed box whose container shows its overflow is not clipped by its ancestors.
        const TElementPosition pos = c->OwnPosition();
        // A missing container or one without a style counts as showing its overflow; otherwise
        // both axes must be visible before the inherited clip is lifted.
        auto* cont = AsElement(c->Container);
        if ((pos == epAbsolute || pos == epFixed || pos == epRunning) &&
            (!cont || !cont->FStyle ||
             (OverflowX(*cont->FStyle) == eoVisible && OverflowY(*cont->FStyle) == eoVisible)))
          clipped = false;
      }
      // The element's own box is tested with its parent's child point, its children with q. Nested
      // transforms are thus undone one level at a time on the way down.
      const rtl::TPointF q = UntransformPoint(c, f.CX, f.CY);
      const bool childClip = clipped || !InVisibleArea(c, q.X, q.Y);
      stack.push_back({c, f.CX, f.CY, q.X, q.Y, clipped, childClip, c->ChildCount() - 1});
      continue;
    }
    const TFrame f = stack.back();
    stack.pop_back();
    // The frame is popped once its children are used up, which puts each element after its
    // descendants. The document itself is not listed, and a clipped element is dropped here
    // although its placed descendants may already have been found.
    if (f.E == this || f.SelfClipped) continue;
    if (f.E->ContainsPoint(true, false, f.PX, f.PY, f.E->GetRealLeft(), f.E->GetRealTop()))
      hits.push_back({f.E, f.E->OwnStyle() ? f.E->FStyle->ZIndex : 0});
  }
  // The strict comparison keeps equal layers in walk order: hits A, B, C with z-index 0, 5, 0 come
  // out as B, A, C.
  std::stable_sort(hits.begin(), hits.end(), [](const THit& A, const THit& B) { return A.Z > B.Z; });
  for (const THit& h : hits) list->Add(h.E);
  return result;
}

// ---- Text ----------------------------------------------------------------------------------

TElement* THtDocument::FindText(const String& AText, int32_t& TextPos, TElement* StartElement, bool Down,
                                bool CaseSensitive) {
  // Each text element is searched by itself, so a match that runs across two elements is not
  // found. Searching upwards reverses both the pattern and the text and uses the same forward
  // find.
  if (!StartElement || AText.empty()) return nullptr;
  String pattern = CaseSensitive ? AText : SearchCase(AText);
  if (!Down) std::reverse(pattern.begin(), pattern.end());
  bool first = true;
  for (TElement* e = StartElement; e; e = Down ? e->NextElement() : e->PreviousElement()) {
    if (!e->IsText()) {
      first = false;
      continue;
    }
    String t = TextOf(static_cast<TTextElement*>(e));
    if (!CaseSensitive) t = SearchCase(t);
    const int64_t len = int64_t(t.size());
    int64_t from = 1;
    // TextPos counts from 1 and applies to the start element alone; if that is not text, the next
    // text is searched from its beginning, or from its end when going up. Going up, a match must
    // end at or before TextPos.
    if (first) from = Down ? TextPos : len - TextPos + 1;
    first = false;
    if (!Down) std::reverse(t.begin(), t.end());
    if (from < 1) from = 1;
    if (from > len) continue;
    const size_t at = t.find(pattern, size_t(from - 1));
    if (at == String::npos) continue;
    const int64_t found = int64_t(at) + 1;
    // Turns a position in the reversed text back into the first character of the match. For "bc"
    // upwards in "abcabc" from 6, "cb" is found at 1 in "cbacba", and 6 - 1 - 2 + 2 = 5, where the
    // last "bc" starts.
    TextPos = int32_t(Down ? found : len - found - int64_t(pattern.size()) + 2);
    return e;
  }
  return nullptr;
}

bool THtDocument::GetFirstWord(THtWord& W) {
  W.Clear();
  return GetNextWord(W, false);
}

bool THtDocument::GetNextWord(THtWord& W, bool LettersOnly) {
  // An empty W starts at the first block of the flow; otherwise the search goes on behind the word
  // W holds. That is why GetFirstWord clears W first.
  THtLineBlock* b = W.IsEmpty() ? (SelfFlow ? SelfFlow->FirstBlock : nullptr) : RunNext(W.EndBlock);
  auto wordText = [LettersOnly](const THtLineBlock* R) {
    return RunIsPlainText(R) && R->E && R->E->Visible() && (!LettersOnly || RunIsLetters(R));
  };
  while (b && !wordText(b)) b = NextVisible(b);
  if (!b) {
    W.Clear();
    return false;
  }
  W.StartBlock = b;
  // The word grows over directly following text runs and markers, so a marker within a word does
  // not split it. Markers at its end are then given back, and the walk back stops at b at the
  // latest.
  THtLineBlock* e = b;
  while (e->NextBlock && (wordText(e->NextBlock) || RunIsMarker(e->NextBlock))) e = e->NextBlock;
  while (e != b && RunIsMarker(e)) e = e->PreviousBlock;
  W.EndBlock = e;
  return true;
}

bool THtDocument::ReplaceWord(THtWord& W, const String& NewText) {
  if (W.IsEmpty() || !W.StartBlock->E) return false;
  // The word's place: its element's number among the tagged elements and its first character.
  std::unordered_map<const TElement*, int32_t> tagIndex;
  auto indexes = [&]() {
    tagIndex.clear();
    int32_t n = 0;
    for (TElement* e = NextElement(); e; e = e->NextElement()) {
      if (!e->Tag().empty()) ++n;
      // An element without a tag shares the number of the last tagged element before it.
      tagIndex[e] = n;
    }
  };
  indexes();
  // The number and the character are packed into one value so that a single comparison orders by
  // element first and by character second: element 3 with start 5 gives 3 * 2^31 + 5. It is taken
  // before the edit, since the blocks W points to may not outlive it.
  const int64_t key = int64_t(tagIndex[W.StartBlock->E]) * (int64_t(1) << 31) + W.StartBlock->Start;
  W.Select();
  Selection->SetText(NewText);
  // The edit may have changed the tree, so the numbers are taken afresh before words are compared
  // with the old place.
  indexes();
  THtWord w;
  for (bool ok = GetFirstWord(w); ok; ok = GetNextWord(w, false)) {
    auto it = tagIndex.find(w.StartBlock->E);
    const int64_t k = int64_t(it == tagIndex.end() ? 0 : it->second) * (int64_t(1) << 31) + w.StartBlock->Start;
    // The first word at or after the old place becomes W, so a caller can go on from there; if the
    // new text leaves no word there, this is the word that follows.
    if (k >= key) {
      W = w;
      return true;
    }
  }
  W.Clear();
  return false;
}

// ---- Generated HTML ------------------------------------------------------------------------

// At most this many hits are listed on a search-result page.
inline constexpr int32_t MaxSearchHits = 10000;

String THtDocument::CreateSearchResult(const String& S, bool AllWords) {
  std::vector<String> words;
  {
    const String t = rtl::Trim(S);
    size_t i = 0;
    while (i < t.size()) {
      size_t j = t.find(u' ', i);
      if (j == String::npos) j = t.size();
      // Several spaces in a row make j equal to i and add no empty word, which would otherwise
      // match at each position below.
      if (j > i) words.push_back(SearchCase(t.substr(i, j - i)));
      i = j + 1;
    }
  }
  TFastString FS(65535);
  int32_t hits = 0;
  String heading;
  int32_t tagged = 0;
  for (TElement* e = NextElement(); e && hits < MaxSearchHits; e = e->NextElement()) {
    if (!e->Tag().empty()) ++tagged;
    if (e->Tag() == u"h2") {
      // The heading is held back until a hit follows it; a section without hits is overwritten by
      // the next h2 and does not appear.
      heading = u"<h2>" + EscapeHTMLText(HeadingText(e)) + u"</h2>";
      continue;
    }
    if (!e->IsText() || words.empty()) continue;
    const String& text = TextOf(static_cast<TTextElement*>(e));
    if (text.empty()) continue;
    const String lower = SearchCase(text);
    const int64_t len = int64_t(text.size());
    for (const String& w : words) {
      // Going on from at + 1 lets hits overlap: "aa" is found twice in "aaa".
      for (size_t at = lower.find(w); at != String::npos && hits < MaxSearchHits; at = lower.find(w, at + 1)) {
        const int64_t pos = int64_t(at) + 1;
        // The excerpt starts 30 characters before the hit and moves back to a word separator, but
        // to no more than 60 before it: for a hit at 100 it starts between 70 and 40.
        int64_t st = std::max<int64_t>(1, pos - 30);
        while (st >= 2 && !IsWordSeparator(text[size_t(st - 1)]) && pos - st <= 59) --st;
        if (!heading.empty()) {
          FS.Add(heading);
          heading.clear();
        }
        // The number shown counts from 1, the one in href from 0.
        FS.Add(u"<p>").Add(int64_t(hits + 1)).Add(u". <a href=\"").Add(int64_t(hits));
        FS.Add(u"\" pos=\"").Add(int64_t(tagged)).Add(u"\" charpos=\"").Add(pos).Add(u"\">");
        // The pieces are cut from the original text and escaped afterwards, so the letters keep
        // their case and no cut can fall inside an escape.
        FS.Add(EscapeHTMLText(text.substr(size_t(st - 1), size_t(pos - st))));
        FS.Add(u"<span>").Add(EscapeHTMLText(text.substr(at, w.size()))).Add(u"</span>");
        const size_t after = at + w.size();
        if (int64_t(after) < len) FS.Add(EscapeHTMLText(text.substr(after, 50)));
        FS.Add(u"</a></p>");
        ++hits;
      }
    }
  }
  if (hits == 0) return u"<h3>-</h3>";
  return FS.AsString();
}

String THtDocument::CreateTableofContents() {
  TFastString FS(4096);
  for (TElement* e = NextElement(); e; e = e->NextElement()) {
    const String& tag = e->Tag();
    // Takes h1 to h5 in lower case; h6 is left out.
    if (tag.size() != 2 || tag[0] != u'h' || tag[1] < u'1' || tag[1] > u'5') continue;
    const String text = HeadingText(e);
    // The heading's text fills an attribute too: escaped for one, so that a quote in it ends
    // nothing.
    FS.AddChar(u'<').Add(tag).Add(u" content=\"").Add(EscapeAttributeValue(text)).Add(u"\">");
    FS.Add(EscapeHTMLText(text)).Add(u"</").Add(tag).AddChar(u'>');
  }
  return FS.AsString();
}

String THtDocument::FormattedHTML(int32_t Spaces) {
  TFastString FS(65535);
  const bool tagged = !FTag.empty();
  if (tagged) {
    FS.AddChar(u'<').Add(FTag);
    if (THtAttributes* a = Attributes(); a && a->Count > 0) FS.AddChar(u' ').Add(a->AsString());
    FS.AddChar(u'>');
  }
  // The first child is formatted as if a block had just ended before it.
  bool afterBlock = true;
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TElement* c = GetChild(i)) c->FastFormattedHTML(FS, 1, Spaces, afterBlock);
  if (tagged) FS.AddChar(u'\n').Add(u"</").Add(FTag).AddChar(u'>');
  return FS.AsString();
}

// The reference pages the property table links to: the property name is appended.
inline constexpr const char16_t* CSSReferenceBaseURL = u"https://developer.mozilla.org/docs/Web/CSS/";

String THtDocument::SupportedCSSProperties() {
  TCSSPropertyRegistry& reg = CSSPropertyRegistry();
  std::vector<TCSSPropRec*> props;
  int32_t pos = 0;
  while (TCSSPropRec* p = reg.GetNext(pos)) props.push_back(p);
  // The rows in the order of their names.
  std::sort(props.begin(), props.end(), [](const TCSSPropRec* A, const TCSSPropRec* B) { return A->Name < B->Name; });
  TFastString FS(65535);
  FS.Add(u"<table cellpadding=\"3\" border=\"1\"><thead><tr><th>Name</th><th>Type</th><th>Inherited</th>"
         u"<th>Values</th></tr></thead><tbody>");
  for (const TCSSPropRec* p : props) {
    const String name = EscapeAttributeValue(p->Name);
    FS.Add(u"<tr name=\"").Add(name).Add(u"\"><td><a href=\"").Add(CSSReferenceBaseURL).Add(name).Add(u"\">");
    FS.Add(EscapeHTMLText(p->Name)).Add(u"</a></td><td>");
    // The first three characters of the type name are cut off; a name of three or fewer is kept
    // whole.
    String type = CSSPropertyTypeNames.Name(p->PropType);
    FS.Add(rtl::AsciiLowerCase(type.size() > 3 ? type.substr(3) : type)).Add(u"</td><td>");
    FS.Add(p->Inherited ? u"yes" : u"no").Add(u"</td><td>");
    if (p->EnumType)
      for (int32_t i = 0; i < p->EnumType->Count; ++i) {
        String k = p->EnumType->Name(i);
        // As many characters as the prefix has are cut off without comparing them, so the names of
        // the type must all begin with it.
        if (k.size() >= p->EnumPrefix.size()) k = k.substr(p->EnumPrefix.size());
        FS.Add(EscapeHTMLText(k)).AddChar(u' ');
      }
    FS.Add(u"</td></tr>");
  }
  FS.Add(u"</tbody></table>");
  return FS.AsString();
}

void THtDocument::ConvertAttributesToStyle() {
  static const char16_t* const kPresentational[] = {
      u"bgcolor", u"leftmargin", u"rightmargin", u"bottommargin", u"topmargin", u"align", u"color", u"size",
      u"background", u"dir", u"face", u"family", u"height", u"marginwidth", u"marginheight", u"nowrap", u"text",
      u"valign", u"width", u"wrap", u"hspace", u"vspace"};
  for (TElement* e = NextElement(); e; e = e->NextElement()) {
    THtAttributes* a = e->Attributes();
    if (e->IsText() || !a || a->Count == 0) continue;
    // This must come before the attributes are cleared, because the style text is made from them.
    e->ParseOwnStyle();
    // An element that yields no style text keeps its attributes untouched.
    if (e->FVirtualSelfStyle.empty()) continue;
    const String style = e->GetAttribute(u"style");
    // The semicolon keeps the last declaration of an existing style from running into the first
    // one added: "color:red" and "width:10px" become "color:red;width:10px".
    e->SetAttribute(u"style", style.empty() ? e->FVirtualSelfStyle : style + u";" + e->FVirtualSelfStyle);
    for (const char16_t* n : kPresentational) a->ClearAttr(n);
  }
}

namespace {
TElement* AddHeadElement(THtDocument* D, const char16_t* Tag, THTMLTokenType Kind, const String& Content) {
  auto* e = new TElement();
  e->SetTag(Tag);
  e->TagType = Kind;
  TElement* head = nullptr;
  // Looks among the document's direct children and stops at the first head; without one the new
  // element goes under the document itself.
  for (int32_t i = 0; i < D->ChildCount() && !head; ++i)
    if (TElement* c = D->GetChild(i); c && c->Tag() == u"head") head = c;
  (head ? head : static_cast<TElement*>(D))->Add(e);
  e->SetContent(Content);
  return e;
}
}  // namespace

TElement* THtDocument::AddStyleElement(const String& StyleContent) {
  return AddHeadElement(this, u"style", htStyle, StyleContent);
}

TElement* THtDocument::AddScriptElement(const String& ScriptContent) {
  return AddHeadElement(this, u"script", htScript, ScriptContent);
}

bool THtDocument::FormValid() {
  // Covers the inputs of the whole document, not of one form, and reads the state kept in their
  // styles without validating again. An input without a style counts as valid, and so does a
  // document without inputs.
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (auto* e = dynamic_cast<TBaseInputElement*>(n); e && e->FStyle && e->FStyle->CurrentPC.Contains(pcInvalid))
      return false;
  return true;
}

}  // namespace qv
