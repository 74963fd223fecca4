// Small presentation packages for the reader's tests: slides over one layout and one master, with
// a theme, built in memory and loaded by a fresh TPPTXDocument.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "formats/engine.h"
#include "formats/presentation/pptx_document.h"
#include "rtl/strings.h"

namespace pptxfix {

// Starts with a blank so that it can follow an element name directly. Part, Package and kTheme put
// it on their root elements, so fragments passed in a TDeck may use the prefixes a, r, p and mc
// without declaring them.
inline const std::string kNS =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

inline const std::string kRelNS = " xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
// Rel appends the short type to this base, so "slide" becomes the full type URI ending in
// "/relationships/slide".
inline const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Built from kNS during static initialization, so kNS has to stay defined above it. With the
// default colour map of TDeck, tx1 leads to dk1 and so to 404040, and bg1 to FFFFFF. Entries with
// phClr have no colour of their own: they take the one given where the style is referenced.
inline const std::string kTheme =
    "<a:theme" + kNS +
    "><a:themeElements><a:clrScheme name=\"t\"><a:dk1><a:srgbClr val=\"404040\"/></a:dk1><a:lt1><a:srgbClr "
    "val=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1></a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin "
    "typeface=\"Major Face\"/></a:majorFont><a:minorFont><a:latin typeface=\"Minor Face\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"s\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr "
    "val=\"000000\"/></a:gs></a:gsLst><a:lin ang=\"5400000\"/></a:gradFill></a:fillStyleLst><a:lnStyleLst><a:ln "
    "w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst>"
    "<a:bgFillStyleLst><a:solidFill><a:srgbClr val=\"ABCDEF\"/></a:solidFill><a:solidFill><a:schemeClr "
    "val=\"phClr\"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";

// All strings go into the XML as they are, without escaping. The per-slide vectors are matched to
// Slides by index and may be shorter: a slide without an entry gets an empty string, or its own
// relation id in the case of SlideIds.
struct TDeck {
  std::vector<std::string> Slides;  // each slide's spTree children
  std::vector<std::string> SlideAttrs;  // attributes of p:sld, per slide (optional)
  std::vector<std::string> SlideBackgrounds;  // p:bg elements per slide (optional)
  std::string Layout;        // the layout's spTree children
  std::string LayoutBg;
  std::string Master;        // the master's spTree children
  std::string MasterBg;
  // Written behind the master's p:cSld. A test that replaces it has to repeat the p:clrMap if it
  // still wants the colours mapped.
  std::string MasterExtra = "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\"/>";
  // In EMU, 914400 to the inch: 10 by 7.5 inches.
  std::string Size = "<p:sldSz cx=\"9144000\" cy=\"6858000\"/>";
  std::string PresentationExtra;
  // False leaves out p:sldIdLst only; the slide parts and their relations are still written.
  bool SlideList = true;
  std::vector<qvtest::TZipEntryDesc> Extra;
  // The id rId1 is taken by the layout relation, so these need other ids.
  std::vector<std::string> SlideRels;  // extra relations per slide (optional)
  std::string ThemeName = "theme1.xml";
  // Changes the list entry but not the relation, which stays rIdS1, rIdS2 and so on. With two
  // slides, {"rIdS2", "rIdS1"} lists the second part first; an id without a relation makes an
  // entry that leads nowhere.
  std::vector<std::string> SlideIds;  // the r:id of each slide list entry, when not its own
};

// Attrs needs its own leading blank. Bg stands before the shape tree and After behind p:cSld, the
// order the schema asks for.
inline std::string Part(const std::string& Root, const std::string& Attrs, const std::string& Bg,
                        const std::string& Tree, const std::string& After = std::string()) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:" + Root + kNS + Attrs + "><p:cSld>" + Bg + "<p:spTree>" +
         Tree + "</p:spTree></p:cSld>" + After + "</p:" + Root + ">";
}

inline std::string Rels(const std::string& Inner) {
  return "<?xml version=\"1.0\"?><Relationships" + kRelNS + ">" + Inner + "</Relationships>";
}

// Target is relative to the folder of the part that owns the relations, hence the "../" in those
// of slides, layouts and masters.
inline std::string Rel(const std::string& Id, const std::string& Type, const std::string& Target) {
  return "<Relationship Id=\"" + Id + "\" Type=\"" + kRelBase + Type + "\" Target=\"" + Target + "\"/>";
}

// The slide at index i becomes part slide(i+1).xml with relation rIdS(i+1) and list id 256+i:
// index 0 gives slide1.xml, rIdS1 and 256. All slides share the one layout, and layout and master
// refer to each other.
inline std::string Package(const TDeck& D) {
  std::vector<qvtest::TZipEntryDesc> e = {{"[Content_Types].xml", "<Types/>", false}};
  std::string ids, rels = Rel("rIdM", "slideMaster", "slideMasters/slideMaster1.xml");
  for (size_t i = 0; i < D.Slides.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string rid = i < D.SlideIds.size() ? D.SlideIds[i] : "rIdS" + n;
    ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + rid + "\"/>";
    rels += Rel("rIdS" + n, "slide", "slides/slide" + n + ".xml");
    const std::string attrs = i < D.SlideAttrs.size() ? D.SlideAttrs[i] : std::string();
    const std::string bg = i < D.SlideBackgrounds.size() ? D.SlideBackgrounds[i] : std::string();
    e.push_back({"ppt/slides/slide" + n + ".xml", Part("sld", attrs, bg, D.Slides[i]), true});
    const std::string extra = i < D.SlideRels.size() ? D.SlideRels[i] : std::string();
    e.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels",
                 Rels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") + extra), false});
  }
  e.push_back({"ppt/presentation.xml",
               "<?xml version=\"1.0\"?><p:presentation" + kNS +
                   "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdM\"/></p:sldMasterIdLst>" +
                   (D.SlideList ? "<p:sldIdLst>" + ids + "</p:sldIdLst>" : std::string()) + D.Size +
                   D.PresentationExtra + "</p:presentation>",
               true});
  e.push_back({"ppt/_rels/presentation.xml.rels", Rels(rels), false});
  e.push_back({"ppt/slideLayouts/slideLayout1.xml", Part("sldLayout", "", D.LayoutBg, D.Layout), true});
  e.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
               Rels(Rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")), false});
  e.push_back({"ppt/slideMasters/slideMaster1.xml", Part("sldMaster", "", D.MasterBg, D.Master, D.MasterExtra), true});
  e.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels",
               Rels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                    Rel("rId2", "theme", "../theme/" + D.ThemeName)),
               false});
  e.push_back({"ppt/theme/" + D.ThemeName, kTheme, true});
  // Added behind the built parts without a check of names, so an entry named like a built part
  // does not replace it in the list.
  for (const auto& x : D.Extra) e.push_back(x);
  return qvtest::MakeZip(e);
}

// The options are set before LoadFromBytes so that they already hold while the package is read.
// The default MaxPages is the largest int32_t, in effect no limit.
inline std::unique_ptr<qv::TPPTXDocument> Load(const std::string& Zip, int32_t MaxPages = 2147483647,
                                               bool Embed = true) {
  auto d = std::make_unique<qv::TPPTXDocument>();
  d->FMaxPages = MaxPages;
  d->FEmbedImages = Embed;
  d->FImageURLPrefix = u"img:";
  d->LoadFromBytes(qv::TBytes(Zip.begin(), Zip.end()));
  return d;
}

// Uses the default options; for others, call Load(Package(D), ...) instead.
inline std::unique_ptr<qv::TPPTXDocument> Load(const TDeck& D) { return Load(Package(D)); }

// The HTML of a deck as UTF-8.
inline std::string HTML(const TDeck& D) { return rtl::UTF16ToUTF8(Load(D)->GetHTML()); }

// A shape (p:sp) with a placeholder element (empty Ph: none), an xfrm (empty: none) and a body.
inline std::string Shape(const std::string& Ph, const std::string& Xfrm, const std::string& Body,
                         const std::string& SpPrExtra = std::string(), const std::string& CNvPrAttrs = std::string()) {
  // Each shape has the id 2 and the name "s", unless the caller edits the result. An empty Body
  // leaves out p:txBody altogether rather than writing an empty one. CNvPrAttrs needs a leading
  // blank.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"" + CNvPrAttrs + "/><p:cNvSpPr/><p:nvPr>" + Ph +
         "</p:nvPr></p:nvSpPr><p:spPr>" + Xfrm + SpPrExtra + "</p:spPr>" +
         (Body.empty() ? std::string() : "<p:txBody><a:bodyPr/>" + Body + "</p:txBody>") + "</p:sp>";
}

inline std::string Xfrm(long X, long Y, long CX, long CY) {
  return "<a:xfrm><a:off x=\"" + std::to_string(X) + "\" y=\"" + std::to_string(Y) + "\"/><a:ext cx=\"" +
         std::to_string(CX) + "\" cy=\"" + std::to_string(CY) + "\"/></a:xfrm>";
}

// Text is not escaped, so & and < have to be passed as entities. PPr comes first because a:pPr
// must precede the runs.
inline std::string Para(const std::string& Text, const std::string& PPr = std::string()) {
  return "<a:p>" + PPr + "<a:r><a:t>" + Text + "</a:t></a:r></a:p>";
}

// Counts matches that do not overlap: "aa" is found once in "aaa". What must not be empty, since
// the search advances by its length.
inline size_t Count(const std::string& S, const std::string& What) {
  size_t n = 0;
  for (size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + What.size())) ++n;
  return n;
}

// QV_CORPUS names the folder above "pptx". Whether the result exists is left to the caller to
// check.
inline std::filesystem::path CorpusFolder() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path p = env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus";
  return p / "pptx";
}

}  // namespace pptxfix
