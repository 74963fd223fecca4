// Decoding pictures alone, beside PIL (Debian's python3-pil, run by /usr/bin/python3).
//
// The pictures are made here, once, into a temporary folder: a 3000 x 2000 photo-like RGB
// picture as PNG, the same with an alpha ramp as PNG, as JPEG (quality 90) and as 24-bit BMP,
// and a 60-frame 1920 x 1080 GIF of which frame 0 is asked for. Ours decodes the file's bytes,
// already in memory, as the product does: PNG and JPEG into the framework bitmap, BMP through
// the DIB reader as `qvtool image` reads it, the GIF through the GIF model up to frame 0 and
// its composition. PIL opens the file and loads it (for the GIF: frame 0).
//
// Time: five rounds, ours and PIL's in turn in each, one decode each, one thread; the medians
// and their ratio (ours/PIL) per picture, then the median ratio. Memory: the peak resident
// memory a decode adds, each in a process of its own (the peak is reset through
// /proc/self/clear_refs once the file is read), and its ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "canvas/gif_image.h"
#include "fmx/bitmap.h"
#include "fmx/png_writer.h"
#include "rtl/stream.h"

namespace fs = std::filesystem;

namespace {

struct TCase {
  std::string Name, File, Kind;  // Kind: png, jpeg, bmp, gif
};

std::vector<uint8_t> ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& B) {
  std::ofstream f(Path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// A photo-like sample: smooth gradients with a little noise, so that neither PNG nor JPEG
// finds it trivial.
uint8_t Sample(int x, int y, int c, uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  int noise = int(seed >> 28) - 8;
  int v = c == 0 ? (x * 255) / 3000 : c == 1 ? (y * 255) / 2000 : ((x + y) * 255) / 5000;
  return uint8_t(std::clamp(v + noise, 0, 255));
}

void MakePictures(const std::string& Dir) {
  const int w = 3000, h = 2000;
  uint32_t seed = 1;
  fmx::codec::TPngWriter rgb(w, h, 3), rgba(w, h, 4);
  fmx::TBitmap jpeg(w, h);
  fmx::TBitmapData d;
  jpeg.Map(fmx::TMapAccess::Write, d);
  const int bmpStride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> bmp(54 + size_t(bmpStride) * h, 0);
  std::vector<uint8_t> row3(size_t(w) * 3), row4(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = d.GetScanline(y);
    uint8_t* b = bmp.data() + 54 + size_t(h - 1 - y) * bmpStride;
    for (int x = 0; x < w; ++x) {
      uint8_t r = Sample(x, y, 0, seed), g = Sample(x, y, 1, seed), bl = Sample(x, y, 2, seed);
      row3[x * 3] = r, row3[x * 3 + 1] = g, row3[x * 3 + 2] = bl;
      row4[x * 4] = r, row4[x * 4 + 1] = g, row4[x * 4 + 2] = bl, row4[x * 4 + 3] = uint8_t(x * 255 / w);
      const uint32_t v = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
      std::memcpy(out + x * 4, &v, 4);
      b[x * 3] = bl, b[x * 3 + 1] = g, b[x * 3 + 2] = r;
    }
    rgb.AddRow(row3.data());
    rgba.AddRow(row4.data());
  }
  jpeg.Unmap(d);
  WriteFile(Dir + "/rgb.png", rgb.Finish());
  WriteFile(Dir + "/rgba.png", rgba.Finish());
  jpeg.SaveToFile(rtl::UTF8ToUTF16(Dir + "/photo.jpg"), 90);
  auto put32 = [&bmp](size_t at, uint32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, uint32_t(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  bmp[26] = 1, bmp[28] = 24;
  put32(34, uint32_t(bmp.size() - 54));
  WriteFile(Dir + "/photo.bmp", bmp);
  // The animation: 60 full frames of a moving pattern over a 256-entry table.
  qv::THtGifImage gif;
  for (int i = 0; i < 256; ++i) gif.GlobalColorTable()->Add(qv::TGIFColorValue(uint32_t(i) * 0x010101u));
  const int gw = 1920, gh = 1080;
  for (int f = 0; f < 60; ++f) {
    auto* fr = new qv::THtGIFFrame(&gif);
    fr->SetBounds(0, 0, gw, gh);
    for (int y = 0; y < gh; ++y) {
      uint8_t* s = fr->GetScanline(y);
      for (int x = 0; x < gw; ++x) s[x] = uint8_t(((x + f * 16) / 8 ^ (y / 8)) + (Sample(x, y, 0, seed) & 3));
    }
  }
  rtl::TBytesStream gs;
  gif.SaveToStream(gs);
  WriteFile(Dir + "/anim.gif", gs.Bytes());
}

// One decode of ours, from bytes in memory.
void DecodeOurs(const TCase& C, const std::vector<uint8_t>& B) {
  if (C.Kind == "png" || C.Kind == "jpeg") {
    fmx::TBitmap bm;
    rtl::TPointerStream s(B.data(), int64_t(B.size()));
    bm.LoadFromStream(s);
  } else if (C.Kind == "bmp") {
    // The pixels follow the header, as in the pictures made here.
    rtl::TPointerStream s(B.data() + 14, int64_t(B.size() - 14));
    qv::THtBitmapData b;
    b.LoadfromDIB(s, nullptr, 24, true);
  } else {
    qv::THtGifImage img;
    rtl::TPointerStream s(B.data(), int64_t(B.size()));
    img.LoadFromStream(s, 1);
    img.SetFrameIndex(0);
  }
}

double Seconds(const std::chrono::steady_clock::time_point& T) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T).count();
}

long StatusKiB(const char* Key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(Key, 0) == 0) return std::atol(line.c_str() + std::strlen(Key));
  return -1;
}

const char* const PilScript = R"(
import sys, time
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
def status(key):
    for line in open('/proc/self/status'):
        if line.startswith(key): return int(line.split()[1])
if sys.argv[1] == 'peak':
    open('/proc/self/clear_refs', 'w').write('5')
    base = status('VmRSS:')
    im = Image.open(sys.argv[2]); im.load()
    print((status('VmHWM:') - base) * 1024)
    sys.exit(0)
for line in sys.stdin:
    t = time.perf_counter()
    im = Image.open(line.strip()); im.load()
    dt = time.perf_counter() - t
    del im
    print(dt, flush=True)
)";

// The Python child that times PIL's decodes, fed one path a line.
struct TPil {
  FILE* To = nullptr;
  FILE* From = nullptr;
  pid_t Pid = -1;
  bool Start() {
    if (access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) return false;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    Pid = fork();
    if (Pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl("/usr/bin/python3", "python3", "-c", PilScript, "time", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    To = fdopen(in[1], "w");
    From = fdopen(out[0], "r");
    return true;
  }
  double Time(const std::string& Path) {
    std::fprintf(To, "%s\n", Path.c_str());
    std::fflush(To);
    double t = NAN;
    if (std::fscanf(From, "%lf", &t) != 1) return NAN;
    return t;
  }
  ~TPil() {
    if (To) std::fclose(To);
    if (From) std::fclose(From);
    if (Pid > 0) waitpid(Pid, nullptr, 0);
  }
};

// The first line a command prints, as a number.
double Run(const std::string& Cmd) {
  double v = NAN;
  if (FILE* f = popen(Cmd.c_str(), "r")) {
    if (std::fscanf(f, "%lf", &v) != 1) v = NAN;
    pclose(f);
  }
  return v;
}

double Median(std::vector<double> V) {
  std::erase_if(V, [](double x) { return std::isnan(x); });
  if (V.empty()) return NAN;
  std::sort(V.begin(), V.end());
  size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The memory of one decode, in this process alone: bench_decode --peak KIND FILE.
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
    TCase c{"", argv[3], argv[2]};
    std::vector<uint8_t> b = ReadFile(c.File);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    long base = StatusKiB("VmRSS:");
    DecodeOurs(c, b);
    std::printf("%ld\n", (StatusKiB("VmHWM:") - base) * 1024);
    return 0;
  }
  const fs::path dir = fs::temp_directory_path() / ("qv_bench_decode_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("making the pictures in %s\n", dir.c_str());
  MakePictures(dir.string());
  const std::vector<TCase> cases = {{"png rgb 3000x2000", dir / "rgb.png", "png"},
                                    {"png rgba 3000x2000", dir / "rgba.png", "png"},
                                    {"jpeg 3000x2000", dir / "photo.jpg", "jpeg"},
                                    {"bmp 24-bit 3000x2000", dir / "photo.bmp", "bmp"},
                                    {"gif frame 0 of 60, 1920x1080", dir / "anim.gif", "gif"}};
  TPil pil;
  const bool havePil = pil.Start();
  if (!havePil) std::printf("PIL (python3-pil for /usr/bin/python3) is missing: only our times are shown\n");
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::printf("%-30s %10s %10s %9s %10s %10s %9s\n", "picture", "ours ms", "PIL ms", "ours/PIL", "ours MiB", "PIL MiB",
              "ours/PIL");
  std::vector<double> timeRatios, memRatios;
  for (const TCase& c : cases) {
    const std::vector<uint8_t> bytes = ReadFile(c.File);
    DecodeOurs(c, bytes);  // warm: the libraries' first use
    if (havePil) pil.Time(c.File);
    std::vector<double> ours, theirs;
    for (int round = 0; round < 5; ++round) {
      auto t = std::chrono::steady_clock::now();
      DecodeOurs(c, bytes);
      ours.push_back(Seconds(t));
      if (havePil) theirs.push_back(pil.Time(c.File));
    }
    const double peak = Run("'" + self + "' --peak " + c.Kind + " '" + c.File + "'") / 1048576.0;
    const double pilPeak = havePil ? Run(std::string("/usr/bin/python3 -c \"$(cat <<'EOF'\n") + PilScript +
                                         "\nEOF\n)\" peak '" + c.File + "'") /
                                         1048576.0
                                   : NAN;
    const double o = Median(ours) * 1000, p = Median(theirs) * 1000;
    std::printf("%-30s %10.1f %10.1f %9.2f %10.1f %10.1f %9.2f\n", c.Name.c_str(), o, p, o / p, peak, pilPeak, peak / pilPeak);
    timeRatios.push_back(o / p);
    memRatios.push_back(peak / pilPeak);
  }
  std::printf("%-30s %10s %10s %9.2f %10s %10s %9.2f\n", "median", "", "", Median(timeRatios), "", "", Median(memRatios));
  if (havePil) {
    std::printf("median ours/PIL decode time: %.2f\n", Median(timeRatios));
    std::printf("median ours/PIL decode memory: %.2f\n", Median(memRatios));
  }
  fs::remove_all(dir);
  return 0;
}
