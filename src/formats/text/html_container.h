// An HTML file as a document: its text, decoded by its byte-order mark, else its meta charset,
// else as UTF-8 when it is UTF-8, else Windows-1252, becomes the body on a white page. References
// that would leave the file's folder are confined first (markup/untrusted_html.h).
#pragma once

#include "office/office_document.h"

namespace qv {

class THTMLContainer : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(THTMLContainer)
 public:
  THTMLContainer();
  void LoadDocument() override;
  bool FixedLayout() const override { return false; }
  String GetCSS() override { return u"body {background: white}"; }
};

}  // namespace qv
