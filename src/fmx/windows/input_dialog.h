// The one-line input dialog: a caption, a prompt, an entry holding Value, OK and Cancel. On OK
// Value becomes the entered text and the answer is True. Without a display, or while a hook is
// set (tests, tools), the hook answers instead; without either the answer is False.
#pragma once

#include <functional>

#include "rtl/strings.h"

namespace fmx {

using TInputQueryHook = std::function<bool(const rtl::String& Caption, const rtl::String& Prompt, rtl::String& Value)>;

// Replaces the dialog (an empty hook brings the dialog back).
void SetInputQueryHook(TInputQueryHook Hook);
bool InputQuery(const rtl::String& Caption, const rtl::String& Prompt, rtl::String& Value);

}  // namespace fmx
