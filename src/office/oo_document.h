// TOODocument: the office document of a zip package of XML parts (DOCX, XLSX, XLSB, PPTX, and
// the e-book and OpenOffice readers that share it). LoadDocument opens the package, first
// decrypting it when the source is a compound file (office_decryption.h); LoadXML parses a part
// into a node tree, and a part the package lacks reads as "<dummy/>". The theme side (colours
// and fonts of the theme part) is in oo_document_theme.cpp.
//
// Hostile packages: entry names are looked up through an index built once (the first entry of a
// name wins); every entry inflates within its stored size and within one budget for the whole
// package (THtZIP's cap), so no part can claim more memory than that.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "markup/xml_node.h"
#include "office/office_document.h"
#include "office/oo_relations.h"
#include "rtl/zip_file.h"

namespace qv {

// Chart markup to HTML; the chart library installs it at start-up. Without one, charts give
// no HTML.
using TChartMarkupRenderer = String (*)(const String& Markup);
void SetChartMarkupRenderer(TChartMarkupRenderer Renderer);

class TOODocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TOODocument)
 public:
  TOODocument() = default;
  ~TOODocument() override;

  std::unique_ptr<THtXMLNode> FMainPart;
  std::unique_ptr<THtXMLNode> FStylesPart;
  std::unique_ptr<THtXMLNode> FThemePart;
  std::unique_ptr<THtXMLNode> FTableStylesPart;
  std::unique_ptr<THtXMLNode> FFontTablePart;
  std::unique_ptr<THtXMLNode> FSettingsPart;
  std::unique_ptr<TOORelations> FMainRelations;
  std::unique_ptr<TOORelations> FThemeRelations;
  std::unique_ptr<TOORelations> FFontTableRelations;
  std::unique_ptr<TZipFile> FZip;
  // The decrypted package of an encrypted file; null otherwise.
  std::unique_ptr<rtl::TBytesStream> FPackageStream;
  // A node the readers set (numbering, sheets, body); not owned.
  THtXMLNode* FAuxNode = nullptr;

  // Opens the package over FStream: a compound file is decrypted (DecryptPackage), anything else
  // is opened as a zip archive (whose errors propagate).
  void LoadDocument() override;
  // The part named FileName as a new node of NodeClass (THtXMLNode when null); "<dummy/>" when
  // the package has no such part.
  virtual std::unique_ptr<THtXMLNode> LoadXML(const String& FileName, THtNodeClass NodeClass = nullptr,
                                              void* TagObject = nullptr);
  // The same for the entry at Index, its bytes decoded as UTF-8.
  std::unique_ptr<THtXMLNode> ReadXMLEntry(int32_t Index, THtNodeClass NodeClass = nullptr, void* TagObject = nullptr);
  // Decrypts the compound file in FStream into FPackageStream and opens FZip over it.
  void DecryptPackage();

  // The index of the package entry named Name (the first of that name), -1 when none.
  int32_t EntryIndex(const String& Name) const;
  // The entry's bytes, within the package's inflation budget; raises EZipException beyond it.
  void ReadEntry(int32_t Index, TBytes& Bytes);
  // What the package may still inflate.
  int64_t InflateBudget() const { return FInflateBudget; }

  // ---- Theme colours and fonts ----
  // The CSS colour of the node's first colour child after its modifiers; "" without one.
  String ColorfromNode(THtXMLNode* Node, const String& PlaceholderColor, bool SkipReferences, bool Gradient);
  // "#" and the value of a theme colour slot; "#000000" when it cannot be resolved.
  String SchemeColor(const String& SchemeName);
  // The same looked up in the colour scheme of Theme (no settings mapping).
  static String ThemeSchemeColor(const THtXMLNode* Theme, const String& SchemeName);
  // Color after the modifiers among Element's children (luminance, tint, shade, saturation,
  // alpha), in document order.
  static String ModifiedColor(String Color, const THtXMLNode* Element);
  // The typeface of a theme font reference ("+mn-lt", "majorHAnsi" ...); other names unchanged.
  String ThemeFont(const String& FontName);

  // ---- Charts (oo_document_chart.cpp) ----
  // The HTML of a chart part (its root c:chartSpace element) drawn Width x Height pixels: the
  // chart markup of its plot area's groups, rendered by the installed chart renderer.
  String ChartAsHTML(THtXMLNode* ChartSpace, int32_t Width, int32_t Height);
  // The chart markup itself.
  String ChartMarkup(THtXMLNode* ChartSpace, int32_t Width, int32_t Height);

 private:
  void OpenPackage(rtl::TStream* Stream);
  std::unordered_map<String, int32_t> FEntryIndex;
  int64_t FInflateBudget = 0;
};

}  // namespace qv
