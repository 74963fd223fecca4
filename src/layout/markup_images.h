// Pictures drawn from markup (SVG or XML text): the text is laid out in a private document and
// painted on the recording canvas, and the picture keeps the recorded drawing. Such documents
// nest (a picture inside a picture, a frame inside a frame) at most MaxNestingLevel deep;
// below that they draw nothing, so a picture that refers to itself ends there.
#pragma once

#include <cstdint>

#include "canvas/drawing_tools.h"
#include "rtl/strings.h"

namespace qv {

class THtDocument;
class TElement;

inline constexpr int32_t MaxNestingLevel = 4;
// The largest side a markup picture is recorded at.
inline constexpr int32_t MaxMarkupImageSide = 16384;

// Bytes longer than five that start with "<" followed by "?" or "s" (an XML declaration or
// an svg element).
bool IsMarkupData(const TBytes& B);
bool IsMarkupData(const uint8_t* B, size_t Len);

// Fills Image with the drawing of the markup in Text (or, when Text is empty, in Bytes read
// as text). Host gives the fonts and the nesting level; False when nothing was recorded (too
// deep, no text). The picture's size is the laid-out content's, 1000 for a side of 0.
bool RenderMarkupImage(THtImage& Image, const TBytes& Bytes, const String& Text, THtDocument* Host);

// Drops the picture references of E's subtree (pictures of image elements, of ::before and
// ::after boxes); the pictures themselves belong to the document's cache.
void ClearSharedImageRefs(TElement* E);

// The names other parts of the engine know these routines by.
inline bool IsSVGData(const TBytes& B) { return IsMarkupData(B); }
inline bool RenderSVGImage(THtImage& Image, const TBytes& Bytes, const String& Text, THtDocument* Host) {
  return RenderMarkupImage(Image, Bytes, Text, Host);
}
inline void ReleaseImages(TElement* E) { ClearSharedImageRefs(E); }

}  // namespace qv
