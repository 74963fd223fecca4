// Paged exporters: the base of every exporter that turns recorded pages (one meta list per page)
// into a document of another format, and the process-wide registry of exporter classes by
// format name.
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class THtMetaList;
class THtPagedExporter;

// The class side of an exporter: its name and virtual constructor.
struct THtPagedExporterClass {
  const char16_t* ClassName;
  THtPagedExporter* (*Create)();

  template <typename T>
  static constexpr THtPagedExporterClass Of(const char16_t* AName) {
    return {AName, []() -> THtPagedExporter* { return new T(); }};
  }
};

inline constexpr const char16_t* SPDFExporterNotRegistered =
    u"PDF exporter not registered (add zuzovure unit into project)";

class THtPagedExporter : public TObject {
 public:
  THtPagedExporter() = default;

  virtual String FileFormat() = 0;
  virtual void BeginDocument() = 0;
  virtual void EndDocument() = 0;
  // The base counts the page and keeps its size; false stops the export.
  virtual bool RenderPage(const THtMetaList* AMeta, int32_t APageWidthPixels, int32_t APageHeightPixels);
  virtual void SavetoStream(TStream& AStream) = 0;
  // Creates (or replaces) the file and writes the document to it.
  void SavetoFile(const String& AFileName);

  int32_t Page() const { return fPage; }
  float PageWidthPixels() const { return FPageWidthPixels; }
  float PageHeightPixels() const { return FPageHeightPixels; }

  // The registry; formats are compared exactly (case-sensitive). A second registration under
  // a format replaces the first.
  static void RegisterExporter(const String& AFormat, const THtPagedExporterClass* AExporterClass);
  static const THtPagedExporterClass* FindExporter(const String& AFormat);

 protected:
  int32_t fPage = -1;
  float FPageWidthPixels = 0, FPageHeightPixels = 0;
};

class THtExporterContainer : public TObject {
 public:
  String Format;
  const THtPagedExporterClass* ExporterClass = nullptr;
};

// The registry's table: containers keyed by Format, owning them.
class THtExporterList : public THtObjectDictionary {
 public:
  THtExporterList();
};

}  // namespace qv
