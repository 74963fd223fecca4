/*
 * Fills a rule and looks its declarations up by name. Selectors and values are linked back to the
 * rule as they are added. Adding a value leaves CompiledValues stale until Compile runs, whereas
 * deleting one recompiles at once.
 */
#include "css/css_rules.h"

#include <memory>
#include <string>

#include "rtl/exceptions.h"

namespace qv {

TCSSSection::TCSSSection(bool AOwnsSelectors) : Selectors(AOwnsSelectors) {}

TCSSSection::~TCSSSection() = default;

void TCSSSection::AddSelector(TCSSSelector* S) {
  // An owning section owns S even when there is no room for it.
  std::unique_ptr<TCSSSelector> hold(Selectors.OwnsObjects() ? S : nullptr);
  S->Section = this;
  Selectors.Add(S);
  // Ownership passes to the list only once Add has returned; if Add throws, hold still frees an
  // owned S.
  hold.release();
}

void TCSSSection::AddValue(const TCSSValue& V) {
  Values.push_back(V);
  Values.back().Section = this;
}

void TCSSSection::DeleteValue(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Values.size()) {
    String msg = rtl::SListIndexError;
    msg.replace(msg.find(u"%d"), 2, rtl::ToString(std::to_string(Index)));
    throw rtl::EListError(msg);
  }
  Values.erase(Values.begin() + Index);
  Compile();
}

namespace {

// Linear scan in which the first match wins; the result points into Values, so it must not be kept
// across changes to that list.
const TCSSValue* FindByName(const TCSSValues& Values, StringView Name) {
  for (const TCSSValue& v : Values)
    if (rtl::SameText(v.NameToken.Name, Name)) return &v;
  return nullptr;
}

}  // namespace

TCSSTokens TCSSSection::ValuebyName(StringView Name) const {
  const TCSSValue* v = FindByName(Values, Name);
  return v ? v->Tokens : TCSSTokens();
}

PCSSValue TCSSSection::ItembyName(StringView Name) {
  return const_cast<PCSSValue>(FindByName(Values, Name));
}

TCSSTokens TCSSSection::CompiledValuebyName(StringView Name) const {
  const TCSSValue* v = FindByName(CompiledValues, Name);
  return v ? v->Tokens : TCSSTokens();
}

TCSSTokens* TCSSSection::AddCalcValue(const TCSSTokens& Tokens) {
  if (!FCalcValues) FCalcValues = std::make_unique<THtObjectList>(true);
  auto* obj = new TCSSCalcValueObject;
  obj->Tokens = Tokens;
  FCalcValues->Add(obj);
  // Points into the separately allocated object, so later additions to the list don't move it.
  return &obj->Tokens;
}

}  // namespace qv
