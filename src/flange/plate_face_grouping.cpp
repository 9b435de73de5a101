/*
 * Sorts the thickness faces at the corners of a bend into wall sets for the sync data or relief
 * records for the plate triple. The recognition reads the bend's reliefs, assigns each to an end
 * of the common edge and passes the result on as a request. The grouping then takes the face
 * chains of each key edge and picks a branch by their first faces: bends on both sides, a
 * minimum-width cut, or some other thickness face. The face set, triple and sync data belong to
 * the caller and are added to, not cleared.
 */
#include "flange/plate_face_grouping.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "flange/plate_records.h"
#include "flange/relief_recognition.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_distances.h"

namespace {

constexpr double kMinimumWidth = tw::kMinLengthFactor * tw::kLinearTolerance;
constexpr int kMinimumWidthWallCode = 56;
constexpr int kRipRelief = 53;

// Asks the kernel whether the tag still names an entity, since a chain can hold a face that a cut
// has consumed.
bool Exists(int face) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return QZ_ENTITY_is(face, &is) == 0 && is == QZ_LOGICAL_true;
}

// Compares each coordinate by itself, so the tolerance spans a box around the point; a difference
// of exactly the tolerance is not near.
bool Near(const double a[3], TWPoint3 p) {
  return std::fabs(a[0] - p.x) < tw::kLinearTolerance && std::fabs(a[1] - p.y) < tw::kLinearTolerance && std::fabs(a[2] - p.z) < tw::kLinearTolerance;
}

// The walls of a minimum-width cut (a rip or a zero-width relief) go to `out` and the caller's
// set; when the chain starts at such a wall it ends at the first face that is not a new straight
// wall.
void AddMinimumWidthChain(const std::vector<int> &chain, bool startsAtCut, TWSMFaceSet *out, TWSMFaceSet *faces) {
  for (int face : chain) {
    if (startsAtCut && !TWSMIsNewLinearThicknessFace(face)) break;
    if (!Exists(face)) continue;
    out->insert(face);
    if (faces) faces->insert(face);
  }
}

}  // namespace

bool TWSMIsMinimumWidthFace(int face, double thickness) {
  QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_yes_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  const QZ_tag_t faces[1] = {face};
  double area = 0.0, mass = 0.0;
  if (QZ_TOPOL_eval_mass_props(1, faces, 1.0, &options, &area, &mass, nullptr, nullptr, nullptr)) return false;
  return std::fabs(area - kMinimumWidth * thickness) <= tw::kLinearTolerance;
}

bool TWSMIsNewLinearThicknessFace(int face) {
  if (!face || !TWSMIsThicknessFace(face) || KrMHasMoniker(face)) return false;
  TAG_LIST edges;
  // A failed edge query answers false, so such a face ends a chain that starts at a cut.
  if (!query_topology(face, TWEdgeClass, &edges)) return false;
  for (int edge : edges.to_vector())
    if (!TWVYIsLinearEdge(edge)) return false;
  return true;
}

int TWSMEdgeTouchesWhichPoint(TWPoint3 P, TWPoint3 Q, int edge) {
  QZ_VECTOR_t start{}, end{};
  if (QZ_EDGE_find_end_tangents(edge, &start, nullptr, &end, nullptr)) return 0;
  // Q is tested before P, so an edge with one end at each answers 1.
  if (Near(start.coord, Q) || Near(end.coord, Q)) return 1;
  if (Near(start.coord, P) || Near(end.coord, P)) return 2;
  return 0;
}

int TWSMGroupPlateFaces(const TWSMPlateFaceGroupRequest &r, TWSMFaceSet *faces, TWSMGRLPlateTriple *triple,
                        TWSMSyncData *sync) {
  // The most faces a relief record may take: with a depth of 0.005 and extendRelief 0 it is 3 + 1
  // = 4, with depth 0 and extendRelief 1 it is 2.
  const int chainLength = (r.reliefDepth > tw::kLinearTolerance ? 3 : 2) + (r.extendRelief == 0 ? 1 : 0);
  TWSMPlateFaceGroups groups;
  TWSMCollectPlateFaceGroups(r.bendFace, r.neighbourFace, r.thickness, &groups);
  for (const auto &[key, lists] : groups) {
    if (lists.empty()) continue;
    // The set orders the chains by their face tags, so a and b do not tell which side of the key
    // edge they lie on. When both walks gave the same chain the set holds it once, and a and b are
    // the same list.
    const std::vector<int> &a = *lists.begin(), &b = *lists.rbegin();
    const int a0 = a.front(), b0 = b.front();
    const bool bendA = TWSMIsBendThicknessFace(a0), bendB = TWSMIsBendThicknessFace(b0);
    const bool cutA = TWSMIsLinearThicknessFace(a0) && TWSMIsMinimumWidthFace(a0, r.thickness);
    const bool cutB = TWSMIsLinearThicknessFace(b0) && TWSMIsMinimumWidthFace(b0, r.thickness);
    if (bendA && bendB) {
      TWSMGRLFaceSets walls;
      for (int f : a)
        if (Exists(f)) walls.FaceSet0.insert(f);
      for (int f : b)
        if (Exists(f)) walls.FaceSet1.insert(f);
      walls.CornerCode = r.extentCode;
      if (sync) sync->faceSets.insert(walls);
    } else if (cutA || cutB) {
      TWSMGRLFaceSets walls;
      walls.CornerCode = kMinimumWidthWallCode;
      // A chain is cut short only when it starts at the narrow wall itself; the chain on the other
      // side of the key edge is taken in full.
      AddMinimumWidthChain(a, cutA, &walls.FaceSet0, faces);
      AddMinimumWidthChain(b, cutB, &walls.FaceSet1, faces);
      if (sync) sync->faceSets.insert(walls);
    } else if (TWSMIsThicknessFace(a0) || TWSMIsThicknessFace(b0)) {
      // P2 goes in as P and P1 as Q, so the answer 1 stands for P1 and 2 for P2, matching inside1
      // and inside2 in the next test.
      const int end = TWSMEdgeTouchesWhichPoint(r.P2, r.P1, key);
      if (end == 0 || (end == 1 && !r.inside1) || (end == 2 && !r.inside2) || r.reliefType == kRipRelief) continue;
      TWSMFaceSetRecord relief;
      relief.kind = r.reliefType;
      relief.width = r.reliefWidth;
      relief.depth = r.reliefDepth;
      // The walk needs a bend to lead away from: x is the bend's thickness face, y the first face
      // on the other side. With no bend on either side y stays 0 and the loop files nothing.
      int x = bendA ? a0 : bendB ? b0 : 0;
      int y = bendA ? b0 : bendB ? a0 : 0;
      // A chain that runs out of walls ends there: the sync data never carries a null face.
      for (int i = 0; y && i < chainLength; ++i) {
        relief.faces.insert(y);
        if (i + 1 == chainLength) break;
        int z = 0;
        // Passing the face just left as x keeps the search from turning back. For a chainLength of
        // 3 this runs twice, and the third face is filed without another search.
        TWSMFindAdjacentThicknessFace(x, y, &z);
        x = y;
        y = z;
      }
      // A single face is no relief: the chain needs at least one further wall beyond the key edge
      // to be recorded.
      if (triple && relief.faces.size() > 1) triple->records.insert(relief);
    }
  }
  return 0;
}

int TWSMFlangeRecognizeBendAndCornerReliefs(int face, int adjacentFace, const TWSMReliefRecognitionParams *params) {
  if (!params) return TW_E_INVALIDARG;
  if (!face || !TWSMHasSMBendAttribute(adjacentFace, nullptr)) return TW_E_FAIL;
  int edge = 0;
  QZ_tag_t ends[2] = {0, 0};
  // The two vertices fix the numbering for the rest of the function: ends[0] becomes P1 and
  // ends[1] becomes P2.
  if (TWSMFindCommonEdgeOfFaces(face, adjacentFace, &edge) < 0 || !edge || QZ_EDGE_ask_vertices(edge, ends) ||
      !ends[0] || !ends[1])
    return TW_E_FAIL;
  int count = 0, kind[2] = {0, 0}, endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
  double depth[2] = {0, 0}, width[2] = {0, 0};
  const int status =
      TWSMGetBendReliefInfoPerEnd(adjacentFace, &count, kind, depth, width, endFaces, farFaces, walls);
  if (status != 0) return status;
  TWPoint3 at[2];
  for (int k = 0; k < 2; ++k) {
    double p[3];
    if (TWGetVertexPoint(ends[k], p)) return TW_E_FAIL;
    at[k] = TWPoint3{p[0], p[1], p[2]};
  }
  // A relief cut into this face has its wall beside the face, at the end of the common edge it
  // lies nearer; the recognition may have read the reliefs of the bend's other mold edge, whose
  // walls are not this face's.
  unsigned char inside[2] = {0, 0};
  int found = -1;  // the relief whose kind and sizes are filed
  for (int i = 0; i < count && i < 2; ++i) {
    if (!walls[i] || !TWSMEntityHasFace(face, walls[i])) continue;
    // A wall equally far from both vertices counts for ends[0].
    const int k = TWGetMinimumDistance(ends[0], walls[i]) <= TWGetMinimumDistance(ends[1], walls[i]) ? 0 : 1;
    inside[k] = 1;
    if (found < 0) found = i;
  }
  // When no relief wall borders the face, kind and sizes go in as 0 and both inside flags stay 0.
  // The grouping then files no relief records, but bend pairs and minimum-width cuts are still
  // filed.
  const TWSMPlateFaceGroupRequest request{.bendFace = adjacentFace,
                                          .neighbourFace = face,
                                          .thickness = params->thickness,
                                          .extendRelief = params->extendRelief,
                                          .reliefType = found < 0 ? 0 : kind[found],
                                          .reliefWidth = found < 0 ? 0.0 : width[found],
                                          .reliefDepth = found < 0 ? 0.0 : depth[found],
                                          .extentCode = params->extentCode,
                                          .P1 = at[0],
                                          .inside1 = inside[0],
                                          .P2 = at[1],
                                          .inside2 = inside[1]};
  return TWSMGroupPlateFaces(request, params->faces, params->triple, params->sync);
}
