// qvtool metafile: an EMF becomes an SVG file, a dual picture (EMF+ records and the same drawing
// as EMF records) drawn once; a damaged EMF is bad input (one line on stderr, exit 2).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../office/emf_writer.h"
#include "qvtool_files.h"

namespace {

using qvtest::TEMFWriter;

std::string Temp(const std::string& name) { return testing::TempDir() + "qvtool_metafile_emf_" + name; }

using qvtest::ReadFile;
using qvtest::RunTool;
using qvtest::WriteFile;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(QvtoolMetafileEMF, DualPictureDrawnOnce) {
  const std::string emf = Temp("pic.emf"), svg = Temp("pic.svg"), err = Temp("err.txt");
  // The EMF+ records fill a rectangle; the EMF records draw the same rectangle.
  TEMFWriter w;
  w.Plus(TEMFWriter::Cat({TEMFWriter::PlusHeader(true),
                          TEMFWriter::PlusRec(0x400A, 0x8000, TEMFWriter::Cat({TEMFWriter::Words({0xFFFF0000, 1}),
                                                                               TEMFWriter::Floats({0, 0, 200, 100})}))}));
  w.Brush(1, 0, 0x0000FF).Select(1).Rectangle(0, 0, 200, 100);
  WriteFile(emf, w.File(0, 0, 400, 100));
  ASSERT_EQ(RunTool("metafile " + emf + " --svg " + svg, err), 0) << ReadFile(err);
  const std::string s = ReadFile(svg);
  EXPECT_EQ(s.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"100\" viewbox=\"0 0 400 100\"", 0), 0u) << s;
  EXPECT_EQ(Count(s, "<rect"), 1u) << s;
  EXPECT_NE(s.find("fill=\"#ff0000\""), std::string::npos) << s;

  // A record below 8 bytes: the picture plays to nothing.
  WriteFile(emf, TEMFWriter().Sized(43, 4, {}).File());
  EXPECT_EQ(RunTool("metafile " + emf + " --svg " + svg, err), 2);
  EXPECT_NE(ReadFile(err).find("cannot be played"), std::string::npos);
}

}  // namespace
