// A page's drawing: its content streams run through the interpreter into a page output,
// written as the page's one svg element.
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "rtl/exceptions.h"

namespace qv {

void TPDFPage::LoadContents() {
  ContentData.clear();
  if (auto* S = dynamic_cast<TPDFStreamObject*>(Contents)) {
    ContentData = S->GetData();
    return;
  }
  auto* A = dynamic_cast<TPDFArray*>(Contents);
  if (!A) return;
  for (int32_t i = 0; i < A->Count(); ++i) {
    auto* S = dynamic_cast<TPDFStreamObject*>(A->Items(i));
    if (!S) continue;
    const TBytes& Data = S->GetData();
    if (Data.empty()) continue;
    // The streams of one page are one content: an operator may not end where a stream does.
    ContentData.push_back(' ');
    ContentData.insert(ContentData.end(), Data.begin(), Data.end());
  }
}

void TPDFPage::UnloadContents() {
  // The streams keep their decoded data: it is all there is of them once decoded, and another
  // page or a second rendering may draw the same stream.
  ContentData.clear();
  ContentData.shrink_to_fit();
}

TPDFDictionary* TPDFPage::GetResources() {
  // Resources are inherited like the other page attributes, from any ancestor.
  return dynamic_cast<TPDFDictionary*>(TPDFDocument::InheritedValue(PageDict, u"Resources"));
}

void TPDFPage::RenderSVG(TFastString& Out) {
  TPDFOutput Output(FDocument, this);
  LoadContents();
  {
    TPDFProcessor Processor(ContentData, this, GetResources(), &Output);
    try {
      Processor.Run(PageMatrix);
    } catch (const rtl::EOutOfMemory&) {
      throw;  // a conversion without memory gives nothing, not part of a page
    } catch (const rtl::Exception&) {
      // A page that cannot be read to its end keeps what it drew; the next page goes on.
    }
  }
  UnloadContents();
  Output.WriteRecords();
  Out.Add(u"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          u"width=\"100%\" height=\"100%\">");
  Out.Add(u"<style>image {position:absolute;left:0px;top:0px;width:1px;height:1px;transform-origin:0 0}</style>");
  Out.Add(Output.GraphicsLayer.AsString());
  Out.Add(Output.TextLayer.AsString());
  Out.Add(u"</svg>");
}

String TPDFPage::AsText(const THtTextCallback&) {
  TPDFOutput Output(FDocument, this);
  LoadContents();
  {
    TPDFProcessor Processor(ContentData, this, GetResources(), &Output);
    try {
      Processor.Run(THtMatrixData::Identity());
    } catch (const rtl::EOutOfMemory&) {
      throw;
    } catch (const rtl::Exception&) {
      // The text read before the fault stays.
    }
    Processor.FlushPlainText();
  }
  UnloadContents();
  if (Output.PlainTail[1] != 0 && Output.PlainTail[1] != u'\r') Output.AddPlainChar(u'\r');
  return PlainTextInReadingOrder(Output.TextLayer.AsString());
}

}  // namespace qv
