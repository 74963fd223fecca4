// The names of the template functions that the template engine knows, for the editor's menus and
// its display of placeholders inside function sections. The engine (in the office library above
// the editor) enters every function it registers here; the registry exists from the first name
// entered on and lives until the end of the process. Any thread may enter and read names.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace qv {

class THtTemplateFunctionRegistry {
 public:
  // The slot of the function named Name (letter case does not count), negative when unknown.
  int32_t IndexOf(const String& Name) const;
  // The name in the next occupied slot at or after Pos, with Pos moved past it; False at the
  // end. Slots keep the order in which the names were first entered.
  bool GetNext(int32_t& Pos, String& Name) const;
  int32_t Count() const;
  // Every name in slot order.
  std::vector<String> Names() const;
};

// The process's registry, or null while no function was ever entered.
THtTemplateFunctionRegistry* TemplateFunctionRegistry();
// Enters Name (a later entry of the same name in any letter case keeps the slot and takes the
// new spelling); an empty name is not entered.
void RegisterTemplateFunctionName(const String& Name);

}  // namespace qv
