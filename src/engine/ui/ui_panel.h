#pragma once
// A UI panel: a group of widgets drawn together at a depth. Panels with a higher depth draw above
// lower ones; "start at" render-queue mode pins the panel's draw order to a fixed queue number.
#include "engine/behaviour.h"

namespace fw::engine {

class UIPanel : public Behaviour {
 public:
  enum class RenderQueue { Automatic, StartAt, Explicit };

  int depth = 0;
  RenderQueue renderQueue = RenderQueue::Automatic;
  int startingRenderQueue = 3000;
  float alpha = 1.f;
  bool clipping = false;
};

}  // namespace fw::engine
