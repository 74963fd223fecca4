// The one resolver behind every read the engine makes for a document: pictures, linked and
// imported sheets, frames, saved copies. A local reference is a relative path: no scheme, no
// leading "/" or "\", no NUL. Decoded once, with its "." and ".." steps applied, and with
// symbolic links resolved, it must name a regular file inside the base (the document's folder)
// or, for documents served from a package, a name inside the package. Addresses of the web
// ("http:", "https:", "//") are never fetched here: only the host's handlers see them, and the
// host fetches only when the user allowed web content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace qv {

// Reads of linked files are capped at this size.
inline constexpr size_t MaxResourceBytes = size_t(64) << 20;

// "http:", "https:" (any case) or "//": an address only the host may fetch.
bool IsWebReference(StringView Ref);

// The path steps of a local reference, percent escapes decoded once (bytes read as UTF-8),
// "\" read as "/", "?query" and "#fragment" dropped, "." steps removed. False for a reference
// that is not local (a scheme or drive, a leading separator, NUL, empty). ".." steps stay.
bool LocalReferenceSteps(StringView Ref, std::vector<String>& Steps);

// Applies Steps to the steps of the folder Dir (a name inside a package, "/" separated, ""
// for the root): False when a ".." climbs above the root. Answers the joined name.
bool JoinInsideRoot(StringView Dir, const std::vector<String>& Steps, String& Name);

// The real path of the regular file Ref names inside the folder Base (itself resolved), or
// False: no base, not local, climbing out, a link pointing out, missing, not a regular file.
bool ResolveInFolder(StringView Base, StringView Ref, String& Path);

// The name inside a package that Ref, met in the package entry CurrentEntry (e.g.
// "OEBPS/text/ch1.xhtml"), stands for; False when not local or climbing above the package root.
bool ResolveInPackage(StringView CurrentEntry, StringView Ref, String& Name);

// The bytes of the file at Path (already resolved), at most MaxResourceBytes; False on any
// error or when the file is larger.
bool ReadResourceFile(const String& Path, TBytes& Data);

}  // namespace qv
