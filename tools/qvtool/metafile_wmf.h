// The Windows metafile part of qvtool metafile: WMF (placeable or not) and EMF pictures played
// by the metafile player into an SVG file or painted into a PNG.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/strings.h"

namespace qvtool {

struct MetafileOutput {
  std::string Svg;    // the SVG file to write, or empty
  std::string Png;    // the PNG file to write, or empty
  int32_t Width = 0;  // the picture's width in px; 0: its own size
};

// Whether the bytes are a Windows metafile (placeable WMF, WMF or EMF) as the player tells them.
bool IsWindowsMetafile(const rtl::TBytes& Bytes);
// Plays the picture and writes Out; a picture that plays to nothing is bad input (one line on
// stderr, exit code 2).
int ConvertWindowsMetafile(const std::string& File, const rtl::TBytes& Bytes, const MetafileOutput& Out);

}  // namespace qvtool
