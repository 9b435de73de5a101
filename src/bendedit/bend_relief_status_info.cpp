/*
 * Collects the faces of each body in a list, and reports at which ends of the edges shared by two
 * entities a bend relief sits. The relief query first resets its outputs, then finds the common
 * edges and asks for a status at both ends of each straight one. Status 1 stores the end point and
 * raises its flag, 0 fails the query, and other values are passed over. A curved edge always ends
 * in failure. Failures are printed with the name of the step.
 */
#include <qz/qz.h>

#include "base/common.h"
#include "diagnostics/services.h"
#include "base/query_topology.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/plate_connector.h"
#include "flange/bend_relief_wire.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"

namespace {

// Marks an output point that was not found; its flag is 0 as well.
constexpr double kUnsetCoordinate = 1e30;

int Failed(const char *function, const char *callee) {
  TWPrintMessage("Failed in %s => %s\n", function, callee);
  return TW_E_FAIL;
}

}  // namespace

int GetBodyToFacesMap(TAG_LIST *bodies, TWSMBodyFacesMap *map) {
  for (int body : bodies->to_vector()) {
    TAG_LIST faces;
    if (!query_topology(body, TWFaceClass, &faces)) return Failed("GetBodyToFacesMap", "query_topology");
    // Indexing creates the entry, so a body without faces still gets an empty list. Faces are
    // appended to whatever the map already held.
    std::vector<int> &under = (*map)[body];
    for (int face : faces.to_vector()) under.push_back(face);
  }
  return 0;
}

int GetBendJogFixupData(TAG_LIST *, TAG_LIST *, TAG_LIST *, int, int) { return 0; }

int GetBendReliefStatusInfo(int entityA, int entityB, TWPoint3 *first, int *firstFlag, TWPoint3 *second,
                            int *secondFlag, int version) {
  constexpr const char *kName = "GetBendReliefStatusInfo";
  const TWPoint3 unset{kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
  *first = *second = unset;
  *firstFlag = *secondFlag = 0;
  TAG_LIST a, b, common;
  a.add(entityA);
  b.add(entityB);
  if (TWSMFindCommonEdgesBetweenTagLists(a, b, &common) != 0) return Failed(kName, "TWVYFindCommonEdges");
  for (int edge : common.to_vector()) {
    double start[3], end[3];
    if (!TW_EDGE_ask_end_points(edge, start, end)) return Failed(kName, "TW_EDGE_ask_end_points");
    const TWPoint3 P1 = TWPointFrom(start), P2 = TWPointFrom(end);
    if (!TWVYIsLinearEdge(edge)) {
      // A curved bend edge is not one whose relief ends this query can tell.
      int status = 0;
      TWPoint3 met{};
      if (TWSMGetDeformedBendReliefStatus(edge, entityA, P1, &status, &met) != 0 ||
          TWSMGetDeformedBendReliefStatus(edge, entityA, P2, &status, &met) != 0)
        return Failed(kName, "TWSMGetDeformedBendReliefStatus");
      return Failed(kName, "not linear edge");
    }
    TWPoint3 out1{}, out2{};
    int status1 = 0, status2 = 0;
    if (TWSMGetBendReliefStatus(edge, entityA, P1, P2, &out1, &out2, &status1, &status2, version) != 0 ||
        status1 == 0 || status2 == 0)
      return Failed(kName, "TWSMGetBendReliefStatus");
    const struct {
      int status;
      TWPoint3 at;
      TWPoint3 *point;
      int *flag;
    } ends[] = {{status1, P1, first, firstFlag}, {status2, P2, second, secondFlag}};
    for (const auto &e : ends) {
      if (e.status != 1) continue;
      // Over all the shared edges each end can be claimed only once; a second relief there fails
      // the whole query.
      if (*e.flag) return Failed(kName, "already a bend relief here");
      *e.point = e.at;
      *e.flag = 1;
    }
  }
  return 0;
}
