// qvtool chart-part: the charts of an OOXML package (pptx, xlsx, docx) as the office road draws
// them. Every chart part ("…/charts/chartN.xml") goes through TOODocument::ChartAsHTML at
// WIDTHxHEIGHT (640x480 unless given); each prints as one "PART<TAB>LENGTH" line followed by
// its HTML on the next line, or, with --out DIR, is written to DIR as "PACKAGE-chartN.svg".
#include <cstdio>
#include <fstream>
#include <string>

#include "fmx/text.h"
#include "formats/engine.h"
#include "office/oo_document.h"
#include "qvtool.h"
#include "rtl/numbers.h"
#include "rtl/zip_file.h"

namespace {

bool IsChartPart(const std::string& Name) {
  const size_t at = Name.rfind("/charts/chart");
  if (at == std::string::npos || Name.size() < at + 17 || Name.compare(Name.size() - 4, 4, ".xml") != 0) return false;
  return Name.find_first_not_of("0123456789", at + 13) == Name.size() - 4;
}

int RunChartPart(const qvtool::Args& args) {
  std::string file, out;
  int width = 640, height = 480;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size()) out = args[++i];
    else if (args[i] == "--width" && i + 1 < args.size()) width = std::stoi(args[++i]);
    else if (args[i] == "--height" && i + 1 < args.size()) height = std::stoi(args[++i]);
    else if (file.empty()) file = args[i];
    else throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) throw qvtool::UsageError("bad size");
  qv::StartEngine();
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  qv::TOODocument doc;
  try {
    doc.LoadFromBytes(bytes);
  } catch (const rtl::Exception& e) {
    throw std::runtime_error(qvtool::PrintablePath(file) + ": " + e.what());
  }
  if (!doc.FZip) throw std::runtime_error(qvtool::PrintablePath(file) + ": not a package");
  // A chart measures its legend's texts: the system fonts load on a thread of their own while the
  // theme and the chart parts are read.
  for (int32_t i = 0; i < doc.FZip->FileCount(); ++i)
    if (IsChartPart(rtl::UTF16ToUTF8(doc.FZip->FileName(i)))) {
      fmx::TFontMap::StartSystem();
      break;
    }
  for (int32_t i = 0; i < doc.FZip->FileCount(); ++i)
    if (!doc.FThemePart && rtl::UTF16ToUTF8(doc.FZip->FileName(i)).find("theme/theme1.xml") != std::string::npos)
      doc.FThemePart = doc.LoadXML(doc.FZip->FileName(i));
  for (int32_t i = 0; i < doc.FZip->FileCount(); ++i) {
    const std::string name = rtl::UTF16ToUTF8(doc.FZip->FileName(i));
    if (!IsChartPart(name)) continue;
    rtl::String html;
    try {
      std::unique_ptr<qv::THtXMLNode> part = doc.LoadXML(doc.FZip->FileName(i));
      html = doc.ChartAsHTML(part.get(), width, height);
    } catch (const rtl::Exception& e) {
      throw std::runtime_error(qvtool::PrintablePath(file) + ": " + name + ": " + e.what());
    }
    if (out.empty()) {
      std::printf("%s\t%zu\n", name.c_str(), html.size());
      qvtool::Print(html);
      std::fputc('\n', stdout);
      continue;
    }
    std::string stem = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    const std::string target =
        out + "/" + stem + "-" + name.substr(name.rfind('/') + 1, name.size() - name.rfind('/') - 5) + ".svg";
    std::ofstream(target, std::ios::binary) << rtl::UTF16ToUTF8(html);
    std::printf("%s\t%s\n", name.c_str(), target.c_str());
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("chart-part", "FILE [--out DIR] [--width W] [--height H]: the charts of an OOXML package as svg",
               RunChartPart);
