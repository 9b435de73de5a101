/*
 * Answers geometric questions about a bend face of a sheet metal body and makes two edits beside
 * it: a sheet across the thickness and the cutting out of a face's region. Faces, edges and bodies
 * are plain kernel tags, with 0 meaning none, and the small helpers turn kernel statuses into a
 * bool or a 0 tag that the entry points test before going on. Bodies made on the way sit in
 * scratch owners, and a new sheet is released to the caller only once every step has succeeded.
 * The entry points share no state and need no order among themselves.
 */
#include "flange/bend_utilities.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "bendedit/pending.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_repair.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kLinearTolerance;
// The kernel answers this when a boolean's tool lies in another partition.
constexpr int kToolInOtherPartition = QZ_ERROR_different_partitions;

bool EdgeEnds(int edge, TWPoint3 *a, TWPoint3 *b) {
  double p[6];
  if (TWSMGetEdgeEndPoints(edge, p) != 1) return false;
  *a = TWPointFrom(p);
  *b = TWPointFrom(p + 3);
  return true;
}

// The unit direction along the edge towards the point (one of its ends).
bool DirectionTowards(int edge, const TWPoint3 &to, TWVector3 *d) {
  TWPoint3 a, b;
  if (!EdgeEnds(edge, &a, &b)) return false;
  // The start is the end farther from the point, so the result does not depend on which way the
  // edge itself runs.
  const TWPoint3 from = TWDistance(to, a) < TWDistance(to, b) ? b : a;
  // A closed or very short edge has no usable direction, and is refused before the unit vector is
  // taken.
  if (TWDistance(from, to) <= kLinearTolerance) return false;
  *d = TWUnitVector(to - from);
  return true;
}

int CommonEdge(int a, int b) {
  int edge = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &edge) == 0 ? edge : 0;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// The sheet's thickness at the face, failing where the twin cannot be found or measured.
bool Thickness(int face, double *thickness) {
  // The value is checked as well as the status: a distance within the linear tolerance of zero, or
  // one of 1e5 and more, counts as a failure.
  return TWSMGetDistanceToOtherLayerFace(face, thickness) == 1 && *thickness > kLinearTolerance &&
         *thickness < 1e5;
}

int BodyOf(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

// Gives the kernel's status, so a face that lies on no cylinder is an error and leaves the radius
// unwritten.
int CylinderRadius(int face, double *radius) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  const int err = QZ_FACE_ask_surf(face, &surf);
  if (err) return err;
  const int err2 = QZ_CYL_ask(surf, &cyl);
  if (err2) return err2;
  *radius = cyl.radius;
  return 0;
}

// The sheet of the thickness chain from e to x: a face on the chain's wire, fitted, facing u.
bool ChainSheet(int e, int x, const TWVector3 &u, int *sheet) {
  TAG_LIST chain;
  if (!TWSMCollectEdgeChainBetweenEdges(e, x, &chain) || chain.valid_count() == 0) return false;
  std::vector<QZ_tag_t> edges;
  // The list can hold zero entries, so its count may exceed the number of edges; the kernel gets
  // the others only.
  for (int i = 0; i < chain.count(); ++i)
    if (chain[i]) edges.push_back(chain[i]);
  QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 0.0};
  CTWScratchBody wire;
  TWKernelArray<QZ_tag_t> newEdges;
  if (QZ_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &options, wire.Out(),
                             newEdges.count_out(), newEdges.out()) ||
      newEdges.count() == 0)
    return false;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  int check = 0;
  // The face is made in the wire's own body, which is why the wire is released as the sheet at the
  // end. It has no surface until one is fitted to its edges, and the normal can be asked only
  // after that.
  if (QZ_EDGE_make_faces_from_wire(1, &newEdges[0], &sense, nullptr, &face) || !face ||
      QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check))
    return false;
  double normal[3];
  if (TWGetFaceNormalAtPoint(face, nullptr, normal) != 1) return false;
  if (TWDot(TWVectorFrom(normal), u) < 0 && QZ_BODY_reverse_orientation(wire.Get())) return false;
  *sheet = wire.Release();
  return true;
}

}  // namespace

int TWSMBendGetAxisVector(int bendFace, double axis[3]) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  int err = QZ_FACE_ask_surf(bendFace, &surf);
  if (!err) err = QZ_CYL_ask(surf, &cyl);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWSMBendGetAxisVector");
    return err;
  }
  for (int i = 0; i < 3; ++i) axis[i] = cyl.basis_set.axis.coord[i];
  return 0;
}

int TWSMGetBendDevelopedCornerPoint(int bendFace, int P, double factor, double out[3]) {
  int attribute = 0, props = 0;
  const int body = BodyOf(bendFace);
  if (!body || !TWSMHasSMBendAttribute(bendFace, &attribute)) return TW_E_FAIL;
  const int propsStatus = TWSMGetSMProps(bendFace, &props);
  if (propsStatus < 0) return propsStatus;
  // The ids of the bend's two flanges.
  TWSMID ids[2] = {};
  int found = 0;
  // Looks for two different ids among the bend's neighbours. Neighbours carrying A, A, B give A
  // and B, so a flange that meets the bend along several edges counts once. Leaving at two also
  // keeps the writes within the array.
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, bendFace)) {
    const int n = TWSMGetOtherFaceOfEdge(e, bendFace);
    TWSMID id{};
    if (!n || !TWSMHasSMFaceAttribute(n, nullptr) || TWSMGetSMID(n, &id) != 0) continue;
    if (found == 0 || !SameId(id, ids[0])) ids[found++] = id;
    if (found == 2) break;
  }
  if (found < 2) return TW_E_INVALIDARG;
  int f = 0;
  for (const TWSMID &id : ids) {
    TAG_LIST faces;
    if (!TWSMConvertIDtoFace(body, id, &faces)) return TW_E_FAIL;
    // An id may stand for several faces; the first one that passes the test against P is taken,
    // with the first id tried before the second.
    for (int i = 0; i < faces.count() && !f; ++i)
      if (faces[i] && TWSMIsFaceOfEntity(faces[i], P)) f = faces[i];
    if (f) break;
  }
  if (!f) return TW_E_INVALIDARG;
  // Both edges lie on the flange f and meet at the corner V. The directions c and d run towards V,
  // so going on along d leads past the end of the flange's edge.
  const int e1 = CommonEdge(P, f), e2 = CommonEdge(bendFace, f);
  int V = 0;
  double pv[3];
  TWVector3 c, d;
  if (!e1 || !e2 || !TWFindVertexSharedByEdges(e1, e2, &V) || TWGetVertexPoint(V, pv) != 0 ||
      !DirectionTowards(e2, TWPointFrom(pv), &c) || !DirectionTowards(e1, TWPointFrom(pv), &d))
    return TW_E_FAIL;
  double T = 0.0, R = 0.0, NF = 0.0, theta = 0.0;
  if (!Thickness(f, &T)) return TW_E_FAIL;
  if (CylinderRadius(bendFace, &R) != 0 || TWSMFABAttrGetNF(&attribute, &NF) != 0 ||
      !TWSMMeasureBendFaceAngle(bendFace, &theta))
    return TW_E_FAIL;
  // With this bit clear the thickness comes off the cylinder's radius: radius 5 and thickness 2
  // put 3 into the length below.
  if (!(props & 0x02)) R -= T;
  // An angle of pi gives no length. With theta = pi/2, NF = 0.5, T = 2 and R = 3 the length is
  // pi/2 * 4, about 6.28.
  const double L = (tw::kPi - theta) * (NF * T + R);
  const double a = TWSafeAcos(TWDot(c, d));
  if (std::fabs(a) < kLinearTolerance) return TW_E_FAIL;
  // Dividing by the sine keeps the point at a distance of factor * L from the line of e2, however
  // slanted e1 is. At 90 degrees the step along d is L for a factor of 1; at 30 degrees it is 2 *
  // L.
  TWWrite(TWPointFrom(pv) + (factor * L / std::sin(a)) * d, out);
  return TW_OK;
}

int TWSMMakeBendThicknessSheet(int body, int bendFace, int F, int *sheet) {
  *sheet = 0;
  if (!body || !TWSMHasSMBendAttribute(bendFace, nullptr)) return TW_E_INVALIDARG;
  QZ_tag_t partition = 0;
  int twin = 0, props = 0;
  if (QZ_ENTITY_ask_partition(body, &partition) || TWSMFindCorrespondingFaceOnOtherLayer(bendFace, &twin) < 0 ||
      !twin || TWSMGetSMProps(bendFace, &props) < 0)
    return TW_E_FAIL;
  const int outer = (props & 0x04) ? bendFace : twin;
  double T = 0.0;
  if (!Thickness(outer, &T)) return TW_E_FAIL;
  TAG_LIST edges, twinEdges;
  int status = TWSMGetSMNeighbourEdgesOfFace(bendFace, &edges);
  if (status < 0) return status;
  status = TWSMGetSMNeighbourEdgesOfFace(twin, &twinEdges);
  if (status < 0) return status;
  // The joined edges of both layers serve twice: to find the edge e that also bounds F, and then
  // to find its counterpart one thickness away.
  edges.add(twinEdges);
  std::vector<int> faceEdges;
  if (TWAskKernelList(QZ_FACE_ask_edges, F, &faceEdges) != 0) return TW_E_FAIL;
  int e = 0;
  for (int i = 0; i < edges.count() && !e; ++i)
    for (int fe : faceEdges)
      if (edges[i] && edges[i] == fe) e = fe;
  double dir[3], normal[3];
  if (!e || TWSMGetEdgeNormalDirectionInFace(bendFace, e, dir, normal) != 1) return TW_E_FAIL;
  const TWVector3 u = TWVectorFrom(dir), n = TWVectorFrom(normal);
  CTWScratchBody made;
  // Only the first edge at distance T from e is tried. If no chain sheet comes of it, the loop
  // still ends and the rectangle below takes over.
  for (int i = 0; i < edges.count(); ++i) {
    const int x = edges[i];
    if (!x || x == e || std::fabs(TWSMGetTopolDistance(e, x) - T) > kLinearTolerance) continue;
    int chainSheet = 0;
    if (ChainSheet(e, x, u, &chainSheet)) made.Reset(chainSheet);
    break;
  }
  if (!made) {
    TWPoint3 S, E;
    if (!EdgeEnds(e, &S, &E)) return TW_E_FAIL;
    const double L = TWDistance(S, E);
    const TWVector3 d = TWUnitVector(E - S);
    // The rectangle hangs from the edge against n. An edge from (0,0,0) to (10,0,0) with n =
    // (0,0,1) and T = 2 has its centre at (5,0,-1), so the sheet reaches from z = 0 down to z =
    // -2.
    const TWPoint3 centre = S + (L / 2) * d - (T / 2) * n;
    const QZ_AXIS2_sf_t basis{TWToKernel(centre), TWToKernel(u), TWToKernel(d)};
    // The rectangle's first size runs along the reference direction, the second across it.
    if (QZ_BODY_create_sheet_rectangle(L, T, &basis, made.Out())) return TW_E_FAIL;
  }
  // Whichever way the sheet was made, it must share the body's partition before it is handed over;
  // until then a failure leaves it with its scratch owner.
  if (QZ_BODY_change_partition(made.Get(), partition)) return TW_E_FAIL;
  *sheet = made.Release();
  return status;
}

int TWSMRemoveFaceRegion(int body, int face, bool cleanEdges) {
  QZ_tag_t partition = 0;
  if (QZ_ENTITY_ask_partition(body, &partition)) return TW_E_FAIL;
  // The shared edges are gathered before the subtraction, while the face can still be asked for
  // its neighbours.
  std::vector<int> borders;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, face)) {
    const int n = TWSMGetOtherFaceOfEdge(e, face);
    if (!n || !TWSMHasSMFaceAttribute(n, nullptr)) continue;
    TWKernelArray<QZ_tag_t> common;
    if (QZ_FACE_find_edges_common(face, n, common.count_out(), common.out())) return TW_E_FAIL;
    for (QZ_tag_t c : common) borders.push_back(c);
  }
  TAG_LIST region;
  // 1 (no thickness) leaves the list empty, and no solid can be made of it below.
  if (TWSMCollectSlabFacesOfFace(face, &region) < 0) return TW_E_FAIL;
  std::vector<QZ_tag_t> faces;
  for (int i = 0; i < region.count(); ++i)
    if (region[i]) faces.push_back(region[i]);
  TWKernelArray<QZ_tag_t> bodies;
  TWKernelArray<int> checks;
  if (TW_QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), 18081, QZ_LOGICAL_true,
                                   bodies.count_out(), bodies.out(), checks.out()) ||
      bodies.count() != 1)
    return TW_E_FAIL;
  CTWScratchBody tool(bodies[0]);
  TWKernelArray<QZ_tag_t> defs;
  if (QZ_PART_ask_all_attdefs(tool.Get(), defs.count_out(), defs.out())) return TW_E_FAIL;
  // The tool is stripped of its attributes first, so that the subtraction has none to carry over
  // to the faces it leaves in the body.
  for (QZ_tag_t def : defs) {
    int deleted = 0;
    if (QZ_PART_delete_attribs(tool.Get(), def, &deleted)) return TW_E_FAIL;
  }
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_subtract_c;
  const QZ_tag_t tools[1] = {tool.Get()};
  int err = TW_QZ_BODY_boolean_2(body, 1, tools, &options, nullptr, nullptr);
  // The tool is moved only when the kernel gives this answer, and the subtraction is then tried
  // once more; any other error ends the call.
  if (err == kToolInOtherPartition) {
    if (QZ_BODY_change_partition(tool.Get(), partition)) return TW_E_FAIL;
    err = TW_QZ_BODY_boolean_2(body, 1, tools, &options, nullptr, nullptr);
  }
  if (err) return TW_E_FAIL;
  tool.Release();  // the subtraction consumed it
  if (cleanEdges)
    for (int e : borders) (void)TWSMCleanUpEdgesAtRemovedBend(&e);  // a tidy-up left undone keeps a valid body
  return TW_OK;
}
