/*
 * Sorts the "name=label" lines, indexes them by lower-cased name and answers label look-ups from
 * that index. The process-wide list is built on the first call of EBillWordList, which
 * EBillDisplayText goes through.
 */
#include "viewer/ebill_words.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "viewer/tools.h"

namespace qv {

using rtl::String;
using rtl::StringView;

namespace {

std::atomic<int32_t> GLoads{0};

// The name ends at the first '='; a line without one gives an empty name and stays out of the
// index.
String NameOf(const String& Line) {
  size_t eq = Line.find(u'=');
  return eq == String::npos ? String() : Line.substr(0, eq);
}

}  // namespace

TEBillWordList::TEBillWordList(std::unique_ptr<rtl::TStringList> Lines) : FLines(std::move(Lines)) {
  std::vector<String> lines;
  lines.reserve(size_t(FLines->Count()));
  for (int32_t i = 0; i < FLines->Count(); ++i) lines.push_back(FLines->Strings(i));
  // Whole lines, ignoring case; equal lines keep their order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const String& a, const String& b) { return rtl::LowerCase(a) < rtl::LowerCase(b); });
  FLines->Clear();
  for (const String& l : lines) FLines->Add(l);
  // Indexes are positions after sorting, so this must follow the refill. emplace keeps the first
  // line of a repeated name.
  for (int32_t i = 0; i < FLines->Count(); ++i) {
    const String name = NameOf(FLines->Strings(i));
    // Only element names: a line whose name holds a blank names no element.
    if (!name.empty() && name.find(u' ') == String::npos) FIndex.emplace(rtl::LowerCase(name), i);
  }
}

String TEBillWordList::Label(StringView Text) const {
  if (Text.empty()) return String();
  auto it = FIndex.find(rtl::LowerCase(Text));
  if (it == FIndex.end()) return String();
  const String& line = FLines->Strings(it->second);
  // Cuts at the same first '=' as NameOf: "a=b=c" gives the label "b=c".
  return line.substr(line.find(u'=') + 1);
}

const TEBillWordList& EBillWordList() {
  static std::once_flag once;
  static std::unique_ptr<TEBillWordList> list;
  // Threads arriving during the first load wait here until the list is ready.
  std::call_once(once, [] {
    ++GLoads;
    list = std::make_unique<TEBillWordList>(StringListFromResource(u"EBillWords"));
  });
  return *list;
}

int32_t EBillWordListLoadCount() { return GLoads.load(); }

String EBillDisplayText(StringView Text) {
  String label = EBillWordList().Label(Text);
  // A line with nothing after its '=' also falls back to the text.
  return label.empty() ? String(Text) : label;
}

}  // namespace qv
