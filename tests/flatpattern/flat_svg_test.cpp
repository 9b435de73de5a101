// The demo host's picture and measures of flat-pattern curves, on kernel curves made by hand.
#include "flat_svg.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <string>

namespace flat_svg_test {

namespace {

constexpr double kPi = 3.141592653589793;

flatsvg::Curve Line(double x0, double y0, double x1, double y1, int kind, int code) {
  const double d[2] = {x1 - x0, y1 - y0}, l = std::hypot(d[0], d[1]);
  const QZ_LINE_sf_t sf{{{{x0, y0, 0}}, {{d[0] / l, d[1] / l, 0}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  return {line, 0, l, kind, code};
}

flatsvg::Curve Arc(double cx, double cy, double r, double nz, double t0, double t1, int kind, int code) {
  const QZ_CIRCLE_sf_t sf{{{{cx, cy, 0}}, {{0, 0, nz}}, {{1, 0, 0}}}, r};
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return {circle, t0, t1, kind, code};
}

// A 10 by 10 square closed above by a half circle of radius 5, its pieces in no order and running
// either way; a full circle of radius 1 inside; a bend centre line across.
std::vector<flatsvg::Curve> Arch() {
  using namespace flatsvg;
  return {Line(0, 10, 0, 0, kVisible, kOutline),
          Arc(5, 10, 5, 1, 0, kPi, kVisible, kOutline),  // from (10, 10) to (0, 10)
          Line(10, 10, 10, 0, kVisible, kOutline),       // against the loop's sense
          Line(0, 0, 10, 0, kVisible, kOutline),
          Arc(5, 5, 1, 1, 0, 2 * kPi, kVisible, kInnerLoop),
          Line(0, 4, 10, 4, kBendCentre, kBendDown),
          Line(0, 0.5, 10, 0.5, kHidden, kOutline)};
}

TEST(FlatCurvePicture, MeasuresTheOutlineItsBoxAndTheLengths) {
  const std::vector<flatsvg::Curve> curves = Arch();
  EXPECT_NEAR(flatsvg::OutlineArea(curves), 100 + 12.5 * kPi, 1e-9);
  double outline = 0, inner = 0;
  for (const flatsvg::Curve &c : curves) {
    if (flatsvg::IsOutline(c)) outline += flatsvg::Length(c);
    if (c.code == flatsvg::kInnerLoop) inner += flatsvg::Length(c);
  }
  EXPECT_NEAR(outline, 30 + 5 * kPi, 1e-9);
  EXPECT_NEAR(inner, 2 * kPi, 1e-9);
  const flatsvg::Box box = flatsvg::BoxOf(curves, flatsvg::IsOutline);
  EXPECT_NEAR(box.x0, 0, 1e-9);
  EXPECT_NEAR(box.y0, 0, 1e-9);
  EXPECT_NEAR(box.x1, 10, 1e-9);
  EXPECT_NEAR(box.y1, 15, 1e-9);
}

TEST(FlatCurvePicture, AnOutlineWithAGapHasNoArea) {
  std::vector<flatsvg::Curve> curves = Arch();
  curves.erase(curves.begin() + 2);
  EXPECT_TRUE(std::isnan(flatsvg::OutlineArea(curves)));
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FlatCurvePicture, EachCurveIsDrawnOnceInTheStyleOfItsKindAndCode) {
  const std::string svg = flatsvg::Picture(Arch());
  EXPECT_EQ(Count(svg, "<line class=\"outline\""), 3u);
  EXPECT_EQ(Count(svg, "<line class=\"bend-down\""), 1u);
  EXPECT_EQ(Count(svg, "<line class=\"hidden\""), 1u);
  EXPECT_EQ(Count(svg, "<circle class=\"inner\" cx=\"5.000000\" cy=\"-5.000000\" r=\"1.000000\"/>"), 1u);
  // The half circle, counter-clockwise about +z, runs clockwise once y points down.
  EXPECT_EQ(Count(svg, "<path class=\"outline\" d=\"M 10.000000 -10.000000 A 5.000000 5.000000 0 0 1 0.000000 "
                       "-10.000000\"/>"),
            1u);
  // Framed on the box x 0..10, y 0..15 with a margin of a twentieth of 15.
  EXPECT_NE(svg.find("viewBox=\"-0.750000 -15.750000 11.500000 16.500000\""), std::string::npos) << svg.substr(0, 200);
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

}  // namespace

}  // namespace flat_svg_test
