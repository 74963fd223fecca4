// Building an XML node tree from a stream that holds XML or JSON. Kept apart from the rest of the
// node tree, so that programs reading only XML do not pull in the JSON reader.
#include "markup/xml_node.h"


namespace qv {

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromStream(TStream& AStream, THtmlEncoding AEncoding, bool IsJSON,
                                                         THtNodeClass NodeClass) {
  TBytes bytes;
  size_t size = 0;
  const uint8_t* data = StreamBytes(AStream, bytes, size);
  if (size < 3) throw EHtXML(SXMLEmptyStream);  // before any node is made, as StreamtoText
  THtNode* created = (NodeClass ? NodeClass : &ClassRef)->Create();
  std::unique_ptr<THtXMLNode> n(dynamic_cast<THtXMLNode*>(created));
  if (!n) {
    delete created;
    n = std::make_unique<THtXMLNode>();
  }
  if (IsJSON) n->CreatefromJSON(DecodeStreamBytes(data, size, AEncoding));
  else if (n->IsPlain()) n->BuildFromBytes(data, size, AEncoding);
  else n->CreateFromXML(DecodeStreamBytes(data, size, AEncoding));
  return n;
}

}  // namespace qv
