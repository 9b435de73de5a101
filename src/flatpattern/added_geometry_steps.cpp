// The searches and small steps that storing and reading added geometry share.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "flatpattern/added_geometry.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// A surface found without a bound widens the search by this much, so that surfaces as near as
// the nearest one are collected too.
constexpr double kEqualDistanceSlack = 1.1e-9;

}  // namespace

// A bound of zero or less asks for the nearest entity at any distance, while a positive one makes
// the search report nothing beyond it. Callers must therefore check the result kind before they
// read an end.
QZ_range_o_t TWAddedGeometryRangeOptions(double bound) {
  QZ_range_o_t o{};
  o.o_t_version = 3;
  o.opt_level = QZ_range_opt_minimum_c;
  // Reporting entities lets callers learn whether the nearest point lies on a face, an edge or a
  // vertex.
  o.result_kind = QZ_range_report_entities_c;
  o.bound_type = bound > 0 ? QZ_range_bound_upper_c : QZ_range_bound_none_c;
  o.bound = bound > 0 ? bound : 0;
  return o;
}

// Puts the pieces of one source next to each other, ordered by interval start: source 7 at 0,
// source 7 at 4, then source 9 at 1. Equal source and start compare as equal, so a stable sort
// keeps their reading order.
bool TWAddedGeometryPieceBefore(const TWSMAddedGeometryPiece &a, const TWSMAddedGeometryPiece &b) {
  if (a.sourceEntity != b.sourceEntity) return a.sourceEntity < b.sourceEntity;
  return a.pieceInterval[0] < b.pieceInterval[0];
}

int GetSurfacesOfBody(int body, std::vector<int> *surfaces) {
  std::vector<int> faces;
  if (const int err = TWAskKernelList(QZ_BODY_ask_faces, body, &faces)) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "GetSurfacesOfBody");
    return err;
  }
  surfaces->clear();
  for (int face : faces) {
    int layer = 0;
    // Faces on neither layer, and faces whose layer cannot be read, are passed over without an
    // error.
    if (TWSMGetSMLayer(face, &layer) || (layer != 1 && layer != 2)) continue;
    QZ_tag_t surface = 0;
    if (const int err = QZ_FACE_ask_surf(face, &surface)) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "GetSurfacesOfBody");
      return err;
    }
    // Several faces can share one surface, which is listed once, in the order first met.
    if (std::find(surfaces->begin(), surfaces->end(), surface) == surfaces->end()) surfaces->push_back(surface);
  }
  return TW_OK;
}

// Works in two stages: it collects the faces of the nearby surfaces, then picks the collected face
// nearest to the position. A result of TW_OK with face 0 means that none was found, and point is
// then left unset.
int TWSMFindFaceUnderPosition(const std::vector<int> &surfaces, const QZ_VECTOR_t &position, double tolerance,
                              QZ_VECTOR_t *point, int *face) {
  *face = 0;
  double bound = tolerance;
  std::vector<int> remaining = surfaces;
  std::vector<int> collected;
  std::vector<QZ_VECTOR_t> kept;
  while (!remaining.empty()) {
    const QZ_range_o_t options = TWAddedGeometryRangeOptions(bound);
    QZ_range_r_t nearest{};
    if (QZ_GEOM_range_array_vector(static_cast<int>(remaining.size()), remaining.data(), &position, &options,
                                   &nearest))
      return TW_E_FAIL;
    // No surface is left within the bound. Without a tolerance, the first search has no bound at
    // all.
    if (nearest.result != QZ_range_result_found_c) break;
    const int surface = nearest.end[0].entity;
    std::vector<int> faces;
    if (TWAskKernelList(QZ_SURF_ask_faces, surface, &faces)) return TW_E_FAIL;
    for (int f : faces)
      if (std::find(collected.begin(), collected.end(), f) == collected.end()) {
        collected.push_back(f);
        // The foot on the surface is stored at the same index as its face, since the second stage
        // reports the chosen face together with this point.
        kept.push_back(nearest.end[0].vector);
      }
    const auto at = std::find(remaining.begin(), remaining.end(), surface);
    if (at == remaining.end()) return TW_E_FAIL;
    // Each turn removes the surface just found, so the next search yields the next nearest one and
    // the loop must end.
    remaining.erase(at);
    // Without a tolerance the first hit sets the reach: a nearest surface at 0.5 admits another at
    // 0.5 plus the slack, but not one at 0.6.
    if (!(tolerance > 0)) bound = nearest.distance + kEqualDistanceSlack;
  }
  if (collected.empty()) return TW_OK;
  // Surfaces reach beyond their faces: the face itself must lie within the tolerance.
  const QZ_range_o_t options = TWAddedGeometryRangeOptions(tolerance);
  // An index one past the end stands for no face chosen.
  std::size_t chosen = collected.size();
  double nearest = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < collected.size(); ++i) {
    QZ_range_r_t range{};
    if (QZ_TOPOL_range_vector(collected[i], &position, &options, &range)) return TW_E_FAIL;
    // Only a strictly smaller distance replaces the choice, so a tie goes to the face collected
    // first, which belongs to the surface found earlier.
    if (range.result == QZ_range_result_found_c && range.distance < nearest) chosen = i, nearest = range.distance;
  }
  if (chosen == collected.size()) return TW_OK;
  *face = collected[chosen];
  *point = kept[chosen];
  return TW_OK;
}

// Samples the source curve at both ends and the middle of the piece: the interval [2, 6] is tested
// at 2, 6 and 4. One sample without a hit on the edge curve decides against it, and a kernel error
// also gives false.
bool IsEdgeCurveOnOrigCurve(const double pieceInterval[2], double tolerance, int sourceCurve, int edgeCurve) {
  const double bound = tolerance / 10 > kTWSMAddedGeometryNoise ? tolerance / 10 : 0;
  const QZ_range_o_t options = TWAddedGeometryRangeOptions(bound);
  for (const double t : {pieceInterval[0], pieceInterval[1], 0.5 * (pieceInterval[0] + pieceInterval[1])}) {
    QZ_VECTOR_t p{};
    QZ_range_r_t range{};
    int err = QZ_CURVE_eval(sourceCurve, t, 0, &p);
    if (!err) err = QZ_GEOM_range_vector(edgeCurve, &p, &options, &range);
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "IsEdgeCurveOnOrigCurve");
      return false;
    }
    if (range.result != QZ_range_result_found_c) return false;
  }
  return true;
}

// The other-layer face across from the face nearest to the position.
int TWSMOtherLayerFaceNear(int face, const QZ_VECTOR_t &position, int *other) {
  TAG_LIST faces;
  if (!TWSMGetOtherLayerFaces(face, &faces).Success()) return TW_E_FAIL;
  const std::vector<int> candidates = faces.to_vector();
  if (candidates.empty()) return TW_E_FAIL;
  // A single candidate needs no distance test.
  if (candidates.size() == 1) {
    *other = candidates.front();
    return TW_OK;
  }
  const QZ_range_o_t options = TWAddedGeometryRangeOptions(0);
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_array_vector(static_cast<int>(candidates.size()), candidates.data(), &position, &options,
                                  &range) ||
      range.result != QZ_range_result_found_c)
    return TW_E_FAIL;
  // The nearest entity may be an edge or vertex of the face that holds it.
  for (int f : candidates) {
    // Each face is measured alone and matched by distance: if the nearest entity is 1.5 away, the
    // face that is itself 1.5 away holds it. A face whose query fails is skipped.
    QZ_range_r_t own{};
    if (!QZ_TOPOL_range_vector(f, &position, &options, &own) && own.result == QZ_range_result_found_c &&
        std::fabs(own.distance - range.distance) <= tw::kLinearTolerance) {
      *other = f;
      return TW_OK;
    }
  }
  return TW_E_FAIL;
}

// The sheet covers the face's whole uv box on its surface. The face's loops are not passed on, so
// neither holes nor the outer outline cut the sheet. Each call runs only if those before it
// succeeded, and the first error is returned.
int TWSMMakeSheetFromFaceNoHoles(int face, int *sheet) {
  *sheet = 0;
  QZ_tag_t surface = 0;
  QZ_UVBOX_t box{};
  int err = QZ_FACE_ask_surf(face, &surface);
  if (!err) err = QZ_FACE_find_uvbox(face, &box);
  // The kernel makes the sheet on its own copy of the surface.
  if (!err) err = QZ_SURF_make_sheet_body(surface, &box, sheet);
  if (err) TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWSMMakeSheetFromFaceNoHoles");
  return err;
}

// Moves a piece's end parameter to the place where the curve meets the face's boundary. The
// parameter changes only when the end lies at an edge or vertex of the face; an end inside the
// face or away from it leaves it alone, with TW_OK.
int TWSMClipPieceEndToFace(double *parameter, const QZ_VECTOR_t &end, int face, int curve) {
  // A piece end this close to the face is on its boundary.
  const QZ_range_o_t reach = TWAddedGeometryRangeOptions(tw::kLinearTolerance);
  QZ_range_r_t near{};
  if (const int err = QZ_TOPOL_range_vector(face, &end, &reach, &near)) return err;
  if (near.result != QZ_range_result_found_c) return TW_OK;
  // This is the face itself when the end lies in its interior, and then neither branch below
  // applies.
  const int topology = near.end[0].entity;
  QZ_class_t klass = 0;
  if (const int err = QZ_ENTITY_ask_class(topology, &klass)) return err;
  const QZ_range_o_t options = TWAddedGeometryRangeOptions(0);
  QZ_range_r_t onCurve{};
  if (klass == QZ_CLASS_vertex) {
    // The vertex's own position is projected on the curve, instead of the piece end, so that small
    // errors in the end are dropped.
    if (const int err = QZ_GEOM_range_vector(curve, &near.end[0].vector, &options, &onCurve)) return err;
    if (onCurve.result == QZ_range_result_found_c) *parameter = onCurve.end[0].parameters[0];
  } else if (klass == QZ_CLASS_edge) {
    // Where the curve meets the boundary edge's curve.
    QZ_tag_t edgeCurve = 0;
    if (const int err = QZ_EDGE_ask_curve(topology, &edgeCurve)) return err;
    if (const int err = QZ_GEOM_range(edgeCurve, curve, &options, &onCurve)) return err;
    // The curve was passed second, so its parameter is in the second end; the first belongs to the
    // edge's curve.
    if (onCurve.result == QZ_range_result_found_c) *parameter = onCurve.end[1].parameters[0];
  }
  return TW_OK;
}

// Expects the two pieces in sorted order. Pieces of one source over [0, 2] and [5, 7] leave the
// gap [2, 5]. The length is measured along the source curve, since a parameter difference need not
// be a distance. When this returns false, gap is untouched.
bool TWSMAddedGeometryGap(double tolerance, const TWSMAddedGeometryPiece &previous,
                          const TWSMAddedGeometryPiece &piece, TWSMAddedGeometryPiece *gap) {
  if (previous.sourceEntity != piece.sourceEntity) return false;
  const QZ_INTERVAL_t between{{previous.pieceInterval[1], piece.pieceInterval[0]}};
  double length = 0;
  if (QZ_CURVE_find_length(piece.sourceEntity, &between, &length) || !(length > tolerance)) return false;
  *gap = piece;
  gap->pieceInterval[0] = between.value[0];
  gap->pieceInterval[1] = between.value[1];
  // The record was copied from the following piece, whose stored geometry does not cover the gap,
  // so that reference is cleared while layer and carrier are taken over.
  gap->storedGeometry = 0;
  return true;
}

// Repeatedly takes a node with no predecessor left: the pairs (0, 2) and (2, 1) give 0, 2, 1. It
// returns false for an empty list or when every node has a predecessor. A loop beside a valid
// start still returns true with its nodes left out, so callers must compare the size of the order.
bool TWSMOrderPiecesTopologically(const std::vector<std::pair<int, int>> &pairs, std::vector<int> *order) {
  int largest = -1;
  for (const auto &[from, to] : pairs) largest = std::max({largest, from, to});
  if (largest < 0) return false;
  // Nodes are numbered from 0 to the largest index named. An index in between that no pair names
  // has no predecessor and is placed too.
  const std::size_t n = static_cast<std::size_t>(largest) + 1;
  std::vector<std::vector<int>> edges(n);
  std::vector<int> inDegree(n, 0);
  for (const auto &[from, to] : pairs) {
    edges[from].insert(edges[from].begin(), to);  // newest first
    // A repeated pair is counted here and listed in the edges as often, so the count still comes
    // down to zero.
    ++inDegree[to];
  }
  std::deque<int> queue;
  for (std::size_t i = 0; i < n; ++i)
    if (inDegree[i] == 0) queue.push_back(static_cast<int>(i));
  if (queue.empty()) return false;
  order->clear();
  while (!queue.empty()) {
    const int node = queue.front();
    queue.pop_front();
    order->push_back(node);
    for (int to : edges[node])
      if (--inDegree[to] == 0) queue.push_back(to);
  }
  return true;
}

// The curves must come in chain order, each starting where the one before ends; ChainPieces
// prepares them that way. The interval is that of the joined curve and is written only on success.
// An empty list fails.
int TWJoinAddedGeometryCurves(const std::vector<int> &curves, int *joined, double interval[2]) {
  QZ_INTERVAL_t range{};
  if (curves.empty() || QZ_BCURVE_join(static_cast<int>(curves.size()), curves.data(), joined, &range))
    return TW_E_FAIL;
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  return TW_OK;
}
