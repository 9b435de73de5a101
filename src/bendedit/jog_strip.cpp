/*
 * Fills the gap between a jog's two cut faces with flat material and gives it sheet-metal ids. One
 * builder sweeps a strip from section faces; the other grows a block on both cut faces of a
 * slicing index and fills what is left between them. Both mark the strip's layer faces and give
 * them the old ids of the neighbouring sheet, while an array pairs those with fresh ids. The
 * attribute step then works on the flat body: it collects faces by marker, turns two zones into
 * bend faces and swaps old ids for new, so it needs the builder's array unchanged.
 */
#include "bendedit/jog_strip.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/jog_develop.h"
#include "bendedit/jog_wires.h"
#include "diagnostics/debug_body_save.h"
#include "flange/bulge_profiles.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/section_solid.h"

namespace {

constexpr int kStripFaceName = 307;
constexpr int kStripOwnFaceName = 310;
constexpr int kMovingCutFaceName = 311;
constexpr int kFixedCutFaceName = 312;
constexpr int kUnfoldMode = 73;

using flangetools::Snap;

// For calls already known to have failed: a zero or positive code becomes TW_E_FAIL, so the caller
// cannot read it as success.
int Status(int status) { return status < 0 ? status : TW_E_FAIL; }

int Name(int face, int pass, int body, int role, int word) {
  const int status = KrMRegisterFlangeBindData(face, pass, body, 3, 5, role, word, 0, 0);
  return status < 0 ? status : 0;
}

// A face attribute on the face: layer, Id, OtherId (written with the service's flag 1) and the
// reference transform.
int PlaceFaceAttribute(int face, int layer, const TWSMID &id, const TWSMID &other, const TWTmat &reference) {
  int attribute = 0;
  const PartOutcome placed = TWSMPlaceSMFaceAttribute(face, &attribute);
  if (!placed.Success()) return placed.GetStatus();
  return TWSMFABAttrSetLayer(&attribute, layer, 1) == 0 && TWSMFABAttrSetId(&attribute, &id, 1) == 0 &&
                 TWSMFABAttrSetOtherId(&attribute, &other, 1) == 0 &&
                 TWSMFABAttrSetTmat(&attribute, &reference, 1) == 0
             ? 0
             : TW_E_FAIL;
}

// Adds one entry that maps two old ids to two newly made ones. The first must be the layer-one id
// and the second the layer-two id, because the lookups search an entry by layer.
int AppendNewIds(TWSMOrigIdMapArray *ids, const TWSMID &one, const TWSMID &two) {
  TWSMID a{}, b{};
  if (!TWGetNewSMID(&a) || !TWGetNewSMID(&b)) return TW_E_FAIL;
  ids->Add(one.word0, one.word1, a.word0, a.word1, two.word0, two.word1, b.word0, b.word1);
  return 0;
}

// A planar sheet through the closed outline with normal n, swept along -n by the thickness. *own
// receives the faces at the far end of the sweep, *ends the faces left in the sheet's place.
int SweptBlock(const TWVector3 &n, const TWPoint3 (&outline)[5], double thickness, int *block, TAG_LIST *own,
               TAG_LIST *ends) {
  const double bulges[5] = {0, 0, 0, 0, 0};
  const double orient[3] = {n.x, n.y, n.z};
  CTWScratchBody sheet;
  if (TWImprintBulgePolylineOnBody(n, 5, outline, bulges, orient, sheet.Out(), nullptr, 0) != 0 || !sheet)
    return TW_E_FAIL;
  const TWVector3 down = -TWUnitVector(n);
  if (TWSweepSheetToSectionSolid(0, sheet.Get(), &down, thickness, ends, own, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                 nullptr) != 0)
    return TW_E_FAIL;
  *block = sheet.Release();
  return 0;
}

// The face across the edge from the first end face of the block, else from its first own face.
int FaceAcross(int edge, const TAG_LIST &ends, const TAG_LIST &own) {
  int face = ends.valid_count() ? TWSMGetOtherFaceOfEdge(edge, ends.to_vector().front()) : 0;
  if (!face && own.valid_count()) face = TWSMGetOtherFaceOfEdge(edge, own.to_vector().front());
  return face;
}

int FindEdge(int body, const TWPoint3 &a, const TWPoint3 &b, int *edge) {
  *edge = 0;
  const int status = TWFindEdgeByEndPoints(body, &a, &b, edge);
  if (status != 0) return status;
  return *edge ? 0 : TW_E_FAIL;
}

}  // namespace

// Each section face becomes a sheet, the sweep turns that sheet into the solid, and the solid's
// layer faces are told apart by their normals. They receive the old ids of the faces beside the
// section; the fresh ids wait in stripIds until TWSMReassignJogFaceIds swaps them in. A failure
// part way leaves the strips made so far in the list.
int TWSMBuildJogFlatStrip(TAG_LIST *sectionFaces, const TWSMJogStripRequest &r, TAG_LIST *strips,
                          TWSMOrigIdMapArray *stripIds) {
  // This return comes before the array is emptied, so for a jog without a flat riser stripIds
  // keeps its former content.
  if (r.flatLength < kTWSMJogLengthTolerance) return 0;
  const TWVector3 S = Snap(TWCross(TWUnitVector(r.profileDirection), TWUnitVector(r.direction)));
  const TWVector3 along = r.sideCode == 2 ? -S : S;
  // layerA is the layer of the face whose normal runs along N. With innerLayer 1 it is 1 when the
  // jog rises along the normal and 2 when it does not; with innerLayer 2 the results swap.
  const int layerA = r.risesAlongNormal ? r.innerLayer : (r.innerLayer == 1 ? 2 : 1);
  const int layerB = layerA == 1 ? 2 : 1;
  const TWVector3 N = TWUnitVector(r.normal);
  stripIds->FreeData();
  for (int section : sectionFaces->to_vector()) {
    QZ_tag_t sheet = 0, f = section;
    if (QZ_FACE_make_sheet_body(1, &f, &sheet) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // The faces at the far end of the sweep are the strip's own faces here, the sheet's place its
    // end faces.
    TAG_LIST own, ends;
    int lateralCount = 0;
    int *lateral = nullptr;
    if (TWSweepSheetToSectionSolid(0, sheet, &along, r.flatLength, &ends, &own, 0, nullptr, 0, &lateralCount, &lateral,
                                   nullptr, nullptr) != 0) {
      // The sheet is in no list yet, so it has to be deleted here; once added to strips it stays
      // there even if a later step fails.
      TWDeleteScratch(sheet);
      return TW_E_FAIL;
    }
    TWKernelArray<int> laterals(lateral);
    strips->add(sheet);
    int upper = 0, lower = 0;
    // Faces standing on edge have normals square to N and a dot product near 0, so they are
    // skipped. Of the rest, a positive product means upper and a negative one lower.
    for (int i = 0; i < lateralCount && !(upper && lower); ++i) {
      TWVector3 n;
      if (!TWGetFaceUnitNormal(laterals[i], &n)) return TW_E_FAIL;
      const double d = TWDot(N, TWUnitVector(n));
      if (std::fabs(d) < tw::kParallelTolerance) continue;
      (d > 0 ? upper : lower) = laterals[i];
    }
    if (!upper || !lower) return TW_E_FAIL;
    for (int face : {upper, lower}) {
      const int status = KrMSMPutAttribute(face, kTWSMJogStripMarker);
      if (status != 0) return Status(status);
    }
    int faceA = 0, faceB = 0;
    int status = TWSMFindFacesAlongDirection(section, N, &faceA, &faceB);
    if (status != 0) return status;
    TWSMID idA{}, idB{};
    if (TWSMGetSMID(faceA, &idA) != 0 || TWSMGetSMID(faceB, &idB) != 0) return TW_E_FAIL;
    status = layerA == 1 ? AppendNewIds(stripIds, idA, idB) : AppendNewIds(stripIds, idB, idA);
    // The attributes must hold the old ids at this stage: the later reassignment looks each face
    // up by its old id and would not find a fresh one.
    if (status == 0) status = PlaceFaceAttribute(upper, layerA, idA, idB, r.reference);
    if (status == 0) status = PlaceFaceAttribute(lower, layerB, idB, idA, r.reference);
    if (status == 0) status = Name(upper, r.pass, r.body, kStripFaceName, r.namingWord);
    if (status == 0) status = TWSMRelateJogFaces(r.namingWord, upper, lower, r.pass, r.body);
    if (status != 0) return status;
    TWVector3 cutDirection;
    int first = 0, second = 0, plus = 0, minus = 0;
    if (TWSMFindCutFaceSideFaces(section, &cutDirection, &first, &second) != 0 || own.valid_count() == 0) return TW_E_FAIL;
    const int ownFace = own.to_vector().front();
    status = Name(ownFace, r.pass, r.body, kStripOwnFaceName, r.namingWord);
    if (status == 0) status = TWSMFindFacesAlongDirection(ownFace, cutDirection, &plus, &minus);
    if (status == 0) status = TWSMRelateJogFaces(r.namingWord, first, plus, r.pass, r.body);
    if (status == 0) status = TWSMRelateJogFaces(r.namingWord, second, minus, r.pass, r.body);
    if (status != 0) return status;
  }
  return 0;
}

// Takes the single edge the cut face shares with its neighbour on the wanted layer and reads
// everything from it: the direction from the cut face's own coedge, the side faces from the two
// end vertices.
int TWSMFindCutFaceSideFacesOnLayer(int cutFace, int layerSelector, TWVector3 *direction, int *firstSide,
                                    int *secondSide) {
  const int wanted = layerSelector ? 1 : 2;
  TAG_LIST adjacent;
  if (!query_topology(cutFace, TWFaceClass, &adjacent)) return TW_E_FAIL;
  int neighbour = 0;
  for (int f : adjacent.to_vector()) {
    int attribute = 0, layer = 0;
    if (!TWSMHasSMFaceAttribute(f, &attribute) && !TWSMHasSMBendAttribute(f, &attribute)) continue;
    const int status = TWSMGetSMLayer(f, &layer);
    if (status != 0) return Status(status);
    if (layer == wanted) {
      neighbour = f;
      break;
    }
  }
  if (!neighbour) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> common, fins;
  if (QZ_FACE_find_edges_common(cutFace, neighbour, common.count_out(), common.out()) != QZ_ERROR_no_errors ||
      common.count() != 1)
    return TW_E_FAIL;
  const QZ_tag_t edge = common[0];
  if (QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The edge has a coedge for each face it borders, and only the cut face's one tells which way
  // that face runs along it.
  QZ_tag_t fin = 0;
  for (QZ_tag_t f : fins)
    if (TWSMFindFaceOwningCoedge(f) == cutFace) fin = f;
  QZ_tag_t vertices[2] = {0, 0};
  double p0[3], p1[3];
  if (!fin || QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors || TWGetVertexPoint(vertices[0], p0) != 0 ||
      TWGetVertexPoint(vertices[1], p1) != 0)
    return TW_E_FAIL;
  int sides[2] = {0, 0};
  // At each end exactly three faces must meet: the cut face, the layer neighbour and the side
  // face, which is recognised by having no sheet-metal attribute. With a fourth face the side face
  // would be ambiguous, so that fails.
  for (int i = 0; i < 2; ++i) {
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_VERTEX_ask_faces(vertices[i], faces.count_out(), faces.out()) != QZ_ERROR_no_errors || faces.count() != 3)
      return TW_E_FAIL;
    for (QZ_tag_t f : faces) {
      int attribute = 0;
      if (f != cutFace && !TWSMHasSMFaceAttribute(f, &attribute) && !TWSMHasSMBendAttribute(f, &attribute))
        sides[i] = f;
    }
  }
  // With a positive coedge the cut face runs from vertex 0 to vertex 1, otherwise the reverse.
  // Direction and side faces swap together, so firstSide lies where the direction starts and
  // secondSide where it ends.
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (positive) {
    *direction = Snap(TWPointFrom(p1) - TWPointFrom(p0));
    *firstSide = sides[0];
    *secondSide = sides[1];
  } else {
    *direction = Snap(TWPointFrom(p0) - TWPointFrom(p1));
    *firstSide = sides[1];
    *secondSide = sides[0];
  }
  return 0;
}

namespace {

// The first face carrying the index in the first piece of the list that has one.
int CutFaceWithIndex(TAG_LIST *pieces, int index, int *face) {
  *face = 0;
  for (int piece : pieces->to_vector()) {
    TAG_LIST faces;
    const int status = KrMSMFindAttributeWithThisId(piece, index, &faces);
    if (status != 0) return Status(status);
    if (faces.valid_count()) {
      *face = faces.to_vector().front();
      return 0;
    }
  }
  return TW_E_FAIL;
}

// The cut face's edge towards its layer-1 face (the last such edge); the first layer-1 and
// layer-2 faces met set F1 and F2 when they are not set yet.
int ReadCutFace(int cutFace, int *edgeOut, int *F1, int *F2) {
  TAG_LIST edges;
  if (!query_topology(cutFace, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector()) {
    const int face = TWSMFindSheetMetalFace(edge);
    int layer = 0;
    if (!face || TWSMGetSMLayer(face, &layer) != 0) continue;
    // F1 and F2 keep their first value across calls, so the fixed side, which is read first,
    // decides them and the moving side adds only its edge.
    if (layer == 1) {
      if (!*F1) *F1 = face;
      *edgeOut = edge;
    } else if (layer == 2 && !*F2) {
      *F2 = face;
    }
  }
  return *edgeOut ? 0 : TW_E_FAIL;
}

}  // namespace

// For each index the gap between the layer-one edges of the two cut faces is measured, a block of
// developed bend is united to each piece, and a strip is laid between the blocks' far edges. The
// fixed side's layer faces supply the normal and the ids. The strips stay separate bodies; only
// the blocks are united here.
int TWSMJogPuzzleUnite(TAG_LIST *fixedSide, TAG_LIST *movingSide, const TWSMJogPuzzleRequest &r,
                       TWSMOrigIdMapArray *stripIds, TAG_LIST *strips) {
  if (r.count <= 0) return 0;
  const int version = TWGetBooleanVersionForFeature(&r.featureType, &r.version, 0);
  const QZ_BODY_boolean_o_t options = TWSMJogUniteOptions(true);
  for (int k = 1; k <= r.count; ++k) {
    const int index = -k;
    int cut[2] = {0, 0};
    int status = CutFaceWithIndex(fixedSide, index, &cut[0]);
    if (status == 0) status = CutFaceWithIndex(movingSide, index, &cut[1]);
    if (status != 0) return status;
    int F1 = 0, F2 = 0, edges[2] = {0, 0};
    TWVector3 N1;
    TWSMID id1{}, id2{};
    for (int j = 0; j < 2; ++j) {
      status = ReadCutFace(cut[j], &edges[j], &F1, &F2);
      if (status != 0) return status;
      if (j == 0) {
        if (!F1 || !F2 || !TWGetFaceUnitNormal(F1, &N1)) return TW_E_FAIL;
        if (TWSMGetSMID(F1, &id1) != 0 || TWSMGetSMID(F2, &id2) != 0) return TW_E_FAIL;
      }
    }
    double e[4][3];
    if (!TW_EDGE_ask_end_points(edges[0], e[0], e[1]) || !TW_EDGE_ask_end_points(edges[1], e[2], e[3]))
      return TW_E_FAIL;
    const TWPoint3 a0 = TWPointFrom(e[0]), a1 = TWPointFrom(e[1]);
    TWPoint3 b0 = TWPointFrom(e[2]), b1 = TWPointFrom(e[3]);
    const TWVector3 u = Snap(a0 - a1), v = Snap(b0 - b1);
    // The edges must run in opposite senses so that a0, a1, b0, b1 go round the gap without
    // crossing. With a0 (0,0), a1 (4,0), b0 (0,3) and b1 (4,3) both vectors point the same way, so
    // b0 and b1 swap and a1 then faces b0.
    if (TWDot(u, v) > 0) std::swap(b0, b1);
    double foot[3];
    const double dist = TWProjectPointOntoLine(b0, a0, u, foot);
    const double lenA = TWDistance(b1, a0), lenB = TWDistance(b0, a1);
    TWPoint3 c0 = a0, c1 = a1, d0 = b0, d1 = b1;
    TWVector3 cutDirection1;
    int side1First = 0, side1Second = 0;
    for (int j = 0; j < 2; ++j) {
      QZ_tag_t piece = 0;
      if (QZ_FACE_ask_body(cut[j], &piece) != QZ_ERROR_no_errors || !piece) return TW_E_FAIL;
      TWVector3 cutDirection;
      int first = 0, second = 0;
      status = TWSMFindCutFaceSideFacesOnLayer(cut[j], r.movingSelector, &cutDirection, &first, &second);
      if (status != 0) return status;
      if (j == 0) {
        cutDirection1 = cutDirection;
        side1First = first;
        side1Second = second;
      } else {
        status = TWSMMarkSecondBendZone(piece);
        if (status != 0) return status;
      }
      status = Name(cut[j], r.pass, r.body, j == 0 ? kFixedCutFaceName : kMovingCutFaceName, r.namingWord);
      if (status != 0) return status;
      const double E = j == 0 ? r.remainderOne : r.remainderTwo;
      if (E < kTWSMJogLengthTolerance) continue;
      // f is the share of the gap the block covers, applied to both slanted sides so that the far
      // edge stays parallel to the cut. With dist 3 and E 1.2, f is 0.4; a side 5 long is followed
      // for 2, which is 1.2 square to the cut.
      const double f = E / dist;
      TWPoint3 outline[5];
      TWPoint3 near0, near1, far0, far1;
      if (j == 0) {
        far1 = a1 + Snap(b0 - a1) * (lenB * f);
        far0 = a0 + Snap(b1 - a0) * (lenA * f);
        near0 = a0;
        near1 = a1;
        c1 = far1;
        c0 = far0;
      } else {
        // The moving block grows back from b towards a. For a gap of 10 with remainders 3 and 2, c
        // ends 3 from the fixed cut and d 2 from the moving one, leaving 5 for the strip.
        far1 = b1 - Snap(b1 - a0) * (lenA * f);
        far0 = b0 - Snap(b0 - a1) * (lenB * f);
        near0 = b0;
        near1 = b1;
        d1 = far1;
        d0 = far0;
      }
      outline[0] = near0;
      outline[1] = near1;
      outline[2] = far1;
      outline[3] = far0;
      outline[4] = near0;
      int block = 0;
      TAG_LIST own, ends;
      status = SweptBlock(N1, outline, r.thickness, &block, &own, &ends);
      if (status != 0) return status;
      CTWScratchBody held(block);
      int cutEdge = 0, farEdge = 0;
      status = FindEdge(block, near0, near1, &cutEdge);
      if (status == 0) status = FindEdge(block, far1, far0, &farEdge);
      if (status != 0) return status;
      const int contact = FaceAcross(cutEdge, ends, own), farFace = FaceAcross(farEdge, ends, own);
      if (!contact || !farFace) return TW_E_FAIL;
      // The far face takes over the index from the cut face the block covers, so the next unite
      // can find where the strip joins.
      status = KrMSMPutAttribute(farFace, index);
      if (status != 0) return Status(status);
      int plus = 0, minus = 0;
      status = TWSMFindFacesAlongDirection(contact, cutDirection, &plus, &minus);
      if (status == 0) status = TWSMRelateJogFaces(r.namingWord, first, plus, r.pass, r.body);
      if (status == 0) status = TWSMRelateJogFaces(r.namingWord, second, minus, r.pass, r.body);
      if (status != 0) return status;
      int n = 0;
      int *bodies = nullptr;
      // held keeps the block until the unite reports success, so a failing unite leaves it to be
      // deleted as scratch.
      const int tool = held.Get();
      status = TW_QZ_BODY_boolean_by_version(piece, 1, &tool, &options, version, &n, &bodies);
      TWKernelArray<int> results(bodies);
      if (status != 0) return TW_E_FAIL;
      (void)held.Release();  // the unite consumed the block
      if (n != 1) return TW_E_FAIL;
      TW_BODY_save_to_file(piece, "pzlunite");
    }
    // flatLength only decides whether a strip is built. Its size comes from the points c and d, so
    // it fills exactly what the blocks left open.
    if (r.flatLength < kTWSMJogLengthTolerance) continue;
    const TWPoint3 outline[5] = {c0, c1, d0, d1, c0};
    int strip = 0;
    TAG_LIST own, ends;
    status = SweptBlock(N1, outline, r.thickness, &strip, &own, &ends);
    if (status != 0) return status;
    strips->add(strip);
    if (own.valid_count() == 0 || ends.valid_count() == 0) return TW_E_FAIL;
    const int O = own.to_vector().front(), C = ends.to_vector().front();
    int edgeC = 0, edgeD = 0;
    status = FindEdge(strip, c0, c1, &edgeC);
    if (status == 0) status = FindEdge(strip, d0, d1, &edgeD);
    if (status != 0) return status;
    const int acrossC = FaceAcross(edgeC, ends, own), acrossD = FaceAcross(edgeD, ends, own);
    if (!acrossC || !acrossD) return TW_E_FAIL;
    for (int face : {acrossC, acrossD})
      if (KrMSMPutAttribute(face, index) != 0) return TW_E_FAIL;
    for (int face : {O, C})
      if (KrMSMPutAttribute(face, kTWSMJogStripMarker) != 0) return TW_E_FAIL;
    // Several slices can border the same sheet face and so share id1. Only the first adds an
    // entry; another would pair the same old id with different fresh ids.
    if (FindLayerOneOrigID(stripIds, id1) < 0) {
      status = AppendNewIds(stripIds, id1, id2);
      if (status != 0) return status;
    }
    status = PlaceFaceAttribute(C, 1, id1, id2, r.reference);
    if (status == 0) status = PlaceFaceAttribute(O, 2, id2, id1, r.reference);
    const int named = r.movingSelector ? C : O, other = named == C ? O : C;
    if (status == 0) status = Name(named, r.pass, r.body, kStripFaceName, r.namingWord);
    if (status == 0) status = TWSMRelateJogFaces(r.namingWord, named, other, r.pass, r.body);
    int plus = 0, minus = 0;
    if (status == 0) status = TWSMFindFacesAlongDirection(acrossC, cutDirection1, &plus, &minus);
    if (status == 0) status = TWSMRelateJogFaces(r.namingWord, side1First, plus, r.pass, r.body);
    if (status == 0) status = TWSMRelateJogFaces(r.namingWord, side1Second, minus, r.pass, r.body);
    if (status != 0) return status;
  }
  return 0;
}

// The inner face of a bend gets the radius itself, the outer one the radius plus the thickness: 2
// and 3 for radius 2 and thickness 1. A turn of 60 degrees is stored as 120.
int TWSMSetJogBendFields(int *bend, int layer, int innerLayer, const TWTmat &tmat, int bendMode, double radius,
                         double bendAngle, double thickness, double neutralFactor, int inFirstList, int angleFlags) {
  // A face is inner when its list and the inner layer agree: innerLayer 1 with the first list, or
  // innerLayer 2 with the second.
  const bool inner = (innerLayer == 1) == (inFirstList != 0);
  int props = (inner ? TWSMFABPropInner : TWSMFABPropOuter) | angleFlags;
  if (bendMode == kUnfoldMode) props |= TWSMFABPropUnfolded;
  const bool ok = TWSMFABAttrSetLayer(bend, layer, 1) == 0 && TWSMFABAttrSetTmat(bend, &tmat, 1) == 0 &&
                  TWSMFABAttrSetProps(bend, props, 1) == 0 &&
                  TWSMFABAttrSetRadius(bend, inner ? radius : radius + thickness, 1) == 0 &&
                  TWSMFABAttrSetBendAngle(bend, M_PI - bendAngle, 1) == 0 &&
                  TWSMFABAttrSetNF(bend, neutralFactor, 1) == 0;
  return ok ? 0 : TW_E_FAIL;
}

namespace {

// The new id of the face's own layer in the array, searched by its old id.
bool NewIdOf(const TWSMOrigIdMapArray *ids, const TWSMID &oldId, bool layerOne, TWSMID *id, TWSMID *other = nullptr) {
  // The layer picks both the column searched and the column returned; on a miss the outputs stay
  // untouched.
  const int i = layerOne ? FindLayerOneOrigID(ids, oldId) : FindLayerTwoOrigID(ids, oldId);
  if (i < 0) return false;
  const TWSMOrigIdMapEntry &e = ids->data[i];
  *id = layerOne ? e.layerOneNew : e.layerTwoNew;
  if (other) *other = layerOne ? e.layerTwoNew : e.layerOneNew;
  return true;
}

}  // namespace

// Replaces each face attribute by a bend attribute, keeping layer and transform and translating
// the old id through the arrays. The faces must still carry their old ids, so they may not be
// reassigned beforehand.
int TWSMConvertJogZoneFacesToBend(const TAG_LIST &layerOne, const TAG_LIST &layerTwo, const TWSMJogBendNumbers &n,
                                  int innerLayer, const TWSMJogZoneIds &ids) {
  const double A = n.bendAngle;
  // The first test wins, so a turn just above pi takes 0x40 even within the tolerance; 0x20 is
  // left for pi itself or just below it.
  const int angleFlags = A > M_PI ? 0x40 : std::fabs(M_PI - A) < tw::kParallelTolerance ? 0x20 : 0;
  for (const bool one : {true, false}) {
    for (int face : (one ? layerOne : layerTwo).to_vector()) {
      int attribute = 0, layer = 0, props = 0, type = 0;
      TWSMID oldId{}, oldOther{};
      TWTmat tmat, refold;
      // All values are read out first, because the attribute that holds them is deleted in the
      // next step.
      if (!TWSMHasSMFaceAttribute(face, &attribute) ||
          TWSMGetDataFromFaceAttr(attribute, &oldId, &oldOther, &layer, &props, &tmat, &refold, &type) != 0)
        return TW_E_FAIL;
      if (!TWSMDeleteSMFABAttribute(face)) return TW_E_FAIL;
      int bend = 0;
      const PartOutcome placed = TWSMPlaceSMBendAttribute(face, &bend);
      if (!placed.Success()) return placed.GetStatus();
      const int status = TWSMSetJogBendFields(&bend, layer, innerLayer, tmat, n.bendMode, n.radius, A, n.thickness,
                                              n.neutralFactor, one, angleFlags);
      if (status != 0) return status;
      // Face1Id starts as the old id. The flag is tested before the third array is touched, so
      // that array may be null when the flag is clear.
      TWSMID id{}, other{}, face1 = oldId, face2{};
      if (!NewIdOf(ids.own, oldId, one, &id, &other) || !NewIdOf(ids.face2, oldId, one, &face2) ||
          (ids.face1FromArray && !NewIdOf(ids.face1, oldId, one, &face1)))
        return TW_E_FAIL;
      if (TWSMFABAttrSetId(&bend, &id, 1) != 0 || TWSMFABAttrSetOtherId(&bend, &other, 1) != 0 ||
          TWSMFABAttrSetFace1Id(&bend, &face1, 1) != 0 || TWSMFABAttrSetFace2Id(&bend, &face2, 1) != 0 ||
          TWSMFABAttrSetTmat(&bend, &tmat, 1) != 0)
        return TW_E_FAIL;
    }
  }
  return 0;
}

namespace {

int MarkedFaces(int body, int value, TAG_LIST *faces, bool required) {
  const int status = KrMSMFindAttributeWithThisId(body, value, faces);
  if (status != 0) return Status(status);
  return required && faces->valid_count() == 0 ? kTWSMNoBendStrip : 0;
}

}  // namespace

// Looks each face up by the id it carries now and overwrites that id and its partner. Run it once
// per face: afterwards the face holds a fresh id, which is not among the array's old ids.
int TWSMReassignJogFaceIds(const TAG_LIST &layerOne, const TAG_LIST &layerTwo, const TWSMOrigIdMapArray *ids) {
  for (const bool one : {true, false}) {
    for (int face : (one ? layerOne : layerTwo).to_vector()) {
      int attribute = 0;
      TWSMID oldId{}, id{}, other{};
      if (!TWSMHasSMFaceAttribute(face, &attribute) || TWSMFABAttrGetId(&attribute, &oldId) != 0 ||
          !NewIdOf(ids, oldId, one, &id, &other) || TWSMFABAttrSetId(&attribute, &id, 1) != 0 ||
          TWSMFABAttrSetOtherId(&attribute, &other, 1) != 0)
        return TW_E_FAIL;
      // Bend faces beside the face may refer to it by the old id and have to follow the change; a
      // positive code is not a failure.
      if (one) {
        const int status = RelinkAdjacentBendFaceIds(face, oldId, id, 0);
        if (status < 0) return status;
      }
    }
  }
  return 0;
}

// The order matters. Both zones get fresh ids first, because without a strip each bend refers to
// the other. The first zone is then converted, the far side and the strip receive their new ids,
// and the second zone comes last, since its Face2Id is looked up in the far side's array, which is
// filled only on the way.
int TWSMPlaceJogBendAttributes(int body, const TWSMJogBendNumbers &numbers, int noFlat, TWSMOrigIdMapArray *stripIds,
                               TWSMJogBendFaces *faces, TWSMOrigIdMapArray *first, TWSMOrigIdMapArray *second,
                               TWSMOrigIdMapArray *farSide) {
  TWSMOrigIdMapArray localA, localB, localC;
  TWSMOrigIdMapArray &A = first ? *first : localA, &B = second ? *second : localB, &C = farSide ? *farSide : localC;
  TAG_LIST zoneOne, zoneTwo, farFaces, stripFaces;
  int status = MarkedFaces(body, kTWSMBendStripMarker, &zoneOne, true);
  if (status != 0) return status;
  A.FreeData();
  status = AssignNewBendIds(zoneOne, &faces->firstOne, &faces->firstTwo, &A, nullptr);
  if (status != 0) return status;
  status = MarkedFaces(body, kTWSMJogSecondZoneMarker, &zoneTwo, true);
  if (status != 0) return status;
  B.FreeData();
  status = AssignNewBendIds(zoneTwo, &faces->secondOne, &faces->secondTwo, &B, nullptr);
  if (status != 0) return status;
  // The second bend turns back the other way, so its inner face is on the opposite layer: with
  // innerLayer 1, its layer-2 faces get the plain radius.
  const int other = numbers.innerLayer == 1 ? 2 : 1;
  // The first bend leads from the old sheet to the strip. Without a strip it meets the second bend
  // directly, so Face2Id then comes from B.
  status = TWSMConvertJogZoneFacesToBend(faces->firstOne, faces->firstTwo, numbers, numbers.innerLayer,
                                     TWSMJogZoneIds{&A, noFlat ? &B : stripIds, false, nullptr});
  if (status != 0) return status;
  status = MarkedFaces(body, kTWSMMovedSideMarker, &farFaces, false);
  if (status != 0) return status;
  C.FreeData();
  TAG_LIST farOne, farTwo;
  status = AssignNewBendIds(farFaces, &farOne, &farTwo, &C, nullptr);
  if (status == 0) status = TWSMReassignJogFaceIds(farOne, farTwo, &C);
  if (status != 0) return status;
  status = MarkedFaces(body, kTWSMJogStripMarker, &stripFaces, false);
  if (status != 0) return status;
  TAG_LIST stripOne, stripTwo;
  for (int face : stripFaces.to_vector()) {
    int layer = 0;
    status = TWSMGetSMLayer(face, &layer);
    if (status != 0) return Status(status);
    if (layer == 1) stripOne.add(face);
    else if (layer == 2) stripTwo.add(face);
  }
  status = TWSMReassignJogFaceIds(stripOne, stripTwo, stripIds);
  if (status != 0) return status;
  // Face1Id must come from an array here: this bend starts at the strip or at the first bend, and
  // both have fresh ids by now. It ends at the moved side, hence C.
  return TWSMConvertJogZoneFacesToBend(faces->secondOne, faces->secondTwo, numbers, other,
                                   TWSMJogZoneIds{&B, &C, true, noFlat ? &A : stripIds});
}
