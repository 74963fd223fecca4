// Builds OfficeArt record streams for the drawing tests: records with their headers, property
// tables with complex data, and a document owner that answers the drawing look-ups from tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "office/officeart/officeart_pictures.h"
#include "office/officeart/officeart_shape.h"

namespace qvtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
inline void Put32(Bytes& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}
inline void Append(Bytes& B, const Bytes& More) { B.insert(B.end(), More.begin(), More.end()); }

// One record: header (version, instance, type, the data's length) and data.
inline Bytes Record(uint16_t Type, uint16_t Instance, const Bytes& Data, uint8_t Ver = 0) {
  Bytes b;
  Put16(b, uint32_t(Ver & 0x0F) | (uint32_t(Instance) << 4));
  Put16(b, Type);
  Put32(b, uint32_t(Data.size()));
  Append(b, Data);
  return b;
}
inline Bytes Container(uint16_t Type, const Bytes& Children) { return Record(Type, 0, Children, 0x0F); }

struct TProp {
  uint16_t Id;
  uint32_t Value;
  Bytes Complex = {};  // non-empty: the complex bit is set and the data follows the entries
};

// A property table record (0xF00B primary, 0xF121 secondary, 0xF122 tertiary).
inline Bytes PropertyTable(const std::vector<TProp>& Props, uint16_t Type = 0xF00B) {
  Bytes entries, complex;
  for (const TProp& p : Props) {
    Put16(entries, p.Id | (p.Complex.empty() ? 0 : 0x8000));
    Put32(entries, p.Complex.empty() ? p.Value : (p.Value ? p.Value : uint32_t(p.Complex.size())));
    Append(complex, p.Complex);
  }
  Append(entries, complex);
  return Record(Type, uint16_t(Props.size()), entries, 3);
}

// An array property's data: the 6-byte header, then the elements.
inline Bytes ArrayData(uint16_t NElems, uint16_t CbElem, const Bytes& Elements) {
  Bytes b;
  Put16(b, NElems);
  Put16(b, NElems);
  Put16(b, CbElem);
  Append(b, Elements);
  return b;
}

inline Bytes ShapeRecord(uint16_t ShapeType, uint32_t Id, uint32_t Flags) {
  Bytes d;
  Put32(d, Id);
  Put32(d, Flags);
  return Record(0xF00A, ShapeType, d, 2);
}

inline Bytes Anchor16(int32_t L, int32_t T, int32_t R, int32_t B, uint16_t Type = 0xF010) {
  Bytes d;
  Put32(d, uint32_t(L));
  Put32(d, uint32_t(T));
  Put32(d, uint32_t(R));
  Put32(d, uint32_t(B));
  return Record(Type, 0, d);
}

inline Bytes Utf16(const std::u16string& S) {
  Bytes b;
  for (char16_t c : S) Put16(b, c);
  return b;
}

// Loads a shape from the records inside a shape container.
inline std::unique_ptr<qv::TOfficeArtShape> LoadShape(const Bytes& Records, qv::TOfficeObject* Owner,
                                                      bool DefaultLine = false) {
  auto shape = std::make_unique<qv::TOfficeArtShape>(Owner, DefaultLine);
  ::rtl::TBytesStream s(Records);
  shape->LoadfromStream(s, int64_t(Records.size()));
  return shape;
}

// A document whose look-ups answer from tables, and which counts the text look-ups.
class TTestOwner : public qv::THtOfficeDocument {
 public:
  std::map<int32_t, qv::String> Fonts;
  std::map<int32_t, uint32_t> Colors;
  std::map<int32_t, qv::TOfficeText> Texts;
  std::vector<std::unique_ptr<qv::TOfficeArtPicture>> Pictures;
  std::map<int32_t, qv::String> Objects;
  int32_t TextLookups = 0;
  std::vector<uint32_t> TransparentCalls;

  void LoadDocument() override {}
  qv::String FontNamebyIndex(int32_t Index) override {
    auto it = Fonts.find(Index);
    return it == Fonts.end() ? qv::String() : it->second;
  }
  uint32_t ColorbyIndex(int32_t Index) override {
    auto it = Colors.find(Index);
    return it == Colors.end() ? 0 : it->second;
  }
  qv::TOfficeBlip* BlipbyIndex(int32_t Index) override {
    return Index >= 0 && size_t(Index) < Pictures.size() ? Pictures[size_t(Index)].get() : nullptr;
  }
  qv::TOfficeText TextbyIndex(int32_t Index) override {
    ++TextLookups;
    auto it = Texts.find(Index);
    return it == Texts.end() ? qv::TOfficeText() : it->second;
  }
  qv::String EmbeddedObjectHTML(int32_t Id, int32_t Width, int32_t Height) override {
    auto it = Objects.find(Id);
    return it == Objects.end() ? qv::String() : it->second;
  }
  void MakeTransparent(qv::TBytes& Data, qv::String& Ext, uint32_t TransparentColor) override {
    TransparentCalls.push_back(TransparentColor);
  }
  qv::TOfficeArtPicture& AddPicture(const qv::String& Kind, const qv::TBytes& Data) {
    Pictures.push_back(std::make_unique<qv::TOfficeArtPicture>());
    Pictures.back()->Kind = Kind;
    Pictures.back()->Data = Data;
    return *Pictures.back();
  }
};

}  // namespace qvtest
