// The shape fuzz targets' check of drawing HTML: read back as XML, with the only void elements
// the drawings write (line breaks) and their only named entity (the no-break space) written the
// XML way; a document that does not read aborts.
#pragma once

#include <cstdlib>

#include "markup/xml_node.h"
#include "rtl/exceptions.h"

inline void CheckHTML(qv::String HTML) {
  for (size_t i; (i = HTML.find(u"<br>")) != qv::String::npos;) HTML.replace(i, 4, u"<br/>");
  for (size_t i; (i = HTML.find(u"&nbsp;")) != qv::String::npos;) HTML.replace(i, 6, u"&#160;");
  try {
    qv::THtXMLNode Tree(u"<root>" + HTML + u"</root>");
  } catch (const ::rtl::Exception&) {
    std::abort();
  }
}
