// The replaced elements of the engine: pictures ("img"), nested documents ("iframe"), controls
// the host supplies ("control") and the base of form inputs. Each is one atomic box whose size
// comes from outside the document's text and that paints itself instead of its children.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/element.h"
#include "rtl/list.h"

namespace qv {

class THtImage;
class THtDocument;

class TImageElement : public TElement {
  QV_NODE_CLASS(TImageElement)

  ~TImageElement() override;

  // ---- Fields ----
  THtImage* HI = nullptr;  // the picture; owned by the document's cache
  String InlinePrefix;      // "data:image/png;base64," for a picture embedded as a data URL
  // The source URL (from src or xlink:href).
  const String& Url() const { return Src(); }
  void SetUrlField(const String& Value) {
    FSrc = Value;
    FSharedSrc.reset();
  }
  // Sets the source and the src attribute.
  void SetSrc(const String& Value);
  bool Embedded() const;

  // ---- Overrides ----
  String GetRawInnerText() override { return u" "; }
  void FastInnerHTML(TFastString& FS) override;
  void FastFormattedHTML(TFastString& FS, int32_t Level, int32_t Spaces, bool& AfterBlock) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  TObject* InternalObject() override;
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  bool MarkContentDrawn(float) override { return true; }

  // ---- Own virtual operations ----
  virtual void LoadImage();
  // Sizes the content box from the picture where the layout had none yet.
  virtual void CalcImageSize();
  virtual void DrawPlaceholder(THtCanvas& C, const rtl::TRectF& R);
  // Paints the picture into the content box R (document coordinates).
  virtual void DrawImage(THtCanvas& C, const rtl::TRectF& R, const THtDrawInfo& DI);
  virtual bool Loaded();

  // ---- User sizing and the selection (replaced_elements_sizing.cpp) ----
  // The end of a user resize: the size goes into the element's style and attributes, or, when
  // the resize started with Shift held, the picture is cropped to the frame.
  void ApplyUserSize() override;
  // While the element is being resized: the picture stretched into the new frame at half
  // opacity, or, when cropping, the part outside the frame veiled.
  void DrawSizingPreview(THtCanvas& C, const THtDrawInfo& DI);
  // Covers R with Color when the element lies in the document's selection.
  void DrawSelectionCover(THtCanvas& C, const rtl::TRectF& R, uint32_t Color);

 protected:
  // Replaces the picture by its part inside the user's frame (a PNG data URL) through the
  // registered image converter; False when nothing was cropped.
  bool CropToUserFrame();
  String FSrc;
  // A loaded inline picture reads its address from the document's picture cache (one copy of
  // a long data: URL), and FSrc is empty.
  std::shared_ptr<const String> FSharedSrc;
  const String& Src() const { return FSharedSrc ? *FSharedSrc : FSrc; }
  bool FSized = false;
  bool FTriedLoad = false;
  // Whether the picture's natural size is known.
  bool Prepared();
  void WithEmbeddedSrc(const std::function<void()>& Write);
};

class TIFrameElement : public TImageElement {
  QV_NODE_CLASS(TIFrameElement)

  ~TIFrameElement() override;
  THtDocument* NestedDocument() const { return FNested.get(); }

  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  void LoadImage() override;
  void CalcImageSize() override;
  void DrawImage(THtCanvas& C, const rtl::TRectF& R, const THtDrawInfo& DI) override;
  bool Loaded() override { return FNested != nullptr; }

 private:
  std::unique_ptr<THtDocument> FNested;
};

// A control of the host's toolkit shown in place of a "control" element. The host makes it
// (THtDocument::OnCreateControl); the element only sizes, places, shows and hides it and sets
// the properties the control itself lists.
class THostedControl {
 public:
  virtual ~THostedControl() = default;
  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void SetBounds(float Left, float Top, float Width, float Height) = 0;
  virtual void SetVisible(bool Value) = 0;
  virtual bool Visible() const = 0;
  // The properties attributes may set, and setting and reading one by name; names outside
  // the list are never set.
  virtual std::vector<String> PropertyNames() const { return {}; }
  virtual bool SetProperty(const String& Name, const String& Value) { return false; }
  virtual String GetProperty(const String& Name) const { return String(); }
  // The element's font size in points (its CSS px times 72 / 96, rounded).
  virtual void SetFontSize(int32_t Points) {}
};

class TControlElement : public TElement {
  QV_NODE_CLASS(TControlElement)

  TControlElement();
  ~TControlElement() override;

  THostedControl* Control = nullptr;
  bool OwnsControl = false;
  String Name;

  void FastInnerHTML(TFastString& FS) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  void CalcBoxes(TFlow* Flow) override;
  // Painting places the control over its box (the control draws itself).
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  bool MarkContentDrawn(float) override { return true; }
  // Places the control over the element's content box (moved by the view's offsets, scaled)
  // and shows it.
  virtual void UpdateControls(float Scale = 1, float OffsetX = 0, float OffsetY = 0);
  virtual void HideControls();
  // Asks the host for the control (once) and applies the element's attributes to it.
  void CreateHostedControl();
  // Writes the listed properties' values back into the attributes.
  void StoreControlProperties();
};

class TBaseInputElement : public TElement {
  QV_NODE_CLASS(TBaseInputElement)

  bool IsReplacedElement() override { return true; }
  virtual String GetValue() { return String(); }
  virtual void SetValue(const String& Value) {}
  virtual bool GetDisabled() { return false; }
  virtual void SetDisabled(bool Value) {}
  virtual String GetDisplayValue() { return GetValue(); }
  String Value() { return GetValue(); }
  bool Disabled() { return GetDisabled(); }
  String DisplayValue() { return GetDisplayValue(); }
};

// The document's form values as name=value lines: replacing a line writes the value into every
// input whose name attribute is that name.
class TFormValuesList : public rtl::TStringList {
 public:
  explicit TFormValuesList(THtDocument* ADocument) : FDocument(ADocument) {}
  void Put(int32_t Index, const String& S);
  // Fills the list from the inputs without writing back.
  void Fill();
  bool Filling = false;

 private:
  THtDocument* FDocument;
};

// Registers "img", "image", "iframe" and "control" with the element registry.
void RegisterReplacedElementClasses();

}  // namespace qv
