// A conical bend for the cone tests: two flanges joined by a bend on a cone.
#pragma once

#include <qz/qz.h>

namespace conefix {

inline constexpr double kSemiAngle = 3.141592653589793 / 6;

// The neutral cone: apex at the origin, axis +z, semi-angle pi / 6. The bend runs over the
// azimuth 0 to pi / 2 between neutral slant distances 20 and 40, thickness 1 (inner and outer
// cones 0.5 either side along the normal, neutral factor 0.5), its end faces square to the
// generators. Flange 1 (20 x 20 x 1) lies tangent along the generator at azimuth 0 and reaches
// 20 towards -y; flange 2 lies tangent along the generator at pi / 2 and reaches 20 towards -x.
// Volume 150 pi + 800. Layer 1 is the outer side (away from the axis); the bend's Face1 is
// flange 1.
struct ConeBracket {
  QZ_tag_t body = 0;
  QZ_tag_t outerFlat1 = 0, innerFlat1 = 0;
  QZ_tag_t outerBend = 0, innerBend = 0;
  QZ_tag_t outerFlat2 = 0, innerFlat2 = 0;
};
ConeBracket MakeConeBracket();

// The point at neutral slant s on the generator at azimuth psi, moved n along the cone normal.
void ConePoint(double s, double psi, double n, double out[3]);

}  // namespace conefix
