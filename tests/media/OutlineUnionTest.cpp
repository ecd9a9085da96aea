#include "media/OutlineUnion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "MediaTestSupport.h"
#include "host/FontFaces.h"
#include "host/Text.h"
#include "platform/PlatformFont.h"
#include "tests/support/MadeFonts.h"

namespace outline_union_test {

using Contour = GlyphOutline::Contour;
using Point = GlyphOutline::Point;
using Contours = std::vector<Contour>;

// A polygon of straight edges through the points, in order.
Contour Polygon(std::initializer_list<std::pair<int, int>> points) {
  Contour contour;
  for (const auto& [x, y] : points) contour.push_back(Point{x, y, true});
  return contour;
}

// A rectangle turning one way or the other (a hole turns against its outer contour).
Contour Rect(int x0, int y0, int x1, int y1, bool clockwise = true) {
  return clockwise ? Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
                   : Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

// A ring of quadratic curves (eight of them) around the centre.
Contour Ring(int cx, int cy, int r, bool clockwise = true) {
  Contour contour;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 16; ++i) {
    const double a = (clockwise ? 1 : -1) * i * pi / 8;
    const double reach = i % 2 == 0 ? r : r / std::cos(pi / 8);  // off-curve points stand out
    contour.push_back(Point{cx + static_cast<int32_t>(std::lround(reach * std::cos(a))),
                            cy + static_cast<int32_t>(std::lround(reach * std::sin(a))), i % 2 == 0});
  }
  return contour;
}

// The contour as a polygon, each curve cut into 64 chords.
std::vector<std::pair<double, double>> Flat(const Contour& contour) {
  std::vector<std::pair<double, double>> out;
  const size_t n = contour.size();
  for (size_t i = 0; i < n;) {
    const Point& p = contour[i];
    const Point& next = contour[(i + 1) % n];
    if (next.onCurve) {
      out.emplace_back(p.x, p.y);
      i += 1;
    } else {
      const Point& end = contour[(i + 2) % n];
      for (int s = 0; s < 64; ++s) {
        const double t = s / 64.0, u = 1 - t;
        out.emplace_back(u * u * p.x + 2 * u * t * next.x + t * t * end.x,
                         u * u * p.y + 2 * u * t * next.y + t * t * end.y);
      }
      i += 2;
    }
  }
  return out;
}

using Polygons = std::vector<std::vector<std::pair<double, double>>>;

Polygons FlatAll(const Contours& contours) {
  Polygons polygons;
  for (const Contour& contour : contours) polygons.push_back(Flat(contour));
  return polygons;
}

// The winding number of the polygons around the point.
int Winding(const Polygons& polygons, double x, double y) {
  int winding = 0;
  for (const auto& poly : polygons) {
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto& [x0, y0] = poly[i];
      const auto& [x1, y1] = poly[(i + 1) % poly.size()];
      if ((y0 <= y) != (y1 <= y)) {
        const double cross = x0 + (y - y0) / (y1 - y0) * (x1 - x0);
        if (cross > x) winding += y1 > y0 ? 1 : -1;
      }
    }
  }
  return winding;
}

double DistanceToEdges(const Polygons& polygons, double x, double y) {
  double best = 1e18;
  for (const auto& poly : polygons) {
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto& [x0, y0] = poly[i];
      const auto& [x1, y1] = poly[(i + 1) % poly.size()];
      const double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
      const double t = len > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)));
    }
  }
  return best;
}

// Samples the box of `before` on a grid, away from its edges (by more than the merged outline
// may stray): the ink of `before` filled by the non-zero rule is the ink of `after` filled by
// either rule. The number of points where they differ.
int InkDifferences(const Polygons& was, const Contours& after, double slack = 1.5) {
  double xmin = 1e18, ymin = 1e18, xmax = -1e18, ymax = -1e18;
  for (const auto& poly : was) {
    for (const auto& [x, y] : poly) {
      xmin = std::min(xmin, x), ymin = std::min(ymin, y);
      xmax = std::max(xmax, x), ymax = std::max(ymax, y);
    }
  }
  const Polygons is = FlatAll(after);
  int differences = 0;
  const double step = std::max(xmax - xmin, ymax - ymin) / 97.0;
  for (double y = ymin - step / 3; y <= ymax; y += step) {
    for (double x = xmin - step / 3; x <= xmax; x += step) {
      if (DistanceToEdges(was, x, y) < slack) continue;
      const bool ink = Winding(was, x, y) != 0;
      const int w = Winding(is, x, y);
      if ((w != 0) != ink || (w % 2 != 0) != ink) ++differences;
    }
  }
  return differences;
}
int InkDifferences(const Contours& before, const Contours& after) { return InkDifferences(FlatAll(before), after); }

// The points of a grid of every unit over the polygons where two of them lie over each other
// (the winding number is even but not 0): the even-odd rule leaves them empty, the non-zero rule
// fills them.
int OverlapPoints(const Polygons& polygons) {
  double xmin = 1e18, ymin = 1e18, xmax = -1e18, ymax = -1e18;
  for (const auto& poly : polygons) {
    for (const auto& [x, y] : poly) {
      xmin = std::min(xmin, x), ymin = std::min(ymin, y);
      xmax = std::max(xmax, x), ymax = std::max(ymax, y);
    }
  }
  int overlaps = 0;
  for (double y = std::floor(ymin) + 0.5; y <= ymax; y += 1) {
    // The row's crossings, left to right: the winding number changes at each.
    std::vector<std::pair<double, int>> crossings;
    for (const auto& poly : polygons) {
      for (size_t i = 0; i < poly.size(); ++i) {
        const auto& [x0, y0] = poly[i];
        const auto& [x1, y1] = poly[(i + 1) % poly.size()];
        if ((y0 <= y) != (y1 <= y)) crossings.emplace_back(x0 + (y - y0) / (y1 - y0) * (x1 - x0), y1 > y0 ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding -= crossings[i].second;
      if (winding == 0 || winding % 2 != 0) continue;
      // The grid's points between this crossing and the next.
      const double from = std::floor(crossings[i].first - 0.5) + 0.5;
      for (double x = from; x < crossings[i + 1].first; x += 1)
        if (x > crossings[i].first) ++overlaps;
    }
  }
  return overlaps;
}

bool HasCurves(const Contours& contours) {
  for (const Contour& contour : contours)
    for (const Point& p : contour)
      if (!p.onCurve) return true;
  return false;
}

// A glyph's contours, named for the trace.
struct NamedContours {
  const char* name;
  Contours contours;
};

// Contours that overlap, each group as a letter or a font's composite glyph puts them, are
// merged: either fill rule then fills the ink the non-zero rule filled before.
TEST(OutlineUnion, OverlappingContoursBecomeTheInkTheyFillTogether) {
  const std::vector<NamedContours> cases = {
      {"two squares that cross", {Rect(0, 0, 600, 600), Rect(300, 300, 900, 900)}},
      {"a mark inside its letter", {Rect(0, 0, 900, 900), Rect(300, 300, 600, 600)}},
      {"marks stacked over each other", {Rect(0, 0, 400, 100), Rect(100, 50, 300, 250), Rect(150, 200, 250, 400)}},
      // The mark's ink over the letter's counter stays ink; where it lies on the letter, no hole.
      {"a mark across the counter of a ring",
       {Rect(0, 0, 900, 900), Rect(200, 200, 700, 700, false), Rect(100, 400, 800, 500)}},
      {"a mark across a curved letter", {Ring(500, 500, 400), Ring(500, 500, 250, false), Rect(0, 450, 1000, 550)}},
      {"a contour that crosses itself twice round",
       {Polygon({{0, 0}, {800, 0}, {800, 800}, {200, 800}, {200, 200}, {600, 200}, {600, 600}, {0, 600}})}},
      {"parts turning the other way", {Rect(0, 0, 600, 600, false), Rect(300, 300, 900, 900, false)}},
  };
  for (const NamedContours& c : cases) {
    SCOPED_TRACE(c.name);
    Contours merged = c.contours;
    EXPECT_GT(InkDifferences(c.contours, c.contours), 0) << "the case has no overlap to mend";
    ASSERT_TRUE(OutlineUnion::MergeOverlaps(merged));
    EXPECT_EQ(InkDifferences(c.contours, merged), 0);
  }
}

// A glyph whose contours lie over none of the others keeps every point and curve; where only
// some parts overlap, the others keep theirs.
TEST(OutlineUnion, ContoursThatDoNotOverlapStayAsTheyAre) {
  const Contours letters[] = {
      {Ring(500, 500, 400), Ring(500, 500, 250, false)},                             // an 'o'
      {Rect(0, 0, 900, 900), Rect(200, 200, 700, 700, false), Ring(450, 450, 100)},  // a dot in a counter
      {Rect(0, 300, 400, 1000), Rect(0, 0, 400, 200)},                               // an 'i'
      {Rect(0, 0, 500, 500), Rect(500, 0, 1000, 500)},                               // parts that only touch
  };
  for (const Contours& letter : letters) {
    Contours contours = letter;
    EXPECT_FALSE(OutlineUnion::MergeOverlaps(contours));
    EXPECT_EQ(contours, letter);
  }

  // A curved letter beside two crossing marks.
  const Contour o = Ring(500, 1500, 300);
  Contours contours = {o, Rect(0, 0, 600, 100), Rect(300, 50, 900, 150)};
  const Contours before = contours;
  ASSERT_TRUE(OutlineUnion::MergeOverlaps(contours));
  EXPECT_EQ(InkDifferences(before, contours), 0);
  EXPECT_NE(std::find(contours.begin(), contours.end(), o), contours.end()) << "the letter kept its curves";
  ASSERT_EQ(contours.size(), 2u);
}

// The merged outline keeps within a unit of the curves it replaces.
TEST(OutlineUnion, MergedCurvesStayWithinAUnit) {
  const Contour ring = Ring(500, 500, 450);
  Contours contours = {ring, Rect(0, 450, 1000, 550)};
  ASSERT_TRUE(OutlineUnion::MergeOverlaps(contours));
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_FALSE(HasCurves(contours));
  for (const Point& p : contours[0]) {
    // Points on the bar's ends and where it meets the ring lie on the bar's edges; the rest on
    // the ring.
    const bool onBar = (p.x == 0 || p.x == 1000) || ((p.y == 450 || p.y == 550) && (p.x < 60 || p.x > 940));
    if (onBar) continue;
    EXPECT_LE(DistanceToEdges(FlatAll({ring}), p.x, p.y), 1.0) << p.x << "," << p.y;
  }
}

// Thousands of points merge, and a glyph past the bound of the work is left as it was.
TEST(OutlineUnion, TheWorkIsBounded) {
  Contours chain;
  for (int i = 0; i < 1500; ++i) chain.push_back(Rect(i * 10, (i % 7) * 10, i * 10 + 25, (i % 7) * 10 + 100));
  Contours merged = chain;
  ASSERT_TRUE(OutlineUnion::MergeOverlaps(merged));
  EXPECT_LT(merged.size(), 10u);
  EXPECT_EQ(InkDifferences(chain, merged), 0);

  Contours huge;
  const size_t squares = OutlineUnion::kMaxPoints / 4 + 1;
  for (size_t i = 0; i < squares; ++i) {
    const int x = static_cast<int>(i) * 10;
    huge.push_back(Rect(x, 0, x + 25, 100));
  }
  Contours left = huge;
  OutlineUnion::Work work;
  EXPECT_FALSE(OutlineUnion::MergeOverlaps(left, &work));
  EXPECT_EQ(left, huge);
  EXPECT_TRUE(work.pastBound);
}

using madefonts::OnTheCurve;

// Contours whose edges meet in great numbers, well under the bound of points, are left as they
// are: the sweep stops counting the pairs that meet just past its bound, before any union.
TEST(OutlineUnion, EdgesThatMeetPastTheBoundLeaveTheGlyphAsItIs) {
  const std::vector<NamedContours> cases = {
      {"500 squares over one another", OnTheCurve(madefonts::StackedSquares(500))},
      {"1,000 squares over one another", OnTheCurve(madefonts::StackedSquares(1000))},
      {"1,250 bars through one point", OnTheCurve(madefonts::BarsThroughAPoint(1250))},
      {"600 bars across 600", OnTheCurve(madefonts::GridOfBars(600))},
  };
  for (const NamedContours& c : cases) {
    SCOPED_TRACE(c.name);
    Contours left = c.contours;
    OutlineUnion::Work work;
    EXPECT_FALSE(OutlineUnion::MergeOverlaps(left, &work));
    EXPECT_EQ(left, c.contours);
    EXPECT_TRUE(work.pastBound);
    EXPECT_LE(work.points, OutlineUnion::kMaxPoints);
    EXPECT_EQ(work.meetings, OutlineUnion::kMaxMeetings + 1);
    EXPECT_LE(work.pairsLooked, OutlineUnion::kMaxPairsLooked);
  }

  // Edges that lie across one another's spans in great numbers, though few of them meet: past
  // the bound of the pairs the sweep would look at, it looks at none.
  const Contour serpentine = OnTheCurve({madefonts::Serpentine(4900)}).front();
  Contours left = {serpentine};
  OutlineUnion::Work work;
  EXPECT_FALSE(OutlineUnion::MergeOverlaps(left, &work));
  EXPECT_EQ(left, Contours{serpentine});
  EXPECT_TRUE(work.pastBound);
  EXPECT_GT(work.pairsLooked, OutlineUnion::kMaxPairsLooked);
  EXPECT_FALSE(work.looked) << "the pairs are counted before any is looked at";

  // Fewer of them merge, and the work counts what they met.
  const struct {
    const char* name;
    Contours contours;
    size_t fewestMeetings;
  } merged[] = {
      {"20 squares over one another", OnTheCurve(madefonts::StackedSquares(20)), 4 * 20 * 19 / 2},
      {"50 bars through one point", OnTheCurve(madefonts::BarsThroughAPoint(50)), 4 * 50 * 49 / 2},
      {"40 bars across 40", OnTheCurve(madefonts::GridOfBars(40)), 4 * 40 * 40},
  };
  for (const auto& c : merged) {
    SCOPED_TRACE(c.name);
    Contours contours = c.contours;
    OutlineUnion::Work work;
    EXPECT_TRUE(OutlineUnion::MergeOverlaps(contours, &work));
    EXPECT_FALSE(work.pastBound);
    EXPECT_GE(work.meetings, c.fewestMeetings);
    EXPECT_LE(work.meetings, OutlineUnion::kMaxMeetings);
    EXPECT_EQ(InkDifferences(c.contours, contours), 0);
  }
}

// Thousands of thin strokes side by side, their ends at thousands of heights, meet in few pairs
// of edges, but Clipper's sweep would walk every stroke at every height: the glyph is left as it
// is, counted before any pair of edges is looked at. Fewer of them, within the bound, go on to
// the union.
TEST(OutlineUnion, StrokesSideBySidePastTheSweepsBoundLeaveTheGlyphAsItIs) {
  const Contours bars = OnTheCurve(madefonts::SlantedBars(4000));
  Contours left = bars;
  OutlineUnion::Work work;
  EXPECT_FALSE(OutlineUnion::MergeOverlaps(left, &work));
  EXPECT_EQ(left, bars);
  EXPECT_TRUE(work.pastBound);
  EXPECT_GT(work.sweepSteps, OutlineUnion::kMaxSweepSteps);
  EXPECT_LE(work.points, OutlineUnion::kMaxPoints);
  EXPECT_LE(work.pairsLooked, OutlineUnion::kMaxPairsLooked);
  EXPECT_FALSE(work.looked);
  EXPECT_EQ(work.meetings, 0u);

  // What a caller allows stops it the same way, short of the bound.
  const Contours fewer = OnTheCurve(madefonts::SlantedBars(150));
  Contours within = fewer;
  EXPECT_TRUE(OutlineUnion::MergeOverlaps(within, &work));
  EXPECT_EQ(InkDifferences(fewer, within), 0);
  EXPECT_FALSE(work.pastBound);
  EXPECT_TRUE(work.looked);
  EXPECT_GT(work.meetings, 0u);
  EXPECT_LE(work.sweepSteps, OutlineUnion::kMaxSweepSteps);
  OutlineUnion::Allowed allowed;
  allowed.sweepSteps = work.sweepSteps - 1;
  within = fewer;
  EXPECT_FALSE(OutlineUnion::MergeOverlaps(within, &work, allowed));
  EXPECT_EQ(within, fewer);
  EXPECT_TRUE(work.pastBound);
  EXPECT_FALSE(work.looked);
}

// The parts of a glyph as the font file gives them, placed and scaled as the outline takes them
// (1024 units per em, y downwards), curves cut finely: their ink by the non-zero rule is the
// glyph's.
Polygons FontParts(const host::fonts::FontFace& face, const std::vector<host::fonts::FontFace::PlacedGlyph>& parts) {
  Polygons polygons;
  const double scale = 1024.0 / face.UnitsPerEm();
  for (const auto& part : parts) {
    std::pair<double, double> at;
    auto point = [&](host::fonts::FontFace::Point p) {
      return std::make_pair((p.x + static_cast<double>(part.x)) * scale, -(p.y + static_cast<double>(part.y)) * scale);
    };
    host::fonts::FontFace::OutlineSink sink;
    sink.moveTo = [&](host::fonts::FontFace::Point p) {
      polygons.emplace_back();
      at = point(p);
      polygons.back().push_back(at);
    };
    sink.lineTo = [&](host::fonts::FontFace::Point p) {
      at = point(p);
      polygons.back().push_back(at);
    };
    sink.conicTo = [&](host::fonts::FontFace::Point c, host::fonts::FontFace::Point p) {
      const auto c1 = point(c), e = point(p);
      for (int s = 1; s <= 32; ++s) {
        const double t = s / 32.0, u = 1 - t;
        polygons.back().emplace_back(u * u * at.first + 2 * u * t * c1.first + t * t * e.first,
                                     u * u * at.second + 2 * u * t * c1.second + t * t * e.second);
      }
      at = e;
    };
    sink.cubicTo = [&](host::fonts::FontFace::Point c, host::fonts::FontFace::Point d, host::fonts::FontFace::Point p) {
      const auto c1 = point(c), c2 = point(d), e = point(p);
      for (int s = 1; s <= 32; ++s) {
        const double t = s / 32.0, u = 1 - t;
        polygons.back().emplace_back(
            u * u * u * at.first + 3 * u * u * t * c1.first + 3 * u * t * t * c2.first + t * t * t * e.first,
            u * u * u * at.second + 3 * u * u * t * c1.second + 3 * u * t * t * c2.second + t * t * t * e.second);
      }
      at = e;
    };
    EXPECT_TRUE(face.Outline(part.glyph, sink));
  }
  return polygons;
}

// Glyphs whose parts overlap: a letter with the marks the shaper placed on it, which the
// embedding takes as one glyph, its parts where the shaper put them. Their outlines fill the ink of
// their parts by either rule, within the units the points are truncated to.
TEST(OutlineUnion, GlyphsWhosePartsOverlapFillTheirInkByEitherRule) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  struct Case {
    const wchar_t* family;
    const char32_t* text;
  } cases[] = {
      {L"DejaVu Sans", U"x\u030C\u0303"},       // x with caron and tilde
      {L"DejaVu Sans", U"\u0E99\u0EB5\u0EC9"},  // Lao
      {L"FreeSerif", U"\u0939\u093F"},          // Devanagari ha with the vowel sign i (cubic curves)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(host::text::WideToUtf8(c.family) + " " + testing::PrintToString(std::u32string(c.text)));
    PlatformFont font;
    ASSERT_TRUE(font.SetFontByName(c.family));
    const auto face = font.GetFace();
    ASSERT_NE(face, nullptr);
    const std::u32string text = c.text;
    std::vector<host::fonts::FontFace::PlacedGlyph> parts;
    int64_t pen = 0;
    for (const auto& g : face->Shape(text, false)) {
      parts.push_back({g.glyph, pen + g.xOffset, g.yOffset});
      pen += g.advance;
    }
    const char32_t code = face->CodeForCluster(parts, pen);
    ASSERT_NE(code, 0u);
    const Polygons ink = FontParts(*face, parts);
    EXPECT_GT(OverlapPoints(ink), 0) << "the parts do not overlap";

    GlyphOutline outline;
    ASSERT_TRUE(outline.SetFont(font));
    ASSERT_TRUE(outline.Outline(code));
    EXPECT_EQ(OverlapPoints(FlatAll(outline.GetContours())), 0);
    EXPECT_EQ(InkDifferences(ink, outline.GetContours(), 2.5), 0);
  }
}

}  // namespace outline_union_test
