// A stand-in for the desktop's opener, first on PATH while it lives: it records the arguments it
// is run with, so tests see what would have been opened and no desktop program ever starts.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

class TFakeOpener {
 public:
  explicit TFakeOpener(const std::filesystem::path& Dir) : FBin(Dir / "bin"), FRecord(Dir / "bin" / "argv") {
    std::filesystem::create_directories(FBin);
    {
      std::ofstream s(FBin / "xdg-open");
      s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << FRecord.string() << ".tmp' && mv '" << FRecord.string()
        << ".tmp' '" << FRecord.string() << "'\n";
    }
    std::filesystem::permissions(FBin / "xdg-open", std::filesystem::perms::owner_all);
    FOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (FBin.string() + ":" + FOldPath).c_str(), 1);
  }
  ~TFakeOpener() { setenv("PATH", FOldPath.c_str(), 1); }
  TFakeOpener(const TFakeOpener&) = delete;
  TFakeOpener& operator=(const TFakeOpener&) = delete;

  bool Ran() const { return std::filesystem::exists(FRecord); }
  // The opener runs detached: waits for its record (up to 5 s), then the argument count and the
  // first argument.
  std::pair<std::string, std::string> Arguments() const {
    for (int i = 0; i < 200 && !Ran(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream r(FRecord);
    std::string argc, arg;
    std::getline(r, argc);
    std::getline(r, arg);
    return {argc, arg};
  }

 private:
  std::filesystem::path FBin, FRecord;
  std::string FOldPath;
};
