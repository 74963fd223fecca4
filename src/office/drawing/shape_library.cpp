#include "office/drawing/shape_library.h"

#include "office/office_conversions.h"
#include "rtl/exceptions.h"
#include "rtl/resources.h"
#include "rtl/threads.h"

namespace qv {

namespace {

// The built-in file of preset definitions (plain XML: the embedding needs no archive).
constexpr const char* SPresetResource = "presetshapedefinitions.xml";

TOOShapeLibrary* GShapeLibrary = nullptr;
rtl::TCriticalSection* GShapeLibraryLock = nullptr;

}  // namespace

TOOShapeLibrary::TOOShapeLibrary() {
  rtl::TResourceStream Stream(SPresetResource);
  TBytes Bytes(size_t(Stream.Size()));
  if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
  // The file is ASCII (a byte-order mark, where a copy has one, is dropped before parsing).
  size_t Start = Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF ? 3 : 0;
  const String Text = ASCIIBytestoString(Bytes, int32_t(Start), int32_t(Bytes.size() - Start));
  FRoot = std::make_unique<THtXMLNode>(Text);
}

THtXMLNode* TOOShapeLibrary::ShapeDefinition(const String& Name) const {
  return FRoot ? FRoot->NodebyName(Name) : nullptr;
}

TOOShapeLibrary* GetShapeLibrary() {
  if (!GShapeLibraryLock) throw rtl::EAssertionFailed(String(rtl::SAssertionFailed) + u" (htoffice)");
  rtl::TLockScope Lock(*GShapeLibraryLock);
  if (!GShapeLibrary) GShapeLibrary = new TOOShapeLibrary();
  return GShapeLibrary;
}

void StartShapeLibrary() {
  if (!GShapeLibraryLock) GShapeLibraryLock = new rtl::TCriticalSection();
}

void FinishShapeLibrary() {
  delete GShapeLibrary;
  GShapeLibrary = nullptr;
  delete GShapeLibraryLock;
  GShapeLibraryLock = nullptr;
}

}  // namespace qv
