// The output of one rendered page: the content-stream interpreter hands it text runs, paths,
// images and clips as records, and it writes them as the inside of the page's svg element in
// two layers, first every graphic (with the defs block of the page's clip paths and
// gradients), then every text run, so that text stays on top and selectable. A text run that an
// opaque picture drawn after it covers stays among the graphics, under that picture.
//
// Paths with equal paint attributes that follow each other become one path element, each
// distinct clip path is defined once and referenced by groups, a group closed and reopened at
// once is reused, and a single clipped path carries its clip itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/matrix.h"
#include "canvas/path.h"
#include "foundation/fast_string.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class TPDFDocument;
class TPDFPage;
class TPDFFont;
class TPDFObject;
class TPDFDictionary;

enum TPDFRecKind : uint8_t { prkText, prkPath, prkImage, prkClipPush, prkClipPop };

struct TPDFRec {
  TPDFRecKind Kind = prkText;
  TRectF Bounds;  // a text run's box in page pixels
  String Opening;
  String Closing;
  String Content;
  String ContentEnd;  // written after Content in the graphics layer only
  String Href;        // link target of a text record
  int32_t ClipId = 0;
  bool Hidden = false;  // a text run an opaque picture drawn after it covers: written among the graphics
};

class TPDFClip {
 public:
  String PathData;
  int32_t Number = 0;
  bool EvenOdd = false;
};

class TPDFOutput {
 public:
  TPDFOutput(TPDFDocument* ADocument, TPDFPage* APage);
  TPDFOutput(const TPDFOutput&) = delete;
  TPDFOutput& operator=(const TPDFOutput&) = delete;

  TPDFRec& AddRecord(TPDFRecKind Kind);
  TPDFRec* LastRecord() { return Records.empty() ? nullptr : &Records.back(); }
  // Writes the open text run as one text record.
  void FlushText();
  // Appends a character to the open run with the shift to the next one; a full run is written
  // and a new one starts at the pen position.
  void AddRunChar(Char C, float Offset);
  // Makes the path (in page pixels) the current clip. EvenOdd chooses the clip rule.
  void SetClip(const THtCustomPath& Path, bool EvenOdd = false);
  // Opens the pending clip as a group.
  void CommitClip();
  // Appends a path record, or extends the last one when its opening is the same. The path is
  // transformed by Matrix when one is given.
  void AddPath(const String& Opening, THtCustomPath& Path, const THtMatrixData* Matrix);
  // Closes one open clip group (the restore-state operator).
  void PopClip();
  int32_t NextId();
  // Writes the defs block and the records into the two layers.
  void WriteRecords();
  // Annotations (pdf_annotations.cpp): links around the text runs they cover, free text and
  // form fields as text records, for the page's Annots and the page matrix M.
  void AddAnnotations(TPDFObject* Annots, const THtMatrixData& M);
  // An opaque picture drawn over Cover (page pixels, the clip taken into account by the caller):
  // the text runs drawn before it whose boxes lie inside it are written in the graphics layer
  // where they were drawn, under the picture that hides them, instead of in the text layer
  // above every graphic. Bounded per page.
  void HideTextUnder(const TRectF& Cover);
  // The cover of an opaque picture over R under the current clip; false when the clip is not
  // one rectangle known here.
  bool VisibleCover(const TRectF& R, TRectF& Cover) const;
  // Sets Href on every text run whose box overlaps R (strictly); a later link wins.
  void LinkRecords(const TRectF& R, const String& Href);
  // A text string's bytes as text: by its byte order mark (UTF-8, UTF-16 LE or BE), else
  // PDFDocEncoding; NUL characters become blanks.
  static String DecodeTextString(const TBytes& Bytes);
  // The CSS of a default-appearance string: its font size (in CSS pixels) and fill colour.
  String AppearanceCSS(const TBytes& DA);

  static constexpr int32_t MaxRunLength = 8192;

  TFastString GraphicsLayer{65536};
  TFastString TextLayer{65536};
  TFastString RunBuilder{1024};
  TPDFDocument* Document;
  TPDFPage* Page;
  int32_t ClipDepth = 0;
  // The distinct clip paths by their rule and path data; ClipOrder keeps them in the order
  // they came.
  std::unordered_map<String, std::unique_ptr<TPDFClip>> Clips;
  std::vector<TPDFClip*> ClipOrder;
  String PendingClip;
  bool PendingEvenOdd = false;
  String Definitions;
  bool ClipIsRect = false;
  TRectF ClipRect;
  // The clip depth at which ClipRect became the clip (-1: the last clip set is no rectangle).
  int32_t ClipRectDepth = -1;
  // Text boxes compared with pictures' covers so far, and the bound of a page.
  int64_t CoverChecks = 0;
  static constexpr int64_t MaxCoverChecks = int64_t(1) << 22;
  bool CullText = false;
  TRectF CullRect;

  std::vector<Char> RunChars;
  int32_t RunLength = 0;
  float RunOffsets[MaxRunLength] = {};
  float RunShift = 0;
  float RunFontSize = 0;
  String RunClass;
  TPDFFont* RunFont = nullptr;
  bool RunTransformed = false;
  THtMatrixData RunMatrix;
  float RunEndX = 0, RunEndY = 0;
  // How far the pen has moved from the run's origin, in unscaled text-space units.
  float RunAdvance = 0;
  // Text-only mode: a blank goes before the next run's text; a line break ended in a hyphen
  // after a letter, which the next run's text joins.
  bool SpaceBefore = false;
  bool PendingJoin = false;
  // Type 3 glyph procedures run for the page; past the bound further glyphs are not drawn.
  int64_t GlyphProcedures = 0;
  static constexpr int64_t MaxGlyphProcedures = 65536;
  // Forms and pattern cells run for the page; past the bound further ones are not drawn.
  int64_t NestedRuns = 0;
  static constexpr int64_t MaxNestedRuns = 65536;
  // The last two characters written to the plain text, the last in [1].
  Char PlainTail[2] = {0, 0};
  void AddPlainChar(Char C) {
    TextLayer.AddChar(C);
    PlainTail[0] = PlainTail[1];
    PlainTail[1] = C;
  }
  std::vector<TPDFRec> Records;

 private:
  void AddLink(TPDFDictionary& Annot, const TRectF& R);
  void AddFreeText(TPDFDictionary& Annot, const TRectF& R);
  void AddWidget(TPDFDictionary& Annot, const TRectF& R, const THtMatrixData& M);
  String RunAppearance(const TBytes& DA);
  std::unordered_map<std::string, String> FAppearances;
  // The text records with a box, by their top edge, and the tallest box; made on the first link.
  std::vector<int64_t> FLinkOrder;
  float FLinkHeight = 0;
  bool FLinkOrderMade = false;
  // The index of the last record that is not text, or -1.
  int64_t FLastGraphic = -1;
};

// Page pixels and content-stream numbers farther out than this are taken as this: far beyond
// any page, yet small enough that products of a few of them stay finite in single precision.
constexpr double MaxPageNumber = 1.0e7;
// V finite and within MaxPageNumber (NaN as 0).
double ClampToPage(double V);
// Path data with every coordinate finite and within the page's reach.
void ClampPathPoints(THtCustomPath& Path);

}  // namespace qv
