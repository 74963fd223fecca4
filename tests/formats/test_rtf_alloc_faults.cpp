// The RTF reader when an allocation fails: a document with every header table, a list, a table,
// a picture, a text box, a field and a header either raises and frees what it had, or gives the
// same HTML, style sheet and pictures as without the fault.
#include <gtest/gtest.h>

#include <string>

#include "formats/word/rtf_document.h"
#include "markup/alloc_faults.h"

namespace {

const std::string kDocument =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Cyr;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s1\\qc\\b Title;}}"
    "{\\listtable{\\list{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc23}\\listid1}}"
    "{\\listoverridetable{\\listoverride\\listid1\\ls1}}{\\info{\\title T}}"
    "{\\header head}\\pard\\s1 Title\\par\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 {\\f1 \\'e0}\\par"
    "\\trowd\\cellx1000\\clvmrg\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
    "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}{\\pict\\pngblip\\picwgoal150\\pichgoal150 89504e47}"
    "{\\shp{\\*\\shpinst\\shpleft10\\shpright200{\\sp{\\sn fLine}{\\sv 1}}{\\shptxt box}}}\\cf1 end}";

TEST(RTFAllocFaults, DocumentToHTML) {
  qvtest::EveryAllocationFails([](const std::function<void()>& Done) {
    std::string dump;
    {
      qv::TRTFDocument d;
      d.FEmbedImages = false;
      d.LoadFromRTF(reinterpret_cast<const uint8_t*>(kDocument.data()), kDocument.size());
      Done();
      dump = rtl::UTF16ToUTF8(d.THtOfficeDocument::AsHTML()) + "|" + rtl::UTF16ToUTF8(d.CSS) + "|" +
             std::to_string(d.Pictures.size());
    }
    return dump;
  });
}

}  // namespace
