/*
 * Opens the document's zip package and hands out its parts as node trees. LoadDocument picks a
 * direct or a decrypting route by the first bytes of FStream, and both end in OpenPackage, which
 * sets the zip reader, the name index and the inflation budget. LoadXML finds a part through that
 * index and reads it through ReadEntry, which lowers the shared budget. Before a package is open,
 * LoadXML yields the dummy node while ReadEntry raises.
 */
#include "office/oo_document.h"

#include <algorithm>

#include "foundation/zip_stream.h"
#include "office/office_conversions.h"
#include "office/office_decryption.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TOODocument, THtOfficeDocument)

TOODocument::~TOODocument() {
  // FZip goes first and FPackageStream last, because the archive may be open over that stream;
  // plain member destruction would free the stream first.
  FZip.reset();
  FMainPart.reset();
  FStylesPart.reset();
  FTableStylesPart.reset();
  FMainRelations.reset();
  FThemePart.reset();
  FSettingsPart.reset();
  FThemeRelations.reset();
  FFontTablePart.reset();
  FFontTableRelations.reset();
  FPackageStream.reset();
}

void TOODocument::LoadDocument() {
  const int64_t at = FStream->Position();
  uint8_t sig[4] = {};
  const int64_t got = FStream->Read(sig, 4);
  // Both routes must see the package from its first byte. A source shorter than four bytes takes
  // the zip route.
  FStream->Seek(at, rtl::soBeginning);
  if (got == 4 && sig[0] == 0xD0 && sig[1] == 0xCF && sig[2] == 0x11 && sig[3] == 0xE0) DecryptPackage();
  else OpenPackage(FStream);
}

void TOODocument::OpenPackage(rtl::TStream* Stream) {
  auto zip = std::make_unique<TZipFile>();
  zip->Open(Stream, rtl::zmRead);
  std::unordered_map<String, int32_t> index;
  index.reserve(size_t(zip->FileCount()));
  for (int32_t i = 0; i < zip->FileCount(); ++i) index.emplace(zip->FileName(i), i);
  // Members change only after the archive has opened and been indexed, so an exception from Open
  // leaves them as they were.
  FEntryIndex = std::move(index);
  FInflateBudget = THtZIP::MaxInflateSize();
  FZip = std::move(zip);
}

void TOODocument::DecryptPackage() {
  TBytes plain = DecryptOfficePackage(*FStream, FPassword, FOnPasswordRequest, this);
  FPackageStream = std::make_unique<rtl::TBytesStream>(std::move(plain));
  OpenPackage(FPackageStream.get());
}

int32_t TOODocument::EntryIndex(const String& Name) const {
  const auto it = FEntryIndex.find(Name);
  return it == FEntryIndex.end() ? -1 : it->second;
}

void TOODocument::ReadEntry(int32_t Index, TBytes& Bytes) {
  if (!FZip) throw EZipException("Zip file is not open");
  FZip->SetMaxEntrySize(std::min(FInflateBudget, TZipFile::DefaultMaxEntrySize));
  FZip->Read(Index, Bytes);
  // Charged per read, so reading one entry twice costs its size twice.
  FInflateBudget -= int64_t(Bytes.size());
}

std::unique_ptr<THtXMLNode> TOODocument::LoadXML(const String& FileName, THtNodeClass NodeClass, void* TagObject) {
  const int32_t i = FZip ? EntryIndex(FileName) : -1;
  if (i < 0) return THtXMLNode::CreateWithTag(u"<dummy/>", TagObject, NodeClass);
  return ReadXMLEntry(i, NodeClass, TagObject);
}

std::unique_ptr<THtXMLNode> TOODocument::ReadXMLEntry(int32_t Index, THtNodeClass NodeClass, void* TagObject) {
  TBytes bytes;
  ReadEntry(Index, bytes);
  String text = BytestoString(bytes, 65001, 0, -1);
  bytes = TBytes();
  return THtXMLNode::CreateWithTag(text, TagObject, NodeClass);
}

}  // namespace qv
