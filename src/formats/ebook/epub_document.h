// An EPUB e-book (a zip package) as one flowing document: the book's style sheets, then the body
// of every chapter of its reading order inside one "part docbody" block. Pictures become data
// URLs (or lazily loaded names that GetImage answers); fonts of @font-face rules are embedded as
// WOFF data URLs. Text extraction reads the chapters' plain text.
//
// A book is foreign content: chapters pass through the untrusted-markup filter, style sheets are
// written re-serialised (so no "</style" in them ends the style block), and every address a book
// holds resolves to an entry inside the package (package_paths.h).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "office/converters.h"
#include "office/oo_document.h"

namespace qv {

class TEPUBDocument : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TEPUBDocument)
 public:
  // The body is never let grow beyond this many characters (512 MiB of UTF-16): the chapters
  // after it are left out, with a note. Tests lower it.
  static int64_t MaxBodyChars;

  void LoadDocument() override;
  // Pictures are the book's own bytes: no image converter is needed.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  String AsText(const THtTextCallback& Callback) override;
  bool CanExtractText() const override { return true; }
  bool FixedLayout() const override { return false; }
  // The bytes of the entry RootFolder + Name, else of the package entry Name itself; empty when
  // the package has neither.
  TBytes GetImage(const String& Name) override;

  // The book's metadata: the title, and every creator followed by one blank.
  String FTitle;
  String FAuthor;
  // The folder of the package document, with its trailing "/" ("OEBPS/"); empty at the root.
  String FRootFolder;

  // The note written in place of the chapters that the size bound leaves out.
  static const char16_t* const STruncated;

 private:
  // One chapter of the reading order: its package entry.
  struct TChapter {
    String Name;
    int32_t Item;  // the manifest position, for repeated items
  };

  void IndexEntries();
  // The zip entry of a package name, compared without letter case; -1 when absent.
  int32_t FindEntry(const String& Name) const;
  // The entry's text decoded as UTF-8; empty when absent.
  String ReadEntryText(const String& Name);
  TBytes ReadEntryBytes(const String& Name);
  void ReadMetadata(THtXMLNode* Metadata);
  // The chapter's body markup, pictures resolved, made safe to show.
  // HasBody is false for a chapter without a body element, which adds nothing.
  String ChapterHTML(const String& Name, const String& Text, bool& HasBody);
  void ExtractChapterText(const String& Name);
  // The sheet re-serialised, its @font-face sources embedded when fonts are embedded.
  String EmbedFonts(const String& CSS, const String& SheetFolder);
  // True while the body may still grow by Count characters.
  bool BodyHasRoom(int64_t Count) const;

  std::unordered_map<String, int32_t> FLowerEntries;
  std::unique_ptr<THtXMLNode> FPackage;
  THtXMLNode* FSpine = nullptr;
  THtXMLNode* FManifest = nullptr;
  std::unordered_map<String, int32_t> FManifestIndex;
  std::vector<TChapter> FChapters;
  // Style sheet entries of the manifest, in order.
  std::vector<String> FStyleSheets;
  bool FTruncated = false;
  // The text extracted so far ends with a line break.
  bool FEndsWithBreak = false;
};

class TEPUBConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override { return &TEPUBDocument::ClassRef; }
};

}  // namespace qv
