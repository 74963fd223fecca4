// The password event of the commands that take --password: it answers the first request with
// the password and declines every later one, so a wrong password is not asked for again.
#pragma once

#include <memory>
#include <string>

#include "canvas/document_converter.h"
#include "rtl/strings.h"

namespace qvtool {

inline qv::THtPasswordRequestEvent PasswordOnce(const std::string& Password) {
  auto asked = std::make_shared<bool>(false);
  const rtl::String p = rtl::UTF8ToUTF16(Password);
  return [asked, p](qv::TObject*, rtl::String& Answer) {
    if (*asked) return false;
    *asked = true;
    Answer = p;
    return true;
  };
}

}  // namespace qvtool
