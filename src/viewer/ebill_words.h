// The German labels of e-invoice element names, from the built-in resource "EBillWords": one line
// "name=label" per element name of both invoice syntaxes. The list is sorted as whole lines,
// ignoring case; a name's label is that of its first line in that order, so of two lines with the
// same name the one whose label sorts first is found. Looked up through an index, ignoring case.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "rtl/list.h"
#include "rtl/strings.h"

namespace qv {

class TEBillWordList {
 public:
  // Takes the resource's lines and sorts them.
  explicit TEBillWordList(std::unique_ptr<rtl::TStringList> Lines);
  // The label of the element name Text ignoring case; empty when no line has that name.
  rtl::String Label(rtl::StringView Text) const;
  // The sorted lines.
  const rtl::TStringList& Lines() const { return *FLines; }

 private:
  std::unique_ptr<rtl::TStringList> FLines;
  std::unordered_map<rtl::String, int32_t> FIndex;
};

// The process's one list, loaded from the resource on first use and freed at program end.
const TEBillWordList& EBillWordList();
// How often the resource has been loaded (once at most).
int32_t EBillWordListLoadCount();
// The label the grid draws for a cell text: its label, else the text itself.
rtl::String EBillDisplayText(rtl::StringView Text);

}  // namespace qv
