// The list tables of a binary Word file: list formats (LSTF) with their levels (LVL), list
// overrides (LFO) with their level overrides, and the stack of lists a paragraph walk keeps open.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/word/doc_structures.h"
#include "rtl/strings.h"

namespace qv {

class THtmlNode;

// One LSTF, 28 bytes as stored.
struct TWordListFormat {
  uint8_t Raw[28] = {};
  int32_t Lsid() const { return TWordBytes(Raw, 28).I32(0); }
  bool IsSimple() const { return (Raw[26] & 1) != 0; }
  int32_t LevelCount() const { return IsSimple() ? 1 : 9; }
};

// One list level: the 28-byte LVLF, its number text and its paragraph then character properties.
struct TLVLF {
  uint8_t Raw[28] = {};
  String NumberText;
  TWordPropertyList Sprms;
  int32_t StartAt() const { return TWordBytes(Raw, 28).I32(0); }
  uint8_t Nfc() const { return Raw[4]; }
  uint8_t CbGrpprlChpx() const { return Raw[24]; }
  uint8_t CbGrpprlPapx() const { return Raw[25]; }
};

struct TWordLevelOverride {
  bool Formatting = false;
  int32_t Level = 0;
  uint8_t Raw[8] = {};  // iStartAt, then the flags word
  TLVLF Lvl;            // only when Formatting is set
};

struct TWordListOverrideData {
  int32_t Lsid = 0;
  uint16_t AutoNumIndex = 0;
  std::vector<TWordLevelOverride> Levels;
  int32_t Counters[11] = {};
  int32_t ListFormat = -1;  // index into the list formats; -1 for none
};

struct TWordListStackItem {
  THtmlNode* Node = nullptr;
  int32_t Ilfo = 0;
  int32_t Level = 0;
};

// The CSS list-style-type of a Word number format.
String ListStyleTypeCSS(int32_t Nfc);
// Reads one LVL at Pos of Bytes; false when its fixed part does not fit.
bool ReadListLevel(TWordBytes Bytes, int64_t& Pos, TLVLF& Level);

}  // namespace qv
