// Building an XML node tree from a stream that holds XML or JSON. Kept apart from the rest of the
// node tree, so that programs reading only XML do not pull in the JSON reader.
#include "markup/xml_node.h"

namespace qv {

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromStream(TStream& AStream, THtmlEncoding AEncoding, bool IsJSON,
                                                         THtNodeClass NodeClass) {
  String text = StreamtoText(AStream, AEncoding);
  THtNode* created = (NodeClass ? NodeClass : &ClassRef)->Create();
  std::unique_ptr<THtXMLNode> n(dynamic_cast<THtXMLNode*>(created));
  if (!n) {
    delete created;
    n = std::make_unique<THtXMLNode>();
  }
  if (IsJSON) n->CreatefromJSON(text);
  else n->CreateFromXML(text);
  return n;
}

}  // namespace qv
