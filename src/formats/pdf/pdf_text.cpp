// Text: the text-state operators, the show operators and how shown glyphs become the page
// output's text runs; Type 3 glyphs drawn by their procedures; and the reduced loop that turns
// the same runs into plain text in text-only mode.
#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "foundation/number_routines.h"
#include "markup/char_classes.h"
#include "markup/colour_values.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

// Distance in page pixels between the open run's end and the new glyphs' origin beyond which
// PlaceGlyphs no longer joins them.
constexpr float RunJoinDistance = 64;
constexpr float SameLine = 0.5f;
constexpr Char ZeroWidthSpace = 0x200B;
// Bounds a single TJ number and the running sum alike. The sum is formed in 64 bits and cut back,
// so the cast to int32_t cannot overflow.
constexpr int32_t MaxAdjustment = 1 << 24;

bool ZeroF(float x) { return std::fabs(x) <= 0.0001f; }
// The tolerance is relative for values above 1 and absolute below: 1000 and 1000.05 are the same
// (tolerance 0.1), 0.5 and 0.5002 are not (tolerance 0.0001).
bool SameF(float x, float y) {
  return std::fabs(x - y) <= std::max(0.0001f * std::max(std::fabs(x), std::fabs(y)), 0.0001f);
}
bool SameD(double x, double y) {
  return std::fabs(x - y) <= std::max(1e-12 * std::max(std::fabs(x), std::fabs(y)), 1e-12);
}

// A coarse test: from 0xC0 up everything counts as a letter except the multiplication and division
// signs and the ranges listed.
bool LetterOrDigit(Char c) {
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c < 0x2070) return false;  // general punctuation
  if (c >= 0x3000 && c < 0x3040) return false;  // CJK punctuation
  if (c >= 0xFE30 && c < 0xFE70) return false;
  if (c >= 0xFF00 && c < 0xFF10) return false;
  return true;
}

// A length in page pixels as a finite single.
float Px(double v) { return float(ClampToPage(v)); }

bool IsHyphen(Char c) { return c == u'-' || c == 0x00AD; }

// Moves the origin along the matrix's own x axis by Distance text units: with a11 = 2 and a12 = 0,
// a Distance of 5 adds 10 to a31. An identity flag has to go, since the matrix now translates.
void AdvanceTextMatrix(THtMatrixData& M, double Distance) {
  M.a31() = float(ClampToPage(double(M.a31()) + double(M.a11()) * Distance));
  M.a32() = float(ClampToPage(double(M.a32()) + double(M.a12()) * Distance));
  if (M.Flags == mfIdentity) M.Flags = mfTranslation;
}

// A string of a show operator decoded into the buffer, or a TJ number added to the adjustment
// after the last character.
void AddShowToken(const TPDFFont& F, TPDFLine& G, const TPDFToken& T) {
  if (T.Kind == pttString || T.Kind == pttHexString) {
    F.DecodeText(T.Data, G);
  } else if (T.Kind == pttNumber) {
    // The slot at CharCount belongs after the last character decoded so far, so slot 0 takes the
    // numbers that come before any string. Numbers in a row add up in one slot. Array brackets
    // match neither branch and are ignored.
    int32_t& A = G.Adjustments[size_t(G.CharCount)];
    A = int32_t(std::clamp<int64_t>(int64_t(A) + std::clamp<int64_t>(T.IntValue, -MaxAdjustment, MaxAdjustment),
                                    -MaxAdjustment, MaxAdjustment));
  }
}

// Refuses NaN, infinities and magnitudes above 1e30. Each caller has its own fallback: DoNextLine
// keeps the old line matrix, PlaceGlyphs shows nothing and ShowType3 goes back to the CTM it had.
bool Finite(const THtMatrixData& M) {
  for (float v : M.Data)
    if (!std::isfinite(v) || std::fabs(v) > 1.0e30f) return false;
  return true;
}

}  // namespace

// ---- text-state operators ----

void TPDFProcessor::DoBeginText(uint32_t) {
  // Only the two matrices start afresh; font, size, spacings and lead carry over from one text
  // object to the next.
  State->TextMatrix.Matrix = THtMatrixData::Identity();
  State->LineMatrix = THtMatrixData::Identity();
}

// When Numbers fails the old value stays, a rule the other numeric text operators share.
void TPDFProcessor::DoCharSpacing(uint32_t) {
  double v;
  if (Numbers(1, &v)) State->CharSpacing = v;
}

void TPDFProcessor::DoWordSpacing(uint32_t) {
  double v;
  if (Numbers(1, &v)) State->WordSpacing = v;
}

// The operand is a percentage and its sign is dropped: 80 gives 0.8 and -50 gives 0.5.
void TPDFProcessor::DoHorizScale(uint32_t) {
  double v;
  if (Numbers(1, &v)) State->HorizScale = std::fabs(v) / 100;
}

// TextLead is kept as the signed y movement to the next line, so a lead of 14 is stored as -14.
// DoTextMoveLead stores its y operand unchanged for the same reason.
void TPDFProcessor::DoTextLead(uint32_t) {
  double v;
  if (Numbers(1, &v)) State->TextLead = -v;
}

void TPDFProcessor::DoRenderMode(uint32_t) {
  if (OperandCount() < 1 || Tokenizer->Token(-1).Kind != pttNumber) return;
  // Values out of range collapse to -1 or 8, just outside the modes 0 to 7 that PDF defines.
  const int32_t Mode = int32_t(std::clamp<int64_t>(Tokenizer->Token(-1).IntValue, -1, 8));
  if (Mode != State->RenderMode) StyleChanged = true;
  State->RenderMode = Mode;
}

void TPDFProcessor::DoFont(uint32_t) {
  if (!Fonts || OperandCount() < 2) return;
  const TPDFToken& NameToken = Tokenizer->Token(-2);
  const TPDFToken& SizeToken = Tokenizer->Token(-1);
  if (SizeToken.Kind != pttNumber) return;
  const String N = NameToken.Text;
  // A font selected again under the same resource name skips the lookup; its size is still taken
  // below.
  if (N != LastFontName) {
    LastFontName = N;
    auto* Dict = dynamic_cast<TPDFDictionary*>(Fonts);
    auto* D = Dict ? dynamic_cast<TPDFDictionary*>(Dict->GetValue(N)) : nullptr;
    // A dictionary with the current font's object number needs no loading. Object number 0 marks a
    // direct dictionary, which has no number to compare or to look up in the cache and so is
    // always loaded.
    if (D && Document && (!State->Font || D->ObjectNumber == 0 || State->Font->ObjectNumber != D->ObjectNumber)) {
      TPDFFont* F = D->ObjectNumber > 0 ? CachedFont(*Document, D->ObjectNumber) : nullptr;
      // A cached font counts only when it was made from this very dictionary object.
      if (!F || F->FontDict != D) {
        try {
          F = LoadPDFFont(*Document, D);
        } catch (const rtl::EOutOfMemory&) {
          // Passed on ahead of the broader handler, so that lack of memory is not taken for an
          // unreadable font.
          throw;
        } catch (const rtl::Exception&) {
          // A font that cannot be read leaves the current one.
          F = State->Font;
        }
      }
      if (F != State->Font) StyleChanged = true;
      State->Font = F;
    }
  }
  const double Size = ClampToPage(SizeToken.Value);
  if (!SameD(Size, State->FontSize)) StyleChanged = true;
  State->FontSize = Size;
}

// The move starts from the line matrix, not from where the last string ended, and runs along that
// matrix's axes. With a scale of 2 at (100, 700), the operands 0 -14 lead to (100, 672).
void TPDFProcessor::DoTextMove(uint32_t) {
  double v[2];
  if (!Numbers(2, v)) return;
  THtMatrixData& L = State->LineMatrix;
  L.a31() = float(ClampToPage(L.a31() + v[0] * L.a11() + v[1] * L.a21()));
  L.a32() = float(ClampToPage(L.a32() + v[0] * L.a12() + v[1] * L.a22()));
  if (L.Flags == mfIdentity) L.Flags = mfTranslation;
  State->TextMatrix.Matrix = L;
}

void TPDFProcessor::DoTextMoveLead(uint32_t Code) {
  double v[2];
  // The operands are read here as well as in DoTextMove, so that with bad operands neither the
  // position nor the lead changes.
  if (!Numbers(2, v)) return;
  DoTextMove(Code);
  State->TextLead = v[1];
}

void TPDFProcessor::DoTextMatrix(uint32_t) {
  double v[6];
  if (!Numbers(6, v)) return;
  THtMatrixData M;
  M.Init(float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]));
  M.UpdateFlags();
  const THtMatrixData& Old = State->TextMatrix.Matrix;
  // The first four entries are scale and rotation, on which the run's font size and placement
  // depend. A matrix that only moves the text leaves the style alone, so the run can go on.
  for (int i = 0; i < 4; ++i)
    if (!SameF(Old.Data[i], M.Data[i])) StyleChanged = true;
  State->TextMatrix.Matrix = M;
  State->LineMatrix = M;
}

void TPDFProcessor::DoNextLine(uint32_t) {
  THtMatrixData Lead = THtMatrixData::Identity();
  Lead.Translate(0, float(ClampToPage(State->TextLead)));
  THtMatrixData L = State->LineMatrix;
  L.Multiply(Lead);
  // An overflowing product is dropped and the line matrix stays. The text matrix returns to the
  // line's start in either case.
  if (Finite(L)) State->LineMatrix = L;
  State->TextMatrix.Matrix = State->LineMatrix;
}

void TPDFProcessor::DoGlyphWidth(uint32_t) {
  double v[2];
  if (Numbers(2, v)) GlyphWidth = float(v[0]);
}

void TPDFProcessor::DoGlyphBox(uint32_t) {
  double v[6];
  if (Numbers(6, v)) GlyphWidth = float(double(State->TextMatrix.Matrix.a11()) * std::max(0.0, v[0]));
}

// ---- showing strings ----

void TPDFProcessor::ShowOperands(int32_t Skip) {
  TPDFLine& G = *Glyphs;
  // A pending show means that TakePendingShow has already decoded the start of this array. The
  // buffer is then kept and the remaining operands are appended to it.
  if (!FPendingShow) {
    G.Clear();
    G.Adjustments[0] = 0;
  }
  // Cleared before the font is tested, so that a show without a font cannot leave old glyphs to
  // the next one.
  FPendingShow = false;
  TPDFFont* F = State->Font;
  if (!F) return;
  const int32_t Count = OperandCount();
  for (int32_t i = std::max(Skip, 0); i < Count; ++i) {
    // Token(0) is the operator itself, so the operands lie at -Count to -1: with three of them, i
    // = 0 reads Token(-3).
    const TPDFToken& T = Tokenizer->Token(i - Count);
    AddShowToken(*F, G, T);
  }
  // A bitmap of the codes shown, highest bit first: code 10 sets 0x20 in byte 1. It grows as
  // needed, but a font whose set is empty is not tracked at all.
  if (!F->CIDSet.empty()) {
    for (int32_t i = 0; i < G.CodeCount; ++i) {
      const uint16_t Code = G.Codes[size_t(i)];
      const size_t Byte = Code / 8;
      if (F->CIDSet.size() <= Byte) F->CIDSet.resize(Byte + 1, 0);
      F->CIDSet[Byte] |= uint8_t(0x80 >> (Code % 8));
    }
  }
  if (F->FontType == pfType3) {
    if (!Display) {
      // Type 3 text still reads: its codes decode through its encoding or ToUnicode map.
      ShowPlainText();
      return;
    }
    // An invisible run lies over the drawn glyphs so that their text can be selected.
    const THtMatrixData Start = State->TextMatrix.Matrix;
    const int32_t Mode = State->RenderMode;
    const bool WasChanged = StyleChanged;
    // Mode 3 makes RunStyle write a transparent fill; the flag makes ShowText work out the style
    // again for it.
    State->RenderMode = 3;
    StyleChanged = true;
    ShowText();
    State->RenderMode = Mode;
    // The open run is now transparent, so for any mode but 3 the next text has to compute its
    // style anew. For mode 3 the earlier flag still holds.
    StyleChanged = WasChanged || Mode != 3;
    // ShowText has moved the pen past the string; ShowType3 must start from the same place and
    // moves it by the glyphs' own widths.
    State->TextMatrix.Matrix = Start;
    ShowType3();
    return;
  }
  if (!Display)
    ShowPlainText();
  else
    ShowText();
}

void TPDFProcessor::DoShow(uint32_t) { ShowOperands(0); }

// Called by TextLoop when the operand history grows past its limit. It decodes what is there into
// the glyph buffer before the history is cleared, so an array of any length reaches its show
// operator whole.
void TPDFProcessor::TakePendingShow() {
  TPDFTokenizer& Tk = *Tokenizer;
  const int32_t Count = Tk.TokenCount();
  TPDFFont* F = State->Font;
  if (!F || Count < 1) return;
  // The history: record j is Token(j - Count + 1).
  const bool Starts = Tk.Token(1 - Count).Kind == pttArrayStart;
  // A show can only begin here with an array start; later calls go on with the one already
  // pending.
  if (!FPendingShow && !Starts) return;
  // All tokens are checked before any is decoded. One that is neither string nor number ends the
  // pending show, and the operator that follows starts with an empty buffer.
  for (int32_t j = Starts ? 1 : 0; j < Count; ++j) {
    const TPDFTokenType K = Tk.Token(j - Count + 1).Kind;
    if (K != pttString && K != pttHexString && K != pttNumber) {
      FPendingShow = false;
      return;
    }
  }
  TPDFLine& G = *Glyphs;
  if (!FPendingShow) {
    G.Clear();
    G.Adjustments[0] = 0;
  }
  for (int32_t j = 0; j < Count; ++j) {
    const TPDFToken& T = Tk.Token(j - Count + 1);
    AddShowToken(*F, G, T);
  }
  FPendingShow = true;
}

void TPDFProcessor::DoNextLineShow(uint32_t Code) {
  DoNextLine(Code);
  ShowOperands(0);
}

void TPDFProcessor::DoSpacingShow(uint32_t Code) {
  const int32_t Count = OperandCount();
  // The operands are word spacing, character spacing and string. The spacings are set even when
  // the string is missing, but the line moves only when all three are there.
  if (Count >= 1) State->WordSpacing = ClampToPage(Tokenizer->Token(-Count).Value);
  if (Count >= 2) State->CharSpacing = ClampToPage(Tokenizer->Token(1 - Count).Value);
  if (Count < 3) return;
  DoNextLine(Code);
  ShowOperands(2);
}

// Covers the glyph widths alone, summed over codes and not characters; spacing and TJ numbers are
// added by the callers. Widths of 500 and 250 at size 12 give 750 * 0.001 * 12 = 9.
double TPDFProcessor::StringWidth(TPDFFont* AFont, const TPDFLine& Line, double Size) {
  if (!AFont) return 0;
  double Sum = 0;
  for (int32_t i = 0; i < Line.CodeCount; ++i) Sum += AFont->GetWidths(Line.Codes[size_t(i)]);
  // Type 3 widths are in glyph space, which the font matrix maps to text space.
  const double Unit = AFont->FontType == pfType3 ? double(AFont->FontMatrix.a11()) : 0.001;
  return ClampToPage(Sum * Unit * Size);
}

String TPDFProcessor::RunStyle(float H) {
  TPDFState& S = *State;
  const String Colour = S.RenderMode == 3 ? String(u"transparent") : ColorToHTML(S.FillColor);
  // H turns the font size into pixels: a scale of 1.5 at size 12 gives 18px. Transformed runs pass
  // 1, as their matrix does the scaling.
  String Style = u"font-size:" + FloatToShortStr(std::fabs(double(H) * S.FontSize), 2) + u"px;font-family:";
  Style += S.Font ? CSSFontFamilyString(S.Font->FontName) : String(u"\"\"");
  Style += u";fill:" + Colour;
  if (S.Font && S.Font->Style.Contains(hfsBold)) Style += u";font-weight:bold";
  if (S.Font && S.Font->Style.Contains(hfsItalic)) Style += u";font-style:italic";
  return Document ? Document->StyleIndexer.AddStyle(Style, String()) : Style;
}

// Where the glyph buffer goes: its matrix T (text matrix, CTM and horizontal scaling; flipped
// for runs that carry their matrix), whether it is Transformed, the scale H of untransformed
// runs, whether it may join the open run and the gap C after the run's end in text-space units.
// False when nothing is shown (a degenerate or overflowing matrix).
bool TPDFProcessor::PlaceGlyphs(THtMatrixData& T, bool& Transformed, float& h, bool& Joinable, float& c) {
  const TPDFState& S = *State;
  const TPDFOutput& O = *Output;
  T = S.CTM;
  T.Multiply(S.TextMatrix.Matrix);
  // A scale of 1 changes nothing, and one of 0 would collapse the baseline, so both leave the
  // matrix as it is.
  if (!SameD(S.HorizScale, 0) && !SameD(S.HorizScale, 1)) {
    THtMatrixData Z;
    Z.Init(float(S.HorizScale), 0, 0, 1, 0, 0);
    Z.UpdateFlags();
    T.Multiply(Z);
  }
  if (!Finite(T)) return false;
  // A run carries its matrix when it is rotated, mirrored or scaled unevenly. With a22 = -1, an
  // a11 of 1.05 still passes as even, while 1.2 differs by more than 0.1.
  Transformed = T.Flags == mfRotation || T.a11() < 0 || std::fabs(std::fabs(T.a11()) - std::fabs(T.a22())) > 0.1f;
  if (Transformed) {
    h = 1;
    THtMatrixData Flip;
    Flip.Init(1, 0, 0, -1, 0, 0);
    Flip.UpdateFlags();
    T.Multiply(Flip);
  } else {
    h = std::fabs(T.a11()) + std::fabs(T.a12());
  }
  Joinable = T.SameScaleRotate(&O.RunMatrix);
  c = 0;
  if (O.RunLength > 0 && Joinable) {
    const float dx = T.a31() - O.RunEndX, dy = T.a32() - O.RunEndY;
    // The divisions below need a baseline direction; without one nothing is shown.
    if (ZeroF(T.a11()) && ZeroF(T.a12())) return false;
    if (std::sqrt(dx * dx + dy * dy) > RunJoinDistance) {
      Joinable = false;
    } else if (ZeroF(T.a12())) {
      Joinable = std::fabs(dy) <= SameLine;
      // Back from pixels to text units: 6 pixels at a11 = 1.5 are a gap of 4. A negative gap means
      // that the glyphs start before the run's end.
      c = dx / T.a11();
    } else if (ZeroF(T.a11())) {
      Joinable = std::fabs(dx) <= SameLine;
      c = dy / T.a12();
    } else {
      // On a slanted baseline the distance worked out from x and from y must agree, else the point
      // lies off the line.
      Joinable = std::fabs(dx / T.a11() - dy / T.a12()) <= SameLine;
      c = dx / T.a11();
    }
  }
  return true;
}

// Places the glyph buffer, then either extends the open run or flushes it and starts another, adds
// the characters with their extra spacing and moves both the run's end and the text matrix. The
// order matters: FlushText must see the old run's fields before they are replaced.
void TPDFProcessor::ShowText() {
  TPDFOutput& O = *Output;
  TPDFState& S = *State;
  TPDFLine& G = *Glyphs;
  TPDFFont* F = S.Font;
  THtMatrixData T;
  bool Transformed, Joinable;
  float h, c;
  if (!PlaceGlyphs(T, Transformed, h, Joinable, c)) return;
  String K;
  if (StyleChanged || O.RunTransformed != Transformed) {
    K = RunStyle(h);
    // The flag only says that something may have changed. Comparing the classes lets a font that
    // was switched and switched back go on in the same run.
    StyleChanged = K != O.RunClass;
  }
  double tx = 0;
  const double k = S.FontSize / 1000;
  const bool Words = F && (F->ConversionMethod == ptmEncoding || F->ConversionMethod == ptmUnicode);
  if (Joinable && StyleChanged && G.CharCount == 1 && G.Chars[0] == u' ' && O.RunLength > 0 && F && O.RunFont &&
      F->SpaceWidth == O.RunFont->SpaceWidth && F->SpaceWidth != 0) {
    // A lone blank in another style joins the open run in the run's style.
    O.RunOffsets[O.RunLength - 1] = Px(double(O.RunOffsets[O.RunLength - 1]) + double(c) * h);
    // The blank's advance is its spacing plus its width: width 250 at size 12 with word spacing 1
    // gives 1 + 3 = 4. StyleChanged stays set, so the next glyphs are still checked against the
    // run's class.
    double s = S.WordSpacing + S.CharSpacing - G.Adjustments[1] * k;
    O.AddRunChar(u' ', Px(s * h));
    s += F->SpaceWidth * k;
    tx = s;
    O.RunEndX = float(ClampToPage(tx * T.a11() + T.a31()));
    O.RunEndY = float(ClampToPage(tx * T.a12() + T.a32()));
    AdvanceTextMatrix(S.TextMatrix.Matrix, tx * S.HorizScale);
    return;
  }
  // A step back is allowed only while it stays within the run: with an advance of 10, a gap of -3
  // is absorbed and one of -12 starts a new run.
  if (Joinable && F && F->WidthCount() > 0 && O.RunLength > 0 && !ZeroF(c) && !StyleChanged && O.RunAdvance > -c) {
    // The gap becomes extra space after the run's last character.
    O.RunOffsets[O.RunLength - 1] = Px(double(O.RunOffsets[O.RunLength - 1]) + double(c) * h);
    O.RunAdvance += c;
    // From a sixth of the font size (2 pixels at 12) the gap counts as a word boundary. The
    // character marks it in the text and, with no offset of its own, moves nothing.
    if (Words && c * h >= O.RunFontSize / 6) O.AddRunChar(ZeroWidthSpace, 0);
    c = 0;
  }
  if (!(Joinable && !StyleChanged && O.RunLength > 0 && ZeroF(c))) {
    if (Words && O.RunLength > 0 && c * h >= O.RunFontSize / 6 && LetterOrDigit(O.RunChars[size_t(O.RunLength - 1)]))
      O.AddRunChar(ZeroWidthSpace, 0);
    O.FlushText();
    O.RunShift = 0;
    O.RunFontSize = Px(std::fabs(S.FontSize * (std::fabs(T.a21()) + std::fabs(T.a22()))));
    O.RunAdvance = 0;
    O.RunMatrix = T;
    O.RunTransformed = Transformed;
    O.CullText = O.ClipDepth > 0 && O.ClipIsRect;
    if (O.CullText) O.CullRect = O.ClipRect;
  }
  // Set only after the flush above, which still writes the old run.
  if (StyleChanged) {
    O.RunClass = K;
    O.RunFont = F;
  }
  // A number ahead of the first character moves the whole string: in a continued run it changes
  // the offset after the previous character, in a new run the run's shift. Positive numbers move
  // back: 200 at size 12 is -2.4 units.
  const int32_t m = O.RunLength;
  if (m > 0)
    O.RunOffsets[m - 1] -= Px(G.Adjustments[0] * k * h);
  else
    O.RunShift -= Px(G.Adjustments[0] * k);
  tx -= G.Adjustments[0] * k;
  // With one code per character the pen is known at every character, so that a run split at
  // its length bound goes on where the characters stand.
  const bool PerCode = F && G.CharCount == G.CodeCount;
  const double Unit = F && F->FontType == pfType3 ? double(F->FontMatrix.a11()) * S.FontSize : k;
  for (int32_t i = 1; i <= G.CharCount; ++i) {
    Char C = G.Chars[size_t(i - 1)];
    // The replacement precedes the spacing test, so a tab gets no word spacing. A soft hyphen is
    // turned into a plain one because it would normally not be displayed.
    if (C == u'\t') C = 0x2005;
    if (C == 0x00AD) C = u'-';
    const double w = C == u' ' ? S.WordSpacing : 0;
    if (PerCode && O.RunLength >= TPDFOutput::MaxRunLength) {
      O.RunEndX = float(ClampToPage(tx * T.a11() + T.a31()));
      O.RunEndY = float(ClampToPage(tx * T.a12() + T.a32()));
    }
    // The offset holds only the space beyond the glyph's own width, whereas tx also counts the
    // width.
    O.AddRunChar(C, Px((w - G.Adjustments[size_t(i)] * k + S.CharSpacing) * h));
    tx += w - G.Adjustments[size_t(i)] * k + S.CharSpacing;
    if (PerCode) tx += F->GetWidths(G.Codes[size_t(i - 1)]) * Unit;
  }
  // When one code yields several characters, such as a ligature read as two letters, widths cannot
  // be matched to characters and are added as one sum.
  if (!PerCode) tx += StringWidth(F, G, S.FontSize);
  tx = ClampToPage(tx);
  O.RunAdvance = float(ClampToPage(O.RunAdvance + tx));
  O.RunEndX = float(ClampToPage(tx * T.a11() + T.a31()));
  O.RunEndY = float(ClampToPage(tx * T.a12() + T.a32()));
  // T already contains the horizontal scale but the text matrix does not, so the factor is applied
  // here.
  AdvanceTextMatrix(S.TextMatrix.Matrix, tx * S.HorizScale);
}

// ---- Type 3 glyphs ----

void TPDFProcessor::ShowType3() {
  TPDFFont* F = State->Font;
  if (!F || !F->EncodingMap || !F->CharProcs || !Display) return;
  // Glyph procedures can show Type 3 text themselves. Depth bounds the nesting, and the counter
  // shared through Output bounds the total number of procedures run.
  if (Depth >= MaxDepth) return;
  TPDFDictionary* GlyphResources = dynamic_cast<TPDFDictionary*>(F->FontDict->GetValue(u"Resources"));
  if (!GlyphResources) GlyphResources = Resources;
  const TPDFLine& G = *Glyphs;
  // The codes are copied: a glyph procedure may show text of its own.
  const std::vector<uint16_t> Codes(G.Codes.begin(), G.Codes.begin() + G.CodeCount);
  for (const uint16_t Code : Codes) {
    const THtCMapRec* R = F->EncodingMap->Find(Code);
    if (!R || R->Name.empty()) continue;
    auto* Proc = dynamic_cast<TPDFStreamObject*>(F->CharProcs->GetValue(R->Name));
    if (!Proc) continue;
    if (Output->GlyphProcedures >= TPDFOutput::MaxGlyphProcedures) return;
    ++Output->GlyphProcedures;
    const TBytes& Data = Proc->GetData();
    TPDFProcessor Nested(Data, Page, GlyphResources, Output);
    Nested.Depth = Depth + 1;
    // The CTM is changed inside a save and restore pair, and the reference to it is taken only
    // after the save, since saving may put another object in State.
    DoSave(0);
    THtMatrixData& CTM = State->CTM;
    const THtMatrixData Before = CTM;
    CTM.Translate(0, -State->TextMatrix.Matrix.a22());
    CTM.Multiply(State->TextMatrix.Matrix);
    THtMatrixData Size;
    Size.Init(float(State->FontSize), 0, 0, float(State->FontSize), 0, 0);
    Size.UpdateFlags();
    CTM.Multiply(Size);
    CTM.Multiply(F->FontMatrix);
    if (!Finite(CTM)) CTM = Before;
    Nested.State->Assign(*State);
    Nested.Run(CTM);
    DoRestore(0);
    // GlyphWidth was set by the procedure's own width operator: 500 with a font matrix scale of
    // 0.001 at size 12 moves the pen by 6.
    const double w = double(Nested.GlyphWidth) * F->FontMatrix.a11() * State->FontSize;
    THtMatrixData& TM = State->TextMatrix.Matrix;
    TM.a31() = float(ClampToPage(TM.a31() + w));
    if (TM.Flags == mfIdentity) TM.Flags = mfTranslation;
  }
}

// ---- text-only mode ----

void TPDFProcessor::FlushPlainText() {
  TPDFOutput& O = *Output;
  if (O.RunLength <= 0) return;
  // PlainTail holds the last two characters written, the latest in [1]. "exam-" at a line end
  // followed by "ple" thus becomes "example". If the tail is no hyphen, the line break that was
  // held back is written instead.
  if (O.PendingJoin && IsHyphen(O.PlainTail[1])) {
    // A word hyphenated at a line end is joined.
    O.TextLayer.DeletefromEnd(1);
    O.PlainTail[1] = O.PlainTail[0];
    O.PlainTail[0] = 0;
  } else if (O.PendingJoin) {
    O.AddPlainChar(u'\r');
  } else if (O.SpaceBefore && O.PlainTail[1] != 0 && O.PlainTail[1] != u'\r') {
    O.AddPlainChar(u' ');
  }
  O.PendingJoin = false;
  const int32_t n = std::min(O.RunLength, TPDFOutput::MaxRunLength);
  const float Gap = O.RunFontSize / 6;
  for (int32_t i = 0; i < n; ++i) {
    O.AddPlainChar(O.RunChars[size_t(i)]);
    // Space wider than a sixth of the font size, in either direction, reads as a blank. The offset
    // after the last character is left out, as SpaceBefore decides what goes between runs.
    if (i + 1 < n && std::fabs(O.RunOffsets[i]) > Gap) O.AddPlainChar(u' ');
  }
  O.RunLength = 0;
  O.SpaceBefore = true;
}

void TPDFProcessor::PlainLineBreak() {
  FlushPlainText();
  TPDFOutput& O = *Output;
  // A flush that wrote text clears the flag, so it is still set only when nothing has followed the
  // hyphen, and the join goes on waiting.
  if (O.PendingJoin) return;
  const Char Before = O.PlainTail[0];
  // Only a hyphen after a letter is held back: "1990-" keeps both its hyphen and its line break.
  if (IsHyphen(O.PlainTail[1]) && LetterOrDigit(Before) && !(Before >= u'0' && Before <= u'9')) {
    // Joined with the next line's text when that comes.
    O.PendingJoin = true;
    return;
  }
  // No break is written at the very start of the text or straight after another one.
  if (O.PlainTail[1] != 0 && O.PlainTail[1] != u'\r') O.AddPlainChar(u'\r');
  O.SpaceBefore = false;
}

void TPDFProcessor::PlainLineTest() {
  const TPDFOutput& O = *Output;
  const THtMatrixData& M = State->TextMatrix.Matrix;
  const double S = std::fabs(M.a11()) + std::fabs(M.a12());
  // A change of more than 1 in y starts a line, and so does a jump to the right of more than a
  // quarter of the font size plus the character spacing: 3 units at size 12 and scale 1 without
  // spacing.
  if (std::fabs(M.a32() - O.RunEndY) > 1 || M.a31() - State->FontSize * S / 4 - State->CharSpacing * S > O.RunEndX)
    PlainLineBreak();
}

void TPDFProcessor::PlainSave() {
  if (StateStack->Count() >= MaxSavedStates) {
    DoSave(0);
    return;
  }
  // Copies only the fields listed; the others start at their defaults in the new state. At the
  // limit of saved states DoSave takes over.
  auto Next = std::make_unique<TPDFState>(Document);
  Next->Font = State->Font;
  Next->FontSize = State->FontSize;
  Next->CharSpacing = State->CharSpacing;
  Next->WordSpacing = State->WordSpacing;
  Next->TextMatrix.Matrix = State->TextMatrix.Matrix;
  Next->CTM = State->CTM;
  State->GroupDepth = Output ? Output->ClipDepth : 0;
  StateStack->Push(std::move(State));
  State = std::move(Next);
}

void TPDFProcessor::ShowPlainText() {
  TPDFOutput& O = *Output;
  TPDFState& S = *State;
  TPDFLine& G = *Glyphs;
  TPDFFont* F = S.Font;
  THtMatrixData T;
  bool Transformed, Joinable;
  float h, c;
  if (!PlaceGlyphs(T, Transformed, h, Joinable, c)) return;
  // Colour and render mode do not matter to plain text, so only another font counts as a change.
  StyleChanged = F != O.RunFont;
  if (Joinable && F && F->WidthCount() > 0 && O.RunLength > 0 && !ZeroF(c) && !StyleChanged && O.RunAdvance > -c) {
    O.RunOffsets[O.RunLength - 1] = Px(double(O.RunOffsets[O.RunLength - 1]) + double(c) * h);
    O.RunAdvance += c;
    c = 0;
  }
  if (!Joinable || O.RunLength == 0 || !ZeroF(c)) {
    const bool WasOpen = O.RunLength > 0;
    const float Size = O.RunFontSize;
    FlushPlainText();
    // Glyphs that cannot continue the open run are a word of their own.
    O.SpaceBefore = (WasOpen && !Joinable) || std::fabs(c * h) >= Size / 6;
    O.RunShift = 0;
    O.RunFontSize = Px(std::fabs(S.FontSize * (std::fabs(T.a21()) + std::fabs(T.a22()))));
    O.RunAdvance = 0;
    O.RunMatrix = T;
  }
  if (StyleChanged) O.RunFont = F;
  const double k = S.FontSize / 1000;
  const int32_t m = O.RunLength;
  if (m > 0)
    O.RunOffsets[m - 1] -= Px(G.Adjustments[0] * k * h);
  else
    O.RunShift -= Px(G.Adjustments[0] * k);
  double tx = -G.Adjustments[0] * k;
  for (int32_t i = 1; i <= G.CharCount; ++i) {
    const Char C = G.Chars[size_t(i - 1)];
    const double w = C == u' ' ? S.WordSpacing : 0;
    if (O.RunLength >= TPDFOutput::MaxRunLength) {
      // A full run is written and the rest goes on as the same word.
      const float Size = O.RunFontSize;
      FlushPlainText();
      O.SpaceBefore = false;
      O.RunFontSize = Size;
    }
    O.RunChars.resize(std::max(O.RunChars.size(), size_t(O.RunLength) + 1));
    O.RunChars[size_t(O.RunLength)] = C;
    O.RunOffsets[O.RunLength] = Px((w - G.Adjustments[size_t(i)] * k + S.CharSpacing) * h);
    ++O.RunLength;
    tx += w - G.Adjustments[size_t(i)] * k + S.CharSpacing;
  }
  tx = ClampToPage(tx + StringWidth(F, G, S.FontSize));
  O.RunAdvance = float(ClampToPage(O.RunAdvance + tx));
  O.RunEndX = float(ClampToPage(tx * T.a11() + T.a31()));
  O.RunEndY = float(ClampToPage(tx * T.a12() + T.a32()));
  AdvanceTextMatrix(S.TextMatrix.Matrix, tx * S.HorizScale);
}

void TPDFProcessor::TextLoop() {
  static const uint32_t Tj = PDFCommandCode(u"Tj"), TJ = PDFCommandCode(u"TJ"), Quote = PDFCommandCode(u"'"),
                        DQuote = PDFCommandCode(u"\""), TStar = PDFCommandCode(u"T*"), Td = PDFCommandCode(u"Td"),
                        TD = PDFCommandCode(u"TD"), Tm = PDFCommandCode(u"Tm"), TL = PDFCommandCode(u"TL"),
                        Tc = PDFCommandCode(u"Tc"), Tw = PDFCommandCode(u"Tw"), Tf = PDFCommandCode(u"Tf"),
                        Q = PDFCommandCode(u"Q"), q = PDFCommandCode(u"q"), BI = PDFCommandCode(u"BI"),
                        BT = PDFCommandCode(u"BT"), Do = PDFCommandCode(u"Do");
  if (!Output) return;
  TPDFTokenizer& Tk = *Tokenizer;
  Tk.ClearHistory();
  while (Tk.NextToken()) {
    const TPDFToken& T = Tk.Current();
    if (T.Kind != pttCommand) {
      // Operands gather until an operator comes. When there are too many, the start of a show
      // array is rescued into the glyph buffer before the history is dropped.
      if (Tk.TokenCount() > MaxOperands) {
        TakePendingShow();
        Tk.ClearHistory();
      }
      continue;
    }
    const uint32_t Code = T.Code;
    if (Code == Tj || Code == TJ) {
      DoShow(Code);
    } else if (Code == Quote) {
      PlainLineBreak();
      DoNextLineShow(Code);
    } else if (Code == DQuote) {
      if (OperandCount() >= 3) PlainLineBreak();
      DoSpacingShow(Code);
    } else if (Code == TStar) {
      FlushPlainText();
      // With no lead the pen stays on its line, so the run is only ended and not followed by a
      // break.
      if (!SameD(State->TextLead, 0)) PlainLineBreak();
      DoNextLine(Code);
    } else if (Code == Td || Code == TD || Code == Tm) {
      if (Code == Td)
        DoTextMove(Code);
      else if (Code == TD)
        DoTextMoveLead(Code);
      else
        DoTextMatrix(Code);
      // Tested after the move, because the new text matrix is compared with the end of the run
      // shown before it.
      PlainLineTest();
    } else if (Code == BT) {
      DoBeginText(Code);
    } else if (Code == TL) {
      DoTextLead(Code);
    } else if (Code == Tc) {
      DoCharSpacing(Code);
    } else if (Code == Tw) {
      DoWordSpacing(Code);
    } else if (Code == Tf) {
      DoFont(Code);
    } else if (Code == Q) {
      DoRestore(Code);
    } else if (Code == q) {
      PlainSave();
    } else if (Code == BI) {
      DoInlineImage(Code);
    } else if (Code == Do) {
      // The text of a form XObject is the page's text where the form is drawn.
      DoXObject(Code);
    }
    // Glyphs taken early belong to the very next operator; if that was not a show, they are
    // dropped.
    FPendingShow = false;
    Tk.ClearHistory();
  }
  FlushPlainText();
}

namespace {

// One line in visual order to logical order: every character gets an embedding level (right-to-left
// letters odd, left-to-right letters and digits even, above the line's base level), blanks and
// punctuation the level of the characters on both sides when these read the same way, else the
// base level; then every maximal stretch at or above each level, from the highest down to 1, is
// reversed.
void LineToLogicalOrder(Char* Line, size_t n) {
  // 0 neutral, 1 left-to-right letter, 2 right-to-left letter, 3 digit.
  std::vector<uint8_t> Kind(n);
  int32_t Left = 0, Right = 0;
  for (size_t i = 0; i < n; ++i) {
    const THtTextRunBidi B = GetCharBidi(Line[i]);
    Kind[i] = B == bdRTL ? 2 : B == bdLTR ? 1 : B == bdWeakLRT ? 3 : 0;
    if (B == bdRTL) ++Right;
    else if (B == bdLTR) ++Left;
  }
  // A line without right-to-left letters is already in logical order.
  if (Right == 0) return;
  // The majority of letters sets the line's direction; a tie counts as left-to-right.
  const uint8_t Base = Right > Left ? 1 : 0;
  std::vector<uint8_t> Level(n, Base);
  // Letters: right-to-left at 1, left-to-right at 2 in a right-to-left line and 0 otherwise;
  // digits read left to right within the letters before them.
  bool AfterRTL = Base == 1;
  for (size_t i = 0; i < n; ++i) {
    if (Kind[i] == 2) Level[i] = 1, AfterRTL = true;
    else if (Kind[i] == 1) Level[i] = Base == 1 ? 2 : 0, AfterRTL = false;
    else if (Kind[i] == 3) Level[i] = AfterRTL ? 2 : Base;
  }
  // Blanks and punctuation between characters of one level take it.
  for (size_t i = 0; i < n;) {
    if (Kind[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && Kind[j] == 0) ++j;
    if (i > 0 && j < n && (Level[i - 1] & 1) == (Level[j] & 1))
      for (size_t k = i; k < j; ++k) Level[k] = std::min(Level[i - 1], Level[j]);
    i = j;
  }
  const uint8_t Highest = *std::max_element(Level.begin(), Level.end());
  // With capitals as right-to-left letters, the visual line "12 CBA" has levels 2 2 1 1 1 1. Level
  // 2 reverses the digits to "21 CBA", then level 1 reverses the whole line to "ABC 12".
  for (uint8_t L = Highest; L >= 1; --L)
    for (size_t i = 0; i < n;) {
      if (Level[i] < L) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && Level[j] >= L) ++j;
      std::reverse(Line + i, Line + j);
      // The levels are turned along with the characters, so that the next lower pass still finds
      // each character's own level.
      std::reverse(Level.begin() + std::ptrdiff_t(i), Level.begin() + std::ptrdiff_t(j));
      i = j;
    }
}

}  // namespace

// Expects text in visual order and reorders each line in place. Line ends keep their positions and
// the length does not change; the empty stretch between a CR and an LF passes through untouched.
String PlainTextInReadingOrder(StringView Text) {
  String Out(Text);
  for (size_t i = 0; i < Out.size();) {
    size_t j = i;
    while (j < Out.size() && Out[j] != u'\r' && Out[j] != u'\n') ++j;
    LineToLogicalOrder(Out.data() + i, j - i);
    i = j + 1;
  }
  return Out;
}

}  // namespace qv
