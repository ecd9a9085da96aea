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

// One edge of a group's chords, with its span across the glyph.
struct Edge {
  double x0, y0, x1, y1;
  double xmin, xmax, ymin, ymax;
  size_t path, index, pathSize;
};

// The edge from one point of a path to the next, the `index`th of the path's `pathSize`.
Edge EdgeOf(const ClipperLib::IntPoint& from, const ClipperLib::IntPoint& to, size_t path, size_t index,
            size_t pathSize) {
  Edge edge{};
  edge.x0 = static_cast<double>(from.X);
  edge.y0 = static_cast<double>(from.Y);
  edge.x1 = static_cast<double>(to.X);
  edge.y1 = static_cast<double>(to.Y);
  edge.xmin = std::min(edge.x0, edge.x1);
  edge.xmax = std::max(edge.x0, edge.x1);
  edge.ymin = std::min(edge.y0, edge.y1);
  edge.ymax = std::max(edge.y0, edge.y1);
  edge.path = path;
  edge.index = index;
  edge.pathSize = pathSize;
  return edge;
}

// Which side of the line through a and b the point lies on: positive, negative or 0 on it.
double Side(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool Opposite(double s, double t) { return (s > 0 && t < 0) || (s < 0 && t > 0); }

// Whether two edges whose spans overlap meet: cross, touch or lie along each other. A point on
// the line of an edge is on the edge when it is in the edge's span.
bool Meet(const Edge& a, const Edge& b) {
  const double s0 = Side(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0);
  const double s1 = Side(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
  const double t0 = Side(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0);
  const double t1 = Side(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
  if (Opposite(s0, s1) && Opposite(t0, t1)) return true;
  const auto within = [](const Edge& e, double x, double y) {
    return e.xmin <= x && x <= e.xmax && e.ymin <= y && y <= e.ymax;
  };
  return (s0 == 0 && within(a, b.x0, b.y0)) || (s1 == 0 && within(a, b.x1, b.y1)) ||
         (t0 == 0 && within(b, a.x0, a.y0)) || (t1 == 0 && within(b, a.x1, a.y1));
}

// Two edges one after the other in the same contour, which always meet at their shared point.
bool Neighbours(const Edge& a, const Edge& b) {
  if (a.path != b.path) return false;
  const size_t low = std::min(a.index, b.index), high = std::max(a.index, b.index);
  return high - low == 1 || (low == 0 && high + 1 == a.pathSize);
}

// The edges of the paths, in the order of their left ends.
std::vector<Edge> SortedEdges(const ClipperLib::Paths& paths) {
  std::vector<Edge> edges;
  for (size_t p = 0; p < paths.size(); ++p) {
    const ClipperLib::Path& path = paths[p];
    const size_t m = path.size();
    if (m < 2) continue;
    for (size_t k = 0; k < m; ++k) edges.push_back(EdgeOf(path[k], path[(k + 1) % m], p, k, m));
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.xmin < b.xmin; });
  return edges;
}

// The pairs CountMeetings looks at: for each edge, the edges after it whose left ends lie
// within its span.
size_t PairsToLookAt(const std::vector<Edge>& edges) {
  std::vector<double> lefts;
  lefts.reserve(edges.size());
  for (const Edge& edge : edges) lefts.push_back(edge.xmin);
  size_t pairs = 0;
  for (size_t i = 0; i < edges.size(); ++i) {
    const auto after = lefts.begin() + static_cast<std::ptrdiff_t>(i) + 1;
    pairs += static_cast<size_t>(std::upper_bound(after, lefts.end(), edges[i].xmax) - after);
  }
  return pairs;
}

// The steps of Clipper's sweep over the paths (OutlineUnion::Work::sweepSteps).
size_t SweepSteps(const ClipperLib::Paths& paths) {
  // Every height where a point lies, and the low and high ends of the edges that are not level
  // (Clipper keeps level edges out of its list of edges that span a strip).
  std::vector<ClipperLib::cInt> heights, lows, highs;
  for (const ClipperLib::Path& path : paths) {
    const size_t m = path.size();
    for (size_t k = 0; k < m; ++k) {
      const ClipperLib::IntPoint& a = path[k];
      const ClipperLib::IntPoint& b = path[(k + 1) % m];
      heights.push_back(a.Y);
      if (a.Y == b.Y) continue;
      lows.push_back(std::min(a.Y, b.Y));
      highs.push_back(std::max(a.Y, b.Y));
    }
  }
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  std::sort(lows.begin(), lows.end());
  std::sort(highs.begin(), highs.end());
  const auto atOrBelow = [](const std::vector<ClipperLib::cInt>& sorted, ClipperLib::cInt y) {
    return static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), y) - sorted.begin());
  };
  const auto below = [](const std::vector<ClipperLib::cInt>& sorted, ClipperLib::cInt y) {
    return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), y) - sorted.begin());
  };
  size_t steps = 0;
  for (const ClipperLib::Path& path : paths) {
    const size_t m = path.size();
    for (size_t k = 0; k < m; ++k) {
      const ClipperLib::IntPoint& previous = path[(k + m - 1) % m];
      const ClipperLib::IntPoint& p = path[k];
      const ClipperLib::IntPoint& next = path[(k + 1) % m];
      // The strips the edge from here to the next point spans.
      const ClipperLib::cInt low = std::min(p.Y, next.Y), high = std::max(p.Y, next.Y);
      steps += below(heights, high) - below(heights, low);
      // Where the sweep, going from the greatest heights down, comes to a contour's piece first
      // (a level run of points counts once), it walks the edges to find the piece's place and
      // whether it is a hole: the edges that span its height.
      if (previous.Y <= p.Y && next.Y < p.Y) steps += atOrBelow(lows, p.Y) - below(highs, p.Y);
    }
  }
  return steps;
}

// Counts into `work` the pairs of the edges (SortedEdges) that meet, sweeping them in the order
// of their left ends; false as soon as the count passes what is allowed.
bool CountMeetings(const std::vector<Edge>& edges, size_t meetingsAllowed, OutlineUnion::Work& work) {
  for (size_t i = 0; i < edges.size(); ++i) {
    const Edge& a = edges[i];
    for (size_t j = i + 1; j < edges.size() && edges[j].xmin <= a.xmax; ++j) {
      const Edge& b = edges[j];
      if (b.ymin > a.ymax || a.ymin > b.ymax || Neighbours(a, b) || !Meet(a, b)) continue;
      if (++work.meetings > meetingsAllowed) return false;
    }
  }
  return true;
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

bool OutlineUnion::MergeOverlaps(std::vector<GlyphOutline::Contour>& contours, Work* work) {
  return MergeOverlaps(contours, work, Allowed{});
}

bool OutlineUnion::MergeOverlaps(std::vector<GlyphOutline::Contour>& contours, Work* work, Allowed allowed) {
  using namespace outline_union;
  allowed.pairsLooked = std::min(allowed.pairsLooked, kMaxPairsLooked);
  allowed.sweepSteps = std::min(allowed.sweepSteps, kMaxSweepSteps);
  allowed.meetings = std::min(allowed.meetings, kMaxMeetings);
  Work own;
  Work& met = work != nullptr ? *work : own;
  met = Work{};
  for (const GlyphContour& contour : contours) {
    if (contour.empty()) return false;
    met.points += ChordPoints(contour);
    if (met.points > kMaxPoints) {
      met.pastBound = true;
      return false;
    }
  }

  // Contours whose boxes overlap, directly or through others, form a group; no two groups'
  // contours cover the same place.
  const size_t n = contours.size();
  std::vector<Box> boxes;
  boxes.reserve(n);
  for (const GlyphContour& contour : contours) boxes.push_back(BoxOf(contour));
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), size_t{0});
  // The boxes in the order of their left sides: a box overlaps only those after it that begin
  // before it ends.
  std::vector<size_t> byLeft(n);
  std::iota(byLeft.begin(), byLeft.end(), size_t{0});
  std::sort(byLeft.begin(), byLeft.end(), [&boxes](size_t a, size_t b) { return boxes[a].xmin < boxes[b].xmin; });
  for (size_t k = 0; k < n; ++k) {
    const size_t i = byLeft[k];
    for (size_t l = k + 1; l < n && boxes[byLeft[l]].xmin < boxes[i].xmax; ++l) {
      const size_t j = byLeft[l];
      if (boxes[i].Overlaps(boxes[j])) parent[Root(parent, j)] = Root(parent, i);
    }
  }

  std::vector<std::vector<size_t>> groups(n);
  for (size_t i = 0; i < n; ++i) groups[Root(parent, i)].push_back(i);

  // Every group's chords, and what their union would meet, before any union is made: first what
  // is counted without looking at pairs of edges, then the pairs of edges that meet.
  std::vector<ClipperLib::Paths> chords(n);
  std::vector<std::vector<Edge>> edges(n);
  for (size_t g = 0; g < n; ++g) {
    if (groups[g].empty()) continue;
    chords[g].reserve(groups[g].size());
    for (size_t i : groups[g]) chords[g].push_back(Chords(contours[i]));
    // Every group goes through Clipper's sweep, a contour alone (which may cross itself) too.
    met.sweepSteps += SweepSteps(chords[g]);
    edges[g] = SortedEdges(chords[g]);
    met.pairsLooked += PairsToLookAt(edges[g]);
  }
  if (met.pairsLooked > allowed.pairsLooked || met.sweepSteps > allowed.sweepSteps) {
    met.pastBound = true;
    return false;
  }
  met.looked = true;
  for (size_t g = 0; g < n; ++g) {
    if (!CountMeetings(edges[g], allowed.meetings, met)) {
      met.pastBound = true;
      return false;
    }
  }
  edges.clear();

  // The merged ink of each group that needs it, by the index of its first contour.
  std::vector<std::vector<GlyphContour>> merged(n);
  std::vector<bool> replaced(n, false);
  bool changed = false;
  try {
    for (size_t g = 0; g < n; ++g) {
      const std::vector<size_t>& group = groups[g];
      if (group.empty()) continue;
      const ClipperLib::Paths& paths = chords[g];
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
