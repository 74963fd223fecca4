// The resources are the fixtures listed in resources.resources, embedded at build time.
#include "rtl/resources.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"
#include "rtl/files.h"

using namespace rtl;

namespace {

// Reads the fixture from disk at run time, so the expected bytes do not come from the embedded
// copy they are compared with.
TBytes FixtureBytes(const char* name) {
  return ReadAllBytes(UTF8ToUTF16(std::string(QV_TEST_DIR) + "/fixtures/" + name));
}

// A table registered by hand, the way a generated source does it.
const unsigned char kHandData[] = {'h', 'a', 'n', 'd'};
// The size is written out because the array has no terminating zero: four characters, four bytes.
const ResourceEntry kHandEntries[] = {{"Hand_Made.BIN", kHandData, 4}};
const ResourceRegistrar kHandRegistrar(kHandEntries, 1);

}  // namespace

TEST(Resources, EmbeddedFilesMatchTheirSources) {
  for (const char* name : {"sample_resource.txt", "all_bytes.bin", "Empty_Resource.dat"}) {
    SCOPED_TRACE(name);
    const ResourceEntry* e = FindResource(name);
    ASSERT_NE(e, nullptr);
    TBytes expected = FixtureBytes(name);
    ASSERT_EQ(e->Size, expected.size());
    EXPECT_EQ(TBytes(e->Data, e->Data + e->Size), expected);
  }
  EXPECT_EQ(FindResource("all_bytes.bin")->Size, 256u) << "every byte value survives embedding";
}

TEST(Resources, NamesIgnoreAsciiCase) {
  EXPECT_TRUE(ResourceExists("SAMPLE_RESOURCE.TXT"));
  EXPECT_TRUE(ResourceExists("empty_resource.DAT"));
  // Compares addresses: the lookup returns the registered entry itself, so a registered table has
  // to stay alive as long as lookups can happen.
  EXPECT_EQ(FindResource("hand_made.bin"), &kHandEntries[0]);
  EXPECT_FALSE(ResourceExists("sample_resource"));
  // Names are matched whole, so a trailing space or a dropped extension is a miss.
  EXPECT_FALSE(ResourceExists("sample_resource.txt "));
  EXPECT_FALSE(ResourceExists(""));
  EXPECT_EQ(FindResource("nothing.here"), nullptr);
}

TEST(Resources, StreamReadsTheDataReadOnly) {
  TResourceStream s("Sample_Resource.Txt");
  TBytes expected = FixtureBytes("sample_resource.txt");
  EXPECT_EQ(s.Size(), int64_t(expected.size()));
  EXPECT_EQ(s.ReadRemaining(), expected);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_THROW(s.Write("x", 1), EWriteError);

  // An empty resource still exists: the stream opens with size 0 instead of raising EResNotFound.
  TResourceStream empty("EMPTY_RESOURCE.DAT");
  EXPECT_EQ(empty.Size(), 0);
  EXPECT_TRUE(empty.ReadRemaining().empty());
}

TEST(Resources, MissingResourceRaisesWithItsName) {
  try {
    TResourceStream s("PRESETS_MISSING");
    // FAIL returns from the test, so reaching it cannot be mistaken for the expected exception.
    FAIL() << "opened a resource that does not exist";
  } catch (const EResNotFound& e) {
    EXPECT_NE(std::string(e.what()).find("PRESETS_MISSING"), std::string::npos) << e.what();
  }
}
