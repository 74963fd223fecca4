// TPPTXDocument: a PowerPoint presentation package (.pptx) as one absolutely laid-out box per
// slide behind a fixed style sheet. The presentation part gives the slide size, the master list
// and the slide list; every slide names its layout and every layout its master through their
// relations. Masters are read first, each layout once however many slides use it, and a part's
// shapes only after its parent is known, because placeholders inherit from the parts above them.
//
// TPPTXSlide is one part of the package (slide, layout, master or diagram drawing) with its shape
// tree (pptx_slide.cpp draws it); TPPTXShape is the presentation's DrawingML shape
// (pptx_shape.cpp), which takes what it lacks from the layout or master placeholder it inherits
// from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_style_set.h"
#include "office/converters.h"
#include "office/drawing/mso_shape.h"
#include "office/oo_document.h"

namespace qv {

class TPPTXDocument;
class TPPTXSlide;

class TPPTXShape : public TMSOShape {
 public:
  explicit TPPTXShape(TPPTXSlide* AOwner);

  // The "type" and "idx" of the placeholder element; the type is the inherited placeholder's
  // when the shape names none.
  String PlaceholderType;
  String PlaceholderIndex;

  TPPTXSlide* Part() const;

  String NamespacePrefix() override;
  String ParagraphAsHTML(THtXMLNode* Paragraph, TOORelations* Relations, int32_t Number,
                         const TCSSStyleSet* Extra) override;
  String PictureAsHTML(THtXMLNode* Blip, TOORelations* Relations, int32_t Width, int32_t Height, bool Flag) override;
  void DefaultRunStyle(TCSSStyleSet& Style) override;
  String ColorfromNode(THtXMLNode* ColorNode, const String& PlaceholderColor, bool SkipReferences,
                       bool Gradient = false) override;
  TOODocument* Document() override;
  // The own node at Path, else the placeholder's (up the chain); Relations become those of the
  // part that holds the node.
  THtXMLNode* FindNode(const String& Path, TOORelations** Relations = nullptr) override;

  bool IsUserDrawn() const;
  bool HasCustomGeometry() const;
  bool IsHidden() const;
  // The text of each paragraph of the shape's own text body, each followed by a space, trimmed.
  String PlainText() const;
  // The run colour of the shape's style font reference; empty without one.
  String FontRefColor();
  // The shape's placeholder type, else its placeholder's, else that one's placeholder's.
  String InheritedType() const;

 private:
  // The list level (1-based) of the paragraph being written: its a:lvl<n>pPr properties apply.
  String LevelName() const;
  int32_t FLevel = 1;
};

class TPPTXSlide : public TOfficeObject {
 public:
  TPPTXSlide(TPPTXDocument* ADocument, const String& APrefix);
  ~TPPTXSlide() override;

  float Width = 0;
  float Height = 0;
  std::vector<std::unique_ptr<TPPTXShape>> Shapes;
  String Prefix;
  std::unique_ptr<THtXMLNode> Node;
  std::unique_ptr<TOORelations> Relations;
  // A master's own theme (through its relations); null for other parts or when it has none.
  std::unique_ptr<THtXMLNode> Theme;
  std::unique_ptr<TOORelations> ThemeRelations;
  String FileName;
  TPPTXSlide* Parent = nullptr;
  TPPTXDocument* FDocument;
  int32_t Index = 0;

  THtOfficeDocument* Document() override;
  bool GetDrawGraphics() override;
  String AsHTML() override;

  TPPTXSlide* Master() const;
  // The theme that colours this part: its master's own, else the document's.
  const THtXMLNode* ThemeNode() const;
  TOORelations* ThemeRels() const;
  bool FindRelation(const String& Text, THtXMLNode*& Relation) const;
  void ReadShapes();
  TPPTXShape* FindPlaceholder(const String& Type, const String& Index) const;
  String Title() const;

  String ShapeAsHTML(TPPTXShape* Shape, bool Own, int32_t Depth = 0);
  String GroupAsHTML(TPPTXShape* Shape, int32_t Depth);
  // A graphic frame's table, diagram, chart or embedded object's fallback picture, absolutely
  // placed at the frame's box (pptx_graphic_frame.cpp); any other content draws nothing.
  String GraphicFrameAsHTML(TPPTXShape* Shape);
  // The diagram drawing of a frame's relation ids, Rels being those of the frame's part.
  String DiagramAsHTML(THtXMLNode* RelIds, TOORelations* Rels, int32_t Left, int32_t Top, int32_t Width,
                       int32_t Height);
  // Rels resolve the links of the cells' text.
  String TableAsHTML(TPPTXShape* Shape, THtXMLNode* Table, TOORelations* Rels, int32_t Left, int32_t Top,
                     int32_t Width, int32_t Height);
  String BackgroundAsHTML();
  String ResolveColor(THtXMLNode* Node, const String& PlaceholderColor, bool NoReference, bool Gradient);
  String CSSGradient(THtXMLNode* GradFill, const String& PlaceholderColor);
  String SVGGradient(THtXMLNode* GradFill, const String& PlaceholderColor);
  String PictureAsHTML(THtXMLNode* Blip, TOORelations* Rels, int32_t AWidth, int32_t AHeight,
                       const String& ExtraStyle);
  // Fills Style from PathTail ("a:lvl1pPr/a:defRPr") of the text styles of the parts above and
  // this part, the master first.
  void ApplyTextStyles(TCSSStyleSet& Style, TPPTXShape* Shape, const String& PathTail);

 private:
  void ReadShape(TPPTXShape* Shape, THtXMLNode* N, int32_t Depth);
};

struct TPPTXTOCRec {
  String Caption;
  int32_t Level = 1;
  String Id;
};

class TPPTXDocument : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TPPTXDocument)
 public:
  TPPTXDocument();
  ~TPPTXDocument() override;

  THtXMLNode* Presentation() const { return FMainPart.get(); }
  std::vector<std::unique_ptr<TPPTXSlide>> Slides;
  std::vector<std::unique_ptr<TPPTXSlide>> Layouts;
  std::vector<std::unique_ptr<TPPTXSlide>> Masters;
  int32_t SlideWidth = 1024;
  int32_t SlideHeight = 768;
  std::vector<TPPTXTOCRec> TOC;

  // Pictures reach the slides as data URLs or names, so loading needs no image converter.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  void LoadDocument() override;
  String AsHTML() override;
  int32_t PartCount() override { return int32_t(Slides.size()); }
  TOfficeObject* Parts(int32_t Index) override;
  // The bytes of "ppt/media/" + Name; empty for any other name or a missing entry.
  TBytes GetImage(const String& Name) override;
  String GetCSS() override;

  // A part the package lacks reads as an empty node: the part then has no shapes.
  TPPTXSlide* CreatePart(std::vector<std::unique_ptr<TPPTXSlide>>& List, THtXMLNode* Relation, const String& Folder);
  static TPPTXSlide* FindPart(const std::vector<std::unique_ptr<TPPTXSlide>>& List, const String& FileName);
  // The bytes of a picture relation's target of a part (absolute package path); Kind "EMF",
  // "WMF" or "PNG". Raster bytes are read only when pictures are embedded. False when the
  // package has no such entry.
  bool ReadMedia(const String& Path, TBytes& Bytes, String& Kind);

 private:
  std::unique_ptr<TOORelations> LoadRelations(const String& Folder, const String& FileName);
};

class TPPTXConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
