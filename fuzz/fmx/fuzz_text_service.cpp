// Fuzz target of the text-input service: the bytes are a script of what an input method and the
// control do to the line (commits, marked text, deletions around the caret with any offsets and
// counts, the control writing the line and the caret back), some of them while the control is
// being told of a change. After every step the caret lies inside the line and never between the
// halves of a pair, the combined text is the line with the marked text at the caret, and no
// update began inside another. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fmx/windows/text_service.h"
#include "rtl/strings.h"

namespace {

struct TReader {
  const uint8_t* P;
  size_t N;
  bool More() const { return N > 0; }
  uint8_t Byte() {
    if (!N) return 0;
    --N;
    return *P++;
  }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return int32_t(v);
  }
  // Up to 64 code units, lone surrogates and controls among them.
  rtl::String Text() {
    const size_t n = Byte() % 64;
    rtl::String s;
    for (size_t i = 0; i < n && N >= 2; ++i) s += char16_t(Byte() << 8 | Byte());
    return s;
  }
};

class TOwner : public fmx::ITextInput {
 public:
  fmx::TTextService* GetTextService() override { return Service; }
  void IMEStateUpdated() override {
    if (Inside) std::abort();
    Inside = true;
    // The control answers some updates with changes of its own, which must not re-enter.
    if (Reader && Reader->More() && (Reader->Byte() & 3) == 0) Step(*Reader);
    Inside = false;
  }
  void Step(TReader& R);
  fmx::TTextService* Service = nullptr;
  TReader* Reader = nullptr;
  bool Inside = false;
};

void TOwner::Step(TReader& R) {
  fmx::TTextService& s = *Service;
  switch (R.Byte() % 7) {
    case 0: s.Commit(R.Text()); break;
    case 1: s.PreeditChanged(R.Text(), R.Int()); break;
    case 2: s.DeleteSurrounding(R.Int(), R.Int()); break;
    case 3: s.SetText(R.Text()); break;
    case 4: s.SetCaretPosition(rtl::TPoint(R.Int(), 0)); break;
    case 5: s.InternalSetMarkedText(R.Text()); break;
    default: if (R.Byte() & 1) s.EnterControl(); else s.ExitControl(); break;
  }
}

void Check(const fmx::TTextService& S) {
  const rtl::String& t = S.Text();
  const int32_t c = S.CaretPosition().X;
  if (c < 0 || size_t(c) > t.size()) std::abort();
  if (c > 0 && size_t(c) < t.size() && t[c] >= 0xDC00 && t[c] < 0xE000 && t[c - 1] >= 0xD800 && t[c - 1] < 0xDC00)
    std::abort();
  if (S.CombinedText() != t.substr(0, size_t(c)) + S.InternalGetMarkedText() + t.substr(size_t(c))) std::abort();
  if (S.MarkedTextCursorPosition() < 0 || size_t(S.MarkedTextCursorPosition()) > S.InternalGetMarkedText().size())
    std::abort();
  rtl::RawByteString utf8;
  int32_t byte = -1;
  S.Surrounding(utf8, byte);
  if (byte < 0 || size_t(byte) > utf8.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TOwner owner;
  fmx::TTextService s(&owner);
  owner.Service = &s;
  TReader r{Data, Size};
  owner.Reader = &r;
  for (int steps = 0; r.More() && steps < 4096; ++steps) {
    owner.Step(r);
    Check(s);
  }
  return 0;
}
