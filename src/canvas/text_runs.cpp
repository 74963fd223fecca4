/*
 * Keeps the runs of a text by value in one vector, with runs of derived classes held in a side
 * list sorted by index. Add chooses the store, and GetRun consults the side list first, so an
 * index means the same position in both.
 */
#include "canvas/text_runs.h"

#include <algorithm>
#include <typeinfo>

namespace qv {

// The names stand in the order of THtTextRunFlag.
static const char16_t* const TextRunFlagNameTable[] = {
    u"trfSpace",         u"trfBlank",        u"trfRTL",          u"trfBreakBefore", u"trfBreakAfter",
    u"trfLineBreak",     u"trfProhibitRightBreak", u"trfProhibitLeftBreak", u"trfHidden", u"trfProcessed",
    u"trfBlock",         u"trfOutofFlow",    u"trfInlineStart",  u"trfInlineEnd",   u"trfCollapsible",
    u"trfText",          u"trfSpellIncorrect", u"trfHyphen",     u"trfTab"};
const rtl::TEnumNames HtTextRunFlagNames(TextRunFlagNameTable);

static constexpr THtTextRunClass HtTextRunClass = THtTextRunClass::Of<THtTextRun>(u"THtTextRun", nullptr);
const THtTextRunClass* THtTextRun::ClassRef() { return &HtTextRunClass; }

void THtTextRuns::Add(THtTextRun* R) {
  std::unique_ptr<THtTextRun> owned(R);
  if (!R) return;
  // The exact type is compared because copying a derived run into the vector would slice it.
  if (typeid(*R) == typeid(THtTextRun)) {
    AddRun() = *R;
    return;
  }
  // Indexes only grow, which keeps FOthers sorted for the binary search in GetRun.
  const int32_t index = Count();
  AddRun();
  FOthers.emplace_back(index, std::move(owned));
}

THtTextRun* THtTextRuns::GetRun(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  if (!FOthers.empty()) {
    auto it = std::lower_bound(FOthers.begin(), FOthers.end(), Index,
                               [](const auto& P, int32_t I) { return P.first < I; });
    if (it != FOthers.end() && it->first == Index) return it->second.get();
  }
  return &FRuns[size_t(Index)];
}

void THtTextRuns::Clear() {
  // Swapping with an empty vector also releases the capacity, which clear() would keep.
  std::vector<THtTextRun>().swap(FRuns);
  FOthers.clear();
}

}  // namespace qv
