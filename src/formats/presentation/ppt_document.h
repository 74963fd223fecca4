// PowerPoint 97-2003 presentations: the "PowerPoint Document" stream of a compound file read
// through its current-user pointer, the chain of user edits with their persist directories,
// the document container (slide size, fonts, picture store, embedded-object list, the lists of
// main masters and slides) and each slide's container with its drawing and colour scheme. Every
// slide becomes one relatively placed box whose master and own shapes the OfficeArt renderer
// draws absolutely.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "office/converters.h"
#include "office/office_document.h"
#include "office/officeart/officeart_pictures.h"
#include "office/officeart/officeart_shape.h"

namespace qv {

class TPowerPointDocument;

// One level of a text style table: its declarations, a colour (0 none), a font index and a text
// (of paragraph levels: the bullet). HasBullet: the level turns bullets on (1) or off (0), or
// does not say (-1).
struct TPowerPointStyleEntry {
  TCSSStyleSet Style;
  uint32_t Color = 0;
  int32_t FontIndex = 0;
  String Text;
  int8_t HasBullet = -1;
};
// Indexed by text type, then by indent level.
using TPowerPointStyleTable = std::vector<std::vector<TPowerPointStyleEntry>>;

// The target becomes a deep copy of the source.
void CopyTextStyles(const TPowerPointStyleTable& Source, TPowerPointStyleTable& Target);
// The levels of FromType in Source fill what the levels of ToType in Target lack.
void InheritTextType(const TPowerPointStyleTable& Source, TPowerPointStyleTable& Target, uint32_t FromType,
                     uint32_t ToType);
// Types 5, 6, 7 and 8 filled from 1, 0, 1 and 1.
void InheritDerivedTypes(TPowerPointStyleTable& Table);
// The entry of that type and level; null when out of range.
const TPowerPointStyleEntry* StyleEntry(const TPowerPointStyleTable& Table, uint32_t TextType, int32_t Level);

// One text of a slide list: its characters, its runs and its text type.
struct TPowerPointOutlineText {
  String Text;
  TOfficeTextRuns ParagraphRuns;
  TOfficeTextRuns CharacterRuns;
  uint32_t TextType = 0;
};

// One slide or one main master of a presentation.
class TPowerPointSlide : public TOfficeObject {
 public:
  explicit TPowerPointSlide(TPowerPointDocument* Owner);
  ~TPowerPointSlide() override;
  TPowerPointSlide(const TPowerPointSlide&) = delete;
  TPowerPointSlide& operator=(const TPowerPointSlide&) = delete;

  bool GetDrawGraphics() override;
  String FontNamebyIndex(int32_t Index) override;
  // A colour reference resolved through the slide's scheme, else its master's.
  uint32_t ColorbyIndex(int32_t Index) override;
  TOfficeBlip* BlipbyIndex(int32_t Index) override;
  TOfficeTextRecord TextbyIndex(int32_t Index) override;
  // The presentation picture of the embedded object with that id; empty when there is none.
  String EmbeddedObjectHTML(int32_t Id, int32_t Width, int32_t Height) override;
  void MakeTransparent(TBytes& Data, String& Ext, uint32_t TransparentColor) override;
  String AsHTML() override;
  THtOfficeDocument* Document() override;

  uint32_t SlideId() const { return FSlideId; }
  uint32_t MasterId() const { return FMasterId; }
  uint32_t PersistId() const { return FPersistId; }
  TPowerPointSlide* Master() const { return FMaster; }
  TOfficeArtShapes& Shapes() { return FShapes; }
  const std::vector<TPowerPointOutlineText>& OutlineTexts() const { return FOutlineTexts; }
  bool HasColorScheme() const { return FHasColorScheme; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  const TPowerPointStyleTable& ParagraphStyles() const { return FParagraphStyles; }
  const TPowerPointStyleTable& CharacterStyles() const { return FCharacterStyles; }

 private:
  friend class TPowerPointDocument;
  uint32_t ResolveColor(uint32_t Value, int32_t Depth);
  String ShapeHTML(TOfficeArtShape* Shape, const String& Style, bool WithText);

  TPowerPointDocument* FDocument;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  uint8_t FSlideAtom[24] = {};
  uint32_t FMasterId = 0;
  bool FHasColorScheme = false;
  uint32_t FColorScheme[8] = {};
  TPowerPointSlide* FMaster = nullptr;
  std::vector<TPowerPointOutlineText> FOutlineTexts;
  uint32_t FPersistId = 0;
  uint32_t FSlideId = 0;
  TOfficeArtShapes FShapes;
  TPowerPointStyleTable FParagraphStyles;
  TPowerPointStyleTable FCharacterStyles;
};

// Shape predicates of the slide renderer.
uint32_t ShapeMasterId(const TOfficeArtShape* Shape);
bool ShapeIsBackground(const TOfficeArtShape* Shape);
bool ShapeIsHidden(const TOfficeArtShape* Shape);
bool ShapeIsUserDrawn(const TOfficeArtShape* Shape);

class TPowerPointDocument : public THtOfficeBinaryDocument {
  QV_OFFICE_DOCUMENT_CLASS(TPowerPointDocument)
 public:
  // Edits beyond this many end the user-edit chain.
  static constexpr int32_t MaxUserEdits = 10000;
  // Containers and drawing groups nested deeper than this are not read.
  static constexpr int32_t MaxNesting = 64;

  struct TPersistEntry {
    uint32_t StartId = 0;
    uint32_t Count = 0;
    std::vector<uint32_t> Offsets;
  };
  struct TEmbeddedObject {
    uint32_t ObjectId = 0;
    uint32_t PersistId = 0;
  };

  TPowerPointDocument();
  ~TPowerPointDocument() override;

  String FontNamebyIndex(int32_t Index) override;
  TOfficeBlip* BlipbyIndex(int32_t Index) override;
  String AsHTML() override;
  void LoadDocument() override;
  int32_t PartCount() override { return int32_t(FSlides.size()); }
  TOfficeObject* Parts(int32_t Index) override;
  String GetCSS() override;

  int32_t SlideCount() const { return int32_t(FSlides.size()); }
  TPowerPointSlide* GetSlide(int32_t Index) const;
  int32_t MasterCount() const { return int32_t(FMasters.size()); }
  TPowerPointSlide* GetMaster(int32_t Index) const;
  // The first entry whose ids hold PersistId; null when none.
  const TPersistEntry* FindPersistEntry(uint32_t PersistId) const;
  // The stream offset of PersistId; false when no entry holds it.
  bool PersistOffset(uint32_t PersistId, uint32_t& Offset) const;
  int32_t SlideWidth() const;
  int32_t SlideHeight() const;
  size_t FontCount() const { return FFonts.size(); }
  size_t PictureCount() const { return FPictures.size(); }
  const std::vector<TPersistEntry>& PersistDirectory() const { return FPersistDirectory; }
  const std::vector<TEmbeddedObject>& EmbeddedObjects() const { return FEmbeddedObjects; }
  // The storage of the embedded object with that id (a compound file), inflated when it is
  // stored compressed; false when the object or its storage is not there.
  bool ObjectStorage(uint32_t ObjectId, TBytes& Storage);

 private:
  void ReadCurrentUser();
  void ReadUserEdits(uint32_t FirstEdit);
  void ReadPersistDirectory(int64_t EndPos);
  void ReadDocumentContainer(int64_t EndPos);
  void ReadEnvironment(int64_t EndPos);
  void ReadExObjList(int64_t EndPos);
  void ReadDrawingGroup(int64_t EndPos);
  void ReadSlideList(int64_t EndPos, std::vector<std::unique_ptr<TPowerPointSlide>>& Target);
  // False when the slide's persist entry or its container is missing or not a slide's.
  bool LoadSlide(TPowerPointSlide* Slide);
  void ReadPPDrawing(int64_t EndPos, TPowerPointSlide* Slide);
  // A text master style record of that instance into the document's two tables.
  void ReadTextMasterStyle(int64_t EndPos, uint32_t Instance);
  void ReadDefaultCharacterStyle(int64_t EndPos);
  // Completes the runs of every shape of the slide from its master shape and the style tables.
  void ResolveShapeStyles(TPowerPointSlide* Slide);
  void ReadDrawingChildren(int64_t EndPos, TPowerPointSlide* Slide, TOfficeArtShape* Group, int32_t Depth);

  std::unique_ptr<rtl::TBytesStream> FDocumentStream;
  std::unique_ptr<rtl::TBytesStream> FPicturesStream;
  uint8_t FDocumentAtom[40] = {};
  std::vector<std::unique_ptr<TPowerPointSlide>> FMasters;
  std::vector<std::unique_ptr<TPowerPointSlide>> FSlides;
  std::vector<TPersistEntry> FPersistDirectory;
  std::vector<TEmbeddedObject> FEmbeddedObjects;
  std::vector<String> FFonts;
  std::vector<std::unique_ptr<TOfficeArtPicture>> FPictures;
  TPowerPointStyleTable FParagraphStyles;
  TPowerPointStyleTable FCharacterStyles;
  TCSSStyleSet FDefaultCharacterStyle;
  uint32_t FCurrentEdit = 0;
  uint32_t FDocumentPersistId = 0;
};

// The presentation picture of an object's storage (a compound file with a "\x02OlePres000"
// stream): a metafile as svg, a PICT picture as HTML; empty for any other format or a storage
// that does not open.
String OLEPresentationtoHTML(THtOfficeDocument* Document, const TBytes& Storage, int32_t Width, int32_t Height,
                             const String& Style);

class TPPTConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
