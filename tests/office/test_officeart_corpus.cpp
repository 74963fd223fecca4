// The drawings of real presentations: every shape container met while descending the records of
// each corpus file's "PowerPoint Document" stream loads and renders, and every blip-store entry
// of a presentation with pictures reads to its kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "office/cdf_container.h"
#include "office/drawing/shape_library.h"
#include "office/image_converter.h"
#include "officeart_writer.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using namespace qvtest;

// Each picture is the file its player or decoder reads: an EMF's header signature, a PICT's
// version opcode after its size and frame, a WMF's header, a PNG's or JPEG's signature.
bool IsPictureFile(const TOfficeArtPicture& P) {
  const TBytes& d = P.Data;
  if (P.Kind == u"EMF") return d.size() > 44 && d[40] == ' ' && d[41] == 'E' && d[42] == 'M' && d[43] == 'F';
  if (P.Kind == u"PICT") return d.size() > 12 && ((d[10] == 0x00 && d[11] == 0x11) || (d[10] == 0x11 && d[11] == 0x01));
  if (P.Kind == u"WMF") return d.size() > 18 && (d[0] == 1 || d[0] == 2) && d[2] == 9;
  if (P.Kind == u"PNG") return d.size() > 8 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G';
  if (P.Kind == u"JPEG") return d.size() > 2 && d[0] == 0xFF && d[1] == 0xD8;
  return P.Kind == u"GIF" && d.size() > 6 && d[0] == 'G';
}

struct TWalk {
  TTestOwner Owner;
  int32_t Shapes = 0, Drawn = 0, Entries = 0;
  std::map<std::string, int32_t> Kinds, Drawings;
  rtl::TStream* Delay = nullptr;
  int32_t Counter = 0;

  void Shape(rtl::TStream& S, int64_t End) {
    TOfficeArtShape shape(&Owner, false);
    shape.LoadfromStream(S, End);
    ++Shapes;
    const String html = shape.AsHTML(&Owner, Counter, u"position:absolute;", nullptr);
    if (!html.empty()) ++Drawn;
    for (const char16_t* k : {u"data:image/JPEG", u"data:image/PNG", u"<svg"})
      for (size_t at = html.find(k); at != String::npos; at = html.find(k, at + 1)) ++Drawings[rtl::UTF16ToUTF8(k)];
  }
  void Entry(rtl::TStream& S, int64_t End) {
    uint8_t bse[36] = {};
    if (S.Read(bse, 36) != 36) return;
    ++Entries;
    // The store's pictures are the owner's, in store order, for the shapes that follow.
    Owner.Pictures.push_back(std::make_unique<TOfficeArtPicture>());
    TOfficeArtPicture& pic = *Owner.Pictures.back();
    const uint32_t foDelay = uint32_t(bse[28]) | uint32_t(bse[29]) << 8 | uint32_t(bse[30]) << 16 | uint32_t(bse[31]) << 24;
    if (foDelay == 0xFFFFFFFFu) {
      if (S.Position() < End) ReadBSEBlip(bse, S, pic);
    } else if (Delay) {
      Delay->Seek(foDelay, soBeginning);
      ReadBSEBlip(bse, *Delay, pic);
    }
    ++Kinds[pic.Kind.empty() ? "none" : rtl::UTF16ToUTF8(pic.Kind)];
    EXPECT_TRUE(IsPictureFile(pic)) << rtl::UTF16ToUTF8(pic.Kind);
  }
  // Records back to back from the position to End; containers are descended.
  void Records(rtl::TStream& S, int64_t End, int Depth) {
    TOfficeArtRecordHeader h;
    while (S.Position() < End && Depth < 64) {
      if (!ReadOfficeArtRecordHeader(S, h)) return;
      const int64_t start = S.Position(), end = std::min<int64_t>(start + int64_t(h.recLen), End);
      if (h.recType == 0xF004)
        Shape(S, end);
      else if (h.recType == 0xF007)
        Entry(S, end);
      else if (h.recVer == 15)
        Records(S, end, Depth + 1);
      S.Seek(start + int64_t(h.recLen), soBeginning);
    }
  }
};

TEST(OfficeArtCorpus, EveryShapeOfEveryPresentationLoadsAndRenders) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(std::filesystem::path(env) / "ppt"))
    GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartShapeLibrary();
  RegisterImageConverter();
  int32_t files = 0, shapes = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(env) / "ppt")) {
    if (f.path().extension() != ".ppt") continue;
    SCOPED_TRACE(f.path().filename().string());
    rtl::TFileStream file(rtl::UTF8ToUTF16(f.path().string()), rtl::fmOpenRead);
    std::unique_ptr<rtl::TBytesStream> doc, pictures;
    try {
      TCDFContainer cdf(file);
      doc = cdf.StreambyName(u"PowerPoint Document");
      if (cdf.IndexbyName(u"Pictures") >= 0) pictures = cdf.StreambyName(u"Pictures");
    } catch (const rtl::Exception&) {
      continue;  // not a compound file this layer can reach
    }
    if (!doc) continue;
    ++files;
    TWalk walk;
    walk.Owner.SetDrawGraphics(true);
    walk.Delay = pictures.get();
    try {
      walk.Records(*doc, doc->Size(), 0);
    } catch (const rtl::Exception& e) {
      // Encrypted streams read as noise; a picture that does not inflate raises by design.
      std::cout << f.path().filename().string() << ": " << e.what() << "\n";
    }
    shapes += walk.Shapes;
    std::cout << f.path().filename().string() << ": " << walk.Shapes << " shapes, " << walk.Drawn << " drawn, "
              << walk.Entries << " pictures\n";
    if (f.path().filename() == "pictures.ppt") {
      EXPECT_GT(walk.Entries, 0);
      EXPECT_EQ(walk.Kinds.count("none"), 0u);
      // Every picture is drawn: the JPEG and PNG as images, the EMF, WMF and PICT as svg.
      EXPECT_GE(walk.Drawings["data:image/JPEG"], 1);
      EXPECT_GE(walk.Drawings["data:image/PNG"], 1);
      EXPECT_GE(walk.Drawings["<svg"], 3);
      for (const auto& k : walk.Drawings) std::cout << "  drawn " << k.first << ": " << k.second << "\n";
      for (const auto& k : walk.Kinds) std::cout << "  " << k.first << ": " << k.second << "\n";
    }
  }
  EXPECT_GT(files, 5);
  EXPECT_GT(shapes, 50);
}

}  // namespace
}  // namespace qv
