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
  // GetBitmap and GetImage give it as PNG bytes, empty when there is none. SetImage does nothing.
  static bool HasImage();
  static TBytes GetBitmap();
  static TBytes GetImage() { return GetBitmap(); }
  static void SetImage(const THtImage* AImage) {}
  // The EMF picture type, else the WMF one.
  static bool HasEMF();
  static TBytes GetEMF();

  // Whether a display could be opened (checked once, on first use).
  static bool GTKAvailable();
  // Destroys the owner window and releases the offer (at the end of the program).
  static void Finalize();
};

}  // namespace qv
