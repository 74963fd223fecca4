// The values of a PDF file in memory: strings, hex strings, numbers, names, booleans,
// dictionaries, arrays, streams, indirect objects and references. They are read from the
// tokens of TPDFTokenizer and write themselves back in PDF syntax through THtPDFWriter.
// A container owns what it holds; values are never shared.
//
// The typed lookups of dictionaries and arrays resolve references through the owner's object
// lookup (TPDFObjectLookup), so callers never see a reference where they expect a value.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "formats/pdf/pdf_tokenizer.h"
#include "foundation/object.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class THtPDFWriter;
class TPDFObject;
class TPDFStreamObject;

// What the values ask of the document they belong to: the target of a reference, whether
// pictures are loaded, string decryption and stream decoding. The file-structure reader
// implements it; every answer has a harmless default but the lookup.
class TPDFObjectLookup {
 public:
  virtual ~TPDFObjectLookup() = default;
  // The object numbered Number (generation Generation), or nil; not owned by the caller.
  virtual TPDFObject* GetObject(int32_t Number, int32_t Generation) = 0;
  // False in text-only mode: image streams are then read without their data.
  virtual bool DrawGraphics() const { return true; }
  virtual bool Encrypted() const { return false; }
  // Decrypts a string's bytes in place with its object number and generation.
  virtual void DecryptString(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) {}
  // Decrypts a stream's raw data in place before its filters run.
  virtual void DecryptStream(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) {}
  // Decodes the stream's data in place and marks it decoded; without a decoder the data stays raw.
  virtual void DecodeStream(TPDFStreamObject& Stream) {}
  // The stream's decoded data; without a decoder the raw data.
  virtual TBytes StreamData(TPDFStreamObject& Stream);
};

class TPDFObject : public TObject {
 public:
  explicit TPDFObject(TPDFObjectLookup* AOwner) : Owner(AOwner) {}
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  virtual double GetAsNumber() const { return 0.0; }
  virtual void SetAsNumber(double Value) {}
  virtual String GetAsText() const { return String(); }
  virtual void SetAsText(const String& Value) {}
  virtual TBytes GetAsBytes() { return TBytes(); }
  virtual void SetAsBytes(const TBytes& Value) {}
  virtual void WriteTo(THtPDFWriter& Writer) {}
  // Reads the body of a container whose opening token is current.
  virtual void Parse(TPDFTokenizer& Tokenizer) {}

  // Reads one complete value from the current token and leaves the tokenizer on the first
  // token after it. Nil for null, an unexpected token, the end of the data, and for values
  // nested deeper than MaxNesting (the tokens are still consumed). Raises EHtOfficeException
  // "Incorrect PDF" for a stream keyword where a value is expected.
  static std::unique_ptr<TPDFObject> ReadObject(TPDFTokenizer& Tokenizer, TPDFObjectLookup* AOwner);

  static constexpr int32_t MaxNesting = 256;

  TPDFObjectLookup* Owner;
  int32_t ObjectNumber = 0;
  int32_t Generation = 0;
};

class TPDFStringObject : public TPDFObject {
 public:
  explicit TPDFStringObject(TPDFObjectLookup* AOwner, TBytes ABytes = TBytes())
      : TPDFObject(AOwner), FBytes(std::move(ABytes)) {}
  // One character per byte.
  String GetAsText() const override;
  // Keeps the low byte of each character.
  void SetAsText(const String& Value) override;
  // Decrypted on the first call when the document is encrypted.
  TBytes GetAsBytes() override;
  void WriteTo(THtPDFWriter& Writer) override;
  // The bytes as they are now, decrypted or not.
  const TBytes& RawBytes() const { return FBytes; }

 private:
  TBytes FBytes;
  bool FDecrypted = false;
};

class TPDFHexString : public TPDFObject {
 public:
  explicit TPDFHexString(TPDFObjectLookup* AOwner, TBytes ABytes = TBytes())
      : TPDFObject(AOwner), FBytes(std::move(ABytes)) {}
  TBytes GetAsBytes() override { return FBytes; }
  void WriteTo(THtPDFWriter& Writer) override;
  const TBytes& RawBytes() const { return FBytes; }

 private:
  TBytes FBytes;
};

class TPDFNumberObject : public TPDFObject {
 public:
  explicit TPDFNumberObject(TPDFObjectLookup* AOwner, double AValue = 0) : TPDFObject(AOwner), FValue(AValue) {}
  double GetAsNumber() const override { return FValue; }
  void SetAsNumber(double Value) override { FValue = Value; }
  // Fifteen significant digits, "." as the decimal separator whatever the locale.
  String GetAsText() const override;
  // A whole value as an integer, any other as a real.
  void WriteTo(THtPDFWriter& Writer) override;

 private:
  double FValue;
};

class TPDFNameObject : public TPDFObject {
 public:
  explicit TPDFNameObject(TPDFObjectLookup* AOwner, String AText = String())
      : TPDFObject(AOwner), FText(std::move(AText)) {}
  String GetAsText() const override { return FText; }
  void SetAsText(const String& Value) override { FText = Value; }
  // "/", the text with "#xx" for blanks, delimiters, "#" and bytes outside "!".."~", " ".
  void WriteTo(THtPDFWriter& Writer) override;

 protected:
  String FText;
};

class TPDFBooleanObject : public TPDFNameObject {
 public:
  TPDFBooleanObject(TPDFObjectLookup* AOwner, bool AValue)
      : TPDFNameObject(AOwner, AValue ? u"true" : u"false") {}
  void WriteTo(THtPDFWriter& Writer) override;
};

struct TPDFDictionaryRec : public TObject {
  TPDFDictionaryRec(String AKey, std::unique_ptr<TPDFObject> AValue) : Key(std::move(AKey)), Value(std::move(AValue)) {}
  String Key;
  std::unique_ptr<TPDFObject> Value;  // empty for null
};

// A value of the list SetArray builds an array from: integers and reals become numbers,
// booleans booleans, texts names.
using TPDFArrayValue = std::variant<int32_t, int64_t, double, bool, String>;

class TPDFDictionary : public TPDFObject {
 public:
  explicit TPDFDictionary(TPDFObjectLookup* AOwner) : TPDFObject(AOwner) {}
  String GetAsText() const override;
  void WriteTo(THtPDFWriter& Writer) override;
  void Parse(TPDFTokenizer& Tokenizer) override;

  // The first entry's value with the key, references resolved and indirect objects
  // unwrapped; nil when missing, null or unresolved.
  TPDFObject* GetValue(StringView Key) const;
  bool HasKey(StringView Key) const;
  // A number rounded half to even, an array's first number, an integer text; the default
  // for a missing key, an empty array, and any value that holds no integer.
  int32_t GetInteger(StringView Key, int32_t Default) const;
  bool GetBoolean(StringView Key, bool Default) const;
  double GetFloat(StringView Key, double Default) const;
  // An array's items' texts joined by ",", any other value's text.
  String GetString(StringView Key) const;
  // An array of exactly one item gives that item's bytes.
  TBytes GetBytes(StringView Key) const;

  int32_t Count() const { return int32_t(FItems.size()); }
  TPDFDictionaryRec& Items(int32_t Index) { return *FItems[size_t(Index)]; }
  const TPDFDictionaryRec& Items(int32_t Index) const { return *FItems[size_t(Index)]; }

  // Appends an entry (an existing key is not looked for).
  void Add(const String& Key, std::unique_ptr<TPDFObject> Value);
  void SetName(const String& Key, const String& Value);
  void SetString(const String& Key, const String& Value);
  void SetNumber(const String& Key, double Value);
  void SetInteger(const String& Key, int32_t Value);
  void SetReference(const String& Key, const TPDFObject& Target);
  // Items 0 to 3 become left, bottom, right and top.
  void SetRect(const String& Key, const rtl::TRectF& Rect);
  void SetArray(const String& Key, const std::vector<TPDFArrayValue>& Values);

 private:
  const TPDFDictionaryRec* Find(StringView Key) const;
  std::vector<std::unique_ptr<TPDFDictionaryRec>> FItems;
};

class TPDFArray : public TPDFObject {
 public:
  explicit TPDFArray(TPDFObjectLookup* AOwner) : TPDFObject(AOwner) {}
  // "[" the items' texts joined by "," "]".
  String GetAsText() const override;
  void WriteTo(THtPDFWriter& Writer) override;
  void Parse(TPDFTokenizer& Tokenizer) override;

  int32_t Count() const { return int32_t(FItems.size()); }
  // The item, a reference resolved and an indirect object unwrapped; nil for an empty item
  // or an index outside the array.
  TPDFObject* Items(int32_t Index) const;
  // The item as it stands, references unresolved.
  TPDFObject* RawItem(int32_t Index) const;

  void Add(std::unique_ptr<TPDFObject> Value) { FItems.push_back(std::move(Value)); }
  void AddReference(const TPDFObject& Target);
  void AddNumber(double Value);
  void AddName(const String& Value);
  // Grows the array to Index + 1 items when needed (skipped items stay empty).
  void SetNumber(int32_t Index, double Value);

 private:
  std::vector<std::unique_ptr<TPDFObject>> FItems;
};

class TPDFStreamObject : public TPDFObject {
 public:
  explicit TPDFStreamObject(TPDFObjectLookup* AOwner) : TPDFObject(AOwner) {}
  // The dictionary's text, a line feed, the raw data one character per byte.
  String GetAsText() const override;
  // The decoded data.
  TBytes GetAsBytes() override;
  // Compresses data longer than 128 bytes that has no filter; sets Length.
  void WriteTo(THtPDFWriter& Writer) override;
  // The current token is the keyword stream: reads the data up to "endstream".
  void Parse(TPDFTokenizer& Tokenizer) override;

  // Decodes the data through the owner once.
  void EnsureDecoded() {
    if (!Decoded && Owner) Owner->DecodeStream(*this);
  }
  const TBytes& GetData() {
    EnsureDecoded();
    return Data;
  }

  std::unique_ptr<TPDFDictionary> Dictionary;
  TBytes Data;  // raw until decoded, then decoded
  bool Decoded = false;
};

class TPDFIndirectObject : public TPDFObject {
 public:
  explicit TPDFIndirectObject(TPDFObjectLookup* AOwner) : TPDFObject(AOwner) {}
  void WriteTo(THtPDFWriter& Writer) override;
  std::unique_ptr<TPDFObject> Value;
};

class TPDFObjectRef : public TPDFObject {
 public:
  TPDFObjectRef(TPDFObjectLookup* AOwner, int32_t ANumber, int32_t AGeneration) : TPDFObject(AOwner) {
    ObjectNumber = ANumber;
    Generation = AGeneration;
  }
  void WriteTo(THtPDFWriter& Writer) override;
};

}  // namespace qv
