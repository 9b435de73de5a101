/*
 * Builds the flat body of a recognised sheet-metal part from its folded body. The bend transforms
 * are propagated over the folded body first; sheet copies of the layer faces then move into the
 * flat by their matrices, are swept to the sheet thickness and united with the bend pieces. A
 * sharp bend is an edge, not a face: the layer faces beside it lose a strip as wide as the
 * setback, and two half strips carrying the bend allowance take its place. FlatWork holds the
 * bodies made on the way, so a failed build can delete them. Two helpers at the end pass
 * rip-relief marks between faces and edges.
 */
#include "flatpattern/recognised_flat.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/tw_vectors.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "unfold/deformed_bends.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/detach_bend_regions.h"
#include "unfold/faces_on_bends.h"
#include "unfold/flat_body.h"
#include "unfold/kernel_transform.h"
#include "unfold/unbend_driver.h"
#include "unfold/unbend_propagation.h"
#include "unfold/transform_walk.h"
#include "unfold/unfold_pass.h"

namespace {

// An edge of a cut sheet lies on a bend edge when both its ends are this close to it: the cut's
// ends are good to the kernel's fit, not to the linear tolerance.
constexpr double kOnEdgeTolerance = tw::kKernelFitTolerance;
// The face-check fault of loops running against the face's sense.
constexpr int kFaceLoopsReversedFault = 13826;
// How far beyond the sheet a cutting line reaches, in lengths of the edge it runs along.
constexpr double kCutLineReach = 10.0;

// The straight chord between the two ends of an edge. A curved edge is reduced to its chord, so
// the place tests below suit linear bend edges.
struct Segment {
  double a[3];
  double b[3];
};

void AddScaled(double out[3], const double p[3], const double d[3], double s) {
  for (int i = 0; i < 3; ++i) out[i] = p[i] + s * d[i];
}

double DistanceToSegment(const double p[3], const Segment &s) {
  double ab[3], ap[3];
  for (int i = 0; i < 3; ++i) {
    ab[i] = s.b[i] - s.a[i];
    ap[i] = p[i] - s.a[i];
  }
  const double len2 = TWDotProductXYZ(ab, ab);
  // The foot is clamped to the segment, so a point past an end is measured to that end: on the
  // segment from (0,0,0) to (10,0,0) the point (12,0,0) gives t = 1.2, clamped to 1, and the
  // distance 2. A segment of zero length takes t = 0 and measures to its one point.
  double t = len2 > 0.0 ? TWDotProductXYZ(ap, ab) / len2 : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  double foot[3];
  AddScaled(foot, s.a, ab, t);
  double d[3] = {p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]};
  return std::sqrt(TWDotProductXYZ(d, d));
}

// The end-point query reports success as non-zero, unlike the other kernel calls here, where
// success is zero or QZ_ERROR_no_errors.
bool SegmentOf(int edge, Segment *s) { return TW_EDGE_ask_end_points(edge, s->a, s->b) != 0; }

// The kernel's sheet copy carries no attributes, so the pieces along a bend are told by place:
// a face touches the bend when one of its edges lies on a segment of it. -1 on a failed query.
int FaceTouches(int face, const std::vector<Segment> &segments) {
  // Both ends of an edge must lie on one and the same segment. An edge that merely starts at the
  // bend, such as the side of a strip, does not make its face a touching one.
  bool ok = true;
  for (int edge : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
    Segment e{};
    if (!SegmentOf(edge, &e)) return -1;
    for (const Segment &s : segments)
      if (DistanceToSegment(e.a, s) < kOnEdgeTolerance && DistanceToSegment(e.b, s) < kOnEdgeTolerance) return 1;
  }
  return ok ? 0 : -1;
}

std::vector<int> FacesOf(int body, bool *ok) { return TWAskKernelList(QZ_BODY_ask_faces, body, ok); }

// The line through the two points imprinted on every face of the sheet it crosses.
bool ImprintLine(int sheet, const double p0[3], const double p1[3]) {
  double d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double length = std::sqrt(TWDotProductXYZ(d, d));
  // Written as a negated comparison so that a NaN length is refused as well as two coincident
  // points.
  if (!(length > 0.0)) return false;
  CTWScratchEntity line;
  QZ_INTERVAL_t interval{};
  int lineTag = 0;
  if (TW_LINE_create(p0, d, &lineTag, &interval) != 0) return false;
  line.Reset(lineTag);
  bool ok = true;
  // The face list is taken once, before the first imprint, so the faces split off by the line are
  // not visited again.
  for (int face : FacesOf(sheet, &ok)) {
    // The line starts at p0 and its range is given in distances from there: for an edge 5 long it
    // runs from -50 to 55, ten lengths past either end. The cut therefore also crosses a sheet
    // that is wider than the bend edge.
    const int err = QZ_FACE_imprint_curve(face, lineTag, -kCutLineReach * length, (1 + kCutLineReach) * length,
                                          nullptr, nullptr, nullptr, nullptr);
    // A face that the line misses, or whose surface does not hold it, is no failure; on a sheet
    // already split into several faces the line need not meet them all.
    if (err != QZ_ERROR_no_errors && err != QZ_ERROR_missed_face && err != QZ_ERROR_not_on_surface) return false;
  }
  return ok;
}

// The edge's ends moved by the distance along the direction.
void MovedEnds(const Segment &s, const double d[3], double distance, double p0[3], double p1[3]) {
  // Both ends move by the same vector, so the result is parallel to the edge and equally long. A
  // negative distance goes the opposite way, which the strip extension uses.
  AddScaled(p0, s.a, d, distance);
  AddScaled(p1, s.b, d, distance);
}

// Each face of the sheet that touches (or, with keepTouching false, does not touch) the segments
// as a sheet of its own, appended to out.
bool CopyFaces(int sheet, const std::vector<Segment> &segments, bool keepTouching, TAG_LIST *out) {
  bool ok = true;
  for (int face : FacesOf(sheet, &ok)) {
    const int touches = FaceTouches(face, segments);
    if (touches < 0) return false;
    if ((touches == 1) != keepTouching) continue;
    QZ_tag_t copy = 0;
    // Copies made before a failure stay in the list, so the caller has to delete its contents when
    // this answers false.
    if (QZ_FACE_make_sheet_body(1, &face, &copy) != QZ_ERROR_no_errors) return false;
    out->add(copy);
  }
  return ok;
}

void DeleteAll(TAG_LIST *bodies) {
  for (int b : bodies->to_vector()) TWDeleteScratch(b);
  // Emptying the list leaves no dead tags behind, so a second call on the same list finds nothing
  // to delete.
  bodies->purge();
}

}  // namespace

// One unite of all bodies of both lists into the first; the resulting bodies replace *out.
int TWSMUniteFlatPieceLists(TAG_LIST *a, TAG_LIST *b, int featureType, int computeVersion, TAG_LIST *out) {
  // An empty list on either side answers failure and leaves the output alone. A caller that may
  // have nothing to unite has to test for that first, as ExtendHalfBendStrip does.
  if (a->valid_count() == 0 || b->valid_count() == 0) return 0;
  // The tags are copied out before the output list is purged, so the output may be the same list
  // as one of the inputs; ExtendHalfBendStrip passes its strips as both.
  std::vector<int> all = a->to_vector();
  for (int x : b->to_vector()) all.push_back(x);
  const std::vector<int> tools(all.begin() + 1, all.end());
  const unsigned version = static_cast<unsigned>(computeVersion);
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_true;
  // Pieces that do not touch are accepted, as happens along a bend interrupted by a cut-out.
  options.allow_disjoint = QZ_LOGICAL_true;
  // Unions of flat pieces close gaps up to this.
  options.default_tol = tw::kPointTolerance;
  TWKernelArray<int> result;
  if (TW_QZ_BODY_boolean_by_version(all.front(), static_cast<int>(tools.size()), tools.data(), &options,
                                    booleanVersion, result.count_out(), result.out()) != 0)
    return 0;
  out->purge();
  // When the kernel lists no resulting bodies, the first body, into which the others were united,
  // stands for the result.
  if (result.count() == 0) {
    out->add(all.front());
  } else {
    out->add(result.get(), result.count());
  }
  return 1;
}

namespace {

// The face of a one-face planar sheet made sound and facing along the normal: a face whose loops
// run against its sense is turned over, any other fault is mended; faults left fail.
bool MakeFaceSound(int sheet, const double normal[3]) {
  bool ok = true;
  const std::vector<int> faces = FacesOf(sheet, &ok);
  // The check, the mend and the comparison of normals deal with a single face, so a sheet with
  // none or several is refused.
  if (!ok || faces.size() != 1) return false;
  const int face = faces.front();
  int nFaults = 0;
  TWKernelArray<QZ_check_fault_t> faults;
  if (QZ_FACE_check(face, nullptr, &nFaults, faults.out()) != QZ_ERROR_no_errors) return false;
  // Turning the sheet over is enough only when the reversed loops are the sole fault; combined
  // with another fault the face goes to the mend.
  if (nFaults == 1 && faults[0].state == kFaceLoopsReversedFault) {
    if (QZ_BODY_reverse_orientation(sheet) != QZ_ERROR_no_errors) return false;
  } else if (nFaults > 0) {
    int status = 0;
    if (QZ_FACE_mend(face, &status) != QZ_ERROR_no_errors || status != QZ_BODY_mend_ok_c) return false;
  }
  // The normal is read after the repair, because the reversal above may just have changed it. The
  // corner order of a rectangle follows its strip edge, which can run either way, so either side
  // may face up here.
  double n[3];
  if (!TWGetFaceNormalAtPoint(face, nullptr, n)) return false;
  if (TWDotProductXYZ(n, normal) < 0.0 && QZ_BODY_reverse_orientation(sheet) != QZ_ERROR_no_errors) return false;
  return true;
}

// The strips lengthened beyond the bend edge by the distance: a rectangle on each strip edge
// lying on the bend, united with the strips.
int ExtendHalfBendStrip(const std::vector<Segment> &bendSegments, const double D[3], const double N[3],
                        double distance, int featureType, int computeVersion, TAG_LIST *strips) {
  // The rectangles belong to this function until the unite consumes them. A failure on the way
  // deletes them and leaves the list of strips as it was.
  TAG_LIST rectangles;
  for (int strip : strips->to_vector()) {
    bool ok = true;
    for (int edge : TWAskKernelList(QZ_BODY_ask_edges, strip, &ok)) {
      Segment e{};
      if (!SegmentOf(edge, &e)) {
        DeleteAll(&rectangles);
        return 0;
      }
      // A bend can consist of several segments, and lying on one of them is enough.
      bool onBend = false;
      for (const Segment &s : bendSegments)
        onBend = onBend || (DistanceToSegment(e.a, s) < kOnEdgeTolerance && DistanceToSegment(e.b, s) < kOnEdgeTolerance);
      if (!onBend) continue;
      double q0[3], q1[3];
      // D points from the bend edge into the face, so the negative distance puts the far side
      // beyond the bend: with D = (1,0,0) and a distance of 0.12, an edge at x = 0 gets a
      // rectangle reaching to x = -0.12.
      MovedEnds(e, D, -distance, q0, q1);
      const TWPoint3 corners[4] = {{e.a[0], e.a[1], e.a[2]}, {e.b[0], e.b[1], e.b[2]}, {q1[0], q1[1], q1[2]},
                                   {q0[0], q0[1], q0[2]}};
      int rectangle = 0;
      if (TWCreatePlanarSheetFromPoints(4, corners, &rectangle) != 0 || !rectangle) {
        DeleteAll(&rectangles);
        return 0;
      }
      rectangles.add(rectangle);
      if (!MakeFaceSound(rectangle, N)) {
        DeleteAll(&rectangles);
        return 0;
      }
    }
    if (!ok) {
      DeleteAll(&rectangles);
      return 0;
    }
  }
  // No strip edge on the bend means nothing to lengthen, which counts as success. It has to be
  // caught here because the unite answers failure for an empty list.
  if (rectangles.valid_count() == 0) return 1;
  if (!TWSMUniteFlatPieceLists(strips, &rectangles, featureType, computeVersion, strips)) {
    DeleteAll(&rectangles);
    return 0;
  }
  return 1;
}

// The segments of every edge of the face (or of the body, with QZ_BODY_ask_edges) that carries
// the bend id.
bool BendSegmentsOnFace(int face, const TWSMID &id, std::vector<Segment> *segments,
                        QZ_error_t (*edgesOf)(QZ_tag_t, int *, QZ_tag_t **) = QZ_FACE_ask_edges) {
  // Edges without a bend attribute, or whose id cannot be read, are passed over rather than
  // treated as failures. Several edges may carry the same id, and all of them are collected, so an
  // empty result is also a success.
  bool ok = true;
  for (int edge : TWAskKernelList(edgesOf, face, &ok)) {
    TWSMID edgeId{};
    if (!TWSMHasSMBendAttribute(edge, nullptr) || TWSMGetSMID(edge, &edgeId) < 0) continue;
    if (!TWSMIsSameSMID(&edgeId, &id)) continue;
    Segment s{};
    if (!SegmentOf(edge, &s)) return false;
    segments->push_back(s);
  }
  return ok;
}

bool SharpBendSizesOf(int edge, double thickness, TWSMSharpBendSizes *sizes) {
  double radius = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(edge, &radius, &nf, &angle, &props, &kind)) return false;
  *sizes =
      TWSMGetSharpBendSizes({.radius = radius, .thickness = thickness, .neutralFactor = nf, .angle = angle}, props);
  // Sizes that are not finite are refused here, before they can become coordinates of a cutting
  // line or a strip.
  return std::isfinite(sizes->setback) && std::isfinite(sizes->allowance);
}

}  // namespace

// Bend attributes of the edge and of its other-layer bend on the near and far caps of each
// piece (near: facing against the direction).
int TWSMCopyBendAttrsToFlatBendFaces(int edge, const TAG_LIST &bodies, const TWVector3 &direction) {
  TWSMID otherId{};
  QZ_tag_t body = 0;
  if (TWSMGetOtherLayerSMID(edge, &otherId) < 0 || QZ_EDGE_ask_body(edge, &body) != QZ_ERROR_no_errors) return 0;
  // The bend of the other layer is looked up by its id on the body of the edge, and the first
  // carrier found serves for all pieces.
  TAG_LIST others;
  if (!TWSMConvertIDtoFace(body, otherId, &others) || others.valid_count() == 0) return 0;
  const int otherBend = others.to_vector().front();
  const double reversed[3] = {-direction.x, -direction.y, -direction.z};
  for (int piece : bodies.to_vector()) {
    TAG_LIST nearCaps, farCaps;
    if (TWSMGetFacesFacingDirection(piece, reversed, &nearCaps, &farCaps) != 0) return 0;
    // Caps are paired by position within one piece. If the counts differ, the surplus caps keep
    // whatever attributes they had.
    const std::vector<int> n = nearCaps.to_vector(), f = farCaps.to_vector();
    for (std::size_t i = 0; i < n.size() && i < f.size(); ++i) {
      if (!TWSMDeleteSMFABAttribute(n[i]) || !TWSMDeleteSMFABAttribute(f[i]) || TWSMCopyFABAttribute(edge, n[i]) != 0 ||
          TWSMCopyFABAttribute(otherBend, f[i]) != 0)
        return 0;
    }
  }
  return 1;
}

namespace {

// The near caps of the slabs take the layer face's attributes, the far caps those of its first
// other-layer face; pairing stops quietly at the first copy that fails.
PartOutcome PairSlabCaps(int layerFace, const TAG_LIST &slabs, const double direction[3]) {
  TAG_LIST twins;
  if (!TWSMGetOtherLayerFaces(layerFace, &twins).Success() || twins.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
  const int twin = twins.to_vector().front();
  const double reversed[3] = {-direction[0], -direction[1], -direction[2]};
  // Unlike the bend pieces, the slabs share one pair of lists, so the pairing by position runs
  // across all slabs and not slab by slab.
  TAG_LIST nearCaps, farCaps;
  for (int slab : slabs.to_vector())
    if (TWSMGetFacesFacingDirection(slab, reversed, &nearCaps, &farCaps) != 0) return KrMSetOutcome(TW_E_FAIL);
  const std::vector<int> n = nearCaps.to_vector(), f = farCaps.to_vector();
  for (std::size_t i = 0; i < n.size() && i < f.size(); ++i) {
    if (!TWSMDeleteSMFABAttribute(n[i]) || !TWSMDeleteSMFABAttribute(f[i]) ||
        TWSMCopyFABAttribute(layerFace, n[i]) != 0 || TWSMCopyFABAttribute(twin, f[i]) != 0)
      break;
  }
  return KrMSetOutcome(TW_OK);
}

// The bodies built so far, held by the caller of BuildFlat so that they can be deleted after a
// failure at any step. The flat stays 0 until the final unite, which may consume the slabs and
// pieces.
struct FlatWork {
  TAG_LIST slabs;
  TAG_LIST pieces;
  int flat = 0;
};

// Returns at the first failure without cleaning up; that is left to the caller through the work
// record. The propagation has to come before the pieces and slabs, because the sharp-bend strips
// read their fold matrices from the side faces and the slabs read the refold matrix from the
// layer-face attribute.
PartOutcome BuildFlat(int *body, int entity, double thickness, int featureType, int computeVersion, FlatWork *work) {
  TAG_LIST bends;
  int stationary = entity;
  // When an edge is given, the finder supplies the face beside it and may also replace the entity.
  // The entity, not the face, goes on to the propagation and to the reference-thickness case
  // below.
  if (TWIsEntityOfClass(entity, QZ_CLASS_edge)) {
    int face = 0;
    if (!TWSMFindStationaryFaceForEdge(entity, &bends, &entity, &face) || !face) return KrMSetOutcome(TW_E_FAIL);
    stationary = face;
  }
  // A body without faces on its bends is left unchanged; one whose faces cannot be handled keeps
  // them where they lie, and the slabs and bend pieces still cover them.
  (void)TWSMHandleFacesOnBend(0, -1, *body, &stationary, &bends);
  // The flat is built from layer 1, so a stationary face of another layer is exchanged for its
  // counterpart. A face marked as reference thickness skips this; its sweep direction is taken
  // from a bend further down.
  int isRefThk = 0;
  if (!TWSMHasRefThkFaceAttribute(stationary, &isRefThk)) return KrMSetOutcome(TW_E_FAIL);
  if (!isRefThk) {
    int layer = 0;
    if (TWSMGetSMLayer(stationary, &layer) < 0) return KrMSetOutcome(TW_E_FAIL);
    if (layer != 1) {
      TAG_LIST twins;
      if (!TWSMGetOtherLayerFaces(stationary, &twins).Success() || twins.valid_count() == 0)
        return KrMSetOutcome(TW_E_FAIL);
      stationary = twins.to_vector().front();
    }
  }

  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(*body, 1, &faceAttributes, &bendAttributes)) return KrMSetOutcome(TW_E_FAIL);
  // Each bend attribute is resolved to the first face or edge carrying its id. The list may
  // already hold bends found for the stationary edge, so duplicates are removed afterwards; a
  // negative answer of that step is passed on as the status.
  for (int a : bendAttributes.to_vector()) {
    TWSMID id{};
    TAG_LIST carriers;
    if (TWSMFABAttrGetId(&a, &id) != 0 || !TWSMConvertIDtoFace(*body, id, &carriers) || carriers.valid_count() == 0)
      return KrMSetOutcome(TW_E_FAIL);
    bends.add(carriers.to_vector().front());
  }
  const int unique = TWSMKeepUniqueLayerOneBends(&bends);
  if (unique < 0) return KrMSetOutcome(unique);
  TAG_LIST sharpBends, bendFaces;
  // The class of the carrier decides the route: an edge is a sharp bend and gets strips made from
  // its two side faces, a face has its region detached from the body.
  for (int bend : bends.to_vector()) (TWIsEntityOfClass(bend, QZ_CLASS_edge) ? sharpBends : bendFaces).add(bend);
  // Deformed bends start from bend faces; a sharp bend, an edge, starts none.
  TWSMIDArray deformed;
  if (!TWSMCollectDeformedBendIds(&bendFaces, &deformed) || !TWSMResetRefoldMatrices(*body).Success())
    return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST toUnfold = bends;
  const PartOutcome propagated =
      TWSMPropagateBendTransform(nullptr, *body, TWSMPropagationArgs{entity, thickness, &toUnfold, 0});
  if (!propagated.Success()) return propagated;

  const unsigned version = static_cast<unsigned>(computeVersion);
  if (bendFaces.valid_count() > 0) {
    int special = 0;
    PartOutcome detached;
    // The variant with a piece map is used for a lone bend face on a non-elementary surface. With
    // two or more bend faces the plain detach runs, even when one of them is of that kind.
    if (TWSMBendListHasNonElementarySurface(bendFaces, &special) && special && bendFaces.valid_count() == 1) {
      TWSMPieceToBendMap pieceMap;
      detached = TWSMDetachBendRegionsWithPieceMap(&bendFaces, thickness, &work->pieces, -1, featureType, *body, 0, 0,
                                                   version, &pieceMap, 0, 0);
    } else {
      detached = TWSMDetachBendRegions(&bendFaces, thickness, &work->pieces, -1, featureType, *body, 0, 0, version, 0, 0);
    }
    if (!detached.Success()) return KrMSetOutcome(TW_E_FAIL);
  }
  for (int edge : sharpBends.to_vector()) {
    TAG_LIST made;
    if (!TWSMBuildFlatSharpBend(edge, thickness, featureType, computeVersion, &made)) return KrMSetOutcome(TW_E_FAIL);
    work->pieces.add(made);
  }
  if (deformed.size > 0) {
    TAG_LIST developed;
    const int status = TWSMDevelopDeformedBends(*body, thickness, &bendFaces, &work->pieces, &deformed, -1, featureType,
                                                0, version, 0, &developed);
    // Added before the status is tested, so that bodies left by a failed development are deleted
    // along with the other pieces.
    work->pieces.add(developed);
    if (status < 0) return KrMSetOutcome(status);
  }

  double normal[3];
  // With reference thickness the normal is that of the bend found at the entity, taken at the
  // midpoint of the edge, so the entity has to be an edge in this case. Otherwise the layer 1
  // stationary face supplies it.
  if (isRefThk) {
    int bend = 0;
    double mid[3];
    if (!TWSMFindSheetMetalBend(entity, &bend, nullptr) || !bend || TWSMGetEdgeMidPoint(entity, mid) != 0 ||
        !TWGetFaceNormalAtPoint(bend, mid, normal))
      return KrMSetOutcome(TW_E_FAIL);
  } else if (!TWGetFaceNormalAtPoint(stationary, nullptr, normal)) {
    return KrMSetOutcome(TW_E_FAIL);
  }
  // Opposite to the normal, so that the slabs grow from the layer face into the sheet.
  const double direction[3] = {-normal[0], -normal[1], -normal[2]};
  for (int a : faceAttributes.to_vector())
    if (!TWSMBuildFlatSlabOfLayerFace(nullptr, a, *body, thickness, direction, &work->slabs).Success())
      return KrMSetOutcome(TW_E_FAIL);
  // A unite that reports success without a body is still a failure, so a successful return implies
  // a non-zero flat.
  if (!TWSMUniteBodyLists(&work->slabs, &work->pieces, 0, featureType, version, &work->flat).Success() || !work->flat)
    return KrMSetOutcome(TW_E_FAIL);
  TW_BODY_save_to_file(work->flat, "flatbody");
  return KrMSetOutcome(TW_OK);
}

}  // namespace

int TWSMExtendHalfBendStrip(int edge, const TWVector3 &D, const TWVector3 &N, double distance, int featureType,
                            int computeVersion, TAG_LIST *strips) {
  TWSMID id{};
  QZ_tag_t body = 0;
  std::vector<Segment> bend;
  // The bend's segments are gathered from the whole body, not from one side face, so the caller
  // needs to pass just the edge.
  if (!strips || TWSMGetSMID(edge, &id) < 0 || QZ_EDGE_ask_body(edge, &body) != QZ_ERROR_no_errors ||
      !BendSegmentsOnFace(static_cast<int>(body), id, &bend, QZ_BODY_ask_edges))
    return 0;
  const double d[3] = {D.x, D.y, D.z}, n[3] = {N.x, N.y, N.z};
  return ExtendHalfBendStrip(bend, d, n, distance, featureType, computeVersion, strips);
}

// The sheet turns by pi minus the bend angle. The setback runs from the sharp edge to where the
// rounding would begin, the allowance is the arc length at the neutral layer. Radius 3, thickness
// 1, neutral factor 0.5 and an angle of pi/2 give a turn of 1.571, a setback of 3 * tan(0.785) = 3
// and an allowance of (2 + 0.5) * 1.571 = 3.927. With TWSMFABPropInner the radius is already the
// inner one, and the allowance becomes (3 + 0.5) * 1.571 = 5.498.
TWSMSharpBendSizes TWSMGetSharpBendSizes(const TWSMBendNumbers &bend, int props) {
  const double open = tw::kPi - bend.angle;
  const double inner = (props & TWSMFABPropInner) ? bend.radius : bend.radius - bend.thickness;
  return {bend.radius * std::tan(open / 2), (inner + bend.neutralFactor * bend.thickness) * open};
}

// The return value tells whether the query worked; the answer itself is in the output. A null id
// accepts an edge of any bend, while a given id passes over other bends and edges whose id cannot
// be read.
int TWSMFaceHasSharpBendEdge(int face, int *out, const TWSMID *id) {
  if (!out) return 0;
  *out = 0;
  bool ok = true;
  for (int edge : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
    if (!TWSMHasSMBendAttribute(edge, nullptr)) continue;
    TWSMID edgeId{};
    if (id && (TWSMGetSMID(edge, &edgeId) < 0 || !TWSMIsSameSMID(&edgeId, id))) continue;
    *out = 1;
    break;
  }
  return ok ? 1 : 0;
}

int TWSMGetFacesOfSharpBend(int edge, int *face1, int *face2) {
  if (!face1 || !face2) return 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  // A border edge, or one where three or more faces meet, has no pair of sides; the outputs are
  // then left as they were.
  if (!ok || faces.size() != 2) return 0;
  *face1 = faces[0];
  *face2 = faces[1];
  return 1;
}

// The sheet carries no attributes, so the bend edges are read from the original face and the
// sheet's faces are matched to them by place. This requires a sheet that still lies where the face
// does, before any move into the flat, and a line imprinted beforehand; otherwise the face
// touching the bend would be the whole sheet.
int TWSMDeleteSheetFacesAtSharpBend(int sheet, TWSMID id, int face) {
  std::vector<Segment> bend;
  if (!BendSegmentsOnFace(face, id, &bend)) return 0;
  bool ok = true;
  // The faces are collected first and deleted in one call, so no face is queried after the sheet
  // has changed.
  std::vector<int> touching;
  for (int f : FacesOf(sheet, &ok)) {
    const int touches = FaceTouches(f, bend);
    if (touches < 0) return 0;
    if (touches) touching.push_back(f);
  }
  if (TWDeleteSheetFaces(static_cast<int>(touching.size()), touching.data(), false) != QZ_ERROR_no_errors) return 0;
  return ok ? 1 : 0;
}

int TWSMCutSetbackStripsFromFaceSheet(int face, int *sheet) {
  if (!sheet) return 0;
  *sheet = 0;
  // The scratch body owns the sheet until it is released at the end, so on an early return the
  // output stays 0.
  CTWScratchBody work;
  if (QZ_FACE_make_sheet_body(1, &face, work.Out()) != QZ_ERROR_no_errors) return 0;
  TW_BODY_save_to_file(work.Get(), "origsh");
  // A bend made of several edges is cut once: the line reaches far past the first edge, and the
  // deletion takes the faces along all segments with that id.
  TWSMIDArray handled;
  bool ok = true;
  for (int edge : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
    TWSMID id{};
    if (!TWSMHasSMBendAttribute(edge, nullptr) || TWSMGetSMID(edge, &id) < 0 || TWSMIDArrayHasElem(&handled, &id))
      continue;
    double start[3], across[3], normal[3];
    TWSMSharpBendSizes sizes{};
    Segment s{};
    std::vector<Segment> bend;
    // A thickness of 0 will do here, since the setback depends on radius and angle alone; the
    // allowance computed with it is not used.
    if (!TWSMGetLinearEdgeFrameOnFace(face, edge, start, across, normal) || !SharpBendSizesOf(edge, 0.0, &sizes) ||
        !SegmentOf(edge, &s) || !BendSegmentsOnFace(face, id, &bend))
      return 0;
    double p0[3], p1[3];
    MovedEnds(s, across, sizes.setback, p0, p1);
    // The order matters: the line separates the strip between the bend and the setback, the
    // deletion removes it, and clearing redundant topology then rejoins faces that the long line
    // split elsewhere, so the next bend starts from a tidy sheet.
    if (!ImprintLine(work.Get(), p0, p1)) return 0;
    TW_BODY_save_to_file(work.Get(), "shaftimp");
    if (!TWSMDeleteSheetFacesAtSharpBend(work.Get(), id, face)) return 0;
    TW_BODY_save_to_file(work.Get(), "shaftdel");
    handled.Add(id);
    if (QZ_TOPOL_delete_redundant(work.Get()) != QZ_ERROR_no_errors) return 0;
    TW_BODY_save_to_file(work.Get(), "shaftred");
  }
  if (!ok) return 0;
  *sheet = work.Release();
  return 1;
}

int TWSMBuildHalfBendStrip(int face, int edge, double thickness, int featureType, int computeVersion,
                           TAG_LIST *strips) {
  if (!strips) return 0;
  TWSMID id{};
  double start[3], D[3], N[3];
  TWSMSharpBendSizes sizes{};
  Segment s{};
  std::vector<Segment> bend;
  if (TWSMGetSMID(edge, &id) < 0 || !TWSMGetLinearEdgeFrameOnFace(face, edge, start, D, N) ||
      !SharpBendSizesOf(edge, thickness, &sizes) || !SegmentOf(edge, &s) || !BendSegmentsOnFace(face, id, &bend))
    return 0;
  // L is the width that the slab loses at this bend and H the width that the flat needs on this
  // side. The border at distance L from the edge stays put and the bend side is moved, so the
  // strip still meets the slab cut at the same L.
  const double L = sizes.setback, H = sizes.allowance / 2;

  TAG_LIST made;
  {
    // The imprint is made on a scratch copy, and the strips are copied out of it as sheets of
    // their own, so the folded body is not touched.
    CTWScratchBody work;
    double p0[3], p1[3];
    MovedEnds(s, D, L, p0, p1);
    if (QZ_FACE_make_sheet_body(1, &face, work.Out()) != QZ_ERROR_no_errors || !ImprintLine(work.Get(), p0, p1))
      return 0;
    TW_BODY_save_to_file(work.Get(), "afimp");
    if (!CopyFaces(work.Get(), bend, true, &made)) {
      DeleteAll(&made);
      return 0;
    }
  }
  // With a setback of 3 and an allowance of 3.927, H is 1.963: the line runs 1.037 from the edge
  // and the part from 1.037 to 3 is kept. With a turn of 0.5, an inner radius of 1, thickness 1
  // and neutral factor 0.5, L is 0.255 and H is 0.375, so the strip is lengthened by 0.120 beyond
  // the edge instead.
  if (L > H) {
    // The setback strip is wider than half the allowance: keep its H-wide part next to the slab.
    double p0[3], p1[3];
    MovedEnds(s, D, L - H, p0, p1);
    TAG_LIST cut;
    for (int strip : made.to_vector()) {
      // After this second imprint the part that touches the bend is the surplus, so the faces that
      // do not touch it are the ones copied.
      if (!ImprintLine(strip, p0, p1) || !CopyFaces(strip, bend, false, &cut)) {
        DeleteAll(&cut);
        DeleteAll(&made);
        return 0;
      }
    }
    // The trimmed strips are separate copies, so the wider ones have to be deleted before their
    // list is replaced.
    DeleteAll(&made);
    made = cut;
  // A strip already as wide as half the allowance is left alone.
  } else if (H - L >= tw::kLinearTolerance) {
    if (!TWSMExtendHalfBendStrip(edge, TWVectorFrom(D), TWVectorFrom(N), H - L, featureType, computeVersion, &made)) {
      DeleteAll(&made);
      return 0;
    }
  }
  if (made.valid_count() > 0) TW_BODY_save_to_file(made.to_vector().front(), "bfpiece");
  strips->add(made);
  return 1;
}

int TWSMBuildFlatSharpBend(int edge, double thickness, int featureType, int computeVersion, TAG_LIST *pieces) {
  if (!pieces) return 0;
  int f1 = 0, f2 = 0;
  double n1[3];
  if (!TWSMGetFacesOfSharpBend(edge, &f1, &f2) || !TWGetFaceNormalAtPoint(f1, nullptr, n1)) return 0;
  TAG_LIST strips;
  TWVector3 rotated{};
  // Both sides go the same way: the half strip is made in the folded position and then moved by
  // the fold matrix of its own side face. The widths add up to the allowance, in the example above
  // 1.963 + 1.963 = 3.927 after rounding.
  for (int side : {f1, f2}) {
    TAG_LIST half;
    TWTmat fold;
    if (TWSMGetSMFoldMat(side, &fold) != 0 || !TWSMBuildHalfBendStrip(side, edge, thickness, featureType,
                                                                      computeVersion, &half)) {
      DeleteAll(&half);
      DeleteAll(&strips);
      return 0;
    }
    // The turned normal of the first side sets the sweep direction for the strips of both sides,
    // so all of them are thickened towards the same side of the flat.
    if (side == f1) rotated = TWMathTransformVector(fold, {n1[0], n1[1], n1[2]});
    for (int strip : half.to_vector())
      if (TWTransformBodyByTmat(strip, fold) != 0) {
        DeleteAll(&half);
        DeleteAll(&strips);
        return 0;
      }
    strips.add(half);
  }
  double direction[3] = {-rotated.x, -rotated.y, -rotated.z};
  // Brought to unit length before scaling, so that the sweep is as long as the sheet is thick.
  TWNormaliseVector(direction, direction);
  const QZ_VECTOR_t path{{direction[0] * thickness, direction[1] * thickness, direction[2] * thickness}};
  for (int strip : strips.to_vector()) {
    TW_BODY_save_to_file(strip, "tbody");
    int check = 0;
    if (QZ_BODY_sweep(strip, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, &check) != QZ_ERROR_no_errors) {
      DeleteAll(&strips);
      return 0;
    }
  }
  // The unite needs a first body and at least one more; fewer strips mean that a side of the bend
  // yielded nothing.
  if (strips.valid_count() < 2) {
    DeleteAll(&strips);
    return 0;
  }
  TAG_LIST first, rest;
  const std::vector<int> all = strips.to_vector();
  first.add(all.front());
  for (std::size_t i = 1; i < all.size(); ++i) rest.add(all[i]);
  TAG_LIST united;
  if (!TWSMUniteFlatPieceLists(&first, &rest, featureType, computeVersion, &united)) {
    DeleteAll(&strips);
    return 0;
  }
  // The strips have gone into the united bodies by now, so from here on those are what a failure
  // has to delete.
  if (!TWSMCopyBendAttrsToFlatBendFaces(edge, united, TWVectorFrom(direction))) {
    DeleteAll(&united);
    return 0;
  }
  pieces->add(united);
  return 1;
}

PartOutcome TWSMBuildFlatSlabOfLayerFace(PartOutcome *outcome, int faceAttribute, int body, double thickness,
                                         const double direction[3], TAG_LIST *slabs) {
  if (!slabs || !direction) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int a = faceAttribute;
  TWSMID id{};
  TWTmat refold;
  TAG_LIST faces;
  if (TWSMFABAttrGetId(&a, &id) != 0 || TWSMFABAttrGetRefoldMat(&a, &refold) != 0 ||
      !TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  // One sharp-bend edge on any face with this id sends all its faces through the branch that cuts,
  // moves and sweeps them here.
  bool anySharp = false;
  for (int face : faces.to_vector()) {
    int sharp = 0;
    if (!TWSMFaceHasSharpBendEdge(face, &sharp, nullptr)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
    anySharp = anySharp || sharp;
  }
  TAG_LIST made;
  if (!anySharp) {
    // Faces without a sharp-bend edge are copied whole: the unfold's slabs serve as they are.
    if (!TWSMMakeFaceSlabs(nullptr, faceAttribute, body, thickness, direction, &made).Success()) {
      DeleteAll(&made);
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    }
  } else {
    double unit[3];
    TWNormaliseVector(unit, direction);
    const QZ_VECTOR_t path{{unit[0] * thickness, unit[1] * thickness, unit[2] * thickness}};
    for (int face : faces.to_vector()) {
      int sharp = 0, sheet = 0;
      bool ok = TWSMFaceHasSharpBendEdge(face, &sharp, nullptr) != 0;
      // In a mixed group, a face without a sharp-bend edge of its own is copied whole, while the
      // others lose their setback strips.
      ok = ok && (sharp ? TWSMCutSetbackStripsFromFaceSheet(face, &sheet) != 0
                        : QZ_FACE_make_sheet_body(1, &face, &sheet) == QZ_ERROR_no_errors);
      // Listed as soon as it exists, so that a failure in a later step deletes this sheet too.
      if (sheet) made.add(sheet);
      if (ok) TW_BODY_save_to_file(sheet, "fbdry");
      // The sweep direction is given for the flat, so the sheet has to be moved there before it is
      // swept; the setback cut came earlier because it compares places on the folded body.
      ok = ok && TWTransformBodyByTmat(sheet, refold) == 0;
      if (ok) TW_BODY_save_to_file(sheet, "tfbdry");
      int check = 0;
      ok = ok && QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, &check) == QZ_ERROR_no_errors;
      if (!ok) {
        DeleteAll(&made);
        return TWSMFinishOutcome(outcome, TW_E_FAIL);
      }
    }
  }
  // The faces were found by one id, so the first of them supplies the attributes for all slabs
  // made here.
  if (!PairSlabCaps(faces.to_vector().front(), made, direction).Success()) {
    DeleteAll(&made);
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  }
  slabs->add(made);
  return TWSMFinishOutcome(outcome, TW_OK);
}

PartOutcome TWSMBuildFlatBodyOfRecognizedPart(PartOutcome *outcome, int *body, int stationaryEntity, double thickness,
                                              int featureType, int computeVersion, int *flatBody) {
  if (!body || !*body || !flatBody) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  FlatWork work;
  PartOutcome built = BuildFlat(body, stationaryEntity, thickness, featureType, computeVersion, &work);
  if (built.Success()) {
    // The recognition's markers served only this build; one left behind would be read as a side
    // face by the next recognition, so a failed removal fails the build.
    if (KrMSMRemoveAllAttributes(*body) != TW_OK) built = KrMSetOutcome(TW_E_FAIL);
  }
  // The matrices written by the propagation have served their purpose once the flat exists, and a
  // failed reset turns the whole build into a failure.
  if (built.Success() && !TWSMResetRefoldMatrices(*body).Success()) built = KrMSetOutcome(TW_E_FAIL);
  if (!built.Success()) {
    // The unite may already have consumed some slabs or pieces, so just the bodies that still
    // exist are deleted. The flat is included, since a cleanup step can fail after it was built.
    TAG_LIST leftovers;
    for (TAG_LIST *list : {&work.slabs, &work.pieces})
      for (int b : list->to_vector())
        if (TWEntityExists(b)) leftovers.add(b);
    if (work.flat && TWEntityExists(work.flat)) leftovers.add(work.flat);
    DeleteAll(&leftovers);
    // A failed outcome that carries a zero status is reported as TW_E_FAIL, so it cannot be taken
    // for success.
    return TWSMFinishOutcome(outcome, built.GetStatus() ? built.GetStatus() : TW_E_FAIL);
  }
  *flatBody = work.flat;
  return TWSMFinishOutcome(outcome, TW_OK);
}

// Works together with TWSMPlaceRipReliefOnMarkedEdges: the relief of a neighbouring face is
// recorded on the common edge, from which the other function can find the adjoining faces again.
int TWSMMarkRipReliefEdgesOfFace(int face) {
  TAG_LIST neighbours;
  if (!TWSMGetAdjacentFaces(face, &neighbours)) return TW_E_FAIL;
  for (int neighbour : neighbours.to_vector()) {
    if (!SMSMFaceHasRipReliefAttribute(neighbour)) continue;
    int edge = 0;
    // A relief neighbour for which no common edge is found is a failure; marks already put on the
    // edges of earlier neighbours stay.
    if (TWSMFindCommonEdgeOfFaces(face, neighbour, &edge) != 0 || !edge ||
        KrMSMPutAttribute(edge, kTWSMRipReliefBorderMarker) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSMPlaceRipReliefOnMarkedEdges(int body) {
  TAG_LIST edges;
  // A body without marked edges passes through the loop untouched and answers TW_OK.
  if (KrMSMFindEdgesWithAttributeValue(body, kTWSMRipReliefBorderMarker, &edges) != 0) return TW_E_FAIL;
  for (int edge : edges.to_vector()) {
    bool ok = false;
    // Faces that carry a sheet-metal face attribute are left alone, so the relief goes to the
    // remaining faces at the marked edge.
    for (int face : TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok))
      if (!TWSMHasSMFaceAttribute(face, nullptr) && TWSMPlaceRipReliefAttribute(&face) != 0) return TW_E_FAIL;
    if (!ok) return TW_E_FAIL;
  }
  return TW_OK;
}
