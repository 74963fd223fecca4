// Shape containers: record headers, property tables with their complex data, anchors, client
// records of unusual lengths, the fixed-point and master-unit converters, and shape look-ups.
#include <gtest/gtest.h>

#include "officeart_writer.h"
#include "rtl/stream.h"

namespace qv {
namespace {

using namespace qvtest;

TEST(OfficeArtProperties, ALaterTableOverridesAnEarlierOne) {
  Bytes recs = PropertyTable({{0x0181, 0x00FF0000}, {0x01C0, 0x00000000}});
  Append(recs, PropertyTable({{0x0181, 0x000000FF}}, 0xF121));
  TTestOwner owner;
  auto shape = LoadShape(recs, &owner);
  ASSERT_EQ(shape->FProperties.size(), 3u);
  POfficeArtProperty p = OfficeArtPropertybyId(shape->FProperties, 0x0181);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(uint32_t(p->Value), 0x000000FFu);
  EXPECT_EQ(OfficeArtPropertybyId(shape->FProperties, 0x0182), nullptr);
}

TEST(OfficeArtProperties, VertexArraysAreSizedByTheirHeader) {
  struct Case {
    uint16_t CbElem;
    size_t Expected;
  };
  for (const Case& c : {Case{0xFFF0, 18}, Case{8, 30}}) {
    SCOPED_TRACE(c.CbElem);
    // The op value says 4 bytes; the array header decides. The data after the array is a
    // second complex property, which must begin where the array ends.
    Bytes arr = ArrayData(3, c.CbElem, Bytes(c.Expected - 6, 0x11));
    Bytes table;
    Put16(table, 0xC145);
    Put32(table, 4);
    Put16(table, 0x8157);
    Put32(table, 2);
    Append(table, arr);
    Append(table, Bytes{0xAB, 0xCD});
    Bytes recs = Record(0xF00B, 2, table, 3);
    Append(recs, ShapeRecord(1, 7, 0));
    TTestOwner owner;
    auto shape = LoadShape(recs, &owner);
    POfficeArtProperty v = shape->Property(0x0145);
    ASSERT_NE(v, nullptr) << "the id word 0xC145 is found as 0x0145";
    EXPECT_EQ(v->Complex.size(), c.Expected);
    EXPECT_EQ(v->Complex[0], 3);
    POfficeArtProperty next = shape->Property(0x0157);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Complex, (TBytes{0xAB, 0xCD}));
    EXPECT_EQ(shape->FFSP.spid, 7u) << "the stream is left at the record end";
  }
}

TEST(OfficeArtProperties, TablesThatOverrunTheirRecordAllocateNothingBeyondIt) {
  // 4095 entries claimed in a 12-byte record, and a complex size of 2^31 in the last entry that
  // fits: neither may size memory from the claim.
  Bytes table;
  Put16(table, 0x0181);
  Put32(table, 0x00FF00);
  Put16(table, 0x8157);
  Put32(table, 0x7FFFFFFF);
  Bytes recs = Record(0xF00B, 4095, table, 3);
  Append(recs, ShapeRecord(1, 9, 0));
  TTestOwner owner;
  auto shape = LoadShape(recs, &owner);
  EXPECT_EQ(shape->FProperties.size(), 2u);
  ASSERT_NE(shape->Property(0x0157), nullptr);
  EXPECT_TRUE(shape->Property(0x0157)->Complex.empty());
  EXPECT_EQ(shape->FFSP.spid, 9u);
}

TEST(OfficeArtShape, AnchorsGroupsAndFlags) {
  Bytes anchor8;
  Put16(anchor8, 576);   // top
  Put16(anchor8, 1152);  // left
  Put16(anchor8, 2304);  // right
  Put16(anchor8, 1728);  // bottom
  Bytes recs = ShapeRecord(3, 1025, 0x01 | 0x40);
  Append(recs, Record(0xF010, 0, anchor8));
  Append(recs, Anchor16(10, 20, 110, 220, 0xF009));
  Append(recs, Anchor16(-5, 6, 7, 8, 0xF00F));
  TTestOwner owner;
  auto shape = LoadShape(recs, &owner);
  EXPECT_EQ(shape->FAnchor, TRect(192, 96, 384, 288));
  EXPECT_EQ(shape->FGroupRect, TRect(10, 20, 110, 220));
  EXPECT_EQ(shape->FChildAnchor, TRect(-5, 6, 7, 8));
  EXPECT_EQ(shape->FShapeType, 3);
  EXPECT_TRUE(ShapeIsGroup(shape->FFSP));
  EXPECT_TRUE(ShapeFlipH(shape->FFSP));
  EXPECT_FALSE(ShapeFlipV(shape->FFSP));

  // The 16-byte anchor takes its values in stored order, truncating toward zero.
  auto wide = LoadShape(Anchor16(-11, 600, 1201, 1800), &owner);
  EXPECT_EQ(wide->FAnchor, TRect(-1, 100, 200, 300));
  // Word's 4-byte and Excel's 18-byte anchors are not read.
  auto other = LoadShape(Record(0xF010, 0, Bytes(18, 0x40)), &owner);
  EXPECT_EQ(other->FAnchor, TRect());
}

TEST(OfficeArtShape, FourByteClientRecordsAreDropped) {
  Bytes recs = Record(0xF00D, 0, Bytes{1, 2, 3, 4});
  Append(recs, Record(0xF011, 0, Bytes{5, 6, 7, 8}));
  Append(recs, ShapeRecord(1, 77, 0));
  TTestOwner owner;
  auto shape = LoadShape(recs, &owner);
  EXPECT_TRUE(shape->FText.empty());
  EXPECT_EQ(shape->FExObjRef, 0);
  EXPECT_EQ(shape->FFSP.spid, 77u) << "the stream reached the record after them";
}

TEST(OfficeArtShape, AContainerEndBeyondTheDataEndsAtTheData) {
  // A damaged container claims more than the stream holds: the loop ends at the short header.
  Bytes recs = ShapeRecord(1, 5, 0);
  Append(recs, Record(0xF00D, 0, Record(0x0FA0, 0, Utf16(u"x")) ));
  recs.pop_back();  // the text atom is cut short
  TTestOwner owner;
  auto shape = std::make_unique<TOfficeArtShape>(&owner, false);
  rtl::TBytesStream s(recs);
  shape->LoadfromStream(s, int64_t(1) << 40);
  EXPECT_EQ(shape->FFSP.spid, 5u);
}

TEST(OfficeArtShape, TextComesFromTheOwnerOnlyWithoutAClientTextBox) {
  TTestOwner owner;
  owner.Texts[3].Text = u"owned";
  auto byId = LoadShape(PropertyTable({{0x0080, 3}}), &owner);
  EXPECT_EQ(byId->FText, u"owned");
  EXPECT_EQ(owner.TextLookups, 1);

  Bytes recs = PropertyTable({{0x0080, 3}});
  Append(recs, Record(0xF00D, 0, Record(0x0FA0, 0, Utf16(u"Own"))));
  owner.TextLookups = 0;
  auto own = LoadShape(recs, &owner);
  EXPECT_EQ(own->FText, u"Own");
  EXPECT_EQ(owner.TextLookups, 0);

  auto negative = LoadShape(PropertyTable({{0x0080, 0xFFFFFFFF}}), &owner);
  EXPECT_EQ(owner.TextLookups, 0);
}

TEST(OfficeArtConversions, FixedPointAndMasterUnits) {
  EXPECT_DOUBLE_EQ(FixedtoFloat(0x00018000), 1.5);
  EXPECT_DOUBLE_EQ(FixedtoFloat(-98304), -1.5);
  EXPECT_DOUBLE_EQ(FixedtoFloat(int32_t(0xFFFEC000u)), -1.25);  // integral -2, fraction 0xC000
  EXPECT_EQ(MasterUnitstoPixels(576), 96);
  EXPECT_EQ(MasterUnitstoPixels(3), 0);  // 0.5 rounds to even
  EXPECT_EQ(MasterUnitstoPixels(9), 2);  // 1.5 rounds to even
}

TEST(OfficeArtShapes, ShapebyIdGoesOneLevelIntoGroups) {
  TTestOwner owner;
  TOfficeArtShapes list;
  auto Make = [&](uint32_t Id) {
    auto* s = new TOfficeArtShape(&owner, false);
    s->FFSP.spid = Id;
    return s;
  };
  TOfficeArtShape* group = Make(1);
  group->FChildren = std::make_unique<TOfficeArtShapes>();
  TOfficeArtShape* child = Make(2);
  child->FParent = group;
  group->FChildren->Add(child);
  TOfficeArtShape* inner = Make(3);
  inner->FChildren = std::make_unique<TOfficeArtShapes>();
  inner->FParent = group;
  group->FChildren->Add(inner);
  TOfficeArtShape* grandchild = Make(4);
  inner->FChildren->Add(grandchild);
  list.Add(group);
  TOfficeArtShape* top2 = Make(2);  // a top-level shape wins over a child of the same id
  list.Add(top2);
  EXPECT_EQ(list.ShapebyId(1), group);
  EXPECT_EQ(list.ShapebyId(2), top2);
  EXPECT_EQ(list.ShapebyId(3), inner);
  EXPECT_EQ(list.ShapebyId(4), nullptr);
  // The look-up follows later changes to the lists.
  TOfficeArtShape* late = Make(9);
  group->FChildren->Add(late);
  EXPECT_EQ(list.ShapebyId(9), late);
  list.Delete(1);
  EXPECT_EQ(list.ShapebyId(2), child);
}

TEST(OfficeArtShapes, ShapebyIdOverManyShapes) {
  TOfficeArtShapes list;
  for (uint32_t i = 0; i < 100000; ++i) {
    auto* s = new TOfficeArtShape(nullptr, false);
    s->FFSP.spid = 100000 - i;
    list.Add(s);
  }
  for (int32_t id = 1; id <= 100000; ++id) ASSERT_EQ(list.ShapebyId(id)->FFSP.spid, uint32_t(id));
  EXPECT_EQ(list.ShapebyId(0), nullptr);
}

}  // namespace
}  // namespace qv
