#include "canvas/text_runs.h"

#include <algorithm>
#include <bit>
#include <new>
#include <typeinfo>

namespace qv {

static const char16_t* const TextRunFlagNameTable[] = {
    u"trfSpace",         u"trfBlank",        u"trfRTL",          u"trfBreakBefore", u"trfBreakAfter",
    u"trfLineBreak",     u"trfProhibitRightBreak", u"trfProhibitLeftBreak", u"trfHidden", u"trfProcessed",
    u"trfBlock",         u"trfOutofFlow",    u"trfInlineStart",  u"trfInlineEnd",   u"trfCollapsible",
    u"trfText",          u"trfSpellIncorrect", u"trfHyphen",     u"trfTab"};
const rtl::TEnumNames HtTextRunFlagNames(TextRunFlagNameTable);

static constexpr THtTextRunClass HtTextRunClass = THtTextRunClass::Of<THtTextRun>(u"THtTextRun", nullptr);
const THtTextRunClass* THtTextRun::ClassRef() { return &HtTextRunClass; }

// Chunk k starts at kFirstChunk * (2^k - 1).
void THtTextRuns::Locate(int32_t Index, size_t& Chunk, size_t& Offset) {
  const size_t q = size_t(Index) / kFirstChunk + 1;
  Chunk = size_t(std::bit_width(q)) - 1;
  Offset = size_t(Index) - kFirstChunk * ((size_t(1) << Chunk) - 1);
}

THtTextRun* THtTextRuns::Slot(int32_t Index) const {
  size_t c = 0, o = 0;
  Locate(Index, c, o);
  return FChunks[c] + o;
}

THtTextRun& THtTextRuns::AddRun() {
  size_t c = 0, o = 0;
  Locate(FCount, c, o);
  if (c == FChunks.size()) {
    // Raw storage: a run is built in its slot when added, so the untouched end of a large chunk
    // is never written.
    FChunks.push_back(static_cast<THtTextRun*>(::operator new((size_t(kFirstChunk) << c) * sizeof(THtTextRun))));
  }
  THtTextRun* r = new (FChunks[c] + o) THtTextRun();
  ++FCount;
  return *r;
}

void THtTextRuns::Add(THtTextRun* R) {
  std::unique_ptr<THtTextRun> owned(R);
  if (!R) return;
  if (typeid(*R) == typeid(THtTextRun)) {
    AddRun() = *R;
    return;
  }
  const int32_t index = FCount;
  AddRun();
  FOthers.emplace_back(index, std::move(owned));
}

THtTextRun* THtTextRuns::GetRun(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return nullptr;
  if (!FOthers.empty()) {
    auto it = std::lower_bound(FOthers.begin(), FOthers.end(), Index,
                               [](const auto& P, int32_t I) { return P.first < I; });
    if (it != FOthers.end() && it->first == Index) return it->second.get();
  }
  return Slot(Index);
}

void THtTextRuns::Clear() {
  for (int32_t i = 0; i < FCount; ++i) Slot(i)->~THtTextRun();
  for (THtTextRun* chunk : FChunks) ::operator delete(chunk);
  FChunks.clear();
  FOthers.clear();
  FCount = 0;
}

}  // namespace qv
