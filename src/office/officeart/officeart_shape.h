// The binary drawing layer of Word, Excel and PowerPoint files: the record header, one shape of
// a shape container with its property tables, anchors and group links, the PowerPoint client
// text it carries, and the shape as absolutely placed HTML with its geometry as inline SVG.
// The readers walk the drawing containers themselves; for each shape container they create a
// TOfficeArtShape, let LoadfromStream read the records inside, link it to its group and add it to
// a TOfficeArtShapes list. Everything a shape needs from its document (fonts, colours, texts,
// pictures) comes through the look-ups of TOfficeObject.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/css_style_set.h"
#include "foundation/object_list.h"
#include "office/office_document.h"
#include "rtl/geometry.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

using rtl::TRect;
using rtl::TRectF;
using rtl::TStream;
using rtl::soBeginning;
using rtl::soCurrent;

// The 8-byte header in front of every record: recVer (low 4 bits of the first word),
// recInstance (its high 12 bits), recType, and recLen, the bytes of data after the header.
struct TOfficeArtRecordHeader {
  uint8_t recVer = 0;
  uint16_t recInstance = 0;
  uint16_t recType = 0;
  uint32_t recLen = 0;
};

// Reads one header at the stream's position; false (and a zeroed header) when fewer than 8
// bytes are left, which ends every record loop.
bool ReadOfficeArtRecordHeader(TStream& Stream, TOfficeArtRecordHeader& Header);

// The shape id and the shape flags of a shape record.
struct TOfficeArtFSP {
  uint32_t spid = 0;
  uint32_t flags = 0;
};

// One property of a property table: the 14-bit id (the blip and complex bits cleared after
// loading), the op value and the complex data (empty for simple properties).
struct TOfficeArtProperty {
  uint16_t Id = 0;
  int32_t Value = 0;
  TBytes Complex;
};
using POfficeArtProperty = const TOfficeArtProperty*;
// Every table of a shape in file order: primary, then secondary and tertiary.
using TOfficeArtProperties = std::vector<TOfficeArtProperty>;

// Appends the table of the record whose header was just read. Only entries and complex data
// that lie inside the record (and the stream) are read; the stream is left at the record end.
void ReadOfficeArtProperties(TOfficeArtProperties& Props, TStream& Stream, const TOfficeArtRecordHeader& Header);
// The last entry with Id, so that a later table overrides an earlier one; null when absent.
POfficeArtProperty OfficeArtPropertybyId(const TOfficeArtProperties& Props, uint16_t Id);

// A signed 16.16 fixed-point value.
double FixedtoFloat(int32_t Value);
// Master units (576 an inch) to pixels (96 an inch), halves to even.
int32_t MasterUnitstoPixels(int32_t Value);
bool ShapeIsGroup(const TOfficeArtFSP& FSP);
bool ShapeFlipH(const TOfficeArtFSP& FSP);
bool ShapeFlipV(const TOfficeArtFSP& FSP);

// The text types of a PowerPoint text box.
enum TPPTXTextType : uint8_t {
  Tx_TYPE_TITLE,
  Tx_TYPE_BODY,
  Tx_TYPE_NOTES,
  Tx_None,
  Tx_TYPE_OTHER,
  Tx_TYPE_CENTERBODY,
  Tx_TYPE_CENTERTITLE,
  Tx_TYPE_HALFBODY,
  Tx_TYPE_QUARTERBODY
};

class TOfficeArtShapes;

class TOfficeArtShape : public TObject {
 public:
  // Groups deeper than this are not drawn, and their boxes are not mapped further.
  static constexpr int32_t MaxGroupDepth = 64;

  TOfficeArtShape(TOfficeObject* Owner, bool DefaultLine);
  ~TOfficeArtShape() override;
  TOfficeArtShape(const TOfficeArtShape&) = delete;
  TOfficeArtShape& operator=(const TOfficeArtShape&) = delete;

  // Reads the records of one shape container, from the stream's position to EndPos. A header
  // that cannot be read whole ends the container, so an EndPos beyond the data does too.
  void LoadfromStream(TStream& Stream, int64_t EndPos);

  // ---- client text ----
  void ReadClientTextbox(TStream& Stream, uint32_t Length);
  void ReadClientData(TStream& Stream, uint32_t Length);
  // The owner's text of that index, when it is not empty; runs are taken only where the shape
  // has none yet.
  void LoadTextbyIndex(int32_t Index);
  void ReadParagraphRuns(TStream& Stream, int64_t EndPos, int32_t TextLength);
  void ReadCharacterRuns(TStream& Stream, int64_t EndPos, int32_t TextLength);
  void AddParagraphRun(int32_t Start, int32_t Count, const TCSSStyleSet& Style, const String& Bullet,
                       int16_t IndentLevel);
  void AddCharacterRun(int32_t Start, int32_t Count, const TCSSStyleSet& Style, uint32_t Color, int32_t FontIndex);
  // HasBullet, when given, receives whether the exception turns the bullet on (1) or off (0),
  // or -1 when it does not say.
  void ReadParagraphException(TStream& Stream, String& Bullet, TCSSStyleSet& Style, int8_t* HasBullet = nullptr);
  void ReadCharacterException(TStream& Stream, uint32_t& Color, int32_t& FontIndex, TCSSStyleSet& Style);
  // The (count, indent level) pairs of a master text record up to EndPos.
  void ReadMasterTextProps(TStream& Stream, int64_t EndPos);

  // ---- rendering ----
  // The shape as HTML: an absolutely placed div with its fill, outline, shadow, transform,
  // pictures, geometry, text and children; empty when nothing of it is visible. Document serves
  // colours, pictures and embedded objects; ImageCounter numbers the picture patterns and
  // gradients the shape defines; Place, when given, becomes the anchor of a shape without one.
  String AsHTML(TOfficeObject* Document, int32_t& ImageCounter, const String& ExtraStyle, const TRect* Place);

  POfficeArtProperty Property(uint16_t Id) const { return OfficeArtPropertybyId(FProperties, Id); }

  TOfficeArtFSP FFSP;
  int32_t FShapeType = 0;
  TOfficeArtProperties FProperties;
  TRect FAnchor;
  TRect FGroupRect;
  TRect FChildAnchor;
  uint8_t FTextType = 0;
  String FText;
  TOfficeTextRuns FParagraphRuns;
  TOfficeTextRuns FCharacterRuns;
  // The shape's own paragraph and character styles, which shapes that take it as their master
  // shape inherit.
  TCSSStyleSet FParagraphStyle;
  TCSSStyleSet FCharacterStyle;
  TOfficeArtShape* FMasterShape = nullptr;
  std::unique_ptr<TOfficeArtShapes> FChildren;
  TOfficeArtShape* FParent = nullptr;
  TOfficeObject* FOwner = nullptr;
  bool FDefaultLine = false;
  std::vector<std::pair<int32_t, int32_t>> FMasterTextProps;
  int32_t FExObjRef = 0;

 private:
  String AsHTMLAtDepth(TOfficeObject* Document, int32_t& ImageCounter, const String& ExtraStyle, const TRect* Place,
                       int32_t Depth);
  // The paragraphs of the text inside the box, with the text insets (Part of AsHTML).
  void WriteText(String& Out, const TRect& Insets);
};

// An owning list of shapes. ShapebyId answers the first top-level shape with the id, else the
// first child of a top-level group with it; it goes through an index that is rebuilt after any
// list of shapes has changed, so that looking up every shape of a large drawing stays linear.
class TOfficeArtShapes : public THtObjectList {
 public:
  TOfficeArtShapes() : THtObjectList(true) {}
  TOfficeArtShape* GetItem(int32_t Index) const { return static_cast<TOfficeArtShape*>(Get(Index)); }
  TOfficeArtShape* ShapebyId(int32_t Id);

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  void BuildIndex();
  uint64_t FIndexGeneration = 0;
  std::unordered_map<uint32_t, TOfficeArtShape*> FTopIndex, FChildIndex;
};

// ---- client text routines ----
// Count bytes as Count / 2 UTF-16 code units (an odd last byte is consumed and dropped); only
// the bytes the stream holds are read.
String ReadStreamWideString(TStream& Stream, int32_t Count);
// Consumes one text ruler record of Length bytes.
void SkipTextRuler(TStream& Stream, uint32_t Length);
// An opaque colour stored red, green, blue from the low byte, as "#rrggbb".
String ColorReftoString(uint32_t Color);
// The outline level of the master text entries at a 1-based position, 0 when none covers it.
int32_t IndentLevelAt(const TOfficeArtShape* Shape, int32_t Position);
// The inline style text of a character run, with its colour and font from the owner.
String CharacterRunCSS(const TOfficeTextRun& Run, TOfficeObject* Owner);
// A piece of shape text as HTML: escaped, vertical tabs and carriage returns as line breaks,
// and a text of blanks only keeps its first blank as a no-break space.
String ShapeTexttoHTML(const String& Text);
// The text margins (left, top, right, bottom) in pixels.
TRect TextInsets(const TOfficeArtShape* Shape, const TRect& AnchorRect, const TRect& GeoRect);
// True when a paragraph bullet is the list marker "li" (in any span wrappers), not a character.
bool BulletIsListItem(const String& Bullet);

// ---- renderer routines ----
// An OfficeArt colour value resolved for a shape: system indexes name other colour properties
// of the shape (resolved one level deep), scheme indexes go to the document.
uint32_t OfficeArtColor(const TOfficeArtShape* Shape, uint32_t Value, TOfficeObject* Document);
uint32_t PropertyColor(const TOfficeArtShape* Shape, TOfficeObject* Document, uint16_t Id, uint16_t FallbackId);
// The shape's box: its anchor, or its child anchor mapped through its groups.
TRectF ShapeBounds(const TOfficeArtShape* Shape);
// ShapeBounds rounded to whole pixels, each edge kept within 2^29 pixels of the origin so that
// widths, heights and the placement of a quarter turn stay exact 32-bit values.
TRect RoundedShapeBounds(const TOfficeArtShape* Shape);
// The CSS gradient of a fillShadeColors property; empty when its array does not fit.
String FillShadeGradient(const TOfficeArtShape* Shape, POfficeArtProperty Property);
bool ShapeNoWrap(const TOfficeArtShape* Shape);
bool GeometryLineOK(uint32_t Value);
bool FillEnabled(uint32_t Value);
bool FillUseRect(uint32_t Value);

// ---- geometry ----
// The preset shape name of a shape type, empty for types drawn otherwise or not at all.
String PresetShapeName(int32_t ShapeType);
// The preset drawn as an svg element over the shape's box; Box becomes the preset's text
// rectangle relative to the shape. Fill and Line are colour texts, or for Fill an SVG gradient
// definition (an element with an id); DashKind 0 solid, 1 dashed, 2 dotted.
String PresetShapeSVG(TOfficeArtShape* Shape, const String& Name, const String& Fill, const String& Line, TRect& Box,
                      uint8_t DashKind, int32_t& ImageCounter);
// The shape's own vertices and segments as an svg path scaled from GeoRect onto Box. Fill is a
// colour, a data URL or, with PictureLink, the document's link to a picture (either drawn as a
// pattern of PictureWidth x PictureHeight), or a gradient definition; ImageCounter numbers the
// pattern.
String CustomGeometrySVG(TOfficeArtShape* Shape, const TBytes& Vertices, const TRect& Box, const TRect& GeoRect,
                         const String& Fill, const String& Line, int32_t PictureWidth, int32_t PictureHeight,
                         int32_t& ImageCounter, bool& HasContent, bool PictureLink = false);
// Box with each of geoLeft, geoTop, geoRight and geoBottom that is present in place of its edge.
TRect ReadGeometryRect(const TOfficeArtShape* Shape, const TRect& Box);

}  // namespace qv
