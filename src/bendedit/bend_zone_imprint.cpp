/*
 * Finds the stretch of two bend lines that lies on a sheet-metal layer, cuts the lines into the
 * faces there and marks the pieces by their position relative to the lines. Control runs from
 * finding the face under the profile, through the parameter intervals, to the imprint on the near
 * layer and then on the other layer. The last step reads the strip markers left by the near-layer
 * imprint, so that order is required. The near-layer work draws its faces from one process-wide
 * cache of coplanar layer faces, which holds the faces of one body and one plane at a time.
 */
#include "bendedit/bend_zone_imprint.h"

#include <qz/qz.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_bookkeeping.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"
#include "diagnostics/services.h"

namespace {

// Faces whose marker lies in this inclusive range may be given an index marker instead; other
// non-zero markers are left alone by the candidate step.
constexpr int kEndCapFirst = 10101, kEndCapLast = 10110;

// Opposite directions count as parallel too: a dot product of -1 gives |1 - |-1|| = 0, which is
// below the tolerance.
bool Parallel(const TWVector3 &a, const TWVector3 &b) {
  return std::fabs(1.0 - std::fabs(TWDot(TWUnitVector(a), TWUnitVector(b)))) < tw::kParallelTolerance;
}

// An existing marker is removed before the new one is put. A positive status becomes TW_E_FAIL
// while a negative one passes through, so callers can pass the result on as an error status.
int ReplaceMarker(int entity, int value) {
  if (TWSMBendZoneMarker(entity) != 0) {
    const int status = KrMSMRemoveAttribute(entity);
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
  }
  const int status = KrMSMPutAttribute(entity, value);
  return status == 0 ? 0 : (status < 0 ? status : TW_E_FAIL);
}

// A layer face whose normal is parallel to the direction, or 0 (-1 for a failed query).
int ParallelLayerFace(int face, const TWVector3 &direction) {
  int attribute = 0;
  // A face without the sheet-metal attribute is no error; it just does not qualify. The caller
  // must therefore keep 0 (no match) apart from -1 (the normal could not be read).
  if (!TWSMHasSMFaceAttribute(face, &attribute)) return 0;
  TWVector3 n;
  if (!TWGetFaceUnitNormal(face, &n)) return -1;
  return Parallel(n, direction) ? face : 0;
}

// The process-wide cache of layer faces.
struct LayerFaceCache {
  // Test this before using the other fields: after a failed refill, body is already set and the
  // lists may be partly filled.
  int valid = 0;
  int body = 0;
  TAG_LIST layerOne;
  TAG_LIST layerTwo;
};
LayerFaceCache &Cache() {
  static LayerFaceCache cache;
  return cache;
}

// Picks the sheet-metal faces that lie in the same plane as the given face and point the same way,
// and sorts them by layer. A failed query on one face fails the whole collection, so a caller
// cannot mistake a partial list for a full one.
int CollectLayerFaces(int body, int face, TAG_LIST *one, TAG_LIST *two) {
  TWPlane own;
  if (!TWGetOrientedFacePlane(face, &own)) return TW_E_FAIL;
  TAG_LIST all;
  if (TWSMGetAllFaceEntities(body, &all) != 0) return TW_E_FAIL;
  for (int f : all.to_vector()) {
    int layer = 0;
    const int status = TWSMGetSMLayer(f, &layer);
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
    // The reference face is taken without the geometric tests; the others must pass them.
    bool take = f == face;
    if (!take) {
      TWPlane other;
      QZ_tag_t surface = 0;
      QZ_logical_t along = QZ_LOGICAL_true;
      QZ_class_t kind = 0;
      if (QZ_FACE_ask_oriented_surf(f, &surface, &along) != QZ_ERROR_no_errors ||
          QZ_ENTITY_ask_class(surface, &kind) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      if (kind != QZ_CLASS_plane) continue;  // a bend face is no coplanar layer face
      if (!TWGetOrientedFacePlane(f, &other)) return TW_E_FAIL;
      const QZ_VECTOR_t at = TWToKernel(own.point);
      QZ_range_r_t range{};
      // There is no absolute value around the dot product, so an opposite normal is refused: a dot
      // of -1 gives |1 + 1| = 2. The distance is measured to the surface rather than to the
      // bounded face, so separate faces in one plane all qualify.
      take = std::fabs(1.0 - TWDot(own.normal, other.normal)) < tw::kParallelTolerance &&
             QZ_GEOM_range_vector(surface, &at, nullptr, &range) == QZ_ERROR_no_errors && range.distance <= tw::kLinearTolerance;
    }
    if (take) (layer == 1 ? one : two)->add(f);
  }
  return 0;
}

// Both lines' curves and the side vector of one imprint pass.
struct LineCurves {
  // Index 0 is the first bend line and index 1 the second. ImprintOnFaces chooses the marking rule
  // by this index, so the two must not be swapped.
  int curve[2] = {0, 0};
  TWSMBendLineInterval interval[2];
};

// Imprints both lines on every face of the growing list; on the other layer only error 54 is
// passed over.
int ImprintOnFaces(TAG_LIST *faces, const LineCurves &lines, const TWVector3 &side, bool otherLayer,
                   OldEntityToNewEntitiesMap *map, TWSMFaceSet *indexed) {
  // The count is read again on every pass because the body of the loop appends the faces made by
  // an imprint. Pieces split off by one line are thus visited later and tried against both lines
  // too.
  for (int i = 0; i < faces->count(); ++i) {
    const int f = (*faces)[i];
    if (!f) continue;
    // The first line has to come before the second. On an unmarked face the second line would give
    // the strip 10302 instead of 10303, and the first line would then leave it at 10302.
    for (int line = 0; line < 2; ++line) {
      TWSMFaceSet candidates;
      if (indexed) {
        // The neighbours are gathered before the imprint, while the face still has its old
        // boundary, and are given index markers only once the imprint has succeeded.
        const int status = CollectImprintCandidates(f, &candidates);
        if (status != 0) return status;
      }
      int nEdges = 0, nFaces = 0;
      TWKernelArray<QZ_tag_t> edges, made;
      const QZ_error_t e = QZ_FACE_imprint_curve(f, lines.curve[line], lines.interval[line].low,
                                                 lines.interval[line].high, &nEdges, edges.out(), &nFaces, made.out());
      // A line that misses the face is normal, since the list holds all coplanar faces of the
      // layer. A curve off the surface is tolerated on the near layer only; on the other layer it
      // ends the pass with an error.
      if (e == QZ_ERROR_missed_face || (!otherLayer && e == QZ_ERROR_not_on_surface)) continue;
      if (e != QZ_ERROR_no_errors) return TW_E_FAIL;
      if (indexed && ProcessCandidatesForTWGRLSMTempAttributesAfterImprint(candidates, indexed) != 0) return TW_E_FAIL;
      if (map && nFaces > 0) {
        const int status = AddToOldEntityToNewEntitiesMap(map, f, nFaces, made.get());
        if (status != 0) return status;
      }
      const int status = line == 0 ? MarkFacesAtFirstBendLine(nEdges, edges.get(), side)
                                   : MarkFacesAtSecondBendLine(nEdges, edges.get(), side);
      if (status != 0) return status;
      // Adding the new faces here is what makes the outer loop reach them.
      for (int k = 0; k < nFaces; ++k) faces->add(made[k]);
    }
  }
  return 0;
}

// The interval of the wire's curve covered by the edges (the empty interval for none).
int IntervalOfEdges(const std::vector<int> &edges, int curve, TWSMBendLineInterval *out) {
  // Starting with low above high makes the first edge set both ends, and leaves the interval
  // recognisably empty when there are no edges.
  out->low = DBL_MAX;
  out->high = -DBL_MAX;
  for (int edge : edges) {
    QZ_tag_t own = 0;
    QZ_class_t kind = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &own, &kind, ends, &range, &sense) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // An edge with a curve of its own has parameters that say nothing about the wire's curve, so
    // its two end points are located on the wire's curve instead.
    if (own != curve) {
      QZ_INTERVAL_t along{};
      if (QZ_CURVE_find_vector_interval(curve, &ends[0], &ends[1], &along) != QZ_ERROR_no_errors) return TW_E_FAIL;
      range = along;
    }
    // Both ends are compared with both limits, so a reversed range works: the values 5 and 2 give
    // low 2 and high 5.
    out->low = std::min({out->low, range.value[0], range.value[1]});
    out->high = std::max({out->high, range.value[0], range.value[1]});
  }
  return 0;
}

bool IsEmpty(const TWSMBendLineInterval &i) { return i.low > i.high; }

// The result is one covering interval, gaps included: merging [0, 30] with [50, 80] gives [0, 80].
// An empty target simply takes over the found interval.
void Merge(TWSMBendLineInterval *into, const TWSMBendLineInterval &found) {
  if (IsEmpty(found)) return;
  into->low = std::min(into->low, found.low);
  into->high = std::max(into->high, found.high);
}

}  // namespace

bool TWSMWireCurve(int wire, int *curve) {
  QZ_tag_t edge = 0;
  return QZ_BODY_ask_first_edge(wire, &edge) == QZ_ERROR_no_errors && edge &&
         QZ_EDGE_ask_curve(edge, curve) == QZ_ERROR_no_errors && *curve;
}

int TWSMBendZoneMarker(int entity) {
  int value = 0;
  return KrMSMGetAttribute(entity, &value) ? value : 0;
}

// For a profile direction (1,0,0) and a direction (0,0,-5), the cross product with the unit vector
// (0,0,-1) is (0,1,0). Side code 2 keeps it and other codes give (0,-1,0). The profile direction
// is not normalised here; the marking step normalises the side vector itself.
TWVector3 TWSMBendSideVector(const TWVector3 &profileDirection, const TWVector3 &direction, int sideCode) {
  const TWVector3 side = TWCross(profileDirection, TWUnitVector(direction));
  return sideCode == 2 ? side : -side;
}

// Asks the kernel for the local ranges between entity and body and turns each one within tolerance
// into an entry of the list. Ranges farther away add nothing.
int FindFacesAtEntity(int entity, int body, const TWVector3 &direction, TAG_LIST *faces) {
  if (!faces) return TW_E_INVALIDARG;
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.result_kind = QZ_range_report_entities_c;
  int n = 0;
  TWKernelArray<QZ_range_r_t> ranges;
  if (QZ_TOPOL_range_local(body, entity, &options, &n, ranges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  for (int i = 0; i < n; ++i) {
    if (ranges[i].distance > tw::kLinearTolerance) continue;
    const int topol = ranges[i].end[0].entity;
    QZ_class_t kind = 0;
    if (!topol || QZ_ENTITY_ask_class(topol, &kind) != QZ_ERROR_no_errors) return TW_E_FAIL;
    int chosen = 0;
    if (kind == QZ_CLASS_face) {
      chosen = ParallelLayerFace(topol, direction);
    } else if (kind == QZ_CLASS_edge || kind == QZ_CLASS_vertex) {
      // A range may end on an edge or vertex shared by several faces, so all faces around it are
      // tested. If more than one qualifies, the last one found is kept.
      TAG_LIST around;
      if (!query_topology(topol, TWFaceClass, &around)) return TW_E_FAIL;
      for (int f : around.to_vector()) {
        const int found = ParallelLayerFace(f, direction);
        if (found < 0) return TW_E_FAIL;
        if (found) chosen = found;
      }
    }
    if (chosen < 0) return TW_E_FAIL;
    // A close range without a suitable face still adds its 0, so a non-empty list does not prove
    // that a face was found.
    faces->add_no_check(chosen);
  }
  return 0;
}

// Takes the answer of the first close range, which can be 0. No close range also gives 0 with a
// success status, so callers have to test the face as well as the status.
int FindFaceAtEntity(int body, int entity, const TWVector3 &direction, int *face) {
  if (!face) return TW_E_INVALIDARG;
  TAG_LIST faces;
  const int status = FindFacesAtEntity(entity, body, direction, &faces);
  if (status != 0) return status;
  *face = faces.count() > 0 ? faces[0] : 0;
  return 0;
}

// A vertex passed as 0 is skipped. The profile edge is queried only when the start vertex gave no
// face, and the first failing query stops the rest and sets the outcome.
PartOutcome FindFaceUnderProfile(PartOutcome *outcome, int body, int profileEdge, int startVertex, int endVertex,
                                 const TWVector3 &direction, int *baseFace, int *secondFace) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  *baseFace = *secondFace = 0;
  int status = startVertex ? FindFaceAtEntity(body, startVertex, direction, baseFace) : 0;
  if (status == 0 && endVertex) status = FindFaceAtEntity(body, endVertex, direction, secondFace);
  if (status == 0 && !*baseFace) status = FindFaceAtEntity(body, profileEdge, direction, baseFace);
  if (status != 0) KrMSetOutcome(&result, status);
  return result;
}

// On failure the kernel's error code is returned and the output is left untouched.
int GetWireSense(int wire, int *sense) {
  QZ_tag_t edge = 0, curve = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  QZ_error_t e = QZ_BODY_ask_first_edge(wire, &edge);
  if (e == QZ_ERROR_no_errors) e = QZ_EDGE_ask_oriented_curve(edge, &curve, &along);
  if (e != QZ_ERROR_no_errors) return e;
  *sense = along ? 1 : 0;
  return 0;
}

PartOutcome ComputeBendLineIntervalsOnFace(PartOutcome *outcome, const TWVector3 &, int wireOne, int wireTwo,
                                           int face, const TWVector3 &, int, int, TWSMBendLineInterval *one,
                                           TWSMBendLineInterval *two, int) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  // Each line is imprinted on a sheet copy of the face alone; the edges it leaves there are the
  // stretch of the line that lies on the face, whichever side of it the strip lies.
  TWSMBendLineInterval *outs[2] = {one, two};
  const int wires[2] = {wireOne, wireTwo};
  for (int line = 0; line < 2; ++line) {
    int curve = 0;
    if (!TWSMWireCurve(wires[line], &curve)) return KrMSetOutcome(&result, TW_E_FAIL);
    CTWScratchBody copy;
    QZ_tag_t f = face;
    if (QZ_FACE_make_sheet_body(1, &f, copy.Out()) != QZ_ERROR_no_errors) return KrMSetOutcome(&result, TW_E_FAIL);
    QZ_tag_t copyFace = 0;
    if (QZ_BODY_ask_first_face(copy.Get(), &copyFace) != QZ_ERROR_no_errors) return KrMSetOutcome(&result, TW_E_FAIL);
    int nEdges = 0;
    TWKernelArray<QZ_tag_t> edges;
    const QZ_error_t e =
        QZ_FACE_imprint_curve(copyFace, curve, -500.0, 500.0, &nEdges, edges.out(), nullptr, nullptr);
    // Stays empty when the line misses the face, which IntervalOfEdges turns into an empty
    // interval rather than an error.
    std::vector<int> lying;
    if (e == QZ_ERROR_no_errors) {
      lying.assign(edges.get(), edges.get() + nEdges);
    } else if (e != QZ_ERROR_missed_face && e != QZ_ERROR_not_on_surface) {
      return KrMSetOutcome(&result, TW_E_FAIL);
    }
    if (IntervalOfEdges(lying, curve, outs[line]) != 0) return KrMSetOutcome(&result, TW_E_FAIL);
  }
  // One line on the face is enough for success, so a caller may receive one empty interval beside
  // a usable one.
  if (IsEmpty(*one) && IsEmpty(*two)) return KrMSetOutcome(&result, kTWSMNoBendStrip);
  return result;
}

// Starts from the base face, which must be touched by at least one line, then widens both
// intervals. A distinct second face is the only further face consulted; without one, the other
// coplanar faces of the base face's layer are used.
PartOutcome ComputeBendLineIntervals(PartOutcome *outcome, int profile, const TWVector3 &profileDirection, int wireOne,
                                     int wireTwo, int baseFace, int secondFace, const TWVector3 &direction,
                                     int positionCode, int sideCode, int extentCode, TWSMBendLineInterval *one,
                                     TWSMBendLineInterval *two) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  *one = TWSMBendLineInterval{};
  *two = TWSMBendLineInterval{};
  QZ_tag_t edge = 0;
  QZ_INTERVAL_t profileRange{};
  if (QZ_BODY_ask_first_edge(profile, &edge) != QZ_ERROR_no_errors ||
      QZ_EDGE_find_interval(edge, &profileRange) != QZ_ERROR_no_errors)
    return KrMSetOutcome(&result, TW_E_FAIL);
  if (!ComputeBendLineIntervalsOnFace(&result, profileDirection, wireOne, wireTwo, baseFace, direction, positionCode,
                                      sideCode, one, two, 1)
           .Success())
    return result;
  if (secondFace && secondFace != baseFace) {
    TWSMBendLineInterval a, b;
    if (!ComputeBendLineIntervalsOnFace(&result, profileDirection, wireOne, wireTwo, secondFace, direction,
                                        positionCode, sideCode, &a, &b, 0)
             .Success())
      return result;
    Merge(one, a);
    Merge(two, b);
  } else {
    TAG_LIST layer;
    const int status = TWSMLayerFaceCacheSameLayerFaces(baseFace, &layer);
    if (status != 0) return KrMSetOutcome(&result, status);
    for (int f : layer.to_vector()) {
      if (f == baseFace) continue;
      TWSMBendLineInterval a, b;
      // A separate outcome keeps a face without any strip from spoiling the overall result: that
      // status skips the face, while other failures are passed on.
      PartOutcome onFace;
      if (!ComputeBendLineIntervalsOnFace(&onFace, profileDirection, wireOne, wireTwo, f, direction, positionCode,
                                          sideCode, &a, &b, 0)
               .Success()) {
        if (onFace.GetStatus() == kTWSMNoBendStrip) continue;
        return KrMSetOutcome(&result, onFace.GetStatus());
      }
      // The stretches are read in curve parameters, which the copies share with the wires.
      Merge(one, a);
      Merge(two, b);
    }
  }
  // This extent code cuts both intervals back to the profile edge: [-40, 120] with a profile range
  // of [0, 100] becomes [0, 100]. The limits are compared directly, so the wires and the profile
  // must share one parametrisation. An empty interval stays empty.
  if (extentCode == 10) {
    for (TWSMBendLineInterval *i : {one, two}) {
      i->low = std::max(i->low, profileRange.value[0]);
      i->high = std::min(i->high, profileRange.value[1]);
    }
  }
  return result;
}

// Lets the two lines narrow down the strip in turn. The first line gives an unmarked face 10302;
// the second passes 10302 as the value and so raises the face on its strip side to 10303. A face
// already at 10303 is kept, so further edges of the same strip do not lower it.
int PromoteBendZoneMarker(int face, int value) {
  const int now = TWSMBendZoneMarker(face);
  if (now == 0) return ReplaceMarker(face, kTWSMMovedSideMarker);
  if (now == value) return ReplaceMarker(face, kTWSMBendStripMarker);
  if (now == kTWSMBendStripMarker) return 0;
  return ReplaceMarker(face, kTWSMMovedSideMarker);
}

namespace {

// Any other marker is replaced, the strip marker included, because a face beyond the first line
// cannot belong to the strip.
int MarkBeyondFirstLine(int face) {
  if (TWSMBendZoneMarker(face) == kTWSMBeyondFirstLineMarker) return 0;
  return ReplaceMarker(face, kTWSMBeyondFirstLineMarker);
}

// For each new edge: f, the face of its first fin, the face across it and whether f lies along
// (+1) or against (-1) the side vector from the edge; an edge square to neither fails.
template <class Mark>
int ForEachNewEdge(int count, const int *edges, const TWVector3 &side, Mark mark) {
  // Normalised here because the comparison below needs a cosine, and the caller's vector may have
  // another length.
  const TWVector3 s = TWUnitVector(side);
  for (int i = 0; i < count; ++i) {
    TAG_LIST faces;
    if (!query_topology(edges[i], TWFaceClass, &faces) || faces.valid_count() == 0) return TW_E_FAIL;
    const int f = faces.to_vector().front();
    double v[3], n[3];
    if (!TWSMGetEdgeNormalDirectionInFace(f, edges[i], v, n)) return TW_E_FAIL;
    const double c = TWDot(TWUnitVector(TWVectorFrom(v)), s);
    // A cosine near 1 gives +1 and one near -1 gives -1. Anything between, such as 0.7, gives 0
    // and fails, since the face could not be assigned to a side of the line.
    const int sense = std::fabs(1.0 - c) < tw::kParallelTolerance ? 1 : std::fabs(1.0 + c) < tw::kParallelTolerance ? -1 : 0;
    if (!sense) return TW_E_FAIL;
    const int status = mark(f, TWSMGetOtherFaceOfEdge(edges[i], f), sense);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

// Along the side vector the zones follow as 10302, second line, 10303, first line, 10310. The face
// on the positive side therefore becomes 10310, and the one behind the edge is promoted with value
// 0. A missing neighbour is skipped.
int MarkFacesAtFirstBendLine(int count, const int *edges, const TWVector3 &side) {
  return ForEachNewEdge(count, edges, side, [](int f, int across, int sense) {
    const int beyond = sense > 0 ? f : across, inside = sense > 0 ? across : f;
    int status = inside ? PromoteBendZoneMarker(inside, 0) : 0;
    if (status == 0 && beyond) status = MarkBeyondFirstLine(beyond);
    return status;
  });
}

// Only the face on the positive side, towards the first line, is promoted. The face on the other
// side keeps the marker it has, normally the 10302 from the first line.
int MarkFacesAtSecondBendLine(int count, const int *edges, const TWVector3 &side) {
  return ForEachNewEdge(count, edges, side, [](int f, int across, int sense) {
    const int inside = sense < 0 ? across : f;
    return inside ? PromoteBendZoneMarker(inside, kTWSMMovedSideMarker) : 0;
  });
}

// Collects neighbours that are not layer faces. The set is only added to, so the caller supplies
// an empty one for each imprint.
int CollectImprintCandidates(int face, TWSMFaceSet *candidates) {
  TAG_LIST adjacent;
  const int status = GetAdjacentFaces(face, &adjacent);
  if (status != 0) return status;
  for (int f : adjacent.to_vector()) {
    int attribute = 0;
    if (!TWSMHasSMLayerFaceAttribute(f, &attribute)) candidates->insert(f);
  }
  return 0;
}

int ProcessCandidatesForTWGRLSMTempAttributesAfterImprint(const TWSMFaceSet &candidates, TWSMFaceSet *out) {
  for (int face : candidates) {
    const int now = TWSMBendZoneMarker(face);
    // A face that already has an index marker is passed over here as well, because that marker is
    // negative and so falls outside the end-cap range.
    if (now != 0 && (now < kEndCapFirst || now > kEndCapLast)) continue;
    if (now != 0) {
      const int status = KrMSMRemoveAttribute(face);
      if (status != 0) {
        TWPrintMessage("Failed in ProcessCandidatesForTWGRLSMTempAttributesAfterImprint => KrMSMRemoveAttribute\n");
        return status < 0 ? status : TW_E_FAIL;
      }
    }
    const int status = KrMSMPutAttribute(face, TWSMTempIndexOfTag(face));
    if (status != 0) return status < 0 ? status : TW_E_FAIL;
    if (out) out->insert(face);
  }
  return 0;
}

// Imprints both lines on the coplanar faces of the given face's layer. The list that grows with
// the new pieces is local, so the cache does not learn of them; refill it before asking for the
// layer's faces after the split.
PartOutcome ImprintBendLines(PartOutcome *outcome, int body, const TWVector3 &profileDirection, int wireOne,
                             const TWSMBendLineInterval &one, int wireTwo, const TWSMBendLineInterval &two, int face,
                             const TWVector3 &direction, int, int sideCode, OldEntityToNewEntitiesMap *map,
                             TWSMFaceSet *indexed) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  TAG_LIST faces;
  int status = TWSMLayerFaceCacheSameLayerFaces(face, &faces);
  if (status != 0) return KrMSetOutcome(&result, status);
  const TWVector3 side = TWSMBendSideVector(profileDirection, direction, sideCode);
  LineCurves lines;
  if (!TWSMWireCurve(wireOne, &lines.curve[0]) || !TWSMWireCurve(wireTwo, &lines.curve[1]))
    return KrMSetOutcome(&result, TW_E_FAIL);
  lines.interval[0] = one;
  lines.interval[1] = two;
  status = ImprintOnFaces(&faces, lines, side, false, map, indexed);
  if (status != 0) return KrMSetOutcome(&result, status);
  TW_BODY_save_to_file(body, "impose");
  return result;
}

// Needs the strip markers from ImprintBendLines, as they lead to the matching faces of the other
// layer. Copies of the wires are moved through the sheet, so the caller's wires stay where they
// are.
int ImprintBendLinesOnOtherLayer(int body, const TWVector3 &profileDirection, int wireOne,
                                 const TWSMBendLineInterval &one, int wireTwo, const TWSMBendLineInterval &two,
                                 int face, const TWVector3 &direction, int, int sideCode, double thickness,
                                 OldEntityToNewEntitiesMap *map, TWSMFaceSet *indexed) {
  TWVector3 n;
  if (!TWGetFaceUnitNormal(face, &n)) return TW_E_FAIL;
  // The shift runs against the face normal by one thickness: a normal of (0,0,1) and a thickness
  // of 2 give (0,0,-2).
  const QZ_VECTOR_t by = TWToKernel(-thickness * TWUnitVector(n));
  CTWScratchEntity shift;
  if (QZ_TRANSF_create_translation(&by, shift.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  CTWScratchBody moved[2];
  LineCurves lines;
  const int wires[2] = {wireOne, wireTwo};
  for (int line = 0; line < 2; ++line) {
    QZ_tag_t w = wires[line];
    if (QZ_ENTITY_copy(w, moved[line].Out()) != QZ_ERROR_no_errors ||
        QZ_BODY_transform(moved[line].Get(), shift.Get(), tw::kLinearTolerance) != QZ_ERROR_no_errors ||
        !TWSMWireCurve(moved[line].Get(), &lines.curve[line]))
      return TW_E_FAIL;
  }
  lines.interval[0] = one;
  lines.interval[1] = two;
  const TWVector3 side = TWSMBendSideVector(profileDirection, direction, sideCode);
  TAG_LIST strip;
  if (KrMSMFindAttributeWithThisId(body, kTWSMBendStripMarker, &strip) != 0) return TW_E_FAIL;
  TWSMIDArray seen;
  TAG_LIST faces;
  for (int f : strip.to_vector()) {
    TWSMID other{};
    if (TWSMGetOtherLayerSMID(f, &other) != 0) return TW_E_FAIL;
    // Several strip pieces can refer to the same other-layer identifier. Converting each
    // identifier once avoids collecting its faces repeatedly.
    if (TWSMIDArrayHasElem(&seen, &other)) continue;
    seen.Add(other.word0, other.word1);
    if (!TWSMConvertIDtoFace(body, other, &faces)) return TW_E_FAIL;
  }
  return ImprintOnFaces(&faces, lines, side, true, map, indexed);
}

int TWSMLayerFaceCacheRefill(int face) {
  LayerFaceCache &c = Cache();
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors || !body) return 0;
  // The cache is invalidated before it is rebuilt, so a failed collection cannot be read as a full
  // one. If the body query above fails, the earlier contents stay in force.
  c.valid = 0;
  c.layerOne.purge();
  c.layerTwo.purge();
  c.body = body;
  if (CollectLayerFaces(body, face, &c.layerOne, &c.layerTwo) != 0) return 0;
  c.valid = 1;
  return 1;
}

int TWSMLayerFaceCacheSameLayerFaces(int face, TAG_LIST *faces) {
  LayerFaceCache &c = Cache();
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors || !body) return TW_E_FAIL;
  // Only an invalid cache or another body triggers a refill. For a face in a different plane of
  // the same body, call the refill or the clear function first; otherwise the lists still describe
  // the former plane.
  if ((!c.valid || c.body != body) && !TWSMLayerFaceCacheRefill(face)) return TW_E_FAIL;
  int layer = 0;
  const int status = TWSMGetSMLayer(face, &layer);
  if (status != 0) return status;
  if (!c.valid || (layer != 1 && layer != 2)) return TW_E_FAIL;
  faces->add(layer == 1 ? c.layerOne : c.layerTwo);
  return 0;
}

// Does not check which body the cache belongs to, so compare GetBody first. Any layer other than 1
// selects the second list.
int TWSMLayerFaceCacheLayerFaces(int layer, TAG_LIST *faces) {
  LayerFaceCache &c = Cache();
  if (!c.valid) return 0;
  faces->add(layer == 1 ? c.layerOne : c.layerTwo);
  return 1;
}

void TWSMLayerFaceCacheClear() {
  LayerFaceCache &c = Cache();
  c.valid = 0;
  c.body = 0;
  c.layerOne.purge();
  c.layerTwo.purge();
}

int TWSMLayerFaceCache::GetBody() {
  const LayerFaceCache &c = Cache();
  return c.valid ? c.body : 0;
}

// Tag 250 gives -250 - 10000 = -10250. For positive tags the result is negative, which keeps it
// apart from the positive zone markers, and the tag can be recovered from it.
int TWSMTempIndexOfTag(int tag) { return -tag - kTWSMIndexMarkerBase; }
