// A shape class for the drawing tests: presentation-style "p:" elements, colours through a
// package-less document whose theme and main part the test sets, and an inherited default run
// style and picture HTML the test can choose.
#pragma once

#include <memory>

#include "office/drawing/mso_shape.h"
#include "office/oo_document.h"
#include "rtl/numbers.h"

namespace qv {

class TTestShape : public TMSOShape {
 public:
  TTestShape(TOODocument* ADocument, const String& XML) : FDocument(ADocument), FTree(std::make_unique<THtXMLNode>(XML)) {
    Owner = ADocument;
    Node = FTree.get();
  }
  String NamespacePrefix() override { return u"p:"; }
  String PictureAsHTML(THtXMLNode* Blip, TOORelations*, int32_t Width, int32_t Height, bool) override {
    return u"<img src=\"" + Picture + u"\" width=\"" + rtl::IntToStr(Width) + u"\">";
  }
  void DefaultRunStyle(TCSSStyleSet& Style) override { Style.AddSet(DefaultRun); }
  String ColorfromNode(THtXMLNode* ColorNode, const String& PlaceholderColor, bool SkipReferences,
                       bool Gradient = false) override {
    return FDocument->ColorfromNode(ColorNode, PlaceholderColor, SkipReferences, Gradient);
  }
  TOODocument* Document() override { return FDocument; }

  TCSSStyleSet DefaultRun;
  String Picture = u"data:image/png;base64,AA==";

 private:
  TOODocument* FDocument;
  std::unique_ptr<THtXMLNode> FTree;
};

// A document without a package: colours of srgbClr elements, the theme's fonts and line styles.
inline std::unique_ptr<TOODocument> TestDocument() {
  auto doc = std::make_unique<TOODocument>();
  doc->FThemePart = std::make_unique<THtXMLNode>(String(
      u"<a:theme><a:themeElements><a:fontScheme><a:majorFont><a:latin typeface=\"Major Face\"/></a:majorFont>"
      u"<a:minorFont><a:latin typeface=\"Minor Face\"/></a:minorFont></a:fontScheme>"
      u"<a:fmtScheme><a:lnStyleLst><a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
      u"<a:ln w=\"25400\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
      u"<a:ln w=\"38100\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst>"
      u"</a:fmtScheme></a:themeElements></a:theme>"));
  return doc;
}

}  // namespace qv
