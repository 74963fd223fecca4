// One page of a compiled help file as a document, and the converter of ".chm" and ".chml"
// files. A page comes as a TCHMPageStream: the page's bytes with the opened help file they
// belong to. Its linked style sheets are inlined, scripts and active content removed, pictures
// embedded and links rewritten for the host: pages of the same file as "doc?name=" + the help
// file's path + "\" + the page (".htm" pages named ".chm", ".html" pages ".chml", so that they
// open through these converters again), pages of another help file of the same folder as
// "doc?name=" + the folder + "\" + that file's name + "\" + the page. A link that would leave
// the help file or its folder is no link.
//
// Given the help file itself (a file or a stream of it), the container opens it and converts its
// start page (TCHMDocument::StartPage).
#pragma once

#include <memory>

#include "office/converters.h"
#include "office/office_document.h"

namespace qv {

// (Declared only: the help file's names stay out of the headers that include this one.)
class TCHMDocument;

// The bytes of one page with the help file it comes from (not owned; it outlives the stream).
class TCHMPageStream : public TStreamClone {
 public:
  TCHMPageStream(TCHMDocument& ADocument, const String& APageName, std::unique_ptr<rtl::TBytesStream> APage);

  TCHMDocument* Document;
  // The page's internal name, which relative references of the page start from.
  String PageName;
  // The inner stream: the page's bytes.
  std::unique_ptr<rtl::TBytesStream> Page;
};

// The href a link of the page PageName (an internal name) of the help file CHMFileName becomes;
// empty when it becomes no link.
String CHMLinkTarget(const String& Href, const String& CHMFileName, const String& PageName);

class TCHMContainer : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TCHMContainer)
 public:
  TCHMContainer();
  ~TCHMContainer() override;
  void LoadDocument() override;
  bool FixedLayout() const override { return false; }
  bool CanExtractText() const override { return true; }

 private:
  void LoadPage(TCHMPageStream& Page);
  // The help file opened from the source stream, when it is not a page stream.
  std::unique_ptr<TCHMDocument> FOwnDocument;
};

class TCHMConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
