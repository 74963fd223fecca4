#include "layout/document.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "css/css_cascade.h"
#include "css/css_float_manager.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/css_rules.h"
#include "css/css_selectors.h"
#include "css/css_user_agent_sheet.h"
#include "canvas/canvas.h"
#include "foundation/checksums.h"
#include "layout/element_registry.h"
#include "layout/resource_loader.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/footnote_marks.h"
#include "layout/hit_test.h"
#include "layout/selection.h"
#include "layout/image_cache.h"
#include "layout/text_element.h"
#include "layout/writing_mode.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"
#include "rtl/length_limits.h"

namespace qv {

QV_DEFINE_NODE_CLASS(THtDocument, TElement)

namespace {
// Holds a pass flag of the document up while a pass runs.
struct TFlagScope {
  bool& F;
  explicit TFlagScope(bool& AF) : F(AF) { F = true; }
  ~TFlagScope() { F = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
};

constexpr int32_t kMaxImports = 64;

// Whether the text starts with a document type declaration (white space and comments before
// it allowed).
bool HasDoctype(const String& S) {
  size_t i = 0, n = std::min<size_t>(S.size(), 4096);
  while (i < n) {
    Char c = S[i];
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xFEFF) {
      ++i;
      continue;
    }
    if (S.compare(i, 4, u"<!--") == 0) {
      size_t e = S.find(u"-->", i + 4);
      if (e == String::npos) return false;
      i = e + 3;
      continue;
    }
    if (S.size() - i >= 9 && rtl::SameText(S.substr(i, 9), u"<!doctype")) return true;
    return false;
  }
  return false;
}

String TextOf(THtNode* n) {
  String s = n->Content();
  if (n->FNodes)
    for (THtNode* c : *n->FNodes)
      if (c->FTag.empty()) s += c->Content();
  return s;
}
}  // namespace

THtDocument::THtDocument() {
  Document = this;
  CanvasClass = DefaultLayoutCanvasClass();
  FontCollection.reset(CanvasClass->CreateFontCollection());
  DoubleBuffered = CanvasClass->GetFlags().Contains(hcfNeedBuffer);
  Container = this;
  ElementClassRegistry();  // registers the core classes when no registry exists yet
  Selection = std::make_unique<TDocSelection>(this);
}

THtDocument::~THtDocument() {
  Flags.Include(efDestroying);
  // Children waiting outside the tree go with it.
  if (!FWaitingChildren.empty()) PutBackWaitingChildren();
  StopAnimations();
  // No background load may still run for this document, nor an element point to a picture.
  ClearSharedImages();
  BodyElement = nullptr;
}

THtNodeClass THtDocument::GetElementClass(const String& ATag, THtNode*) {
  return ElementClassRegistry().GetElementClass(ATag);
}

bool THtDocument::GetURL(const String& URL, String& Text) {
  if (URL.empty()) return false;
  if (OnGetUrl) return OnGetUrl(URL, Text);
  // The process-wide resolver, or a local file inside the document's folder.
  Text = GetHtGlobal()->GetURL(this, URL, nullptr);
  return !Text.empty();
}

void THtDocument::Parse(const String& HTML) { ParseText(String(HTML)); }

void THtDocument::ParseText(String&& HTML) {
  if (ChildCount() > 0) throw EHtmlParserException(u"THtDOcument.Parse should be called only once");
  Painting = true;
  BodyElement = nullptr;
  Styles.Clear();
  FImports = 0;
  FSeenImports.reset();
  IndexCounter = 1;
  Flags.Exclude(efSelfStyleProcessed);
  FQuirksMode = ParseQuirksMode(HasDoctype(HTML));
  try {
    TElement::ParseText(std::move(HTML));
  } catch (...) {
    Painting = false;
    throw;
  }
  Painting = false;
  NormalizeDocumentTree();
  RecalcIndexes();
  ParseStyles();
  Changed = true;
  NeedRecalc = true;
  NeedRepaint = true;
}

void THtDocument::ResetCache() {
  FHitIndex.reset();
  FHitIndexGeneration = -1;
  MarkChanged();
  InvalidatePaint();
}

void THtDocument::LoadfromFile(const String& FileName) {
  rtl::TBytes bytes = rtl::ReadAllBytes(FileName);
  CurrentFile = FileName;
  ResourceBase = rtl::ExtractFileDir(FileName);
  if (ResourceBase.empty()) ResourceBase = u".";
  Parse(rtl::DecodeText(bytes.data(), bytes.size()));
}

void THtDocument::NormalizeDocumentTree() {
  if (THtNode* t = FindNode(u"title")) Title = static_cast<THtmlNode*>(t)->GetInnerText();
  // A single html child gives the document its place.
  int32_t tagged = 0;
  THtNode* only = nullptr;
  for (int32_t i = 0; i < Count(); ++i)
    if (THtNode* c = GetNode(i); !c->FTag.empty() && c->FTag != u"!" && c->FTag != u"?") {
      ++tagged;
      only = c;
    }
  if (tagged == 1 && rtl::SameText(only->FTag, u"html")) {
    CopyAttributesFrom(only);
    SetTag(u"html");
    TagType = htIdent;
    static_cast<THtmlNode*>(only)->MoveChildrentoParent(true);
    DeleteChild(only);
  }
  TElement* body = nullptr;
  if (rtl::SameText(FTag, u"body")) {
    body = this;
  } else {
    for (int32_t i = 0; i < Count() && !body; ++i)
      if (rtl::SameText(GetNode(i)->FTag, u"body")) body = AsElement(GetNode(i));
  }
  if (body && body != this) {
    int32_t others = 0;
    for (int32_t i = 0; i < Count(); ++i) {
      THtNode* c = GetNode(i);
      if (c == body) continue;
      const String& t = c->FTag;
      if (t == u"!" || rtl::SameText(t, u"head") || rtl::SameText(t, u"style") ||
          rtl::SameText(t, u"meta") || rtl::SameText(t, u"report-objects") ||
          rtl::SameText(t, u"script") || rtl::SameText(t, u"link") || rtl::SameText(t, u"title"))
        continue;
      // White space between head and body is no content.
      if (t.empty() && c->Content().find_first_not_of(u" \t\r\n") == String::npos) continue;
      ++others;
    }
    if (others > 0) body = nullptr;
  }
  if (!body) {
    if (!FTag.empty()) {
      auto* nb = static_cast<TElement*>(ElementClassRegistry().GetElementClass(u"body")->Create());
      nb->SetTag(u"body");
      nb->TagType = htIdent;
      Add(nb);
      for (int32_t i = Count() - 1; i >= 0; --i) {
        auto* c = AsElement(GetNode(i));
        if (!c || c == nb) continue;
        const String& t = c->FTag;
        if (rtl::SameText(t, u"head") || rtl::SameText(t, u"style") || rtl::SameText(t, u"script") ||
            rtl::SameText(t, u"meta") || rtl::SameText(t, u"link") || rtl::SameText(t, u"title"))
          continue;
        nb->InsertAfter(nullptr, c);
      }
      body = nb;
    } else {
      SetTag(u"body");
      TagType = htIdent;
      body = this;
    }
  } else if (FTag.empty()) {
    SetTag(u"html");
    TagType = htIdent;
  }
  if (FTag.empty()) SetTag(u"html");
  TagType = htIdent;
  BodyElement = body;
}

void THtDocument::AddSheet(const String& CSS, int32_t Level, int64_t Weight) {
  int32_t before = Styles.Imports().Count();
  if (!DynamicPseudoRules) {
    String lower = CSS;
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    DynamicPseudoRules = lower.find(u":hover") != String::npos || lower.find(u":active") != String::npos ||
                         lower.find(u":focus") != String::npos;
  }
  // A sheet the parser gives up on keeps the rules read before the error.
  try {
    Styles.Parse(CSS, Weight);
  } catch (const rtl::Exception&) {
  }
  if (Level >= 8) return;
  rtl::TStringList& imports = Styles.Imports();
  for (int32_t i = before; i < imports.Count() && FImports < kMaxImports; ++i) {
    if (!FSeenImports) FSeenImports = std::make_unique<std::set<String>>();
    if (!FSeenImports->insert(imports[i]).second) continue;
    ++FImports;
    String text;
    if (GetURL(imports[i], text)) AddSheet(text, Level + 1);
  }
}

namespace {

// The text of an embedded sheet: trimmed, without a comment or CDATA wrapper.
String EmbeddedSheetText(const String& S) {
  size_t b = S.find_first_not_of(u" \t\r\n\f");
  if (b == String::npos) return String();
  size_t e = S.find_last_not_of(u" \t\r\n\f");
  String t = S.substr(b, e - b + 1);
  if (t.compare(0, 4, u"<!--") == 0)
    t = t.size() >= 7 ? t.substr(4, t.size() - 7) : String();
  else if (t.compare(0, 9, u"<![CDATA[") == 0)
    t = t.size() >= 12 ? t.substr(9, t.size() - 12) : String();
  return t;
}

// Whether a link's media attribute leaves it out of a screen document: it names one medium
// other than the screen.
bool OtherMedium(const String& Media) {
  if (Media.empty() || rtl::SameText(Media, u"all")) return false;
  String m;
  for (Char c : Media)
    if (c != u'-') m += c;
  TCSSMedia medium;
  return MediaFromName(m, medium) && medium != cmScreen && medium != cmAll;
}

}  // namespace

void THtDocument::ParseStyles() {
  // The user's styles come before the document's own rules.
  auto g = GetHtGlobal();
  if (TCSSStyleSheet* user = g->StyleSheet(); user->SectionCount() > 0) {
    Styles.Assign(*user);
    DynamicPseudoRules = DynamicPseudoRules || g->StylesHaveDynamicPseudoRules();
  }
  // Without a doctype the quirks rules come first: paragraphs at the top of cells and of the
  // body lose their outer margins.
  if (FQuirksMode) Styles.Assign(TableCellStyleSheet());
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    if (rtl::SameText(n->FTag, u"style")) {
      String type = n->GetAttribute(u"type");
      if (type.empty() || rtl::SameText(type, u"text/css")) AddSheet(EmbeddedSheetText(TextOf(n)), 0);
    } else if (rtl::SameText(n->FTag, u"link")) {
      String rel = n->GetAttribute(u"rel"), href = n->GetAttribute(u"href");
      if (!rtl::SameText(n->GetAttribute(u"type"), u"text/css") && !rtl::SameText(rel, u"stylesheet"))
        continue;
      if (OtherMedium(n->GetAttribute(u"media"))) continue;
      if (href.empty() || rel.compare(0, 9, u"alternate") == 0) continue;
      String text;
      if (GetURL(href, text) && !text.empty()) {
        const int32_t first = Styles.SectionCount();
        AddSheet(text, 0, 0xFFFFFFFFll);
        // The pictures its rules name are relative to the sheet's folder.
        if (size_t slash = href.find_last_of(u"/\\"); slash != String::npos)
          for (int32_t i = first; i < Styles.SectionCount(); ++i) Styles.Sections(i)->URL = href.substr(0, slash + 1);
      }
    }
  }
  // The body's legacy link colour, written only as the colour it parses to.
  if (BodyElement && BodyElement->HasAttribute(u"link")) {
    String v = BodyElement->GetAttribute(u"link");
    uint32_t c = v.empty() ? 1 : ParseColor(v);
    if (c != 1) AddSheet(u"a {color: #" + ColorToHex(c) + u";}", 8, 0xFFFFFFFFll);
  }
  LoadFontFaces();
  Changed = true;
}

namespace {

// The bytes of a base64 data: URL ("data:[type];base64,..."); empty for other URLs.
TBytes DataURLFontBytes(const String& URL) {
  size_t comma = URL.find(u',');
  if (comma == String::npos) return TBytes();
  String head = URL.substr(0, comma);
  for (char16_t& c : head)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  if (head.size() < 7 || head.compare(head.size() - 7, 7, u";base64") != 0) return TBytes();
  return DecodeBase64(StringView(URL).substr(comma + 1));
}

// "F" and 22 hexadecimal digits, unique within the process.
String GeneratedFontName() {
  static std::atomic<uint64_t> counter{0};
  static const uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t a = seed ^ 0x9E3779B97F4A7C15ull, b = ++counter;
  char buf[32];
  std::snprintf(buf, sizeof buf, "F%014llX%08llX", static_cast<unsigned long long>(a & 0xFFFFFFFFFFFFFFull),
                static_cast<unsigned long long>(b & 0xFFFFFFFFull));
  return rtl::UTF8ToUTF16(buf);
}

}  // namespace

void THtDocument::LoadFontFaces() {
  if (!Styles.CustomFonts || !FontCollection) return;
  IHtFontServiceRef service = THtCanvas::FontService();
  int32_t pos = 0;
  while (TObject* o = Styles.CustomFonts->GetNext(pos)) {
    auto* f = dynamic_cast<TCSSCustomFont*>(o);
    if (!f || !f->LoadedName.empty() || f->URL.empty()) continue;
    // The font's bytes: a data: URL; a file beside the document (through the resolver that
    // confines every read to the document's folder) or a name of its package (through the
    // host's handler); never an address of the web.
    TBytes data;
    if (f->URL.size() >= 5 && rtl::SameText(StringView(f->URL).substr(0, 5), u"data:")) {
      if (!service) continue;  // its data can only be read through the service
      data = DataURLFontBytes(f->URL);
    } else if (IsWebReference(f->URL)) {
      continue;
    } else if (PackageBase) {
      if (OnGetImage) data = OnGetImage(this, f->URL, nullptr);
    } else {
      String path;
      if (!ResolveInFolder(ResourceBase, f->URL, path) || !ReadResourceFile(path, data)) continue;
    }
    if (data.empty() || data.size() > MaxResourceBytes) continue;
    try {
      if (service) {
        // Under a generated family name, so that a document's font never stands in for a
        // system font of the same name elsewhere.
        String name = GeneratedFontName();
        TBytes font = service->DecodeWebFont(data, name);
        if (font.empty()) continue;
        TBytesStream s(font);
        FontCollection->AddFontStream(name, s);
        f->LoadedName = name;
      } else {
        TBytesStream s(data);
        FontCollection->AddFontStream(f->Family, s);
        f->LoadedName = f->Family;
      }
    } catch (const std::exception&) {
      // Not a font the service reads (WOFF 2.0, damaged data): the family falls back.
    }
  }
}

void THtDocument::RecalcIndexes() {
  IndexCounter = 0;
  for (THtNode* n = this; n; n = n->NextNode())
    if (auto* e = AsElement(n)) e->Index = GenIndex();
  NeedReindex = false;
}

bool THtDocument::CalcStyle(TCSSStyleSheet* AStyles) {
  if (Painting) return false;
  if (!FWaitingChildren.empty()) PutBackWaitingChildren();
  BeginStylePass(AStyles);
  StyleOnward(AStyles, 0, nullptr);
  EndStylePass();
  return true;
}

void THtDocument::BeginStylePass(TCSSStyleSheet* AStyles) {
  TFlagScope passFlag(InStylePass);
  // The tree stays as it is while every element is styled: matching may keep the places of
  // elements among their siblings.
  TCSSSiblingScope siblings;
  Styles.TestMediaSets(Paged ? cmPrint : cmScreen, ClientWidth > 0 ? ClientWidth : 800,
                       MediaDeviceWidth(ClientWidth > 0 ? ClientWidth : 800));
  // Counters that no element reset live on the document and count again in every pass.
  Counters.clear();
  TElement::CalcStyle(AStyles);
  FStyle->FDisplay = dsBlock;
  Depth = 0;
  FStyleStepping = true;
  FStyledShown = 0;
  StyledSinceLayout = true;
  FStyleNext = NextNode();
  while (FStyleNext && !AsElement(FStyleNext)) FStyleNext = FStyleNext->NextNode();
}

THtNode* THtDocument::StyleOnward(TCSSStyleSheet* AStyles, int32_t Budget, const THtNode* Until) {
  TFlagScope passFlag(InStylePass);
  TCSSSiblingScope siblings;
  const TElement* until = AsElement(Until);
  int32_t shown = 0;
  THtNode* reached = nullptr;
  // Parents before children, without recursion; a hidden element's subtree is skipped.
  THtNode* n = FStyleNext;
  while (n) {
    auto* e = AsElement(n);
    if (!e) {
      n = n->NextNode();
      continue;
    }
    if (until && e->Index > until->Index) break;
    StyleInPass(e, AStyles);
    const bool hidden = e->Hidden();
    if (hidden && e->FNodes && e->FNodes->Count() > 0) {
      THtNode* m = e;
      while (m && !m->FNextSibling) m = m->FParent;
      n = m ? m->FNextSibling : nullptr;
    } else {
      n = n->NextNode();
    }
    if (!e->IsText() && !hidden) {
      ++FStyledShown;
      if (Budget > 0 && ++shown >= Budget) {
        reached = e;
        break;
      }
    }
    if (e == Until) break;
  }
  while (n && !AsElement(n)) n = n->NextNode();
  FStyleNext = n;
  return reached;
}

void THtDocument::EndStylePass() {
  FStyleStepping = false;
  FStyleNext = nullptr;
  CalcBoxSides();
  Changed = false;
  StyledSinceLayout = true;
}

void THtDocument::StyleInPass(TElement* e, TCSSStyleSheet* AStyles) {
  e->Flags.Exclude(efHasOutOfFlowElements);
  e->Flags.Exclude(efHasFloatElements);
  // The container: the parent unless it is an unfloated inline, whose own container it takes.
  // It is known before the element is styled, which places its generated boxes in it.
  if (auto* p = e->GetParent())
    e->Container = (p != this && p->FStyle && p->FStyle->FDisplay == dsInline && !p->IsFloated())
                       ? p->Container
                       : p;
  e->CalcStyle(AStyles);
  e->CalcBoxSides();
  e->ClampBoxSides();
  // The ancestors learn of a box out of flow below them: a float up to the box that keeps its
  // floats, a positioned box up to the document (its containing block may be any of them).
  if (e->IsText() || e->Hidden()) return;
  const bool floated = e->IsFloated();
  if (!floated && !e->IsOutOfFlow()) return;
  for (TElement* a = e->GetParent(); a; a = a->GetParent()) {
    a->Flags.Include(efHasOutOfFlowElements);
    if (floated) {
      a->Flags.Include(efHasFloatElements);
      if (a == this || TBlockFloats::ConfinesFloats(a)) break;
    }
  }
}

bool THtDocument::CalcSubtreeStyle(TElement* R) {
  if (!R || R == this || Painting || InStylePass || StyledSinceLayout || !Flags.Contains(efStyleCalculated))
    return false;
  TElement* parent = R->GetParent();
  // (An element brought in since the last pass has no style yet: the pass gives it one.)
  if (!parent || !parent->FStyle) return false;
  // Counters count in document order over the whole tree: a counter reset anywhere, or one
  // the document holds, is counted again only by a pass over everything.
  auto counts = [](THtNode* From, THtNode* End) {
    for (THtNode* n = From; n && n != End; n = n->NextNode())
      if (auto* e = AsElement(n); e && e->Flags.Contains(efHasCounters)) return true;
    return false;
  };
  if (counts(this, nullptr)) return false;
  // Media rules that came into force or went out of it change the whole document's styles.
  if (Styles.TestMediaSets(Paged ? cmPrint : cmScreen, ClientWidth > 0 ? ClientWidth : 800,
                           MediaDeviceWidth(ClientWidth > 0 ? ClientWidth : 800))) {
    Changed = true;
    return false;
  }
  THtNode* end = nullptr;
  for (const THtNode* a = R; a && !end; a = a->FParent) end = a->FNextSibling;
  {
    TFlagScope passFlag(InStylePass);
    TCSSSiblingScope siblings;
    THtNode* n = R;
    while (n && n != end) {
      auto* e = AsElement(n);
      if (!e) {
        n = n->NextNode();
        continue;
      }
      StyleInPass(e, &Styles);
      if (e->Hidden() && e->FNodes && e->FNodes->Count() > 0) {
        THtNode* m = e;
        while (m && m != R && !m->FNextSibling) m = m->FParent;
        n = m && m != R ? m->FNextSibling : nullptr;
        continue;
      }
      n = n->NextNode();
    }
  }
  Changed = false;
  // Counters the new content started are counted by the whole pass.
  if (counts(R, end)) {
    Changed = true;
    return false;
  }
  return true;
}

void THtDocument::RecalcStyles() {
  if (NeedReindex) RecalcIndexes();
  Flags.Exclude(efStyleCalculated);
  CalcStyle(&Styles);
}

void THtDocument::Refresh() {
  RecalcIndexes();
  RecalcStyles();
  Recalc();
  if (NeedsLayout()) Recalc();
}

void THtDocument::RunsTakenOut(TElement* Owner) {
  FRunsTakenOut = true;
  if (std::find(FTakenOutOwners.begin(), FTakenOutOwners.end(), Owner) == FTakenOutOwners.end())
    FTakenOutOwners.push_back(Owner);
}

bool THtDocument::TakenOutRunsLaidOut() {
  for (TElement* o : FTakenOutOwners)
    if (o->SelfFlow && o->SelfFlow->HasStaleLines()) return false;
  FTakenOutOwners.clear();
  FRunsTakenOut = false;
  return true;
}

void THtDocument::SetViewPort(const rtl::TRect& AViewPort) {
  ViewPort = AViewPort;
  const float dpi = DPI > 0 && std::isfinite(DPI) ? DPI : 96;
  float w = std::clamp(float(AViewPort.Width()) * 96 / dpi, 0.0f, rtl::kMaxLength);
  float h = std::clamp(float(AViewPort.Height()) * 96 / dpi, 0.0f, rtl::kMaxLength);
  ViewRect = rtl::TRectF(float(AViewPort.Left), float(AViewPort.Top), float(AViewPort.Left) + w,
                         float(AViewPort.Top) + h);
  ViewWidth = w;
  ViewHeight = h;
  ClientWidth = int32_t(std::lround(w));
  ClientHeight = int32_t(std::lround(h));
}

void THtDocument::CalcSize(const rtl::TRect& AViewPort) {
  if (Calculating) return;
  if (!FWaitingChildren.empty() && !FFirstScreenPass) PutBackWaitingChildren();
  Calculating = true;
  ++LayoutGeneration;
  int32_t oldWidth = ClientWidth;
  SetViewPort(AViewPort);
  if (NeedReindex) RecalcIndexes();
  if (Changed || oldWidth != ClientWidth) CalcStyle(&Styles);
  NeedRecalc = false;
  FRunsTakenOut = false;
  FTakenOutOwners.clear();
  NeedRepaint = true;
  PageWidthPixels = float(ClientWidth);
  PageHeightPixels = float(ClientHeight);
  const float oldContentWidth = ContentWidth, oldContentHeight = ContentHeight;
  ContentWidth = ContentHeight = 0;
  // The root box: the document's own width when it sets one, else the view's.
  float rootW = float(ClientWidth);
  if (TMeasure m = FStyle->Width(); !m.GetAuto() && std::isfinite(m.Px()))
    rootW = std::clamp(m.Px(), 0.0f, rtl::kMaxLength);
  MarginTop = MarginBottom = MarginLeft = MarginRight = 0;
  OuterRect = rtl::TRectF(0, 0, rootW, float(ClientHeight));
  InnerWidth = std::max(0.0f, rootW - InnerDeltaX() - OuterDeltaX());
  if (AdaptiveZoom) AdaptRootBox(rootW);
  SizeFlags = TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
  // Box pass: every element's runs; the root keeps its width.
  if (FFloatMap) FFloatMap->Clear();
  if (!SelfFlow) CreateFlow();
  SelfFlow->Reset();
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* c = AsElement(GetNode(i))) c->CalcBoxes(SelfFlow.get());
  SelfFlow->CalcMinMax(FMinContent, FMaxContent);
  // Preparation pass.
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* c = AsElement(GetNode(i)); c && !c->Hidden()) c->BeforeCalcLayout();
  if (SkipLayoutPass) {
    UpdateStackingLayers();
    Calculating = false;
    return;
  }
  // Layout pass.
  LayoutContent(true, true);
  CalcPositionedElements();
  FinishLayoutPass(oldContentWidth, oldContentHeight);
}

void THtDocument::FinishLayoutPass(float oldContentWidth, float oldContentHeight) {
  PlaceVerticalRoot(*this);
  DocumentWidth = int32_t(std::lround(CalcWidth()));
  DocumentHeight = int32_t(std::lround(CalcHeight()));
  DocumentWidth = std::max(DocumentWidth, int32_t(std::lround(std::min(ContentWidth, rtl::kMaxLength))));
  // The root box is at least as tall as the view.
  OuterRect.Bottom =
      std::max(OuterRect.Bottom, OuterRect.Top + std::min(float(ClientHeight) / AdaptiveScale(), rtl::kMaxLength));
  DocumentHeight = std::max(DocumentHeight, int32_t(std::lround(std::min(CalcHeight(), rtl::kMaxLength))));
  if (AdaptiveZoom) DocumentHeight = int32_t(std::min(double(DocumentHeight) * AdaptiveScale(), 2147483000.0));
  CalcRects();
  if (Control) UpdateScrollBarPositions();
  SubscribeAnimatedImages();
  UpdateStackingLayers();
  Calculating = false;
  StyledSinceLayout = false;
  auto same = [](float a, float b) {
    return std::fabs(a - b) <= std::max(1e-4f, 1e-4f * std::min(std::fabs(a), std::fabs(b)));
  };
  if ((!same(oldContentWidth, ContentWidth) || !same(oldContentHeight, ContentHeight)) && !Painting &&
      OnSizeChanged)
    OnSizeChanged(this);
}

namespace {

// The flow of X's container when X is a plain block in a block's flow whose chain is exactly its
// children's runs; its container lays its lines out one block at a time. Null otherwise.
TFlow* BlockLineFlow(THtDocument* Doc, TElement* X, bool Root) {
  if (X == Doc || X->IsText() || !X->FStyle || X->Hidden() || X->Flags.Contains(efVertical)) return nullptr;
  THtLineBlock* run = X->FirstRun();
  if (!run || !run->Flags.Contains(trfBlock) || run->Flags.Contains(trfOutofFlow)) return nullptr;
  if (X->FStyle->FPosition != epStatic || X->IsFloated() || FootnoteMark(X)) return nullptr;
  const TDisplayStyle d = X->DisplayOf();
  if (!(d == dsBlock || d == dsListItem || (Root && (d == dsTable || d == dsFlex)))) return nullptr;
  auto* p = AsElement(X->Container);
  if (!p || p != X->GetParent() || !p->SelfFlow || p->Flags.Contains(efVertical)) return nullptr;
  const TDisplayStyle pd = p == Doc ? dsBlock : p->DisplayOf();
  if (pd != dsBlock && pd != dsListItem) return nullptr;
  if (!p->SelfFlow->CanRelayoutLines() || p->SelfFlow->HasStaleLines() || !p->SelfFlow->ChainOfBlocksAndTexts())
    return nullptr;
  return p->SelfFlow.get();
}

// The flows around X stand at the lines that hold it, as while X's line was first placed:
// margins joining through them reach as far up as they did then. They go back at the end.
class TLinesAt {
 public:
  TLinesAt(THtDocument* Doc, TElement* X) {
    for (; X != Doc; X = X->GetParent()) {
      TFlow* f = AsElement(X->Container)->SelfFlow.get();
      FSaved.emplace_back(f, f->Line);
      f->Line = X->FirstRun()->Line;
    }
  }
  ~TLinesAt() {
    for (auto& [f, line] : FSaved) f->Line = line;
  }
  TLinesAt(const TLinesAt&) = delete;
  TLinesAt& operator=(const TLinesAt&) = delete;

 private:
  std::vector<std::pair<TFlow*, int32_t>> FSaved;
};

}  // namespace

bool THtDocument::GrowAncestors(TElement* X, float dy, TFlow* XFlow) {
  // The flows that hold X: each grows by what the block in it grew, up to a box whose height
  // stays (a given height) or the document.
  while (dy != 0) {
    for (TElement* a = X->GetParent(); a; a = a->GetParent())
      if (a->Flags.Contains(efHasOutOfFlowElements)) return false;
    auto* P = AsElement(X->Container);
    TFlow* f = XFlow ? XFlow : BlockLineFlow(this, X, false);
    XFlow = nullptr;
    if (!P || !f) return false;
    const float before = P->OuterRect.Bottom, innerBefore = P->InnerHeight;
    if (std::fabs(P->ContentHeight - std::max(0.0f, f->FBottom)) > 0.01f) return false;
    f->BlockLineGrew(X->FirstRun(), dy);
    P->ContentFlowResized();
    if (P == this) break;
    if (innerBefore <= 0 || P->InnerHeight <= 0) return false;
    dy = P->OuterRect.Bottom - before;
    X = P;
  }
  return true;
}

THtDocument::TSubtreeLayout THtDocument::RelayoutSubtree(TElement* R, TElement** LaidOut) {
  using K = TSubtreeLayout;
  if (!R || Calculating || Painting || Paged || AdaptiveZoom || Changed || NeedReindex || StyledSinceLayout ||
      LayoutGeneration == 0 || !SelfFlow || Flags.Contains(efVertical))
    return K::Whole;
  for (TElement* a = R; a; a = a->GetParent())
    if (a == this) break;
    else if (!a->GetParent()) return K::Whole;  // not in this document
  auto blockLine = [this](TElement* X, bool Root) { return BlockLineFlow(this, X, Root); };
  // Every box around R takes its width from its own container, never from its content.
  TFlow* flow = nullptr;  // the flow that holds R
  auto chain = [&](TElement* X) {
    if (!(flow = blockLine(X, true))) return false;
    for (TElement* a = X->GetParent(); a && a != this; a = a->GetParent())
      if (!blockLine(a, false)) return false;
    return true;
  };
  while (R != this && !chain(R)) R = R->GetParent();
  if (R == this) return K::Whole;
  if (LaidOut) *LaidOut = R;
  // Floats beside it would narrow its lines as they stood when it was first placed.
  for (TElement* a = R->GetParent(); a; a = a->GetParent())
    if (a->Flags.Contains(efHasFloatElements)) return K::Whole;
  THtLineBlock* run = R->FirstRun();
  const rtl::TRectF oldRect = R->OuterRect;
  const float oldTop = R->MarginTop, oldBottom = R->MarginBottom, oldInner = R->InnerHeight;
  // The margins of the ancestors join R's: they must stay as they are.
  std::vector<std::pair<float, float>> margins;
  for (TElement* a = R->GetParent(); a; a = a->GetParent()) margins.emplace_back(a->MarginTop, a->MarginBottom);
  const float oldContentWidth = ContentWidth, oldContentHeight = ContentHeight;
  TFlagScope calculating(Calculating);
  ++LayoutGeneration;
  // The box pass for R alone: its run stays where it is in its container's chain.
  const TLinesAt lines(this, R);
  const int32_t line = run->Line;
  R->CalcBoxes(nullptr);
  run->Line = line;
  R->BeforeCalcLayout();
  if (!flow->PlaceBlockAgain(run)) return K::Whole;
  R->CalcPositionedElements();
  size_t i = 0;
  for (TElement* a = R->GetParent(); a; a = a->GetParent(), ++i)
    if (a->MarginTop != margins[i].first || a->MarginBottom != margins[i].second) return K::Whole;
  // What comes after R joins its margins or runs beside its right edge as before.
  if (R->MarginTop != oldTop || R->MarginBottom != oldBottom || R->OuterRect.Left != oldRect.Left ||
      R->OuterRect.Right != oldRect.Right || oldInner <= 0 || R->InnerHeight <= 0 ||
      (R->SelfFlow && R->SelfFlow->ContentWidth > R->InnerWidth))
    return K::Whole;
  const float dy = R->OuterRect.Bottom - oldRect.Bottom;
  if (!GrowAncestors(R, dy, flow)) return K::Whole;
  if (!TakenOutRunsLaidOut()) return K::Whole;
  const K result = dy != 0 ? K::Shifted : K::InPlace;
  FHitIndex.reset();
  FHitIndexGeneration = -1;
  NeedRecalc = false;
  NeedRepaint = true;
  FinishLayoutPass(oldContentWidth, oldContentHeight);
  return result;
}

namespace {

THtDocument::TSiblingRules SheetReadsSiblings(const TCSSStyleSheet& Sheet) {
  using S = THtDocument::TSiblingRules;
  const TCSSPseudo position{pcFirstChild, pcLastChild, pcOnlyChild};
  const TCSSPseudo siblings{pcNthChild, pcNthOfType, pcFirstOfType, pcLastOfType, pcOnlyOfType};
  S reads = S::srNone;
  std::vector<const TCSSSelector*> todo;
  for (int32_t i = 0; i < Sheet.SectionCount() && reads != S::srSiblings; ++i) {
    const TCSSSection* r = Sheet.Sections(i);
    if (!r) continue;
    for (int32_t k = 0; k < r->Selectors.Count(); ++k) todo.push_back(r->Selectors.Items(k));
    while (!todo.empty() && reads != S::srSiblings) {
      const TCSSSelector* c = todo.back();
      todo.pop_back();
      for (; c && reads != S::srSiblings; c = c->Prev) {
        if (c->Position == spSibling || c->Position == spAllSiblings || !(c->PseudoClasses * siblings).Empty())
          reads = S::srSiblings;
        else if (!(c->PseudoClasses * position).Empty())
          reads = S::srChildPosition;
        for (const TCSSSelector* n : c->NotSelectors) todo.push_back(n);
      }
    }
    todo.clear();
  }
  return reads;
}

}  // namespace

THtDocument::TSiblingRules THtDocument::StylesReadSiblings() {
  static const TSiblingRules ua = SheetReadsSiblings(DefaultStyleSheet());
  if (FSiblingRulesSections != Styles.SectionCount() || FSiblingRulesCounter != Styles.SelectorCounter) {
    FSiblingRules = std::max(ua, SheetReadsSiblings(Styles));
    FSiblingRulesSections = Styles.SectionCount();
    FSiblingRulesCounter = Styles.SelectorCounter;
  }
  return FSiblingRules;
}

THtDocument::TSubtreeLayout THtDocument::RelayoutChildren(TElement* P, int32_t From, int32_t To) {
  using K = TSubtreeLayout;
  if (!P || Calculating || Painting || Paged || AdaptiveZoom || Changed || NeedReindex ||
      StyledSinceLayout || LayoutGeneration == 0 || !SelfFlow || Flags.Contains(efVertical) ||
      StylesReadSiblings() == srSiblings)
    return K::Whole;
  // P is a plain block whose lines are blocks, and so is every box around it.
  if (!P->SelfFlow || !P->FStyle || P->Hidden() || P->Flags.Contains(efVertical) ||
      (P != this && P->DisplayOf() != dsBlock) || !P->SelfFlow->CanRelayoutLines())
    return K::Whole;
  for (TElement* a = P; a != this; a = a->GetParent())
    if (!a || !BlockLineFlow(this, a, false)) return K::Whole;
  for (TElement* a = P; a; a = a->GetParent())
    if (a->Flags.Contains(efHasFloatElements) || a->Flags.Contains(efHasOutOfFlowElements)) return K::Whole;
  TFlow* flow = P->SelfFlow.get();
  if (std::fabs(P->ContentHeight - std::max(0.0f, flow->FBottom)) > 0.01f || P->InnerHeight <= 0) return K::Whole;
  const rtl::TRectF oldRect = P->OuterRect;
  std::vector<std::pair<float, float>> margins;
  for (TElement* a = P; a; a = a->GetParent()) margins.emplace_back(a->MarginTop, a->MarginBottom);
  const float oldContentWidth = ContentWidth, oldContentHeight = ContentHeight;
  TFlagScope calculating(Calculating);
  ++LayoutGeneration;
  const TLinesAt lines(this, P);
  float dy = 0;
  if (!flow->RelayoutChildBlocks(From, To, dy)) return K::Whole;
  const int32_t n = P->ChildCount();
  for (int32_t i = std::max(From, 0); i <= To && i < n; ++i)
    if (TElement* c = P->GetChild(i); c && !c->IsText()) c->CalcPositionedElements();
  if (dy != 0) {
    P->ContentFlowResized();
    if (P->InnerHeight <= 0) return K::Whole;
  }
  // Margins that join through P must stay as they are.
  size_t i = 0;
  for (TElement* a = P; a; a = a->GetParent(), ++i)
    if (a->MarginTop != margins[i].first || a->MarginBottom != margins[i].second) return K::Whole;
  if (P->OuterRect.Left != oldRect.Left || P->OuterRect.Right != oldRect.Right) return K::Whole;
  if (P != this && !GrowAncestors(P, P->OuterRect.Bottom - oldRect.Bottom, nullptr)) return K::Whole;
  if (!TakenOutRunsLaidOut()) return K::Whole;
  FHitIndex.reset();
  FHitIndexGeneration = -1;
  NeedRecalc = false;
  NeedRepaint = true;
  FinishLayoutPass(oldContentWidth, oldContentHeight);
  return dy != 0 ? K::Shifted : K::InPlace;
}

String SafeFileName(const String& S) {
  String r;
  r.reserve(S.size());
  for (Char c : S) {
    switch (c) {
      case u'*': case u'/': case u'\\': case u'?': case u'#': case u'%': case u'$': case u':':
      case u'<': case u'>': case u'|': case u'"':
        r += u'_';
        break;
      default:
        r += c < 0x20 || c == 0x7F ? u'_' : c;
    }
  }
  // A name that climbs out of the folder or names the folder itself.
  size_t p;
  while ((p = r.find(u"..")) != String::npos) r.replace(p, 2, u"__");
  if (r.empty() || r == u".") r = u"_";
  return r;
}

}  // namespace qv
