// Builds PICT pictures for the player's tests: the size word and frame, then opcodes and their
// operands in big-endian order, each opcode at an even offset from the picture's start.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>


namespace qvtest {

class TPictBuilder {
 public:
  // The frame (top, left, bottom, right); with a HeaderOp of the same source rectangle.
  explicit TPictBuilder(int16_t Top = 0, int16_t Left = 0, int16_t Bottom = 100, int16_t Right = 200,
                        bool Header = true) {
    W(0);
    Rect(Top, Left, Bottom, Right);
    if (Header) {
      Op(0x0011).W(0x02FF);
      Op(0x0C00).W(0xFFFE).W(0).L(0x00480000).L(0x00480000).Rect(Top, Left, Bottom, Right).L(0);
    }
  }
  TPictBuilder& Op(uint16_t Code) {
    if (Bytes.size() % 2) B(0);
    return W(Code);
  }
  TPictBuilder& B(uint8_t V) {
    Bytes.push_back(V);
    return *this;
  }
  TPictBuilder& W(uint16_t V) { return B(uint8_t(V >> 8)).B(uint8_t(V)); }
  TPictBuilder& L(uint32_t V) { return W(uint16_t(V >> 16)).W(uint16_t(V)); }
  TPictBuilder& Pt(int16_t V, int16_t H) { return W(uint16_t(V)).W(uint16_t(H)); }
  TPictBuilder& Rect(int16_t T, int16_t L_, int16_t B_, int16_t R) {
    return W(uint16_t(T)).W(uint16_t(L_)).W(uint16_t(B_)).W(uint16_t(R));
  }
  TPictBuilder& Raw(std::initializer_list<uint8_t> V) {
    Bytes.insert(Bytes.end(), V);
    return *this;
  }
  TPictBuilder& Raw(const std::vector<uint8_t>& V) {
    Bytes.insert(Bytes.end(), V.begin(), V.end());
    return *this;
  }
  TPictBuilder& Text(const std::string& S) {
    B(uint8_t(S.size()));
    for (char c : S) B(uint8_t(c));
    return *this;
  }
  TPictBuilder& RGB(uint16_t R, uint16_t G, uint16_t Bl) { return W(R).W(G).W(Bl); }
  // The end of the picture.
  std::vector<uint8_t> End() {
    Op(0x00FF);
    return Bytes;
  }

  std::vector<uint8_t> Bytes;
};

}  // namespace qvtest
