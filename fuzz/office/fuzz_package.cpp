// Fuzz target of the package document: a zip package from the bytes, every entry parsed as XML,
// every relationships part resolved (targets, file names, the next free id). A bad package may
// only raise the runtime's and the readers' own errors; no crash, no hang, and no entry inflated
// beyond the package's budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/zip_stream.h"
#include "markup/node_list.h"
#include "office/oo_document.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Protected packages are fuzz_decrypt's.
  if (size >= 4 && std::memcmp(data, "\xD0\xCF\x11\xE0", 4) == 0) return 0;
  static const bool budget = [] {
    THtZIP::SetMaxInflateSize(int64_t(64) << 20);
    return true;
  }();
  (void)budget;
  TOODocument doc;
  doc.SetTextOnly(true);
  rtl::TPointerStream s(data, int64_t(size));
  try {
    doc.LoadFromStream(s);
  } catch (const rtl::Exception&) {
    return 0;
  }
  for (int32_t i = 0; i < doc.FZip->FileCount(); ++i) {
    const int64_t before = doc.InflateBudget();
    const String& name = doc.FZip->FileName(i);
    const bool rels = name.size() > 5 && name.compare(name.size() - 5, 5, u".rels") == 0;
    try {
      auto node = doc.ReadXMLEntry(i, rels ? &TOORelations::ClassRef : nullptr);
      if (doc.InflateBudget() < 0 || before - doc.InflateBudget() > int64_t(doc.FZip->FileInfo(i).UncompressedSize))
        std::abort();
      if (auto* r = dynamic_cast<TOORelations*>(node.get())) {
        r->FBasePath = name.substr(0, name.rfind(u'/') + 1);
        if (r->ChildNodeList())
          for (THtNode* c : *r->ChildNodeList()) {
            const String id = c->GetAttribute(u"Id");
            (void)r->GetFileName(id);
            (void)r->AbsolutetoRelative(r->RelativetoAbsolute(c->GetAttribute(u"Target")));
          }
        (void)r->GenRelID();
      }
    } catch (const rtl::Exception&) {
    }
  }
  try {
    (void)doc.LoadXML(u"[Content_Types].xml");
    (void)doc.LoadXML(u"no/such/part.xml");
  } catch (const rtl::Exception&) {
  }
  return 0;
}
