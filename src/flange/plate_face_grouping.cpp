#include "flange/plate_face_grouping.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "flange/plate_records.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"

namespace {

constexpr double kMinimumWidth = tw::kMinLengthFactor * tw::kLinearTolerance;
constexpr int kMinimumWidthWallCode = 56;
constexpr int kRipRelief = 53;

bool Exists(int face) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return QZ_ENTITY_is(face, &is) == 0 && is == QZ_LOGICAL_true;
}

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
  if (!query_topology(face, TWEdgeClass, &edges)) return false;
  for (int edge : edges.to_vector())
    if (!TWVYIsLinearEdge(edge)) return false;
  return true;
}

int TWSMEdgeTouchesWhichPoint(TWPoint3 P, TWPoint3 Q, int edge) {
  QZ_VECTOR_t start{}, end{};
  if (QZ_EDGE_find_end_tangents(edge, &start, nullptr, &end, nullptr)) return 0;
  if (Near(start.coord, Q) || Near(end.coord, Q)) return 1;
  if (Near(start.coord, P) || Near(end.coord, P)) return 2;
  return 0;
}

int TWSMGroupPlateFaces(const TWSMPlateFaceGroupRequest &r, TWSMFaceSet *faces, TWSMGRLPlateTriple *triple,
                        TWSMSyncData *sync) {
  const int chainLength = (r.reliefDepth > tw::kLinearTolerance ? 3 : 2) + (r.extendRelief == 0 ? 1 : 0);
  TWSMPlateFaceGroups groups;
  TWSMCollectPlateFaceGroups(r.bendFace, r.neighbourFace, r.thickness, &groups);
  for (const auto &[key, lists] : groups) {
    if (lists.empty()) continue;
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
      AddMinimumWidthChain(a, cutA, &walls.FaceSet0, faces);
      AddMinimumWidthChain(b, cutB, &walls.FaceSet1, faces);
      if (sync) sync->faceSets.insert(walls);
    } else if (TWSMIsThicknessFace(a0) || TWSMIsThicknessFace(b0)) {
      const int end = TWSMEdgeTouchesWhichPoint(r.P2, r.P1, key);
      if (end == 0 || (end == 1 && !r.inside1) || (end == 2 && !r.inside2) || r.reliefType == kRipRelief) continue;
      TWSMFaceSetRecord relief;
      relief.kind = r.reliefType;
      relief.width = r.reliefWidth;
      relief.depth = r.reliefDepth;
      int x = bendA ? a0 : bendB ? b0 : 0;
      int y = bendA ? b0 : bendB ? a0 : 0;
      // A chain that runs out of walls ends there: the sync data never carries a null face.
      for (int i = 0; y && i < chainLength; ++i) {
        relief.faces.insert(y);
        if (i + 1 == chainLength) break;
        int z = 0;
        TWSMFindAdjacentThicknessFace(x, y, &z);
        x = y;
        y = z;
      }
      if (triple && relief.faces.size() > 1) triple->records.insert(relief);
    }
  }
  return 0;
}
