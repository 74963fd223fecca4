// A page's annotations in the page output: links around the text runs they cover, free text
// with rich content and form fields as absolutely placed markup in the text layer.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "foundation/geometry_colour.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_node.h"
#include "markup/html_tree_builder.h"
#include "markup/untrusted_html.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

// How far up a field's Parent chain inherited entries are looked for.
constexpr int32_t MaxFieldDepth = 64;

String Lower(String S) {
  for (Char& c : S)
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
  return S;
}

// Only web and mail addresses leave the document; every other scheme makes no link.
bool SafeLinkTarget(const String& Href) {
  size_t i = 0;
  while (i < Href.size() && Href[i] <= u' ') ++i;
  const String L = Lower(Href.substr(i, 8));
  return L.rfind(u"http://", 0) == 0 || L.rfind(u"https://", 0) == 0 || L.rfind(u"mailto:", 0) == 0;
}

String PageAnchor(int32_t Page) { return u"#pdfpage" + FloatToShortStr(Page, 0); }

String Short(double V) { return FloatToShortStr(ClampToPage(V), 2); }

}  // namespace

String TPDFOutput::DecodeTextString(const TBytes& B) {
  String Text;
  if (B.size() >= 3 && B[0] == 0xEF && B[1] == 0xBB && B[2] == 0xBF) {
    Text = rtl::UTF8ToUTF16(std::string(B.begin() + 3, B.end()));
  } else if (B.size() >= 2 && ((B[0] == 0xFE && B[1] == 0xFF) || (B[0] == 0xFF && B[1] == 0xFE))) {
    const bool Big = B[0] == 0xFE;
    Text.reserve((B.size() - 2) / 2);
    for (size_t i = 2; i + 1 < B.size(); i += 2)
      Text.push_back(Big ? char16_t((B[i] << 8) | B[i + 1]) : char16_t((B[i + 1] << 8) | B[i]));
  } else {
    Text = PDFDocEncodingText(B);
  }
  std::replace(Text.begin(), Text.end(), u'\0', u' ');
  return Text;
}

void TPDFOutput::LinkRecords(const TRectF& R, const String& Href) {
  if (!FLinkOrderMade) {
    FLinkOrderMade = true;
    for (size_t i = 0; i < Records.size(); ++i) {
      const TPDFRec& T = Records[i];
      if (T.Kind != prkText || !(T.Bounds.Bottom > T.Bounds.Top)) continue;
      FLinkOrder.push_back(int64_t(i));
      FLinkHeight = std::max(FLinkHeight, T.Bounds.Bottom - T.Bounds.Top);
    }
    std::sort(FLinkOrder.begin(), FLinkOrder.end(),
              [this](int64_t a, int64_t b) { return Records[size_t(a)].Bounds.Top < Records[size_t(b)].Bounds.Top; });
  }
  // Only boxes whose top lies within the tallest box's height above the link can reach it.
  const float From = R.Top - FLinkHeight;
  auto It = std::upper_bound(FLinkOrder.begin(), FLinkOrder.end(), From,
                             [this](float v, int64_t i) { return v < Records[size_t(i)].Bounds.Top; });
  for (; It != FLinkOrder.end(); ++It) {
    TPDFRec& T = Records[size_t(*It)];
    if (!(T.Bounds.Top < R.Bottom)) break;
    if (RectsIntersect(T.Bounds, R)) T.Href = Href;
  }
}

void TPDFOutput::AddLink(TPDFDictionary& Annot, const TRectF& R) {
  String Target;
  auto* A = dynamic_cast<TPDFDictionary*>(Annot.GetValue(u"A"));
  TPDFObject* Dest = Annot.GetValue(u"Dest");
  if (!Dest && A && A->HasKey(u"URI")) {
    const String URI = DecodeTextString(Document ? Document->PlainBytes(A->GetValue(u"URI")) : TBytes());
    if (SafeLinkTarget(URI)) Target = URI;
  } else if (Document && (Dest || (A && A->HasKey(u"D")))) {
    // Only a go-to action leads into this document; a remote one names another file's pages.
    const String S = A ? A->GetString(u"S") : String();
    if (Dest || S.empty() || S == u"GoTo") {
      const int32_t Page = Document->TargetOf(&Annot);
      if (Page >= 0) Target = PageAnchor(Page);
    }
  }
  if (!Target.empty()) LinkRecords(R, Target);
}

void TPDFOutput::AddFreeText(TPDFDictionary& Annot, const TRectF& R) {
  // The rich text is a text string (often UTF-16 with its mark) or a stream of one.
  TPDFObject* Rich = Annot.GetValue(u"RC");
  if (!Rich) return;
  auto* Stream = dynamic_cast<TPDFStreamObject*>(Rich);
  const String RC = DecodeTextString(Stream ? Stream->GetData() : Document ? Document->PlainBytes(Rich) : TBytes());
  if (RC.empty()) return;
  THtmlNode Root;
  Root.Parse(RC);
  THtNode* Body = nullptr;
  for (THtNode* N = Root.NextNode(); N; N = N->NextNode())
    if (Lower(N->Tag()) == u"body") {
      Body = N;
      break;
    }
  auto* B = dynamic_cast<THtmlNode*>(Body);
  if (!B) return;
  const String Class = B->GetAttribute(u"class");
  const String Style = B->GetAttribute(u"style");
  B->SetTag(u"div");
  B->SetAttr(u"class", Class + u" ann xfreetext");
  const double Left = std::lround(ClampToPage(R.Left));
  const double Top = std::lround(ClampToPage(R.Top - 0.3 * (R.Bottom - R.Top)));
  B->SetAttr(u"style", u"position:absolute;left:" + FloatToShortStr(Left, 0) + u"px;top:" + FloatToShortStr(Top, 0) +
                           u"px;" + Style);
  // The rich text is the file's own markup: it is shown, never run.
  AddRecord(prkText).Content = ConfineUntrustedHTML(B->OuterHTML(), umForeign);
}

String TPDFOutput::AppearanceCSS(const TBytes& DA) {
  // Fields of a form mostly share a few appearances: each is run once a page.
  const std::string Key(DA.begin(), DA.end());
  if (auto Found = FAppearances.find(Key); Found != FAppearances.end()) return Found->second;
  const String CSS = RunAppearance(DA);
  FAppearances.emplace(Key, CSS);
  return CSS;
}

String TPDFOutput::RunAppearance(const TBytes& DA) {
  auto Temporary = std::make_unique<TPDFOutput>(Document, Page);
  TPDFProcessor P(DA, Page, Page ? Page->GetResources() : nullptr, Temporary.get());
  try {
    P.Run(THtMatrixData::Identity());
  } catch (const rtl::EOutOfMemory&) {
    throw;
  } catch (const rtl::Exception&) {
    // What the string set before the fault counts.
  }
  const String Colour = ColorToHTML(P.State->FillColor);
  const double Size = P.State->FontSize;
  if (Size == 0) return u"color:" + Colour + u";";
  return u"font-size:" + Short(Size * 1.3333) + u"px;color:" + Colour + u";";
}

void TPDFOutput::AddWidget(TPDFDictionary& Annot, const TRectF& R, const THtMatrixData& M) {
  if (Document && Document->OnFormField) {
    String HTML;
    if (Document->OnFormField(Document, &Annot, R, M, HTML)) {
      AddRecord(prkText).Content = HTML;
      return;
    }
  }
  // A field's type, value and appearance may stand on any of its ancestors; its name is the
  // dotted path of the partial names.
  TPDFObject *FT = nullptr, *V = nullptr, *DA = nullptr;
  String Name;
  std::unordered_set<const TPDFDictionary*> Seen;
  int32_t Depth = 0;
  for (TPDFDictionary* F = &Annot; F && Depth < MaxFieldDepth && Seen.insert(F).second; ++Depth) {
    if (!FT) FT = F->GetValue(u"FT");
    if (!V) V = F->GetValue(u"V");
    if (!DA) DA = F->GetValue(u"DA");
    if (TPDFObject* T = F->GetValue(u"T")) {
      const String Part = DecodeTextString(Document ? Document->PlainBytes(T) : TBytes());
      Name = Name.empty() ? Part : Part + u"." + Name;
    }
    F = dynamic_cast<TPDFDictionary*>(F->GetValue(u"Parent"));
  }
  const String Type = FT ? FT->GetAsText() : String();
  const bool Text = Type.empty() || Type == u"Tx";
  if (!Text && Type != u"Btn") return;
  const String Style = DA ? AppearanceCSS(Document ? Document->PlainBytes(DA) : DA->GetAsBytes()) : String();
  const String Place = u"margin:0;position:absolute;left:" + Short(R.Left) + u"px;top:" + Short(R.Top) +
                       u"px;width:" + FloatToShortStr(std::round(ClampToPage(R.Right - R.Left)), 0) + u"px;" + Style;
  const String NameAttr = EscapeAttributeValue(Name);
  if (Text) {
    const String Value = V && Document ? DecodeTextString(Document->PlainBytes(V)) : String();
    if (Document && Document->EditableFormFields) {
      AddRecord(prkText).Content = u"<input type=\"text\" class=\"pdfformfield\" name=\"" + NameAttr + u"\" style=\"" +
                                   Place + u"\" value=\"" + EscapeAttributeValue(Value) + u"\"/>";
    } else if (!Value.empty()) {
      AddRecord(prkText).Content = u"<p class=\"pdfformfield\" name=\"" + NameAttr + u"\" style=\"" + Place + u"\">" +
                                   EscapeHTMLText(Value) + u"</p>";
    }
    return;
  }
  String Caption;
  if (auto* MK = dynamic_cast<TPDFDictionary*>(Annot.GetValue(u"MK")))
    if (TPDFObject* CA = MK->GetValue(u"CA")) Caption = DecodeTextString(Document ? Document->PlainBytes(CA) : TBytes());
  AddRecord(prkText).Content = u"<button class=\"pdfformfield\" name=\"" + NameAttr + u"\" style=\"" + Place + u"\">" +
                               EscapeHTMLText(Caption) + u"</button>";
}

void TPDFOutput::AddAnnotations(TPDFObject* Annots, const THtMatrixData& M) {
  // Annots that are no array have nothing to show.
  auto* List = dynamic_cast<TPDFArray*>(Annots);
  if (!List) return;
  for (int32_t i = 0; i < List->Count(); ++i) {
    auto* A = dynamic_cast<TPDFDictionary*>(List->Items(i));
    if (!A) continue;
    // Without a rectangle of four numbers an annotation has no place on the page.
    auto* Rect = dynamic_cast<TPDFArray*>(A->GetValue(u"Rect"));
    if (!Rect || Rect->Count() < 4) continue;
    float v[4];
    for (int k = 0; k < 4; ++k) {
      TPDFObject* N = Rect->Items(k);
      v[k] = float(ClampToPage(N ? N->GetAsNumber() : 0));
    }
    const TRectF R = M.TransformRect(TRectF(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                                            std::max(v[1], v[3])));
    const String Subtype = A->GetString(u"Subtype");
    if (Subtype == u"Link")
      AddLink(*A, R);
    else if (Subtype == u"FreeText")
      AddFreeText(*A, R);
    else if (Subtype == u"Widget")
      AddWidget(*A, R, M);
  }
}

}  // namespace qv
