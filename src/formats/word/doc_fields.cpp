// The control characters of a binary Word document's text: breaks and fields. Fields become
// spans; a HYPERLINK field becomes a link, and a page reference inside one (a table of contents
// entry) underlines the link with dots.
#include "formats/word/doc_document.h"
#include "formats/word/docx_fields.h"
#include "rtl/strings.h"

namespace qv {

namespace {

bool StartsWith(const String& S, StringView Prefix) { return StringView(S).substr(0, Prefix.size()) == Prefix; }

}  // namespace

void TWordDocument::HandleSpecialChar(uint8_t Ch, int32_t Fc, int32_t RunIndex) {
  if (RunIndex < 0 || size_t(RunIndex) >= CharRuns.size()) return;
  const TWordPara& run = CharRuns[size_t(RunIndex)];
  switch (Ch) {
    case 0x01: {
      // A picture, unless the character belongs to form-field data.
      constexpr uint16_t sprmCFData = 0x0806, sprmCPicLocation = 0x6A03;
      if (!run.Style || run.Style->Sprms.IsOn(sprmCFData)) break;
      if (const TWordProperty* p = run.Style->Sprms.Find(sprmCPicLocation))
        ReadInlinePicture(int64_t(uint32_t(p->AsInteger())), DataStream());
      break;
    }
    case 0x08: {
      // A drawn object: the text box anchored at this character, or else the floating shape
      // anchored there, placed relatively inside a SHAPE field.
      constexpr uint16_t sprmCFSpec = 0x0855;
      const int32_t cp = Text.FctoCp(Fc) - 1;
      if (TextBoxIndex(cp) >= 0 && RenderTextBox(cp)) break;
      if (!run.Style || !run.Style->Sprms.IsOn(sprmCFSpec)) break;
      const bool absolute = FieldStack.empty() || !StartsWith(rtl::Trim(FieldStack.back().Code), u"SHAPE");
      RenderFloatingShape(cp, cp, absolute);
      break;
    }
    case 0x0B:
      AddElement(u"br");
      break;
    case 0x0C:
      // A section mark ends its section and needs no break of its own; any other page break does.
      if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size() &&
          Sections[size_t(SectionIndex)].CpEnd != Text.FctoCp(Fc))
        AddElement(u"div")->SetAttr(u"style", u"page-break-after:always");
      ++SectionIndex;
      break;
    case 0x13: {
      // Begins nested deeper than the DOCX reader allows are counted and otherwise ignored, so
      // that a run of begins cannot build an arbitrarily deep tree.
      if (FieldStack.size() >= size_t(MaxFieldNesting)) {
        ++IgnoredFieldBegins;
        break;
      }
      THtmlNode* span = AddElement(u"span");
      CurrentNode = span;
      if (run.Style) {
        TCSSStyleSet css;
        CharacterCSS(run.Style->Sprms, css);
        if (css.Count() > 0) {
          const String cls = StyleIndexer ? StyleIndexer->IndexTextStyle(css) : String();
          if (!cls.empty()) span->SetAttr(u"class", cls);
          const String style = css.AsString();
          if (!style.empty()) span->SetAttr(u"style", style);
        }
      }
      FieldStack.push_back({span, String(), true});
      break;
    }
    case 0x14: {
      if (IgnoredFieldBegins > 0 || FieldStack.empty()) break;
      TWordFieldEntry& t = FieldStack.back();
      t.InCode = false;
      const String code = rtl::Trim(t.Code);
      if (StartsWith(code, u"HYPERLINK ")) {
        const THyperlinkFieldTarget link = ParseHyperlinkField(StringView(code).substr(10));
        t.Node->SetTag(u"a");
        t.Node->SetAttr(u"href", SafeHyperlinkHref(link.Href));
      } else if (StartsWith(code, u"PAGEREF ") && FieldStack.size() >= 2) {
        THtmlNode* outer = FieldStack[FieldStack.size() - 2].Node;
        outer->SetAttr(u"style", t.Node->GetAttribute(u"style") + u"border-bottom: dotted gray 1px");
      }
      break;
    }
    case 0x15:
      if (IgnoredFieldBegins > 0) {
        --IgnoredFieldBegins;
        break;
      }
      if (FieldStack.empty()) break;
      if (THtmlNode* parent = FieldStack.back().Node->Parent()) CurrentNode = parent;
      FieldStack.pop_back();
      break;
    default:
      break;
  }
}

}  // namespace qv
