// The package walk of a presentation: presentation part, slide size, masters, layouts (each read
// once), slides in order, the table of contents, pictures by name and the fixed style sheet.
#include "formats/presentation/pptx_document.h"

#include <algorithm>
#include <unordered_map>

#include "markup/html_tree_builder.h"
#include "office/office_conversions.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TPPTXDocument, TOODocument)

THtOfficeDocumentClass TPPTXConverterInt::OfficeDocumentClass() { return &TPPTXDocument::ClassRef; }

namespace {

// Text without a slash comes back whole; "../slideLayouts/slideLayout2.xml" gives
// "slideLayout2.xml".
String AfterLastSlash(const String& S) {
  const size_t slash = S.rfind(u'/');
  return slash == String::npos ? S : S.substr(slash + 1);
}

// The relations of a part by "Id" (the first of each id), so that a list of many slides resolves
// in linear time.
std::unordered_map<String, THtXMLNode*> RelationIndex(const THtXMLNode* Relations) {
  // The index holds bare pointers into the relations tree, so it must not outlive that tree.
  std::unordered_map<String, THtXMLNode*> index;
  ForEachChildElement(Relations, [&](THtXMLNode* r) { index.emplace(r->GetAttribute(u"Id"), r); });
  return index;
}

THtXMLNode* RelationById(const std::unordered_map<String, THtXMLNode*>& Index, const String& Id) {
  // An entry without an id must not match a relation that lacks its "Id" too, which the index
  // would hold under the empty string.
  if (Id.empty()) return nullptr;
  const auto it = Index.find(Id);
  return it == Index.end() ? nullptr : it->second;
}

// EMU text as whole pixels; absent, non-numeric or non-positive values give the fallback.
int32_t SlideExtent(const THtXMLNode* Size, const char16_t* Name, int32_t Fallback) {
  int64_t v;
  if (!rtl::TryStrToInt64(Size->GetAttribute(Name), v) || v <= 0) return Fallback;
  // Clamping comes before the narrowing cast: 3000000000 becomes 2147483647 instead of wrapping to
  // a negative number.
  return EMUtoPixels(int32_t(std::min<int64_t>(v, INT32_MAX)));
}

}  // namespace

TPPTXDocument::TPPTXDocument() = default;

TPPTXDocument::~TPPTXDocument() {
  // Slides point to their layouts and layouts to their masters through Parent, so the parts that
  // point are destroyed before those they point to.
  Slides.clear();
  Layouts.clear();
  Masters.clear();
}

void TPPTXDocument::LoadFromFile(const String& FileName) {
  FFileName = FileName;
  FShortFileName = AfterLastSlash(FileName);
  LoadFromBytes(rtl::ReadAllBytes(FileName));
}

void TPPTXDocument::LoadFromStream(rtl::TStream& Stream) {
  FStream = &Stream;
  // The stream remains the caller's and has to outlive the document's use of it.
  FStreamNotOwned = true;
  FStreamSize = Stream.Size();
  LoadDocument();
}

// Folder must end with a slash: "ppt/slides/" and "slide1.xml" give
// "ppt/slides/_rels/slide1.xml.rels". The result is never null; when no relations tree can be
// loaded, it is an empty one, so callers search it without a check.
std::unique_ptr<TOORelations> TPPTXDocument::LoadRelations(const String& Folder, const String& FileName) {
  std::unique_ptr<THtXMLNode> n = LoadXML(Folder + u"_rels/" + FileName + u".rels", &TOORelations::ClassRef);
  std::unique_ptr<TOORelations> rels;
  if (auto* r = dynamic_cast<TOORelations*>(n.get())) {
    // Ownership moves only once the cast has succeeded; a node of another class stays with n and
    // is freed there.
    n.release();
    rels.reset(r);
  } else {
    rels = std::make_unique<TOORelations>();
  }
  rels->FBasePath = Folder;
  return rels;
}

// Only the file name of the relation's target is used; the directory comes from Folder. The list
// owns the part through a pointer, so the returned address stays valid while the list grows.
// Shapes are not read here, because the caller has to set the part's Parent or size first.
TPPTXSlide* TPPTXDocument::CreatePart(std::vector<std::unique_ptr<TPPTXSlide>>& List, THtXMLNode* Relation,
                                      const String& Folder) {
  const String name = AfterLastSlash(Relation->GetAttribute(u"Target"));
  const String folder = u"ppt/" + Folder + u"/";
  auto part = std::make_unique<TPPTXSlide>(this, u"p:");
  part->FileName = name;
  part->Node = LoadXML(folder + name);
  part->Relations = LoadRelations(folder, name);
  List.push_back(std::move(part));
  return List.back().get();
}

TPPTXSlide* TPPTXDocument::FindPart(const std::vector<std::unique_ptr<TPPTXSlide>>& List, const String& FileName) {
  for (const auto& p : List)
    if (p->FileName == FileName) return p.get();
  return nullptr;
}

void TPPTXDocument::LoadDocument() {
  TOODocument::LoadDocument();
  FMainPart = LoadXML(u"ppt/presentation.xml");
  FMainRelations = LoadRelations(u"ppt/", u"presentation.xml");
  THtXMLNode* slideList = FMainPart->NodebyName(u"p:sldIdLst");
  THtXMLNode* masterList = FMainPart->NodebyName(u"p:sldMasterIdLst");
  const std::unordered_map<String, THtXMLNode*> relations = RelationIndex(FMainRelations.get());

  // Masters, each with the theme its relations name.
  auto LoadMasters = [&] {
    ForEachChildElement(masterList, [&](THtXMLNode* entry) {
      THtXMLNode* rel = RelationById(relations, entry->GetAttribute(u"r:id"));
      // A master the presentation cannot resolve is left out; its layouts then have no master.
      if (!rel) return;
      TPPTXSlide* master = CreatePart(Masters, rel, u"slideMasters");
      if (!master) return;
      THtXMLNode* themeRel;
      if (master->FindRelation(u"/theme", themeRel)) {
        const String path = master->Relations->RelativetoAbsolute(themeRel->GetAttribute(u"Target"));
        // A theme that the package lacks leaves master->Theme null, which the choice of the
        // document's theme below tests for.
        if (EntryIndex(path) >= 0) {
          master->Theme = LoadXML(path);
          const size_t slash = path.rfind(u'/');
          // "ppt/theme/theme2.xml" splits into "ppt/theme/" and "theme2.xml". For a path without a
          // slash, npos + 1 wraps to 0, giving an empty folder and the whole path as the name.
          master->ThemeRelations = LoadRelations(path.substr(0, slash + 1), path.substr(slash + 1));
        }
      }
    });
  };
  if (masterList) LoadMasters();
  // The document's theme (fonts, and colours of parts without a master) is the first master's.
  if (!Masters.empty() && Masters.front()->Theme) {
    // The move leaves the first master's own Theme and ThemeRelations null; from here on they are
    // reached through the document's members.
    FThemePart = std::move(Masters.front()->Theme);
    FThemeRelations = std::move(Masters.front()->ThemeRelations);
  } else {
    FThemePart = LoadXML(u"ppt/theme/theme1.xml");
    FThemeRelations = LoadRelations(u"ppt/theme/", u"theme1.xml");
  }
  // Without either list the document keeps its theme but has no slides and no table of contents,
  // and masters already loaded get neither size nor shapes.
  if (!slideList || !masterList) return;
  FTableStylesPart = LoadXML(u"ppt/tableStyles.xml");
  SlideWidth = 1024;
  SlideHeight = 768;
  if (THtXMLNode* size = FMainPart->NodebyName(u"p:sldSz")) {
    SlideWidth = SlideExtent(size, u"cx", SlideWidth);
    SlideHeight = SlideExtent(size, u"cy", SlideHeight);
  }
  // Masters come first because layouts and slides build on them, and each gets its size before its
  // shapes are read.
  for (auto& m : Masters) {
    m->Width = float(SlideWidth);
    m->Height = float(SlideHeight);
    m->ReadShapes();
  }

  // Layouts by file name, each loaded once.
  std::unordered_map<String, TPPTXSlide*> layouts;
  int32_t count = 0;
  ForEachChildElement(slideList, [&](THtXMLNode* entry) {
    if (count >= FMaxPages) return;
    // Entries are counted before they are resolved, so one that is left out still uses up a page
    // of the limit: with a limit of 3 and an unresolved second entry, two slides are loaded.
    ++count;
    THtXMLNode* rel = RelationById(relations, entry->GetAttribute(u"r:id"));
    // A slide the presentation cannot resolve is left out; the others convert.
    if (!rel) return;
    TPPTXSlide* slide = CreatePart(Slides, rel, u"slides");
    if (!slide) return;
    THtXMLNode* layoutRel;
    if (slide->FindRelation(u"slideLayout", layoutRel)) {
      const String name = AfterLastSlash(layoutRel->GetAttribute(u"Target"));
      const auto known = layouts.find(name);
      TPPTXSlide* layout = known == layouts.end() ? nullptr : known->second;
      // Slides that name the same layout file share one part; only the first of them loads it,
      // links it to its master and reads its shapes.
      if (known == layouts.end()) {
        layout = CreatePart(Layouts, layoutRel, u"slideLayouts");
        layouts.emplace(name, layout);
        if (layout) {
          THtXMLNode* masterRel;
          if (layout->FindRelation(u"slideMaster", masterRel))
            layout->Parent = FindPart(Masters, AfterLastSlash(masterRel->GetAttribute(u"Target")));
          layout->ReadShapes();
        }
      }
      // Parent is set before ReadShapes so that the layout, and the master behind it, can be
      // reached while the slide is read. It is null for a slide without a layout relation.
      slide->Parent = layout;
    }
    slide->ReadShapes();
  });

  for (size_t i = 0; i < Slides.size(); ++i) {
    TPPTXSlide* s = Slides[i].get();
    s->Index = int32_t(i);
    TPPTXTOCRec rec;
    // Captions count from 1 while Index and the id count from 0: the third slide has Index 2, the
    // id "slide2" and a caption starting "3. ". The title is plain text and is escaped here.
    rec.Caption = rtl::IntToStr(int32_t(i + 1)) + u". " + EscapeHTMLText(s->Title());
    rec.Level = 1;
    rec.Id = u"slide" + rtl::IntToStr(int32_t(i));
    TOC.push_back(std::move(rec));
  }
}

String TPPTXDocument::AsHTML() {
  // The slides are rendered on the first call only; later calls return the text already collected
  // in FHTML.
  if (FHTML->TotalLength() == 0)
    for (auto& s : Slides) FHTML->Add(s->AsHTML());
  String r;
  FHTML->ToString(r);
  return r;
}

TOfficeObject* TPPTXDocument::Parts(int32_t Index) {
  if (Index < 0 || Index >= PartCount()) throw EHtOfficeException(u"Slide index out of range");
  return Slides[size_t(Index)].get();
}

TBytes TPPTXDocument::GetImage(const String& Name) {
  TBytes bytes;
  // Only a bare file name is accepted, which keeps the lookup inside ppt/media/. A refused or
  // unknown name gives empty bytes, not an exception.
  if (Name.empty() || Name.find(u'/') != String::npos || Name.find(u'\\') != String::npos) return bytes;
  const int32_t entry = EntryIndex(u"ppt/media/" + Name);
  if (entry >= 0) ReadEntry(entry, bytes);
  return bytes;
}

String TPPTXDocument::GetCSS() {
  return u".slide {background:white;page-break-inside:avoid;page-break-before:always;} .slide svg "
         u"{fill:none;stroke:none;} .slide span {white-space:pre-wrap;}@media screen {.slide {margin: 10px 10px; } "
         u"}@page {size: landscape}";
}

bool TPPTXDocument::ReadMedia(const String& Path, TBytes& Bytes, String& Kind) {
  Bytes.clear();
  // Kind follows the extension, compared case-sensitively; whatever is not .emf or .wmf is
  // reported as PNG, JPEG files included.
  Kind = Path.ends_with(u".emf") ? u"EMF" : Path.ends_with(u".wmf") ? u"WMF" : u"PNG";
  const int32_t entry = EntryIndex(Path);
  if (entry < 0) return false;
  // Metafiles are always read, other pictures only when images are embedded. True with empty Bytes
  // can therefore mean that the picture exists but was not read.
  if (FEmbedImages || Kind != u"PNG") ReadEntry(entry, Bytes);
  return true;
}

}  // namespace qv
