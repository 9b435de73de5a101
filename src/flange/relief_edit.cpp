/*
 * Edits bend reliefs directly on the solid by moving and replacing their faces. A change of kind
 * or size flattens round bottoms, offsets walls and far faces to the new sizes, rounds the bottoms
 * again if asked, and then files the faces found by a second reading in one sync record. The
 * restoring function works from such records: it compares a far face's distance to the recorded
 * bend with the recorded width and shifts the relief's faces together. Both start from outer bend
 * faces and return at the first failure without undoing earlier moves.
 */
#include "flange/relief_edit.h"

#include <qz/qz.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "flange/bend_utilities.h"
#include "flange/relief_recognition.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/twin_distance.h"

namespace {

using tw::kLinearTolerance;
// Changes of depth or width up to the point tolerance move nothing; the slack keeps a change
// of exactly that size, as the difference of two lengths gives it, among them.
constexpr double kMoveTolerance = tw::kPointTolerance * (1 + 1e-9);
// A relief whose far face lies no further than this beyond its recorded width is in place.
constexpr double kRestoreSlack = 1e-6;

void Trace(int code, int line, const char *function) { TWTraceError(0, 0, code, nullptr, __FILE__, line, function); }

bool IsOuterBend(int face) {
  int props = 0;
  return TWSMHasSMBendAttribute(face, nullptr) && TWSMGetSMProps(face, &props) == 0 && (props & 0x04);
}

// Gives 0 when the definition is not found, which the callers treat as failure.
int NoMergeDef() {
  QZ_tag_t def = 0;
  return QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) ? 0 : def;
}

// Moves the face along its outward normal by the distance; 0 or a failure code.
int OffsetFace(int face, double distance) {
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.offset_step = 22150;
  options.self_int = 22311;
  options.update = 22640;
  options.allow_disjoint = 24120;
  options.tracking_style = 24280;
  options.blend_style = 24320;
  options.report = 24330;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t faces[1] = {face};
  const double offsets[1] = {distance};
  const int err = TW_QZ_FACE_offset_2(1, faces, offsets, kMoveTolerance, &options, nullptr, results.Out());
  if (err) return err;
  // The call can succeed while the local operation itself does not, so its status is tested too; a
  // result the kernel did not check is accepted.
  return results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c ? 0 : TW_E_FAIL;
}

// Leaves out zero tags; a failed query gives an empty list, the same as a face without neighbours.
std::vector<int> Neighbours(int face) {
  TAG_LIST around;
  std::vector<int> out;
  if (!query_topology(face, TWFaceClass, &around)) return out;
  for (int i = 0; i < around.count(); ++i)
    if (around[i]) out.push_back(around[i]);
  return out;
}

// Any face without the layer attribute counts as a side face; tag 0 does not.
bool IsSideFace(int face) { return face && !TWSMHasSMLayerFaceAttribute(face, nullptr); }

// Index i means the same relief in all three arrays, and 0 marks a face that is absent. length1 is
// the depth and length2 the width, shared by both reliefs.
struct Reliefs {
  int count = 0, kind = 0;
  double length1 = 0.0, length2 = 0.0;
  int endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
  int Read(int bend) { return TWSMGetBendReliefInfo(bend, &count, &kind, &length1, &length2, endFaces, farFaces, walls); }
};

// Removes every no-merge attribute from the edges of the face; 0 or the failed deletion's code.
int ReleaseNoMergeEdges(int face, int def) {
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, face)) {
    TWKernelArray<QZ_tag_t> attribs;
    // An edge whose attributes cannot be read is passed over; only a failed deletion stops the
    // loop.
    if (QZ_ENTITY_ask_attribs(e, def, attribs.count_out(), attribs.out())) continue;
    if (attribs.count() > 0) {
      const int err = QZ_ENTITY_delete(attribs.count(), attribs.get());
      if (err) return err;
    }
  }
  return 0;
}

// The mold edge and vertex at which the relief's tool is built: those the outer-bend search
// finds for the face, unless the face (an end face coplanar with the flange's own end) reaches
// the bend on both layers; then the mold edge on the sheet face the relief cuts into.
void ReliefMoldEdge(int face, int wall, int *edge, int *vertex) {
  (void)TWSMFindOuterBendMoldEdgeAtFace(face, edge, vertex);  // always 0; no edge leaves both at 0
  // True when a sheet face at the edge also borders the relief wall, which is how an edge is
  // matched to the layer the relief cuts.
  auto cutsWall = [&](int e) {
    for (int f : TWAskKernelList(QZ_EDGE_ask_faces, e))
      if (TWSMHasSMFaceAttribute(f, nullptr) && TWSMIsFaceOfEntity(wall, f)) return true;
    return false;
  };
  if (!*edge || cutsWall(*edge)) return;
  for (int v : TWAskKernelList(QZ_FACE_ask_vertices, face)) {
    TAG_LIST edges;
    if (!query_topology(v, TWEdgeClass, &edges)) continue;
    for (int e : edges.to_vector())
      if (e && TWSMIsMoldEdge(e) && cutsWall(e)) {
        *edge = e;
        *vertex = v;
        // The first matching edge wins. If none matches, the edge and vertex from the first search
        // stay as they were.
        return;
      }
  }
}

}  // namespace

// Swaps the shape of a relief's bottom using a tool body built at the mold edge. For a round kind
// the tool is subtracted from the part; for any other kind the relief face takes over the surface
// of the tool's bottom, and the tool itself does not touch the part.
int ChangeBRBottomFace(int moldEdge, int vertex, int kind, double width, double depth, int reliefFace) {
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(reliefFace, &body) || !body) {
    Trace(TW_E_FAIL, __LINE__, __func__);
    return TW_E_FAIL;
  }
  int toolTag = 0;
  const int made = TWSMMakeReliefTool(moldEdge, vertex, kind, width, depth, &toolTag);
  // The scratch owner takes the tag before the status is tested, so a tool left by a failed build
  // still has an owner.
  CTWScratchBody tool(toolTag);
  if (made < 0) return made;
  TAG_LIST bottoms;
  const int found = KrMSMFindAttributeWithThisId(tool.Get(), TWSMTabCapMarker2, &bottoms);
  if (found < 0) return found;
  // A tool without a marked bottom face leaves the part as it is and counts as success.
  if (bottoms.valid_count() == 0) return TW_OK;
  int B = 0;
  for (int i = 0; i < bottoms.count() && !B; ++i) B = bottoms[i];
  QZ_tag_t Bt = 0;
  QZ_logical_t alongBt = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(B, &Bt, &alongBt) || !Bt) {
    Trace(TW_E_FAIL, __LINE__, __func__);
    return TW_E_FAIL;
  }
  if (kind == TWSMReliefRound) {
    // The name must be on the tool's bottom before the subtraction: that face becomes the new wall
    // of the part, and so it keeps the relief face's name.
    const int named = KrMMNKRCopyMonikerAttribsFromEntityToEntity(reliefFace, B, 0);
    if (named < 0) return named;
    QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
    options.function = QZ_boolean_subtract_c;
    const QZ_tag_t tools[1] = {tool.Get()};
    const int err = TW_QZ_BODY_boolean_2(body, 1, tools, &options, nullptr, nullptr);
    if (err) {
      Trace(err, __LINE__, __func__);
      return TW_E_FAIL;
    }
    tool.Release();  // the subtraction consumed it
    return named;
  }
  // The curved edges of a round wall end on the flat bottom's plane: each becomes the line
  // between its vertices, so that the kernel need not find them by intersection.
  std::vector<QZ_tag_t> edges, lines;
  // Owns the new lines until the replacement succeeds, so an early return does not leave them to
  // nobody; lines holds the same tags as the plain array the kernel call needs.
  std::vector<CTWScratchEntity> owned;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, reliefFace)) {
    QZ_tag_t curve = 0;
    QZ_class_t k = 0;
    if (QZ_EDGE_ask_curve(e, &curve) || !curve || QZ_ENTITY_ask_class(curve, &k) || k == QZ_CLASS_line) continue;
    double ends[6];
    if (TWSMGetEdgeEndPoints(e, ends) != 1) return TW_E_FAIL;
    const TWPoint3 a = TWPointFrom(ends), b = TWPointFrom(ends + 3);
    // Coinciding ends give no direction for a line, so such an edge is left for the kernel to work
    // out.
    if (TWDistance(a, b) <= kLinearTolerance) continue;
    QZ_LINE_sf_t line{};
    line.basis_set.location = TWToKernel(a);
    line.basis_set.axis = TWToKernel(TWUnitVector(b - a));
    owned.emplace_back();
    if (QZ_LINE_create(&line, owned.back().Out())) return TW_E_FAIL;
    edges.push_back(e);
    lines.push_back(owned.back().Get());
  }
  // Edges, lines and tolerances are parallel arrays: entry n of each belongs to the same edge.
  const std::vector<double> tolerances(edges.size(), kLinearTolerance);
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.n_edge_data = static_cast<int>(edges.size());
  options.edge_data_edges = edges.data();
  options.edge_data_curves = lines.data();
  options.edge_data_tolerances = tolerances.data();
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t faces[1] = {reliefFace}, surfs[1] = {Bt};
  // The tool's bottom faces into the flange; the relief face keeps facing out of it.
  const QZ_logical_t senses[1] = {alongBt ? QZ_LOGICAL_false : QZ_LOGICAL_true};
  // Trades the surface under the existing face, so the face keeps its tag and the caller can go on
  // to offset it.
  const int err = TW_QZ_FACE_replace_surfs_3(1, faces, surfs, senses, kLinearTolerance, &options, nullptr,
                                             results.Out());
  if (err || (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c)) {
    Trace(err ? err : TW_E_FAIL, __LINE__, __func__);
    return TW_E_FAIL;
  }
  for (CTWScratchEntity &line : owned) line.Release();  // the edges hold them now
  return TW_OK;
}

// Looks for one side face that borders both the bend and the relief wall, and splits it so that
// bend and relief each get their own thickness face.
int TWSMSplitThicknessFaceAtRelief(int bendFace, int reliefFace) {
  int T = 0;
  for (int n : Neighbours(bendFace))
    if (IsSideFace(n) && TWSMIsFaceOfEntity(n, reliefFace)) {
      T = n;
      break;
    }
  // Without such a shared face there is nothing to split, which is success.
  if (!T) return TW_OK;
  double t = 0.0;
  // The distance to the other layer is the sheet thickness, which the split needs; this call
  // answers 1 for success, unlike the split's 0.
  if (TWSMGetDistanceToOtherLayerFace(bendFace, &t) != 1) return TW_E_FAIL;
  TAG_LIST newEdges;
  if (TWSMSyncSplitSpecifiedThicknessFaceOnly(bendFace, T, t, 0, &newEdges) != 0) return TW_E_FAIL;
  if (newEdges.valid_count() == 0) return TW_OK;
  // The new edges are marked no-merge so that later operations do not dissolve the split.
  // TWSTSMModifyBendRelief lifts the marks from the wall's edges once the faces are final.
  const int def = NoMergeDef();
  if (!def) return TW_E_FAIL;
  for (int i = 0; i < newEdges.count(); ++i) {
    const int e = newEdges[i];
    QZ_tag_t existing = 0, attrib = 0;
    if (!e) continue;
    // Asks first, so an edge that already carries the mark does not get a second one.
    if (QZ_ENTITY_ask_first_attrib(e, def, &existing)) return TW_E_FAIL;
    if (!existing && QZ_ATTRIB_create_empty(e, def, &attrib)) return TW_E_FAIL;
  }
  return TW_OK;
}

int TWSTSMModifyBendRelief(TAG_LIST *bends, int kind, double depth, double width) {
  // The loop walks a copy because it adds side faces to the caller's list and removes end faces
  // from it.
  const std::vector<int> copy = bends->to_vector();
  TWSMFaceSetRecord R;
  bool changed = false;
  int status = TW_OK;
  for (int f : copy) {
    // Inner bend faces are skipped here; each is reached as the other-layer face of its outer
    // bend, so both layers get the same relief attribute.
    if (!f || !IsOuterBend(f)) continue;
    int o = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(f, &o) < 0 || !o) continue;
    if (TWSMBendPostBendReliefAttribute(f, kind, width, depth) != 1 ||
        TWSMBendPostBendReliefAttribute(o, kind, width, depth) != 1) {
      Trace(TW_E_FAIL, __LINE__, __func__);
      return TW_E_FAIL;
    }
    Reliefs r;
    const int read = r.Read(f);
    if (read < 0) return read;
    // A bend without reliefs keeps the attribute just posted, but none of its faces move.
    if (r.count == 0) continue;
    const int def = NoMergeDef();
    if (!def) {
      Trace(TW_E_FAIL, __LINE__, __func__);
      return TW_E_FAIL;
    }
    const int k0 = r.kind;
    const double L1 = r.length1, L2 = r.length2;
    int E[2] = {0, 0}, V[2] = {0, 0};
    // The mold edges are looked up before any face moves, and the same pair serves both the
    // flattening and the later rounding. The end face is preferred as the starting point, and the
    // wall stands in when there is none.
    for (int i = 0; i < 2; ++i)
      if (r.walls[i]) ReliefMoldEdge(r.endFaces[i] ? r.endFaces[i] : r.walls[i], r.walls[i], &E[i], &V[i]);
    if (k0 == TWSMReliefRound)
      for (int i = 0; i < 2; ++i)
        if (r.walls[i]) {
          // Flattened at the old width and depth, even when the new kind is round as well, so that
          // the offset below moves a flat wall from a known position.
          status = ChangeBRBottomFace(E[i], V[i], TWSMReliefRectangular, L2, L1, r.walls[i]);
          if (status < 0) return status;
        }
    for (int i = 0; i < 2; ++i) {
      if (!r.walls[i]) continue;
      // The wall's outward normal points into the relief's gap, so a negative distance deepens it:
      // from depth 0.003 to 0.005 gives -0.002, which moves the wall 0.002 into the material.
      const double d = L1 - depth;
      if (std::fabs(d) <= kMoveTolerance) continue;
      const int err = OffsetFace(r.walls[i], d);
      if (err) {
        Trace(err, __LINE__, __func__);
        return TW_E_FAIL;
      }
      if (!r.endFaces[i]) {
        // A split that cannot be made leaves one thickness face along bend and relief; the
        // relief has still moved as asked.
        (void)TWSMSplitThicknessFaceAtRelief(f, r.walls[i]);
        changed = true;
      }
    }
    for (int i = 0; i < 2; ++i) {
      // The second far face moves only when the second relief has a wall; the first needs no wall.
      if (!r.farFaces[i] || (i == 1 && !r.walls[1])) continue;
      // Signed like the depth: widening from 0.002 to 0.003 gives -0.001 and moves the far face
      // away from the gap.
      const double d = L2 - width;
      if (std::fabs(d) <= kMoveTolerance) continue;
      const int err = OffsetFace(r.farFaces[i], d);
      if (err) {
        Trace(err, __LINE__, __func__);
        return TW_E_FAIL;
      }
    }
    if (changed)
      for (int n : Neighbours(f))
        if (IsSideFace(n)) {
          // The side faces join the list so that the new record covers them. Duplicates are let in
          // here and removed at the end.
          bends->add_no_check(n);
          (void)KrMDeleteSTSMBendReliefAttribute(1, &n);  // a face without the attribute is as wanted
        }
    if (kind == TWSMReliefRound)
      for (int i = 0; i < 2; ++i)
        if (r.walls[i]) {
          // Rounding comes last because the tool is built with the new width and depth and must
          // meet walls that already stand there.
          status = ChangeBRBottomFace(E[i], V[i], TWSMReliefRound, width, depth, r.walls[i]);
          if (status < 0) return status;
        }
    // Read again because the moves, the split and the rounding can change which faces make up the
    // relief; the record must hold the present ones.
    Reliefs after;
    const int again = after.Read(f);
    if (again < 0) return again;
    for (int face : after.endFaces)
      if (face) {
        R.faces.insert(face);
        // An end face belongs to the record's relief faces, so it must not also stand in the list
        // among the bend's side faces.
        if (changed) bends->remove(face);
      }
    for (int face : after.farFaces)
      if (face) R.faces.insert(face);
    for (int face : after.walls)
      if (face) R.faces.insert(face);
    if (changed)
      for (int face : after.walls) {
        const int err = face ? ReleaseNoMergeEdges(face, def) : 0;
        if (err) {
          Trace(err, __LINE__, __func__);
          return TW_E_FAIL;
        }
      }
    // The old record of this bend goes before the new one is created below, so that the bend does
    // not end up with both.
    const int dropped = KrMDeleteSTSMBendReliefAttributeForSpecificBend(f);
    if (dropped < 0) return dropped;
  }
  // R gathers the relief faces of every bend in the list, so a single record with the new kind and
  // sizes is made for all of them.
  if (!R.faces.empty()) {
    R.kind = kind;
    R.width = width;
    R.depth = depth;
    const int made = KrMCreateSTSMBendReliefAttribute(bends, &R);
    if (made < 0) return made;
  }
  // Rebuilds the list without zeros and repeats: 7, 7, 0, 9 becomes 7, 9.
  if (changed) {
    TAG_LIST unique;
    for (int i = 0; i < bends->count(); ++i)
      if ((*bends)[i]) unique.add((*bends)[i]);
    bends->purge();
    bends->add(unique);
  }
  return status;
}

// Slides a relief back when its far face stands further from the recorded bend than the recorded
// width. *moved is cleared first and set after each successful shift, so a failure at the second
// relief can return with it at 1.
int TWSTSMRestoreBendReliefDepth(TAG_LIST *faces, int *moved) {
  *moved = 0;
  const std::vector<int> list = faces->to_vector();
  int B = 0;
  for (int f : list)
    if (f && IsOuterBend(f)) {
      B = f;
      break;
    }
  double axisB[3];
  if (!B || TWSMBendGetAxisVector(B, axisB) != 0) return TW_E_FAIL;
  const TWVector3 aB = TWVectorFrom(axisB);
  int F = 0;
  // F is the sheet face that continues the bend. It may stay 0, and then no side face beside it is
  // moved.
  for (int f : list)
    if (f && TWSMHasSMFaceAttribute(f, nullptr) && TWSMIsFaceOfEntity(B, f)) {
      F = f;
      break;
    }
  Reliefs r;
  int status = r.Read(B);
  if (status < 0) return status;
  const double L2 = r.length2;
  for (int i = 0; i < r.count && i < 2; ++i) {
    const int s = r.farFaces[i];
    // Only a far face that carries a relief record can be restored; others have no width to
    // compare with.
    if (!s || !TWSMIsSTSMBendReliefEntity(s, 0)) continue;
    std::set<TWSMFaceSetRecord> records;
    TAG_LIST recordedBends;
    status = KrMGetSTSMBendReliefAttributeInfo(s, &records, &recordedBends, 0);
    if (status < 0) return status;
    if (records.empty()) continue;
    // With several records the last in the set's order supplies the width.
    const double w = records.rbegin()->width;
    int o = 0;
    for (int k = 0; k < recordedBends.count() && !o; ++k) o = recordedBends[k];
    double axisO[3], normal[3];
    if (TWSMBendGetAxisVector(o, axisO) != 0) return TW_E_FAIL;
    // Parallel and opposite axes both pass, since the product is compared by size. A bend in
    // another direction gives no usable distance and is skipped.
    if (std::fabs(1.0 - std::fabs(TWDot(TWVectorFrom(axisO), aB))) > kLinearTolerance) continue;
    if (TWGetFaceNormalAtPoint(s, nullptr, normal) != 1) return TW_E_FAIL;
    const TWVector3 ns = TWVectorFrom(normal);
    // The far face must stand square to the bend axis, because its normal is the direction of the
    // shift.
    if (std::fabs(1.0 - std::fabs(TWDot(ns, aB))) > kLinearTolerance) continue;
    const double D = TWSMGetTopolDistance(o, s);
    // Acts on a relief that is too far out, not on one too near: D = 0.0025 against w = 0.002 goes
    // on, while D = 0.0015 is skipped.
    if (D - w <= kRestoreSlack) continue;
    // The faces that run with the relief: the one beside the bend facing back at s, and the one
    // beside the sheet face that continues it.
    auto opposite = [&](int face, bool *ok) {
      double n[3];
      // Clears ok and answers false, so the caller can tell a failed normal from a face that just
      // points elsewhere.
      if (TWGetFaceNormalAtPoint(face, nullptr, n) != 1) return *ok = false, false;
      return std::fabs(TWDot(TWVectorFrom(n), ns) + 1.0) < kLinearTolerance;
    };
    bool ok = true;
    int rFace = 0, g = 0;
    for (int n : Neighbours(B)) {
      if (!IsSideFace(n)) continue;
      // Side faces elsewhere around the bend stay put: a candidate has to border this relief's end
      // face or wall.
      if (!TWSMIsFaceOfEntity(n, r.endFaces[i]) && !TWSMIsFaceOfEntity(n, r.walls[i])) continue;
      if (opposite(n, &ok)) {
        rFace = n;
        break;
      }
      if (!ok) return TW_E_FAIL;
    }
    if (F && rFace)
      for (int n : Neighbours(F)) {
        if (!IsSideFace(n) || !TWSMIsFaceOfEntity(n, rFace)) continue;
        if (opposite(n, &ok)) {
          g = n;
          break;
        }
        if (!ok) return TW_E_FAIL;
      }
    // All these faces share one translation, so the relief keeps its shape and width while it
    // slides.
    std::vector<QZ_tag_t> moving = {static_cast<QZ_tag_t>(s), static_cast<QZ_tag_t>(r.walls[i])};
    for (int extra : {r.endFaces[i], rFace, g})
      if (extra) moving.push_back(extra);
    // Moves by what exceeds the present width, along the far face's normal towards the bend: with
    // D = 0.005 and L2 = 0.002 the shift is 0.003, which leaves the far face 0.002 from the
    // recorded bend.
    const QZ_VECTOR_t shift = TWToKernel((D - L2) * ns);
    CTWScratchEntity transf;
    if (QZ_TRANSF_create_translation(&shift, transf.Out())) return TW_E_FAIL;
    // The kernel takes one transform per face, so the same tag is repeated for each.
    const std::vector<QZ_tag_t> transfs(moving.size(), transf.Get());
    QZ_FACE_transform_o_t options{};
    options.o_t_version = 5;
    options.flag = QZ_LOGICAL_true;
    options.check_fa_fa = QZ_check_fa_fa_yes_c;
    options.tokens[0] = 23840;
    options.tokens[1] = 24080;
    options.tokens[2] = 24120;
    options.tokens[3] = 24330;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
    if (QZ_FACE_transform_2(static_cast<int>(moving.size()), moving.data(), transfs.data(), kLinearTolerance, &options,
                            nullptr, results.Out()) ||
        (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
      return TW_E_FAIL;
    *moved = 1;
  }
  return status;
}
