// The predefined CMaps: the binary form's readers, the built-in maps and their shared cache.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fonts/cmaps.h"
#include "fonts/pdf_encodings.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

// The decoded value of a code, or -1 when the map lacks it.
int64_t Decode(const THtCMap& m, uint32_t code) {
  // Find returns the record whose range covers the code, and the value is the record's base plus
  // the distance from its start. The 64-bit result keeps -1 apart from any 32-bit value.
  const THtCMapRec* r = m.Find(code);
  if (!r) return -1;
  return int64_t(r->CBase) + (code - r->CStart);
}

// Throws for an unknown name, so a missing map fails the test with that name instead of
// dereferencing null. The reference is to the shared map that GetCMap hands out.
const THtCMap& Map(const char16_t* name) {
  const THtCMap* m = TPDFEncoding::GetCMap(name);
  if (!m) throw rtl::Exception(String(u"no CMap ") + name);
  return *m;
}

// Returns the message of the exception, or an empty string when the data is read without one. Only
// rtl::Exception is caught; another kind of exception fails the test.
String ReadError(std::vector<uint8_t> data) {
  THtCMap m;
  try {
    ReadBCMap(data.data(), data.size(), m);
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return String();
}

}  // namespace

// Each byte gives 7 bits, highest first, and a set top bit means that another byte follows: 81 00
// is 1 * 128 + 0 = 128. The signed form keeps the sign in the lowest bit: an even n is n / 2, an
// odd one is -(n / 2) - 1, so 3 gives -2 and 127 gives -64.
TEST(BCNumbers, ReadersOfTheBinaryForm) {
  struct Case {
    std::vector<uint8_t> Bytes;
    uint32_t Unsigned;
    int32_t Signed;
    size_t Used;
  };
  const Case cases[] = {
      {{0x00}, 0, 0, 1},
      {{0x7F, 0x55}, 127, -64, 1},
      {{0x81, 0x00}, 128, 64, 2},
      {{0x03}, 3, -2, 1},
      {{0x82, 0xFF, 0x7F, 0x01}, 0xBFFF, -24576, 3},
      {{0x81}, 1, -1, 1},                                                   // the run ends with the data
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFFu, INT32_MIN, 6},  // saturates
  };
  for (const Case& c : cases) {
    // Reading moves P forward, so the signed reader needs a fresh cursor over the same bytes. The
    // distance moved shows how many bytes a number took, also when it saturates.
    TBCCursor u{c.Bytes.data(), c.Bytes.data() + c.Bytes.size()};
    EXPECT_EQ(ReadBCNumber(u), c.Unsigned);
    EXPECT_EQ(size_t(u.P - c.Bytes.data()), c.Used);
    TBCCursor s{c.Bytes.data(), c.Bytes.data() + c.Bytes.size()};
    EXPECT_EQ(ReadBCSigned(s), c.Signed);
  }
  const uint8_t hex[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  TBCCursor h{hex, hex + 5};
  EXPECT_EQ(ReadBCHex(h, 3), 0x123456u);
  EXPECT_EQ(ReadBCWord(h), 0x789Au);
  EXPECT_EQ(ReadBCHex(h, 2), 0u);  // nothing left: zeros
  // The width itself is refused here, not the lack of data: with the same used-up cursor a width
  // of 2 gave 0 above.
  EXPECT_THROW(ReadBCHex(h, 5), rtl::Exception);
  EXPECT_THROW(ReadBCHex(h, 0), rtl::Exception);
}

// The top three bits of a record's first byte choose its kind, and 0x10 marks a sequence, whose
// later codes are not stored. For code spaces, notdef and CID records the low bits are the code
// size less one. For bf records, whose codes are two bytes, they are the destination size less
// one: 0xA1 is a bf range with two-byte destinations.
TEST(BCMap, RecordsOfEveryKind) {
  // Header; code spaces 00-80 and 8140-9FFC; notdef 00-1F -> 5; CID chars 41 -> 10, 42 -> 9 (seq),
  // CID ranges 8140-8142 -> 100 then 8150-8151 -> 200; bf chars 0010 -> 0x20, 0013 -> 0x23;
  // bf range 0100-0102 -> 0x3042; a metadata record of 3 bytes that must be skipped whole.
  std::vector<uint8_t> d = {0x00,
                            0xE0, 0x03, 0x61, 0xE1, 0x62,  // metadata: length 3, bytes "a", 0xE1, "b"
                            0x00, 0x01, 0x00, 0x81, 0x00,  // code space 00 + 0x80 (one-byte codes)
                            0x01, 0x01, 0x81, 0x40, 0xBD, 0x3C,  // code space 8140 + 0x1EBC = 9FFC
                            0x20, 0x01, 0x00, 0x1F, 0x05,
                            0x50, 0x02, 0x41, 0x0A, 0x03,  // seq: 42 -> 10 + (-2) + 1 = 9
                            0x61, 0x02, 0x81, 0x40, 0x02, 0x64, 0x0D, 0x01, 0x81, 0x48,
                            0x80, 0x02, 0x00, 0x10, 0x20, 0x02, 0x04,  // 0013: gap 2; 0x20 + 2 + 1
                            0xA1, 0x01, 0x01, 0x00, 0x02, 0x30, 0x42};
  THtCMap m;
  ReadBCMap(d.data(), d.size(), m);
  // ReadBCMap leaves the records in reading order, here with 0010 after 8150; they are sorted
  // before Find is used.
  m.Sort();
  // The map has a one-byte and a two-byte code space and reports 2; a map without any, as at the
  // end of this test, reports 1.
  EXPECT_EQ(m.CodeSpaceBytes, 2);
  EXPECT_EQ(Decode(m, 0x00), 5);
  EXPECT_EQ(Decode(m, 0x01), -1);  // only the first code of a notdef range
  EXPECT_EQ(Decode(m, 0x41), 10);
  EXPECT_EQ(Decode(m, 0x42), 9);
  EXPECT_EQ(Decode(m, 0x8140), 100);
  EXPECT_EQ(Decode(m, 0x8142), 102);
  EXPECT_EQ(Decode(m, 0x8143), -1);
  // The CID of this range is stored in full, as 81 48 = 128 + 72 = 200, while the characters of a
  // CID char record store a signed difference from the expected next value.
  EXPECT_EQ(Decode(m, 0x8150), 200);  // 8142 + 13 + 1
  EXPECT_EQ(Decode(m, 0x8151), 201);
  EXPECT_EQ(Decode(m, 0x0010), 0x20);
  EXPECT_EQ(Decode(m, 0x0013), 0x23);
  EXPECT_EQ(Decode(m, 0x0102), 0x3044);
  // One record for notdef, two CID chars, two CID ranges, two bf chars and one bf range. Code
  // spaces and metadata add none.
  EXPECT_EQ(m.Count(), 8);

  THtCMap empty;
  // No data at all is a valid, empty map and not an error.
  ReadBCMap(nullptr, 0, empty);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.CodeSpaceBytes, 1);
}

TEST(BCMap, TextDestinationsAndErrors) {
  // A bf char with a 6-byte destination (three UTF-16 units): the text is the record's ligature.
  THtCMap m;
  std::vector<uint8_t> d = {0x00, 0x85, 0x01, 0x00, 0x07, 0x90, 0x22, 0xDB, 0x40, 0xDD, 0x00};
  ReadBCMap(d.data(), d.size(), m);
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.List()[0].CStart, 7u);
  // The base holds only the first UTF-16 unit. The other two, DB40 DD00, are the surrogate pair of
  // U+E0100 and are found only in the ligature text.
  EXPECT_EQ(m.List()[0].CBase, 0x9022u);
  EXPECT_EQ(m.List()[0].Ligature, String(u"\u9022\U000E0100"));

  // The top three bits of 0xC0 give kind 6, which has no reader; metadata, skipped in the test
  // above, is kind 7.
  EXPECT_EQ(ReadError({0x00, 0xC0}), u"Incorrect rectype in BCMap");
  EXPECT_EQ(ReadError({0x00, 0x84, 0x01, 0x00, 0x01, 1, 2, 3, 4, 5}), u"Wrong datasize in BCMAP");  // 5 bytes
  EXPECT_EQ(ReadError({0x00, 0x44, 0x01, 1, 2, 3, 4, 5, 0}), u"Wrong datasize in BCMAP");  // 5-byte CID code
  // A count far beyond the data ends with the data.
  EXPECT_EQ(ReadError({0x00, 0x40, 0x8F, 0xFF, 0xFF, 0x7F, 0x41, 0x01}), String());
}

TEST(PredefinedCMaps, CacheSharesOneMapPerName) {
  const THtCMap* a = TPDFEncoding::GetCMap(u"90ms-RKSJ-H");
  ASSERT_NE(a, nullptr);
  // Names are matched without regard to case, and both spellings give the same object, not an
  // equal copy. Callers can compare maps by pointer.
  EXPECT_EQ(TPDFEncoding::GetCMap(u"90ms-rksj-h"), a);
  EXPECT_EQ(TPDFEncoding::GetCMap(u"Foo"), nullptr);
  // Asked a second time, to see that the first miss left nothing behind that would now be
  // returned.
  EXPECT_EQ(TPDFEncoding::GetCMap(u"Foo"), nullptr);
  EXPECT_EQ(TPDFEncoding::GetCMap(u"../GB2312"), nullptr);  // a name is only a resource key
  EXPECT_EQ(TPDFEncoding::GetCMap(u""), nullptr);

  std::vector<const THtCMap*> got(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = TPDFEncoding::GetCMap(i % 2 ? u"KSC-EUC-H" : u"GBK-EUC-V"); });
  // Each thread writes a slot of its own, so no lock is needed, but the results may be read only
  // after all threads have been joined.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NE(got[i], nullptr);
    // Even slots asked for one map and odd slots for the other, so each is compared with slot 0 or
    // 1: threads that race for a name must end up with one map.
    EXPECT_EQ(got[i], got[i % 2]);
  }
}

TEST(PredefinedCMaps, JapaneseMaps) {
  const THtCMap& uni = Map(u"UniJIS-UCS2-H");
  EXPECT_EQ(uni.CodeSpaceBytes, 2);
  EXPECT_EQ(Decode(uni, 0x0000), 1);
  // Code 0 has a value and the codes up to 1F have none, in line with the rule that a notdef range
  // gives only its first code.
  for (uint32_t c = 1; c <= 0x1F; ++c) EXPECT_EQ(Decode(uni, c), -1) << c;
  EXPECT_EQ(Decode(uni, 0x0020), 1);
  EXPECT_EQ(Decode(uni, 0x0041), 34);

  const THtCMap& h = Map(u"90ms-RKSJ-H");
  EXPECT_EQ(h.CodeSpaceBytes, 2);
  EXPECT_EQ(Decode(h, 0x00), 231);
  EXPECT_EQ(Decode(h, 0x20), 231);
  EXPECT_EQ(Decode(h, 0x8140), 633);

  // The vertical map holds its own 78 ranges only, not those of its base 90ms-RKSJ-H.
  const THtCMap& v = Map(u"90ms-RKSJ-V");
  EXPECT_EQ(v.Count(), 78);
  EXPECT_EQ(Decode(v, 0x8141), 7887);
  EXPECT_EQ(Decode(v, 0x8142), 7888);
  EXPECT_EQ(Decode(v, 0x81A8), 739);
  // The horizontal map has 633 for this code. A miss in a vertical map therefore does not mean
  // that the code is unknown: the base map has to be asked separately.
  EXPECT_EQ(Decode(v, 0x8140), -1);
  EXPECT_EQ(Decode(v, 0x20), -1);

  // Ranges of 78-EUC-H from the source, one- and two-byte codes, each found at both ends.
  const THtCMap& e = Map(u"78-EUC-H");
  struct Range {
    uint32_t Start, End, CID;
  };
  for (Range r : {Range{0x20, 0x7E, 231}, Range{0x8EA0, 0x8EDF, 326}, Range{0xA1A1, 0xA1FE, 633},
                  Range{0xB6FD, 0xB6FD, 7666}, Range{0xB7A1, 0xB7A3, 1783}, Range{0xE1B2, 0xE1FE, 5705}}) {
    // The map mixes code lengths, and a lookup gets only the number, without its length. The end
    // is checked with its offset: 0x7E gives 231 + 94 = 325, just below the 326 at which the next
    // range begins.
    EXPECT_EQ(Decode(e, r.Start), r.CID) << r.Start;
    EXPECT_EQ(Decode(e, r.End), r.CID + (r.End - r.Start)) << r.End;
  }

  // A CID-to-Unicode map with destinations of up to 16 bytes loads; long ones are text.
  const THtCMap& ucs = Map(u"Adobe-Japan1-UCS2");
  const THtCMapRec* r = ucs.Find(0x046D);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Ligature, String(u"\u9022\U000E0100"));
  EXPECT_EQ(r->CBase, 0x9022u);
  EXPECT_NE(TPDFEncoding::GetCMap(u"Adobe-Korea1-UCS2"), nullptr);
}

TEST(PredefinedCMaps, GBFamilyDecodesToUnicode) {
  // The code's CID is 940, but these maps answer with its Unicode value. UniGB-UCS2-H takes
  // Unicode as its input and keeps CIDs as values, so a caller must know which kind of map it
  // holds.
  EXPECT_EQ(Decode(Map(u"GBK-EUC-H"), 0xB0A1), 0x554A);  // CID 940
  EXPECT_EQ(Decode(Map(u"GB-EUC-H"), 0xB0A1), 0x554A);
  EXPECT_EQ(Decode(Map(u"UniGB-UCS2-H"), 0x554A), 940);  // not remapped
  EXPECT_EQ(Decode(Map(u"Adobe-GB1-UCS2"), 940), 0x554A);
  // GBK2K-H's four-byte codes reach CIDs above 28659.
  const THtCMap& k = Map(u"GBK2K-H");
  EXPECT_EQ(Decode(k, 0x8234DE30), 0x4C19);  // CID 28660
  EXPECT_EQ(GB2312CodePoint(28660), 0x4C19u);
  // This CID is 398 above 28660, yet its code point is 412 above 0x4C19, so the values do not form
  // one run and cannot be computed from a base.
  EXPECT_EQ(GB2312CodePoint(29058), 0x4DB5u);
  EXPECT_EQ(GB2312CodePoint(22048), 0x20087u);
  EXPECT_EQ(GB2312CodePoint(0), 0u);
  EXPECT_EQ(GB2312CodePoint(1), 0x20u);
  // A CID past the end gives 0, the same answer as CID 0, so 0 means that there is no code point.
  EXPECT_EQ(GB2312CodePoint(100000), 0u);
}

TEST(PredefinedCMaps, All167Load) {
  const std::string names =
      "78-euc-h 78-euc-v 78-h 78-rksj-h 78-rksj-v 78-v 78ms-rksj-h 78ms-rksj-v 83pv-rksj-h 90ms-rksj-h "
      "90ms-rksj-v 90msp-rksj-h 90msp-rksj-v 90pv-rksj-h 90pv-rksj-v add-h add-rksj-h add-rksj-v add-v "
      "adobe-cns1-0 adobe-cns1-1 adobe-cns1-2 adobe-cns1-3 adobe-cns1-4 adobe-cns1-5 adobe-cns1-6 "
      "adobe-cns1-ucs2 adobe-gb1-0 adobe-gb1-1 adobe-gb1-2 adobe-gb1-3 adobe-gb1-4 adobe-gb1-5 "
      "adobe-gb1-ucs2 adobe-japan1-0 adobe-japan1-1 adobe-japan1-2 adobe-japan1-3 adobe-japan1-4 "
      "adobe-japan1-5 adobe-japan1-6 adobe-japan1-ucs2 adobe-korea1-0 adobe-korea1-1 adobe-korea1-2 "
      "adobe-korea1-ucs2 b5-h b5-v b5pc-h b5pc-v cns-euc-h cns-euc-v cns1-h cns1-v cns2-h cns2-v eten-b5-h "
      "eten-b5-v etenms-b5-h etenms-b5-v ethk-b5-h ethk-b5-v euc-h euc-v ext-h ext-rksj-h ext-rksj-v ext-v "
      "gb-euc-h gb-h gb-v gbk-euc-h gbk-euc-v gbk2k-h gbk2k-v gbkp-euc-h gbkp-euc-v gbpc-euc-h gbpc-euc-v "
      "gbt-euc-h gbt-euc-v gbt-h gbt-v gbtpc-euc-h gbtpc-euc-v h hankaku hiragana hkdla-b5-h hkdla-b5-v "
      "hkdlb-b5-h hkdlb-b5-v hkgccs-b5-h hkgccs-b5-v hkm314-b5-h hkm314-b5-v hkm471-b5-h hkm471-b5-v "
      "hkscs-b5-h hkscs-b5-v katakana ksc-euc-h ksc-euc-v ksc-h ksc-johab-h ksc-johab-v ksc-v kscms-uhc-h "
      "kscms-uhc-hw-h kscms-uhc-hw-v kscms-uhc-v kscpc-euc-h kscpc-euc-v nwp-h nwp-v rksj-h rksj-v roman "
      "unicns-ucs2-h unicns-ucs2-v unicns-utf16-h unicns-utf16-v unicns-utf32-h unicns-utf32-v "
      "unicns-utf8-h unicns-utf8-v unigb-ucs2-h unigb-ucs2-v unigb-utf16-h unigb-utf16-v unigb-utf32-h "
      "unigb-utf32-v unigb-utf8-h unigb-utf8-v unijis-ucs2-h unijis-ucs2-hw-h unijis-ucs2-hw-v "
      "unijis-ucs2-v unijis-utf16-h unijis-utf16-v unijis-utf32-h unijis-utf32-v unijis-utf8-h "
      "unijis-utf8-v unijis2004-utf16-h unijis2004-utf16-v unijis2004-utf32-h unijis2004-utf32-v "
      "unijis2004-utf8-h unijis2004-utf8-v unijispro-ucs2-hw-v unijispro-ucs2-v unijispro-utf8-v "
      "unijisx0213-utf32-h unijisx0213-utf32-v unijisx02132004-utf32-h unijisx02132004-utf32-v "
      "uniks-ucs2-h uniks-ucs2-v uniks-utf16-h uniks-utf16-v uniks-utf32-h uniks-utf32-v uniks-utf8-h "
      "uniks-utf8-v v wp-symbol ";
  size_t count = 0, pos = 0;
  while (pos < names.size()) {
    // Names are split at blanks. Each piece of the literal has to end with one, or its last name
    // would join the first of the next piece and the lookup would fail. The test for an empty
    // stretch lets repeated blanks pass.
    size_t end = names.find(' ', pos);
    if (end == std::string::npos) end = names.size();
    if (end > pos) {
      String n = rtl::UTF8ToUTF16(names.substr(pos, end - pos));
      const THtCMap* m = TPDFEncoding::GetCMap(n);
      ASSERT_NE(m, nullptr) << names.substr(pos, end - pos);  // may be empty: CNS2-V is its base alone
      ++count;
    }
    pos = end + 1;
  }
  // Guards the list itself: a name lost from it would otherwise go unnoticed, as the loop checks
  // only the names it finds.
  EXPECT_EQ(count, 167u);
}

TEST(PredefinedCMaps, SampleMapsLoad) {
  const char16_t* names[] = {u"78-euc-v", u"add-rksj-v", u"adobe-cns1-6", u"adobe-gb1-5", u"adobe-japan1-6",
                             u"adobe-korea1-2", u"b5pc-v", u"hkscs-b5-h", u"hankaku", u"ksc-johab-v",
                             u"unicns-utf32-v", u"unijis2004-utf8-h", u"unijisx02132004-utf32-v",
                             u"uniks-utf16-h", u"wp-symbol", u"roman", u"gbt-v", u"gbkp-euc-h"};
  for (const char16_t* n : names) {
    const THtCMap* m = TPDFEncoding::GetCMap(n);
    ASSERT_NE(m, nullptr) << rtl::UTF16ToUTF8(n);
    // Unlike the full list above, which accepts empty maps, each of these must have records of its
    // own.
    EXPECT_GT(m->Count(), 0) << rtl::UTF16ToUTF8(n);
  }
  EXPECT_EQ(Decode(Map(u"UniJIS-UTF32-H"), 0x20B9F), 13803);
}
