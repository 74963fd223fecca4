/*
 * Starts the load of a book from a file's bytes or from a borrowed stream, setting the name or
 * stream fields before the document's own loading code runs.
 */
#include "formats/ebook/book_loading.h"

#include "rtl/files.h"

namespace qv {

void LoadBookFromFile(THtOfficeDocument& Doc, const String& FileName) {
  Doc.FFileName = FileName;
  const size_t slash = FileName.rfind(u'/');
  Doc.FShortFileName = slash == String::npos ? FileName : FileName.substr(slash + 1);
  Doc.LoadFromBytes(rtl::ReadAllBytes(FileName));
}

void LoadBookFromStream(THtOfficeDocument& Doc, rtl::TStream& Stream) {
  Doc.FStream = &Stream;
  Doc.FStreamNotOwned = true;
  Doc.FStreamSize = Stream.Size();
  Doc.LoadDocument();
}

}  // namespace qv
