#pragma once
// The faces the labels are drawn with, one per script, found through fontconfig: DejaVu Sans for
// Latin text, Noto Sans CJK KR for Korean, Noto Sans CJK JP for Japanese and Chinese characters,
// Loma for Thai (with their bold faces). A text is split into runs of one script; spaces, digits
// and punctuation belong to the run they stand in. Sizes are in pixels; at the layout scale one
// pixel is one layout unit, so the library also measures layouts.
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/ui/ui_text_layout.h"

struct _TTF_Font;
struct SDL_Surface;

namespace fw::engine::render {

enum class Script { Latin, Korean, Japanese, Thai };

struct ScriptRun {
  Script script;
  std::string text;
};

class FontLibrary : public UITextMeasurer {
 public:
  static FontLibrary& Get();
  ~FontLibrary() override;

  // Whether text can be drawn: SDL_ttf started and a face for Latin text was found.
  bool available() const;
  // The face file used for a script (empty when none was found).
  std::string FaceFile(Script script, bool bold) const;
  // The face at a pixel size, or nullptr.
  _TTF_Font* Font(Script script, int pixelSize, bool bold) const;
  // Whether `bold` needs the face's synthetic bold (there is no bold face file).
  bool SynthesizesBold(Script script) const;

  static Script ScriptOf(char32_t c, Script current);
  static std::vector<ScriptRun> SplitScripts(std::string_view utf8);

  // Width in pixels of one line.
  float MeasurePixels(std::string_view utf8, int pixelSize, bool bold, bool italic) const;
  // Distance from a line's top to its baseline, from the Latin face.
  int Ascent(int pixelSize) const;
  int RunAscent(Script script, int pixelSize, bool bold) const;
  // A new white picture of one run (the caller frees it), or nullptr for blank text.
  SDL_Surface* Render(const ScriptRun& run, int pixelSize, bool bold, bool italic, bool underline, bool strike) const;

  float Width(std::string_view utf8, int size, bool bold, bool italic) const override;
  float LineHeight(int size) const override;

  // Opens the faces a text at a size needs, so its first drawing does not wait for them.
  void Prepare(const std::string& text, int size);
  // Closes every open face (the face files stay known).
  void CloseFonts();

 private:
  struct Face {
    std::string file;
    int index = 0;
  };
  void Discover() const;
  void ApplyStyle(_TTF_Font* f, Script s, bool bold, bool italic, bool underline, bool strike) const;

  mutable bool discovered_ = false;
  mutable Face faces_[4][2];
  mutable std::map<std::tuple<int, int, bool>, _TTF_Font*> fonts_;
  mutable std::unordered_map<std::string, float> widths_;
};

}  // namespace fw::engine::render
