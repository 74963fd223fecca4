// The package document, its relations and the decryption of a protected package when an
// allocation fails: each raises and frees what it had, or gives the result of the run without.
#include <gtest/gtest.h>

#include <string>

#include "../rtl/zip_writer.h"
#include "markup/alloc_faults.h"
#include "markup/node_list.h"
#include "office/office_decryption.h"
#include "office/oo_document.h"
#include "package_encryptor.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

const std::string& Package() {
  static const std::string zip = qvtest::MakeZip(
      {{"[Content_Types].xml", "<Types><Default Extension=\"xml\"/></Types>"},
       {"word/document.xml", "<w:document><w:body><w:p/></w:body></w:document>", true},
       {"word/_rels/document.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"media/a.png\"/>"
        "<Relationship Id=\"rId2\" Target=\"../x.xml\"/></Relationships>",
        true}});
  return zip;
}

// Every entry's tree and every relation resolved, as text.
std::string Dump(TOODocument& Doc) {
  std::string out;
  for (int32_t i = 0; i < Doc.FZip->FileCount(); ++i) out += rtl::UTF16ToUTF8(Doc.ReadXMLEntry(i)->Code()) + ";";
  auto rels = Doc.LoadXML(u"word/_rels/document.xml.rels", &TOORelations::ClassRef);
  auto* r = static_cast<TOORelations*>(rels.get());
  r->FBasePath = u"word/";
  out += rtl::UTF16ToUTF8(r->GetFileName(u"rId1") + u"|" + r->GetFileName(u"rId2") + u"|" + r->GenRelID());
  out += rtl::UTF16ToUTF8(Doc.LoadXML(u"missing.xml")->Tag());
  return out;
}

TEST(OOAllocFaults, PackagePartsAndRelations) {
  EveryAllocationFails([](const std::function<void()>& Done) {
    std::string dump;
    {
      TOODocument d;
      d.LoadFromBytes(TBytes(Package().begin(), Package().end()));
      dump = Dump(d);
    }
    Done();
    return dump;
  });
}

TEST(OOAllocFaults, ProtectedPackage) {
  const std::string file =
      qvtest::AgileFile(qvtest::MakeAgilePackage(Package(), u"pw", haSHA256, "SHA256", 20, 128));
  EveryAllocationFails([&file](const std::function<void()>& Done) {
    std::string dump;
    {
      TOODocument d;
      d.FPassword = u"pw";
      d.LoadFromBytes(TBytes(file.begin(), file.end()));
      dump = Dump(d);
    }
    Done();
    return dump;
  });
}

}  // namespace
}  // namespace qv
