// Outlook message files built in memory for the message reader's tests and fuzz target: streams
// named by their path ("__recip_version1.0_#00000000/__substg1.0_3001001F"), the storages on
// the way made as they are first named, every storage's children in the order they were added.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../office/cfb_writer.h"

namespace qvtest {

inline std::string LE32(uint32_t V) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(V >> (8 * i));
  return s;
}

// UTF-16LE bytes of a text (no terminator).
inline std::string U16(const std::u16string& S) {
  std::string b;
  for (char16_t c : S) {
    b += char(c & 0xFF);
    b += char(c >> 8);
  }
  return b;
}

// One 16-byte property record: tag, flags 0, value (a size or a 32-bit number) and 4 zero bytes.
inline std::string Prop(uint32_t Tag, uint32_t Value) { return LE32(Tag) + LE32(0) + LE32(Value) + LE32(0); }

// A property stream: HeaderSize zero bytes, then the records.
inline std::string Props(size_t HeaderSize, const std::vector<std::string>& Records) {
  std::string s(HeaderSize, '\0');
  for (const std::string& r : Records) s += r;
  return s;
}

// The store-support mask with the Unicode bit: every string of the message is UTF-16.
inline std::string UnicodeMask() { return Prop(0x340D0003, 0x00040000); }

class TMsgBuilder {
 public:
  TMsgBuilder& Add(const std::string& Path, const std::string& Data) {
    Streams.push_back({Path, Data});
    return *this;
  }
  // A UTF-16 string property of the storage Prefix ("" for the message, else a path with a
  // trailing "/"), named by its identifier: "0037" gives "__substg1.0_0037001F".
  TMsgBuilder& Text(const std::string& Prefix, const std::string& Id, const std::u16string& Value) {
    return Add(Prefix + "__substg1.0_" + Id + "001F", U16(Value));
  }

  std::string Build() const {
    std::vector<TCfbEntry> e{{u"Root Entry", 5, -1, -1, -1, ""}};
    std::map<std::string, size_t> storages{{"", 0}};
    std::map<size_t, size_t> lastChild;  // storage -> its last child so far
    auto link = [&](size_t Parent, size_t Child) {
      auto it = lastChild.find(Parent);
      if (it == lastChild.end())
        e[Parent].Child = int32_t(Child);
      else
        e[it->second].Right = int32_t(Child);
      lastChild[Parent] = Child;
    };
    for (const auto& [path, data] : Streams) {
      size_t parent = 0;
      size_t at = 0;
      for (size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
        const std::string dir = path.substr(0, slash);
        auto found = storages.find(dir);
        if (found == storages.end()) {
          e.push_back({Name(path.substr(at, slash - at)), 1, -1, -1, -1, ""});
          found = storages.emplace(dir, e.size() - 1).first;
          link(parent, e.size() - 1);
        }
        parent = found->second;
      }
      e.push_back({Name(path.substr(at)), 2, -1, -1, -1, data});
      link(parent, e.size() - 1);
    }
    return MakeCfb(e).Bytes;
  }

  std::vector<std::pair<std::string, std::string>> Streams;

 private:
  static std::u16string Name(const std::string& S) { return std::u16string(S.begin(), S.end()); }
};

}  // namespace qvtest
