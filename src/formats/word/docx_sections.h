// Sections of a DOCX body and their running headers and footers.
//
// A w:sectPr ends a section: one stands in the w:pPr of the last paragraph of every section but
// the last, one at the end of w:body. Its node writes the running header and footer blocks of its
// references (div.pageheader / div.pagefooter, placed by the style sheet as running elements) and
// then a doc-section marker for the section that begins after it: page size, margins and one
// empty header or footer element per reference, naming its running block by id.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/word/docx_node.h"
#include "office/office_document.h"
#include "office/oo_relations.h"

namespace qv {

// A section's properties ("w:sectPr"), counted by the document as the part is read.
class TDOCXSectionNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXSectionNode)
  TDOCXSectionNode() = default;
  // Set by the document only while it writes the first section before the body.
  bool LeadingSection = false;
  void Parsed() override;
  // Closes the open lists, writes the running blocks of the references, then the marker of the
  // section that begins here.
  void AsHTML(TFastString& Output) override;
};


// A "w:headerReference" or "w:footerReference" of a section.
class TDOCXHeaderFooterNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXHeaderFooterNode)
  TDOCXHeaderFooterNode() = default;
  ~TDOCXHeaderFooterNode() override;

  // The parsed header or footer part; null until first needed.
  std::unique_ptr<THtXMLNode> Content;
  // The relationships of that part; null when it has none.
  std::unique_ptr<TOORelations> ContentRelations;

  bool IsHeader();
  THtHeaderFooterPageType PageType();
  // "word/" + the Target of the document relationship r:id names; empty without one.
  String FileName();
  // "word/_rels/" + that Target + ".rels"; empty without one.
  String RelsFileName();
  // The running block: a div of class pageheader or pagefooter holding the part's HTML, written
  // with the part's own relationships in use.
  void AsHTML(TFastString& Output) override;
  // Content, parsed on first use (and its relationships when the package has them).
  THtXMLNode* LoadContent();
  void LoadRelations();
  // The reference removed: its part and the part's relationships flagged removed in the
  // document's catalogue, its relationship taken out of the document's, then the node itself.
  void Delete() override;

 private:
  String Target();
};

// True when Section has a w:titlePg whose w:val is neither "0" nor "false".
bool HasTitlePage(THtXMLNode* Section);

}  // namespace qv
