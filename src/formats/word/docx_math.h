// Office Math equations of a DOCX body as MathML: each "m:oMath" becomes a math element in place.
// Nine small node classes write their MathML element around their children; every other math
// element (the property elements among them) writes only its children, so properties give no
// output.
#pragma once

#include "formats/word/docx_node.h"

namespace qv {

// "m:oMath": <math>.
class TDOCXMathNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMathNode)
  TDOCXMathNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:sSub": <msub>.
class TDOCXMSsubNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMSsubNode)
  TDOCXMSsubNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:sSup": <msup>. Its superscript ("m:sup") counts as one argument: one child stands as it is,
// more are grouped in an mrow.
class TDOCXMSsupNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMSsupNode)
  TDOCXMSsupNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:sub": <mrow>.
class TDOCXMSubNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMSubNode)
  TDOCXMSubNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:e": <mrow>.
class TDOCXMENode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMENode)
  TDOCXMENode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:num", "m:den": <mrow>.
class TDOCXMRowNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMRowNode)
  TDOCXMRowNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:f": <mfrac>.
class TDOCXMFNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMFNode)
  TDOCXMFNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:r": <mi> with the run's properties as its style ("Cambria Math" shown as Cambria).
class TDOCXMRNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMRNode)
  TDOCXMRNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "m:t": its text, escaped.
class TDOCXMTNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXMTNode)
  TDOCXMTNode() = default;
  void AsHTML(TFastString& Output) override;
};

}  // namespace qv
