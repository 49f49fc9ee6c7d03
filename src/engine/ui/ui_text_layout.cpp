/*
 * Turns marked-up text into positioned pieces ready for drawing. UILayoutText parses the text into
 * runs, and Lay cuts these into atoms and breaks them into lines; shrinking repeats that pass at
 * smaller sizes until the text fits. Lines that are kept are then aligned and joined into pieces
 * of one style. Atoms refer to their run by index, so the runs have to stay unchanged throughout.
 * Widths come from a measurer passed in by the caller, and a rough estimate stands ready when none
 * has been set.
 */
#include "engine/ui/ui_text_layout.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"

namespace fw::engine {

// --- UTF-8 ---

char32_t UIDecodeUtf8(std::string_view s, size_t& i) {
  // The caller must ensure that i is inside the string. Each path moves i forward by at least one
  // byte, which is what ends the loops built on this function.
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length. For C3 A9 that is two bytes: 3 shifted left
  // by six bits, plus 0x29, gives 0xE9. A stray continuation byte gives 0 and is rejected.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b >> 6) != 2) {
      // Only the first byte is skipped, so a valid character right after a broken sequence is
      // still read: C3 followed by 'a' gives the replacement character and then 'a'.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(len);
  return cp;
}

size_t UIUtf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    // A byte that cannot be decoded counts as one character, as it is shown as one replacement
    // character.
    UIDecodeUtf8(s, i);
    ++n;
  }
  return n;
}

// --- the stand-in measurer ---

namespace {

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
}

class RoughMeasurer : public UITextMeasurer {
 public:
  float Width(std::string_view utf8, int size, bool bold, bool) const override {
    float w = 0;
    for (size_t i = 0; i < utf8.size();) {
      const char32_t c = UIDecodeUtf8(utf8, i);
      // Two narrow letters at size 20 measure 22 units, or 23.1 in bold.
      w += (IsWide(c) ? 1.0f : 0.55f) * static_cast<float>(size);
    }
    return bold ? w * 1.05f : w;
  }
  float LineHeight(int size) const override { return std::ceil(static_cast<float>(size) * 1.2f); }
};

const RoughMeasurer g_rough;
const UITextMeasurer* g_measurer = nullptr;

}  // namespace

const UITextMeasurer& UIGetTextMeasurer() { return g_measurer ? *g_measurer : g_rough; }
// The pointer is kept without ownership, so the measurer must live as long as it is set; null
// brings back the rough one.
void UISetTextMeasurer(const UITextMeasurer* measurer) { g_measurer = measurer; }

// --- layout ---

namespace {

// Characters after which, and before which, a line may break without a space.
bool BreaksAnywhere(char32_t c) {
  // Hangul syllables and the compatibility letters from 0x3130 to 0x318F are left out, so Korean
  // words wrap at spaces as Latin ones do.
  return (c >= 0x2E80 && c <= 0x9FFF && !(c >= 0x3130 && c <= 0x318F)) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x0E00 && c <= 0x0E7F);
}

// Thai marks written above or below the previous letter: they belong to its cluster.
bool IsThaiMark(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }

enum class Kind { Word, Space, Newline };

struct Atom {
  std::string text;
  int run;
  Kind kind;
  bool glued;  // no line break allowed before it
};

std::vector<Atom> Atomize(const std::vector<UIMarkupRun>& runs) {
  std::vector<Atom> atoms;
  bool lastWasWord = false;     // the previous atom is a word
  bool lastBreakable = false;   // ... that allows a break after it
  for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
    const std::string& t = runs[static_cast<size_t>(r)].text;
    for (size_t i = 0; i < t.size();) {
      const size_t start = i;
      const char32_t c = UIDecodeUtf8(t, i);
      const std::string ch = t.substr(start, i - start);
      if (c == '\n') {
        atoms.push_back({ch, r, Kind::Newline, false});
        lastWasWord = false;
      } else if (c == ' ' || c == '\t') {
        // Spaces in a row within one run share an atom, and a tab becomes one space. A space in
        // another run gets its own atom, since an atom has a single style.
        if (!atoms.empty() && atoms.back().kind == Kind::Space && atoms.back().run == r) atoms.back().text += ' ';
        else atoms.push_back({" ", r, Kind::Space, false});
        lastWasWord = false;
      } else if (IsThaiMark(c) && lastWasWord) {
        atoms.back().text += ch;  // joins its letter, in whichever run the letter is
      } else if (BreaksAnywhere(c)) {
        atoms.push_back({ch, r, Kind::Word, false});
        lastWasWord = true;
        lastBreakable = true;
      } else {
        // When "foo" ends one run and "bar" starts the next, "bar" becomes an atom of its own but
        // is glued, so a change of style inside a word does not allow a line break there.
        const bool glued = lastWasWord && !lastBreakable;
        if (glued && atoms.back().run == r) {
          atoms.back().text += ch;
        } else {
          atoms.push_back({ch, r, Kind::Word, glued});
        }
        lastWasWord = true;
        lastBreakable = false;
      }
    }
  }
  return atoms;
}

struct Line {
  std::vector<Atom> atoms;
  float width = 0;
};

using MeasureFn = float (*)(const void* ctx, const Atom& a);

// Splits a word atom into letters (a Thai letter keeps its marks).
std::vector<Atom> Letters(const Atom& a) {
  std::vector<Atom> out;
  for (size_t i = 0; i < a.text.size();) {
    const size_t start = i;
    UIDecodeUtf8(a.text, i);
    size_t j = i;
    // Looks one character ahead and takes it only if it is a mark, so a letter is not separated
    // from the marks above or below it.
    while (j < a.text.size()) {
      size_t k = j;
      if (!IsThaiMark(UIDecodeUtf8(a.text, k))) break;
      j = k;
    }
    i = j;
    out.push_back({a.text.substr(start, i - start), a.run, Kind::Word, true});
  }
  return out;
}

// The width of atoms printed as one line: neighbouring atoms of one run are measured together,
// as they are drawn, since a run printed in one go can be wider than its letters one by one (Thai,
// kerning).
float PrintedWidth(const std::vector<Atom>& atoms, const void* ctx, MeasureFn measure) {
  float width = 0;
  for (size_t k = 0; k < atoms.size();) {
    Atom joined{atoms[k].text, atoms[k].run, Kind::Word, false};
    for (++k; k < atoms.size() && atoms[k].run == joined.run; ++k) joined.text += atoms[k].text;
    width += measure(ctx, joined);
  }
  return width;
}

// Breaks the atoms into lines no wider than maxWidth (without wrap: explicit breaks only).
std::vector<Line> BreakLines(std::vector<Atom> atoms, float maxWidth, bool wrap, const void* ctx, MeasureFn measure) {
  // Starting with one line means that empty text still has a line and its height; likewise a
  // newline at the end leaves an empty last line.
  std::vector<Line> lines(1);
  auto hasWord = [](const Line& l) {
    return std::any_of(l.atoms.begin(), l.atoms.end(), [](const Atom& x) { return x.kind == Kind::Word; });
  };
  auto dropTrailingSpaces = [&](Line& l) {
    while (!l.atoms.empty() && l.atoms.back().kind == Kind::Space) l.atoms.pop_back();
    // A line's width is set only here, after the trailing spaces are gone, so they do not shift
    // centred or right-aligned text.
    l.width = PrintedWidth(l.atoms, ctx, measure);
  };
  // The line's width with atoms [from, to) appended.
  auto widthWith = [&](const Line& l, const std::vector<Atom>& more, size_t from, size_t to) {
    std::vector<Atom> all = l.atoms;
    all.insert(all.end(), more.begin() + static_cast<std::ptrdiff_t>(from),
               more.begin() + static_cast<std::ptrdiff_t>(to));
    return PrintedWidth(all, ctx, measure);
  };
  size_t i = 0;
  while (i < atoms.size()) {
    const Atom& a = atoms[i];
    Line& line = lines.back();
    if (a.kind == Kind::Newline) {
      // Adding a line can move the others in memory, so the reference taken above must not be used
      // afterwards; the next round fetches it again.
      lines.emplace_back();
      ++i;
      continue;
    }
    if (a.kind == Kind::Space) {
      // Spaces do not cause a wrap themselves. They stay on the line and are dropped if a break
      // follows, so a wrapped line does not begin with them.
      line.atoms.push_back(a);
      ++i;
      continue;
    }
    // A word and the words glued to it form one unbreakable segment.
    size_t j = i + 1;
    while (j < atoms.size() && atoms[j].kind == Kind::Word && atoms[j].glued) ++j;
    const float joined = wrap ? widthWith(line, atoms, i, j) : 0;
    // The index stays put, so the segment is tried again on the new line. That line has no word
    // yet, so this branch cannot be taken twice for one segment.
    if (wrap && joined > maxWidth && hasWord(line)) {
      dropTrailingSpaces(line);
      lines.emplace_back();
      continue;  // the same segment on the new line
    }
    if (wrap && joined > maxWidth) {
      // Too wide even for a line of its own: as many letters as fit on each line (at least one).
      std::vector<Atom> letters;
      for (size_t k = i; k < j; ++k) {
        auto ls = Letters(atoms[k]);
        letters.insert(letters.end(), ls.begin(), ls.end());
      }
      for (size_t k = 0; k < letters.size(); ++k) {
        Line& cur = lines.back();
        // Requiring a word on the line first guarantees progress: even with a maxWidth of zero,
        // each line takes one letter.
        if (hasWord(cur) && widthWith(cur, letters, k, k + 1) > maxWidth) {
          dropTrailingSpaces(cur);
          lines.emplace_back();
        }
        lines.back().atoms.push_back(letters[k]);
      }
      // The last line of letters stays open, so following text continues on it if it fits.
      i = j;
      continue;
    }
    for (size_t k = i; k < j; ++k) line.atoms.push_back(atoms[k]);
    i = j;
  }
  // Sets the width of lines that were ended by a newline or by the end of the text, which no wrap
  // has measured.
  for (Line& l : lines) dropTrailingSpaces(l);
  return lines;
}

struct Attempt {
  std::vector<Line> lines;
  float lineHeight = 0;
  float maxLineWidth = 0;
};

struct MeasureContext {
  const std::vector<UIMarkupRun>& runs;
  const UITextParams& p;
  int size;
  const UITextMeasurer& m;
};

float MeasureAtom(const void* ctx, const Atom& a) {
  // The context must be a MeasureContext. Bold and italic apply if either the whole text or the
  // run asks for them.
  const auto& c = *static_cast<const MeasureContext*>(ctx);
  const UIMarkupRun& r = c.runs[static_cast<size_t>(a.run)];
  return c.m.Width(a.text, c.size, c.p.bold || r.bold, c.p.italic || r.italic);
}

Attempt Lay(const std::vector<UIMarkupRun>& runs, const UITextParams& p, int size, const UITextMeasurer& m,
            bool wrap) {
  const MeasureContext ctx{runs, p, size, m};
  std::vector<Atom> atoms = Atomize(runs);
  Attempt at;
  at.lines = BreakLines(std::move(atoms), p.width, wrap, &ctx, &MeasureAtom);
  at.lineHeight = m.LineHeight(size);
  for (const Line& l : at.lines) at.maxLineWidth = std::max(at.maxLineWidth, l.width);
  return at;
}

float TextHeight(size_t lines, float lineHeight, float spacingY) {
  if (lines == 0) return 0;
  // Spacing goes between lines, not after the last: three lines of 24 with a spacing of 2 take 76.
  return static_cast<float>(lines) * lineHeight + static_cast<float>(lines - 1) * spacingY;
}

}  // namespace

UITextLayout UILayoutText(std::string_view text, const UITextParams& p, const UITextMeasurer& m) {
  const std::vector<UIMarkupRun> runs = ParseMarkup(text, p.encoding);
  const bool resizeWidth = p.overflow == UIOverflow::ResizeFreely;
  // Without wrapping, explicit newlines still start new lines.
  const bool wrap = p.multiLine && !resizeWidth;
  int size = std::max(1, p.fontSize);
  Attempt at = Lay(runs, p, size, m, wrap);

  auto tooBig = [&](const Attempt& a) {
    // A maxLineCount of zero or less means no limit. The 0.01 in the tests below keeps rounding
    // alone from shrinking the text.
    if (p.maxLineCount > 0 && static_cast<int>(a.lines.size()) > p.maxLineCount) return true;
    if (a.maxLineWidth > p.width + 0.01f) return true;
    return TextHeight(a.lines.size(), a.lineHeight, p.spacingY) > p.height + 0.01f;
  };
  // Each smaller size is laid out from scratch, because the line breaks change with it. At size 1
  // the search ends even if the text is still too big, and the cut below removes what is left
  // over.
  if (p.overflow == UIOverflow::ShrinkContent) {
    while (size > 1 && tooBig(at)) at = Lay(runs, p, --size, m, wrap);
  }
  if (p.overflow == UIOverflow::ClampContent || p.overflow == UIOverflow::ShrinkContent) {
    // Lines that do not fit into the box (or past the line limit) are not shown.
    size_t keep = at.lines.size();
    if (p.maxLineCount > 0) keep = std::min(keep, static_cast<size_t>(p.maxLineCount));
    while (keep > 1 && TextHeight(keep, at.lineHeight, p.spacingY) > p.height + 0.01f) --keep;
    // At least one line is kept when only the height is short, so a box lower than one line still
    // shows the first.
    at.lines.resize(keep);
  } else if (p.maxLineCount > 0 && static_cast<int>(at.lines.size()) > p.maxLineCount) {
    at.lines.resize(static_cast<size_t>(p.maxLineCount));
  }

  UITextLayout out;
  out.fontSize = size;
  out.lineHeight = at.lineHeight;
  out.textHeight = TextHeight(at.lines.size(), at.lineHeight, p.spacingY);
  out.width = p.width;
  out.height = p.height;
  if (resizeWidth) {
    out.width = 0;
    // Measured again from the kept lines, because maxLineWidth may still include lines that the
    // limit removed.
    for (const Line& l : at.lines) out.width = std::max(out.width, l.width);
    out.width = std::ceil(out.width);
  }
  if (resizeWidth || p.overflow == UIOverflow::ResizeHeight) out.height = std::ceil(out.textHeight);

  // A verticalAlign of 0 puts the text at the top and 1 at the bottom; 0.5 with a box of 100 and
  // text of 60 starts it at 20. Text taller than the box gives a negative start unless the value
  // is 0.
  const float top = (out.height - out.textHeight) * p.verticalAlign;
  for (size_t li = 0; li < at.lines.size(); ++li) {
    // Pieces: neighbouring atoms of one run, measured together.
    std::vector<UITextPiece> pieces;
    for (const Atom& a : at.lines[li].atoms) {
      // Style decides here, not the run's index, so neighbouring runs that look the same become
      // one piece.
      if (!pieces.empty() && pieces.back().style.SameStyle(runs[static_cast<size_t>(a.run)])) {
        pieces.back().text += a.text;
      } else {
        UITextPiece piece;
        piece.style = runs[static_cast<size_t>(a.run)];
        piece.style.text.clear();
        piece.text = a.text;
        piece.line = static_cast<int>(li);
        pieces.push_back(std::move(piece));
      }
    }
    float x = 0;
    for (UITextPiece& piece : pieces) {
      // The joined text is measured as a whole, because that is how it is drawn; the sum of these
      // widths also places the line.
      piece.width = m.Width(piece.text, size, p.bold || piece.style.bold, p.italic || piece.style.italic);
      piece.x = x;
      x += piece.width;
    }
    const float lineWidth = x;
    float shift = 0;
    // A line of 60 in a width of 100 moves right by 20 when centred and by 40 when right-aligned.
    if (p.alignment == UIAlignment::Center) shift = (out.width - lineWidth) * 0.5f;
    else if (p.alignment == UIAlignment::Right) shift = out.width - lineWidth;
    const float y = top + static_cast<float>(li) * (at.lineHeight + p.spacingY);
    for (UITextPiece& piece : pieces) {
      piece.x += shift;
      piece.y = y;
      out.pieces.push_back(std::move(piece));
    }
    out.lineWidths.push_back(lineWidth);
  }
  return out;
}

namespace {

bool IsLayoutControl(char32_t c) {
  // Newlines and tabs are among the controls, and so are the marks that change text direction.
  // Surrogates and values above 0x10FFFF are listed because the decoder checks only the bit
  // patterns of the bytes and can return them.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || (c >= 0xD800 && c <= 0xDFFF) ||
         c > 0x10FFFF;
}

}  // namespace

std::string UIPlainText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = UIDecodeUtf8(utf8, i);
    // Controls are replaced, not removed, so the number of characters stays the same and the place
    // of each remains visible.
    fw::AppendUtf8(out, IsLayoutControl(c) ? char32_t{0xFFFD} : c);
  }
  return out;
}

}  // namespace fw::engine
