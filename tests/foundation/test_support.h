// Helpers shared by the foundation tests.
#pragma once

#include "foundation/object.h"

namespace qvtest {

// An object that counts the live instances, to see what the owning lists and tables free.
class TCounted : public qv::TObject {
 public:
  explicit TCounted(int* live) : FLive(live) { ++*FLive; }
  ~TCounted() override { --*FLive; }

 private:
  int* FLive;
};

}  // namespace qvtest
