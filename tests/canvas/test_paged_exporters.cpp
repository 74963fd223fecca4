// The paged exporter registry and the base exporter's page bookkeeping.
#include <gtest/gtest.h>

#include "canvas/paged_exporters.h"
#include "rtl/stream.h"

namespace qv {
namespace {

class TExporterA : public THtPagedExporter {
 public:
  String FileFormat() override { return u"PDF"; }
  void BeginDocument() override {}
  void EndDocument() override {}
  void SavetoStream(TStream& S) override { S.WriteBuffer("A", 1); }
};
// Differs from its parent only in the byte it writes, so the stream content tells which class an
// exporter object was created from.
class TExporterB : public TExporterA {
 public:
  void SavetoStream(TStream& S) override { S.WriteBuffer("B", 1); }
};
const THtPagedExporterClass ClassA = THtPagedExporterClass::Of<TExporterA>(u"TExporterA");
const THtPagedExporterClass ClassB = THtPagedExporterClass::Of<TExporterB>(u"TExporterB");

TEST(PagedExporters, FormatsAreExactAndASecondRegistrationReplaces) {
  EXPECT_EQ(THtPagedExporter::FindExporter(u"XPS"), nullptr);
  THtPagedExporter::RegisterExporter(u"PDF", &ClassA);
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), &ClassA);
  EXPECT_EQ(THtPagedExporter::FindExporter(u"pdf"), nullptr);
  // The second class takes over the same key: the lookup below returns its address, and the object
  // it creates writes B, not A.
  THtPagedExporter::RegisterExporter(u"PDF", &ClassB);
  const THtPagedExporterClass* C = THtPagedExporter::FindExporter(u"PDF");
  ASSERT_EQ(C, &ClassB);
  std::unique_ptr<THtPagedExporter> E(C->Create());
  TBytesStream S;
  E->SavetoStream(S);
  EXPECT_EQ(S.Bytes(), (TBytes{'B'}));
}

// The page index starts at -1 and each call adds one, so two pages leave it at 1. The second size,
// 1123 by 794, overwrites the first, and the base code accepts a null first argument.
TEST(PagedExporters, RenderPageCountsPagesAndKeepsTheLastSize) {
  TExporterA E;
  EXPECT_EQ(E.Page(), -1);
  EXPECT_TRUE(E.RenderPage(nullptr, 794, 1123));
  EXPECT_TRUE(E.RenderPage(nullptr, 1123, 794));
  EXPECT_EQ(E.Page(), 1);
  EXPECT_EQ(E.PageWidthPixels(), 1123);
  EXPECT_EQ(E.PageHeightPixels(), 794);
}

}  // namespace
}  // namespace qv
