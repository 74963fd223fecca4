// The packages of the corpus against unzip's listing (unzip -Z1): the same entry names in the
// same order; and the protected packages, with packages written by the test encryptor, against
// msoffcrypto-tool's decryption: the first N bytes of ours (N the stored plain size) are its output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../rtl/zip_writer.h"
#include "office/cdf_container.h"
#include "office/office_decryption.h"
#include "office/oo_document.h"
#include "package_encryptor.h"
#include "rtl/files.h"
#include "shell_command.h"

namespace qv {
namespace {

using qvtest::RunCommand;
using qvtest::ShellQuote;

// unzip's listing decodes the names of archives made on FAT systems as code page 437 even where
// they are flagged UTF-8: names with other bytes than ASCII are compared by their count only.
std::string ASCIILines(const std::string& Lines, int& Others) {
  std::string out;
  size_t at = 0;
  while (at < Lines.size()) {
    size_t end = Lines.find('\n', at);
    if (end == std::string::npos) end = Lines.size();
    const std::string line = Lines.substr(at, end - at);
    at = end + 1;
    bool ascii = true;
    for (char c : line) ascii = ascii && uint8_t(c) < 0x80;
    if (ascii) out += line + "\n";
    else ++Others;
  }
  return out;
}

bool Have(const char* Cmd) { return qvtest::CommandSucceeds(Cmd); }

struct TTempFile {
  std::string Path;
  explicit TTempFile(const std::string& Data) {
    char name[] = "/tmp/qv_package_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    Path = name;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, Data.data(), Data.size()), ssize_t(Data.size()));
      close(fd);
    }
  }
  ~TTempFile() { std::remove(Path.c_str()); }
};

std::string Names(TOODocument& Doc) {
  std::string s;
  for (int32_t i = 0; i < Doc.FZip->FileCount(); ++i) s += rtl::UTF16ToUTF8(Doc.FZip->FileName(i)) + "\n";
  return s;
}

// msoffcrypto-tool's decryption of File, or false where it does not open it.
bool TheirDecryption(const std::string& File, const std::string& Password, std::string& Out) {
  TTempFile out("");
  bool ok = false;
  RunCommand("msoffcrypto-tool -p " + ShellQuote(Password) + " " + ShellQuote(File) + " " + ShellQuote(out.Path), ok);
  if (!ok) return false;
  const TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(out.Path));
  Out.assign(b.begin(), b.end());
  return true;
}

uint32_t StoredPlainSize(const std::string& EncryptedFile) {
  rtl::TPointerStream s(EncryptedFile.data(), int64_t(EncryptedFile.size()));
  TCDFContainer c(s);
  const TBytes p = c.StreambyName(u"EncryptedPackage")->Bytes();
  return p.size() < 4 ? 0 : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}

TEST(PackageFidelity, CorpusEntryListsMatchUnzip) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  if (!Have("unzip -v")) GTEST_SKIP() << "unzip is not installed";
  int compared = 0;
  for (const char* folder : {"docx", "xlsx", "xlsb", "pptx", "epub", "sxc"}) {
    const std::filesystem::path dir = std::filesystem::path(env) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      const std::string path = f.path().string();
      const TBytes bytes = rtl::ReadAllBytes(rtl::UTF8ToUTF16(path));
      if (bytes.size() < 4 || std::memcmp(bytes.data(), "PK", 2) != 0) continue;
      SCOPED_TRACE(f.path().filename().string());
      bool ok = false;
      const std::string theirs = RunCommand("LC_ALL=C.UTF-8 unzip -Z1 " + ShellQuote(path), ok);
      TOODocument doc;
      try {
        doc.LoadFromBytes(bytes);
      } catch (const rtl::Exception& e) {
        // Only archives unzip refuses too may fail, and then with a clear error.
        EXPECT_FALSE(ok) << e.what();
        continue;
      }
      if (!ok) continue;
      int ourOthers = 0, theirOthers = 0;
      EXPECT_EQ(ASCIILines(Names(doc), ourOthers), ASCIILines(theirs, theirOthers));
      EXPECT_EQ(ourOthers, theirOthers);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

TEST(PackageFidelity, ProtectedPackagesMatchMsoffcrypto) {
  const char* env = std::getenv("QV_CORPUS");
  const bool corpus = env && std::filesystem::is_directory(env);
  if (!Have("unzip -v")) GTEST_SKIP() << "unzip is not installed";
  const bool peer = Have("msoffcrypto-tool --help");
  struct TCase {
    std::string Name, File, Password;
    // msoffcrypto-tool 5.0 does not extend a short key with 0x36 bytes as the key derivation
    // prescribes, so it cannot open bug53475-password-is-pass.docx (SHA-1 with 256-bit keys).
    bool PeerOpens = true;
  };
  std::vector<TCase> cases;
  const std::string zip = qvtest::MakeZip({{"[Content_Types].xml", "<Types/>"},
                                           {"xl/workbook.xml", "<workbook>" + std::string(9000, 'w') + "</workbook>", true},
                                           {"xl/media/a.bin", std::string(6000, '\x5A')}});
  cases.push_back({"agile, default password", qvtest::AgileFile(qvtest::MakeAgilePackage(zip, DefaultPackagePassword)), ""});
  cases.push_back({"agile SHA-1 128 bits", qvtest::AgileFile(qvtest::MakeAgilePackage(zip, u"pw", haSHA1, "SHA1", 100, 128)), "pw"});
  cases.push_back({"standard, default password", qvtest::StandardFile(zip, DefaultPackagePassword), ""});
  if (corpus)
    for (const auto& [file, password] : std::vector<std::pair<const char*, const char*>>{
             {"docx/bug53475-password-is-pass.docx", "pass"},
             {"xlsx/protected_passtika.xlsx", "tika"},
             {"xlsb/protected_passtika.xlsb", "tika"},
             {"xlsx/encryptSHA512.xlsx", "password"}}) {
      const TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16((std::filesystem::path(env) / file).string()));
      cases.push_back({file, std::string(b.begin(), b.end()), password, std::strstr(file, "53475") == nullptr});
    }
  int matched = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    String password = rtl::UTF8ToUTF16(c.Password);
    rtl::TPointerStream s(c.File.data(), int64_t(c.File.size()));
    const TBytes ours = DecryptOfficePackage(s, password, nullptr, nullptr);
    const std::string plain(ours.begin(), ours.end());
    TTempFile decrypted(plain);
    bool ok = false;
    const std::string theirNames = RunCommand("LC_ALL=C.UTF-8 unzip -Z1 " + ShellQuote(decrypted.Path), ok);
    ASSERT_TRUE(ok);
    TOODocument doc;
    doc.LoadFromBytes(ours);
    EXPECT_EQ(Names(doc), theirNames);
    if (!peer) continue;
    TTempFile encrypted(c.File);
    std::string theirs;
    const bool opened = TheirDecryption(encrypted.Path, c.Password.empty() ? "VelvetSweatshop" : c.Password, theirs);
    EXPECT_EQ(opened, c.PeerOpens);
    if (!opened) continue;
    const uint32_t n = StoredPlainSize(c.File);
    ASSERT_LE(n, plain.size());
    EXPECT_EQ(theirs, plain.substr(0, n));
    ++matched;
  }
  if (!peer) GTEST_SKIP() << "msoffcrypto-tool (python3-msoffcrypto-tool) is not installed: entry lists only";
  EXPECT_GT(matched, 0);
}

}  // namespace
}  // namespace qv
