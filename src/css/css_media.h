// Media conditions and @import rules as the CSS parser reads them. A @media block gives its
// rules one TCSSMediaSet: the media types it names and the four width bounds it understands
// (min-width, max-width, min-device-width, max-device-width); everything else of a query only
// contributes to its recorded tokens. Rules outside @media share the default media set.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_tokenizer.h"
#include "foundation/object.h"
#include "rtl/enums.h"
#include "rtl/set.h"

namespace qv {

enum TCSSMedia : uint8_t {
  cmAll, cmAural, cmBraille, cmHandheld, cmPrint, cmProjection, cmScreen, cmTV, cmUnknown,
};
extern const rtl::TEnumNames CSSMediaNames;

using TCSSMedias = rtl::Set<TCSSMedia, 16>;

// The media condition of a group of rules. Rules point at their set without owning it.
class TCSSMediaSet : public TObject {
 public:
  TCSSMedias Medias;
  int64_t MinWidth = 0;  // 0: no bound
  int64_t MaxWidth = 0;
  int64_t MinDeviceWidth = 0;
  int64_t MaxDeviceWidth = 0;
  bool HasSizeQuery = false;  // set by the style sheet when a width bound is present
  bool Disabled = false;      // set by the style sheet for the current medium and viewport
  TCSSTokens Tokens;          // the query's tokens as read, to write the query back
};

// One @import rule: its first token (normally a url() or a string, whose text is the address)
// and the identifier, string and function tokens after it.
struct TCSSImport {
  TCSSToken URLToken;
  TCSSTokens MediaTokens;
};
using TCSSImports = std::vector<TCSSImport>;

// The media type of a name: "cm" + the name without hyphens, ASCII case ignored. False when
// the name is no media type.
bool MediaFromName(StringView Name, TCSSMedia& Media);

// The process's default media set (no media types, no bounds, no tokens), given to every rule
// outside @media. Created on first use and freed at exit.
TCSSMediaSet* CSSDefaultMediaSet();

}  // namespace qv
