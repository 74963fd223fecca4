/*
 * Gives pictures, nested frames and host controls a size during layout, paints or places them in
 * their content box, and keeps their attributes in step when the document is written out. A
 * picture is fetched through the document when its size is first asked for, or at paint time under
 * lazy loading; one that becomes ready after layout asks for a new layout. Frames reuse the
 * picture's paint path but hold a whole document of their own, first loaded when painted. Controls
 * are created when boxes are calculated, since their size comes from the control itself. The form
 * list reads name=value lines from the inputs and writes changed lines back.
 */
#include "layout/replaced_elements.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "foundation/url_routines.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/element_registry.h"
#include "layout/element_style.h"
#include "layout/image_cache.h"
#include "layout/markup_images.h"
#include "layout/resource_loader.h"
#include "rtl/base64.h"
#include "markup/attributes.h"
#include "rtl/files.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TImageElement, TElement)
QV_DEFINE_NODE_CLASS(TIFrameElement, TImageElement)
QV_DEFINE_NODE_CLASS(TControlElement, TElement)
QV_DEFINE_NODE_CLASS(TBaseInputElement, TElement)

namespace {

// A non-negative decimal number as written in an attribute ("5", "2.5"); False otherwise.
bool NonNegativeNumber(const String& V, String& Out) {
  // "2.5", ".5" and "5." pass; "-5", "5px", "1e3" and a lone "." do not. Out is written only on
  // success. The caller splices it into a CSS declaration, so it must hold nothing but digits and
  // at most one dot.
  String t = rtl::Trim(V);
  if (t.empty() || t.size() > 16) return false;
  bool dot = false, digit = false;
  for (char16_t c : t) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  Out = t;
  return true;
}

// The match is case-sensitive and expects no leading blanks, so callers trim first.
bool StartsWithData(const String& S) { return S.size() >= 5 && S.compare(0, 5, u"data:") == 0; }

// Base64 text broken after every 76 characters by CR LF.
String WrappedBase64(const TBytes& B) {
  // Breaks the encoder may have put in are dropped first, so that the lines are cut at 76
  // characters counted from the start.
  String b;
  for (char16_t c : rtl::EncodeBase64(B))
    if (c != u'\r' && c != u'\n') b += c;
  String r;
  // Two characters per 76 is one per 38: 200 characters become lines of 76, 76 and 48 with two
  // breaks, 204 in all, within the 207 reserved.
  r.reserve(b.size() + b.size() / 38 + 2);
  for (size_t i = 0; i < b.size(); i += 76) {
    if (i) r += u"\r\n";
    r.append(b, i, 76);
  }
  return r;
}

// Negative, infinite and NaN lengths all become 0, which CreateHostedControl takes as "leave the
// control's size alone".
float CSSPx(TMeasure M) {
  float v = M.Px();
  return std::isfinite(v) ? std::clamp(v, 0.0f, rtl::kMaxLength) : 0.0f;
}

}  // namespace

// ---- TImageElement ----------------------------------------------------------------------

TImageElement::~TImageElement() = default;

void TImageElement::SetSrc(const String& Value) {
  THtmlNode::SetAttribute(u"src", Value);
  ParseAttribute(u"src", Value);
}

// The prefix covers a picture already loaded; the look at the source covers a data URL that
// LoadImage has not handled yet.
bool TImageElement::Embedded() const { return !InlinePrefix.empty() || StartsWithData(rtl::Trim(Src())); }

TObject* TImageElement::InternalObject() { return HI; }

void TImageElement::ParseAttribute(const String& Param, const String& Value) {
  // A copy is needed: Src() returns a reference to the very string that is replaced below, and the
  // comparison after it would otherwise see no change.
  const String old = Src();
  if (Param == u"src" || Param == u"xlink:href") {
    // The src attribute of an embedded picture is emptied while its data lives in the picture.
    if (!(Value.empty() && HI && !InlinePrefix.empty())) {
      // Src() prefers the shared copy, so it has to go or the new address would stay hidden behind
      // it.
      FSharedSrc.reset();
      FSrc = rtl::Trim(Value);
      if (!StartsWithData(FSrc)) FSrc = URLDecode(FSrc);
      // LoadImage falls back on this content when the source is empty; addresses of 1000
      // characters or more are not duplicated here.
      if (Param == u"src" && FSrc.size() < 1000) SetContent(FSrc);
    }
  } else if (Param == u"hspace" || Param == u"vspace") {
    // Only a plain non-negative number becomes margins; anything else is ignored.
    String n;
    if (NonNegativeNumber(Value, n)) {
      if (Param == u"hspace")
        AddVirtualCSS(u"margin-left: " + n + u"px; margin-right: " + n + u"px;");
      else
        AddVirtualCSS(u"margin-top: " + n + u"px; margin-bottom: " + n + u"px;");
    }
  }
  if (Src() != old) {
    // A new address earns a new load attempt and a new sizing. The picture belongs to the cache,
    // so the pointer is dropped, not deleted.
    FTriedLoad = false;
    FSized = false;
    if (HI) {
      HI = nullptr;
      if (Document) Document->MarkNeedsLayout();
      InlinePrefix.clear();
    }
  }
  TElement::ParseAttribute(Param, Value);
}

// A failed picture is ruled out before Prepare() is called, and one of zero width counts as not
// ready.
bool TImageElement::Prepared() { return HI && HI->State != hisFailed && HI->Prepare() && HI->Width > 0; }

bool TImageElement::Loaded() { return HI != nullptr; }

void TImageElement::LoadImage() {
  // Set before anything can fail, so that layout and painting do not repeat a failed load each
  // time; ParseAttribute clears it when the address changes.
  FTriedLoad = true;
  if (Src().empty() && !Content().empty()) {
    FSharedSrc.reset();
    FSrc = rtl::Trim(Content());
  }
  if (!Src().empty() && Document) {
    bool ref = Document->CanvasClass && Document->CanvasClass->GetFlags().Contains(hcfSupportsImageRef);
    HI = Document->GetImage(Src(), this, ref);
  }
  if (!HI) {
    // With the source emptied, assigning the same address again counts as a change in
    // ParseAttribute and so allows another attempt.
    FSrc.clear();
    FSharedSrc.reset();
    return;
  }
  if (Embedded()) {
    const String& src = Src();
    if (InlinePrefix.empty()) {
      size_t comma = src.find(u',');
      // The prefix runs through the comma: "data:image/png;base64,AAAA" gives the first 22
      // characters. Without a comma the whole address is kept.
      InlinePrefix = comma == String::npos ? src : src.substr(0, comma + 1);
    }
    // The long data leaves the attribute here; WithEmbeddedSrc rebuilds it from the prefix and the
    // picture's bytes while HTML is written.
    THtmlNode::SetAttribute(u"src", String());
    // The cache keeps the whole address of an inline picture; the element reads that copy.
    if (!FSharedSrc && Document && Document->SharedImages)
      if (const std::shared_ptr<const String>& u = Document->SharedImages->LastUrl(); u && *u == FSrc) {
        FSharedSrc = u;
        // Swapping with an empty temporary releases the long string's buffer, which clear() need
        // not do. From here on Src() reads the shared copy.
        String().swap(FSrc);
      }
  }
}

bool TImageElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  if (!FStyle || FStyle->FDisplay == dsNone) return false;
  // Loaded now unless the document loads lazily (painting loads it then); a paged document
  // loads lazily only pictures whose width and height both depend on their container.
  if (!HI && !FTriedLoad && Document &&
      (!Document->LazyImageLoading ||
       (Document->Paged && FStyle->Width().FMUnit == muPercent && FStyle->Height().FMUnit == muPercent)))
    LoadImage();
  if (Prepared()) {
    W = float(HI->Width);
    H = float(HI->Height);
    KeepAspect = true;
    // The layout now has the real size, so CalcImageSize need not ask for another one.
    FSized = true;
    return true;
  }
  // A picture left undecoded (beyond the document's pixel budget) keeps the size it declares.
  if (HI && HI->State == hisFailed && HI->Width > 0 && HI->Height > 0) {
    W = float(HI->Width);
    H = float(HI->Height);
    KeepAspect = true;
    return true;
  }
  // With an automatic width and no usable picture the box is 16 by 16 with no aspect ratio to
  // keep. With a set width the answer is False.
  if (FStyle->Width().GetAuto() && (!HI || HI->State == hisFailed || !HI->Loaded)) {
    W = H = 16;
    return true;
  }
  return false;
}

void TImageElement::CalcImageSize() {
  // FSized makes this happen once per picture; without it every paint would request a new layout.
  if (!Prepared() || FSized) return;
  // The picture arrived after the layout: the next layout sizes the box by it.
  FSized = true;
  // An absolutely or fixed positioned picture asks only for a repaint, not for a new layout.
  if (Document && FStyle && FStyle->FPosition != epAbsolute && FStyle->FPosition != epFixed)
    Document->MarkNeedsLayout();
  if (Document) Document->InvalidatePaint();
}

void TImageElement::DrawPlaceholder(THtCanvas& C, const rtl::TRectF& R) {
  THtPen* pen = C.GetPen(0xFFDDDDDD, 1);
  THtPenStyle old = pen->Style();
  if (R.Width() > 20 || R.Height() > 20) pen->SetStyle(hpsDash);
  // The two scale terms add up to 2 at normal size, giving an outline; at five times magnification
  // they reach 10 and the box is filled instead.
  const THtMatrixData& m = *C.CurrentMatrix();
  if (std::fabs(m.a11()) + std::fabs(m.a22()) < 10)
    C.DrawRectangle(pen, R);
  else
    C.FillRectangle(C.GetBrush(0x50505050), R);
  // The pen gets its former style back, so the dashes do not carry over to later uses of it.
  pen->SetStyle(old);
}

void TImageElement::DrawImage(THtCanvas& C, const rtl::TRectF& R, const THtDrawInfo& DI) {
  if (!Document || !Document->ShowImages) return;
  // Under lazy loading this is where the picture is first fetched, so CalcImageSize must follow it
  // to catch a size the layout did not know.
  if (!HI && !FTriedLoad && Document->LazyImageLoading) LoadImage();
  CalcImageSize();
  rtl::TRectF r(R.Left + DI.CX, R.Top + DI.CY, R.Right + DI.CX, R.Bottom + DI.CY);
  if (HI && HI->Animated) Document->Flags.Include(efHasAnimatedImages);
  float op = FStyle ? FStyle->CalculatedOpacity : 1;
  // This replaces the element's own opacity rather than multiplying it.
  if (Flags.Contains(efDragMoved)) op = 0.2f;
  if (Prepared()) {
    if (r.Width() > 0 && r.Height() > 0) C.DrawImage(HI, r, op);
    DrawSelectionCover(C, r, 0x30AAAAFE);
  } else if (r.Width() > 0 && r.Height() > 0 && op > 0.0001f &&
             ((!Document->BackgroundImageLoading && !Document->Paged) || !HI || HI->State == hisFailed)) {
    // When the document loads in the background or is paged, a picture that exists but is neither
    // ready nor failed is left blank; the frame is then kept for missing and failed ones.
    DrawPlaceholder(C, r);
  }
  DrawSizingPreview(C, DI);
}

bool TImageElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  // The inner rectangle is relative to the element, so its real position is added here; DrawImage
  // adds the view's offset. DrawImage is virtual, so frames paint through this method too.
  rtl::TRectF in = InnerRect();
  float x = GetRealLeft(), y = GetRealTop();
  DrawImage(C, rtl::TRectF(in.Left + x, in.Top + y, in.Right + x, in.Bottom + y), DI);
  return true;
}

void TImageElement::WithEmbeddedSrc(const std::function<void()>& Write) {
  // Without a prefix, a picture or its bytes, Write runs with the attribute as it stands.
  // Otherwise the attribute holds the full data only while Write runs, and is put back even when
  // Write throws.
  TBytes data = InlinePrefix.empty() || !HI ? TBytes() : GetImageBytes(HI);
  if (data.empty()) {
    Write();
    return;
  }
  const String kept = GetAttribute(u"src");
  THtmlNode::SetAttribute(u"src", InlinePrefix + WrappedBase64(data));
  try {
    Write();
  } catch (...) {
    THtmlNode::SetAttribute(u"src", kept);
    throw;
  }
  THtmlNode::SetAttribute(u"src", kept);
}

void TImageElement::FastInnerHTML(TFastString& FS) {
  WithEmbeddedSrc([&] { TElement::FastInnerHTML(FS); });
}

void TImageElement::FastFormattedHTML(TFastString& FS, int32_t Level, int32_t Spaces, bool& AfterBlock) {
  WithEmbeddedSrc([&] { TElement::FastFormattedHTML(FS, Level, Spaces, AfterBlock); });
}

// ---- TIFrameElement ---------------------------------------------------------------------

TIFrameElement::~TIFrameElement() = default;

void TIFrameElement::LoadImage() {
  // Marks the attempt before the early returns, so that a frame that cannot load is not fetched
  // again on every paint.
  FTriedLoad = true;
  if (Src().empty() || !Document || Document->EditorMode) return;
  // Frames nest at most as deep as markup pictures; a frame that shows itself ends there.
  if (Document->NestingLevel + 1 > MaxNestingLevel) return;
  String text;
  if (!Document->GetURL(Src(), text) || text.empty()) return;
  auto doc = std::make_unique<THtDocument>();
  // Level, callbacks and base folders are set before Parse, so they are in place for whatever
  // parsing loads. The level grows by one per frame, which is what makes the nesting limit take
  // effect.
  doc->NestingLevel = Document->NestingLevel + 1;
  doc->CanvasClass = Document->CanvasClass;
  doc->OnGetImage = Document->OnGetImage;
  doc->OnGetUrl = Document->OnGetUrl;
  doc->PackageBase = Document->PackageBase;
  doc->CurrentFile = CombineURL(Document->CurrentFile, Src());
  // The frame's own references resolve in its folder, which lies inside the host's base.
  String path;
  if (!Document->PackageBase && ResolveInFolder(Document->ResourceBase, Src(), path))
    doc->ResourceBase = rtl::ExtractFileDir(path);
  else
    doc->ResourceBase = Document->PackageBase ? Document->ResourceBase : String();
  try {
    doc->Parse(text);
  } catch (const rtl::Exception&) {
    // The half-built document is destroyed with its unique_ptr, and FNested is assigned only after
    // a complete parse.
    return;
  }
  FNested = std::move(doc);
}

bool TIFrameElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  if (!FStyle || FStyle->FDisplay == dsNone) return false;
  // The size is fixed and does not wait for the nested document, which is why CalcImageSize has
  // nothing to do for frames.
  W = 300;
  H = 150;
  return true;
}

void TIFrameElement::CalcImageSize() {}

void TIFrameElement::DrawImage(THtCanvas& C, const rtl::TRectF& R, const THtDrawInfo& DI) {
  if (!Document || !Document->ShowImages) return;
  if (!FNested && !FTriedLoad) LoadImage();
  rtl::TRectF r(R.Left + DI.CX, R.Top + DI.CY, R.Right + DI.CX, R.Bottom + DI.CY);
  const float w = r.Width(), h = r.Height();
  if (FNested && !Document->EditorMode) {
    // ClientWidth is a whole number, so the box width is rounded before comparing: 299.6 matches a
    // nested layout made for 300 and causes no new one.
    if (FNested->NeedsLayout() || FNested->NeedsRestyle() || FNested->ClientWidth != int32_t(std::lround(w)))
      FNested->CalcSize(int32_t(std::lround(w)), int32_t(std::lround(h)));
    // The clip keeps the nested page inside the frame and must be undone before the selection
    // cover and later elements are drawn. View starts at 0,0 because it is in the nested
    // document's own coordinates.
    C.SaveState();
    C.IntersectClip(r);
    TPaintOptions o;
    o.OffsetX = std::round(r.Left);
    o.OffsetY = std::round(r.Top);
    o.View = rtl::TRectF(0, 0, w, h);
    o.Paged = Document->Paged;
    PaintDocument(*FNested, C, o);
    C.RestoreState();
    DrawSelectionCover(C, r, 0x503030FF);
    return;
  }
  DrawSelectionCover(C, r, 0x503030FF);
  // On paged output an unloaded frame leaves no outline or caption.
  if (w <= 0 || h <= 0 || Document->Paged) return;
  C.DrawRectangle(C.GetPen(0xFF909090, 1), r);
  String caption = u"IFRAME " + rtl::IntToStr(std::lround(w)) + u"x" + rtl::IntToStr(std::lround(h));
  THtFont* font = Document->FontCollection ? Document->FontCollection->GetFont(u"Arial", {}, {}, 13) : nullptr;
  if (!font) return;
  THtTextStyle ts;
  ts.Color = 0xFF4040F0;
  float tw = C.MeasureString(caption, font, ts, 1, 1, int32_t(caption.size()));
  // Centres the caption: a 100 wide text in a 300 by 150 frame starts at 100, 65. A caption wider
  // than the frame starts at its left edge.
  float left = std::max(0.0f, (w - tw) / 2), top = std::max(0.0f, h / 2 - 10);
  C.DrawString(caption, rtl::TRectF(r.Left + left, r.Top + top, r.Left + left + tw, r.Top + top + 16), font, ts, 1,
               int32_t(caption.size()));
}

// ---- TControlElement --------------------------------------------------------------------

TControlElement::TControlElement() = default;

TControlElement::~TControlElement() {
  // Set before the control is deleted, because CalcBoxes returns at once for a flagged element and
  // so cannot create a control during destruction.
  Flags.Include(efDestroying);
  if (OwnsControl) delete Control;
}

void TControlElement::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  if (Param == u"name") Name = Value;
}

bool TControlElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  // The control has to exist before a size can be given, so CalcBoxes creates it ahead of the
  // inherited box calculation.
  if (!Control) return false;
  W = float(std::lround(Control->Width()));
  H = float(std::lround(Control->Height()));
  return true;
}

void TControlElement::CreateHostedControl() {
  if (!Document || Document->Paged) return;
  if (!Control && Document->OnCreateControl) {
    Control = Document->OnCreateControl(Document, this);
    // Only a control obtained from the callback is deleted with the element. If the host returns
    // null, the next box calculation asks again.
    OwnsControl = Control != nullptr;
  }
  if (!Control) return;
  if (FStyle) {
    float w = CSSPx(FStyle->Width()), h = CSSPx(FStyle->Height());
    // Each call changes one dimension and passes the control's current value for the other, so a
    // width set here survives the height call.
    if (!FStyle->Width().GetAuto() && w > 0) Control->SetBounds(0, 0, w, Control->Height());
    if (!FStyle->Height().GetAuto() && h > 0) Control->SetBounds(0, 0, Control->Width(), h);
  }
  // Only the properties the control lists take attribute values.
  if (THtAttributes* a = Attributes()) {
    std::vector<String> names = Control->PropertyNames();
    for (int32_t i = 0; i < a->Count; ++i)
      for (const String& n : names)
        if (rtl::SameText(n, a->GetName(i))) {
          // Names match regardless of case, but the control receives its own spelling. The break
          // lets an attribute set at most one property.
          Control->SetProperty(n, a->GetValue(i));
          break;
        }
  }
  // Runs after the attributes, so the style's size is applied last: 16 px gives 12 points.
  if (TElementStyle* st = Style()) Control->SetFontSize(int32_t(std::lround(st->FontSizePx() * 72 / 96)));
  // Called last, so the host sees the control with its size, properties and font already set.
  if (Document->AfterControlCreated) Document->AfterControlCreated(this, Control);
}

void TControlElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  if (!Control) CreateHostedControl();
  TElement::CalcBoxes(Flow);
}

bool TControlElement::DrawContent(THtCanvas&, const THtDrawInfo& DI) {
  UpdateControls(1, DI.CX, DI.CY);
  return true;
}

void TControlElement::UpdateControls(float Scale, float OffsetX, float OffsetY) {
  if (!Control) return;
  rtl::TRectF in = InnerRect();
  // Offsets are added before scaling, then the corner is rounded to whole pixels: 12.4 at scale
  // 1.5 gives 18.6, so 19. Width and height stay unrounded.
  float x = std::round((GetRealLeft() + in.Left + OffsetX) * Scale),
        y = std::round((GetRealTop() + in.Top + OffsetY) * Scale);
  float w = InnerWidth * Scale, h = InnerHeight * Scale;
  Control->SetBounds(x, y, w, h);
  Control->SetVisible(true);
}

void TControlElement::HideControls() {
  if (Control && Control->Visible()) Control->SetVisible(false);
}

void TControlElement::StoreControlProperties() {
  if (!Control) return;
  THtAttributes* a = Attributes();
  if (!a) return;
  // Values are collected first and written afterwards, so the attribute list is not modified while
  // it is being walked. Only attributes already present are updated; none are added.
  std::vector<std::pair<String, String>> writes;
  for (int32_t i = 0; i < a->Count; ++i)
    for (const String& n : Control->PropertyNames())
      if (rtl::SameText(n, a->GetName(i))) writes.emplace_back(a->GetName(i), Control->GetProperty(n));
  for (auto& w : writes) THtmlNode::SetAttribute(w.first, w.second);
}

void TControlElement::FastInnerHTML(TFastString& FS) {
  // The control may have changed since its attributes were read, so its values are stored before
  // the element is written.
  StoreControlProperties();
  TElement::FastInnerHTML(FS);
}

// ---- TFormValuesList --------------------------------------------------------------------

void TFormValuesList::Put(int32_t Index, const String& S) {
  SetStrings(Index, S);
  // While Fill runs, lines come from the inputs themselves and must not be written back to them.
  if (Filling || !FDocument) return;
  size_t eq = S.find(u'=');
  // The split is at the first "=": "a=b=c" gives name "a" and value "b=c", and a line without "="
  // gives an empty value.
  String name = eq == String::npos ? S : S.substr(0, eq), value = eq == String::npos ? String() : S.substr(eq + 1);
  for (THtNode* n = FDocument; n; n = n->NextNode())
    if (auto* in = dynamic_cast<TBaseInputElement*>(n); in && in->GetAttribute(u"name") == name) in->SetValue(value);
}

void TFormValuesList::Fill() {
  Filling = true;
  Clear();
  // Inputs come in tree order. Those without a name attribute are skipped, and inputs sharing a
  // name get a line each. Without a document the list just ends up empty.
  for (THtNode* n = FDocument; n; n = n->NextNode())
    if (auto* in = dynamic_cast<TBaseInputElement*>(n); in && in->HasAttribute(u"name"))
      Add(in->GetAttribute(u"name") + u"=" + in->GetValue());
  Filling = false;
}

// TBaseInputElement gets no tag here, as it only serves as a base for inputs.
void RegisterReplacedElementClasses() {
  RegisterElementClass(u"img", &TImageElement::ClassRef);
  RegisterElementClass(u"iframe", &TIFrameElement::ClassRef);
  RegisterElementClass(u"control", &TControlElement::ClassRef);
}

}  // namespace qv
