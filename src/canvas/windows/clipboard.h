// THtClipboard gives the document panel, the editor and the print preview the desktop clipboard:
// HTML with plain text is offered, and HTML, text, RTF and metafile pictures are read, through
// the GTK clipboard. All operations are class operations on the GUI thread; the waiting reads run
// GTK's main loop until the owner of the clipboard answers, and the answer to another program's
// request only ever reads the offer kept here, so nothing of a document is touched from there.
// Without a display ("GTK is not available") the reads answer empty and SetHTML raises.
// Pictures come through the framework's clipboard service (fmx/clipboard.h).
#pragma once

#include "rtl/stream.h"
#include "rtl/strings.h"

#include <utility>
#include <vector>

namespace qv {

class THtImage;

inline constexpr const char16_t* SGTKNotAvailable = u"GTK is not available";

class THtClipboard {
 public:
  THtClipboard() = delete;

  // Offers AHTML as "text/html" and AText as text, each only when not empty. ASourceFile is
  // accepted and not used.
  static void SetHTML(const String& AHTML, const String& AText, const String& ASourceFile);
  static bool HasHTML();
  // Decoded by byte-order mark (other programs often write UTF-16), else as UTF-8.
  static String GetHTML();
  static bool HasText();
  static String GetText();
  // Any of "text/rtf", "TEXT/RTF", "text/richtext", "application/rtf"; read in that order.
  static bool HasRTF();
  static String GetRTF();
  static bool HasMathML() { return false; }
  static String GetMathML() { return String(); }
  // A picture through the framework's clipboard service (independent of the GTK state above);
  // GetBitmap and GetImage give it as PNG bytes, empty when there is none.
  static bool HasImage();
  static TBytes GetBitmap();
  static TBytes GetImage() { return GetBitmap(); }
  // Offers the picture as "image/png" (bytes that do not decode as a picture offer nothing).
  static void SetImage(THtImage* AImage);
  // PNG bytes as the picture of the clipboard.
  static void SetPNG(const TBytes& Png);
  // The EMF picture type, else the WMF one.
  static bool HasEMF();
  static TBytes GetEMF();

  // The in-memory clipboard of tools and tests without a display: while it is in use every
  // offer and read goes to a store of format names ("text/html", "text/plain", "image/png",
  // "text/rtf", "image/emf") and their bytes (UTF-8 for text) instead of the desktop. Turning it
  // on empties it.
  static void UseMemoryStore(bool On);
  static bool MemoryStoreInUse();
  // Adds Format ("text/rtf", "image/emf", ...) with its bytes to what the in-memory clipboard
  // holds, as another program offers it beside its other formats; nothing while it is not in use.
  static void PutMemoryFormat(const RawByteString& Format, const TBytes& Bytes);
  // The formats held, in the order they were offered.
  static std::vector<std::pair<RawByteString, TBytes>> MemoryFormats();

  // Whether a display could be opened (checked once, on first use).
  static bool GTKAvailable();
  // Destroys the owner window and releases the offer (at the end of the program).
  static void Finalize();
};

}  // namespace qv
