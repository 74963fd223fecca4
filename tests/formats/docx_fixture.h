// Small DOCX packages for the reader's tests: a body in a fixed package, converted to HTML or
// text by a fresh TDOCXDocument.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "formats/engine.h"
#include "formats/word/docx_document.h"
#include "rtl/strings.h"

namespace docxfix {

inline const std::string kNS =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

// word/document.xml around a body's inner XML.
inline std::string DocumentXML(const std::string& Body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document" + kNS + "><w:body>" + Body + "</w:body></w:document>";
}

inline std::string Package(const std::string& DocumentPart, std::vector<qvtest::TZipEntryDesc> Extra = {}) {
  std::vector<qvtest::TZipEntryDesc> entries = {{"[Content_Types].xml", "<Types/>", false}};
  if (!DocumentPart.empty()) entries.push_back({"word/document.xml", DocumentPart, true});
  for (auto& e : Extra) entries.push_back(e);
  return qvtest::MakeZip(entries);
}

inline std::unique_ptr<qv::TDOCXDocument> Load(const std::string& Zip, bool TextOnly = false, int32_t MaxItems = 2147483647) {
  qv::StartEngine();
  auto d = std::make_unique<qv::TDOCXDocument>();
  d->SetTextOnly(TextOnly);
  d->FMaxElements = MaxItems;
  d->LoadFromBytes(qv::TBytes(Zip.begin(), Zip.end()));
  return d;
}

// The body HTML between <div class="docbody part">LF and </div>.
inline qv::String BodyHTML(const std::string& Body) {
  qv::String html = Load(Package(DocumentXML(Body)))->AsHTML();
  const qv::String open = u"<div class=\"docbody part\">\n";
  if (html.rfind(open, 0) != 0 || html.size() < open.size() + 6) return u"(no body div) " + html;
  return html.substr(open.size(), html.size() - open.size() - 6);
}

// word/numbering.xml around its inner XML.
inline std::string NumberingXML(const std::string& Inner) {
  return "<?xml version=\"1.0\"?><w:numbering" + kNS + ">" + Inner + "</w:numbering>";
}

// A w:lvl of an abstract definition.
inline std::string Level(int Level, const std::string& Format, const std::string& Text, const std::string& Extra = std::string()) {
  return "<w:lvl w:ilvl=\"" + std::to_string(Level) + "\">" + Extra + "<w:numFmt w:val=\"" + Format + "\"/><w:lvlText w:val=\"" + Text +
         "\"/></w:lvl>";
}

// A package of a body with a numbering part and, when given, a styles part.
inline std::unique_ptr<qv::TDOCXDocument> LoadNumbered(const std::string& Body, const std::string& Numbering,
                                                       const std::string& Styles = std::string()) {
  std::vector<qvtest::TZipEntryDesc> extra = {{"word/numbering.xml", NumberingXML(Numbering), true}};
  if (!Styles.empty()) extra.push_back({"word/styles.xml", "<?xml version=\"1.0\"?><w:styles" + kNS + ">" + Styles + "</w:styles>", true});
  return Load(Package(DocumentXML(Body), extra));
}

// A paragraph of numbering NumId at level Level with the text Text.
inline std::string Item(const std::string& NumId, int Level, const std::string& Text) {
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(Level) + "\"/><w:numId w:val=\"" + NumId + "\"/></w:numPr></w:pPr><w:r><w:t>" +
         Text + "</w:t></w:r></w:p>";
}

inline std::string Plain(const std::string& Text) { return "<w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p>"; }

inline std::filesystem::path CorpusFolder() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path p = env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus";
  return p / "docx";
}

}  // namespace docxfix
