// Protected packages opened with their passwords (key derivation, verification and the package's
// decryption) against msoffcrypto-tool (python3-msoffcrypto-tool, timed inside one Python process
// by msoffcrypto_timing.py): the corpus's four protected packages and a 20 MB agile SHA-512
// package written by make_encrypted_package.py. Alternating rounds, one thread. Beside it the
// 100,000-round SHA-512 spin loop of the key derivation against a bare EVP_Digest loop of the
// same rounds. The program prints both tables with their ratios (below 1: ours is faster).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "office/office_decryption.h"
#include "rtl/files.h"

namespace {

// Bytes is filled when the list is built, so timing our side leaves out the disk read; Path is for
// the peer, which is handed a file name.
struct TInput {
  std::string Name, Path, Password;
  qv::TBytes Bytes;
};

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard error is merged into the result, so a failing command's message comes back as text. The
// exit status is dropped and a failed popen gives an empty string, so callers must judge success
// from the text or from what the command left behind.
std::string RunCommand(const std::string& Cmd) {
  std::string out;
  FILE* p = popen((Cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Debian's interpreter, where the peer and python3-cryptography are installed, before another
// python3 on the path.
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// The password's conversion to UTF-16 is part of the timed work. The returned size gives callers a
// result to pass to DoNotOptimize.
int64_t OpenOurs(const TInput& In) {
  rtl::TPointerStream s(In.Bytes.data(), int64_t(In.Bytes.size()));
  rtl::String password = rtl::UTF8ToUTF16(In.Password);
  return int64_t(qv::DecryptOfficePackage(s, password, nullptr, nullptr).size());
}

// Built on the first call and the same vector afterwards. The registered benchmarks keep pointers
// to its elements, so nothing may be added or removed once main has started registering.
std::vector<TInput>& Inputs() {
  static std::vector<TInput> inputs = [] {
    std::vector<TInput> v;
    const char* env = std::getenv("QV_CORPUS");
    if (env) {
      for (const auto& [file, password] : std::vector<std::pair<const char*, const char*>>{
               {"docx/bug53475-password-is-pass.docx", "pass"},
               {"xlsx/protected_passtika.xlsx", "tika"},
               {"xlsb/protected_passtika.xlsb", "tika"},
               {"xlsx/encryptSHA512.xlsx", "password"}}) {
        const std::string path = (std::filesystem::path(env) / file).string();
        // A corpus file that is not there is left out without a message.
        if (std::filesystem::exists(path)) v.push_back({file, path, password, rtl::ReadAllBytes(rtl::UTF8ToUTF16(path))});
      }
    } else {
      std::fprintf(stderr, "no corpus (set QV_CORPUS): the corpus files are left out\n");
    }
    const std::string big = std::filesystem::temp_directory_path().string() + "/qv_bench_decrypt_20mb.xlsx";
    const std::string made = RunCommand(Python() + " " + ShellQuote(std::string(QV_SOURCE_DIR) + "/bench/make_encrypted_package.py") +
                                        " " + ShellQuote(big) + " 20 password");
    if (std::filesystem::exists(big)) {
      v.push_back({"agile-sha512-20mb.xlsx", big, "password", rtl::ReadAllBytes(rtl::UTF8ToUTF16(big))});
    } else {
      std::fprintf(stderr, "make_encrypted_package.py wrote nothing (python3-cryptography?): %s\n", made.c_str());
    }
    return v;
  }();
  return inputs;
}

// Mean seconds per call over Reps calls in a row; Reps must be above zero, as it is the divisor.
template <typename F>
double Seconds(F Run, int Reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < Reps; ++i) Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / Reps;
}

// The spin loop of the key derivation (SHA-512, 100,000 rounds) through GenerateKey, and the
// same rounds as bare EVP_Digest calls.
constexpr int32_t kSpin = 100000;

qv::TBytes SpinOurs() {
  qv::TPackageDecryptionParameters p;
  p.HashAlgorithm = qv::haSHA512;
  p.Agile = true;
  p.SpinCount = kSpin;
  p.KeyBits = 256;
  p.Password = u"password";
  static const uint8_t block[8] = {};
  return qv::GenerateKey(p, qv::TBytes(16, 7), block);
}

// The buffer holds a 4-byte round number followed by the 64-byte digest. The first call hashes 16
// bytes and puts its digest at offset 4; each round then hashes all 68 bytes and writes the new
// digest over the old one, so no round can start before the last has ended.
uint8_t SpinEVP() {
  uint8_t buf[4 + 64] = {};
  unsigned int n = 0;
  const EVP_MD* md = EVP_sha512();
  EVP_Digest(buf, 16, buf + 4, &n, md, nullptr);
  for (int32_t i = 0; i < kSpin; ++i) {
    std::memcpy(buf, &i, 4);
    EVP_Digest(buf, sizeof buf, buf + 4, &n, md, nullptr);
  }
  return buf[4];
}

// Takes a copy because it sorts. An even count averages the two middle values: 1, 2, 4, 10 gives
// 3. An empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintRatios() {
  const std::string timing = ShellQuote(std::string(QV_SOURCE_DIR) + "/bench/msoffcrypto_timing.py");
  // The echo runs only if the import succeeded, so finding "yes" means the peer can be used.
  const bool peer = RunCommand(Python() + " -c 'import msoffcrypto' && echo yes").find("yes") != std::string::npos;
  std::printf("%-44s %12s %14s %7s\n", "file (one thread, alternating rounds)", "ours ms", "msoffcrypto ms", "ratio");
  std::vector<double> ratios;
  for (const TInput& in : Inputs()) {
    // Above 4 MiB a round opens the package twice, otherwise five times; over five rounds that
    // makes 10 or 25 opens, of which the fastest round's mean is kept.
    const int reps = in.Bytes.size() > (4u << 20) ? 2 : 5;
    double ours = 1e30, theirs = 1e30;
    std::string failed;
    for (int round = 0; round < 5; ++round) {
      ours = std::min(ours, Seconds([&] { benchmark::DoNotOptimize(OpenOurs(in)); }, reps));
      // After its first failure the peer is not started again for this file, while our side still
      // runs all five rounds.
      if (!peer || !failed.empty()) continue;
      const std::string t = RunCommand(Python() + " " + timing + " " + ShellQuote(in.Path) + " " + ShellQuote(in.Password) +
                                       " " + std::to_string(reps));
      // Since error output is mixed in, only text starting with a digit counts as a time in
      // seconds; anything else is kept as the reason shown in the table.
      if (t.rfind("failed", 0) == 0 || t.empty() || !(t[0] >= '0' && t[0] <= '9')) failed = t.empty() ? "no output" : t;
      else theirs = std::min(theirs, std::strtod(t.c_str(), nullptr));
    }
    if (!peer || !failed.empty()) {
      std::printf("%-44s %12.3f %14s %7s  %s\n", in.Name.c_str(), ours * 1e3, "-", "-",
                  peer ? ("msoffcrypto-tool: " + failed).c_str() : "msoffcrypto-tool not installed");
      continue;
    }
    // Reached only when both sides have a time, so files the peer could not open do not enter the
    // median.
    ratios.push_back(ours / theirs);
    std::printf("%-44s %12.3f %14.3f %7.3f\n", in.Name.c_str(), ours * 1e3, theirs * 1e3, ours / theirs);
  }
  if (!ratios.empty()) std::printf("median ours/msoffcrypto decrypt: %.3f\n", Median(ratios));

  double ours = 1e30, bare = 1e30;
  for (int round = 0; round < 5; ++round) {
    ours = std::min(ours, Seconds([] { benchmark::DoNotOptimize(SpinOurs()); }, 3));
    bare = std::min(bare, Seconds([] { benchmark::DoNotOptimize(SpinEVP()); }, 3));
  }
  std::printf("%-44s %12.3f %14.3f %7.3f\n", "SHA-512 spin, 100,000 rounds (EVP_Digest)", ours * 1e3, bare * 1e3,
              ours / bare);
  std::printf("median ours/EVP_Digest spin: %.3f\n", ours / bare);
}

// Throughput is counted in bytes of the encrypted package, not of the decrypted result.
void BM_Open(benchmark::State& state, const TInput* in) {
  for (auto _ : state) benchmark::DoNotOptimize(OpenOurs(*in));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->Bytes.size()));
}

void BM_SpinOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SpinOurs());
}

void BM_SpinEVPDigest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SpinEVP());
}

}  // namespace

// The first Inputs() call writes and loads the big package before any timing starts. The
// comparison tables are printed ahead of the registered benchmarks, whichever of those the command
// line selects.
int main(int argc, char** argv) {
  for (const TInput& in : Inputs()) benchmark::RegisterBenchmark(("ours/" + in.Name).c_str(), BM_Open, &in);
  benchmark::RegisterBenchmark("spin/ours", BM_SpinOurs);
  benchmark::RegisterBenchmark("spin/EVP_Digest", BM_SpinEVPDigest);
  benchmark::Initialize(&argc, argv);
  PrintRatios();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The big package can go only now, since the peer opens it by path during PrintRatios. The name
  // check keeps the corpus files from being deleted.
  for (const TInput& in : Inputs())
    if (in.Name == "agile-sha512-20mb.xlsx") std::filesystem::remove(in.Path);
  return 0;
}
