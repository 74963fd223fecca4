/*
 * Converts a document to HTML on a second thread and hands the result over once. Start fills in
 * the file and the converter before the task begins; the task then writes only the HTML or the
 * exception, and Take reads those only after Wait has finished the task. A non-empty FFile marks
 * that there is a result to take.
 */
#include "viewer/read_ahead.h"

#include "viewer/show_file_route.h"
#include "viewer/text_route.h"

namespace qv {

using rtl::String;

TDocumentReadAhead::~TDocumentReadAhead() { Wait(); }

bool TDocumentReadAhead::Start(const String& FileName) {
  if (FStarted || WorkThreads() <= 1) return false;
  // Set before the file is checked, so a file refused below also uses up the one attempt.
  FStarted = true;
  if (!ViewerFileProblem(FileName).empty()) return false;
  auto hasConverter = [](rtl::StringView e) { return bool(THtDocumentConverter::GetConverter(String(e))); };
  if (ViewerRouteFor(FileName, hasConverter) != TViewerRoute::vrConverter) return false;
  FConverter = THtDocumentConverter::GetConverter(ViewerExtension(FileName).substr(1));
  if (!FConverter) return false;
  FFile = FileName;
  FSlot.Work = this;
  FSlot.Run = &TDocumentReadAhead::Run;
  FRunning = detail::StartTask(FSlot);
  // With FFile empty again, Take answers false instead of handing out HTML that was never made.
  if (!FRunning) {
    FFile.clear();
    FConverter = nullptr;
  }
  return FRunning;
}

void TDocumentReadAhead::Run(detail::TTaskSlot& Slot) {
  auto& r = *static_cast<TDocumentReadAhead*>(Slot.Work);
  try {
    r.FHtml = r.FConverter->FiletoHTML(r.FFile, THtPasswordRequestEvent());
  } catch (...) {
    r.FError = std::current_exception();
  }
}

void TDocumentReadAhead::Wait() {
  if (!FRunning) return;
  detail::FinishTask(FSlot);
  FRunning = false;
  // The converter is let go on this thread.
  FConverter = nullptr;
}

bool TDocumentReadAhead::Take(const String& FileName, String& Html) {
  if (FFile.empty() || FTaken || FileName != FFile) return false;
  Wait();
  // Set before the error is raised, so a failed conversion throws once and later calls answer
  // false.
  FTaken = true;
  if (FError) {
    std::exception_ptr e = FError;
    FError = nullptr;
    std::rethrow_exception(e);
  }
  Html = std::move(FHtml);
  FHtml = String();
  return true;
}

}  // namespace qv
