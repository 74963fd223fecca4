// The binary workbook reader when an allocation fails: it raises and frees what it had, or gives
// the result of the run without failures.
#include <gtest/gtest.h>

#include <string>

#include "formats/spreadsheet/xls_document.h"
#include "formats/xls_fixture.h"
#include "markup/alloc_faults.h"

namespace qv {
namespace {

using qvtest::Bytes;
using qvtest::Put16;
using qvtest::Put32;

Bytes Workbook() {
  qvtest::TBiffStream b;
  b.Rec(0x0809, {0, 6, 5, 0});
  b.Font(200, 2, 10, 700, "Arial");
  Bytes fmt = {164, 0, 10, 0, 0};
  for (char c : std::string("yyyy-mm-dd")) fmt.push_back(uint8_t(c));
  b.Rec(0x041E, fmt);
  Bytes xf(20, 0);
  xf[2] = 164;
  xf[6] = 0x22;
  xf[10] = 0x11;
  xf[11] = 0x11;
  xf[12] = xf[14] = 8;  // every side colour 8
  xf[13] = xf[15] = 4;
  xf[17] = 0x04;
  xf[18] = 10;
  b.Rec(0x00E0, xf);
  Bytes sst;
  Put32(sst, 2);
  Put32(sst, 2);
  Put16(sst, 2);
  sst.push_back(0);
  sst.push_back('a');
  sst.push_back('b');
  Put16(sst, 3);
  sst.push_back(8);
  Put16(sst, 1);
  for (char c : std::string("xyz")) sst.push_back(uint8_t(c));
  Put16(sst, 1);
  Put16(sst, 0);
  b.Rec(0x00FC, sst);
  b.WorksheetBOF();
  for (uint16_t r = 0; r < 2; ++r) {
    Bytes l = qvtest::TBiffStream::Head(r, 0, 0);
    Put32(l, r);
    b.Rec(0x00FD, l);
  }
  Bytes rk = qvtest::TBiffStream::Head(2, 1, 0);
  Put32(rk, (45000u << 2) | 2);
  b.Rec(0x027E, rk);
  Bytes merged;
  Put16(merged, 1);
  for (uint16_t v : {0, 0, 0, 1}) Put16(merged, v);
  b.Rec(0x00E5, merged);
  b.Rec(0x000A, {});
  return b.Data;
}

TEST(XLSAllocFaults, WorkbookToHTML) {
  static const Bytes data = Workbook();
  {
    // What every run without a fault gives: the cells, the rich span, the date and the rule.
    const std::string html = rtl::UTF16ToUTF8(qvtest::LoadWorkbook(data)->GetHTML());
    for (const char* part : {">ab<", "x<span style=\"color:#FF0000;font-family:'Arial';font-size:13px;font-style:italic;"
                             "font-weight:bold;\">yz</span>", "2023-03-15", "colspan=\"2\"",
                             ".x0{background-color:#FF0000;border:solid 1px #000000;"})
      EXPECT_NE(html.find(part), std::string::npos) << part;
  }
  qvtest::EveryAllocationFails([](const std::function<void()>& Done) {
    std::string html;
    {
      auto d = qvtest::LoadWorkbook(data);
      html = rtl::UTF16ToUTF8(d->GetHTML() + d->AsText(nullptr));
    }
    Done();
    return html;
  });
}

}  // namespace
}  // namespace qv
