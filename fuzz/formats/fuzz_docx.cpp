// Fuzzes the DOCX reader. The first byte chooses the mode: bit 0 clear puts the rest of the
// bytes into a fixed minimal package, split at its first two NUL bytes into word/document.xml,
// word/styles.xml and word/numbering.xml (a part not given is an empty styles part and no
// numbering part); bit 0 set takes them as the package itself; bit 1 asks for the text instead
// of the HTML; bit 2 takes the third piece as a font file embedded through the font table (with an
// obfuscation key when bit 3 is set) instead of the numbering part. Every failure must be an exception of the system's own, never a crash, a hang or
// a leak. fuzz_docx.dict holds the names of the property elements and attributes.
#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/rtl/zip_writer.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  qv::RegisterDOCXNodeClasses();
  const uint8_t mode = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string package = rest;
  if (!(mode & 1)) {
    const size_t first = rest.find('\0');
    const size_t second = first == std::string::npos ? first : rest.find('\0', first + 1);
    const std::string document = rest.substr(0, first);
    const std::string styles =
        first == std::string::npos ? std::string("<w:styles/>") : rest.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    std::vector<qvtest::TZipEntryDesc> parts = {{"[Content_Types].xml", "<Types/>", false},
                                                {"word/styles.xml", styles, true},
                                                {"word/document.xml", document, true}};
    const std::string third = second == std::string::npos ? std::string() : rest.substr(second + 1);
    if (mode & 4) {
      const std::string key = mode & 8 ? " w:fontKey=\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"" : "";
      parts.push_back({"word/fontTable.xml",
                       "<w:fonts><w:font w:name=\"F\"><w:embedRegular r:id=\"rF1\"" + key + "/></w:font></w:fonts>", true});
      parts.push_back({"word/_rels/fontTable.xml.rels",
                       "<Relationships><Relationship Id=\"rF1\" Type=\"font\" Target=\"fonts/font1.odttf\"/></Relationships>", true});
      parts.push_back({"word/fonts/font1.odttf", third, false});
    } else if (second != std::string::npos) {
      parts.push_back({"word/numbering.xml", third, true});
    }
    package = qvtest::MakeZip(parts);
  }
  try {
    qv::TDOCXDocument d;
    d.SetTextOnly(mode & 2);
    d.LoadFromBytes(qv::TBytes(package.begin(), package.end()));
    (void)(mode & 2 ? d.AsText(nullptr) : d.GetHTML());
  } catch (const rtl::Exception&) {
  }
  return 0;
}
