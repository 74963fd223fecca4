// The CSS side of the styled node: style objects, the node's own sheet and virtual inline
// style, classes, presentational attributes, tag adjustments after parsing, the inner text of
// list items, selector queries, language and the debug dump.
#include "css/styled_node.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "css/css_background_values.h"
#include "css/css_float_manager.h"
#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "foundation/robin_hood_dictionary.h"
#include "foundation/string_routines.h"
#include "markup/attributes.h"
#include "rtl/numbers.h"

namespace qv {

// Supplies the ClassRef that AsStyledNode and SetFlag look for when they walk the class chain, so
// both depend on the base named here being the right one.
QV_DEFINE_NODE_CLASS(TStyledHTMLNode, THtmlNode)

static const char16_t* const kElementFlagNames[] = {
    u"efDrag", u"efDragMoved", u"efHasFloatElements", u"efHasAnimatedImages",
    u"efHSizeTracking", u"efVSizeTracking", u"efPBBeforeProcessed", u"efPBAfterProcessed",
    u"efPBInsideProcessed", u"efDrawn", u"efCompletelyDrawn", u"efSelfStyleProcessed",
    u"efDesignerSelected", u"efChecked", u"efMultiClass", u"efLineBreak", u"efNeedRecalc",
    u"efHasBlockElements", u"efHasBackground", u"efHasBorder", u"efVisible",
    u"efStyleCalculated", u"efHasCounters", u"efHasOutOfFlowElements", u"efText",
    u"efSpellChecked", u"efDestroying", u"efStackingContext", u"efTableCell", u"efVertical",
    u"efVMProcessed", u"efHasOverflow", u"efPseudoCalculated",
};
const rtl::TEnumNames ElementFlagNames{kElementFlagNames};

namespace {

bool IsBlank(StringView s) { return rtl::Trim(s).empty(); }

// N as a styled node, or null: a walk up the node class references (each declares the class it
// derives from), much cheaper than a dynamic cast on the cascade's and getters' hot paths.
const TStyledHTMLNode* AsStyledNode(const THtNode* N) {
  // A null node gives null, so callers can pass FParent of a root without testing it first.
  if (!N) return nullptr;
  for (THtNodeClass c = N->ClassType(); c; c = c->Parent)
    if (c == &TStyledHTMLNode::ClassRef) return static_cast<const TStyledHTMLNode*>(N);
  return nullptr;
}

// What selector matching reads of a styled node: its class hashes and its dynamic state.
void StyledElementInfo(const THtNode* E, TCSSElementInfo& Info) {
  // Installed as the hook for selector matching. It fills Info without copying: Classes points
  // into the node's own list, so Info must not outlive a change of the node's classes.
  const TStyledHTMLNode* n = AsStyledNode(E);
  if (!n) {
    CSSDefaultElementInfo(E, Info);
    return;
  }
  if (n->FClassHashes.empty() && n->HasAttribute(u"class")) {
    // Parsed markup hands the attribute list over without the class attribute being parsed.
    CSSDefaultElementInfo(E, Info);
  } else {
    // Items() gives the shared empty list when the node has no classes, so the pointer set here is
    // not null.
    Info.Classes = &n->FClassHashes.Items();
    Info.MultiClass = n->Flags.Contains(efMultiClass);
  }
  // An own style not made yet is in no dynamic state; a borrowed one is its owner's.
  const TBaseElementStyle* style = n->FStyle.Made() || !n->FStyle.Owned() ? n->FStyle.get() : nullptr;
  // Calling get() on an own style that is still pending would create it, and matching a long
  // document would then create a style for every node it tests. A reference without any style
  // gives null and so an empty state.
  Info.CurrentPC = style ? style->CurrentPC : TCSSPseudo();
}

// The constructor of this static object registers the hook during static initialisation, so no
// explicit call is needed.
struct TInstallElementInfo {
  TInstallElementInfo() { SetCSSElementInfoProc(&StyledElementInfo); }
} gInstallElementInfo;

// Whether the text holds anything that could end a declaration or a rule, open a comment or a
// string, or leave a parenthesis open: such a value could add declarations of its own.
bool IsSafeUnquotedValue(StringView v) {
  // Counts open parentheses. "rgb(1,2,3)" ends at 0 and passes; "a)(b" falls to -1 at the first
  // ")" and is refused there, although its total would come out even; "url(x" ends at 1 and is
  // refused.
  int32_t depth = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    Char c = v[i];
    if (c < 0x20 || c == u';' || c == u'{' || c == u'}' || c == u'"' || c == u'\'' ||
        c == u'\\')
      return false;
    if (c == u'/' && i + 1 < v.size() && v[i + 1] == u'*') return false;
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
  }
  return depth == 0;
}

// The text inside a quoted CSS string: the quote, backslashes and line ends escaped.
String EscapeCSSString(StringView v, Char Quote) {
  // The caller adds the surrounding quotes and must pass the same quote character here. With a
  // single quote, the text it's becomes it\'s.
  String r;
  r.reserve(v.size());
  for (Char c : v) {
    if (c == Quote || c == u'\\') {
      r += u'\\';
      r += c;
    } else if (c < 0x20) {
      // Control characters cannot stand in a CSS string; a hexadecimal escape keeps them.
      static const char16_t kHex[] = u"0123456789abcdef";
      r += u'\\';
      // Values below 16 get one digit: a line feed (10) becomes "\a " and 0x1F becomes "\1f ". The
      // space written last ends the escape; without it a following letter such as "b" would be
      // read as another hex digit.
      if (c >= 16) r += kHex[c >> 4];
      r += kHex[c & 15];
      r += u' ';
    } else {
      r += c;
    }
  }
  return r;
}

// A URL for url("..."): the characters that would end the string or the value are
// percent-encoded, which the background reader decodes again.
String EncodeURLText(StringView v) {
  String r;
  r.reserve(v.size());
  for (Char c : v) {
    // Each character caught here is below 0x80, so two hex digits suffice: a double quote (0x22)
    // becomes %22. A "%" in the input passes unchanged, which keeps URLs that are already encoded
    // as they are.
    if (c == u'"' || c == u'\\' || c < 0x20) {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      r += u'%';
      r += kHex[(c >> 4) & 15];
      r += kHex[c & 15];
    } else {
      r += c;
    }
  }
  return r;
}

// True when Decl parses as exactly one declaration of the property Name and nothing else.
bool ParsesAsSingleDeclaration(const String& Name, const String& Value) {
  // Wraps the pair in a rule and lets the real parser judge it, so the answer agrees with what the
  // sheet will later make of the same text.
  TCSSParser P(u"*{" + Name + u":" + Value + u"}");
  if (!P.NextSection() || !P.Section) return false;
  const TCSSValues& vals = P.Section->Values;
  // A value such as "red;width:1px" yields two declarations and fails here.
  if (vals.size() != 1) return false;
  // Name is filled by the compile step; when it is empty, the token as written is compared
  // instead.
  StringView n = vals[0].Name.empty() ? vals[0].NameToken.Name.view() : StringView(vals[0].Name);
  if (!rtl::SameText(n, Name)) return false;
  // A value that closes the rule and opens another, such as "red}b{x:1", can leave one good
  // declaration in the first section; the second section gives it away.
  return !P.NextSection();
}

// The answers are kept per thread (drawings repeat the same few attribute values thousands of
// times); the table starts again once it holds kMaxKept of them.
bool IsSingleDeclaration(const String& Name, const String& Value) {
  // Bounds the memory of the table. It is emptied as a whole just before an insertion would exceed
  // the limit, so no order of use has to be tracked.
  constexpr size_t kMaxKept = 4096;
  thread_local std::unordered_map<String, bool> kept;
  String key = Name;
  // The zero character keeps name and value apart in the key; without it "ab" with "c" and "a"
  // with "bc" would share one entry.
  key += u'\0';
  key += Value;
  if (auto it = kept.find(key); it != kept.end()) return it->second;
  const bool single = ParsesAsSingleDeclaration(Name, Value);
  if (kept.size() >= kMaxKept) kept.clear();
  kept.emplace(std::move(key), single);
  return single;
}

String LowerAscii(StringView s) { return rtl::AsciiLowerCase(s); }

bool TagIs(const THtNode* n, StringView tag) { return n && rtl::SameText(n->FTag, tag); }

}  // namespace

TStyledHTMLNode::TStyledHTMLNode() = default;

TStyledHTMLNode::TStyledHTMLNode(const String& ATag) : THtmlNode(ATag) {}

TStyledHTMLNode::~TStyledHTMLNode() {
  // A sheet with a nonzero RefCounter is in use elsewhere too, so it must not be deleted along
  // with this node.
  if (SelfStyleSheet && SelfStyleSheet->RefCounter == 0) delete SelfStyleSheet;
  SelfStyleSheet = nullptr;
  delete FFloatMap;
  FFloatMap = nullptr;
  // Released in the body, while the other members still exist, because the style points back to
  // this node through FElement.
  FStyle.reset();
}

// Null both for a node without a parent and for a parent that is not a styled node.
TStyledHTMLNode* TStyledHTMLNode::StyledParent() const {
  return const_cast<TStyledHTMLNode*>(AsStyledNode(FParent));
}

// ---- Style objects ------------------------------------------------------------------------

void TNodeStyleRef::Make() const {
  // Clears both mark bits to get the node back; this works only while nodes are aligned to at
  // least four bytes.
  auto* node = reinterpret_cast<TStyledHTMLNode*>(FBits & ~uintptr_t(3));
  if (FBits & 1) {
    // The source is asked through its own reference, which may itself be pending and is then made
    // now. The result is stored with the borrowed bit set, so that this reference does not free
    // it.
    TBaseElementStyle* s = node->FStyle.get();
    FBits = s ? reinterpret_cast<uintptr_t>(s) | 1 : 0;
  } else {
    // The word is overwritten only after FMakeStyle returns, so an exception leaves it pending.
    // FMakeStyle must not read the style through this same reference, since get() would come back
    // here endlessly.
    FBits = reinterpret_cast<uintptr_t>(FMakeStyle(node));
  }
}

void TStyledHTMLNode::CreateStyle() {
  TElementStyleClass cls = ElementStyleClass();
  // The style class decides which style type is created; without a class, or without a creator in
  // it, the plain base style is used.
  TBaseElementStyle* s = cls && cls->Create ? cls->Create() : new TBaseElementStyle();
  // Frees an own style the node had before, so pointers to the old object are invalid after this
  // call.
  FStyle.reset(s);
  FStyle->FElement = this;
}

void TStyledHTMLNode::ResetStyle(bool Full) {
  // The reference also tests true while the style is pending, so the call creates it first and
  // then resets it.
  if (FStyle) FStyle->Reset(Full);
}

// Walks up past ancestors that are inline and not floated and takes the first other one. If all of
// them are inline, the topmost is taken, and a node without a parent becomes its own container.
// Code that follows the Container chain must therefore stop when Container is the node itself, as
// RelativeWidth does.
void TStyledHTMLNode::FindContainer() {
  THtNode* p = FParent;
  THtNode* found = nullptr;
  THtNode* top = const_cast<TStyledHTMLNode*>(this);
  while (p) {
    top = p;
    auto* sp = dynamic_cast<TStyledHTMLNode*>(p);
    // An ancestor without a style, or one that is not a styled node, does not count as inline and
    // so ends the walk.
    bool inlineUnfloated = sp && sp->FStyle && sp->FStyle->FDisplay == dsInline && !sp->IsFloated();
    if (!inlineUnfloated) {
      found = p;
      break;
    }
    p = p->FParent;
  }
  if (!found) found = top;
  auto* c = dynamic_cast<TStyledHTMLNode*>(found);
  if (c != Container) {
    // Set before CalcFontSize runs, and the size is recalculated only when the container really
    // changed.
    Container = c;
    CalcFontSize();
  }
}

TBlockFloats* TStyledHTMLNode::GetFloatMap() {
  // Made on the first request and owned by the node; the destructor deletes it.
  if (!FFloatMap) FFloatMap = new TBlockFloats(this);
  return FFloatMap;
}

// Only clears the mark; nothing is recomputed here, so several changes in a row cost little.
void TStyledHTMLNode::StyleChanged(bool ForceRecalc) { Flags.Exclude(efStyleCalculated); }

TStyledHTMLNode* TStyledHTMLNode::HtmlRoot() {
  TStyledHTMLNode* top = this;
  for (THtNode* p = FParent; p; p = p->FParent) {
    auto* sp = dynamic_cast<TStyledHTMLNode*>(p);
    if (!sp) continue;
    // The nearest "html" ancestor wins. Nested html elements were renamed "xhtml" by
    // InternalParse, so the walk passes them. Without an "html" ancestor the topmost styled
    // ancestor is returned, or the node itself.
    if (sp->FTag == u"html") return sp;
    top = sp;
  }
  return top;
}

int32_t TStyledHTMLNode::StyleHeight() {
  if (!OwnStyle()) return 0;
  return FStyle->Height().ScaledPx();
}

// ---- The own sheet ------------------------------------------------------------------------

void TStyledHTMLNode::ParseIntoSelfSheet(TCSSStyleSheet& Sheet) {
  // The style attribute goes in first and the virtual style second. Both carry SelfStyleWeight, so
  // only their order tells them apart.
  String style = GetAttribute(u"style");
  if (!style.empty()) Sheet.Parse(u"*{" + style + u"}", SelfStyleWeight);
  if (!FVirtualSelfStyle.empty()) Sheet.Parse(u"*{" + FVirtualSelfStyle + u"}", SelfStyleWeight);
}

void TStyledHTMLNode::BuildSelfStyleSheet() {
  auto* sheet = new TCSSStyleSheet();
  // Overwrites the pointer without freeing what it held. Callers must have no sheet, or keep the
  // old pointer themselves as UniqueSelfStyle does.
  SelfStyleSheet = sheet;
  Flags.Include(efSelfStyleProcessed);
  ParseIntoSelfSheet(*sheet);
}

void TStyledHTMLNode::FreeSelfStyleSheet() {
  if (!SelfStyleSheet) return;
  if (SelfStyleSheet->RefCounter == 0) delete SelfStyleSheet;
  SelfStyleSheet = nullptr;
  Flags.Exclude(efSelfStyleProcessed);
}

// Call this before changing the sheet: while RefCounter is not 0 a change would show in the other
// users as well. The private sheet is parsed afresh from this node's style attribute and virtual
// style, not copied from the shared one, so it holds just what those two texts hold.
void TStyledHTMLNode::UniqueSelfStyle() {
  if (!SelfStyleSheet || SelfStyleSheet->RefCounter == 0) return;
  // Kept in a local because BuildSelfStyleSheet replaces the member, and the old sheet's count
  // still has to be lowered.
  TCSSStyleSheet* shared = SelfStyleSheet;
  BuildSelfStyleSheet();
  --shared->RefCounter;
}

void TStyledHTMLNode::AfterInlineChange(bool UpdateStyleAttr) {
  // The attribute is written directly: going through SetAttribute would mark the sheet as
  // not reflecting the attribute, which it just was made to do.
  if (UpdateStyleAttr) THtmlNode::SetAttribute(u"style", SelfStyleSheet->AsInlineString());
  // With UpdateStyleAttr set, the own sheet must already exist, since the line above reads it;
  // AddCSS and ClearCSS both see to that.
  StyleChanged(true);
  if (FStyle) {
    // The collected properties came from the sheet as it was before the change. List and set are
    // emptied together so that they keep agreeing.
    FStyle->FProps.clear();
    FStyle->PropertySet.Clear();
  }
}

void TStyledHTMLNode::AddCSS(const String& css, bool UpdateStyleAttr, uint32_t AWeight) {
  // Must come before the sheet is touched. The test for an empty FLastProps keeps the state from
  // before the first of several changes instead of overwriting it with an intermediate one.
  if (FStyle && FStyle->FLastProps.empty()) FStyle->SaveLastProps();
  if (!SelfStyleSheet) BuildSelfStyleSheet();
  else UniqueSelfStyle();
  // A weight of 0 stands for SelfStyleWeight.
  SelfStyleSheet->Parse(u"*{" + css + u"}", AWeight == 0 ? SelfStyleWeight : AWeight);
  AfterInlineChange(UpdateStyleAttr);
}

void TStyledHTMLNode::AddCSSRecursive(const String& CSS, bool UpdateStyleAttr) {
  // Returns before the loop over the children, so block elements inside an inline element are not
  // reached either. ClearCSSRecursive has no such stop and visits the whole styled subtree.
  if (IsText() || (FStyle && FStyle->FDisplay == dsInline)) return;
  AddCSS(CSS, UpdateStyleAttr, 0);
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (auto* sc = dynamic_cast<TStyledHTMLNode*>(c)) sc->AddCSSRecursive(CSS, UpdateStyleAttr);
}

void TStyledHTMLNode::ClearCSS(const String& PropName, bool UpdateStyleAttr) {
  // When the sheet does not hold the property nothing is touched, so the computed style stays
  // valid and a shared sheet stays shared.
  if (!SelfStyleSheet || SelfStyleSheet->ValuebyName(PropName).empty()) return;
  if (FStyle && FStyle->FLastProps.empty()) FStyle->SaveLastProps();
  UniqueSelfStyle();
  SelfStyleSheet->DeleteValueFromSections(PropName);
  AfterInlineChange(UpdateStyleAttr);
}

void TStyledHTMLNode::ClearCSSRecursive(const String& PropName, bool UpdateStyleAttr) {
  ClearCSS(PropName, UpdateStyleAttr);
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (auto* sc = dynamic_cast<TStyledHTMLNode*>(c)) sc->ClearCSSRecursive(PropName, UpdateStyleAttr);
}

void TStyledHTMLNode::AddVirtualCSS(const String& css) {
  if (IsBlank(css)) return;
  if (!FVirtualSelfStyle.empty()) {
    // Both texts are parsed so that a property set again replaces its earlier declaration instead
    // of piling up: with "color:red;width:1px;" stored, adding "color:blue" keeps the width and
    // appends the new colour.
    TCSSStyleSheet old, added;
    old.Parse(u"*{" + FVirtualSelfStyle + u"}", TCSSStyleSheet::SpecificityWeight);
    added.Parse(u"*{" + css + u"}", TCSSStyleSheet::SpecificityWeight);
    // Text that yields no rule is dropped before the stored style is changed.
    if (added.SectionCount() == 0) return;
    for (const TCSSValue& v : added.Sections(0)->Values)
      old.DeleteValueFromSections(v.Name.empty() ? v.NameToken.Name : v.Name);
    FVirtualSelfStyle = old.AsInlineString();
  }
  FVirtualSelfStyle += css;
  // The closing semicolon lets the next call append directly. The blank test at the top guarantees
  // that back() has a character to read.
  if (css.back() != u';') FVirtualSelfStyle += u';';
  // Without a sheet, clearing the flag is enough, because BuildSelfStyleSheet reads the stored
  // text. An existing sheet gets the new declarations added at once, and the style attribute is
  // not rewritten by this call.
  if (!SelfStyleSheet) {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  } else {
    AddCSS(css, false, 0);
  }
}

void TStyledHTMLNode::AddVirtualCSS2(const String& CSSName, const String& CSSValue) {
  if (IsBlank(CSSValue)) return;
  // A cheap filter that spares most calls a parse. It may hit by accident, as "color" does inside
  // "background-color"; the text is then parsed and the deletion works by property name.
  if (rtl::Pos(CSSName, FVirtualSelfStyle) != 0) {
    TCSSStyleSheet tmp;
    tmp.Parse(u"*{" + FVirtualSelfStyle + u"}", TCSSStyleSheet::SpecificityWeight);
    tmp.DeleteValueFromSections(CSSName);
    FVirtualSelfStyle = tmp.AsInlineString();
  }
  String decl = CSSName + u":" + CSSValue + u";";
  FVirtualSelfStyle += decl;
  if (!SelfStyleSheet) {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  } else {
    AddCSS(decl, false, SelfStyleWeight);
  }
}

void TStyledHTMLNode::CSS(const String& Value) { AddVirtualCSS(Value); }

void TStyledHTMLNode::SetOuterHTML(const String& Value) {
  // The own sheet was built from the style attribute that is about to be replaced, so it has to go
  // first.
  FreeSelfStyleSheet();
  THtmlNode::SetOuterHTML(Value);
}

// ---- Classes ------------------------------------------------------------------------------

void TStyledHTMLNode::SetStyleClass(const String& Value) {
  THtmlNode::SetStyleClass(Value);
  // A space anywhere in the value decides: "a b" sets the flag, "a" clears it.
  if (Value.find(u' ') != String::npos) Flags.Include(efMultiClass);
  else Flags.Exclude(efMultiClass);
  UpdateClassHashes();
  StyleChanged(true);
}

void TStyledHTMLNode::AddClass(const String& CSSClass) {
  String cur = GetAttribute(u"class");
  // Spaces around both sides make this a whole-word test: " nav " is not found in " navbar top ",
  // so "nav" is still added there. A class that is already present changes nothing.
  if (rtl::Pos(u" " + CSSClass + u" ", u" " + cur + u" ") != 0) return;
  SetStyleClass(cur.empty() ? CSSClass : cur + u" " + CSSClass);
  StyleChanged(true);
}

void TStyledHTMLNode::RemoveClass(const String& CSSClass) {
  if (!HasAttribute(u"class")) return;
  String cur = GetAttribute(u"class");
  std::vector<String> words;
  bool found = false;
  size_t i = 0;
  while (i < cur.size()) {
    while (i < cur.size() && cur[i] == u' ') ++i;
    size_t start = i;
    while (i < cur.size() && cur[i] != u' ') ++i;
    if (i > start) {
      String w = cur.substr(start, i - start);
      // Drops the first match and keeps the other words in their order.
      if (!found && w == CSSClass) found = true;
      else words.push_back(w);
    }
  }
  if (!found) return;
  String joined;
  for (const String& w : words) {
    if (!joined.empty()) joined += u' ';
    joined += w;
  }
  // An empty class attribute stays present (empty), so that the node keeps reading as classed.
  if (joined.empty()) {
    // The base method is called directly, which bypasses the handling in SetAttribute and
    // SetStyleClass, so the flag and the hashes are brought up to date by hand.
    THtmlNode::SetAttribute(u"class", String());
    Flags.Exclude(efMultiClass);
    UpdateClassHashes();
  } else {
    SetStyleClass(rtl::Trim(joined));
  }
  StyleChanged(true);
  UpdatePseudoElements();
}

bool TStyledHTMLNode::HasClass(const String& CSSClass) {
  // Searches the parsed class list, not the attribute text, and compares the case exactly.
  for (const TCSSClassRec& c : FClassHashes)
    if (c.s == CSSClass) return true;
  return false;
}

// ---- Attributes ---------------------------------------------------------------------------

bool TStyledHTMLNode::SetAttribute(const String& Name, const String& Value) {
  // Setting the value an attribute already has reports no change and skips all the work below. The
  // new value is stored before ParseAttribute acts on it.
  bool changed = THtmlNode::SetAttribute(Name, Value);
  if (changed) {
    ParseAttribute(Name, Value);
    UpdatePseudoElements();
    StyleChanged(false);
  }
  return changed;
}

void TStyledHTMLNode::SetPresentational(const String& CSSName, const String& CSSValue) {
  // A refused value returns before AddVirtualCSS2, so an earlier declaration of the property stays
  // in force.
  if (IsBlank(CSSValue) || !IsSingleDeclaration(CSSName, CSSValue)) return;
  AddVirtualCSS2(CSSName, CSSValue);
}

String TStyledHTMLNode::LegacyColorText(const String& Value) {
  String v = rtl::Trim(Value);
  // Old markup writes colours without "#": "f00" becomes "#f00". "red" also has three characters
  // but fails the digit test and is returned as written, as is "#f00" with its four.
  if (v.size() != 3 && v.size() != 6) return Value;
  for (Char c : v)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return Value;
  return u"#" + v;
}

void TStyledHTMLNode::AddPresentationalCSS(const String& CSSName, const String& CSSValue) {
  // The character test comes first and is cheap; what passes it is still checked by the parser in
  // SetPresentational.
  if (IsSafeUnquotedValue(CSSValue)) SetPresentational(CSSName, CSSValue);
}

void TStyledHTMLNode::AddPresentationalFontFamily(const String& Family) {
  if (!IsBlank(Family)) SetPresentational(u"font-family", u"'" + EscapeCSSString(Family, u'\'') + u"'");
}

// Turns an attribute into a declaration of the virtual style. Names are compared exactly, in lower
// case, and an attribute not listed has no effect. The margin attributes and "text" count only on
// the body element.
void TStyledHTMLNode::ParseAttribute(const String& Param, const String& Value) {
  const bool body = FTag == u"body";
  // Values written as they stand must not end the declaration or open a string or comment;
  // quoted forms escape what would end their string.
  auto plain = [&](const String& prop, const String& v) {
    if (IsSafeUnquotedValue(v)) SetPresentational(prop, v);
  };
  auto pixels = [&](const String& prop) { plain(prop, Value + u"px"); };

  if (Param == u"align") {
    // Each value starting with "c" or "C" becomes "xcenter"; other values go through as written.
    // On a table the attribute does not set text alignment.
    if (!Value.empty() && !TagIs(this, u"table"))
      plain(u"text-align", (Value[0] == u'c' || Value[0] == u'C') ? String(u"xcenter") : Value);
  } else if (Param == u"background") {
    if (!Value.empty())
      SetPresentational(u"background-image", u"url(\"" + EncodeURLText(Value) + u"\")");
  } else if (Param == u"bgcolor") {
    if (!Value.empty()) plain(u"background-color", LegacyColorText(Value));
  } else if (Param == u"bottommargin") {
    if (body) pixels(u"margin-bottom");
  } else if (Param == u"color") {
    if (!Value.empty()) plain(u"color", LegacyColorText(Value));
  } else if (Param == u"class") {
    if (Value.find(u' ') != String::npos) Flags.Include(efMultiClass);
    UpdateClassHashes();
    StyleChanged(true);
  } else if (Param == u"contenteditable") {
    plain(u"contenteditable", Value);
  } else if (Param == u"dir") {
    if (!Value.empty()) plain(u"direction", LowerAscii(Value));
  } else if (Param == u"family" || Param == u"face") {
    if (!IsBlank(Value)) SetPresentational(u"font-family", u"'" + EscapeCSSString(Value, u'\'') + u"'");
  } else if (Param == u"height") {
    plain(u"height", Value);
  } else if (Param == u"id") {
    SetId(Value);
  } else if (Param == u"leftmargin") {
    if (body) pixels(u"margin-left");
  } else if (Param == u"marginwidth") {
    if (body) {
      pixels(u"margin-left");
      pixels(u"margin-right");
    }
  } else if (Param == u"marginheight") {
    if (body) {
      pixels(u"margin-top");
      pixels(u"margin-bottom");
    }
  } else if (Param == u"nowrap") {
    // The presence of the attribute is enough; its value is not looked at.
    SetPresentational(u"white-space", u"nowrap");
  } else if (Param == u"rightmargin") {
    if (body) pixels(u"margin-right");
  } else if (Param == u"size") {
    if (TagIs(this, u"font")) {
      int32_t n = FontSizeFromAttr(Value);
      // FontSizeFromAttr returns 10 for unusable input, so this test drops only tiny sizes with a
      // unit, such as "1pt".
      if (n > 1) SetPresentational(u"font-size", rtl::IntToStr(n) + u"px");
    }
  } else if (Param == u"style") {
    StyleChanged(true);
    // The declarations are not parsed here; the cleared flag marks the own sheet as no longer
    // matching the attribute.
    Flags.Exclude(efSelfStyleProcessed);
  } else if (Param == u"text") {
    if (body) plain(u"color", LegacyColorText(Value));
  } else if (Param == u"topmargin") {
    if (body) pixels(u"margin-top");
  } else if (Param == u"valign") {
    // The keyword is checked against the vertical alignment names first, so an unknown value adds
    // no declaration.
    if (VAlignNames.FindKeyword(u"va", Value) >= 0) plain(u"vertical-align", LowerAscii(Value));
  } else if (Param == u"width") {
    plain(u"width", Value);
  } else if (Param == u"wrap") {
    if (Value == u"soft") SetPresentational(u"white-space", u"pre-wrap");
  }
}

int32_t FontSizeFromAttr(const String& Value) {
  // Pixel sizes for the HTML sizes 1 to 7. "3" gives 16, "+1" becomes 4 and gives 18, "-1" and "0"
  // give 10, and a number above 7 is returned as it is.
  static const int32_t kSizes[] = {10, 13, 16, 18, 24, 32, 48};
  if (Value.size() >= 2 && Value.back() == u't') {
    int32_t n = 0;
    // Anything ending in "t" is taken as a number with a two-letter unit, and the number is
    // returned unconverted: "12pt" gives 12. A bare "pt" leaves no digits and gives 10.
    if (!rtl::TryStrToInt(StringView(Value).substr(0, Value.size() - 2), n)) return 10;
    return n;
  }
  int32_t v = 0;
  if (rtl::TryStrToInt(Value, v)) {
    // Held in 64 bits so that adding 3 to the largest 32-bit number cannot overflow; the result is
    // cut back on return.
    int64_t n = v;  // "+N" is relative to the default size 3
    if (!Value.empty() && Value[0] == u'+') n += 3;
    if (n <= 0) return 10;
    if (n <= 7) return kSizes[n - 1];
    return int32_t(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
  }
  return 10;
}

// ---- Parsing ------------------------------------------------------------------------------

THtNode* TStyledHTMLNode::InternalParse(THtmlParser& HP) {
  THtNode* r = THtmlNode::InternalParse(HP);
  // A body inside another body is renamed, so that tests for the tag "body", such as those in
  // ParseAttribute, no longer match it. One directly inside foreignobject keeps its name.
  if (FTag == u"body" && FParent && !TagIs(FParent, u"foreignobject") &&
      (TagIs(Root(), u"body") || HasParentTag(u"body")))
    SetTag(u"xbody");
  else if (FTag == u"html" && FParent && (HasParentTag(u"html") || HasParentTag(u"body")))
    SetTag(u"xhtml");
  else if (FTag.size() >= 2 && FTag[0] == u'c' && FTag[1] == u':') {
    // A tag such as "c:red" is shorthand for a coloured span. The colour must be taken from the
    // tag before SetTag overwrites it; "c:" has an empty colour, which ParseAttribute ignores.
    ParseAttribute(u"color", FTag.substr(2));
    SetTag(u"span");
  }
  return r;
}

// ---- Inner text ---------------------------------------------------------------------------

String TStyledHTMLNode::GetInnerText() {
  // Only a style of the node's own can hide it here; a borrowed one belongs to the parent.
  if (OwnStyle() && FStyle->FDisplay == dsNone) return String();
  if (TagType == htScript || TagType == htStyle || TagType == htComment || TagType == htDirective)
    return String();
  String s = THtmlNode::GetInnerText();
  if (!OwnStyle() || FStyle->FDisplay != dsListItem) return s;
  TStyledHTMLNode* list = Container ? Container : StyledParent();
  TListStyleType type = lstDisk;
  if (list && list->FStyle) {
    // The inherited keyword; "inherit" takes the value of the element above the one holding it.
    for (TBaseElementStyle* st = list->FStyle.get(); st; st = st->ParentStyle()) {
      if (!st->HasProp(cspListStyleType)) continue;
      PCSSValue v = st->FindOwnProp(cspListStyleType);
      if (!v || v->Tokens.empty()) continue;
      // Must be tested on the full 32-bit value, since narrowing below would turn 888 into 120.
      // Going on with the parent style is what resolves the inheritance.
      if (v->Tokens[0].Color() == CSSInheritValue) continue;
      // A keyword outside the enumeration is stored as 999, which narrows to 231; if the range
      // test refuses the ordinal, the disc default stays and the search ends.
      uint8_t ord = uint8_t(v->Tokens[0].Color());
      if (ord <= lstUpperRoman) type = TListStyleType(ord);
      break;
    }
  }
  // The item's own text follows the paragraph break that the inherited text starts with; the
  // break is dropped, the text itself is kept whole.
  size_t from = 0;
  // Takes off at most one break, whether "\r\n", "\n" or "\r"; further breaks belong to the text.
  if (from < s.size() && s[from] == u'\r') ++from;
  if (from < s.size() && s[from] == u'\n') ++from;
  String rest = s.substr(from);
  switch (type) {
    case lstCircle:
    case lstDisk:
    case lstSquare:
      return u"\n* " + rest;
    case lstNone:
      // Without a marker the text is returned with its leading break still in place.
      return s;
    default: {
      int32_t start = 1;
      // A missing or malformed start attribute counts from 1; start is set again because the
      // failed conversion may have written to it.
      if (list && !rtl::TryStrToInt(list->GetAttribute(u"start"), start)) start = 1;
      // With start 5 and a TagIndex of 2 the item is numbered 7. The sum is formed in 64 bits and
      // then clamped, so a start near the 32-bit limit cannot overflow.
      int64_t n = int64_t(start) + TagIndex();
      n = std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      return u"\n" + ListCounterText(type, int32_t(n)) + u". " + rest;
    }
  }
}

// ---- Queries ------------------------------------------------------------------------------

// GCC 12 reads the deleting destructor that the counted base reaches when the last reference
// goes as a free at the base's offset (-Wfree-nonheap-object, a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
TRef<THtNodeList> TStyledHTMLNode::GetJQueryList(const String& Query, bool FirstOnly) {
  TRef<THtNodeList> list(new THtNodeList(false, true));
  TJQueryProcessor P(Query);
  // A query that gives no section yields an empty list rather than null.
  if (P.Section) P.CollectMatches(this, *list, FirstOnly);
  return list;
}

TRef<IHtNodeList> TStyledHTMLNode::JQuery(const String& Query, bool FirstOnly) {
  // The local reference holds the list until the returned interface reference has taken it over.
  TRef<THtNodeList> l = GetJQueryList(Query, FirstOnly);
  return TRef<IHtNodeList>(l.get());
}
#pragma GCC diagnostic pop

void TStyledHTMLNode::JQuery(const String& Query, const THtNodeProcRef& Proc) {
  TJQueryProcessor P(Query);
  if (P.Section && Proc) P.VisitMatches(this, Proc);
}

String TStyledHTMLNode::Lang() {
  for (THtNode* n = this; n; n = n->FParent) {
    // An empty lang attribute counts as missing, so the search goes on upwards; "en" is the answer
    // when no ancestor names a language.
    String l = n->GetAttribute(u"lang");
    if (!l.empty()) return l;
  }
  return u"en";
}

void TStyledHTMLNode::DebugPrint(const String& Offset, rtl::TStringList& L) {
  // Coordinates are cut to whole numbers, not rounded, so 10.9 prints as 10.
  auto whole = [](float v) { return rtl::IntToStr(int64_t(rtl::Trunc(double(v)))); };
  String line = rtl::StringReplaceAll(Offset, u" ", u"&nbsp;");
  line += u"<b>" + FTag + u"</b>";
  if (HasAttribute(u"class")) line += u"." + GetAttribute(u"class");
  if (HasAttribute(u"id")) line += u"#" + GetAttribute(u"id");
  line += u"<span color=\"green\">" + FContent + u"</span>";
  line += u" [" + whole(RealLeft()) + u", " + whole(RealTop()) + u"]";
  line += u" (" + whole(OuterRect.Left) + u", " + whole(OuterRect.Top) + u", " +
          whole(OuterRect.Right) + u", " + whole(OuterRect.Bottom) + u")";
  line += u"<br>";
  L.Add(line);
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (auto* sc = dynamic_cast<TStyledHTMLNode*>(c)) sc->DebugPrint(Offset + u"  ", L);
}

// ---- Flags --------------------------------------------------------------------------------

void TStyledHTMLNode::SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown,
                              TStyledHTMLNode* StopElement) {
  // A node that is already marked completely drawn is taken to have a marked subtree, which spares
  // repeated walks. Code that clears the flag below such a node must clear it on the ancestors as
  // well, or a later marking stops here too early.
  if (Flag == efCompletelyDrawn && Value && RecursiveDown && !RecursiveUp &&
      Flags.Contains(efCompletelyDrawn))
    return;
  if (Value) Flags.Include(Flag);
  else Flags.Exclude(Flag);
  // The stop element still receives the flag itself; only the spreading ends here.
  if (this == StopElement) return;
  if (RecursiveUp)
    if (TStyledHTMLNode* p = StyledParent()) p->SetFlag(Flag, Value, true, false, nullptr);
  if (RecursiveDown) {
    // Iterative over the subtree, so that deep trees cannot exhaust the stack.
    std::vector<TStyledHTMLNode*> stack;
    auto pushChildren = [&stack](TStyledHTMLNode* n) {
      if (n->FNodes)
        for (THtNode* c : *n->FNodes)
          // The class chain instead of a dynamic_cast: paging walks wide trees for every page.
          if (c->ClassType()->InheritsFrom(&TStyledHTMLNode::ClassRef))
            stack.push_back(static_cast<TStyledHTMLNode*>(c));
    };
    pushChildren(this);
    while (!stack.empty()) {
      TStyledHTMLNode* n = stack.back();
      stack.pop_back();
      // The same shortcut inside the walk: a marked node is skipped along with its children and
      // its Before and After nodes.
      if (Flag == efCompletelyDrawn && Value && n->Flags.Contains(efCompletelyDrawn)) continue;
      if (Value) n->Flags.Include(Flag);
      else n->Flags.Exclude(Flag);
      pushChildren(n);
      // These two are reached through their own pointers, so each gets a downward pass for its own
      // subtree.
      if (n->Before) n->Before->SetFlag(Flag, Value, false, true, nullptr);
      if (n->After) n->After->SetFlag(Flag, Value, false, true, nullptr);
    }
    if (Before) Before->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
    if (After) After->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
  }
}

// ---- Box geometry -------------------------------------------------------------------------

float TStyledHTMLNode::GetPaddingLeft() const {
  // The stored paddings swap sides in right-to-left text: with 10 left and 4 right this returns 4.
  // Geometry code must use these getters rather than the fields; margins and borders are not
  // swapped.
  return FStyle && FStyle->CalculatedDirection == cdRTL ? FPaddingRight : FPaddingLeft;
}

float TStyledHTMLNode::GetPaddingRight() const {
  return FStyle && FStyle->CalculatedDirection == cdRTL ? FPaddingLeft : FPaddingRight;
}

rtl::TRectF TStyledHTMLNode::BorderRect() const {
  return {OuterRect.Left + MarginLeft, OuterRect.Top + MarginTop, OuterRect.Right - MarginRight,
          OuterRect.Bottom - MarginBottom};
}

// The distance from the left edge of OuterRect to the content, the same sum that InnerRect adds on
// that side.
float TStyledHTMLNode::LeftDelta() const { return GetPaddingLeft() + MarginLeft + BorderLeft; }

float TStyledHTMLNode::TopDelta() const { return PaddingTop + MarginTop + BorderTop; }

rtl::TRectF TStyledHTMLNode::InnerRect() {
  return {OuterRect.Left + MarginLeft + BorderLeft + GetPaddingLeft(),
          OuterRect.Top + MarginTop + BorderTop + PaddingTop,
          OuterRect.Right - float(VScrollBarWidth()) - MarginRight - GetPaddingRight() - BorderRight,
          OuterRect.Bottom - float(HScrollBarHeight()) - MarginBottom - BorderBottom - PaddingBottom};
}

void TStyledHTMLNode::CalcRects() {
  float w = OuterRect.Width() - float(VScrollBarWidth());
  float h = OuterRect.Height() - float(HScrollBarHeight());
  if (OwnStyle()) {
    const TCSSGeneralProperties& g = FStyle->GeneralProps;
    // Each group is subtracted only when the style declares it, and a table cell's margins are
    // not. An outer width of 200 with margins of 10, paddings of 5 and borders of 1 on each side
    // leaves 168, or 188 for a table cell.
    if (g.Contains(cgMargin) && FStyle->FDisplay != dsTableCell) {
      w -= MarginLeft + MarginRight;
      h -= MarginTop + MarginBottom;
    }
    if (g.Contains(cgPadding)) {
      w -= GetPaddingLeft() + GetPaddingRight();
      h -= PaddingTop + PaddingBottom;
    }
    if (g.Contains(cgBorder)) {
      w -= BorderLeft + BorderRight;
      h -= BorderTop + BorderBottom;
    }
  }
  // Not clamped: edges wider than the box give a negative size, which readers of these fields must
  // expect.
  InnerWidth = w;
  InnerHeight = h;
}

// Tells whether the width depends on something other than a fixed length. A fixed width answers
// false and an automatic width on a shrink-to-fit box true; an automatic block or a relative width
// passes the question to its container. A node without a parent or a style answers false.
bool TStyledHTMLNode::RelativeWidth() {
  if (!FParent || !FStyle) return false;
  if (!OwnStyle()) return Container && Container != this && Container->RelativeWidth();  // text
  TMeasure w = FStyle->Width();
  if (!FStyle->HasProp(cspWidth) || w.GetAuto()) {
    TDisplayStyle d = FStyle->FDisplay;
    if (IsOutOfFlow() || IsFloated() || d == dsInlineBlock || d == dsInlineFlex ||
        d == dsInlineTable)
      return true;
  } else if (!w.Relative()) {
    return false;
  }
  // The test against the node itself ends the recursion where FindContainer made a node its own
  // container.
  return Container && Container != this && Container->RelativeWidth();
}

}  // namespace qv
