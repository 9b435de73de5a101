#include "formed/bead_section.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/material_services.h"
#include "sheetmetal/corner_solids.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/marker_attributes.h"
#include "taglist/tag_list.h"

namespace {

// Segment ids of the section's edges by role.
constexpr int kWall1Segment = 651, kWall2Segment = 652, kBottomSegment = 653;
constexpr int kFirstSheetSideSegment = 667, kLastSheetSideSegment = 669;

TWPoint3 At(double x, double y) { return {x, y, 0.0}; }

bool Good(double v) { return std::isfinite(v) && v > tw::kLinearTolerance; }

void Add(KrMBeadOutline *o, TWPoint3 p, double bulge, int marker) {
  o->points.push_back(p);
  o->bulges.push_back(bulge);
  o->markers.push_back(marker);
}

// Each outline carries the section's walls (or its arc) on down through the sheet to the far
// face y = -t and closes there: the hollow then opens that one face, and the part is the same,
// since what the tool holds of the sheet outside the hollow is the part's own material.
int Circular(const KrMBeadSectionSpec &s, KrMBeadOutline *o) {
  const double t = s.thickness, h = s.height, r = s.radius, R = t + r;
  if (!Good(r) || h > 2 * R || h > r + R) return TW_E_INVALIDARG;
  const double theta = std::acos((R - h) / R), w = R * std::sin(theta);
  // The arc carried down to the far face.
  const double down = std::acos((r - h) / R), b = R * std::sin(down);
  if (r >= w) {
    Add(o, At(b, -t), std::tan(down / 2), kKrMBeadBottom);
    Add(o, At(-b, -t), 0.0, kKrMBeadSheetSide);
    o->width = 2 * w;
  } else {
    // A tight arc reaches the far face within the sheet face's width.
    if (!Good(b - t)) return TW_E_INVALIDARG;
    Add(o, At(b - t, -t), 0.0, kKrMBeadSheetSide);
    Add(o, At(b, -t), std::tan(down / 2), kKrMBeadBottom);
    Add(o, At(-b, -t), 0.0, kKrMBeadSheetSide);
    Add(o, At(-b + t, -t), 0.0, kKrMBeadSheetSide);
    o->width = 2 * b;
  }
  return 0;
}

int UShape(const KrMBeadSectionSpec &s, KrMBeadOutline *o) {
  const double t = s.thickness, h = s.height, E = s.sideAngle;
  if (!std::isfinite(E) || E < 0 || E >= tw::kPi / 2 || !Good(s.bottomWidth)) return TW_E_INVALIDARG;
  const double phi = (tw::kPi / 2 - E) / 2;
  const double b = s.bottomWidth / 2 + t * std::tan(phi), e = h * std::tan(E) + b;
  const double foot = e + t * std::tan(E);  // the wall at the far face
  Add(o, At(foot, -t), 0.0, kKrMBeadWall1);
  Add(o, At(b, h), 0.0, kKrMBeadBottom);
  Add(o, At(-b, h), 0.0, kKrMBeadWall2);
  Add(o, At(-foot, -t), 0.0, kKrMBeadSheetSide);
  o->width = 2 * e;
  return 0;
}

int VShape(const KrMBeadSectionSpec &s, KrMBeadOutline *o) {
  const double t = s.thickness, h = s.height, E = s.sideAngle, R = t + s.radius;
  if (!std::isfinite(E) || E < 0 || E >= tw::kPi / 2 || !Good(s.radius)) return TW_E_INVALIDARG;
  const TWPoint3 k = At(0, h - R);
  const TWPoint3 pa = k + R * TWVector3{std::cos(E), std::sin(E), 0};
  const TWPoint3 pb = k + R * TWVector3{-std::cos(E), std::sin(E), 0};
  // The walls leave the apex arc tangentially down to the sheet face (run) and on to the far face.
  const double run = (h - (1 - std::sin(E)) * R) / std::cos(E);
  if (!Good(run)) return TW_E_INVALIDARG;
  const double through = run + t / std::cos(E);
  const TWVector3 n1{std::sin(E), -std::cos(E), 0}, n2{-std::sin(E), -std::cos(E), 0};
  Add(o, pa + through * n1, 0.0, kKrMBeadWall1);
  Add(o, pa, std::tan((tw::kPi - 2 * E) / 4), kKrMBeadBottom);
  Add(o, pb, 0.0, kKrMBeadWall2);
  Add(o, pb + through * n2, 0.0, kKrMBeadSheetSide);
  o->width = 2 * (pa + run * n1).x;
  return 0;
}

}  // namespace

int KrMBeadSectionOutline(const KrMBeadSectionSpec &spec, KrMBeadOutline *outline) {
  if (!outline) return TW_E_INVALIDARG;
  *outline = {};
  outline->normal = {0, 0, 1};
  // A height no more than the smallest size presses nothing the kernel can hold: the circular
  // section of one left the part as it was, the U built walls 1e-6 high.
  if (!Good(spec.thickness) || !(Good(spec.height) && spec.height > tw::kSmallestSize)) return TW_E_INVALIDARG;
  int status = TW_E_INVALIDARG;
  switch (spec.type) {
    case kKrMBeadCircular: status = Circular(spec, outline); break;
    case kKrMBeadU: status = UShape(spec, outline); break;
    case kKrMBeadV: status = VShape(spec, outline); break;
    default: break;
  }
  if (status || !Good(outline->width)) {
    *outline = {};
    outline->normal = {0, 0, 1};
    return TW_E_INVALIDARG;
  }
  Add(outline, outline->points.front(), 0.0, 0);
  return 0;
}

int KrMComputeBeadFootprintWidth(int roundsCode, const KrMBeadSectionSpec &spec, double width, double dieRadius,
                                 double *footprintWidth) {
  if (!footprintWidth) return TW_E_INVALIDARG;
  if (roundsCode == kKrMBeadNoRounds) {
    *footprintWidth = width;
    return 0;
  }
  switch (spec.type) {
    case kKrMBeadU:
    case kKrMBeadV:
      *footprintWidth = width + 2 * dieRadius / std::tan((spec.sideAngle + tw::kPi / 2) / 2);
      return 0;
    case kKrMBeadCircular: {
      const double R = spec.thickness + spec.radius + dieRadius, h = spec.height;
      *footprintWidth = 2 * std::sqrt(R * R - (R - h) * (R - h));
      return 0;
    }
    default: return TW_E_FAIL;
  }
}

namespace {

// The outline of the type as a marked one-face sheet. The outline's status for sizes that give
// no outline, 0x80004005 when the sheet cannot be made.
int BuildTypedSection(const KrMBeadSectionSpec &spec, double *width, int *wire) {
  if (!width || !wire) return TW_E_INVALIDARG;
  *wire = 0;
  KrMBeadOutline outline;
  if (int status = KrMBeadSectionOutline(spec, &outline)) return status;
  if (KrMMakeOutlineSheet(outline, {}, wire, nullptr)) return TW_E_FAIL;
  *width = outline.width;
  return 0;
}

}  // namespace

int KrMBuildCircularBeadSection(double thickness, double height, double radius, double *width, int *wire) {
  return BuildTypedSection({.type = kKrMBeadCircular, .thickness = thickness, .height = height, .radius = radius},
                           width, wire);
}

int KrMBuildUBeadSection(double thickness, double height, double bottomWidth, double sideAngle, double *width,
                         int *wire) {
  return BuildTypedSection({.type = kKrMBeadU,
                            .thickness = thickness,
                            .height = height,
                            .bottomWidth = bottomWidth,
                            .sideAngle = sideAngle},
                           width, wire);
}

int KrMBuildVBeadSection(double thickness, double height, double sideAngle, double radius, double *width, int *wire) {
  return BuildTypedSection(
      {.type = kKrMBeadV, .thickness = thickness, .height = height, .sideAngle = sideAngle, .radius = radius}, width,
      wire);
}

int KrMMarkEdgeBetweenPoints(int wire, const TWPoint3 &a, const TWPoint3 &b, int marker) {
  int edge = 0;
  if (TWFindEdgeByEndPoints(wire, &a, &b, &edge) || !edge) return TW_E_FAIL;
  const int status = KrMSMPutAttribute(edge, marker);
  return status < 0 ? status : 0;
}

int KrMMarkBeadSectionTopEdges(int wire, const TWPoint3 &p1, const TWPoint3 &p2, const TWPoint3 &p3,
                               const TWPoint3 &p4) {
  const TWPoint3 *chain[4] = {&p1, &p2, &p3, &p4};
  for (int i = 0; i < 3; ++i)
    if (int status = KrMMarkEdgeBetweenPoints(wire, *chain[i], *chain[i + 1], kKrMBeadSheetSide)) return status;
  return 0;
}

int KrMSplitBeadSectionInHalves(int *half1, int wire, int *half2) {
  if (!half1 || !half2) return TW_E_INVALIDARG;
  *half1 = *half2 = 0;
  CTWScratchBody copy, plane;
  if (QZ_ENTITY_copy(wire, copy.Out())) return TW_E_FAIL;
  const QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  if (QZ_PLANE_create(&sf, plane.Out())) return TW_E_FAIL;
  QZ_section_r_t cut{};
  const int err = TWSMSectionWithSurface(copy.Get(), plane.Get(), QZ_section_keep_both_c, &cut);
  (void)copy.Release();  // the section consumed or kept it in its lists
  int status = TW_E_FAIL;
  if (err == 0 && cut.status != QZ_section_result_failed_c && cut.n_front > 0 && cut.n_back > 0) {
    *half1 = cut.back[0];
    *half2 = cut.front[0];
    status = 0;
  }
  // Pieces beyond the first on each side (none for a convex section) and, on failure, all.
  for (int i = status ? 0 : 1; i < cut.n_front; ++i) TWDeleteScratch(cut.front[i]);
  for (int i = status ? 0 : 1; i < cut.n_back; ++i) TWDeleteScratch(cut.back[i]);
  (void)QZ_section_r_f(&cut);  // the lists only
  return status;
}

int KrMRegisterBeadSectionSegments(int wire, int featureId, int featureTag) {
  int sheetSide = kFirstSheetSideSegment;
  for (int marker : {kKrMBeadWall1, kKrMBeadWall2, kKrMBeadSheetSide, kKrMBeadBottom}) {
    TAG_LIST edges;
    if (KrMSMFindEdgesWithAttributeValue(wire, marker, &edges) < 0) return TW_E_FAIL;
    for (int edge : edges.to_vector()) {
      int id = marker == kKrMBeadWall1 ? kWall1Segment : marker == kKrMBeadWall2 ? kWall2Segment : kBottomSegment;
      if (marker == kKrMBeadSheetSide) {
        id = sheetSide;
        if (sheetSide < kLastSheetSideSegment) ++sheetSide;
      }
      if (KrMMNKRSetSegmentId(featureTag, edge, id, featureId) < 0) return TW_E_FAIL;
    }
  }
  return 0;
}

int KrMBuildBeadSection(const KrMBeadSectionSpec &spec, int featureId, int featureTag, KrMBeadSection *section) {
  if (!section) return TW_E_INVALIDARG;
  *section = {};
  KrMBeadOutline outline;
  if (int status = KrMBeadSectionOutline(spec, &outline)) return status;
  CTWScratchBody wire;
  double width = 0.0;
  int status = TW_E_INVALIDARG;
  switch (spec.type) {
    case kKrMBeadCircular:
      status = KrMBuildCircularBeadSection(spec.thickness, spec.height, spec.radius, &width, wire.Out());
      break;
    case kKrMBeadU:
      status = KrMBuildUBeadSection(spec.thickness, spec.height, spec.bottomWidth, spec.sideAngle, &width, wire.Out());
      break;
    case kKrMBeadV:
      status = KrMBuildVBeadSection(spec.thickness, spec.height, spec.sideAngle, spec.radius, &width, wire.Out());
      break;
    default: break;
  }
  if (status) return status;
  if (KrMRegisterBeadSectionSegments(wire.Get(), featureId, featureTag)) return TW_E_FAIL;
  int half1 = 0, half2 = 0;
  if (KrMSplitBeadSectionInHalves(&half1, wire.Get(), &half2)) return TW_E_FAIL;
  // The cut leaves the halves' edges without their roles; the cut edge on x = 0 takes none.
  const TWVector3 cut{1, 0, 0};
  if (KrMMarkEdgesOnOutline(half1, outline, &cut, {0, 0, 0}) || KrMMarkEdgesOnOutline(half2, outline, &cut, {0, 0, 0})) {
    TWDeleteScratch(half1);
    TWDeleteScratch(half2);
    return TW_E_FAIL;
  }
  *section = {.wire = wire.Release(), .half1 = half1, .half2 = half2, .width = width};
  return 0;
}
