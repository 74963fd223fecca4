// A small zip writer for the tests of the zip reader: stored or deflated entries, with the
// directory fields given as they are so that broken archives can be made too.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

// Deflate defaults to false, so a test that gives just a name and data gets a stored entry.
struct TZipEntryDesc {
  std::string Name;
  std::string Data;
  bool Deflate = false;
};

// Appends the low 16 bits, low byte first. Put32 and Put64 build on this order, so 0x04034b50
// comes out as 50 4B 03 04.
inline void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline void Put64(std::string& s, uint64_t v) {
  Put32(s, uint32_t(v));
  Put32(s, uint32_t(v >> 32));
}

inline std::string RawDeflate(const std::string& in) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream without zlib's header and checksum, the form a
  // ZIP entry holds.
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Sized from deflateBound so that the single Z_FINISH call can complete; total_out then cuts off
  // the unused tail.
  std::string out(deflateBound(&zs, uLong(in.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = uInt(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The archive; Zip64 adds the ZIP64 end record and locator (with all-ones fields in the end record).
inline std::string MakeZip(const std::vector<TZipEntryDesc>& Entries, bool Zip64 = false) {
  // One loop fills both buffers: local headers with data go to out, directory records to cd, which
  // is appended once all entries are written.
  std::string out, cd;
  for (const TZipEntryDesc& e : Entries) {
    const std::string data = e.Deflate ? RawDeflate(e.Data) : e.Data;
    // Taken over the unpacked data, for deflated entries too.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), uInt(e.Data.size())));
    // Read before the local header is appended, so it points at that header's first byte.
    const uint32_t offset = uint32_t(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, e.Deflate ? 8 : 0);
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, uint32_t(data.size()));
    Put32(out, uint32_t(e.Data.size()));
    Put16(out, uint32_t(e.Name.size()));
    Put16(out, 0);
    out += e.Name;
    out += data;
    Put32(cd, 0x02014b50);
    Put16(cd, 20);
    Put16(cd, 20);
    Put16(cd, 0);
    Put16(cd, e.Deflate ? 8 : 0);
    Put32(cd, 0);
    Put32(cd, crc);
    Put32(cd, uint32_t(data.size()));
    Put32(cd, uint32_t(e.Data.size()));
    Put16(cd, uint32_t(e.Name.size()));
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, 0);
    Put32(cd, offset);
    cd += e.Name;
  }
  const uint64_t cdOffset = out.size();
  out += cd;
  if (Zip64) {
    const uint64_t at = out.size();
    Put32(out, 0x06064b50);
    // Counts the bytes after this field: 2 + 2 + 4 + 4, then four 8-byte values, makes 44.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, Entries.size());
    Put64(out, Entries.size());
    Put64(out, cd.size());
    Put64(out, cdOffset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, at);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // All-ones values send a reader to the ZIP64 record for the real figures.
  Put16(out, Zip64 ? 0xFFFF : uint32_t(Entries.size()));
  Put16(out, Zip64 ? 0xFFFF : uint32_t(Entries.size()));
  Put32(out, Zip64 ? 0xFFFFFFFF : uint32_t(cd.size()));
  Put32(out, Zip64 ? 0xFFFFFFFF : uint32_t(cdOffset));
  // A comment length of zero keeps the end record at 22 bytes, which tests that count offsets back
  // from the end rely on.
  Put16(out, 0);
  return out;
}

}  // namespace qvtest
