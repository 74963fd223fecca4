// THtEMFImageCanvas: the canvas whose output is an enhanced metafile. It records texts, saved
// states and transforms as EMF records behind an EMF header, in tenths of a canvas pixel; shapes
// and pictures write nothing. EndScene leaves the finished file in Bytes.
#pragma once

#include <cstdint>
#include <map>

#include "canvas/canvas.h"
#include "canvas/meta_canvas.h"
#include "office/metafile/metafile_image.h"

namespace qv {

class THtEMFImageCanvasClass : public THtMetaCanvasClass {
 public:
  THtEMFImageCanvasClass() : THtMetaCanvasClass(u"THtEMFImageCanvas", THtCanvas::ClassRef()) {}
  THtCanvas* Create() const override;
};

class THtEMFImageCanvas : public THtCanvas {
 public:
  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void DrawPath(THtPen*, const THtPath*) override {}
  void FillPath(THtBrush*, const THtPath*) override {}
  void DrawLine(THtPen*, float, float, float, float) override {}
  void FillEllipse(THtBrush*, float, float, float, float) override {}
  void DrawEllipse(THtPen*, float, float, float, float) override {}
  void FillRectangle(THtBrush*, float, float, float, float) override {}
  void DrawRectangle(THtPen*, float, float, float, float) override {}
  // The text at the top left corner of R in the font, created once per font key.
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, int32_t AFirstChar,
                  int32_t ALength) override;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  void DrawImage(THtImage*, const TRectF&, float) override {}

  // A value in tenths of a canvas pixel.
  static int32_t Scale10(float V);

  TEMFHEADER Header{};
  // The records written so far, after the header.
  TBytes Stream;
  // The font keys created so far with their handles.
  std::map<String, uint32_t> Fonts;
  // The next font handle: handle 0 stands for the metafile itself.
  uint32_t FontCounter = 1;
  // The finished metafile, made by EndScene.
  TBytes Bytes;

 private:
  void WriteDWord(uint32_t V);
  // Starts a record of the type and size.
  void BeginRecord(uint32_t Type, uint32_t Size);
};

}  // namespace qv
