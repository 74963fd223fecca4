// The in-memory GIF picture: header with the logical screen and global colour table, frames
// with their image descriptor, local table, one colour index per pixel and the extensions
// before them, the exchange bitmap TGifBitmap, and the composition of animation frames.
// Reading and writing the file live in gif_codec.cpp. Colours inside the codec are 0x00BBGGRR.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object.h"
#include "foundation/object_list.h"
#include "rtl/exceptions.h"
#include "rtl/geometry.h"
#include "rtl/list.h"
#include "rtl/set.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

RTL_DECLARE_EXCEPTION(EHtGIFException, rtl::Exception)

// The codec's message table.
inline constexpr const char* sOutOfData = "Premature end of data";
inline constexpr const char* sTooManyColors = "Too many colors";
inline constexpr const char* sBadColorIndex = "Bad color index";
inline constexpr const char* sGIFErrorSaveEmpty = "Cannot save empty GIF";
inline constexpr const char* sBadSignature = "Bad GIF signature";
inline constexpr const char* sScreenBadColorSize = "Bad number of colors specified in screen descriptor";
inline constexpr const char* sImageBadColorSize = "Bad number of colors specified in image descriptor";
inline constexpr const char* sUnknownExtension = "Unknown extension type";
inline constexpr const char* sBadExtensionLabel = "Bad extension introducer";
inline constexpr const char* sDecodeCircular = "Circular decoder table entry";
inline constexpr const char* sBadExtensionInstance = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* sBadBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* sUnsupportedClass = "Object type not supported for operation";
inline constexpr const char* sInvalidData = "Invalid GIF data";
inline constexpr const char* sBadSize = "Invalid image size";
inline constexpr const char* sNoColorTable = "No global or local color table defined";
inline constexpr const char* sBadPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* sInvalidPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* sBadDimension = "Invalid image dimensions";
inline constexpr const char* sInvalidColor = "Color not in color table";
inline constexpr const char* sInvalidBitSize = "Invalid Bits Per Pixel value";
inline constexpr const char* sEmptyColorTable = "Color table is empty";
inline constexpr const char* sEmptyImage = "Image is empty";
inline constexpr const char* sIncompatibleTypes = "Incompatible types";
// Hostile-input limits (the picture pixel budget and the frame cap of fmx/image_limits.h).
inline constexpr const char* sPixelBudget = "Image exceeds the pixel budget";
inline constexpr const char* sTooManyFrames = "Too many frames";

enum THtGIFVersion : uint8_t { gvUnknown, gv87a, gv89a };
enum THtGIFPixelFormat : uint8_t { gpfDevice, gpf1bit, gpf4bit, gpf8bit, gpf15bit, gpf16bit, gpf24bit, gpf32bit, gpfCustom };
enum TFrameDisposalMethod : uint8_t { fdmUnspecified, fdmNoDisposal, fdmBackground, fdmPreviousFrame };
enum TColorReduction : uint8_t { rmNone, rmQuantize, rmPalette };
enum TDitherMode : uint8_t { dmNearest, dmFloydSteinberg };
enum TGIFOptimizeOption : uint8_t { ooCrop, ooMerge, ooCleanup, ooColorTable };
using TGIFOptimizeOptions = rtl::Set<TGIFOptimizeOption>;

// A colour 0x00BBGGRR.
using TGIFColorValue = uint32_t;

#pragma pack(push, 1)
struct TGIFColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TGIFColor&) const = default;
};
struct TGIFScreenDescriptor {
  uint16_t ScreenWidth = 0, ScreenHeight = 0;
  uint8_t PackedFields = 0, BackgroundColorIndex = 0, AspectRatio = 0;
};
struct TGIFImageDescriptor {
  uint8_t Separator = ',';
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t PackedFields = 0;
};
struct TGIFGCERec {
  uint8_t BlockSize = 4, PackedFields = 0;
  uint16_t DelayTime = 0;
  uint8_t TransparentColorIndex = 0, Terminator = 0;
};
struct TGIFPlainTextExtensionRec {
  uint8_t BlockSize = 12;
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t CellWidth = 0, CellHeight = 0, TextFGColorIndex = 0, TextBGColorIndex = 0;
};
struct TGIFApplicationRec {
  char Identifier[8] = {};
  char Authentication[3] = {};
};
#pragma pack(pop)
static_assert(sizeof(TGIFScreenDescriptor) == 7 && sizeof(TGIFImageDescriptor) == 10 && sizeof(TGIFGCERec) == 6 &&
              sizeof(TGIFPlainTextExtensionRec) == 13 && sizeof(TGIFApplicationRec) == 11);

inline TGIFColorValue GIFColorValue(const TGIFColor& c) { return c.Red | (c.Green << 8) | (uint32_t(c.Blue) << 16); }
inline TGIFColor GIFColor(TGIFColorValue v) { return TGIFColor{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }

// Palettes are shared by reference on assignment; nullptr and an empty array are both empty.
using TGIFPaletteArray = std::vector<TGIFColor>;
using TGIFPalette = std::shared_ptr<TGIFPaletteArray>;
inline size_t PaletteLength(const TGIFPalette& P) { return P ? P->size() : 0; }

class THtGifImage;
class THtGIFFrame;
class TGIFHeader;
class TGifBitmap;

// Follows a colour reduction row by row: told the palette and where the rows go (Height rows of
// Width bytes, top row first) before the first row is made, then after each row how many are
// final.
class TRowFollower {
 public:
  virtual void Start(const TGIFPalette& Palette, const uint8_t* Rows, int32_t Width, int32_t Height) = 0;
  virtual void RowsDone(int32_t Rows) = 0;

 protected:
  ~TRowFollower() = default;
};

// A new 8-bit bitmap of B's colours reduced to a palette (2^ReductionBits octree colours for
// rmQuantize, Palette for rmPalette, the octree palette when that is empty), dithered by
// DitherMode; for rmNone a 24-bit copy. Owned by the caller. Follower, when given, is told of
// each row as it is made.
std::unique_ptr<TGifBitmap> ReduceToPalette(TGifBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                            int32_t ReductionBits, const TGIFPalette& Palette,
                                            TRowFollower* Follower = nullptr);

// A frame's LZW raster as Compress writes it (code size, sub-blocks, terminator), for a table
// of Colors entries of Bits bits and Pixels pixels.
struct TGIFEncodedRaster {
  int32_t Bits = 0, Colors = 0;
  size_t Pixels = 0;
  TBytes Bytes;
};

// A write-only stream that appends to its caller's byte array, which grows the way a vector
// grows, without being cleared first: GIF bytes made in memory.
class TGIFByteSink final : public TStream {
 public:
  explicit TGIFByteSink(TBytes& Out) : FOut(Out) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Only the end is a position.
  int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(FOut.size()); }
  // Writes Bytes, taking them (and leaving Bytes empty) when they are the larger part and have
  // room in front for what was written so far: that moves within their own memory.
  void Adopt(TBytes& Bytes);

 private:
  TBytes& FOut;
};

// ReduceToPalette, while another thread encodes the rows made so far; Raster receives the
// encoded rows when the reduced bitmap has a full table of 256 colours and the encoding ended
// without error, and is left empty otherwise.
std::unique_ptr<TGifBitmap> ReduceAndEncode(TGifBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                            int32_t ReductionBits, const TGIFPalette& Palette,
                                            std::unique_ptr<TGIFEncodedRaster>& Raster);

// The persistent base: Assign asks the source to copy itself into this object.
class TGIFPersistent : public TObject {
 public:
  virtual void Assign(TGIFPersistent* Source);

 protected:
  // Copies this object into Dest; the base raises the conversion error.
  virtual void AssignTo(TGIFPersistent* Dest);
};

// The exchange bitmap between the codec, colour reduction and the platform bridge.
class TGifBitmap : public TGIFPersistent {
 public:
  TGifBitmap();
  void Assign(TGIFPersistent* Source) override;
  virtual uint8_t* GetScanLine(int32_t Row);
  virtual int32_t GetHeight() { return FHeight; }
  virtual int32_t GetWidth() { return FWidth; }
  virtual void SetHeight(int32_t Value);
  virtual void SetWidth(int32_t Value);
  virtual void SetPixelFormat(THtGIFPixelFormat Value);
  virtual void SetPalette(const TGIFPalette& Value) { FPalette = Value; }
  virtual bool GetTransparent() { return FTransparent; }
  virtual void SetTransparent(bool Value) { FTransparent = Value; }
  virtual bool Empty() { return false; }

  int32_t Width() { return GetWidth(); }
  int32_t Height() { return GetHeight(); }
  const TGIFPalette& Palette() const { return FPalette; }
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }
  bool Transparent() { return GetTransparent(); }
  int32_t TransparentIndex() const { return FTransparentIndex; }
  void SetTransparentIndex(int32_t Value) { FTransparentIndex = Value; }
  TGIFColorValue TransparentColor() const;
  void SetTransparentColor(TGIFColorValue Value) { FTransparentColor = Value; }
  int32_t PixelSize() const;
  void Fill(uint32_t AColor);
  TGIFColorValue GetPixel(int32_t Col, int32_t Row);
  // The pixel rows, Height rows of Width * PixelSize bytes; shared by Assign.
  const std::shared_ptr<TBytes>& Bits() const { return FData; }
  // Unpacks DIB pixel rows (32-bit aligned, ABitsPerPixel each) into this bitmap of the set
  // width and height: 1 and 4 bits become 8-bit indices, 16 (5-5-5) and 32 bits become 24-bit
  // pixels; Flip stores the first source row at the bottom. Rows past the data stay zero.
  void SetBits(const std::shared_ptr<TBytes>& AData, int32_t ABitsPerPixel, bool Flip);
  // The same from ASize bytes at AData, which stay the caller's: the rows are unpacked once into
  // new pixel data, whatever size the bitmap's data had before.
  void SetBits(const uint8_t* AData, int64_t ASize, int32_t ABitsPerPixel, bool Flip);
  // Sets the height and takes Rows, AHeight rows of Width * PixelSize bytes top row first, as
  // the pixel data, without first sizing (and clearing) a buffer of its own.
  void TakeRows(int32_t AHeight, std::shared_ptr<TBytes> Rows);

 protected:
  void ReLength();

  TGIFPalette FPalette;
  std::shared_ptr<TBytes> FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  THtGIFPixelFormat FPixelFormat = gpfDevice;
  bool FTransparent = false;
  int32_t FTransparentIndex = -1;
  TGIFColorValue FTransparentColor = 0;
};

class TGIFColorTable : public TGIFPersistent {
 public:
  ~TGIFColorTable() override = default;
  void Assign(TGIFPersistent* Source) override;
  virtual void Changed() = 0;

  const TGIFPalette& Data() const { return FPalette; }
  int32_t Count() const { return FCount; }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool Value) { FOptimized = Value; }
  int32_t BitsPerPixel() const;
  int32_t Add(TGIFColorValue Color);
  int32_t IndexOf(TGIFColorValue Color) const;
  int32_t AddUnique(TGIFColorValue Color);
  void Delete(int32_t Index);
  void Clear();
  void ImportPalette(const TGIFPalette& Palette);
  TGIFColorValue GetColor(int32_t Index) const;
  void SetColor(int32_t Index, TGIFColorValue Value);
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream, int32_t ACount);
  // Orders the entries by use, most used first, renumbering the pixels of the frames that use
  // the table; unused entries drop off the end. False when there was nothing to order.
  virtual bool Optimize();

 protected:
  // Makes room for n entries (16 up to 16, else n + 31, never beyond 256).
  void Reserve(int32_t n);

  TGIFPalette FPalette;
  int32_t FCount = 0;
  bool FOptimized = false;
  // The pixels per index of the frames this table colours, and their renumbering.
  virtual void BuildHistogram(std::vector<int64_t>& Counts) = 0;
  virtual void MapImages(const uint8_t* Map) = 0;
};

class TGIFGlobalColorTable : public TGIFColorTable {
 public:
  explicit TGIFGlobalColorTable(TGIFHeader* HeaderItem) : FHeader(HeaderItem) {}
  ~TGIFGlobalColorTable() override;
  void Changed() override;
  bool Optimize() override;

 protected:
  void BuildHistogram(std::vector<int64_t>& Counts) override;
  void MapImages(const uint8_t* Map) override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorTable : public TGIFColorTable {
 public:
  explicit TGIFLocalColorTable(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  ~TGIFLocalColorTable() override;
  void Changed() override;
  THtGIFFrame* Frame() const { return FFrame; }

 protected:
  void BuildHistogram(std::vector<int64_t>& Counts) override;
  void MapImages(const uint8_t* Map) override;

 private:
  THtGIFFrame* FFrame;
};

// Anything stored in an image.
class THtGIFPart : public TGIFPersistent {
 public:
  explicit THtGIFPart(THtGifImage* AImage) : FImage(AImage) {}
  virtual THtGIFVersion Version() { return gv87a; }
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  THtGifImage* Image() const { return FImage; }

 protected:
  THtGifImage* FImage;
};

// An ordered list of parts; Delete and Clear free them.
class THtGIFPartList : public TObject {
 public:
  THtGIFPartList() : FItems(false) {}
  ~THtGIFPartList() override;
  virtual THtGifImage* GetImage() = 0;
  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream) = 0;
  int32_t Add(THtGIFPart* Item);
  void Insert(int32_t Index, THtGIFPart* Item) { FItems.Insert(Index, Item); }
  void Delete(int32_t Index);
  int32_t Remove(THtGIFPart* Item) { return FItems.Remove(Item); }
  int32_t IndexOf(const THtGIFPart* Item) const { return FItems.IndexOf(Item); }
  void Clear();
  THtGIFPart* Items(int32_t Index) const { return static_cast<THtGIFPart*>(FItems.Get(Index)); }
  void SetItems(int32_t Index, THtGIFPart* Item) { FItems.Put(Index, Item); }
  int32_t Count() const { return FItems.Count(); }

 protected:
  THtObjectList FItems;
};

class TGIFHeader : public THtGIFPart {
 public:
  explicit TGIFHeader(THtGifImage* GIFImage);
  ~TGIFHeader() override;
  void Assign(TGIFPersistent* Source) override;
  THtGIFVersion Version() override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  void Clear();
  void Prepare();

  uint16_t Width() const { return FScreenDescriptor.ScreenWidth; }
  void SetWidth(uint16_t Value) { FScreenDescriptor.ScreenWidth = Value; }
  uint16_t Height() const { return FScreenDescriptor.ScreenHeight; }
  void SetHeight(uint16_t Value) { FScreenDescriptor.ScreenHeight = Value; }
  uint8_t BackgroundColorIndex() const { return FScreenDescriptor.BackgroundColorIndex; }
  void SetBackgroundColorIndex(uint8_t Value);
  TGIFColorValue BackgroundColor() const;
  void SetBackgroundColor(TGIFColorValue Value);
  uint8_t AspectRatio() const { return FScreenDescriptor.AspectRatio; }
  void SetAspectRatio(uint8_t Value) { FScreenDescriptor.AspectRatio = Value; }
  uint8_t PackedFields() const { return FScreenDescriptor.PackedFields; }
  TGIFGlobalColorTable* ColorTable() const { return FColorTable; }
  int32_t BitsPerPixel() const { return FColorTable->BitsPerPixel(); }

 private:
  TGIFScreenDescriptor FScreenDescriptor;
  TGIFGlobalColorTable* FColorTable;
};

class TGIFExtension;
struct TGIFExtensionClassDesc;
// A class reference to an extension kind.
using TGIFExtensionClass = const TGIFExtensionClassDesc*;
struct TGIFExtensionClassDesc {
  const char* Name;
  TGIFExtension* (*Create)(THtGIFFrame* AFrame);
  // Refines the class from the bytes after the label (application identifiers).
  TGIFExtensionClass (*FindSubExtension)(TStream& Stream);
};

class TGIFExtension : public THtGIFPart {
 public:
  explicit TGIFExtension(THtGIFFrame* AFrame);
  ~TGIFExtension() override;
  void Assign(TGIFPersistent* Source) override;
  THtGIFVersion Version() override { return gv89a; }
  virtual uint8_t ExtensionType() const = 0;
  THtGIFFrame* Frame() const { return FFrame; }

  static void RegisterExtension(uint8_t elabel, TGIFExtensionClass eClass);
  // The class for the label at the stream position; the position is kept.
  static TGIFExtensionClass FindExtension(TStream& Stream);

 protected:
  // Reads "!" and the label, checking both.
  void LoadIntroducer(TStream& Stream);
  void SaveIntroducer(TStream& Stream);
  THtGIFFrame* FFrame;
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassDesc ClassDesc;
  explicit TGIFGraphicControlExtension(THtGIFFrame* AFrame);
  ~TGIFGraphicControlExtension() override;
  uint8_t ExtensionType() const override { return 0xF9; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  uint16_t Delay() const { return FGCExtension.DelayTime; }
  void SetDelay(uint16_t Value) { FGCExtension.DelayTime = Value; }
  bool Transparent() const { return FGCExtension.PackedFields & 1; }
  void SetTransparent(bool Value);
  uint8_t TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  void SetTransparentColorIndex(uint8_t Value);
  TGIFColorValue TransparentColor() const;
  void SetTransparentColor(TGIFColorValue Value);
  bool UserInput() const { return FGCExtension.PackedFields & 2; }
  void SetUserInput(bool Value);
  TFrameDisposalMethod Disposal() const { return TFrameDisposalMethod((FGCExtension.PackedFields >> 2) & 7); }
  // The stored disposal number (0 to 7), of which only 0 to 3 have a meaning.
  uint8_t DisposalValue() const { return (FGCExtension.PackedFields >> 2) & 7; }
  void SetDisposal(TFrameDisposalMethod Value);
  const TGIFGCERec& Rec() const { return FGCExtension; }

 private:
  TGIFGCERec FGCExtension;
};

class TGIFTextExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassDesc ClassDesc;
  explicit TGIFTextExtension(THtGIFFrame* AFrame);
  uint8_t ExtensionType() const override { return 0x01; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  rtl::TStringList& Text() { return FText; }
  void SetText(const rtl::TStringList& Value);
  TGIFPlainTextExtensionRec& Rec() { return FPlainTextExtension; }
  TGIFColorValue ForegroundColor() const;
  TGIFColorValue BackgroundColor() const;

 private:
  rtl::TStringList FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassDesc ClassDesc;
  explicit TGIFCommentExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {}
  uint8_t ExtensionType() const override { return 0xFE; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  rtl::TStringList& Text() { return FText; }

 private:
  rtl::TStringList FText;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static const TGIFExtensionClassDesc ClassDesc;
  TGIFApplicationExtension(THtGIFFrame* ASubImage, const TGIFApplicationRec& Ident);
  uint8_t ExtensionType() const override { return 0xFF; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  // The data sub-blocks after the identifier block.
  virtual void SaveData(TStream& Stream);
  virtual void LoadData(TStream& Stream);
  String Identifier() const;
  void SetIdentifier(const String& Value);
  String Authentication() const;
  void SetAuthentication(const String& Value);
  const TGIFApplicationRec& Ident() const { return FIdent; }

  static void RegisterExtension(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass);
  static TGIFExtensionClass FindSubExtension(TStream& Stream);

 protected:
  TGIFApplicationRec FIdent;
};

class TGIFBlock : public TObject {
 public:
  explicit TGIFBlock(uint8_t ASize) : FSize(ASize), FData(ASize, 0) {}
  uint8_t Size() const { return FSize; }
  uint8_t* Data() { return FData.data(); }
  void SaveToStream(TStream& Stream);
  void LoadFromStream(TStream& Stream);

 private:
  uint8_t FSize;
  TBytes FData;
};

// The data of an application nobody registered, kept as read and written back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClassDesc ClassDesc;
  explicit TGIFUnknownAppExtension(THtGIFFrame* AFrame) : TGIFApplicationExtension(AFrame, TGIFApplicationRec{}) {}
  ~TGIFUnknownAppExtension() override { ClearBlocks(); }
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;
  const std::vector<TGIFBlock*>& Blocks() const { return FBlocks; }

 private:
  void ClearBlocks();
  std::vector<TGIFBlock*> FBlocks;
};

// The loop count of an animation ("NETSCAPE2.0", "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClassDesc ClassDesc;
  explicit TGIFAppExtNSLoop(THtGIFFrame* AFrame);
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;
  uint16_t Loops() const { return FLoops; }
  void SetLoops(uint16_t Value) { FLoops = Value; }
  uint32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(uint32_t Value) { FBufferSize = Value; }

 private:
  uint16_t FLoops = 0;
  uint32_t FBufferSize = 0;
};

class TGIFExtensionList : public THtGIFPartList {
 public:
  explicit TGIFExtensionList(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  THtGifImage* GetImage() override;
  void LoadFromStream(TStream& Stream) override;
  void Assign(TGIFExtensionList* Source);
  TGIFExtension* Extensions(int32_t Index) const { return static_cast<TGIFExtension*>(Items(Index)); }
  THtGIFFrame* Frame() const { return FFrame; }

 private:
  THtGIFFrame* FFrame;
};

class TGIFImageList : public THtGIFPartList {
 public:
  explicit TGIFImageList(THtGifImage* AImage) : FImage(AImage) {}
  THtGifImage* GetImage() override { return FImage; }
  void LoadFromStream(TStream& Stream) override;
  THtGIFFrame* Frames(int32_t Index) const;

 private:
  THtGifImage* FImage;
};

class THtGIFFrame : public THtGIFPart {
 public:
  explicit THtGIFFrame(THtGifImage* GIFImage);
  ~THtGIFFrame() override;
  void Assign(TGIFPersistent* Source) override;
  THtGIFVersion Version() override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  void Clear();

  uint16_t Left() const { return FImageDescriptor.Left; }
  uint16_t Top() const { return FImageDescriptor.Top; }
  uint16_t Width() const { return FImageDescriptor.Width; }
  uint16_t Height() const { return FImageDescriptor.Height; }
  void SetLeft(int32_t Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int32_t Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int32_t Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int32_t Value) { SetBounds(Left(), Top(), Width(), Value); }
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return TRect(Left(), Top(), Left() + Width(), Top() + Height()); }
  // Reads R as an exclusive rectangle, the same way BoundsRect is read.
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  TRect ClientRect() const { return TRect(0, 0, Width(), Height()); }
  bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool Value);
  TGIFColorTable* ActiveColorTable();
  int32_t ColorResolution() const { return FColorTable->BitsPerPixel() - 1; }
  int32_t BitsPerPixel() const { return FColorTable->BitsPerPixel(); }
  // The decoded 8-bit bitmap, built on demand and cached; nullptr for an empty frame.
  TGifBitmap* Bitmap();
  void SetBitmap(TGifBitmap* Value);
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool Value);
  TGIFPalette Palette();
  void SetPalette(const TGIFPalette& Value);
  bool Empty() const { return FData.empty(); }
  bool Transparent() const;
  uint16_t Delay() const;
  void SetDelay(uint16_t Value);
  uint8_t GetPixel(int32_t x, int32_t y);
  void SetPixel(int32_t x, int32_t y, uint8_t Value);
  uint8_t* GetScanline(int32_t y);
  // Trims the transparent border.
  void Crop();
  // Makes the pixels that repeat what Previous left on screen transparent.
  void Merge(THtGIFFrame* Previous);
  void MakeTransparent(int32_t ColorIndex);

  const uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
  int32_t DataSize() const { return int32_t(FData.size()); }
  TGIFLocalColorTable* ColorTable() const { return FColorTable; }
  const TGIFImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }
  TGIFExtensionList* Extensions() const { return FExtensions; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }

 protected:
  void AssignTo(TGIFPersistent* Dest) override;

 private:
  friend class TGIFGraphicControlExtension;
  friend class TGIFLocalColorTable;
  friend class THtGifImage;
  void FreeBitmap();
  void AllocateData();
  // SetBounds without the new pixel data; true when the size changed.
  bool Resize(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  // Fills the frame from an exchange bitmap, reducing true colour to a palette.
  void AssignBitmap(TGifBitmap* B);
  void Compress(TStream& Stream);

  std::unique_ptr<TGifBitmap> FBitmap;
  TGIFPalette FLocalPalette;
  TBytes FData;
  TGIFLocalColorTable* FColorTable;
  TGIFImageDescriptor FImageDescriptor;
  TGIFExtensionList* FExtensions;
  TGIFGraphicControlExtension* FGCE = nullptr;
  // Encoding while reducing (ConvertDIB): the raster of FData, encoded on another thread while
  // the frame's bitmap was reduced; the next Compress writes it and drops it.
  std::unique_ptr<TGIFEncodedRaster> FEncodedRaster;
};

class THtGifImage : public TGIFPersistent {
 public:
  THtGifImage();
  ~THtGifImage() override;
  void Assign(TGIFPersistent* Source) override;
  virtual void SaveToFile(const String& Filename);
  void SaveToStream(TStream& Stream);
  void LoadFromStream(TStream& Stream);
  // Reads only as far as the first PictureFrames frames with pixels (at least one), so a
  // caller that shows one early frame decodes no later one; FramesLeft tells whether the file
  // went on past them.
  void LoadFromStream(TStream& Stream, int32_t PictureFrames);
  bool FramesLeft() const { return FFramesLeft; }
  void LoadfromFile(const String& FileName);
  THtGIFFrame* Add(TGIFPersistent* Source);
  void Clear();
  TGIFColorValue EffectiveBackgroundColor() const;

  TGIFImageList* Frames() const { return FFrames; }
  int32_t FrameCount() const { return FFrames->Count(); }
  THtGIFFrame* GetFrame(int32_t Index) const { return FFrames->Frames(Index); }
  TGIFHeader* Header() const { return FHeader; }
  TGIFGlobalColorTable* GlobalColorTable() const { return FHeader->ColorTable(); }
  THtGIFVersion Version() const;
  int32_t ColorResolution() const;
  int32_t BitsPerPixel() const;
  uint8_t BackgroundColorIndex() const { return FHeader->BackgroundColorIndex(); }
  void SetBackgroundColorIndex(uint8_t Value);
  TGIFColorValue BackgroundColor() const { return FHeader->BackgroundColor(); }
  void SetBackgroundColor(TGIFColorValue Value);
  uint8_t AspectRatio() const { return FHeader->AspectRatio(); }
  void SetAspectRatio(uint8_t Value);
  bool IsTransparent() const;
  bool Transparent() const { return IsTransparent(); }
  int32_t Width() const { return FHeader->Width(); }
  void SetWidth(int32_t Value);
  int32_t Height() const { return FHeader->Height(); }
  void SetHeight(int32_t Value);
  bool Empty() const { return FFrames->Count() == 0; }
  TGIFPalette Palette();
  int32_t LoopCount() const;
  // The composed animation frame (32-bit 0xAABBGGRR), or a one-frame image's own bitmap.
  TGifBitmap* Bitmap();
  int32_t FrameIndex() const { return FFrameIndex; }
  void SetFrameIndex(int32_t Value);
  TColorReduction ColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction Value) { FColorReduction = Value; }
  int32_t ReductionBits() const { return FReductionBits; }
  void SetReductionBits(int32_t Value);
  TDitherMode DitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode Value) { FDitherMode = Value; }
  TGIFColorValue DrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(TGIFColorValue Value) { FDrawBackgroundColor = Value; }
  // Drops the composed bitmap and every decoded bitmap and cached palette.
  void DropCaches();
  // Frees every cache; a single frame's local table becomes the global one.
  void Pack();
  void OptimizeColorTable();
  // The editing passes of Options, in a fixed order; the other arguments are not used.
  void Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction, TDitherMode DitherMode, int32_t ReductionBits);
  // The bytes of a GIF file showing the DIB (header, masks, palette, pixels) at the stream
  // position; Flip turns a bottom-up picture upright, Transparent makes the colour of the
  // top-left pixel transparent. Raises EHtDIBError for a DIB that cannot be read.
  static void ConvertDIB(TStream& ST, TBytes& Data, bool Flip, bool Transparent);

  bool Modified = false;

 private:
  friend class TGIFGlobalColorTable;
  friend class TGIFImageList;
  friend class THtGIFFrame;
  void Reset();
  void FreeComposed() { FBitmap.reset(); }
  // Disposal of a frame's rectangle before the next frame is drawn.
  void Dispose(int32_t Index, bool NextTransparent);
  void DrawFrame(int32_t Index);

  bool IsInsideGetPalette = false;
  TGIFImageList* FFrames;
  TGIFHeader* FHeader;
  TGIFPalette FGlobalPalette;
  TColorReduction FColorReduction = rmQuantize;
  int32_t FReductionBits = 8;
  std::unique_ptr<TGifBitmap> FBitmap;
  TGIFColorValue FDrawBackgroundColor = 0x1FFFFFFF;
  TDitherMode FDitherMode = dmFloydSteinberg;
  bool FTransparent = true;
  int32_t FFrameIndex = -1;
  // The screen rectangle under the frame whose disposal restores what was there.
  std::vector<uint32_t> FSaved;
  TRect FSavedRect;
  // Pixels of all frames read so far, held to the pixel budget while loading.
  int64_t FLoadedPixels = 0;
  // Frames with pixels a load reads at most, and whether it stopped before the file's end.
  int32_t FPictureLimit = INT32_MAX;
  bool FFramesLeft = false;
  // Set by ConvertDIB, which saves the image straight after adding its one bitmap: frames
  // encode their rows while the bitmap is reduced (on another thread).
  bool FEncodeWhileReducing = false;
};

}  // namespace qv
