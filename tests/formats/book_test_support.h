// Small e-book packages and the corpus for the e-book tests.
#pragma once

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "rtl/strings.h"

namespace qvtest {

// Builds the XML parts of a small e-book as strings and finds sample books on disk. Item and
// ItemRef make the elements that PackageDocument joins into its manifest and spine, and Container
// points to that document by path. Arguments go into the markup unescaped, so Chapter can take a
// body with tags, while text with a bare & or < must arrive already escaped.
inline std::string Container(const std::string& FullPath) {
  return "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"" +
         FullPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// A package document: Items are manifest item elements, Spine the itemref elements.
inline std::string PackageDocument(const std::string& Items, const std::string& Spine,
                                   const std::string& Metadata = "<opf:metadata><dc:title>T</dc:title></opf:metadata>") {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">" + Metadata +
         "<manifest>" + Items + "</manifest><spine>" + Spine + "</spine></package>";
}

inline std::string Item(const std::string& Id, const std::string& Href,
                        const std::string& Type = "application/xhtml+xml") {
  return "<item id=\"" + Id + "\" href=\"" + Href + "\" media-type=\"" + Type + "\"/>";
}

inline std::string ItemRef(const std::string& Id) { return "<itemref idref=\"" + Id + "\"/>"; }

inline std::string Chapter(const std::string& Body) {
  return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head><body>" +
         Body + "</body></html>";
}

// A set QV_CORPUS wins, even when it is empty; otherwise the path is taken relative to the source
// directory.
inline std::string Corpus() {
  const char* c = std::getenv("QV_CORPUS");
  return c ? c : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

// Lists one level of the folder, subdirectories included, in no specified order.
inline std::vector<std::string> CorpusFiles(const std::string& Folder) {
  std::vector<std::string> files;
  const std::string dir = Corpus() + "/" + Folder;
  // Without this check the iterator would throw for a missing folder; callers get an empty list
  // instead.
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().string());
  return files;
}

}  // namespace qvtest
