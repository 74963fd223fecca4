// A converted document read on a second thread while the program opens the display: the program
// starts it before the display's set-up and waits for it before the main form is made (the form
// and its panels measure text with the system fonts that a converter may use too), and the form
// takes its HTML instead of converting the file itself.
#pragma once

#include <exception>

#include "canvas/document_converter.h"
#include "foundation/parallel.h"
#include "rtl/strings.h"

namespace qv {

class TDocumentReadAhead {
 public:
  TDocumentReadAhead() = default;
  TDocumentReadAhead(const TDocumentReadAhead&) = delete;
  TDocumentReadAhead& operator=(const TDocumentReadAhead&) = delete;
  // Waits for a conversion still running; its HTML or error goes with it.
  ~TDocumentReadAhead();

  // Starts converting FileName on another thread when the main form would convert it (a readable
  // regular file whose extension has a converter) and more than one work thread is allowed; true
  // when it started. Only the first call starts anything.
  bool Start(const rtl::String& FileName);
  // Returns when the conversion has ended (at once when none was started).
  void Wait();
  // The HTML of FileName once it is converted, for one call: true with Html set; the
  // conversion's exception is raised here instead. False, with nothing waited for, when FileName
  // was not read ahead or its HTML was taken already.
  bool Take(const rtl::String& FileName, rtl::String& Html);

 private:
  static void Run(detail::TTaskSlot& Slot);

  detail::TTaskSlot FSlot;
  IHtDocumentConverterRef FConverter;
  rtl::String FFile, FHtml;
  std::exception_ptr FError;
  bool FStarted = false, FRunning = false, FTaken = false;
};

}  // namespace qv
