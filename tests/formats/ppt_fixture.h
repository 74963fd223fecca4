// Builds PowerPoint 97-2003 files in memory for the presentation tests and the fuzzer: the
// "PowerPoint Document" stream with its document container, slide and master containers,
// persist directories and user edits, the "Current User" stream, both inside a compound file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "office/cfb_writer.h"
#include "office/officeart_writer.h"

namespace qvtest {

inline Bytes Data32(std::initializer_list<uint32_t> Words) {
  Bytes b;
  for (uint32_t w : Words) Put32(b, w);
  return b;
}

// One text of a slide list: the text type, the text, and whether it is stored as 8-bit bytes.
struct TPptText {
  uint32_t Type = 1;
  std::u16string Text;
  bool Bytes8 = false;
  bool Runs = true;
};

struct TPptSlide {
  uint32_t SlideId = 256;
  uint32_t MasterId = 0;
  bool Master = false;
  std::vector<Bytes> Shapes;  // shape containers (0xF004), drawn after the drawing's own group
  std::vector<TPptText> Texts;
  std::vector<uint32_t> Scheme;  // eight colours when not empty
  bool InDirectory = true;
  std::vector<Bytes> Extra;  // further records of the slide container
};

// A shape container: shape record, properties, a 16-byte anchor in master units and an optional
// client text box with its own text.
inline Bytes PptShape(uint32_t Id, uint32_t Flags, const std::vector<TProp>& Props, const std::u16string& Text = u"",
                      int32_t L = 576, int32_t T = 576, int32_t R = 2880, int32_t B = 1152, uint32_t TextType = 4) {
  Bytes c = ShapeRecord(1, Id, Flags);
  if (!Props.empty()) Append(c, PropertyTable(Props));
  Append(c, Anchor16(L, T, R, B));
  if (!Text.empty()) {
    Bytes tb = Record(0x0F9F, 0, Data32({TextType}));
    Append(tb, Record(0x0FA0, 0, Utf16(Text)));
    Append(c, Container(0xF00D, tb));
  }
  return Container(0xF004, c);
}

// The runs of a text without any property: one paragraph run and one character run over it.
inline Bytes PlainRuns(size_t Length) {
  Bytes d;
  Put32(d, uint32_t(Length + 1));
  Put16(d, 0);
  Put32(d, 0);
  Put32(d, uint32_t(Length));
  Put32(d, 0);
  return Record(0x0FA1, 0, d);
}

// A shape container that shows the embedded object ObjectId.
inline Bytes PptObjectShape(uint32_t Id, uint32_t ObjectId) {
  Bytes c = ShapeRecord(75, Id, 0xA00);
  Append(c, PropertyTable({{0x0181, 0x00FFFFFF}, {0x01BF, 0x00100010}}));
  Append(c, Anchor16(576, 576, 1152, 1152));
  Append(c, Container(0xF011, Record(0x0BC1, 0, Data32({ObjectId}))));
  return Container(0xF004, c);
}

// A text master style record of one level for a text type: the paragraph exception's mask and
// fields, then the character exception's.
inline Bytes MasterStyle(uint16_t TextType, uint32_t PFMask, const Bytes& PFFields, uint32_t CFMask,
                         const Bytes& CFFields) {
  Bytes d;
  Put16(d, 1);
  if (TextType >= 5) Put16(d, 0);
  Put32(d, PFMask);
  Append(d, PFFields);
  Put32(d, CFMask);
  Append(d, CFFields);
  return Record(0x0FA3, TextType, d);
}

class TPptBuilder {
 public:
  std::vector<TPptSlide> Slides;   // masters and slides, in their lists' order
  std::vector<std::u16string> Fonts;
  uint32_t Width = 5760, Height = 4320;
  uint32_t Token = 0xE391C05F;
  bool WithCurrentUser = true;
  // Slides whose container is written again by a second, newer edit, with other texts.
  std::map<size_t, TPptSlide> NewerEdit;
  // Embedded objects: object id and the whole storage record (header and data) its persist
  // id names; persist ids 100 on.
  std::vector<std::pair<uint32_t, Bytes>> Objects;
  Bytes EnvironmentExtra;  // further records of the environment

  std::string Build() const {
    Bytes stream;
    std::vector<std::pair<uint32_t, uint32_t>> dir;  // persist id, offset
    // Persist ids: 1 the document, 2.. the slides in order.
    for (size_t i = 0; i < Slides.size(); ++i) {
      const uint32_t off = uint32_t(stream.size());
      Append(stream, SlideContainer(Slides[i]));
      if (Slides[i].InDirectory) dir.emplace_back(uint32_t(2 + i), off);
    }
    for (size_t i = 0; i < Objects.size(); ++i) {
      dir.emplace_back(uint32_t(100 + i), uint32_t(stream.size()));
      Append(stream, Objects[i].second);
    }
    dir.emplace_back(1, uint32_t(stream.size()));
    Append(stream, DocumentContainer());
    uint32_t editOff = AppendEdit(stream, dir, 0);
    if (!NewerEdit.empty()) {
      std::vector<std::pair<uint32_t, uint32_t>> dir2;
      for (const auto& [i, s] : NewerEdit) {
        dir2.emplace_back(uint32_t(2 + i), uint32_t(stream.size()));
        Append(stream, SlideContainer(s));
      }
      editOff = AppendEdit(stream, dir2, editOff);
    }
    Bytes cu;
    Bytes cud = Data32({20, Token, editOff, 0, 0});
    cu = Record(0x0FF6, 0, cud);
    std::vector<TCfbEntry> e = {{u"Root Entry", 5, -1, -1, 1, ""},
                                {u"PowerPoint Document", 2, -1, WithCurrentUser ? 2 : -1, -1,
                                 std::string(stream.begin(), stream.end())}};
    if (WithCurrentUser) e.push_back({u"Current User", 2, -1, -1, -1, std::string(cu.begin(), cu.end())});
    return MakeCfb(e).Bytes;
  }

 private:
  static uint32_t AppendEdit(Bytes& Stream, const std::vector<std::pair<uint32_t, uint32_t>>& Dir, uint32_t Previous) {
    Bytes d;
    for (const auto& [id, off] : Dir) {
      Put32(d, id | (1u << 20));
      Put32(d, off);
    }
    const uint32_t dirOff = uint32_t(Stream.size());
    Append(Stream, Record(0x1772, 0, d));
    const uint32_t editOff = uint32_t(Stream.size());
    Append(Stream, Record(0x0FF5, 0, Data32({256, 0x03000000, Previous, dirOff, 1, 100, 1})));
    return editOff;
  }

  static Bytes SlideContainer(const TPptSlide& S) {
    Bytes atom(24, 0);
    for (int i = 0; i < 4; ++i) atom[size_t(12 + i)] = uint8_t(S.MasterId >> (8 * i));
    Bytes c = Record(0x03EF, 0, atom, 2);
    Bytes dg = Record(0xF008, 1, Data32({uint32_t(S.Shapes.size() + 1), 1024}));
    Bytes group = Container(0xF004, [] {
      Bytes g = Record(0xF009, 0, Data32({0, 0, 0, 0}), 1);
      Append(g, ShapeRecord(0, 1024, 0x5));
      return g;
    }());
    for (const Bytes& s : S.Shapes) Append(group, s);
    Append(dg, Container(0xF003, group));
    Append(c, Container(0x040C, Container(0xF002, dg)));
    if (!S.Scheme.empty()) {
      Bytes cs;
      for (uint32_t v : S.Scheme) Put32(cs, v);
      Append(c, Record(0x07F0, 1, cs));
    }
    for (const Bytes& x : S.Extra) Append(c, x);
    return Container(S.Master ? 0x03F8 : 0x03EE, c);
  }

  Bytes SlideList(bool Masters) const {
    Bytes l;
    for (size_t i = 0; i < Slides.size(); ++i) {
      const TPptSlide& s = Slides[i];
      if (s.Master != Masters) continue;
      Append(l, Record(0x03F3, 0, Data32({uint32_t(2 + i), 0, uint32_t(s.Texts.size()), s.SlideId, 0})));
      for (const TPptText& t : s.Texts) {
        Append(l, Record(0x0F9F, 0, Data32({t.Type})));
        if (t.Bytes8) {
          Bytes b;
          for (char16_t ch : t.Text) b.push_back(uint8_t(ch));
          Append(l, Record(0x0FA8, 0, b));
        } else {
          Append(l, Record(0x0FA0, 0, Utf16(t.Text)));
        }
        if (t.Runs) Append(l, PlainRuns(t.Text.size()));
      }
    }
    return Container(0x0FF0, l);
  }

  Bytes DocumentContainer() const {
    Bytes atom = Data32({Width, Height, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes c = Record(0x03E9, 0, atom, 1);
    Bytes fonts;
    for (const std::u16string& f : Fonts) {
      Bytes e(68, 0);
      for (size_t k = 0; k < f.size() && k < 32; ++k) {
        e[2 * k] = uint8_t(f[k]);
        e[2 * k + 1] = uint8_t(f[k] >> 8);
      }
      Append(fonts, Record(0x0FB7, uint16_t(&f - Fonts.data()), e));
    }
    Bytes env = Container(0x07D5, fonts);
    Append(env, EnvironmentExtra);
    Append(c, Container(0x03F2, env));
    if (!Objects.empty()) {
      Bytes list;
      for (size_t i = 0; i < Objects.size(); ++i) {
        Bytes embed = Record(0x0FCD, 0, Data32({0, 0}), 0);
        Append(embed, Record(0x0FC3, 0, Data32({1, 0, Objects[i].first, 0, uint32_t(100 + i), 0}), 1));
        Append(list, Container(0x0FCC, embed));
      }
      Append(c, Container(0x0409, list));
    }
    Bytes masters = SlideList(true), slides = SlideList(false);
    masters[0] = uint8_t(masters[0] | 0x10);  // instance 1: main masters
    Append(c, masters);
    Append(c, slides);
    return Container(0x03E8, c);
  }
};

}  // namespace qvtest
