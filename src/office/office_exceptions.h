// The exceptions of the office readers, raised with English messages.
#pragma once

#include "rtl/exceptions.h"

namespace qv {

RTL_DECLARE_EXCEPTION(EHtOfficeException, rtl::Exception)
// An encrypted document that cannot be opened because no password was given.
RTL_DECLARE_EXCEPTION(EHtOfficeFileEncrypted, EHtOfficeException)

}  // namespace qv
