#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "formed/bead_sweep.h"
#include "formed/louver_curves.h"
#include "formed/louver_driver.h"
#include "formed/louver_sections.h"
#include "formed/outline_sheets.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/section_solid.h"
#include "taglist/tag_list.h"

namespace {

// Flange bind data of the hood's faces: family 4, variant 4, the kind by face and piece.
constexpr int kBindFamily = 4, kFormedVariant = 4;
enum Piece { kFirstEnd = 0, kMiddle = 1, kSecondEnd = 2 };

int KindOf(int marker, Piece piece) {
  static const int kinds[5][3] = {
      {403, 409, 416},  // outer arc
      {404, 410, 417},  // inner arc
      {0, 413, 0},      // apex edge: on the spin axis, no face in the ends
      {405, 411, 418},  // punch round
      {406, 412, 419},  // die round
  };
  switch (marker) {
    case kKrMFormedOuterArc: return kinds[0][piece];
    case kKrMFormedInnerArc: return kinds[1][piece];
    case kKrMFormedApex: return kinds[2][piece];
    case kKrMFormedPunchRound: return kinds[3][piece];
    case kKrMFormedDieRound: return kinds[4][piece];
    default: return 0;
  }
}

// The shape of the hood: rho, the outer arc's radius less h, tangent to the face at the apex's
// foot; q, the run of the inner arc from the apex down to the far face.
struct HoodShape {
  double rho, q;
};
HoodShape ShapeOf(const KrMLouverGeometry &g) {
  const double theta = std::atan(g.d / g.h);
  const double rho = std::fabs(g.d / std::tan(tw::kPi - 2 * theta));
  return {rho, std::sqrt((rho - g.t) * 2 * g.h + g.h * g.h)};
}

// Pa..Pe of the section, the arc centre and the bulges of the two arcs about the plane's normal
// H x L.
struct SectionPoints {
  TWPoint3 a, b, c, d, e, centre;
  double outerBulge, innerBulge;
  TWVector3 normal;
};
SectionPoints PointsOf(const KrMLouverGeometry &g) {
  const HoodShape shape = ShapeOf(g);
  SectionPoints p{};
  p.a = KrMLouverRisesFromSlitFace(g) ? g.S : g.S + g.t * g.H;
  p.b = p.a + g.d * g.L + g.h * g.H;
  p.c = p.b - g.t * g.H;
  p.d = p.c - g.h * g.H - shape.q * g.L;
  p.e = p.a - g.t * g.H;
  p.centre = p.b - (g.h + shape.rho) * g.H;
  p.normal = TWUnitVector(TWCross(g.H, g.L));
  // The outer arc turns about the normal from Pa up to the apex, the inner one back down.
  const double outer = TWSafeAcos(TWDot(TWUnitVector(p.a - p.centre), TWUnitVector(p.b - p.centre)));
  const double inner = TWSafeAcos(TWDot(TWUnitVector(p.c - p.centre), TWUnitVector(p.d - p.centre)));
  p.outerBulge = std::tan(outer / 4);
  p.innerBulge = -std::tan(inner / 4);
  return p;
}

int Marked(int body, int marker, std::vector<int> *faces) {
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(body, marker, &found) < 0) return TW_E_FAIL;
  *faces = found.to_vector();
  return 0;
}

// Each face of the piece that comes from a marked section edge is named with the piece's kind;
// the outer and inner arc faces, and the die and punch round faces, are paired.
int NamePiece(const KrMLouverGeometry &g, int body, Piece piece, int layer) {
  int faces[5] = {0, 0, 0, 0, 0};
  const int markers[5] = {kKrMFormedOuterArc, kKrMFormedInnerArc, kKrMFormedApex, kKrMFormedPunchRound,
                          kKrMFormedDieRound};
  for (int m = 0; m < 5; ++m) {
    std::vector<int> found;
    if (Marked(body, markers[m], &found)) return TW_E_FAIL;
    for (int f : found) {
      const int kind = KindOf(markers[m], piece);
      if (!kind) return TW_E_FAIL;
      if (KrMRegisterFlangeBindData(f, g.namingContext, g.base, kBindFamily, kFormedVariant, kind, g.namingOwner, 0,
                                    0))
        return TW_E_FAIL;
      faces[m] = f;
    }
  }
  if (!faces[0] || !faces[1] || !KrMPairLouverDeformFaces(faces[0], faces[1], layer, g.base).Success())
    return TW_E_FAIL;
  if (faces[4] && faces[3] && !KrMPairLouverDeformFaces(faces[4], faces[3], layer, g.base).Success())
    return TW_E_FAIL;
  return 0;
}

// Every lateral face takes the mark of the section edge it came from.
int MarkLaterals(const std::vector<std::pair<int, int>> &markers, int n, const int *laterals, const int *bases) {
  for (int i = 0; i < n; ++i) {
    const int marker = KrMMarkerOfEdge(markers, bases[i]);
    if (marker && KrMSMPutAttribute(laterals[i], marker) < 0) return TW_E_FAIL;
  }
  return 0;
}

struct Pieces {
  CTWScratchBody section, first, middle, second;
  int middleStart = 0, middleEnd = 0;
};

int BuildPieces(const KrMLouverGeometry &g, const TWPoint3 &apex, Pieces &p, bool *spun) {
  *spun = false;
  const TWVector3 axis = TWUnitVector(TWCross(g.D, g.L));
  // First end: the section spun a quarter turn about the upright through the apex.
  TWKernelArray<QZ_tag_t> sectionFaces;
  if (QZ_ENTITY_copy(p.section.Get(), p.first.Out()) ||
      QZ_BODY_ask_faces(p.first.Get(), sectionFaces.count_out(), sectionFaces.out()) || sectionFaces.count() != 1)
    return TW_E_FAIL;
  const int f0 = sectionFaces[0];
  std::vector<std::pair<int, int>> markers = KrMEdgeMarkers(p.first.Get());
  const QZ_AXIS1_sf_t line{TWToKernel(apex), TWToKernel(axis)};
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (QZ_BODY_spin(p.first.Get(), &line, tw::kPi / 2, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check))
    return TW_E_FAIL;
  if (check == QZ_local_check_failed_c) return 0;
  TW_BODY_save_to_file(p.first.Get(), "sphere1");
  if (MarkLaterals(markers, n, laterals.get(), bases.get())) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(p.first.Get(), faces.count_out(), faces.out())) return TW_E_FAIL;
  int endFace = 0;
  for (QZ_tag_t f : faces) {
    bool lateral = f == f0;
    for (int i = 0; i < n; ++i) lateral = lateral || laterals[i] == f;
    if (lateral) continue;
    if (endFace) return TW_E_FAIL;
    endFace = f;
  }
  if (!endFace || KrMSMPutAttribute(endFace, kKrMFormedEndFace) < 0 ||
      KrMSMPutAttribute(f0, kKrMFormedSectionFace) < 0)
    return TW_E_FAIL;

  // Middle: the section turned into the cross plane and swept along the slit between the ends.
  CTWScratchEntity turn;
  const QZ_VECTOR_t at = TWToKernel(apex), about = TWToKernel(axis);
  if (QZ_ENTITY_copy(p.section.Get(), p.middle.Out()) || QZ_TRANSF_create_rotation(&at, &about, tw::kPi / 2, turn.Out()) ||
      TW_QZ_BODY_transform(p.middle.Get(), turn.Get(), tw::kLinearTolerance))
    return TW_E_FAIL;
  markers = KrMEdgeMarkers(p.middle.Get());
  TAG_LIST starts, ends;
  TWKernelArray<int> sideFaces, sideBases;
  if (TWSweepSheetToSectionSolid(g.namingOwner, p.middle.Get(), &g.L, TWDistance(g.E, g.S) - 2 * g.d, &starts, &ends, 0,
                                 nullptr, 0, &n, sideFaces.out(), sideBases.out(), nullptr) ||
      starts.valid_count() == 0 || ends.valid_count() == 0)
    return TW_E_FAIL;
  TW_BODY_save_to_file(p.middle.Get(), "cylinder");
  if (MarkLaterals(markers, n, sideFaces.get(), sideBases.get())) return TW_E_FAIL;
  p.middleStart = starts[0];
  p.middleEnd = ends[0];

  // Second end: the first mirrored in the plane across the slit's middle.
  CTWScratchEntity mirror;
  const QZ_VECTOR_t middle = TWToKernel(TWMidpoint(g.S, g.E)), normal = TWToKernel(g.L);
  if (QZ_ENTITY_copy(p.first.Get(), p.second.Out()) || QZ_TRANSF_create_reflection(&middle, &normal, mirror.Out()) ||
      TW_QZ_BODY_transform(p.second.Get(), mirror.Get(), tw::kLinearTolerance))
    return TW_E_FAIL;
  TW_BODY_save_to_file(p.second.Get(), "sphere2");
  *spun = true;
  return 0;
}

// The three pieces united, each end glued to the middle's cap in its plane.
int Unite(const KrMFormedLouverArgs &a, Pieces &p) {
  std::vector<int> firstEnd, secondEnd;
  if (Marked(p.first.Get(), kKrMFormedEndFace, &firstEnd) || Marked(p.second.Get(), kKrMFormedEndFace, &secondEnd) ||
      firstEnd.size() != 1 || secondEnd.size() != 1)
    return TW_E_FAIL;
  const QZ_boolean_match_region_t regions[2] = {
      {.o_t_version = 1, .regions = {p.middleStart, firstEnd[0]}, .match_type = QZ_boolean_match_exact_c,
       .tolerance = tw::kLinearTolerance},
      {.o_t_version = 1, .regions = {p.middleEnd, secondEnd[0]}, .match_type = QZ_boolean_match_exact_c,
       .tolerance = tw::kLinearTolerance}};
  QZ_boolean_matched_region_t matched{};
  TWInitBooleanMatchOptions(&matched);
  matched.n_match_regions = 2;
  matched.match_regions = regions;
  QZ_BODY_boolean_o_t options = KrMLouverBooleanOptions(QZ_boolean_unite_c);
  options.matched_region = &matched;
  const int type = a.featureType;
  const int version = TWGetBooleanVersionForFeature(&type, &a.computeVersion, 0);
  const int tools[2] = {static_cast<int>(p.first.Get()), static_cast<int>(p.second.Get())};
  int count = 0;
  TWKernelArray<int> results;
  if (TW_QZ_BODY_boolean_by_version(p.middle.Get(), 2, tools, &options, version, &count, results.out()) || count != 1)
    return TW_E_FAIL;
  (void)p.first.Release();  // consumed
  (void)p.second.Release();
  return 0;
}

}  // namespace

int KrMMakeFormedLouverSection(const KrMLouverGeometry &g, int *section, TWPoint3 *apex) {
  if (!section || !apex) return TW_E_INVALIDARG;
  const SectionPoints p = PointsOf(g);
  const KrMMarkedOutline o{.normal = p.normal,
                           .points = {p.a, p.b, p.c, p.d, p.e, p.a},
                           .bulges = {p.outerBulge, 0, p.innerBulge, 0, 0, 0},
                           .markers = {kKrMFormedOuterArc, kKrMFormedApex, kKrMFormedInnerArc, 0, 0, 0}};
  if (int err = KrMMakeOutlineSheet(o, {}, section, nullptr)) return err == TW_E_FAIL ? kKrMLouverCurveFailed : err;
  TW_BODY_save_to_file(*section, "formedCSW");
  *apex = p.b;
  return 0;
}

int KrMMakeRoundedFormedLouverSection(const KrMLouverGeometry &g, double R, double *sb, int *section, TWPoint3 *apex) {
  if (!section || !apex || !sb) return TW_E_INVALIDARG;
  const SectionPoints p = PointsOf(g);
  const TWPoint3 p0 = p.a - *sb * g.L, p6 = p0 - g.t * g.H;
  // The far face runs from the inner arc's foot straight on past Pe to P6 as one segment: the
  // punch round, concentric with the die round, touches it beyond Pe.
  const KrMMarkedOutline o{
      .normal = p.normal,
      .points = {p0, p.a, p.b, p.c, p.d, p6, p0},
      .bulges = {0, p.outerBulge, 0, p.innerBulge, 0, 0, 0},
      .markers = {0, kKrMFormedOuterArc, kKrMFormedApex, kKrMFormedInnerArc, 0, 0, 0}};
  std::vector<std::pair<TWPoint3, TWPoint3>> tangents;
  if (int err = KrMMakeOutlineSheet(o, {{1, R - g.t, kKrMFormedDieRound}, {4, R, kKrMFormedPunchRound}}, section,
                                    &tangents))
    return err == TW_E_FAIL ? kKrMLouverMarkFailed : err;
  // The die round's end on the face: the one nearer the line P0-P1 is the tangent point there.
  const TWPoint3 &a = tangents[0].first, &b = tangents[0].second;
  const auto offLine = [&](const TWPoint3 &x) { return TWLength(TWCross(x - p0, TWUnitVector(p.a - p0))); };
  *sb = TWDistance(p.a, offLine(a) < offLine(b) ? a : b);
  TW_BODY_save_to_file(*section, "formedCSW");
  *apex = p.b;
  return 0;
}

PartOutcome KrMMakeFormedLouverBody(const KrMLouverGeometry &g, const KrMFormedLouverArgs &a, int *section) {
  if (!section) return KrMSetOutcome(TW_E_INVALIDARG);
  *section = 0;
  Pieces p;
  TWPoint3 apex{};
  const int built = a.round == kKrMLouverSharp ? KrMMakeFormedLouverSection(g, p.section.Out(), &apex)
                    : a.sb                     ? KrMMakeRoundedFormedLouverSection(g, a.R, a.sb, p.section.Out(), &apex)
                                               : TW_E_INVALIDARG;
  if (built) return KrMSetOutcome(TW_E_FAIL);
  bool spun = false;
  int status = BuildPieces(g, apex, p, &spun);
  if (!status && spun) {
    status = NamePiece(g, p.first.Get(), kFirstEnd, a.layer) || NamePiece(g, p.middle.Get(), kMiddle, a.layer) ||
                     NamePiece(g, p.second.Get(), kSecondEnd, a.layer)
                 ? TW_E_FAIL
                 : 0;
    if (!status) status = Unite(a, p);
  }
  // The marks live only while the hood is built.
  if (p.middle && KrMSMRemoveAllAttributes(p.middle.Get()) < 0) status = TW_E_FAIL;
  if (!status && spun) *section = p.middle.Release();
  return KrMSetOutcome(status);
}
