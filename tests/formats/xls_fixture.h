// Little-endian writers for the BIFF records that the workbook tests build, and a loader that
// wraps a record stream into a compound file's "Workbook" stream (the BIFF8 layouts).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/spreadsheet/xls_document.h"
#include "office/cfb_writer.h"
#include "rtl/stream.h"

namespace qvtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}

inline void Put32(Bytes& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

// A record stream, record by record.
struct TBiffStream {
  Bytes Data;
  void Rec(uint16_t Type, const Bytes& Body) {
    Put16(Data, Type);
    Put16(Data, uint32_t(Body.size()));
    Data.insert(Data.end(), Body.begin(), Body.end());
  }
  void WorksheetBOF() { Rec(0x0809, {0, 6, 0x10, 0}); }
  static Bytes Head(uint16_t Row, uint16_t Col, uint16_t XF) {
    Bytes b;
    Put16(b, Row);
    Put16(b, Col);
    Put16(b, XF);
    return b;
  }
  // A BIFF8 FONT record: height in twips, options byte, colour index, weight, escapement,
  // underline and a compressed name.
  void Font(uint16_t Height, uint8_t Options, uint16_t Color, uint16_t Weight, const std::string& Name,
            uint16_t Escapement = 0, uint8_t Underline = 0) {
    Bytes b;
    Put16(b, Height);
    Put16(b, Options);
    Put16(b, Color);
    Put16(b, Weight);
    Put16(b, Escapement);
    b.push_back(Underline);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    b.push_back(uint8_t(Name.size()));
    b.push_back(0);
    b.insert(b.end(), Name.begin(), Name.end());
    Rec(0x0031, b);
  }
};

// Loaded from a compound file's "Workbook" stream, so the BIFF8 layouts apply.
// Prepare, when given, sets the document up before it loads.
inline std::unique_ptr<qv::TExcelDocument> LoadWorkbook(Bytes Data,
                                                        const std::function<void(qv::TExcelDocument&)>& Prepare = {}) {
  Data.resize(std::max<size_t>(Data.size(), 5000), 0);
  const std::string img =
      MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {u"Workbook", 2, -1, -1, -1, std::string(Data.begin(), Data.end())}})
          .Bytes;
  auto doc = std::make_unique<qv::TExcelDocument>();
  if (Prepare) Prepare(*doc);
  rtl::TBytesStream s(rtl::TBytes(img.begin(), img.end()));
  doc->LoadFromStream(s);
  return doc;
}

}  // namespace qvtest
