// Walks the token stream of one RTF document: keeps the formatting state of every open group on
// a stack, dispatches control words through one process-wide command table, gathers text into
// runs and runs into paragraphs, and hands each paragraph to the current destination.
// Groups nest at most kRTFMaxDepth deep: a deeper group is skipped whole with its text.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_style_set.h"
#include "formats/word/rtf_tokenizer.h"
#include "rtl/strings.h"

namespace qv {

class TRTFDestination;
class TRTFDocument;
class TRTFProcessor;

inline constexpr int32_t kRTFMaxDepth = 1024;

struct TRTFBorder {
  int32_t Side = 0;  // 0 top, 1 right, 2 bottom, 3 left
  int32_t Widths[4] = {};
  uint32_t Colors[4] = {};  // ARGB, 0 = not set
};

struct TRTFState {
  TRTFDestination* Destination = nullptr;
  TCSSStyleSet ParaStyle;
  TCSSStyleSet CharStyle;
  int32_t CodePage = 0;
  bool PardStarted = false;
  TRTFBorder Border;
  bool InTable = false, CellEnd = false, RowEnd = false, LastRow = false;
  int32_t ListOverride = 0;
  int32_t ListLevel = 0;
  int32_t SkipCount = 1;
  // The code page of the group's font (0: none); a group's end gives the enclosing font back.
  int32_t FontCodePage = 0;
  // A copy of every field but the border, PardStarted and LastRow (which start cleared).
  std::unique_ptr<TRTFState> Copy() const;
};

struct TRTFFont {
  String Name;
  int32_t CodePage = 0;
};

struct TRTFListLevel {
  int32_t StartAt = 0, Format = 0, Justification = 0, Follow = 0, Picture = 0;
};

struct TRTFListStyle {
  int64_t ListId = 0, TemplateId = 0;
  bool Simple = false;
  int64_t StyleId = 0;
  std::vector<TRTFListLevel> Levels;
  // The level min(N, number of levels - 1); none for a list without levels.
  const TRTFListLevel* Level(int32_t N) const;
};

struct TRTFListOverride {
  int32_t Number = 0;
  TRTFListStyle* List = nullptr;
};

// List levels run from 0 to this; a deeper \ilvl counts as the deepest.
inline constexpr int32_t kRTFMaxListLevel = 8;

// The code page of a font character set, 0 when not listed.
int32_t CharsetToCodePage(int32_t Charset);
// The code page of a language identifier, 0 when not listed.
int32_t LangToCodePage(int32_t Lang);

// One cell definition of a table row.
struct TRTFCellProp {
  int32_t WidthType = 0;  // 2: fiftieths of a percent, 3: twips
  double Right = 0;       // the cell's right boundary in pixels
  double Width = 0;       // as written
  bool Merged = false;    // continues the cell above
  TRTFBorder Border;
  TCSSStyleSet Style;     // the cell's shading
};

// A row takes at most this many cell definitions; further cell words are ignored.
inline constexpr int32_t kRTFMaxRowCells = 1000;

// The rows of one table laid on one grid of column boundaries.
struct TOfficeTableCell {
  double Right = 0, Width = 0, ComputedWidth = 0;
  int32_t WidthType = 0, ColSpan = 1, RowSpan = 1;
  bool Merged = false;
  TRTFBorder Border;
  TCSSStyleSet Style;
};

struct TOfficeTableRow {
  std::vector<TOfficeTableCell> Cells;
};

class TOfficeTable {
 public:
  std::vector<double> Cols;  // ascending boundaries in pixels
  std::vector<TOfficeTableRow> Rows;

  // Adds a boundary unless one lies within 2 pixels.
  void AddColPos(double X);
  TOfficeTableRow& AddRow() { return Rows.emplace_back(); }
  void CreateColumns();
  // The cell of Row that starts at column Col, else the row's last cell; none for a row
  // without cells.
  const TOfficeTableCell* CellAt(int32_t Col, int32_t Row) const;
  void GetColIndex(double X, double W, int32_t& Start, int32_t& Span) const;

 private:
  std::vector<std::vector<int32_t>> Starts;  // per row, the column where each cell starts
};

struct TRTFPara {
  std::unique_ptr<TRTFState> State;  // none until the paragraph closes
  String HTML;                       // plain text in text-only mode
  bool Raw = false;                  // written unchanged, without a paragraph element
  TRTFListOverride* List = nullptr;
  int32_t ListStart = -1;
  int32_t PnFormat = -1;
  int32_t CloseLists = 0;
  bool HasSublist = false;
  bool LastRow = false;
  // A row marker carries the definition of its table row.
  bool RowMarker = false;
  std::vector<TRTFCellProp> Cells;
  String RowAlign;
  bool Untrusted = false;  // markup taken from the file: confined when written
};

using TRTFParaList = std::vector<std::unique_ptr<TRTFPara>>;

// Where text and paragraphs go: the body, or a group that collects its own paragraphs.
class TRTFDestination {
 public:
  virtual ~TRTFDestination() = default;
  virtual void AddText(TRTFProcessor& P, StringView Text);
  virtual void AddHTML(TRTFProcessor& P, StringView HTML);
  // Takes the paragraph (also when adding it fails) and answers where it now lives.
  virtual TRTFPara* AddPara(std::unique_ptr<TRTFPara> Para) { return Paras.emplace_back(std::move(Para)).get(); }
  // Closes a hyperlink when its field group ends.
  virtual void EndGroup(TRTFProcessor& P);
  TRTFParaList Paras;
  String Name;  // header and footer destinations: header0, footer1, ...
};

// Gathers the text of a field instruction.
class TRTFPlainDestination : public TRTFDestination {
 public:
  void AddText(TRTFProcessor& P, StringView S) override { Text += S; }
  void AddHTML(TRTFProcessor& P, StringView S) override { Text += S; }
  String Text;
};

// RTF-encapsulated HTML: the group's text is markup, kept in raw paragraphs of the body.
class TRTFHTMLDestination : public TRTFDestination {
 public:
  explicit TRTFHTMLDestination(TRTFDestination& AMain) : Main(AMain) {}
  void AddText(TRTFProcessor& P, StringView S) override;
  TRTFPara* AddPara(std::unique_ptr<TRTFPara> Para) override;
  TRTFDestination& Main;
};

// Collects the text of the document information groups.
class TRTFInfoDestination : public TRTFDestination {
 public:
  void AddText(TRTFProcessor& P, StringView S) override { Text += S; }
  void EndGroup(TRTFProcessor& P) override;
  String Text;
};

// Collects the text of a text box; its end writes the box into the body.
class TRTFShapeDestination : public TRTFDestination {
 public:
  void EndGroup(TRTFProcessor& P) override;
};

// Swallows what should not be shown.
class TRTFNoneDestination : public TRTFDestination {
 public:
  void AddText(TRTFProcessor&, StringView) override {}
  void AddHTML(TRTFProcessor&, StringView) override {}
};

// The picture being read.
struct TRTFPicture {
  TBytes Data;
  int64_t GoalWidth = 0, GoalHeight = 0, Width = 0, Height = 0;  // twips
  int64_t ScaleX = 0, ScaleY = 0;                                 // percent
  String Extension;
  bool BehindDocument = false;
  int64_t Left = -1, Top = -1, Right = -1, Bottom = -1;  // twips, -1 when not given
};

// Fields nest at most this deep; deeper instructions are skipped.
inline constexpr int32_t kRTFMaxFieldDepth = 32;

class TRTFProcessor {
 public:
  using TCommandProc = void (TRTFProcessor::*)();

  // The bytes stay the caller's. Document may be null (then HTML mode with no page margins).
  TRTFProcessor(const uint8_t* Data, size_t Size, TRTFDocument* ADocument, bool ATextOnly);
  ~TRTFProcessor();

  void Start();
  void Run();
  void PushState();
  void PopState();
  void PushDestinationName();
  void PopDestinationName();
  void SkipGroup();
  void FlushRun();
  // Paragraphs about to be freed (a text box's, a field instruction's): nothing points to them
  // afterwards.
  void ForgetParas(const TRTFParaList& Paras);
  TRTFPara& CurrentPara();
  void NewPara();
  void ClosePara();
  void SetCharStyle(StringView Name, StringView Value);
  void SetCodePage(int32_t CodePage);
  int32_t CurrentCodePage() const { return State->CodePage; }

  // The HTML (or, text-only, the text) of the main destination's paragraphs.
  String WriteHTML();
  String WriteText();
  String DocumentCSS() const;

  TRTFTokenizer Tokenizer;
  TRTFDocument* Document;
  bool TextOnly;
  std::unique_ptr<TRTFState> State;
  std::vector<std::unique_ptr<TRTFState>> Stack;
  TRTFDestination MainDestination;
  TRTFHTMLDestination HTMLDestination{MainDestination};
  TRTFInfoDestination InfoDestination;
  TRTFShapeDestination ShapeDestination;
  TRTFNoneDestination NoneDestination;
  TCSSStyleSet ShapeStyle;  // the properties of the current shape
  std::vector<TRTFPara*> ShapeAnchors;  // the paragraphs open where text boxes began
  TRTFPara* ResumePara = nullptr;        // the one to open again when the box's group ends
  bool ResumePending = false;
  TRTFDestination* Destination = nullptr;
  String RunText;
  TRTFPara* OpenPara = nullptr;
  // The last span written: its paragraph (while open), where it ends and its style attribute.
  TRTFPara* SpanPara = nullptr;
  size_t SpanEnd = 0;
  String SpanStyle;
  bool PardFlag = false;
  int32_t PnFormat = -1;
  int32_t DefaultCodePage = 0;
  int32_t DefaultFont = -1;
  String SavedVerticalAlign, SavedFontSize;
  bool BorderDivOpen = false;
  std::vector<std::unique_ptr<TRTFDestination>> HeaderFooters;
  std::unique_ptr<TRTFDestination> FirstHeader, FirstFooter;
  TRTFPara* SectionMarker = nullptr;
  TRTFDestination* SectionHeader = nullptr;
  TRTFDestination* SectionFooter = nullptr;
  bool InHyperlink = false;
  bool PageFieldPending = false;
  int32_t FieldDepth = 0;
  String DestinationName;
  std::vector<String> DestinationNames;
  int32_t NameCount = 0;

  // The header tables.
  std::unordered_map<int32_t, TRTFFont> Fonts;
  std::vector<uint32_t> Colors;
  std::unordered_map<int64_t, std::unique_ptr<TRTFListStyle>> Lists;
  std::unordered_map<int32_t, std::unique_ptr<TRTFListOverride>> ListOverrides;
  std::unordered_map<String, std::unique_ptr<TRTFState>> Styles;
  String Background;  // the page colour, for the document style sheet

  // Table rows.
  TRTFPara* CurrentRow = nullptr;
  bool RowDefinition = false;
  int32_t CellIndex = 0;

  // Links the numbered paragraphs of the body into lists (before WriteHTML).
  void AssignLists();

 private:
  void ParaListToHTML(const TRTFParaList& Paras, String& Out);
  // Writes the table that starts at paragraph Index; Index moves past it.
  // Pictures and shapes.
  void DoPicture();
  void ReadPictureGroup(TRTFPicture& Pic, bool Background);
  void ReadPicture(TRTFPicture& Pic);
  void ReadShapeInstructions(TRTFPicture& Pic);
  void ReadShapeProperty(TRTFPicture& Pic);
  String ReadShapeValue(TRTFPicture& Pic);
  void StepIntoGroup();
  void DoShapeInstructions();
  void DoShapePosition();
  void DoShapeProperty();
  void DoBackground();
  String PictureMarkup(TRTFPicture& Pic);
  friend class TRTFShapeDestination;
  void TableToHTML(const TRTFParaList& Paras, size_t& Index, String& Out);
  TRTFCellProp* CellDefinition();
  void EnsureRow();
  void DoInTable();
  void DoRowDefaults();
  void DoCellX();
  void DoCellWidth();
  void DoCellWidthType();
  void DoCellMerge();
  void DoRowAlign();
  void DoCellShading();
  void DoCellPattern();
  void DoCell();
  void DoRow();
  void DoLastRow();
  bool OnFlag() const { return Tokenizer.Param != 0; }
  int32_t Param32() const { return int32_t(Tokenizer.Param); }
  // Command handlers.
  void DoPard();
  void DoPar();
  void DoPlain();
  void DoSkipWholeGroup();
  void DoUc();
  void DoBold();
  void DoItalic();
  void DoCaps();
  void DoEmboss();
  void DoStrike();
  void DoUnderline();
  void DoUlNone();
  void DoFontSize();
  void DoLtrch();
  void DoRtlch();
  void DoSubSuper();
  void DoNoSuperSub();
  void DoDownUp();
  void DoNothing();
  void DoAlign();
  void DoFirstIndent();
  void DoLeftIndent();
  void DoSpaceBefore();
  void DoSpaceAfter();
  void DoLineSpacing();
  void DoPageBreak();
  void DoTabStop();
  void DoListOverride();
  void DoListLevel();
  void DoPnLevelBullet();
  void DoPn();
  void DoFldinst();
  void DoHtmltag();
  void DoFldrslt();
  void DoHeaderFooter();
  void ApplyField(const String& Instruction);
  void DoSpecialChar();
  void DoTab();
  void DoLine();
  void DoObjectPlaceholder();
  void DoBorderSide();
  void DoBorderWidth1();
  void DoBorderWidth2();
  void DoBorderNone();
  void DoBorderWidth();
  void DoAnsiCodePage();
  void DoDefaultFont();
  void DoMargin();
  void DoInfo();
  // Header tables.
  void EndHeaderGroup();
  void SkipToTableEntries();
  void ReadTableEntries(void (TRTFProcessor::*Entry)());
  void SkipRest();
  void DoFontTable();
  void ReadFontEntry(bool Grouped);
  void DoColorTable();
  void DoListTable();
  void ReadListEntry();
  void ReadListLevel(TRTFListStyle& List);
  void DoListOverrideTable();
  void ReadListOverride();
  void DoStyleSheet();
  void ReadStyleEntry();
  void DoFont();
  void DoColor();
  void DoHighlight();
  void DoParaShading();
  void DoBorderColor();
  void DoLang();
  void DoStyle();
  // The border declarations of the sides wider than 0 (solid, the side's colour or black).
  static void BorderCSS(const TRTFBorder& Border, TCSSStyleSet& Set);
  // #RRGGBB of colour table entry N, empty when N is outside the table.
  String ColorCSS(int64_t N) const;
  static bool IsStyleWord(const String& Name);
  static const std::vector<std::pair<String, TCommandProc>>& CommandList();
  static TCommandProc FindCommand(const String& Name);
};

}  // namespace qv
