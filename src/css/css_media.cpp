/*
 * Maps media type names to TCSSMedia values and supplies the one media set shared by rules without
 * a condition.
 */
#include "css/css_media.h"

#include <iterator>
#include <memory>

namespace qv {

namespace {

const char16_t* const kMedia[] = {
    u"cmAll",    u"cmAural",      u"cmBraille", u"cmHandheld", u"cmPrint",
    u"cmProjection", u"cmScreen", u"cmTV",      u"cmUnknown",
};
static_assert(std::size(kMedia) == size_t(cmUnknown) + 1);

}  // namespace

const rtl::TEnumNames CSSMediaNames(kMedia);

bool MediaFromName(StringView Name, TCSSMedia& Media) {
  int32_t i = CSSMediaNames.FindKeyword(u"cm", Name);
  if (i < 0) return false;
  Media = TCSSMedia(i);
  return true;
}

TCSSMediaSet* CSSDefaultMediaSet() {
  // Callers all get the same modifiable object, so changing it affects every rule that points to
  // it.
  static const std::unique_ptr<TCSSMediaSet> set = std::make_unique<TCSSMediaSet>();
  return set.get();
}

}  // namespace qv
