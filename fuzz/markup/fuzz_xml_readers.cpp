// Reads the same input through both XML readers and requires the same tree: the direct reader
// that plain THtXMLNode trees are built with, and the pull parser that derived node classes use
// (and that the direct reader hands every unusual form to). Both the bytes path (decoding while
// reading) and the decoded-text path are compared. The first input byte picks the encoding and
// the length of the pieces the direct reader cuts a text into (or the default, which reads short
// inputs in one pass).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "markup/xml_tree_builder.h"
#include "rtl/stream.h"

namespace {

using namespace qv;

// A derived class, so that building goes through the pull parser.
class TParsedNode : public THtXMLNode {
  QV_NODE_CLASS(TParsedNode)
 public:
  TParsedNode() = default;
  explicit TParsedNode(const String& XML) { CreateFromXML(XML); }
};
QV_DEFINE_NODE_CLASS(TParsedNode, THtXMLNode)

void DumpTo(const THtNode* N, std::string& S) {
  S += "<" + std::to_string(int(N->TagType)) + " " + rtl::UTF16ToUTF8(N->FTag);
  if (auto* X = dynamic_cast<const THtXMLNode*>(N); X && X->FPreserveSpace) S += " P";
  if (N->FAttributes) {
    S += " [";
    for (int32_t I = 0; I < N->FAttributes->Count; ++I)
      S += rtl::UTF16ToUTF8(N->FAttributes->GetName(I)) + "=" + rtl::UTF16ToUTF8(N->FAttributes->GetValue(I)) + ";";
    S += "]";
  }
  S += "{";
  for (char16_t C : N->FContent) S += std::to_string(int(C)) + ",";
  S += "}";
  if (N->FNodes) {
    S += "(";
    const THtNode* Prev = nullptr;
    for (THtNode* C : *N->FNodes) {
      // Sibling links and parent references are part of the tree too.
      if (Prev && Prev->FNextSibling != C) S += "!L";
      if (C->FParent != N) S += "!P";
      DumpTo(C, S);
      Prev = C;
    }
    if (Prev && Prev->FNextSibling) S += "!E";
    S += ")";
  }
  S += ">";
}

std::string Dump(const THtXMLNode& N) {
  std::string S;
  if (TStringList* PI = N.ProcessingInstructins())
    for (int32_t I = 0; I < PI->Count(); ++I) S += "?" + rtl::UTF16ToUTF8(PI->Strings(I)) + "\n";
  DumpTo(&N, S);
  return S;
}

template <typename N>
std::string Build(const String& X) {
  try {
    N Node(X);
    return Dump(Node);
  } catch (const rtl::Exception& E) {
    return std::string("E:") + E.what();
  }
}

std::string FromBytes(const uint8_t* D, size_t Size, THtmlEncoding Enc) {
  try {
    TPointerStream S(D, int64_t(Size));
    return Dump(*THtXMLNode::CreateFromStream(S, Enc, false));
  } catch (const rtl::Exception& E) {
    return std::string("E:") + E.what();
  }
}

std::string FromDecodedText(const uint8_t* D, size_t Size, THtmlEncoding Enc) {
  try {
    TPointerStream S(D, int64_t(Size));
    return Build<TParsedNode>(THtXMLNode::StreamtoText(S, Enc));
  } catch (const rtl::Exception& E) {
    return std::string("E:") + E.what();
  }
}

void Require(const std::string& A, const std::string& B, const char* What) {
  if (A == B) return;
  std::fprintf(stderr, "%s: the readers differ\n%s\n----\n%s\n", What, A.c_str(), B.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  THtmlEncoding Enc = THtmlEncoding(Data[0] & 3);
  static const size_t kDefaultPieces = XMLReadPieceSize();
  static const size_t kPieceLengths[8] = {kDefaultPieces, 1, 2, 3, 5, 8, 13, 40};
  SetXMLReadPieceSize(kPieceLengths[(Data[0] >> 2) & 7]);
  ++Data;
  --Size;
  Require(FromBytes(Data, Size, Enc), FromDecodedText(Data, Size, Enc), "bytes");
  String Text;
  try {
    TPointerStream S(Data, int64_t(Size));
    Text = THtXMLNode::StreamtoText(S, Enc);
  } catch (const rtl::Exception&) {
    return 0;
  }
  Require(Build<THtXMLNode>(Text), Build<TParsedNode>(Text), "text");
  return 0;
}
