// Helpers shared by the markup tests: conversions for messages and expectations, the common
// part of the one-line tree dumps, and finding the files of the shared corpus.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "markup/attributes.h"
#include "markup/node_tree.h"
#include "rtl/strings.h"

namespace qvtest {

inline std::string U8(qv::StringView s) { return rtl::UTF16ToUTF8(s); }
inline qv::String U16(std::string_view s) { return rtl::UTF8ToUTF16(s); }

// The element part of the tree dumps: tag[name=value ...]{content}, the attributes and the
// content only where there are any.
inline std::string DumpElementHead(const qv::THtNode* n) {
  std::string s = U8(n->FTag);
  if (n->FAttributes && n->FAttributes->Count > 0) {
    s += "[";
    for (int32_t i = 0; i < n->FAttributes->Count; ++i) {
      if (i) s += " ";
      s += U8(n->FAttributes->GetName(i)) + "=" + U8(n->FAttributes->GetValue(i));
    }
    s += "]";
  }
  if (!n->FContent.empty()) s += "{" + U8(n->FContent) + "}";
  return s;
}

// The path of a corpus file, or nothing when QV_CORPUS is unset or the file is absent.
inline std::optional<std::string> CorpusFile(const std::string& rel) {
  const char* dir = std::getenv("QV_CORPUS");
  if (!dir || !*dir) return std::nullopt;
  std::string p = std::string(dir) + "/" + rel;
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  return p;
}

inline qv::TBytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return qv::TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace qvtest
