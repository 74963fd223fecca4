// qvtool text-runs: the runs the canvas's text splitter cuts a text into, one a line, with the
// hyphenation positions of each word run for a language.
#include <string>

#include "canvas/canvas.h"
#include "canvas/hyphenation.h"
#include "qvtool.h"

namespace {

// Cuts a text into runs with the canvas class's own splitter and prints a line for each, adding
// hyphenation positions when a language was asked for and found. The lines are gathered in one
// string and printed after the last run.
const char* const BidiNames[] = {"ltr", "neutral", "weak", "rtl"};

int RunTextRuns(const qvtool::Args& args) {
  std::string lang, text;
  bool haveLang = false, haveText = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang") {
      if (i + 1 >= args.size()) throw qvtool::UsageError("--lang needs a language code");
      lang = args[++i];
      haveLang = true;
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
      // A text that starts with two dashes cannot be given; a lone "-" or "-x" still counts as
      // text.
      throw qvtool::UsageError("unknown option: " + args[i]);
    } else if (!haveText) {
      text = args[i];
      haveText = true;
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  // The flag, not the string, is tested, so an empty text is accepted.
  if (!haveText) throw qvtool::UsageError("missing TEXT");
  const qv::String s = rtl::UTF8ToUTF16(text);
  // The registered canvas class does the splitting when there is one, else the base class.
  const qv::THtCanvasClass* C = qv::RefCanvasClass ? qv::RefCanvasClass : qv::THtCanvas::ClassRef();
  qv::THtTextRuns Runs;
  C->SplitString(s, Runs, qv::THtTextRun::ClassRef());
  qv::THtLanguage* L = haveLang ? qv::THtLanguage::GetLanguage(rtl::UTF8ToUTF16(lang)) : nullptr;
  std::string out;
  for (int32_t i = 0; i < Runs.Count(); ++i) {
    const qv::THtTextRun* R = Runs.GetRun(i);
    std::string flags;
    for (int32_t k = 0; k < qv::HtTextRunFlagNames.Count; ++k)
      if (R->Flags.Contains(qv::THtTextRunFlag(k))) {
        if (!flags.empty()) flags += ',';
        flags += rtl::UTF16ToUTF8(qv::HtTextRunFlagNames.Name(k)).substr(3);  // without "trf"
      }
    // Start counts from 1 and substr from 0: a run with Start 7 and Count 5 is s.substr(6, 5).
    const qv::String piece = s.substr(size_t(R->Start - 1), size_t(R->Count));
    // The Bidi value indexes BidiNames directly, so that array must keep the order of the enum.
    out += std::to_string(R->Start) + " " + std::to_string(R->Count) + " " + BidiNames[R->Bidi] + " " +
           (flags.empty() ? "-" : flags) + " \"" + qvtool::QuoteText(piece) + "\"";
    // Word runs (letters, no flags) get the break positions of the language.
    if (L && R->Flags.Empty() && (R->Bidi == qv::bdLTR || R->Bidi == qv::bdRTL)) {
      qv::TCardinalArray P = L->GetHyphenationPositions(piece);
      if (!P.empty()) {
        out += " hyphens=";
        // Positions are joined by commas, the first without one: 2 and 5 print as hyphens=2,5.
        for (size_t k = 0; k < P.size(); ++k) out += (k ? "," : "") + std::to_string(P[k]);
      }
    }
    out += '\n';
  }
  qvtool::Print(rtl::UTF8ToUTF16(out));
  return 0;
}

}  // namespace

QVTOOL_COMMAND("text-runs",
               "[--lang CODE] TEXT: the canvas's text runs of TEXT, START COUNT BIDI FLAGS \"TEXT\" a line",
               RunTextRuns);
