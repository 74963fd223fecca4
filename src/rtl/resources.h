// Built-in resources: data files compiled into the program (qv_add_resources in CMake),
// found by file name without regard to ASCII case.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/stream.h"

namespace rtl {

struct ResourceEntry {
  const char* Name;
  const unsigned char* Data;
  size_t Size;
};

// Registers a table of entries at start-up (used by the generated sources).
struct ResourceRegistrar {
  ResourceRegistrar(const ResourceEntry* entries, size_t count);
};

// The resource named name, or null when there is none.
const ResourceEntry* FindResource(std::string_view name);
bool ResourceExists(std::string_view name);

// A read-only stream over a built-in resource; raises EResNotFound when there is none.
class TResourceStream : public TPointerStream {
 public:
  explicit TResourceStream(std::string_view name);
};

}  // namespace rtl
