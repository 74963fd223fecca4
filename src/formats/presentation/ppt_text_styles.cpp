// Text styles of binary presentations: the text master style records of the document and of
// each main master as tables of declarations per text type and indent level, the derived text
// types that inherit from the basic ones, and the completion of every shape's runs from its
// master shape and the tables before the slide is drawn.
#include <algorithm>
#include <unordered_set>

#include "formats/presentation/ppt_document.h"

namespace qv {

namespace {

void EnsureLevels(TPowerPointStyleTable& Table, uint32_t Type, size_t Levels) {
  if (Table.size() <= Type) Table.resize(size_t(Type) + 1);
  if (Table[Type].size() < Levels) Table[Type].resize(Levels);
}

// The chain of a slide's masters, each once, the slide itself last: a master's tables refine
// the document's defaults that a slide carries, so they are asked first.
std::vector<TPowerPointSlide*> StyleChain(TPowerPointSlide* Slide) {
  std::vector<TPowerPointSlide*> chain;
  std::unordered_set<TPowerPointSlide*> seen{Slide};
  for (TPowerPointSlide* m = Slide->Master(); m && seen.insert(m).second; m = m->Master()) chain.push_back(m);
  chain.push_back(Slide);
  return chain;
}

// The indent level of the paragraph run that holds a position.
int32_t LevelAt(const TOfficeTextRuns& Paragraphs, int32_t Position) {
  for (const TOfficeTextRun& r : Paragraphs)
    if (Position >= r.Start && Position < r.Start + std::max(r.Count, 1)) return r.IndentLevel;
  return 0;
}

void MergeCharacterStyle(TOfficeTextRun& Run, const TPowerPointStyleEntry& Entry) {
  Run.Style.AddMissing(Entry.Style);
  if (Run.Color == 0) Run.Color = Entry.Color;
}

// A paragraph run takes the declarations it lacks and, unless its own properties or a level
// asked before turn the bullet on or off, the level's state with its character; a bullet turned
// on without a character of its own takes the level's character.
void InheritParagraph(TOfficeTextRun& Run, const TPowerPointStyleEntry& Entry) {
  Run.Style.AddMissing(Entry.Style);
  if (Run.HasBullet == -1 && Entry.HasBullet != -1) {
    Run.HasBullet = Entry.HasBullet;
    if (Entry.HasBullet == 0) Run.Bullet.clear();
    if (Entry.HasBullet == 1 && Run.Bullet.empty()) Run.Bullet = Entry.Text.empty() ? String(u"li") : Entry.Text;
  } else if (Run.HasBullet == 1 && Run.Bullet == u"li" && !Entry.Text.empty()) {
    Run.Bullet = Entry.Text;
  }
}

void MergeRun(TOfficeTextRun& Run, const TOfficeTextRun& From) {
  Run.Style.AddMissing(From.Style);
  if (Run.Color == 0) Run.Color = From.Color;
}

}  // namespace

void CopyTextStyles(const TPowerPointStyleTable& Source, TPowerPointStyleTable& Target) { Target = Source; }

void InheritTextType(const TPowerPointStyleTable& Source, TPowerPointStyleTable& Target, uint32_t FromType,
                     uint32_t ToType) {
  if (Source.size() <= FromType) return;
  const auto& from = Source[FromType];
  EnsureLevels(Target, ToType, from.size());
  auto& to = Target[ToType];
  for (size_t i = 0; i < from.size(); ++i) {
    to[i].Style.AddMissing(from[i].Style);
    if (to[i].Color == 0) to[i].Color = from[i].Color;
    if (to[i].Text.empty()) to[i].Text = from[i].Text;
    if (to[i].FontIndex == 0) to[i].FontIndex = from[i].FontIndex;
    if (to[i].HasBullet == -1) to[i].HasBullet = from[i].HasBullet;
  }
}

void InheritDerivedTypes(TPowerPointStyleTable& Table) {
  const TPowerPointStyleTable source = Table;
  InheritTextType(source, Table, Tx_TYPE_BODY, Tx_TYPE_CENTERBODY);
  InheritTextType(source, Table, Tx_TYPE_TITLE, Tx_TYPE_CENTERTITLE);
  InheritTextType(source, Table, Tx_TYPE_BODY, Tx_TYPE_HALFBODY);
  InheritTextType(source, Table, Tx_TYPE_BODY, Tx_TYPE_QUARTERBODY);
}

const TPowerPointStyleEntry* StyleEntry(const TPowerPointStyleTable& Table, uint32_t TextType, int32_t Level) {
  if (TextType >= Table.size() || Level < 0 || size_t(Level) >= Table[TextType].size()) return nullptr;
  return &Table[TextType][size_t(Level)];
}

void TPowerPointDocument::ReadTextMasterStyle(int64_t EndPos, uint32_t Instance) {
  rtl::TStream& s = *FDocumentStream;
  if (s.Position() + 2 > EndPos) return;
  uint8_t b[2] = {};
  s.Read(b, 2);
  // Levels beyond the five the format knows are not read.
  const uint32_t n = std::min<uint32_t>(uint32_t(b[0] | b[1] << 8), 5);
  // Text types are small numbers; larger instances carry no style of a known type.
  if (Instance > 8) return;
  EnsureLevels(FParagraphStyles, Instance, n);
  EnsureLevels(FCharacterStyles, Instance, n);
  // The document answers the bullet's font.
  TOfficeArtShape reader(this, false);
  for (uint32_t L = 0; L < n && s.Position() < EndPos; ++L) {
    if (Instance >= 5) s.Seek(2, soCurrent);
    TCSSStyleSet pf, cf;
    String bullet;
    int8_t hasBullet = -1;
    reader.ReadParagraphException(s, bullet, pf, &hasBullet);
    TPowerPointStyleEntry& p = FParagraphStyles[Instance][L];
    p.Style.AddSet(pf);
    // A level's text is its bullet character, kept apart from whether the level turns
    // bullets on or off. A deeper level that does not say follows the level above it, and
    // takes its character when it names none.
    if (L > 0) {
      const TPowerPointStyleEntry& above = FParagraphStyles[Instance][L - 1];
      if (hasBullet == -1) hasBullet = above.HasBullet;
      if (bullet.empty() || BulletIsListItem(bullet)) bullet = above.Text;
    }
    if (hasBullet != -1) p.HasBullet = hasBullet;
    if (!bullet.empty() && !BulletIsListItem(bullet)) p.Text = bullet;
    uint32_t color = 0;
    int32_t font = -1;
    reader.ReadCharacterException(s, color, font, cf);
    TPowerPointStyleEntry& e = FCharacterStyles[Instance][L];
    e.Style.AddSet(cf);
    if (color != 0) e.Color = color;
    if (font != -1) e.FontIndex = font;
  }
  s.Seek(EndPos, soBeginning);
}

void TPowerPointDocument::ReadDefaultCharacterStyle(int64_t EndPos) {
  rtl::TStream& s = *FDocumentStream;
  FDefaultCharacterStyle.Clear();
  TOfficeArtShape reader(nullptr, false);
  uint32_t color = 0;
  int32_t font = -1;
  if (s.Position() + 4 <= EndPos) reader.ReadCharacterException(s, color, font, FDefaultCharacterStyle);
  s.Seek(EndPos, soBeginning);
}

void TPowerPointDocument::ResolveShapeStyles(TPowerPointSlide* Slide) {
  const std::vector<TPowerPointSlide*> chain = StyleChain(Slide);
  for (int32_t i = 0; i < Slide->FShapes.Count(); ++i) {
    TOfficeArtShape* shape = Slide->FShapes.GetItem(i);
    if (!shape || shape->FText.empty()) continue;
    const uint32_t t = shape->FTextType;
    const int32_t length = int32_t(shape->FText.size());
    TOfficeArtShape* master = nullptr;
    if (Slide->Master() && shape->Property(0x0301))
      master = Slide->Master()->FShapes.ShapebyId(int32_t(ShapeMasterId(shape)));
    if (master == shape) master = nullptr;
    shape->FMasterShape = master;
    if (master) {
      for (TOfficeTextRun& r : shape->FParagraphRuns) r.Style.AddMissing(master->FParagraphStyle);
      for (TOfficeTextRun& r : shape->FCharacterRuns) r.Style.AddMissing(master->FCharacterStyle);
      if (shape->FParagraphRuns.empty() && !master->FParagraphRuns.empty()) {
        const TOfficeTextRun& first = master->FParagraphRuns.front();
        shape->AddParagraphRun(1, length, first.Style, first.Bullet, 0);
        shape->FParagraphRuns.back().HasBullet = first.HasBullet;
      }
    }
    // Paragraphs.
    if (!shape->FParagraphRuns.empty()) {
      for (TPowerPointSlide* s : chain)
        for (TOfficeTextRun& r : shape->FParagraphRuns)
          if (const TPowerPointStyleEntry* e = StyleEntry(s->FParagraphStyles, t, r.IndentLevel))
            InheritParagraph(r, *e);
    } else {
      TOfficeTextRun run;
      for (TPowerPointSlide* s : chain)
        if (const TPowerPointStyleEntry* e = StyleEntry(s->FParagraphStyles, t, 0)) InheritParagraph(run, *e);
      shape->FParagraphStyle.Assign(run.Style);
      shape->AddParagraphRun(1, length, run.Style, run.Bullet, 0);
    }
    // Characters.
    if (!shape->FCharacterRuns.empty()) {
      for (TPowerPointSlide* s : chain)
        for (TOfficeTextRun& r : shape->FCharacterRuns)
          if (const TPowerPointStyleEntry* e =
                  StyleEntry(s->FCharacterStyles, t, LevelAt(shape->FParagraphRuns, r.Start)))
            MergeCharacterStyle(r, *e);
    } else {
      shape->AddCharacterRun(1, length, TCSSStyleSet(), 0, -1);
      TOfficeTextRun& run = shape->FCharacterRuns.back();
      if (master && !master->FCharacterRuns.empty()) MergeRun(run, master->FCharacterRuns.front());
      for (TPowerPointSlide* s : chain)
        if (const TPowerPointStyleEntry* e = StyleEntry(s->FCharacterStyles, t, 0)) MergeCharacterStyle(run, *e);
      shape->FCharacterStyle.Assign(run.Style);
    }
  }
}

}  // namespace qv
