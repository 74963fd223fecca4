/*
 * Passes each conversion call, with the class that the virtual OfficeDocumentClass names, to the
 * static functions of THtOfficeDocument, and reads a bounded part of another stream. TStreamClone
 * keeps no position of its own: Read and Seek use the source's, so other users of the source move
 * the window's position too. Creating a window does not move the source, so a first Read without a
 * Seek starts wherever the source stands.
 */
#include "office/converters.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace qv {

String TBaseConverterInt::FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) {
  return THtOfficeDocument::FiletoHTML(OfficeDocumentClass(), AFileName, APassword);
}

String TBaseConverterInt::StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) {
  return THtOfficeDocument::StreamtoHTML(OfficeDocumentClass(), AStream, APassword);
}

String TBaseConverterInt::StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                                       const THtTextCallback& AOnText) {
  return THtOfficeDocument::StreamtoText(OfficeDocumentClass(), AStream, APassword, AOnText);
}

THtDocumentClass TBaseConverterInt::DocumentClass() { return DocumentClassToken(OfficeDocumentClass()); }

THtOfficeDocumentClass TBaseConverterInt::OfficeDocumentClass() {
  throw rtl::Exception("DocumentClass not implemented");
}

int64_t TStreamClone::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t pos = FSource->Position();
  // Before the window (a backward seek from the current position) nothing is read.
  if (pos < FStart) return 0;
  // With a window of 100 bytes from 50 and the source at 140, a request for 20 bytes reads 10.
  // Past the end the max turns the negative rest into 0.
  const int64_t n = std::min(Count, std::max<int64_t>(0, FStart + FSize - pos));
  if (n == 0) return 0;
  return FSource->Read(Buffer, n);
}

int64_t TStreamClone::Write(const void* Buffer, int64_t Count) { throw rtl::EWriteError("Stream is read-only"); }

int64_t TStreamClone::Seek(int64_t Offset, rtl::TSeekOrigin Origin) {
  int64_t target;
  switch (Origin) {
    case rtl::soBeginning: target = FStart + Offset; break;
    case rtl::soCurrent: target = FSource->Position() + Offset; break;
    default: target = FStart + FSize + Offset; break;
  }
  // A mere question for the position is answered without a seek on the source.
  if (Origin == rtl::soCurrent && Offset == 0) return target - FStart;
  return FSource->Seek(target, rtl::soBeginning) - FStart;
}

}  // namespace qv
