// Fuzzes the SAX XML reader. The first byte chooses the declared encoding (bits 0-1), the mode
// (bit 2: ExtractText after a few events, else Next to the end with SkipLevel at some start
// tags) and the size of the pieces a second stream hands out (bits 3-7). The same bytes read in
// one block and in small pieces must give the same events; every event consumes input, so the
// number of events is bounded by the size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/fast_string.h"
#include "markup/sax_reader.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace {

class TPieceStream : public qv::TStream {
 public:
  TPieceStream(const uint8_t* Data, size_t Size, int64_t Piece) : FData(Data), FSize(int64_t(Size)), FPiece(Piece) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    int64_t n = std::min({Count, FPiece, FSize - FPos});
    if (n <= 0) return 0;
    std::memcpy(Buffer, FData + FPos, size_t(n));
    FPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, rtl::TSeekOrigin) override { return FPos; }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPiece;
  int64_t FPos = 0;
};

// The events (or the extracted text) of one reading, ending with the error when one is raised.
std::string Run(qv::TStream& s, qv::THtmlEncoding enc, bool extract, size_t size) {
  std::string out;
  qv::THtSAXXMLParser r(s, enc);
  size_t budget = 2 * size + 16;
  int64_t last = r.Position();
  try {
    int n = 0;
    while (r.Next()) {
      if (--budget == 0) abort();  // an event that consumed nothing
      if (r.Position() <= last) abort();  // every event consumes input
      last = r.Position();
      out += char('0' + r.EventType());
      out += rtl::UTF16ToUTF8(r.EventType() == qv::seText ? r.Text() : r.Tag());
      out += '\n';
      if (extract && ++n == 3) break;
      if (!extract && r.EventType() == qv::seTagStart && (r.Tag().size() & 3) == 1) r.SkipLevel();
    }
    if (extract) {
      qv::TFastString fs(1024);
      int calls = 0;
      r.ExtractText(fs, [&](qv::TObject*, qv::TFastString&) { return ++calls < 1000; });
      out += rtl::UTF16ToUTF8(fs.AsString());
    }
  } catch (const rtl::Exception& e) {
    out += std::string("error ") + e.what();
  }
  out += "@" + std::to_string(r.Level);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const qv::THtmlEncoding enc = qv::THtmlEncoding(mode & 3);
  const bool extract = (mode & 4) != 0;
  const int64_t piece = 1 + (mode >> 3);
  TPieceStream whole(data + 1, size - 1, int64_t(1) << 40);
  TPieceStream pieces(data + 1, size - 1, piece);
  std::string a = Run(whole, enc, extract, size);
  std::string b = Run(pieces, enc, extract, size);
  if (a != b) abort();
  return 0;
}
