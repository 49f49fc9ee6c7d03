/*
 * Turns progress into a point at even speed by measuring the path once. The constructor stores the
 * running length at each sample in cumulative_; At finds the wanted length in that table, converts
 * the place found back to a segment and a parameter, and lets SegmentPoint compute the point.
 * Entry k * samplesPerSegment_ of the table belongs to node k, the link both lookups depend on.
 */
#include "engine/tween_path.h"

#include <algorithm>

namespace fw::engine {

// Three nodes at resolution 10 give 2 segments and 21 entries. With fewer than two nodes the table
// is a single 0, so the length is 0.
TweenPath::TweenPath(std::vector<Vec3> nodes, PathType type, int resolution)
    : nodes_(std::move(nodes)), type_(type) {
  // Straight segments need no samples between their ends: their length is exact.
  samplesPerSegment_ = type_ == PathType::CatmullRom ? std::max(1, resolution) : 1;
  const size_t segs = segmentCount();
  cumulative_.assign(1, 0.f);
  if (segs == 0) return;
  cumulative_.reserve(segs * static_cast<size_t>(samplesPerSegment_) + 1);
  // Summed in double so that many short steps on a long path do not lose length to rounding.
  double sum = 0;
  for (size_t s = 0; s < segs; ++s) {
    Vec3 prev = nodes_[s];
    for (int k = 1; k <= samplesPerSegment_; ++k) {
      const Vec3 p = SegmentPoint(s, static_cast<float>(k) / static_cast<float>(samplesPerSegment_));
      sum += (p - prev).Length();
      cumulative_.push_back(static_cast<float>(sum));
      prev = p;
    }
  }
}

// Needs two nodes, which any existing segment guarantees. Nodes at x = 0 and 2 give -2 for i = -1.
Vec3 TweenPath::Control(long i) const {
  const long last = static_cast<long>(nodes_.size()) - 1;
  if (i < 0) return nodes_[0] * 2.f - nodes_[1];
  if (i > last) return nodes_[static_cast<size_t>(last)] * 2.f - nodes_[static_cast<size_t>(last - 1)];
  return nodes_[static_cast<size_t>(i)];
}

Vec3 TweenPath::SegmentPoint(size_t seg, float u) const {
  const Vec3& a = nodes_[seg];
  const Vec3& b = nodes_[seg + 1];
  // Returning the nodes themselves keeps rounding out of the joints between segments.
  if (u == 0) return a;
  if (u == 1) return b;
  if (type_ == PathType::Linear) return a + (b - a) * u;
  const long i = static_cast<long>(seg);
  const Vec3 p0 = Control(i - 1);
  const Vec3 p3 = Control(i + 2);
  const float u2 = u * u;
  const float u3 = u2 * u;
  // Uniform Catmull-Rom: passes through a at u = 0 and b at u = 1 with tangents (b - p0) / 2 and
  // (p3 - a) / 2.
  return (a * 2.f + (b - p0) * u + (p0 * 2.f - a * 5.f + b * 4.f - p3) * u2 +
          (a * 3.f - p0 - b * 3.f + p3) * u3) *
         0.5f;
}

Vec3 TweenPath::At(float progress) const {
  if (nodes_.empty()) return {};
  const size_t segs = segmentCount();
  if (segs == 0) return nodes_[0];
  if (progress == 0) return nodes_.front();
  if (progress == 1) return nodes_.back();
  const float total = length();
  // All nodes coincide, so there is no length to divide by.
  if (total <= 0) return progress < 0.5f ? nodes_.front() : nodes_.back();

  const float want = progress * total;
  const float per = static_cast<float>(samplesPerSegment_);
  if (progress < 0 || progress > 1) {
    // Past an end: continue the end segment at the speed it has there.
    const bool before = progress < 0;
    const size_t seg = before ? 0 : segs - 1;
    const size_t lo = before ? 0 : cumulative_.size() - 2;
    const float sampleLen = cumulative_[lo + 1] - cumulative_[lo];
    if (sampleLen <= 0) return before ? nodes_.front() : nodes_.back();
    // How many end samples the overshoot spans; one sample is 1 / per of the parameter. Straight
    // segments of 4 and 6 at progress 1.1 want 11, giving u = 1 + 1/6, one unit past the end.
    const float over = before ? want / sampleLen : (want - total) / sampleLen;
    return SegmentPoint(seg, (before ? 0.f : 1.f) + over / per);
  }

  // The sample interval holding the wanted length, then the parameter inside it by length.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), want);
  size_t j = static_cast<size_t>(std::distance(cumulative_.begin(), it));
  // With lengths 0, 4, 10 and 7 wanted, the search yields entry 2, so j = 1 and frac = 0.5. The
  // clamp covers a wanted length that rounds up to the total, where the search runs off the end.
  j = std::clamp<size_t>(j, 1, cumulative_.size() - 1) - 1;
  const float span = cumulative_[j + 1] - cumulative_[j];
  const float frac = span > 0 ? std::clamp((want - cumulative_[j]) / span, 0.f, 1.f) : 0.f;
  // At 10 samples per segment, j = 13 with frac 0.5 is segment 1 at 3.5 samples, so u = 0.35.
  const size_t seg = std::min(j / static_cast<size_t>(samplesPerSegment_), segs - 1);
  const float inSeg = static_cast<float>(j - seg * static_cast<size_t>(samplesPerSegment_)) + frac;
  return SegmentPoint(seg, inSeg / per);
}

// For lengths 4 and 6 the middle node is at 0.4. An index past the last node gives 1, and a path
// without length gives 0 for every node.
float TweenPath::ProgressAtNode(size_t i) const {
  const float total = length();
  if (i == 0 || total <= 0) return 0;
  if (i + 1 >= nodes_.size()) return 1;
  return cumulative_[i * static_cast<size_t>(samplesPerSegment_)] / total;
}

}  // namespace fw::engine
