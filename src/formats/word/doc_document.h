// The document of a binary Word file (Word 97-2003, also Word 6/95 and bare Word for Windows 2
// files): it reads the FIB, the piece table, the style sheet, the property bins and the sections
// of the compound file, walks the paragraphs into one HTML node tree (the body in
// <div class="part docbody">) and hands out its style sheet. Encrypted files are refused with
// "File is encrypted". In text-only mode only the pieces are read and AsText gives their text.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_style_indexer.h"
#include "css/css_style_set.h"
#include "foundation/object_list.h"
#include "formats/word/doc_lists.h"
#include "formats/word/doc_structures.h"
#include "markup/html_node.h"
#include "office/office_document.h"
#include "office/officeart/officeart_pictures.h"
#include "office/officeart/officeart_shape.h"

namespace qv {

// A paragraph or character run's properties: as stored in its FKP, and (paragraph runs)
// resolved through the style chain.
class TWordParaStyle : public TObject {
 public:
  TWordPropertyList Sprms;
  TWordPropertyList Properties;
};

// A paragraph or character run: file positions of its first and last byte (inclusive).
struct TWordPara {
  int32_t FcFirst = 0;
  int32_t FcLast = 0;
  TWordParaStyle* Style = nullptr;
};

// One style of the style sheet. An empty slot has nothing set.
struct TWordStyleItem {
  uint8_t Base[10] = {};  // the STD base as stored
  uint8_t Post2000[8] = {};
  String Name;
  TWordPropertyList Sprms;
  uint16_t Word(int32_t At) const { return uint16_t(Base[At] | Base[At + 1] << 8); }
  // 4095 for none.
  uint16_t IstdBase() const { return uint16_t(Word(2) >> 4); }
};

// 1 paragraph, 2 characters, 3 table, 4 numbering.
enum TWordDocumentPart : uint8_t { wdpPara, wdpChars, wdpTable, wdpNumbering };

struct TWordStyleSheet {
  uint8_t Stshi[18] = {};  // the STSHI as stored
  std::vector<TWordStyleItem> Styles;
  uint16_t Word(int32_t At) const { return uint16_t(Stshi[At] | Stshi[At + 1] << 8); }
  bool HasStdfPost2000() const { return Word(2) == 18; }
};

TWordDocumentPart StyleKind(const TWordStyleItem& Item);
int32_t StyleUPXCount(const TWordStyleItem& Item);

// Entries later readers fill (fonts, footnotes, text boxes, floating and inline pictures).
struct TWordFont {
  String Name;
  String AltName;
  uint8_t Ffn[39] = {};  // the FFN's fixed part as stored
};
struct TWordFootnote {
  int32_t RefCp = 0;
  String Text;
};
// The anchor rectangle of a floating shape, in twips.
struct TWordBounds {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TWordTextBox {
  int32_t FirstCp = 0, LastCp = 0, AnchorCp = 0, ShapeId = 0;
  String Text;
  TWordBounds Bounds;
};
// How text flows around a floating shape.
enum TSPATextWrap : uint8_t { stwAround, stwNoWrap, stwSquare, stwAbsolute };
struct TWordFloatPic {
  int32_t Cp = 0;
  int32_t ShapeId = 0;
  TSPATextWrap Wrap = stwAround;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  TWordBounds Bounds;
};
// The wrap and clear codes of an FSPA's flag word.
TSPATextWrap FloatPicWrap(uint16_t Flags);
uint8_t FloatPicClear(uint16_t Flags);
// Where a shape is anchored vertically, from its posrelv and posv properties.
enum TShapeVPositionAnchor : uint8_t { vaParagraph, vaPage, vaTopMargin, vaBottomMargin, vaLine };
TShapeVPositionAnchor ShapeVerticalAnchor(const TOfficeArtShape* Shape);
// The line colour as an opaque colour (red, green, blue from the value's low byte up); 0 when
// the shape has none.
uint32_t ShapeLineColor(const TOfficeArtShape* Shape);
// "solid" when the shape has a line style, else empty.
String ShapeLineStyle(const TOfficeArtShape* Shape);
// The property's value as 16.16 fixed point; 0 when the shape lacks it.
double ShapePropertyFixed(const TOfficeArtShape* Shape, uint16_t Id);
// The first shape with the id, searching List and the children of its groups depth first; null
// when there is none. The search keeps its own stack, so deep groups cannot exhaust the call stack.
TOfficeArtShape* FindOfficeArtShape(TOfficeArtShapes* List, int32_t Id);
struct TWordPicture {
  rtl::TStream* Stream = nullptr;
  int64_t Offset = 0;
};

// The state of one paragraph walk, created for each call and never shared between calls.
struct TWordWalkState {
  int32_t TableDepth = 0;  // table levels opened by the walk
  int32_t OpenRows = 0;    // "tr" elements opened and not yet closed
  int32_t OpenCells = 0;   // "td" elements opened and not yet closed
  size_t RunCursor = 0;    // index into CharRuns; only ever moves forward
  int32_t LastFrameWidth = -1, LastFrameTop = -1;  // of the framed block now open; -1 for none
  TCSSStyleSet WalkCss;    // reused for the paragraph and for every run
  THtmlNode* Top = nullptr;  // the node the walk started in; table steps never climb above it
};

// An open field: its node, its code text, and whether the code is still being collected.
struct TWordFieldEntry {
  THtmlNode* Node = nullptr;
  String Code;
  bool InCode = false;
};

// A running header or footer: the header/footer reader fills FIsHeader, FPageType and FHTML.
class TWordPageHeaderFooter : public THtPageHeaderFooter {
 public:
  using THtPageHeaderFooter::THtPageHeaderFooter;
  String AsHTML() override { return FHTML; }
};

class TWordDocument : public THtOfficeBinaryDocument {
  QV_OFFICE_DOCUMENT_CLASS(TWordDocument)
 public:
  TWordDocument();
  ~TWordDocument() override;

  // ---- The converter's calls ----
  void LoadDocument() override;
  String GetCSS() override;
  TBytes GetImage(const String& Name) override;
  String AsText(const THtTextCallback& Callback) override;
  int32_t PartCount() override { return 0; }
  bool CanExtractText() const override { return true; }
  bool FixedLayout() const override { return false; }
  // The shape renderer's look-ups.
  String FontNamebyIndex(int32_t Index) override { return GetFontName(Index); }
  TOfficeTextRecord TextbyIndex(int32_t Index) override { return GetShapeText(Index); }
  String GetFontName(int32_t Index) const;
  TOfficeTextRecord GetShapeText(int32_t TextId) const;
  // The picture of the blip store entry Index (0-based); null when there is none.
  TOfficeBlip* BlipbyIndex(int32_t Index) override;

  // Appends the headers, the footers and the converted tree to the HTML body, in this order.
  void AppendBody();

  // ---- Tree building ----
  THtmlNode* AddElement(const String& Tag);
  void AddText(const String& Text);
  void SetCurrentNode(THtmlNode* Node) { CurrentNode = Node; }
  // Appends a text node holding S, as it stands, to Parent.
  static void AddTextNode(THtmlNode* Parent, const String& S);

  // ---- File structures ----
  void ReadFIB();
  void ReadPieceTable();
  void ReadUnformattedText();
  // The "Data" stream, opened on the first call; an empty stream when the file has none.
  rtl::TStream& DataStream();
  void ReadSections(int64_t Fc, int64_t Lcb);
  void ResolveParaProperties(int32_t Index, TWordPropertyList& Out);
  // How much more resolving may copy into paragraph styles from styles and the Data stream:
  // operand bytes plus 32 for each property.
  int64_t PropertyBudget = int64_t(1) << 27;
  int32_t FootnoteIndex(int32_t FcFirst, int32_t FcLast) const;
  int32_t FloatPicIndex(int32_t CpFirst, int32_t CpLast) const;
  // Lcb bytes at Fc of Stream; empty when the range does not lie inside the stream.
  static TBytes ReadRange(rtl::TStream& Stream, int64_t Fc, int64_t Lcb);

  // ---- Style sheet and property bins ----
  void ReadStyleSheet(int64_t Fc, int64_t Lcb);
  void ReadParagraphBins(int64_t Fc, int64_t Lcb);
  void ReadCharacterBins();
  static void ReadWord6Properties(TWordPropertyList& List, TWordBytes Bytes, int64_t& Pos, int64_t Size,
                                  bool HasIstd);

  // ---- Paragraph walk and runs ----
  void ConvertParagraphs(int32_t First, int32_t Last);
  void WriteRun(const String& RunText, int32_t FcFirst, int32_t FcLast, int32_t RunIndex, TCSSStyleSet& RunCss);
  void ConvertWord2Text();

  // ---- Steps later readers fill; each answers nothing yet ----
  // The font table: names (and alternative names) of the fonts character runs refer to.
  void ReadFonts();
  // Fonts from SttbfFfn bytes.
  void ReadFontTable(TWordBytes Table);
  // The footnote stories, each beside the position of its reference.
  void ReadFootnotes();
  // Footnotes from the reference PLC (positions and FRDs) and the story PLC.
  void ReadFootnoteTables(TWordBytes Refs, TWordBytes Stories);
  // The stories of text boxes and the anchors of floating shapes, of the main text and headers.
  void ReadTextBoxes();
  // Text boxes from a PlcftxbxTxt whose stories start at character position Base.
  void ReadTextBoxTable(TWordBytes Plc, int64_t Base);
  // Floating shapes from a PlcSpa whose anchors count from Base.
  void ReadFloatPicTable(TWordBytes Plc, int64_t Base);
  // The OfficeArt drawing group of the table stream: the picture store and the shape trees.
  void ReadDrawingGroup();
  // The drawing group's content at Fc of Table, Lcb bytes long. Content that runs past the
  // stream leaves the pictures and shapes empty.
  void ReadDrawingGroupData(rtl::TStream& Table, int64_t Fc, int64_t Lcb);
  // The first text box anchored at Cp (above 0); -1 when none is.
  int32_t TextBoxIndex(int32_t Cp) const;
  // Renders the story of the text box anchored at Cp in a framed div; whether it has a shape. A
  // text box is not rendered again inside its own story, and stories nest at most
  // MaxTextBoxNesting deep.
  bool RenderTextBox(int32_t Cp);
  static constexpr int32_t MaxTextBoxNesting = 8;
  std::vector<int32_t> TextBoxesOpen;  // the text boxes being rendered, outermost first
  // The floating shape anchored in the character range, drawn into CurrentNode: placed on its
  // page when it is absolutely placed and Absolute is set, else floated or placed in the line.
  void RenderFloatingShape(int32_t CpFirst, int32_t CpLast, bool Absolute);
  // The inline picture whose PICF starts at Offset of Stream (the "Data" stream), drawn into
  // CurrentNode at its scaled and cropped size.
  void ReadInlinePicture(int64_t Offset, rtl::TStream& Stream);
  // A picture element of Width x Height pixels in CurrentNode, cut by Crop (pixels on each side);
  // metafiles become inline SVG, other pictures data URLs or, with Name, lazy image sources.
  void AddPicture(const TBytes& Bytes, const String& PicType, int32_t Width, int32_t Height, const String& Name,
                  const TRect& Crop);
  // A new shape loaded from the stream's position up to EndPos; the caller files it in a list.
  std::unique_ptr<TOfficeArtShape> LoadShape(rtl::TStream& Stream, int64_t EndPos);
  // Renders the non-empty header and footer stories of each section into page blocks.
  void ReadHeadersFooters();
  // Header and footer blocks from PlcfHdd bytes.
  void ReadHeaderFooterTable(TWordBytes Plc);
  // Converts the paragraphs covering the character range (counted from 1) into CurrentNode.
  void ConvertCpRange(int32_t CpFirst, int32_t CpLast);
  // Applies the character properties of List, in order, to Css.
  void CharacterCSS(const TWordPropertyList& List, TCSSStyleSet& Css);
  // CSS text of List's paragraph properties; in cell mode indents and spacing become padding.
  String ParagraphCSS(const TWordPropertyList& List, bool CellMode);
  // CSS text positioning a framed paragraph on its page (or in the footer).
  String FrameCSS(const TWordPropertyList& List);
  // The table step of one paragraph: may open or close table structure and move CurrentNode.
  void TableStep(TWordWalkState& Walk, const TWordPara& Para, const String& Text, bool EndsCell) {
    OpenTableLevels(Walk, Para.Style->Properties, EndsCell);
  }
  void OpenTableLevels(TWordWalkState& Walk, const TWordPropertyList& Props, bool EndsCell);
  // The row end: applies the row's properties to its cells and closes the row.
  void CloseRow(TWordWalkState& Walk, const TWordPropertyList& Props) { CloseTableRow(Walk, Props); }
  void CloseTableRow(TWordWalkState& Walk, const TWordPropertyList& Props);
  // The table depth a paragraph's properties give.
  int32_t ParagraphTableDepth(const TWordPropertyList& Props) const;
  // Lays out the tables from CurrentNode up to Top that the walk leaves open.
  void FinishTables(THtmlNode* Top);

  // ---- Table cells ----
  void ApplyTableDefinition(const TWordProperty& P);
  void ApplyTableBorders(const TWordProperty& P);
  void ApplyCellBorderColors(const TWordProperty& P, const String& Side);
  void ApplyCellShading80(const TWordProperty& P);
  void ApplyCellShading(const TWordProperty& P);
  // The layout pass over a finished table: column grid, spans and col elements.
  void LayoutTable(THtmlNode* Table);
  // The list step of a paragraph whose div the walk has just created: may turn it into a list
  // item and move it into a list.
  void ListStep(const TWordPara& Para, const String& Text) { StartListItem(*Para.Style); }
  void StartListItem(const TWordParaStyle& Style);
  // Moves CurrentNode out of the open lists, behind the outermost, and closes them all.
  void LeaveLists();

  // ---- Lists ----
  void ReadLists();
  // The list formats with their levels from PlfLst bytes, the overrides from PlfLfo bytes.
  void ReadListTables(TWordBytes Lst, TWordBytes Lfo);
  // The level definition of level Level of override Ilfo (1-based); null when none.
  const TLVLF* ListLevelOf(int32_t Ilfo, int32_t Level) const;
  // The marker rules drawing each level's number text.
  String ListMarkerCSS() const;
  std::vector<TWordListFormat> ListFormats;
  std::vector<TLVLF> ListLevels;
  std::vector<int32_t> ListLevelStart;  // per list format: the index of its first level
  std::vector<TWordListOverrideData> ListOverrides;
  std::vector<TWordListStackItem> ListStack;
  // The control character Ch at file position Fc of the run under RunIndex (fields, breaks,
  // pictures, footnote marks); a character nothing handles vanishes from the output.
  virtual void HandleSpecialChar(uint8_t Ch, int32_t Fc, int32_t RunIndex);

  // ---- Fields, in the order the document holds them ----
  std::vector<TWordFieldEntry> FieldStack;
  // Field begins past the nesting bound, not on FieldStack; their separators and ends do nothing.
  int32_t IgnoredFieldBegins = 0;
  THtmlNode* CurrentNode = nullptr;
  std::unique_ptr<THtmlNode> Root;
  std::unique_ptr<rtl::TStream> FDataStream;
  std::unique_ptr<rtl::TBytesStream> TableStream;
  std::unique_ptr<TStyleIndexer> StyleIndexer;
  String DocumentCSS;
  THtHeaderFooterList Headers, Footers;
  // Every paragraph and character run style; exists from the start, so that character bins
  // have their owner also in files without paragraph bins.
  std::unique_ptr<THtObjectList> ParaStyles;
  bool InFooter = false;
  int32_t SectionIndex = 0;
  TFIB Fib;
  TFIB95 Fib95;
  TWordStyleSheet StyleSheet;
  int32_t DefaultFont = 0, DefaultFontFarEast = 0;
  TWordText Text;
  std::vector<TWordPara> Paras, CharRuns;
  std::vector<TWordFont> Fonts;
  std::vector<TWordFootnote> Footnotes;
  std::vector<TWordTextBox> TextBoxes;
  std::vector<TWordFloatPic> FloatPics;
  // The first text box of each anchor position, built for TextBoxes of TextBoxAnchorCount entries.
  mutable std::unordered_map<int32_t, int32_t> TextBoxAnchors;
  mutable size_t TextBoxAnchorCount = 0;
  std::vector<TWordPicture> Pictures;
  // One per entry of the blip store, in file order.
  std::vector<std::unique_ptr<TOfficeArtPicture>> BlipPictures;
  // The top-level shapes of every drawing, in file order; groups own their children.
  std::unique_ptr<TOfficeArtShapes> Shapes = std::make_unique<TOfficeArtShapes>();
  int32_t CodePage = 1252;
  struct {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  } Margins;
  std::vector<TWordSection> Sections;
  String Title;
  // The "WordDocument" stream.
  std::unique_ptr<rtl::TBytesStream> MainStream;

 private:
  bool IsWord95() const { return Fib.Base.IsWord95(); }
  void ReadBins(int64_t Fc, int64_t Lcb, bool Paragraphs);
  // CharacterCSS with the style lists being applied, outermost first.
  void CharacterCSSOf(const TWordPropertyList& List, TCSSStyleSet& Css, std::vector<const TWordPropertyList*>& Chain);
  void AddRunText(const String& S, TCSSStyleSet& RunCss);
  void FindTitle();
};

}  // namespace qv
