/*
 * Parses and styles a file in two passes: the document's own style pass, then a walk that styles
 * the elements it left without a computed style.
 */
#include "styled_document.h"

#include "qvtool.h"
#include "rtl/codepage.h"

namespace qvtool {

using namespace qv;

std::unique_ptr<THtDocument> StyledDocument(const std::string& File) {
  TBytes bytes = ReadFileArg(File);
  auto doc = std::make_unique<THtDocument>();
  doc->Parse(rtl::DecodeText(bytes.data(), bytes.size()));
  bytes = TBytes();
  doc->RecalcStyles();
  // Parents come before children in document order, so each parent has its style by then.
  for (THtNode* n = doc.get(); n; n = n->NextNode()) {
    TElement* e = AsElement(n);
    // The flag keeps elements that already have their style from being calculated again.
    if (e && !e->Flags.Contains(efStyleCalculated)) e->CalcStyle(&doc->Styles);
  }
  return doc;
}

// A client width of 0 or less falls back to 800.
int32_t StyleMediaWidth(const THtDocument& Doc) { return Doc.ClientWidth > 0 ? Doc.ClientWidth : 800; }

bool IsStyledElement(const THtNode* N) {
  return N && AsElement(N) && (N->TagType == htIdent || N->TagType == htScript || N->TagType == htStyle) &&
         !N->FTag.empty() && N->FTag != u"!" && N->FTag != u"?";
}

}  // namespace qvtool
