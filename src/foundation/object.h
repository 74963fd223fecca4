// The root class of the system's objects. Owning lists and dictionaries hold untyped
// pointers and free what they own through this class's virtual destructor, so every object
// kept in an owning container derives from TObject (single inheritance, TObject first, so
// that the object's address and its TObject address are the same).
#pragma once

namespace qv {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

}  // namespace qv
