#include "canvas/text_runs.h"

namespace qv {

static const char16_t* const TextRunFlagNameTable[] = {
    u"trfSpace",         u"trfBlank",        u"trfRTL",          u"trfBreakBefore", u"trfBreakAfter",
    u"trfLineBreak",     u"trfProhibitRightBreak", u"trfProhibitLeftBreak", u"trfHidden", u"trfProcessed",
    u"trfBlock",         u"trfOutofFlow",    u"trfInlineStart",  u"trfInlineEnd",   u"trfCollapsible",
    u"trfText",          u"trfSpellIncorrect", u"trfHyphen",     u"trfTab"};
const rtl::TEnumNames HtTextRunFlagNames(TextRunFlagNameTable);

static constexpr THtTextRunClass HtTextRunClass = THtTextRunClass::Of<THtTextRun>(u"THtTextRun", nullptr);
const THtTextRunClass* THtTextRun::ClassRef() { return &HtTextRunClass; }

}  // namespace qv
