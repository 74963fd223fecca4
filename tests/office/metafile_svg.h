// What the metafile player makes of a picture, for the EMF tests: the SVG text, the drawing
// between the root element and its end, and how often a text occurs in it.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "office/metafile/metafile_image.h"

namespace qvtest {

inline std::string MetafileSvg(const qv::TBytes& B, bool Skip = false) {
  return rtl::UTF16ToUTF8(qv::THtEMFImage::MetafiletoSVG(B, qv::TRect(), qv::String(), Skip));
}

inline std::string MetafileBody(const qv::TBytes& B) {
  const std::string s = MetafileSvg(B);
  EXPECT_THAT(s, ::testing::StartsWith("<svg "));
  const size_t a = s.find('>') + 1;
  return s.size() >= a + 6 ? s.substr(a, s.size() - a - 6) : std::string();
}

inline size_t CountOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace qvtest
