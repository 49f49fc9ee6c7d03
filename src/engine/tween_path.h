#pragma once
// A path through points, walked by progress in [0, 1]: straight segments or a Catmull-Rom spline
// through every point. Progress follows the length along the path, so an object on it moves at an
// even speed and an easing curve shapes the whole path, not each segment. Spline lengths are
// measured on `resolution` samples per segment; straight segments are measured exactly.
#include <cstddef>
#include <vector>

#include "engine/math_types.h"

namespace fw::engine {

enum class PathType { Linear, CatmullRom };

class TweenPath {
 public:
  static constexpr int kDefaultResolution = 10;

  TweenPath() = default;
  // `nodes` are the points the path passes through, the first one being where it starts.
  TweenPath(std::vector<Vec3> nodes, PathType type, int resolution = kDefaultResolution);

  // The point at this progress. 0 and 1 give the first and last node exactly; progress outside
  // [0, 1] (overshooting easing curves) continues past the ends along the end segments.
  Vec3 At(float progress) const;
  // The progress at which the path passes node i (0 for the first, 1 for the last).
  float ProgressAtNode(size_t i) const;
  float length() const { return cumulative_.empty() ? 0.f : cumulative_.back(); }
  const std::vector<Vec3>& nodes() const { return nodes_; }
  PathType type() const { return type_; }

 private:
  size_t segmentCount() const { return nodes_.size() < 2 ? 0 : nodes_.size() - 1; }
  // The point at parameter u of segment seg (u in [0, 1] stays on it; outside continues it).
  Vec3 SegmentPoint(size_t seg, float u) const;
  // The spline's neighbour of node i, mirrored past the ends so the curve leaves and reaches them
  // heading along the end segments.
  Vec3 Control(long i) const;

  std::vector<Vec3> nodes_;
  PathType type_ = PathType::Linear;
  int samplesPerSegment_ = 1;
  // Length from the start at each sample; samplesPerSegment_ samples per segment, plus the start.
  std::vector<float> cumulative_;
};

}  // namespace fw::engine
