// THtDocument: saving as HTML in four encodings, with pictures embedded as data URLs or copied
// with linked sheets into a folder beside the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "layout/document.h"
#include "layout/image_cache.h"
#include "layout/replaced_elements.h"
#include "rtl/base64.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/stream.h"

namespace qv {

namespace {

// Sets the document's encoding and code page for a save and restores them afterwards, also
// when the save fails.
class TEncodingScope {
 public:
  TEncodingScope(THtDocument& D, THtDocument::THtmlEncoding E, int32_t CP = -1)
      : FDoc(D), FEncoding(D.Encoding), FCodepage(D.Codepage) {
    D.Encoding = E;
    if (CP >= 0) D.Codepage = CP;
  }
  ~TEncodingScope() {
    FDoc.Encoding = FEncoding;
    FDoc.Codepage = FCodepage;
  }

 private:
  THtDocument& FDoc;
  THtDocument::THtmlEncoding FEncoding;
  int32_t FCodepage;
};

// The markup saved: the outer HTML, inside an html element when it has none.
String SavedText(THtDocument& D, bool Wrap) {
  String t = D.GetOuterHTML();
  if (Wrap && !rtl::SameText(D.FTag, u"html") && !D.NodebyName(u"html")) t = u"<html>" + t + u"</html>";
  return t;
}

std::string Utf8WithMark(const String& T) { return "\xEF\xBB\xBF" + rtl::UTF16ToUTF8(T); }

std::string Utf16WithMark(const String& T) {
  std::string r = "\xFF\xFE";
  r.reserve(2 + T.size() * 2);
  for (char16_t c : T) {
    r += char(c & 0xFF);
    r += char(c >> 8);
  }
  return r;
}

// Every code unit of 128 or above as a decimal character reference: pure ASCII.
std::string AsciiEncoded(const String& T) {
  std::string r;
  r.reserve(T.size());
  for (char16_t c : T) {
    if (c < 128) {
      r += char(c);
    } else {
      r += "&#" + std::to_string(unsigned(c)) + ";";
    }
  }
  return r;
}

uint32_t AnsiCodePage(int32_t CP) { return CP > 0 && rtl::IsCodePageSupported(uint32_t(CP)) ? uint32_t(CP) : rtl::DefaultSystemCodePage; }

void WriteFile(const String& FileName, const std::string& Bytes) {
  rtl::WriteAllBytes(FileName, Bytes.data(), Bytes.size());
}

// Writes a file the document makes beside the saved one: a link at the target is not followed.
bool WriteNewFile(const String& Path, const std::string& Bytes) {
  int fd = open(rtl::ToSysPath(Path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < Bytes.size()) {
    ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  return done == Bytes.size();
}

// The folder of the copies, made when first needed; False when it is a link or cannot be made.
bool EnsureFolder(const String& Folder) {
  struct stat st;
  if (lstat(rtl::ToSysPath(Folder).c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return rtl::ForceDirectories(Folder);
}

// The local name of a linked address: leading "/" dropped, the query cut off, and what could
// leave the folder made harmless.
String LocalName(const String& Ref, int32_t Index) {
  size_t b = Ref.find_first_not_of(u'/');
  String s = b == String::npos ? String() : Ref.substr(b);
  if (size_t q = s.find(u'?'); q != String::npos) s.resize(q);
  if (s.empty()) return rtl::IntToStr(Index);
  return SafeFileName(s);
}

// Name, or name with a number before its extension when the folder has one of that name.
String UniqueName(const String& Name, std::set<String>& Used) {
  if (Used.insert(Name).second) return Name;
  size_t dot = Name.rfind(u'.');
  String stem = dot == String::npos || dot == 0 ? Name : Name.substr(0, dot);
  String ext = dot == String::npos || dot == 0 ? String() : Name.substr(dot);
  for (int32_t i = 2;; ++i) {
    String n = stem + u"_" + rtl::IntToStr(i) + ext;
    if (Used.insert(n).second) return n;
  }
}

}  // namespace

void THtDocument::SavetoFile(const String& FileName, THtmlEncoding AEncoding) {
  switch (AEncoding) {
    case heANSI: SaveToFileANSI(FileName, 0); break;
    case heUTF16: SavetoFileUnicode(FileName); break;
    default: SaveToFileUTF8(FileName);
  }
}

void THtDocument::SaveToFileUTF8(const String& FileName) {
  TEncodingScope scope(*this, heUTF8);
  WriteFile(FileName, Utf8WithMark(SavedText(*this, true)));
}

void THtDocument::SavetoFileUnicode(const String& FileName) {
  TEncodingScope scope(*this, heUTF16);
  WriteFile(FileName, Utf16WithMark(SavedText(*this, true)));
}

void THtDocument::SaveToFileANSI(const String& FileName, uint32_t ACodePage) {
  const uint32_t cp = AnsiCodePage(int32_t(ACodePage));
  TEncodingScope scope(*this, heANSI, int32_t(cp));
  WriteFile(FileName, rtl::EncodeCodePage(SavedText(*this, true), cp));
}

void THtDocument::SaveToFileANSIEncoded(const String& FileName) {
  TEncodingScope scope(*this, heANSI, int32_t(AnsiCodePage(Codepage)));
  WriteFile(FileName, AsciiEncoded(SavedText(*this, true)));
}

void THtDocument::SaveToStreamANSIEncoded(rtl::TStream& AStream) {
  TEncodingScope scope(*this, heANSI, int32_t(AnsiCodePage(Codepage)));
  std::string b = AsciiEncoded(SavedText(*this, false));
  AStream.WriteBuffer(b.data(), int64_t(b.size()));
}

void THtDocument::SavetoStream(rtl::TStream& AStream, THtmlEncoding AEncoding) {
  TEncodingScope scope(*this, AEncoding);
  String t = SavedText(*this, true);
  std::string b = AEncoding == heUTF16  ? Utf16WithMark(t)
                  : AEncoding == heANSI ? rtl::EncodeCodePage(t, rtl::DefaultSystemCodePage)
                                        : Utf8WithMark(t);
  AStream.WriteBuffer(b.data(), int64_t(b.size()));
}

void THtDocument::SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding) {
  const String folder = FileName + u".files";
  // References are written with "/", relative to the saved file.
  const String prefix = rtl::ExtractFileName(FileName) + u".files/";
  std::set<String> used;
  struct TRewritten {
    THtNode* Node;
    String Name, Value;
  };
  std::vector<TRewritten> rewritten;
  std::map<String, String> copied;
  std::vector<THtNode*> links, images;
  for (THtNode* n = this; n; n = n->NextNode()) {
    if (rtl::SameText(n->FTag, u"link")) links.push_back(n);
    else if (rtl::SameText(n->FTag, u"img")) images.push_back(n);
  }
  for (size_t i = 0; i < links.size(); ++i) {
    THtNode* l = links[i];
    String href = l->GetAttribute(u"href");
    if (href.empty() || l->GetAttribute(u"rel").compare(0, 9, u"alternate") == 0) continue;
    // Through the document's resolver only: the host's handler, or a file inside its base.
    String text;
    if (!GetURL(href, text) || text.empty() || !EnsureFolder(folder)) continue;
    String name = UniqueName(LocalName(href, int32_t(i)), used);
    if (WriteNewFile(folder + u"/" + name, Utf8WithMark(text))) {
      rewritten.push_back({l, u"href", href});
      static_cast<THtmlNode*>(l)->THtmlNode::SetAttribute(u"href", prefix + name);
    }
  }
  if (OnGetImage)
    for (size_t i = 0; i < images.size(); ++i) {
      THtNode* img = images[i];
      String src = img->GetAttribute(u"src");
      if (src.empty() || src.compare(0, 4, u"data") == 0) continue;
      // A picture met again is the copy made for it before.
      if (auto it = copied.find(src); it != copied.end()) {
        rewritten.push_back({img, u"src", src});
        static_cast<THtmlNode*>(img)->THtmlNode::SetAttribute(u"src", prefix + it->second);
        continue;
      }
      TBytes bytes = OnGetImage(this, src, AsElement(img));
      if (bytes.empty() || !EnsureFolder(folder)) continue;
      String name = UniqueName(LocalName(src, int32_t(i)), used);
      if (WriteNewFile(folder + u"/" + name, std::string(bytes.begin(), bytes.end()))) {
        copied[src] = name;
        rewritten.push_back({img, u"src", src});
        static_cast<THtmlNode*>(img)->THtmlNode::SetAttribute(u"src", prefix + name);
      }
    }
  // The saved file refers to the copies; the document shown keeps its own references.
  auto restore = [&] {
    for (const auto& r : rewritten) static_cast<THtmlNode*>(r.Node)->THtmlNode::SetAttribute(r.Name, r.Value);
  };
  try {
    SavetoFile(FileName, AEncoding);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void THtDocument::EmbedAllImages() {
  for (THtNode* n = this; n; n = n->NextNode()) {
    auto* img = dynamic_cast<TImageElement*>(n);
    if (!img || !rtl::SameText(img->FTag, u"img") || !img->InlinePrefix.empty() || !img->HI ||
        !img->HI->Prepare())
      continue;
    TBytes bytes = GetImageBytes(img->HI);
    if (bytes.empty()) continue;
    // The real media type of the picture's bytes; the engine reads its data URLs whatever
    // the type says.
    img->InlinePrefix = u"data:" + ImageMediaType(img->HI->Format) + u";base64,";
    String b64;
    for (char16_t c : rtl::EncodeBase64(bytes))
      if (c != u'\r' && c != u'\n') b64 += c;
    String wrapped;
    for (size_t i = 0; i < b64.size(); i += 76) {
      if (i) wrapped += u"\r\n";
      wrapped.append(b64, i, 76);
    }
    img->THtmlNode::SetAttribute(u"src", img->InlinePrefix + wrapped);
  }
}

}  // namespace qv
