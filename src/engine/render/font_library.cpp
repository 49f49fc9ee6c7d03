/*
 * Finds a font file for each script and weight, opens it at the sizes asked for, and measures and
 * draws text with it. SplitScripts cuts text into runs; for each run Font supplies the open face
 * and ApplyStyle sets its style before SDL_ttf sizes or renders it. Discovery happens on the first
 * query, and open fonts and measured widths are cached in mutable members, so even const calls
 * change state. Faces returned by Font belong to the library and are closed by CloseFonts.
 */
#include "engine/render/font_library.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>

#include "base/log.h"
#include "engine/render/sdl_libraries.h"

namespace fw::engine::render {

namespace {

int Index(Script s) { return static_cast<int>(s); }

// Rows follow the order of Script and columns are regular, then bold; Index and the lookups in
// faces_ rely on both.
const char* kPatterns[4][2] = {
    {"DejaVu Sans:lang=en", "DejaVu Sans:lang=en:weight=bold"},
    {"Noto Sans CJK KR:lang=ko", "Noto Sans CJK KR:lang=ko:weight=bold"},
    {"Noto Sans CJK JP:lang=ja", "Noto Sans CJK JP:lang=ja:weight=bold"},
    {"Loma:lang=th", "Loma:lang=th:weight=bold"},
};

// The script names HarfBuzz shapes a face's text with.
const char* kShapingScripts[4] = {"Latn", "Hang", nullptr, "Thai"};

// Neutral characters are ASCII other than letters, U+2000 to U+206F, and U+FFFD; they name no
// script themselves and stay in the run around them.
bool Neutral(char32_t c) {
  return c < 0x80 ? !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                  : (c >= 0x2000 && c <= 0x206F) || c == 0xFFFD;
}

}  // namespace

FontLibrary& FontLibrary::Get() {
  static FontLibrary lib;
  return lib;
}

FontLibrary::~FontLibrary() { CloseFonts(); }

void FontLibrary::CloseFonts() {
  // Once SDL_ttf has shut down, its fonts can no longer be closed, so the pointers are then just
  // dropped.
  if (TTF_WasInit())
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  fonts_.clear();
  widths_.clear();
}

void FontLibrary::Discover() const {
  if (discovered_) return;
  // Set before the work, so a failed start of fontconfig is logged once and not tried again.
  discovered_ = true;
  if (!FcInit()) {
    Log::Error("fonts: fontconfig cannot start");
    return;
  }
  // fontconfig keeps its configuration until told to let it go; leak checkers count it otherwise.
  std::atexit([] { FcFini(); });
  for (int s = 0; s < 4; ++s)
    for (int b = 0; b < 2; ++b) {
      FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(kPatterns[s][b]));
      if (!pat) continue;
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult res = FcResultNoMatch;
      FcPattern* match = FcFontMatch(nullptr, pat, &res);
      FcChar8* file = nullptr;
      int index = 0;
      if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file string belongs to match, so it is copied into the Face before the pattern is
        // destroyed.
        faces_[s][b] = {reinterpret_cast<const char*>(file), index};
      }
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(pat);
    }
  for (int s = 0; s < 4; ++s)
    if (faces_[s][0].file.empty()) Log::Error(std::string("fonts: no face found for ") + kPatterns[s][0]);
}

bool FontLibrary::available() const {
  Discover();
  return EnsureFonts() && !faces_[0][0].file.empty();
}

std::string FontLibrary::FaceFile(Script script, bool bold) const {
  Discover();
  return faces_[Index(script)][bold ? 1 : 0].file;
}

bool FontLibrary::SynthesizesBold(Script script) const {
  Discover();
  const Face& r = faces_[Index(script)][0];
  const Face& b = faces_[Index(script)][1];
  // fontconfig answers with the closest font it has, so a bold query may return the regular face;
  // an equal file and index reveal that.
  return b.file.empty() || (b.file == r.file && b.index == r.index);
}

_TTF_Font* FontLibrary::Font(Script script, int pixelSize, bool bold) const {
  if (!available()) return nullptr;
  pixelSize = std::max(1, std::min(pixelSize, 1000));
  const bool boldFace = bold && !SynthesizesBold(script);
  // Synthetic bold uses the key of the regular face, so both share one open font and its style
  // must be set before each use.
  const auto key = std::make_tuple(Index(script), pixelSize, boldFace);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const Face* face = &faces_[Index(script)][boldFace ? 1 : 0];
  if (face->file.empty()) face = &faces_[0][0];  // no face for the script: Latin shows what it can
  TTF_Font* f = TTF_OpenFontIndex(face->file.c_str(), pixelSize, face->index);
  if (!f) {
    Log::Error("fonts: cannot open " + face->file + ": " + TTF_GetError());
    // The failure is cached too, so the same face and size is neither opened nor logged again
    // until CloseFonts.
    fonts_[key] = nullptr;
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  if (const char* shaping = kShapingScripts[Index(script)]) TTF_SetFontScriptName(f, shaping);
  fonts_[key] = f;
  return f;
}

Script FontLibrary::ScriptOf(char32_t c, Script current) {
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
      (c >= 0xAC00 && c <= 0xD7FF))
    return Script::Korean;
  // CJK punctuation up to U+303F stays in a Korean run: U+3002 after Hangul is Korean, after Latin
  // it is Japanese.
  if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF))
    return current == Script::Korean && c <= 0x303F ? Script::Korean : Script::Japanese;
  if (c >= 0x0E00 && c <= 0x0E7F) return Script::Thai;
  if (Neutral(c)) return current;
  return Script::Latin;
}

std::vector<ScriptRun> FontLibrary::SplitScripts(std::string_view utf8) {
  std::vector<ScriptRun> runs;
  // Neutral characters at the start take the script of the first letter after them.
  Script current = Script::Latin;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = UIDecodeUtf8(utf8, i);
    if (!Neutral(c)) {
      current = ScriptOf(c, Script::Latin);
      break;
    }
  }
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = UIDecodeUtf8(utf8, i);
    const Script s = ScriptOf(c, current);
    if (runs.empty() || runs.back().script != s) runs.push_back({s, {}});
    // The original bytes are copied rather than re-encoded, so the runs joined together give back
    // the input exactly.
    runs.back().text.append(utf8.substr(start, i - start));
    current = s;
  }
  return runs;
}

void FontLibrary::ApplyStyle(_TTF_Font* f, Script s, bool bold, bool italic, bool underline, bool strike) const {
  int style = TTF_STYLE_NORMAL;
  if (bold && SynthesizesBold(s)) style |= TTF_STYLE_BOLD;
  if (italic) style |= TTF_STYLE_ITALIC;
  if (underline) style |= TTF_STYLE_UNDERLINE;
  if (strike) style |= TTF_STYLE_STRIKETHROUGH;
  if (TTF_GetFontStyle(f) != style) TTF_SetFontStyle(f, style);
}

float FontLibrary::MeasurePixels(std::string_view utf8, int pixelSize, bool bold, bool italic) const {
  if (utf8.empty()) return 0;
  std::string key;
  key.reserve(utf8.size() + 16);
  // The size ends at the bold flag, so keys cannot collide: "Hi" at size 14 in bold becomes
  // 14b-Hi.
  key.append(std::to_string(pixelSize)).push_back(bold ? 'b' : '-');
  key.push_back(italic ? 'i' : '-');
  key.append(utf8);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  float w = 0;
  for (const ScriptRun& run : SplitScripts(utf8)) {
    TTF_Font* f = Font(run.script, pixelSize, bold);
    if (!f) {  // no face: a rough width, so layouts still come out
      // At size 20, three characters count as 0.55 * 20 * 3 = 33 pixels.
      w += 0.55f * static_cast<float>(pixelSize) * static_cast<float>(UIUtf8Length(run.text));
      continue;
    }
    ApplyStyle(f, run.script, bold, italic, false, false);
    int rw = 0, rh = 0;
    if (TTF_SizeUTF8(f, run.text.c_str(), &rw, &rh) == 0) w += static_cast<float>(rw);
  }
  // A simple bound on memory: the whole cache goes, and it refills as texts are measured again.
  if (widths_.size() > 50'000) widths_.clear();
  widths_.emplace(std::move(key), w);
  return w;
}

int FontLibrary::Ascent(int pixelSize) const {
  TTF_Font* f = Font(Script::Latin, pixelSize, false);
  return f ? TTF_FontAscent(f) : pixelSize;
}

int FontLibrary::RunAscent(Script script, int pixelSize, bool bold) const {
  TTF_Font* f = Font(script, pixelSize, bold);
  return f ? TTF_FontAscent(f) : pixelSize;
}

float FontLibrary::Width(std::string_view utf8, int size, bool bold, bool italic) const {
  return MeasurePixels(utf8, size, bold, italic);
}

float FontLibrary::LineHeight(int size) const {
  TTF_Font* f = Font(Script::Latin, size, false);
  return f ? static_cast<float>(TTF_FontHeight(f)) : std::ceil(static_cast<float>(size) * 1.2f);
}

SDL_Surface* FontLibrary::Render(const ScriptRun& run, int pixelSize, bool bold, bool italic, bool underline,
                                 bool strike) const {
  // A run of spaces and tabs, or an empty one, gives nullptr without a log entry; its width still
  // comes from MeasurePixels.
  if (run.text.find_first_not_of(" \t") == std::string::npos) return nullptr;
  TTF_Font* f = Font(run.script, pixelSize, bold);
  if (!f) return nullptr;
  ApplyStyle(f, run.script, bold, italic, underline, strike);
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, run.text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) Log::Warning(std::string("fonts: cannot draw text: ") + TTF_GetError());
  return s;
}

void FontLibrary::Prepare(const std::string& text, int size) {
  for (const ScriptRun& run : SplitScripts(StripMarkup(text))) {
    // Only the regular weight is opened; measuring then fills the width cache for each run.
    Font(run.script, size, false);
    MeasurePixels(run.text, size, false, false);
  }
}

}  // namespace fw::engine::render
