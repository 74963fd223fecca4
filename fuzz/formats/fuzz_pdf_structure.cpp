// A whole PDF file: the cross-reference read (or the file scanned), every object it lists
// resolved and every stream decoded, within a document budget that must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/pdf/pdf_file_structure.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  constexpr int64_t Budget = int64_t(8) << 20;
  TPDFFileStructure F(TBytes(data, data + size));
  F.OutputBudget = Budget;
  try {
    F.Load();
  } catch (const rtl::Exception&) {
  }
  std::vector<int32_t> Listed;
  for (const auto& [N, Where] : F.XRefMap) Listed.push_back(N);
  for (int32_t N : Listed) {
    try {
      auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
      if (!I) continue;
      if (I->ObjectNumber != N) std::abort();
      if (auto* S = dynamic_cast<TPDFStreamObject*>(I->Value.get())) S->EnsureDecoded();
    } catch (const rtl::Exception&) {
    }
  }
  if (F.OutputBudget < 0 || F.OutputBudget > Budget) std::abort();
  return 0;
}
