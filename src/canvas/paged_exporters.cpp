/*
 * Keeps the page index and page size of a running export and finds exporter classes by format
 * name. Registration puts one container per format into a dictionary built on first use, and
 * lookup returns the class stored there, or null. Saving to a file hands a newly created file
 * stream to the derived class's stream writer.
 */
#include "canvas/paged_exporters.h"

#include <memory>

namespace qv {

bool THtPagedExporter::RenderPage(const THtMetaList*, int32_t APageWidthPixels, int32_t APageHeightPixels) {
  ++fPage;
  FPageWidthPixels = float(APageWidthPixels);
  FPageHeightPixels = float(APageHeightPixels);
  return true;
}

void THtPagedExporter::SavetoFile(const String& AFileName) {
  TFileStream F(AFileName, rtl::fmCreate);
  SavetoStream(F);
}

THtExporterList::THtExporterList() : THtObjectDictionary(4, true, FieldOffset(&THtExporterContainer::Format)) {}

namespace {
// Created by the first registration, freed when the program ends.
std::unique_ptr<THtExporterList>& ExporterList() {
  static std::unique_ptr<THtExporterList> L;
  return L;
}
}  // namespace

void THtPagedExporter::RegisterExporter(const String& AFormat, const THtPagedExporterClass* AExporterClass) {
  auto& L = ExporterList();
  if (!L) L = std::make_unique<THtExporterList>();
  TObject* Obj = nullptr;
  if (L->TryGetValue(AFormat, Obj)) {
    // The container already in the table is kept and only its class pointer changes.
    static_cast<THtExporterContainer*>(Obj)->ExporterClass = AExporterClass;
    return;
  }
  auto C = std::make_unique<THtExporterContainer>();
  C->Format = AFormat;
  C->ExporterClass = AExporterClass;
  L->AddOrSetValue(AFormat, C.get());
  // Released only after the insertion, so an exception there still frees the container.
  C.release();
}

const THtPagedExporterClass* THtPagedExporter::FindExporter(const String& AFormat) {
  auto& L = ExporterList();
  TObject* Obj = nullptr;
  if (!L || !L->TryGetValue(AFormat, Obj)) return nullptr;
  return static_cast<THtExporterContainer*>(Obj)->ExporterClass;
}

}  // namespace qv
