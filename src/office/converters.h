// The converter objects the registry hands out per file type: each names a document class and
// forwards every call to that class's conversion functions. TStreamClone is a read-only window
// onto a part of another stream.
#pragma once

#include <cstdint>

#include "canvas/document_converter.h"
#include "office/office_document.h"
#include "rtl/stream.h"

namespace qv {

class TBaseConverterInt : public IHtDocumentConverter {
 public:
  String FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) override;
  String StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) override;
  String StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                      const THtTextCallback& AOnText) override;
  // The registry's token for the document class (the class descriptor's address).
  THtDocumentClass DocumentClass() override;
  // The document class every call goes to. Raises rtl::Exception "DocumentClass not
  // implemented" here; each registered converter overrides it.
  virtual THtOfficeDocumentClass OfficeDocumentClass();
};

// The registry's token of a document class, for UnRegisterConverter.
inline THtDocumentClass DocumentClassToken(THtOfficeDocumentClass AClass) {
  return reinterpret_cast<THtDocumentClass>(AClass);
}

// A read-only window of Size bytes from Start of Source, which it does not own. Reads never leave
// the window at either end; positions are relative to Start.
class TStreamClone : public rtl::TStream {
 public:
  TStreamClone(rtl::TStream& Source, int64_t Start, int64_t Size, TObject* Owner = nullptr)
      : FSource(&Source), FStart(Start), FSize(Size), FOwner(Owner) {}

  int64_t Size() override { return FSize; }
  int64_t Read(void* Buffer, int64_t Count) override;
  // Raises EWriteError: the window is read-only.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // From the end, Offset counts as other streams take it (end + Offset, Offset <= 0 to stay
  // inside). Answers the position relative to the window's start.
  int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override;

  rtl::TStream* FSource;
  int64_t FStart;
  int64_t FSize;
  // The object that made the window.
  TObject* FOwner;
};

}  // namespace qv
