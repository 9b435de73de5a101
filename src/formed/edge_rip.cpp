#include "formed/edge_rip.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_bookkeeping.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "featurecore/sweep_output.h"
#include "formed/rip_corner_block.h"
#include "formed/sharp_edge_rip.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/bend_zone_reshape.h"
#include "unfold/change_bend_angle.h"
#include "unfold/faces_on_bends.h"

namespace {

// The words of the rip's bind record before its kind.
constexpr int kRipBindFamily = 7;
constexpr int kRipBindVariant = 7;

// True when the point is one of the face's vertices.
bool IsFaceVertexAt(int face, const TWPoint3 &p, int *vertex) {
  TAG_LIST vertices;
  if (!query_topology(face, TWVertexClass, &vertices)) return false;
  for (int i = 0; i < vertices.count(); ++i) {
    double at[3];
    if (!TWGetVertexPoint(vertices[i], at) && TWSMArePointsCoincident(TWPointFrom(at), p)) {
      *vertex = vertices[i];
      return true;
    }
  }
  return false;
}

// The two slot corners at an end P of the edge: P + c w and P - c w with w = n x e, e pointing
// from P into the edge. Each is moved along its side line (parallel to the edge) to the face's
// boundary edge through P on its side, when there is one and at least `needEdges` of them.
bool EndSlotPoints(int face, int edge, const TWPoint3 &P, const TWVector3 &e, const TWVector3 &n, double c,
                   int needEdges, TWPoint3 out[2]) {
  const TWVector3 w = TWUnitVector(TWCross(n, e));
  out[0] = P + c * w;
  out[1] = P - c * w;
  TAG_LIST faceEdges, through;
  if (!query_topology(face, TWEdgeClass, &faceEdges)) return false;
  if (TWSMFindEdgesContainingPoint(&faceEdges, P, &through)) return false;
  std::vector<int> boundary;
  for (int i = 0; i < through.count(); ++i)
    if (through[i] != edge) boundary.push_back(through[i]);
  if (static_cast<int>(boundary.size()) < needEdges) return true;
  for (int k = 0; k < 2; ++k) {
    const TWVector3 side = k == 0 ? w : -w;
    for (int b : boundary) {
      TWPoint3 s, t;
      if (!TWSMGetEdgeVertexPoints(b, &s, &t)) return false;
      const TWPoint3 far = TWSMArePointsCoincident(s, P) ? t : s;
      if (TWDot(far - P, side) <= 0.0) continue;
      double meet[3];
      int failed = 1;
      TWSMIntersectLines2D({.p0 = out[k], .q0 = out[k] + e, .p1 = s, .q1 = t, .out = meet, .failed = &failed});
      if (!failed) out[k] = TWPointFrom(meet);
      break;
    }
  }
  return true;
}

// The faces of one sheet-metal id in groups joined by common edges.
std::vector<TAG_LIST> PiecesOfId(int body, const TWSMID &id) {
  TAG_LIST rest = TWSMFacesWithSMID(body, id);
  std::vector<TAG_LIST> pieces;
  while (rest.valid_count() > 0) {
    TAG_LIST piece;
    int first = 0;
    for (int i = 0; i < rest.count() && !first; ++i) first = rest[i];
    (void)TWSMMoveConnectedFacesFromList(first, &rest, &piece);  // never fails
    pieces.push_back(piece);
  }
  return pieces;
}

// The flat a slot runs through, as it was before the slot: its ids and how many pieces each
// layer's faces made.
struct RippedFlat {
  bool known = false;
  TWSMID id{}, otherId{};
  size_t pieces = 0, otherPieces = 0;
};

RippedFlat ReadRippedFlat(int body, int face) {
  RippedFlat flat;
  if (!TWSMHasSMFaceAttribute(face, nullptr) || TWSMGetSMID(face, &flat.id) ||
      TWSMGetOtherLayerSMID(face, &flat.otherId) || TWSMIsSMIDNull(flat.id) || TWSMIsSMIDNull(flat.otherId))
    return flat;
  flat.known = true;
  flat.pieces = PiecesOfId(body, flat.id).size();
  flat.otherPieces = PiecesOfId(body, flat.otherId).size();
  return flat;
}

// Bends beside the faces that name `from` as a side name `to` instead.
int RelinkBendsBeside(const TAG_LIST &faces, const TWSMID &from, const TWSMID &to) {
  for (int face : faces.to_vector()) {
    TAG_LIST around;
    if (!query_topology(face, TWFaceClass, &around)) return TW_E_FAIL;
    for (int next : around.to_vector()) {
      int bend = 0;
      if (TWSMHasSMBendAttribute(next, &bend))
        if (const int s = TWSMRelinkBendSide(bend, from, to); s < 0) return s;
    }
  }
  return TW_OK;
}

// A slot that parts a flat leaves pieces that the unfold must see as flats of their own: every
// piece but the one that kept the ripped face (or the first) takes a fresh id pair with its
// other-layer piece, and the bends beside them follow. Flats the slot did not part, or whose
// layers it parted unlike, keep their ids.
int GiveRipPiecesOwnIds(int body, const RippedFlat &before, int rippedFace) {
  if (!before.known) return TW_OK;
  const std::vector<TAG_LIST> own = PiecesOfId(body, before.id);
  const std::vector<TAG_LIST> other = PiecesOfId(body, before.otherId);
  if (own.size() <= before.pieces || own.size() != other.size() ||
      own.size() - before.pieces != other.size() - before.otherPieces)
    return TW_OK;
  // Each piece's other-layer piece, found by the faces' other-layer pick.
  std::vector<int> partner(own.size(), -1);
  std::vector<bool> taken(other.size(), false);
  for (size_t i = 0; i < own.size(); ++i) {
    for (int f : own[i].to_vector()) {
      int opposite = 0;
      double t = 0;
      if (!TWSMPickOtherLayerFaceNew(body, f, &opposite, &t) || !opposite) continue;
      for (size_t j = 0; j < other.size() && partner[i] < 0; ++j)
        if (!taken[j] && other[j].find(opposite) >= 0) partner[i] = static_cast<int>(j);
      if (partner[i] >= 0) break;
    }
    if (partner[i] < 0) return TW_OK;  // layers not parted alike: left as they are
    taken[static_cast<size_t>(partner[i])] = true;
  }
  size_t kept = 0;
  for (size_t i = 0; i < own.size(); ++i)
    if (own[i].find(rippedFace) >= 0) kept = i;
  for (size_t i = 0; i < own.size(); ++i) {
    if (i == kept) continue;
    const TAG_LIST &mine = own[i], &theirs = other[static_cast<size_t>(partner[i])];
    if (const int s = TWSMGiveFacesNewSMIDPair(mine, theirs); s < 0) return s;
    TWSMID id{}, otherId{};
    if (TWSMGetSMID(mine[0], &id) || TWSMGetSMID(theirs[0], &otherId)) return TW_E_FAIL;
    if (const int s = RelinkBendsBeside(mine, before.id, id); s < 0) return s;
    if (const int s = RelinkBendsBeside(theirs, before.otherId, otherId); s < 0) return s;
  }
  return TW_OK;
}

// The slot where it runs on from the flat into the curved bend faces at its end P: a slit square
// to each face it parts. The flat's tool (thickened along the flat's normal) keeps only what lies
// over the flat (the face and the face across the edge), and each bend face at the end gets the
// strip of itself within the slot's band (c either side of the rip line, across w) thickened
// along its own normal, reaching past both layers. The tools made are appended. 0, or a negative
// code.
int SquareSlotPastCurvedEnd(int face, int across, const TWPoint3 &P, const TWVector3 &e, const TWVector3 &n,
                            double c, double T, int thicken, int booleanVersion, CTWScratchBody *tool,
                            std::vector<CTWScratchBody> *bands) {
  // The flat's own slab, past both layers as the tool: the tool over the flat alone.
  CTWScratchBody slab;
  TAG_LIST slabFaces;
  TWVector3 slabNormal;
  const QZ_tag_t flat[2] = {face, across};
  if (QZ_FACE_make_sheet_body(across ? 2 : 1, flat, slab.Out()) ||
      !query_topology(slab.Get(), TWFaceClass, &slabFaces) || slabFaces.count() < 1 ||
      !TWGetFaceUnitNormal(slabFaces[0], &slabNormal))
    return TW_E_FAIL;
  if (TWDot(slabNormal, n) < 0.0 && QZ_BODY_reverse_orientation(slab.Get())) return TW_E_FAIL;
  if (TW_QZ_BODY_thicken_simple_by_version(slab.Get(), T, 2 * T, tw::kExactOperationTolerance, 0, thicken))
    return TW_E_FAIL;
  const QZ_BODY_boolean_o_t intersect = TWBooleanOptions(QZ_boolean_intersect_c, true, false, tw::kOperationTolerance);
  {
    int count = 0;
    TWKernelArray<QZ_tag_t> results;
    const QZ_tag_t with = slab.Get();
    if (TW_QZ_BODY_boolean_by_version(tool->Get(), 1, &with, &intersect, booleanVersion, &count, results.out()) ||
        count != 1)
      return TW_E_FAIL;
    (void)slab.Release();  // consumed
    if (results[0] != tool->Get()) tool->Reset(results[0]);
  }
  int vertex = 0;
  if (!IsFaceVertexAt(face, P, &vertex)) return TW_E_FAIL;
  TAG_LIST around;
  if (!query_topology(vertex, TWFaceClass, &around)) return TW_E_FAIL;
  const TWVector3 w = TWUnitVector(TWCross(n, e));
  for (int i = 0; i < around.count(); ++i) {
    const int f = around[i];
    if (f == face || f == across || TWVYIsPlanar(f) || !TWSMHasSMBendAttribute(f, nullptr)) continue;
    // The band: c either side of the rip line, reaching far along it and across the thickness.
    const double reach = 10 * T;
    const QZ_AXIS2_sf_t frame{TWToKernel(P - reach * n), TWToKernel(n), TWToKernel(w)};
    CTWScratchBody box, band;
    if (QZ_BODY_create_solid_block(2 * c, 2 * reach, 2 * reach, &frame, box.Out()) ||
        QZ_FACE_make_sheet_body(1, &f, band.Out()))
      return TW_E_FAIL;
    int count = 0;
    TWKernelArray<QZ_tag_t> results;
    const QZ_tag_t with = box.Get();
    if (TW_QZ_BODY_boolean_by_version(band.Get(), 1, &with, &intersect, booleanVersion, &count, results.out()))
      return TW_E_FAIL;
    (void)box.Release();
    if (count == 0) {
      const QZ_tag_t left = band.Release();  // an empty intersection may have taken the sheet
      if (TWEntityExists(left)) TWDeleteScratch(left);
      continue;
    }
    if (count != 1) return TW_E_FAIL;
    if (results[0] != band.Get()) band.Reset(results[0]);
    // The strip lies on the bend's face: thickened into the material along its normal.
    if (TW_QZ_BODY_thicken_simple_by_version(band.Get(), 0.1 * T, 1.1 * T, tw::kExactOperationTolerance, 0, thicken))
      return TW_E_FAIL;
    bands->push_back(std::move(band));
  }
  return TW_OK;
}

// The slot tool of an edge in a flat, subtracted from the part. 0, or a negative code.
int BuildAndSubtractRipSlot(int body, int face, int edge, bool laminar, double c, int namingOwner, int featureType,
                            int computeVersion, int namingId) {
  int other = 0;
  double T = 0;
  TWVector3 n;
  if (!TWSMPickOtherLayerFaceNew(body, face, &other, &T) || !TWGetFaceUnitNormal(face, &n)) return TW_E_FAIL;
  int across = 0;
  if (!laminar && !TWSMFindOtherFaceAcrossEdge(face, edge, &across)) return TW_E_FAIL;
  TWPoint3 ends[2];
  if (!TWSMGetEdgeVertexPoints(edge, &ends[0], &ends[1])) return TW_E_FAIL;

  TWPoint3 polygon[4];
  // Corner pieces cut with the slot, and whether an end's corners must follow its piece.
  std::vector<CTWScratchBody> corners;
  bool follow[2] = {false, false};
  bool curvedEnd = false, curvedAt[2] = {false, false};
  KrMRipCorner cornerOf[2];
  for (int k = 0; k < 2; ++k) {
    const TWPoint3 &P = ends[k];
    const TWVector3 e = TWUnitVector(ends[1 - k] - P);
    int vertex = 0;
    int need = 0;
    if (IsFaceVertexAt(face, P, &vertex)) {
      TAG_LIST around;
      if (!query_topology(vertex, TWFaceClass, &around)) return TW_E_FAIL;
      std::vector<int> planar;
      bool curved = false;
      for (int i = 0; i < around.count() && !curved; ++i) {
        const int f = around[i];
        if (f == face || f == across) continue;
        if (!TWVYIsPlanar(f)) {
          curved = true;
          break;
        }
        int o = 0;
        double t = 0;
        if (TWSMPickOtherLayerFaceNew(body, f, &o, &t) && std::fabs(t - T) < tw::kLengthTolerance) planar.push_back(f);
      }
      if (curved) {
        need = 2;
        curvedEnd = true;
        curvedAt[k] = true;
      } else if (planar.size() == 2) {
        // A corner where the flat meets two walls of its thickness shapes the slot's end.
        KrMRipCornerArgs args;
        args.face = face;
        args.across = across;
        args.edge = edge;
        args.wallA = planar[0];
        args.wallB = planar[1];
        args.end = P;
        args.into = e;
        args.thickness = T;
        args.clearance = c;
        args.featureType = featureType;
        args.computeVersion = static_cast<unsigned>(computeVersion);
        if (const int s = KrMBuildRipCornerBlock(args, &cornerOf[k]); s < 0) return s;
        if (cornerOf[k].body) {
          corners.emplace_back(cornerOf[k].body);
          follow[k] = cornerOf[k].followBody && computeVersion != 0;
          if (const int s = KrMBindBodyFacesSequentially(cornerOf[k].body, body, namingOwner, namingId); s < 0) return s;
          TW_BODY_save_to_file(cornerOf[k].body, "cornerblock");
        }
        polygon[2 * k] = cornerOf[k].points[0];
        polygon[2 * k + 1] = cornerOf[k].points[1];
        continue;
      }
    }
    if (!EndSlotPoints(face, edge, P, e, n, c, need, &polygon[2 * k])) return TW_E_FAIL;
  }
  for (int k = 0; k < 2; ++k) {
    if (!follow[k]) continue;
    if (const int s = KrMAdjustRipCornerPoints(n, ends[k], TWUnitVector(ends[1 - k] - ends[k]), c, &cornerOf[k]); s < 0)
      return s;
    polygon[2 * k] = cornerOf[k].points[0];
    polygon[2 * k + 1] = cornerOf[k].points[1];
  }

  CTWScratchBody tool;
  if (TWCreatePlanarSheetFromPoints(4, polygon, tool.Out())) return TW_E_FAIL;
  TAG_LIST sheetFaces;
  TWVector3 sheetNormal;
  if (!query_topology(tool.Get(), TWFaceClass, &sheetFaces) || sheetFaces.count() != 1 ||
      !TWGetFaceUnitNormal(sheetFaces[0], &sheetNormal))
    return TW_E_FAIL;
  if (TWDot(sheetNormal, n) < 0.0 && QZ_BODY_reverse_orientation(tool.Get())) return TW_E_FAIL;
  const unsigned version = static_cast<unsigned>(computeVersion);
  const int thicken = TWGetThickenVersionForFeature(&featureType, &version, 0);
  // Between the flat's layer planes the tool parts the flat. A slot that runs on past a curved
  // bend at its end (the apex of a lofted ring's triangle, where the cone patches meet) also cuts
  // the bend's material, which leaves those planes: a tool flush with them would leave slivers of
  // its caps on the bend, bare planar faces running on smoothly from it, which no unbend takes.
  // There the tool reaches a thickness past both layers, so it only parts the material.
  const double past = curvedEnd ? T : 0.0;
  if (TW_QZ_BODY_thicken_simple_by_version(tool.Get(), past, T + past, tw::kExactOperationTolerance, 0, thicken))
    return TW_E_FAIL;
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  std::vector<CTWScratchBody> bands;
  for (int k = 0; k < 2 && curvedEnd; ++k)
    if (curvedAt[k])
      if (const int s = SquareSlotPastCurvedEnd(face, across, ends[k], TWUnitVector(ends[1 - k] - ends[k]), n, c, T,
                                                thicken, booleanVersion, &tool, &bands);
          s < 0)
        return s;
  if (const int s = KrMBindBodyFacesSequentially(tool.Get(), body, namingOwner, namingId); s < 0) return s;
  for (const CTWScratchBody &b : bands)
    if (const int s = KrMBindBodyFacesSequentially(b.Get(), body, namingOwner, namingId); s < 0) return s;
  TW_BODY_save_to_file(tool.Get(), "curve_ripping");
  if (computeVersion >= 2 && corners.empty())
    if (const int s = KrMPutRipIndexOnBodyFaces(tool.Get()); s < 0) return s;

  const QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_subtract_c, true, false, tw::kOperationTolerance);
  std::vector<QZ_tag_t> tools;
  for (const CTWScratchBody &b : corners) tools.push_back(b.Get());
  tools.push_back(tool.Get());
  for (const CTWScratchBody &b : bands) tools.push_back(b.Get());
  int n2 = 0;
  TWKernelArray<QZ_tag_t> results;
  if (TW_QZ_BODY_boolean_by_version(body, static_cast<int>(tools.size()), tools.data(), &options, booleanVersion, &n2,
                                    results.out()))
    return TW_E_FAIL;
  // consumed by the subtraction
  for (CTWScratchBody &b : corners) (void)b.Release();
  for (CTWScratchBody &b : bands) (void)b.Release();
  (void)tool.Release();
  return TW_OK;
}

}  // namespace

int KrMRegisterRipBindData(int face, int namingId, int body, int kind, int namingOwner) {
  return KrMRegisterFlangeBindData(face, namingId, body, kRipBindFamily, kRipBindVariant, kind, namingOwner, 0, 0);
}

int KrMPutRipIndexOnBodyFaces(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int i = 0; i < faces.count(); ++i)
    if (const int s = TWSMPutTemporarySMIndexAttribute(faces[i], kKrMRipToolIndex); s != 0) return s < 0 ? s : TW_E_FAIL;
  return TW_OK;
}

int KrMBindNewRipFaces(int body, int namingOwner, int namingId) {
  TAG_LIST named;
  if (KrMMNKRGetAllFacesOfFeatureWithOid(body, namingId, &named) < 0) return TW_E_FAIL;
  TWKernelArray<int> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
  for (int f : faces) {
    if (!TWSMHasTemporarySMIndexAttributeValue(f, kKrMRipToolIndex) || named.find(f) >= 0) continue;
    if (const int s = KrMRegisterRipBindData(f, namingId, body, kKrMRipToolIndex, namingOwner); s < 0) return s;
  }
  return TW_OK;
}

int KrMRipEdgeInFlat(int body, int edge, double clearance, int namingOwner, int featureType, int computeVersion,
                     int namingId) {
  int face = 0;
  const bool laminar = TWSMIsFreeEdge(edge);
  if (laminar) {
    if (!TWSMFindPlanarFaceContainingEdgeEnds(body, edge, &face)) return TW_E_INVALIDARG;
  } else {
    int otherEdge = 0;
    if (!TWSMFindCorrespondingRipEdgeOnOtherLayer(edge, &otherEdge) || !otherEdge) return TW_E_INVALIDARG;
    TAG_LIST faces;
    TWVector3 n;
    if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return TW_E_INVALIDARG;
    face = faces[0];
    if (!TWGetFaceUnitNormal(face, &n)) return TW_E_INVALIDARG;
    TWPoint3 s, e, os, oe;
    if (!TWSMGetEdgeVertexPoints(edge, &s, &e) || !TWSMGetEdgeVertexPoints(otherEdge, &os, &oe))
      return TW_E_INVALIDARG;
    // Both start points, dropped onto the face along its normal, must lie on the edge's line.
    for (const TWPoint3 &start : {s, os}) {
      double dropped[3];
      if (TWSMIntersectLineWithFaceSurface({{start.x, start.y, start.z}, {n.x, n.y, n.z}, face, dropped}))
        return TW_E_INVALIDARG;
      const TWPoint3 q = TWPointFrom(dropped);
      if (TWSMArePointsCoincident(q, s) || TWSMArePointsCoincident(q, e)) continue;
      const double dot = TWDot(TWUnitVector(s - q), TWUnitVector(e - q));
      if (std::fabs(std::fabs(dot) - 1.0) > tw::kDotTolerance) return TW_E_INVALIDARG;
    }
  }
  const RippedFlat flat = ReadRippedFlat(body, face);
  const int s = BuildAndSubtractRipSlot(body, face, edge, laminar, clearance, namingOwner, featureType, computeVersion,
                                        namingId);
  // A rip of one edge leaves no index behind, whatever became of it.
  (void)TWSMRemoveAllTemporarySMIndexAttributes(body);  // a part without indexes has nothing to remove
  if (s < 0) return TW_E_INVALIDARG;
  // The slot is cut: ids it could not sort out fail the rip rather than pass as a skipped edge.
  return GiveRipPiecesOwnIds(body, flat, face) < 0 ? TW_E_FAIL : s;
}

TAG_LIST KrMRipEdgesAndPartners(const TAG_LIST &edges) {
  TAG_LIST out;
  for (int i = 0; i < edges.count(); ++i) {
    const int edge = edges[i];
    if (!edge) continue;
    out.add(edge);
    int other = 0;
    if (!TWSMIsFreeEdge(edge) && TWSMFindCorrespondingRipEdgeOnOtherLayer(edge, &other) && other) out.add(other);
  }
  return out;
}

int KrMRipEdges(int namingOwner, int namingId, int body, TAG_LIST *edges, double clearance, int featureType,
                int computeVersion, int *status) {
  if (!edges) return TW_E_INVALIDARG;
  int answer = 0;
  std::vector<int> listed;
  for (int i = 0; i < edges->count(); ++i)
    if ((*edges)[i]) listed.push_back((*edges)[i]);
  // Each rip's boolean merges coplanar faces: a seam still to be ripped, and its partner, would
  // vanish into their flats.
  struct Held {
    int body;
    TAG_LIST edges;
    ~Held() { TWSMReleaseHeldEdges(body, &edges); }
  } held{body, {}};
  if (TWSMHoldEdgesFromMerge(KrMRipEdgesAndPartners(*edges), &held.edges) < 0) return TW_E_FAIL;
  for (int edge : listed) {
    if (!TWVYIsLinearEdge(edge) || TWSMIsSharpEdge(edge)) continue;
    const int s = KrMRipEdgeInFlat(body, edge, clearance, namingOwner, featureType, computeVersion, namingId);
    if (s == TW_E_INVALIDARG) {
      if (status) *status = kKrMRipEdgeSkipped;
    } else if (s < 0) {
      return s;
    } else {
      answer = s;
    }
    edges->remove(edge);
  }
  for (int edge : listed) {
    if (edges->find(edge) < 0 || !TWVYIsLinearEdge(edge) || !TWSMIsSharpEdge(edge)) continue;
    const int s = KrMRipSharpEdge(edge, clearance, namingOwner, namingId, featureType, computeVersion);
    if (s < 0) return s;
    answer = s;
  }
  return answer;
}

int KrMEdgeRip(int namingOwner, int namingId, int *status, int computeVersion, int *body, TAG_LIST *edges,
               double gap) {
  if (!body || !*body) {
    TWPrintMessage("KrMConvertPartToSheetMetal: non-null pointer parameters inputed.\n");
    return TW_E_FAIL;
  }
  if (!std::isfinite(gap) || !edges) return TW_E_INVALIDARG;
  // The gap is the slot's width: its half-width is gap / 2, never below the smallest clearance.
  const double clearance = gap < kKrMMinRipClearance ? kKrMMinRipClearance : 0.5 * gap;
  int word = 0;
  const int answer = KrMRipEdges(namingOwner, namingId, *body, edges, clearance, kKrMEdgeRipFeature, computeVersion,
                                 &word);
  if (answer < 0) return answer;
  TWKernelArray<int> regions;
  if (QZ_BODY_ask_regions(*body, regions.count_out(), regions.out())) return TW_E_FAIL;
  if (regions.count() > 2) word = kKrMRipPartSplit;
  if (status && word) *status = word;
  return answer;
}
