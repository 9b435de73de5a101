// The old bend faces' attributes and names carried onto a rebuilt bend, and the names of the faces
// around its ends onto the faces around the new one.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_rebuild.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"

namespace {

using tw::kLinearTolerance;

// The face replacement of a curved end: option version 2, 1e-6 and the kernel's two values.
constexpr double kReplaceTolerance = tw::kKernelFitTolerance;
constexpr int kReplaceCheck = 18341, kReplaceMode = 23350;

// True just when the face lies on a cylinder. The class is tested before the cylinder query
// because that query applies to no other surface class, and cyl holds usable values only after a
// true result.
bool Cylinder(int face, QZ_CYL_sf_t *cyl) {
  QZ_tag_t surface = 0;
  QZ_class_t k = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
         QZ_ENTITY_ask_class(surface, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_cyl &&
         QZ_CYL_ask(surface, cyl) == QZ_ERROR_no_errors;
}

// On failure *body keeps whatever the caller put there, so callers test the result before they
// compare bodies.
bool Body(int face, int *body) {
  QZ_tag_t b = 0;
  if (QZ_FACE_ask_body(face, &b) || !b) return false;
  *body = b;
  return true;
}

// A source without the attribute counts as success, since there is nothing to carry. The four ids
// are read before the new attribute is placed and then written one by one; the first write that
// fails ends the copy, leaving the attribute already placed on the target.
int CopyCF(int from, int to) {
  int attribute = 0, flag = 0;
  if (!TWSMHasCFAttribute(from, &attribute, &flag)) return TW_OK;
  TWSMID ids[4] = {};
  (void)TWSMCFAttrGetRowId(&attribute, &ids[0]);  // an id never written reads as null
  (void)TWSMCFAttrGetColId(&attribute, &ids[1]);
  (void)TWSMCFAttrGetPrevRowId(&attribute, &ids[2]);
  (void)TWSMCFAttrGetNextRowId(&attribute, &ids[3]);
  int placed = 0;
  if (TWSMPlaceCFAttribute(to, &placed, flag)) return TW_E_FAIL;
  if (TWSMCFAttrSetRowId(&placed, ids[0].word0, ids[0].word1) ||
      TWSMCFAttrSetColId(&placed, ids[1].word0, ids[1].word1) ||
      TWSMCFAttrSetPrevRowId(&placed, ids[2].word0, ids[2].word1) ||
      TWSMCFAttrSetNextRowId(&placed, ids[3].word0, ids[3].word1))
    return TW_E_FAIL;
  return TW_OK;
}

// The edge of the face's loop after the edge, and the face across it.
bool Step(int *fin, int face, int *edge, int *across) {
  QZ_tag_t next = 0, e = 0;
  // The fin moves on only when both the next fin and its edge were found. A failed lookup
  // therefore leaves all outputs as they were, while an edge with no face across still advances
  // the fin and reports false.
  if (QZ_FIN_ask_next_in_loop(*fin, &next) || !next || QZ_FIN_ask_edge(next, &e) || !e) return false;
  *fin = next;
  *edge = e;
  *across = TWSMGetOtherFaceOfEdge(e, face);
  return *across != 0;
}

// An unnamed source or an already named target gives TW_OK, so a name the target already has is
// not overwritten. Callers look for negative results only and treat other values as success.
int TransferName(int from, int to) {
  if (!KrMHasMoniker(from) || KrMHasMoniker(to)) return TW_OK;
  return KrMMNKRCopyMonikerAttribsFromEntityToEntity(from, to, 0);
}

// One side of the transfer: from the cached edge on I and its collinear edge on N, round both
// loops. 0, 1 for a failed later step, 0x80004005, a negative naming result.
int TransferSide(int I, int N, int cachedEdge, int newEdge, int stopOld, int stopNew, bool cf) {
  int oldFin = 0, newFin = 0;
  // Both walks need a fin as their starting place: the edge picks the spot and the face picks
  // which of the edge's loops to follow. A zero fin is refused even when the call itself reports
  // success.
  if (TWSMGetFinOfEdgeOnFace(cachedEdge, I, &oldFin) || TWSMGetFinOfEdgeOnFace(newEdge, N, &newFin) || !oldFin ||
      !newFin)
    return TW_E_FAIL;
  int oldEdge = 0, newEdgeNext = 0, oldSide = 0, newSide = 0;
  if (!Step(&oldFin, I, &oldEdge, &oldSide) || !Step(&newFin, N, &newEdgeNext, &newSide)) return TW_E_FAIL;
  // The replacement can give the side face a new tag, which is why newSide goes in by address and
  // this step comes before the naming. Naming first would put the name on a face that may then be
  // replaced.
  if (cf && KrMHasMoniker(oldSide) && TWSMReplaceFaceWithShiftedCopy(N, &newSide, oldSide)) return TW_E_FAIL;
  if (const int s = TransferName(oldSide, newSide); s < 0) return s;
  if (!Step(&oldFin, I, &oldEdge, &oldSide) || !Step(&newFin, N, &newEdgeNext, &newSide)) return 1;
  // Reaching the other end's edge on either loop means this side has run out of faces. The face
  // across that edge belongs to the other end, so it is left alone and the result is still TW_OK.
  if (oldEdge == stopOld || newEdgeNext == stopNew) return TW_OK;
  if (const int s = TransferName(oldSide, newSide); s < 0) return s;
  return TW_OK;
}

}  // namespace

// Gives *face the shape of a curved oldFace. A sheet copy of oldFace is used as it lies if its
// vertices match those of *face; otherwise it is first slid along the axis of newOuterFace. A
// planar oldFace, or a copy that cannot be matched, returns TW_OK with *face unchanged, so success
// does not mean that a replacement took place.
int TWSMReplaceFaceWithShiftedCopy(int newOuterFace, int *face, int oldFace) {
  if (TWVYIsPlanar(oldFace)) return TW_OK;
  CTWScratchBody sheet;
  if (QZ_FACE_make_sheet_body(1, reinterpret_cast<const QZ_tag_t *>(&oldFace), sheet.Out())) return TW_E_FAIL;
  QZ_tag_t S = 0;
  if (QZ_BODY_ask_first_face(sheet.Get(), &S) || !S) return TW_E_FAIL;
  const auto points = [](int entity, std::vector<TWPoint3> *out) {
    out->clear();
    for (int v : TWTopologyOf(entity, TWVertexClass)) {
      double p[3];
      if (TWGetVertexPoint(v, p)) return false;
      out->push_back(TWPointFrom(p));
    }
    return true;
  };
  std::vector<TWPoint3> mine, theirs;
  if (!points(*face, &mine) || !points(S, &theirs)) return TW_E_FAIL;
  // Faces with different vertex counts, or with none, cannot be paired point for point, so the new
  // face stays as it is.
  if (mine.size() != theirs.size() || mine.empty()) return TW_OK;
  // The test runs one way: every vertex of the new face needs some vertex of the copy within
  // tolerance, and two of them may find the same one. The equal counts checked above make up part
  // of the difference.
  const auto allMatch = [&] {
    for (const TWPoint3 &p : mine) {
      bool found = false;
      for (const TWPoint3 &q : theirs) found = found || TWDistance(p, q) < kLinearTolerance;
      if (!found) return false;
    }
    return true;
  };
  if (!allMatch()) {
    QZ_CYL_sf_t cyl{};
    if (!Cylinder(newOuterFace, &cyl)) return TW_E_FAIL;
    const TWVector3 a = TWVectorFrom(cyl.basis_set.axis);
    const TWPoint3 p = mine[0];
    bool moved = false;
    for (const TWPoint3 &q : theirs) {
      const TWVector3 d = p - q;
      // Accepts only shifts that run along the axis in either direction. With axis (0,0,1), d =
      // (0,0,-5) has |dot| 1 and passes, while d = (3,0,4) has 0.8 and is skipped. The length test
      // comes first because a vanishing d has no direction to normalise.
      if (TWLength(d) <= kLinearTolerance || std::fabs(1 - std::fabs(TWDot(TWUnitVector(d), a))) >= kLinearTolerance)
        continue;
      const QZ_VECTOR_t shift = TWToKernel(d);
      QZ_tag_t move = 0;
      if (QZ_TRANSF_create_translation(&shift, &move)) return TW_E_FAIL;
      CTWScratchEntity moveOwner(move);
      if (QZ_BODY_transform(sheet.Get(), move, kLinearTolerance)) return TW_E_FAIL;
      moved = true;
      break;
    }
    // The sheet has moved, so its points are read again before the second comparison. The first
    // axial candidate is the only one tried; if it does not bring all vertices together, the face
    // is left alone.
    if (!moved || !points(S, &theirs) || !allMatch()) return TW_OK;
  }
  QZ_FACE_replace_with_sheet_o_t options{};
  options.o_t_version = 2;
  options.tolerance = kReplaceTolerance;
  options.check_fa_fa = kReplaceCheck;
  options.token = kReplaceMode;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t target = *face;
  if (TW_QZ_FACE_replace_with_sheet(1, &target, sheet.Get(), &options, tracking.Out(), results.Out()))
    return TW_E_FAIL;
  const QZ_TOPOL_track_r_t &t = tracking.Get();
  // The caller goes on with *face, so it must follow the replacement. If no record lists a
  // product, *face keeps its old tag.
  for (int i = 0; i < t.n_track_records; ++i)
    if (t.track_records[i].n_product_topols > 0) {
      *face = t.track_records[i].product_topols[0];
      break;
    }
  return TW_OK;
}

int TWSMTransferNamesToBendSideFaces(int I, int N, const int farEdges[2], const int cachedEdges[2]) {
  int collinear[2] = {0, 0};
  std::vector<int> edges;
  if (TWAskKernelList(QZ_FACE_ask_edges, N, &edges)) return TW_E_FAIL;
  // For each far edge, finds the first edge of N on the same line. A zero far edge, or one without
  // a match, leaves a zero that makes the loop below skip that end.
  for (int k = 0; k < 2; ++k)
    for (int e : edges)
      if (farEdges[k] && TWSMAreLinearEdgesCollinear(e, farEdges[k]) == 1) {
        collinear[k] = e;
        break;
      }
  const bool cf = TWSMHasCFAttribute(I, nullptr, nullptr) != 0;
  int result = TW_OK;
  for (int k = 0; k < 2; ++k) {
    if (!cachedEdges[k] || !collinear[k]) continue;
    // The other end's edges serve as the stops, so k = 0 stops at entry 1 and k = 1 at entry 0.
    // Any nonzero result ends the work, including the 1 for a failed second step, and the other
    // end is then not visited.
    result = TransferSide(I, N, cachedEdges[k], collinear[k], cachedEdges[1 - k], collinear[1 - k], cf);
    if (result != TW_OK) return result;
  }
  return result;
}

int TWSMTransferBendAttributesToNewBend(int I, int L, int newBody, const int farEdges[2], const int cachedEdges[2]) {
  int props = 0;
  if (TWSMGetSMProps(I, &props) < 0) return TW_E_FAIL;
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, newBody, &faces)) return TW_E_FAIL;
  int outer = 0, inner = 0;
  double largest = 0;
  // Sorts the cylinders by radius in one pass. Radii 3 then 5 make the first face outer and then
  // push it down to inner; 5 then 3 puts the second straight into inner. With fewer than two
  // cylindrical faces one of them stays zero and the transfer fails.
  for (int f : faces) {
    QZ_CYL_sf_t cyl{};
    if (!Cylinder(f, &cyl)) continue;
    if (!outer || cyl.radius > largest) {
      if (outer) inner = outer;
      outer = f, largest = cyl.radius;
    } else {
      inner = f;
    }
  }
  if (!outer || !inner) return TW_E_FAIL;
  const bool iOuter = (props & 4) != 0;
  const int pairs[2][2] = {{I, iOuter ? outer : inner}, {L, iOuter ? inner : outer}};
  for (const auto &pair : pairs) {
    if (!pair[0]) continue;
    if (TWSMCopyFABAttribute(pair[0], pair[1])) return TW_E_FAIL;
    int role = 0;
    // The copy reports success as nonzero, unlike the neighbouring calls, hence the negation.
    if (TWSMHasCloseCornerAttributeFwd(pair[0], &role) && !TWSMCopyCloseCornerAttribute(pair[0], pair[1]))
      return TW_E_FAIL;
    if (iOuter && CopyCF(pair[0], pair[1])) return TW_E_FAIL;
  }
  int result = TW_OK;
  for (const auto &pair : pairs) {
    if (!pair[0]) continue;
    result = TransferName(pair[0], pair[1]);
    if (result < 0) return TW_E_FAIL;
  }
  int bodyI = 0, bodyL = 0;
  // L is tested first so that Body is not asked about a zero tag. The side faces are named only
  // when both old faces lie on one body, and that branch returns TW_OK whatever the side naming
  // gave.
  if (L && Body(I, &bodyI) && Body(L, &bodyL) && bodyI == bodyL) {
    (void)TWSMTransferNamesToBendSideFaces(I, outer, farEdges, cachedEdges);  // names only
    return TW_OK;
  }
  return result;
}
