// Fuzz target of the template engine: the input's first line is a data node's XML, the rest the
// template text. Rendering may only raise the engine's and the runtime's errors; no crash, no
// endless loop, and no output beyond the budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "office/templates/html_templates.h"
#include "rtl/strings.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = rtl::UTF8ToUTF16(std::string(reinterpret_cast<const char*>(data), size));
  const size_t line = text.find(u'\n');
  const String xml = line == String::npos ? String() : text.substr(0, line);
  const String tpl = line == String::npos ? text : text.substr(line + 1);
  std::unique_ptr<THtXMLNode> node;
  try {
    if (!xml.empty()) node = std::make_unique<THtXMLNode>(xml);
  } catch (const rtl::Exception&) {
  }
  try {
    THtTemplate t(tpl, (size & 1) != 0);
    if (node) t.SetVariable(u"v", node.get());
    const String out = t.Render(node.get());
    if (int64_t(out.size()) > TemplateMaxOutput + 1024) std::abort();
  } catch (const rtl::Exception&) {
  }
  return 0;
}
