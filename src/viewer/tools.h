// Small routines the viewer's forms share: fields of a separated text, whole-word search, colour
// conversion, text shortening, host and user names, Base64 attachments written to files, bitmap
// encoding and opening a file with the desktop's default application. Strings are UTF-16;
// positions are 1-based.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "rtl/list.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

RTL_DECLARE_EXCEPTION(EBitmapSavingFailed, rtl::Exception)

// The N-th field (N from 1) of Text split at Sep, or empty. A text ending with Sep has an empty
// last field; an empty text has no fields.
rtl::String GetToken(rtl::Char Sep, rtl::StringView Text, int64_t N);
// The lines of a text split at LF, CR LF and CR; a break at the very end starts no further line,
// an empty text has none.
std::vector<rtl::String> SplitLines(rtl::StringView Text);
// N line feeds (none for N <= 0).
rtl::String LineBreaks(int64_t N);
// True when the lower-cased name contains "dark" or "charcoal".
bool IsDarkStyleName(rtl::StringView Name);
// The path ending in "/", an empty path left empty.
rtl::String IncludeTrailingSlash(rtl::StringView Path);
// The ARGB colour (full opacity) of a colour value with red in its lowest byte.
uint32_t ColorToAlphaColor(uint32_t Color);
// The position of the first case-insensitive occurrence of Word in Text when it stands as a whole
// word (no letter right before or after it), else 0. Only the first occurrence is examined.
int64_t PosWholeWord(rtl::StringView Word, rtl::StringView Text);
// Text, or its longest prefix followed by "..." that fits MaxWidth less 8 pixels (the first
// prefix that reaches that width), when Text is wider than MaxWidth less 6. TextWidth measures a
// text as the canvas draws it.
rtl::String ShortenTextWithEllipsis(const std::function<double(rtl::StringView)>& TextWidth, rtl::StringView Text,
                                    double MaxWidth);

// The lines of the built-in resource Name (decoded by byte-order mark, else UTF-8, split at CR LF,
// LF or CR); EResNotFound when there is none.
std::unique_ptr<rtl::TStringList> StringListFromResource(rtl::StringView Name);

// The machine's host name: SystemName when it is not empty, else the first line of the file
// HostnameFile (the second when there are two or more and the first is blank), else empty.
rtl::String HostNameFrom(rtl::StringView SystemName, const rtl::String& HostnameFile);
// HostNameFrom of gethostname and /etc/hostname.
rtl::String GetHostName();
rtl::String GetComputerName();
// The last folder name of the user's home folder.
rtl::String GetUserName();

// Decodes Base64 (line breaks ignored) into the file Path, created or overwritten; EFCreateError
// when it cannot be written.
void Base64ToFile(rtl::StringView Text, const rtl::String& Path);
// Decodes Base64 into a file of the process's private temporary folder (made once, mode 0700,
// removed with its files when the process ends) named by the last part of Name, cleaned of
// folder parts and control characters; the file is created fresh (0600, never through a link).
// The result is its full path.
rtl::String Base64ToTempFile(rtl::StringView Text, rtl::StringView Name);
// Writes Size bytes into a fresh file of that folder named as Base64ToTempFile names it; the
// result is its full path.
rtl::String WriteTempFile(rtl::StringView Name, const void* Data, size_t Size);
// The file name Base64ToTempFile uses for Name.
rtl::String CleanAttachmentName(rtl::StringView Name);

// Encodes the bitmap as JPEG at Quality when Ext occurs in ".jpg.jpeg", else as PNG, and writes
// the bytes into Stream at its position, then sets the position to 0. True when the stream is
// not empty. A failed encoding raises EBitmapSavingFailed and leaves the stream unchanged.
bool SaveBitmapToStream(const fmx::TBitmap& Bitmap, rtl::StringView Ext, rtl::TStream& Stream, int32_t Quality);

// Clears R to Background (ARGB); with Grip, a 10-pixel grip is cleared to white and outlined in
// black: across the middle of a tall rectangle (from half its height down), else along a wide
// one (from half its width plus 5 to the right).
void DrawSplitterGrip(fmx::TCanvas& Canvas, const rtl::TRectF& R, uint32_t Background, bool Grip);

// Opens a file or URL with the desktop's default application: xdg-open with Target as its one
// argument, no shell, not waited for. Nothing is reported back. Called on a user's action only.
void OpenWithDesktop(rtl::StringView Target);

}  // namespace qv
