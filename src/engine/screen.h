#pragma once
// The visible area of the window in layout units. The design area is 540 x 960; a wider window
// shows more width on both sides, a narrower one more height. Headless it is the design area.
namespace fw::engine {

class Screen {
 public:
  static float width() { return Size().w; }
  static float height() { return Size().h; }
  // Set by the window (each frame, from its camera) and by tests.
  static void SetSize(float w, float h) { Size() = {w, h}; }

 private:
  struct WH {
    float w = 540, h = 960;
  };
  static WH& Size() {
    static WH s;
    return s;
  }
};

}  // namespace fw::engine
