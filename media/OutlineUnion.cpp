#include "media/OutlineUnion.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {
namespace outline_union {

using GlyphContour = GlyphOutline::Contour;
using GlyphPoint = GlyphOutline::Point;

// The chords are taken in sixteenths of a unit, so that cutting a curve adds little rounding
// of its own; the merged outline is rounded to whole units at the end.
constexpr double kScale = 16.0;
// Chords of one curve at most: a curve longer than the glyph's own em is cut no finer.
constexpr int kMaxChords = 64;

// How many chords keep the quadratic curve within the flatness: cut into n equal steps of its
// parameter, a curve strays from its chords by at most |p0 - 2c + p1| / (4 n^2).
int ChordCount(const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to) {
  const double dx = static_cast<double>(from.x) - 2.0 * control.x + to.x;
  const double dy = static_cast<double>(from.y) - 2.0 * control.y + to.y;
  const double n = std::ceil(std::sqrt(std::hypot(dx, dy) / (4.0 * OutlineUnion::kFlatness)));
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxChords)));
}

// Walks a contour's edges: each straight edge to its end point, each curve to its control point
// and end point.
template <typename Line, typename Curve>
void WalkEdges(const GlyphContour& contour, Line line, Curve curve) {
  const size_t n = contour.size();
  GlyphPoint at = contour.front();
  for (size_t i = 1; i <= n;) {
    const GlyphPoint& p = contour[i % n];
    if (p.onCurve) {
      line(p);
      at = p;
      i += 1;
    } else {
      const GlyphPoint& end = contour[(i + 1) % n];
      curve(at, p, end);
      at = end;
      i += 2;
    }
  }
}

size_t ChordPoints(const GlyphContour& contour) {
  size_t count = 0;
  WalkEdges(
      contour, [&](const GlyphPoint&) { ++count; },
      [&](const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to) {
        count += static_cast<size_t>(ChordCount(from, control, to));
      });
  return count;
}

ClipperLib::IntPoint Scaled(double x, double y) {
  return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(x * kScale)),
                              static_cast<ClipperLib::cInt>(std::llround(y * kScale)));
}

// The contour as a closed polygon of chords, in sixteenths of a unit; the first point is not
// repeated at the end.
ClipperLib::Path Chords(const GlyphContour& contour) {
  ClipperLib::Path path;
  path.reserve(ChordPoints(contour));
  WalkEdges(
      contour, [&](const GlyphPoint& p) { path.push_back(Scaled(p.x, p.y)); },
      [&](const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to) {
        const int n = ChordCount(from, control, to);
        for (int j = 1; j <= n; ++j) {
          const double t = static_cast<double>(j) / n, u = 1.0 - t;
          path.push_back(Scaled(u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                                u * u * from.y + 2 * u * t * control.y + t * t * to.y));
        }
      });
  if (path.size() > 1 && path.back() == path.front()) path.pop_back();
  return path;
}

double NetArea(const ClipperLib::Paths& paths) {
  double area = 0;
  for (const ClipperLib::Path& path : paths) area += ClipperLib::Area(path);
  return area;
}

// A box that holds the contour with its curves (their control points included).
struct Box {
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool Overlaps(const Box& other) const {
    return xmin < other.xmax && other.xmin < xmax && ymin < other.ymax && other.ymin < ymax;
  }
};

Box BoxOf(const GlyphContour& contour) {
  Box box{contour.front().x, contour.front().y, contour.front().x, contour.front().y};
  for (const GlyphPoint& p : contour) {
    box.xmin = std::min(box.xmin, p.x);
    box.ymin = std::min(box.ymin, p.y);
    box.xmax = std::max(box.xmax, p.x);
    box.ymax = std::max(box.ymax, p.y);
  }
  return box;
}

size_t Root(std::vector<size_t>& parent, size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The ink of the polygons, filled by the non-zero rule, as contours of whole units that lie over
// none of the others, turning as `positive` says (the sign of the area of an outer contour).
std::vector<GlyphContour> ToContours(const ClipperLib::Paths& ink, bool positive) {
  std::vector<GlyphContour> contours;
  for (const ClipperLib::Path& path : ink) {
    GlyphContour contour;
    contour.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path) {
      const GlyphPoint point{static_cast<int32_t>(std::llround(static_cast<double>(p.X) / kScale)),
                             static_cast<int32_t>(std::llround(static_cast<double>(p.Y) / kScale)), true};
      if (contour.empty() || !(contour.back() == point)) contour.push_back(point);
    }
    while (contour.size() > 1 && contour.back() == contour.front()) contour.pop_back();
    if (contour.size() < 3) continue;
    // Clipper turns outer contours to a positive area.
    if (!positive) std::reverse(contour.begin() + 1, contour.end());
    contours.push_back(std::move(contour));
  }
  return contours;
}

}  // namespace outline_union
}  // namespace

bool OutlineUnion::MergeOverlaps(std::vector<GlyphOutline::Contour>& contours) {
  using namespace outline_union;
  size_t points = 0;
  for (const GlyphContour& contour : contours) {
    if (contour.empty()) return false;
    points += ChordPoints(contour);
    if (points > kMaxPoints) return false;
  }

  // Contours whose boxes overlap, directly or through others, form a group; no two groups'
  // contours cover the same place.
  const size_t n = contours.size();
  std::vector<Box> boxes;
  boxes.reserve(n);
  for (const GlyphContour& contour : contours) boxes.push_back(BoxOf(contour));
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), size_t{0});
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (boxes[i].Overlaps(boxes[j])) parent[Root(parent, j)] = Root(parent, i);
    }
  }

  std::vector<std::vector<size_t>> groups(n);
  for (size_t i = 0; i < n; ++i) groups[Root(parent, i)].push_back(i);

  // The merged ink of each group that needs it, by the index of its first contour.
  std::vector<std::vector<GlyphContour>> merged(n);
  std::vector<bool> replaced(n, false);
  bool changed = false;
  try {
    for (const std::vector<size_t>& group : groups) {
      if (group.empty()) continue;
      ClipperLib::Paths paths;
      paths.reserve(group.size());
      for (size_t i : group) paths.push_back(Chords(contours[i]));
      ClipperLib::Clipper clipper;
      clipper.AddPaths(paths, ClipperLib::ptSubject, true);
      ClipperLib::Paths nonZero, evenOdd;
      if (!clipper.Execute(ClipperLib::ctUnion, nonZero, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) continue;
      if (!clipper.Execute(ClipperLib::ctUnion, evenOdd, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd)) continue;
      // Even-odd ink is always inside non-zero ink: the two are alike when their areas are.
      const double overlap = std::fabs(NetArea(nonZero)) - std::fabs(NetArea(evenOdd));
      if (overlap <= kLeastOverlap * kScale * kScale) continue;
      merged[group.front()] = ToContours(nonZero, NetArea(paths) >= 0);
      for (size_t i : group) replaced[i] = true;
      changed = true;
    }
  } catch (const ClipperLib::clipperException&) {
    return false;
  }
  if (!changed) return false;

  std::vector<GlyphContour> result;
  for (size_t i = 0; i < n; ++i) {
    if (!replaced[i]) {
      result.push_back(std::move(contours[i]));
    } else {
      for (GlyphContour& contour : merged[i]) result.push_back(std::move(contour));
    }
  }
  contours = std::move(result);
  return true;
}
