#include "css/css_token_text.h"

#include <new>

namespace qv {

namespace {

// The owner of a text that is no part of a style sheet's own characters: the count and the
// characters in one allocation.
class TCSSTextBlock final : public TRefCounted {
 public:
  static TCSSTextBlock* Make(const Char* P, size_t N) {
    void* mem = ::operator new(sizeof(TCSSTextBlock) + N * sizeof(Char));
    auto* block = new (mem) TCSSTextBlock;
    std::memcpy(block->Chars(), P, N * sizeof(Char));
    return block;
  }
  // Matches the allocation of Make (the deleting destructor calls it with the block's address).
  static void operator delete(void* P) { ::operator delete(P); }

  Char* Chars() { return reinterpret_cast<Char*>(this + 1); }

 private:
  TCSSTextBlock() = default;
};

static_assert(sizeof(TCSSTextBlock) % alignof(Char) == 0);

}  // namespace

void TCSSTokenText::InitCopy(const Char* P, size_t N) {
  if (N <= InlineCapacity) {
    InitInline(P, N);
    return;
  }
  TCSSTextBlock* block = TCSSTextBlock::Make(P, N);
  block->AddRef();
  FShared.Ptr = block->Chars();
  FShared.Owner = block;
  FLen = uint32_t(N);
}

}  // namespace qv
