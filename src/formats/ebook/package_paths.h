// Names inside an e-book package. A book refers to its own files by relative addresses written
// from the folder of the file that refers to them; such an address is turned into the name of a
// package entry here, and nothing an address holds can reach outside the package: percent
// escapes are decoded before the folders are walked, "." and ".." steps are applied, a ".."
// at the root stays at the root, and a leading "/" means the package root.
#pragma once

#include "rtl/strings.h"

namespace qv {

// The part of a path up to and including its last "/"; empty when there is none.
String PackageFolder(const String& Path);

// The package entry name that Href, written in the package folder Folder ("OEBPS/text/"),
// names; the fragment ("#...") and query ("?...") are not part of it. Empty for an address with
// a scheme (http:, data:, mailto: ...) and for one that names no file.
String ResolvePackageHref(const String& Folder, const String& Href);

}  // namespace qv
