// TDOCXDocument: one word-processing package (.docx) turned into HTML. A fresh instance is made
// for each conversion, loaded, asked for its HTML (the style sheet in a style element, then the
// body in <div class="docbody part">) or, in text-only mode, for the plain text of the body and
// the comments, and freed.
//
// The document reads the package parts, builds the node tree of word/document.xml through the
// DOCX tag map and walks it once into the chunked builder FHTML; the nodes reach the document
// through the tag object of their root and use its services while they write (style indexer,
// the open field, the open comment, the table counter). Part names are package look-ups only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_style_indexer.h"
#include "foundation/fast_string.h"
#include "foundation/robin_hood_dictionary.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_numbering.h"
#include "office/oo_document.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"

namespace qv {

class TElement;
class THtmlImportData;

inline constexpr const char16_t* SDocumentTooLarge = u"Document too large";
// The largest body the converter writes, in UTF-16 code units (256 MB).
inline constexpr int64_t MaxDOCXBodyLength = int64_t(128) * 1024 * 1024;
// Elements and texts one part may make while it is parsed: a part holding more (a table of millions
// of cells, each with its properties) would take gigabytes before the body bound is reached.
inline constexpr int64_t MaxDOCXPartNodes = int64_t(4) * 1024 * 1024;

// An entry of the document's part catalogue.
class THtFileCatalogItem : public TObject {
 public:
  String FileName;
  THtXMLNode* Node = nullptr;  // the parsed part (owned by the document's fields); null for binary parts
  TBytes Data;                 // the bytes of a binary part
  bool CreatedHere = false;
  bool Removed = false;
};

// A table-of-contents entry: its text, its level (1 for TOC1 ...; 0 when the style names none)
// and the bookmark it links to.
struct THtTOCRec {
  String Caption;
  int32_t Level = 0;
  String Anchor;
};

class TDOCXDocument : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TDOCXDocument)
 public:
  TDOCXDocument();
  ~TDOCXDocument() override;

  // ---- Package parts (the main part, styles, theme, settings, font table and their relations
  // live in the TOODocument fields FMainPart, FStylesPart, FThemePart, FSettingsPart,
  // FFontTablePart, FMainRelations, FThemeRelations, FFontTableRelations) ----
  std::unique_ptr<THtXMLNode> FComments;
  std::unique_ptr<THtXMLNode> FNumberingXML;
  std::unique_ptr<THtXMLNode> FCoreProperties;
  std::unique_ptr<THtXMLNode> FContentTypes;

  // ---- Core properties ----
  String FTitle, FAuthor, FKeywords, FLastModifiedBy;
  rtl::TDateTime FCreated = 0, FModified = 0;

  // ---- Conversion state ----
  std::vector<THtXMLNode*> FSections;  // every w:sectPr of the main part, in document order
  std::unordered_map<const THtXMLNode*, size_t> FSectionIndex;  // position of each in FSections
  THtXMLNode* FCurrentSection = nullptr;
  int32_t FSectionCount = 0;           // w:sectPr elements parsed so far
  int64_t FMaxPartNodes = MaxDOCXPartNodes;  // nodes one part's parse may make
  TFastString FCSS{4096};
  std::unique_ptr<TStyleIndexer> FStyleIndexer;
  TCSSStyleSet FDefaultStyle;
  THtXMLNode* FDefaultTableStyle = nullptr;
  std::unordered_map<String, int32_t> FStyleCache;  // style id -> index of its w:style in the styles part
  bool FStyleCacheBuilt = false;
  // The merged properties of a style and its basedOn ancestors, by index in the styles part,
  // kept once a chain has been walked so that every style is resolved once.
  std::vector<std::unique_ptr<TCSSStyleSet>> FStyleChains;
  std::unique_ptr<THtObjectDictionary> FPartCatalog;  // THtFileCatalogItem by file name, owning
  int32_t FTableCount = 0;
  // The innermost open complex field (the top of FFieldStack): while the part is read the field
  // whose instruction is being collected, while it is written the field its text belongs to.
  TDOCXNode* FCurrentField = nullptr;
  std::vector<TDOCXNode*> FFieldStack;  // open fields, innermost last, at most MaxFieldNesting
  int32_t FIgnoredFields = 0;           // begins beyond MaxFieldNesting still open
  String FCommentText;                  // the text of the comment whose range is open
  // The table-of-contents entries of the paragraphs of the contents styles, in document order.
  std::vector<THtTOCRec> FTOC;
  // The relationships that look-ups use: the main part's, or those of the part being written.
  TOORelations* FRelations = nullptr;
  // The header and footer parts being written, outermost first.
  std::vector<String> FRunningParts;

  // ---- Operations of the document base ----
  void LoadDocument() override;
  int32_t PartCount() override { return 0; }
  // The document itself, for any index.
  TOfficeObject* Parts(int32_t Index) override { return this; }
  bool CanExtractText() const override { return true; }
  bool FixedLayout() const override { return false; }
  // The bytes of the package entry named Name; empty when there is none.
  TBytes GetImage(const String& Name) override;
  String GetCSS() override { return FCSS.AsString(); }
  // In text-only mode the plain text as it was extracted; otherwise the base's text of the HTML.
  String AsText(const THtTextCallback& Callback) override;
  // The base's part, then entered into the part catalogue.
  std::unique_ptr<THtXMLNode> LoadXML(const String& FileName, THtNodeClass NodeClass = nullptr,
                                      void* TagObject = nullptr) override;

  // ---- Operations of the DOCX document (their writers fill them) ----
  // The style sheet's start: fixed rules, the first section's @page, the "docpara" defaults,
  // the page background and the closing fixed rules.
  virtual void BuildCSS();
  // Writes Element and its subtree (a laid-out HTML document's) below Parent (docx_html_writer.cpp).
  virtual void ImportElement(THtXMLNode* Parent, TElement* Element, int32_t NumId, THtmlImportData& Tables);
  // Fills the document's tree from a laid-out HTML document: the page size from its minimum
  // content width, then every element below the body.
  void ImportDocument(TElement* Source);
  // Fills FDefaultStyle from the document defaults and the default paragraph and character
  // styles, and adds the ".docpara" rule.
  void DefaultParagraphCSS();
  // The current section's (else the body's) page width and height in whole pixels.
  int32_t SectionPageWidth();
  int32_t SectionPageHeight();
  struct TPageMargins {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;  // CSS pixels
  } FPageMargins;
  float FHeaderDistance = 0, FFooterDistance = 0;  // CSS pixels
  // The @font-face rules of the fonts the package embeds (docx_fonts.cpp), each followed by LF;
  // a font whose key or bytes cannot be read is skipped.
  virtual String EmbeddedFontsCSS();

  // ---- Styles (docx_styles.cpp) ----
  // The w:styles element of the styles part; null without a styles part.
  THtXMLNode* StylesRoot() const;
  // The w:style whose w:styleId is StyleId (exactly, case included), the first of that id;
  // null when there is none.
  THtXMLNode* FindStyle(const String& StyleId);
  // Its index among the children of StylesRoot, -1 when there is none.
  int32_t FindStyleIndex(const String& StyleId);
  // Writes or registers the class "s_" + id of one child of the styles part: its basedOn
  // ancestors' properties, its linked style's own, then its own; a table style's first-row and
  // first-column rules; a default table style becomes FDefaultTableStyle. Other children are
  // skipped.
  void StyleCSS(THtXMLNode* Style, bool IgnoreRunProps);
  // The longest basedOn chain followed; a chain that returns to a style in it ends there too.
  static constexpr int32_t MaxStyleChain = 64;

  // ---- Numberings and lists (docx_numbering.cpp) ----
  // The numbering of NumId, made on first use from the w:num of that id anywhere in the
  // numbering part (one without a definition when there is none) and kept to the end. Never null.
  TDOCXNumbering* GetNumbering(int32_t NumId);
  // The first w:abstractNum of the numbering part whose w:abstractNumId is AbstractNumId.
  THtXMLNode* AbstractNumbering(const String& AbstractNumId);
  void PushList(TDOCXNumbering* Item, int32_t Level);
  // The innermost open list, removed; raises "Pop from empty DOCX list stack" when none is open.
  TDOCXListEntry PopList();
  // Writes the closing tags of every open list, innermost first. MarkClosed marks the numbering
  // of the innermost list closed (it was interrupted by other content).
  void CloseLists(TFastString& Output, bool MarkClosed);
  std::vector<TDOCXListEntry> FListStack;  // the innermost open list last
  std::vector<std::unique_ptr<TDOCXNumbering>> FNumberings;  // in creation order, owning
  std::unordered_map<int32_t, TDOCXNumbering*> FNumberingById;
  std::unordered_map<int32_t, std::unique_ptr<TDOCXNumberingGroup>> FNumberingGroups;  // by abstract id

  // ---- Services of the nodes ----
  // The w:body child of the main part; null without one.
  THtXMLNode* Body() const;
  // 1, 2, 3 ... in the order tables are written.
  int32_t NextTableId() { return ++FTableCount; }
  THtFileCatalogItem* RegisterPart(const String& FileName, THtXMLNode* Node, bool Created);
  // The catalogue's entry of FileName; null when there is none.
  THtFileCatalogItem* FindPart(const String& FileName) const;
  // Flags the part FileName removed. A part not in the catalogue gets an entry without a node
  // (it is not parsed only to be flagged: nothing would own the parsed tree).
  void MarkPartRemoved(const String& FileName);
  // Appends Text to the style sheet; raises "Document too large" once the sheet has outgrown
  // MaxDOCXBodyLength (marker rules are made per numbering and level from the file's texts).
  void AddCSS(StringView Text);
  // Raises "Document too large" once the body has outgrown MaxDOCXBodyLength.
  void CheckBodySize() const;
  // Writes the children of the w:document node, at most MaxItems + 1 of them, into FHTML.
  void WriteBody(THtXMLNode* DocumentNode);

  // ---- Fields (docx_fields.cpp) ----
  // Opens Field as the innermost field; a begin beyond MaxFieldNesting is counted and ignored.
  void PushField(TDOCXNode* Field);
  // Closes the innermost field (an ignored one first) and returns it; null for an end without
  // a begin or of an ignored field.
  TDOCXNode* PopField();
  void ClearFields();
  // The w:comment of the comments part with the w:id Id (the first of that id); null when none.
  THtXMLNode* FindComment(const String& Id);
  // The markup of a chart part laid out at Width x Height pixels: empty until the chart
  // transformer is linked in.
  virtual String ChartAsHTML(THtXMLNode* ChartSpace, int32_t Width, int32_t Height) {
    return TOODocument::ChartAsHTML(ChartSpace, Width, Height);
  }

  // ---- Relationships, pictures and contents (docx_relations.cpp) ----
  // The relationships in use: FRelations, else the main part's.
  TOORelations* Relations() const { return FRelations ? FRelations : FMainRelations.get(); }
  // The package path of relationship RelId; empty when there is none.
  String RelationTarget(const String& RelId);
  // The package path of RelId in FileName and, when pictures are embedded as data or the path is
  // a WMF or EMF metafile, the bytes of that entry (empty when the package lacks it).
  TBytes GetRelationImage(const String& RelId, String& FileName);
  // The picture of a w:object: a metafile as inline SVG, anything else as an img element.
  void ObjectAsHTML(THtXMLNode* Node, TFastString& HTML);
  // Adds the Default content type of FileName's extension to FContentTypes, once per extension.
  void EnsureContentType(const String& FileName);
  // Appends the contents entry of a paragraph of a contents style to FTOC.
  void AddTOCEntry(THtXMLNode* Paragraph);

 private:
  // The w:num and w:abstractNum elements of the numbering part by id, the first of an id.
  void IndexNumberingPart();
  bool FNumberingIndexed = false;
  std::unordered_map<String, THtXMLNode*> FNumIndex, FAbstractNumIndex;
  bool FCommentsIndexed = false;
  std::unordered_map<String, THtXMLNode*> FCommentIndex;
  // The children w:pPr, w:rPr, w:tblPr, w:tcPr and w:trPr of a style parsed into S.
  void ApplyOwnStyleProps(THtXMLNode* Style, TCSSStyleSet& S, bool IgnoreRunProps);
  // The properties of Style's basedOn ancestors, farthest first, into S.
  void StyleAncestorsCSS(THtXMLNode* Style, int32_t SelfIndex, TCSSStyleSet& S, bool IgnoreRunProps);
  // The plain text of a part by the streaming reader: CR LF after every w:p and w:tc, the text
  // of every w:t.
  void ExtractPartText(int32_t EntryIndex, TFastString& Out);
  void ReadCoreProperties();
  void LoadParts();
  // Relations parts loaded with their base folder.
  std::unique_ptr<TOORelations> LoadRelations(const String& FileName, const String& BasePath);
};

// ---- Measures, colours and widths of the DOCX reader ----
inline constexpr float kA4Width = 793, kA4Height = 1122;
// A page side read from a file: below one inch (zero, negative, not a number) is A4's side.
float PageSide(float Px, float A4);
// Twentieths of a point: "10.5pt" gives 200 (points rounded halves to even, times 20); a
// decimal integer as it stands; any other text 0.
int32_t TwipsValue(StringView S);
// TwipsValue of S (negatives made 0 unless AllowNegative) divided by Divisor, at most one
// decimal, '.' as separator.
String TwipsToStr(StringView S, int32_t Divisor, bool AllowNegative);
// The w:val of a colour element: "auto" gives "black", anything else "#" and six hex digits.
String DOCXColor(THtXMLNode* Node);
// The CSS width of w:tblW, w:tcW and alike: "pt" values as they stand, "pct" as percent,
// "dxa" as points, "nil" as 0, anything else empty.
String WidthCSS(THtXMLNode* Node);
// LF when the run has a w:br inside a w:t, else the text of its w:t child.
String RunPlainText(THtXMLNode* Run);
// The node that follows Node's subtree in document order; null at the tree's end.
THtNode* SubtreeEnd(THtNode* Node);
// RunPlainText of every w:r below Node (its own subtree), joined.
String NodeText(THtXMLNode* Node);
// The number of w:gridCol children of the table's w:tblGrid; 0 without a grid.
int32_t GridColumnCount(THtXMLNode* Table);

}  // namespace qv
