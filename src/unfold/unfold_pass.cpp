/*
 * Unfolds the listed bends of a sheet-metal part by cutting it into pieces, laying the pieces flat
 * and joining them again. A pass detaches and develops the bend regions, cuts the part at the
 * bends, and moves each piece without a stationary face by the fold matrix read from one of its
 * layer-1 faces. The pieces are then joined through their side faces or, failing that, by the
 * plain kernel union, after which names and attributes are renewed. Passes given a deferred record
 * may lay their pieces aside for a later pass or for TWSMUniteDeferredPieces to join. The flag
 * TWSMFallbackImprintDone is shared by these steps and decides which naming runs after the union.
 */
#include "unfold/unfold_pass.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/union_volume.h"
#include "moniker/added_geometry.h"
#include "moniker/related_layer.h"
#include "moniker/sm_attribute_defs.h"
#include "base/common.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "featurecore/whole_body_operations.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "base/query_topology.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/edge_comparisons.h"
#include "unfold/deformed_bends.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/sm_transforms.h"
#include "unfold/strike_point_moves.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/detach_bend_regions.h"
#include "unfold/drs_surfaces.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/bend_cut.h"
#include "unfold/imprinted_face_naming.h"
#include "unfold/piece_union.h"
#include "unfold/piece_alignment.h"
#include "unfold/unbend_driver.h"

namespace {

// Opposite normals of faces that touch back to back.
constexpr double kOppositeNormalTolerance = 1e-6;  // compares a dot product of unit normals, which has no length unit
// The largest gap between faces that still touch.
constexpr double kTouchingGap = 2.5e-6;  // pieces closer than this touch; coarser than a point, finer than a thickness

// Skips zero slots, so the first slot of a list may be empty and still leave an answer; 0 means
// the list holds no entity.
int FirstOf(const TAG_LIST &list) {
  for (int i = 0; i < list.count(); ++i)
    if (list[i]) return list[i];
  return 0;
}

// Removes what it returns, so the piece taken as the base of a union is not passed again as one of
// its tools.
int TakeFirst(TAG_LIST *list) {
  const int first = FirstOf(*list);
  if (first) list->remove(first);
  return first;
}

// A failed query gives 0, which the callers that need the body treat as an error.
int BodyOf(int face) {
  int body = 0;
  return QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors ? body : 0;
}

// False has two meanings: with *status 0 the face is simply no layer-1 face, otherwise its layer
// could not be read. Callers have to look at *status before moving on.
bool IsLayerOneSheetMetalFace(int face, int *status) {
  *status = 0;
  if (!TWSMIsSMFaceOrBend(face)) return false;
  int layer = 0;
  *status = TWSMGetSMLayer(face, &layer);
  return *status == 0 && layer == 1;
}

// The face whose fold matrix moves the piece: a layer-1 face, preferably one with a twin.
int ChooseMovingFace(int piece, int *chosen) {
  *chosen = 0;
  int face = 0;
  if (QZ_BODY_ask_first_face(piece, &face) != QZ_ERROR_no_errors) return TW_E_FAIL;
  while (face) {
    int status = 0;
    if (IsLayerOneSheetMetalFace(face, &status)) {
      int twin = 0;
      // The first layer-1 face serves as a fallback, and any later one with a twin replaces it.
      // For layer-1 faces F1 without a twin, then F2 and F3 with twins, the choice goes F1, F2, F3
      // and ends at F3.
      if (!*chosen || (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) == 0 && twin)) *chosen = face;
    } else if (status != 0) {
      return TW_E_FAIL;
    }
    if (QZ_FACE_ask_next_in_body(face, &face) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  // A piece without a layer-1 sheet-metal face has no fold matrix to follow, so it cannot be
  // placed and the pass fails.
  return *chosen ? TW_OK : TW_E_FAIL;
}

// The arrays of a face's added geometry, freed on every path.
struct AddedGeometry {
  // Parallel arrays with count entries each, filled by KrMGetAddedGeometry. They are released with
  // free, unlike the array of moved tags, which comes from new[].
  int *sources = nullptr, *inputFaces = nullptr, *geometries = nullptr, *layers = nullptr;
  double *intervals = nullptr;
  int count = 0;
  ~AddedGeometry() {
    if (count <= 0) return;
    std::free(sources);
    std::free(inputFaces);
    std::free(geometries);
    std::free(intervals);
    std::free(layers);
  }
};

// Reads the geometry attached to the face, makes moved copies and has the copies replace the old
// entries slot by slot, with the intervals unchanged.
int MoveAddedGeometry(int face, int transform) {
  AddedGeometry added;
  if (KrMGetAddedGeometry(face, &added.sources, &added.inputFaces, &added.geometries, &added.intervals,
                          &added.layers, &added.count) != 0)
    return TW_E_FAIL;
  int *moved = nullptr;
  const int status = TWSMTransformGeometryList(transform, added.count, added.geometries, &moved);
  if (status < 0) return status;
  int updated = 0;
  // moved stays null when the face has no added geometry, and then there is nothing to update. The
  // delete[] below releases only the array of tags; the geometry it names is left to the face.
  if (moved) updated = KrMUpdateAddedGeometry(face, added.count, added.geometries, moved, added.intervals);
  delete[] moved;
  return updated != 0 ? TW_E_FAIL : TW_OK;
}

// Moves one piece into the flat by the fold matrix of its chosen face; *fold the matrix.
int MovePiece(int piece, int partBody, CTWScratchBody *transform, std::vector<std::pair<int, int>> *movedSurfaces,
              TWTmat *foldOut) {
  // The steps depend on each other: the chosen face supplies the matrix, the matrix becomes a
  // kernel transform, and that one transform moves both the body and its added geometry, so the
  // two stay in register.
  int face = 0;
  if (ChooseMovingFace(piece, &face) != 0) return TW_E_FAIL;
  TWTmat &fold = *foldOut;
  const int read = TWSMGetSMFoldMat(face, &fold);
  if (read < 0) return read;
  QZ_TRANSF_sf_t sf;
  if (TWToCorvexTransf(&fold, &sf) != 0) return TW_E_FAIL;
  if (QZ_TRANSF_create(&sf, transform->Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (QZ_BODY_transform(piece, transform->Get(), tw::kPointTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (const int status = TWSMMoveAddedGeometryOfBody(piece, transform->Get()); status < 0) return status;
  TW_BODY_save_to_file(piece, "transfl");
  // The construction surfaces go with the part's own body, so they are moved once, when that body
  // is the piece. The pairs collected here are needed after the union, when the pass remaps the
  // surface ids.
  if (piece == partBody && !TWSMMoveDRSConstructionSurfaces(partBody, fold, movedSurfaces)) return TW_E_FAIL;
  return TW_OK;
}

// The plain kernel union of every piece into the base; *united the one resulting body.
int UniteByKernel(int base, const TAG_LIST &bendPieces, const TAG_LIST &detached, int *united) {
  // Cut pieces and developed pieces go into a single union call as tools, the cut ones first.
  std::vector<int> tools = bendPieces.to_vector();
  for (int t : detached.to_vector()) tools.push_back(t);
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  if (QZ_BODY_unite_bodies(base, static_cast<int>(tools.size()), tools.data(), &n, bodies.out()) !=
      QZ_ERROR_no_errors)
    return TW_E_FAIL;
  // Two resulting bodies mean that one gap was left; closing it merges the second body into the
  // first, so bodies[0] is the result in both cases. Three or more bodies are not repaired and
  // count as failure.
  if (n == 2 && TWSMJoinTwoUnfoldedPieces(bodies[0], bodies[1]) == 0) n = 1;
  if (n != 1) return TW_E_FAIL;
  *united = bodies[0];
  return TW_OK;
}

// The kernel union of the pieces into the base, whose faces the imprints left unnamed take the
// fallback name; *body the result.
int UniteWithFallbackNaming(int *body, int base, const TAG_LIST &pieces, const TAG_LIST &developed,
                            int namingFeatureId, int namingOwner) {
  int result = 0;
  if (UniteByKernel(base, pieces, developed, &result) != 0) return TW_E_FAIL;
  *body = result;
  // When imprints have set the flag, the unnamed faces are left alone here, because the pass names
  // the imprinted bend faces itself after the join.
  return TWSMFallbackImprintDone ? TW_OK : TWSMNameUnnamedFaces(*body, namingFeatureId, namingOwner);
}

// The stationary side's piece-to-bend entry when the stationary face is itself a bend.
int PieceOfBend(const TWSMPieceToBendMap &map, int bend) {
  // The map is keyed by piece, so finding the piece of a bend takes a walk through its values; 0
  // when the bend has none.
  for (const auto &[piece, b] : map)
    if (b == bend) return piece;
  return 0;
}

// The pass's pieces laid aside with the earlier passes' (lay), or those taken back to go in
// ahead of the pass's own, in the order they were made.
void GatherDeferred(TWSMDeferredPieces *deferred, bool lay, TAG_LIST *pieces, TAG_LIST *developed) {
  // The record is always extended first, which keeps older pieces in front. With P1 and P2 laid
  // aside and P3 from this pass, laying aside leaves P1, P2, P3 in the record and the caller's
  // lists untouched; taking back gives the caller P1, P2, P3 and empties the record.
  deferred->cut.add_no_check(*pieces);
  deferred->developed.add_no_check(*developed);
  if (lay) return;
  *pieces = deferred->cut;
  *developed = deferred->developed;
  deferred->cut.purge();
  deferred->developed.purge();
}

// The pieces joined to the base by their paired side faces (knitted first unless the union is
// asked for), else by the plain kernel union with the fallback naming; *body the result.
int JoinPieces(int *body, int base, TAG_LIST *pieces, TAG_LIST *developed, int unionFlag, int namingFeatureId,
               int namingOwner) {
  // Each attempt receives the same base and lists, so this chain relies on a failed attempt
  // leaving the pieces fit for the next one. A non-zero unionFlag skips the knitting and is also
  // passed on to the union by faces.
  if ((!unionFlag && TWSMKnitUnfoldedPieces(base, pieces, developed) == 0) ||
      TWSMUniteUnfoldedPiecesByFaces(&base, pieces, developed, unionFlag) == 0) {
    *body = base;
    return TW_OK;
  }
  return UniteWithFallbackNaming(body, base, *pieces, *developed, namingFeatureId, namingOwner);
}

}  // namespace

int TWSMNameAsUnnamed(int entity, int namingFeatureId, int body, int namingOwner) {
  return KrMRegisterFlangeBindData(entity, namingFeatureId, body, 1, 1, 108, namingOwner, 0, 0);
}

// Gives the fallback name to the faces that carry none and leaves existing names as they are, so a
// second run finds nothing left to do on faces already named.
int TWSMNameUnnamedFaces(int body, int namingFeatureId, int namingOwner) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  std::vector<int> named;
  // One query for the whole body replaces a query per face; when it fails, each face is asked
  // singly. The binary search needs the returned tags in ascending order.
  const bool read = KrMNamedEntitiesOf(body, &named);
  for (int face : faces.to_vector()) {
    if (read ? std::binary_search(named.begin(), named.end(), face) : KrMHasMoniker(face) != 0) continue;
    const int status = TWSMNameAsUnnamed(face, namingFeatureId, body, namingOwner);
    if (status < 0) return status;
  }
  return TW_OK;
}

// Stops at the first face that fails; faces handled before it already have their geometry moved,
// so after an error the body must not be used as if unmoved.
int TWSMMoveAddedGeometryOfBody(int body, int transform) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    const int status = MoveAddedGeometry(f, transform);
    if (status < 0) return status;
  }
  return TW_OK;
}


// ---- small operations -----------------------------------------------------------------------

int TWSMFindSheetMetalFaceOfRefThkFace(int face, int *smFace, int *edge) {
  *smFace = 0;
  // Asks each edge of the face for a sheet-metal face other than the face itself and takes the
  // first answer. A failed query and a face without such a neighbour both return 0, and *edge is
  // then left unwritten.
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    const int found = TWSMFindAnySheetMetalFace(e);
    if (found && found != face) {
      *smFace = found;
      if (edge) *edge = e;
      return 1;
    }
  }
  return 0;
}

// Brings the stationary face to the set of layer-1 faces that stand for it: a reference-thickness
// face is first replaced by a neighbouring sheet-metal face, and a layer-2 face by its
// counterparts on the other layer.
int TWSMGetStationaryFaceGroup(int face, int hasRefThk, TAG_LIST *faces, TWTmat *tmat) {
  if (hasRefThk) {
    int found = 0;
    if (!TWSMFindSheetMetalFaceOfRefThkFace(face, &found, nullptr)) return TW_E_FAIL;
    face = found;
  }
  int layer = 0;
  const int status = TWSMGetSMLayer(face, &layer);
  if (status != 0) return status;
  if (layer == 1) {
    // A layer-1 face may have been split into several faces with the same Id, so the whole group
    // is looked up by Id and not just the face passed in.
    TWSMID id{};
    if (TWSMGetSMID(face, &id) != 0 || !TWSMConvertIDtoFace(BodyOf(face), id, faces)) return TW_E_FAIL;
    if (tmat) (void)TWSMGetSMTmat(face, tmat);  // read for the caller's information only
    return TW_OK;
  }
  const PartOutcome others = TWSMGetOtherLayerFaces(face, faces);
  if (!others.Success()) return others.GetStatus();
  // Without a counterpart there would be nothing to hold still, so an empty group is an error.
  if (faces->valid_count() == 0) return TW_E_FAIL;
  if (tmat) (void)TWSMGetSMTmat(FirstOf(*faces), tmat);  // as above: for the caller's information
  return TW_OK;
}

// Returns non-zero for success, the reverse of the status functions here. Ids added before a
// failure stay in the array.
int TWSMGetSMIdsOfBends(TWSMIDArray *ids, TAG_LIST *bends) {
  for (int bend : bends->to_vector()) {
    TWSMID id{};
    if (TWSMGetSMID(bend, &id) != 0) return 0;
    ids->Add(id);
  }
  return 1;
}

// Finds deformed bends through the first-face Id held in their attribute: a face counts when that
// Id belongs to one of the listed bends. An empty list is a success that adds nothing.
int TWSMCollectDeformedBendIds(TAG_LIST *bends, TWSMIDArray *ids) {
  const int first = FirstOf(*bends);
  if (!first) return 1;
  // Only the body of the first bend is searched, so the listed bends must all lie on one body.
  const int body = BodyOf(first);
  TWSMIDArray bendIds;
  if (!body || !TWSMGetSMIdsOfBends(&bendIds, bends)) return 0;
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return 0;
  for (int face : faces.to_vector()) {
    int attribute = 0;
    if (!TWSMHasSMDeformBendAttribute(face, &attribute)) continue;
    TWSMID face1{}, id{};
    if (TWSMFABAttrGetFace1Id(&attribute, &face1) != 0 || TWSMFABAttrGetId(&attribute, &id) != 0) return 0;
    // Several faces can carry the same deformed-bend Id, hence the second test, which keeps each
    // Id in the result once.
    if (TWSMIDArrayHasElem(&bendIds, &face1) && !TWSMIDArrayHasElem(ids, &id)) ids->Add(id);
  }
  return 1;
}

// Works from Ids read before the cut instead of face tags, because cutting and joining may have
// replaced the bend faces in the meantime.
int TWSMRenewMoldEdgeAttributes(int body, const TWSMIDArray *bendIds) {
  for (std::int32_t i = 0; i < bendIds->size; ++i) {
    TAG_LIST faces;
    if (!TWSMConvertIDtoFace(body, *bendIds->ElementAt(i), &faces)) return 0;
    // A bend whose Id is no longer found on the body has no edges to renew and is passed over.
    if (faces.valid_count() == 0) continue;
    TWSMID otherId{};
    // A bend without a readable Id on the other layer is accepted; the renewal then covers the
    // faces found by its own Id.
    if (TWSMGetOtherLayerSMID(FirstOf(faces), &otherId) == 0 && !TWSMConvertIDtoFace(body, otherId, &faces)) return 0;
    for (int face : faces.to_vector()) {
      TAG_LIST edges;
      if (!query_topology(face, TWEdgeClass, &edges)) return 0;
      for (int edge : edges.to_vector())
        if (TWSMIsMoldEdge(edge) && TWSMPutMoldEdgeAttribute(edge) != 0) return 0;
    }
  }
  return 1;
}

// Starts from isolated and withdraws that at the first sheet-metal face or bend found beside a
// related entity. The return value only says whether the question could be answered; *isolated is
// unwritten when it is 0.
int TWSMIsIsolatedBend(int bend, int, int *isolated) {
  TAG_LIST related;
  if (TWSMGetRelatedLayerEntities(bend, &related) < 0) return 0;
  *isolated = 1;
  for (int entity : related.to_vector()) {
    TAG_LIST faces;
    if (!query_topology(entity, TWFaceClass, &faces)) continue;
    for (int face : faces.to_vector()) {
      if (TWSMIsSMFaceOrBend(face)) {
        *isolated = 0;
        return 1;
      }
    }
  }
  return 1;
}

// Sets *clash to 1 on a clash and otherwise leaves it alone, so the caller has to clear it
// beforehand, and a clash noted earlier survives. With no slot or an empty side nothing is tested
// and the answer is success.
int TWSMDoMovedPiecesClash(TAG_LIST *unmoved, TAG_LIST *moved, int *clash) {
  if (!clash || unmoved->valid_count() == 0 || moved->valid_count() == 0) return 1;
  const std::vector<int> a = unmoved->to_vector(), b = moved->to_vector();
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  if (TW_QZ_TOPOL_clash(static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data(), nullptr, &n,
                        clashes.out()) != 0)
    return 0;
  if (n > 0) *clash = 1;
  return 1;
}

int TWSMCopyMonikerAttribsOnBodyFaces(int piece, int namingFeatureId, int body, int namingOwner) {
  TAG_LIST faces;
  if (!query_topology(piece, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    // Faces without a moniker have nothing to relate. For the others the same tag serves as source
    // and target, since the moved piece keeps its faces.
    if (!KrMHasMoniker(face)) continue;
    if (KrMRelateFaceMonikers(namingOwner, face, face, namingFeatureId, 1, body) != 0) return TW_E_FAIL;
  }
  return TW_OK;
}

// Returns a kernel error code, not a TW status, so callers compare it with QZ_ERROR_no_errors. The
// moved point belongs to the caller.
int TWSMTransformPoint(const double point[3], int transform, int *movedPoint) {
  const QZ_POINT_sf_t sf{{{point[0], point[1], point[2]}}};
  CTWScratchBody created;  // only its moved copy is handed out
  if (const int err = QZ_POINT_create(&sf, created.Out()); err != QZ_ERROR_no_errors) return err;
  return QZ_GEOM_transform(created.Get(), transform, tw::kLinearTolerance, movedPoint);
}

namespace {

// A transform entity moved as a frame: its origin and the tips of its three axes.
int MoveFrame(int frame, int transform, int *moved) {
  // Moves the frame through four points, the origin and the three axis tips, and rebuilds the axes
  // as differences. Take a frame at (1,0,0) with unit axes, turned 90 degrees about z and raised
  // by 5: the origin goes to (0,1,5), the x tip (2,0,0) to (0,2,5), and their difference (0,1,0)
  // is the new x axis. The shift cancels in the subtraction.
  QZ_TRANSF_sf_t sf;
  if (QZ_TRANSF_ask(frame, &sf) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The kernel's matrix acts on column vectors: column k is the image of axis k.
  double points[4][3];
  for (int i = 0; i < 3; ++i) points[0][i] = sf.matrix[i][3];
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 3; ++i) points[axis + 1][i] = points[0][i] + sf.matrix[i][axis];
  double movedPoints[4][3];
  for (int p = 0; p < 4; ++p) {
    CTWScratchBody point;  // read back at once
    if (TWSMTransformPoint(points[p], transform, point.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    QZ_POINT_sf_t at;
    if (QZ_POINT_ask(point.Get(), &at) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < 3; ++i) movedPoints[p][i] = at.position.coord[i];
  }
  // Starts from a copy so that the fourth matrix row carries over unchanged; only the upper three
  // rows are rewritten below.
  QZ_TRANSF_sf_t out = sf;
  for (int i = 0; i < 3; ++i) out.matrix[i][3] = movedPoints[0][i];
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 3; ++i) out.matrix[i][axis] = movedPoints[axis + 1][i] - movedPoints[0][i];
  return QZ_TRANSF_create(&out, moved) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}

}  // namespace

// The result runs parallel to the input, so {g1, 0, g3} gives {m1, 0, m3} and callers can match
// the slots by index. The caller frees the array with delete[]. A count of zero or less succeeds
// with a null array.
int TWSMTransformGeometryList(int transform, int count, const int *geometries, int **out) {
  *out = nullptr;
  if (count <= 0) return TW_OK;
  QZ_logical_t alive = QZ_LOGICAL_false;
  // Checked once before anything is allocated, so a dead transform tag fails here and not in the
  // middle of the list.
  if (QZ_ENTITY_is(transform, &alive) != QZ_ERROR_no_errors || !alive) return TW_E_FAIL;
  // The parentheses zero the array; the loop relies on this for the slots it skips.
  int *moved = new int[count]();
  for (int i = 0; i < count; ++i) {
    const int g = geometries ? geometries[i] : 0;
    if (!g) continue;
    QZ_class_t klass = 0;
    int status = QZ_ENTITY_ask_class(g, &klass) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
    if (status == TW_OK) {
      // A transform entity is moved by way of its frame; every other class goes through the
      // general geometry transform.
      status = klass == QZ_CLASS_transf ? MoveFrame(g, transform, &moved[i])
               : QZ_GEOM_transform(g, transform, tw::kLinearTolerance, &moved[i]) == QZ_ERROR_no_errors ? TW_OK
                                                                                                        : TW_E_FAIL;
    }
    if (status != TW_OK) {
      delete[] moved;
      return TW_E_FAIL;
    }
  }
  *out = moved;
  return TW_OK;
}

int TWSMAreFacesOppositeAndTouching(int faceA, int faceB) {
  double na[3], nb[3];
  if (!TWGetFaceNormalAtPoint(faceA, nullptr, na) || !TWGetFaceNormalAtPoint(faceB, nullptr, nb)) return 0;
  if (std::fabs(na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2] + 1) > kOppositeNormalTolerance) return 0;
  const QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  QZ_range_r_t range{};
  if (QZ_TOPOL_range(faceA, faceB, &options, &range) != QZ_ERROR_no_errors) return 0;
  // The distance means something only when the range query reports a result, so that is tested
  // first.
  return range.result == QZ_range_result_found_c && range.distance < kTouchingGap;
}

namespace {

// Normals of two planar faces that point against each other: |na . nb + 1|, or a value above
// any tolerance when a normal cannot be had.
double Opposition(int faceA, int faceB) {
  // For unit normals the value runs from 0 (opposite) over 1 (square to each other) to 2 (same
  // direction), so returning 2 for a missing normal can never look like a match.
  double na[3], nb[3];
  if (!TWGetFaceNormalAtPoint(faceA, nullptr, na) || !TWGetFaceNormalAtPoint(faceB, nullptr, nb)) return 2;
  return std::fabs(na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2] + 1);
}

// The edge's face across the thickness (no layer attribute) and its layer face; false unless
// the edge has one of each.
bool SideAndLayerFaces(int edge, int *side, int *layer) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() != 2) return false;
  const bool first = TWSMHasSMLayerFaceAttribute(faces[0], nullptr) != 0;
  const bool second = TWSMHasSMLayerFaceAttribute(faces[1], nullptr) != 0;
  // Two layer faces or two side faces give no usable pair. *side and *layer are written only past
  // this test.
  if (first == second) return false;
  *layer = first ? faces[0] : faces[1];
  *side = first ? faces[1] : faces[0];
  return true;
}

// Side faces beside identical thickness edges that stand nearly, not exactly, back to back:
// paired when square to their layer, or once tapered square.
bool PairAtIdenticalThicknessEdges(int bodyA, int bodyB, std::vector<std::pair<int, int>> *pairs) {
  // Looks at edges that border one side face and one layer face on either body, and pairs the
  // planar side faces where the edges are identical. False means that no pair was found or an edge
  // query failed.
  TAG_LIST edgesA, edgesB;
  if (!query_topology(bodyA, TWEdgeClass, &edgesA) || !query_topology(bodyB, TWEdgeClass, &edgesB)) return false;
  for (int ea : edgesA.to_vector()) {
    int sa = 0, la = 0;
    if (!SideAndLayerFaces(ea, &sa, &la) || !TWVYIsPlanar(sa)) continue;
    for (int eb : edgesB.to_vector()) {
      int sb = 0, lb = 0;
      if (!SideAndLayerFaces(eb, &sb, &lb) || !TWVYIsPlanar(sb) || !TWSMAreEdgesIdentical(ea, eb)) continue;
      const double opposition = Opposition(sa, sb);
      // Accepts only a narrow band: the upper limit turns away faces that do not really oppose
      // each other, the lower one leaves out those already opposite within the linear tolerance.
      // The negated form also rejects a value that is not a number.
      if (!(opposition < tw::kPointTolerance && opposition > tw::kLinearTolerance)) continue;
      double angle = 0;
      const bool square =
          TWSMGetDihedralAngleAtEdge(ea, &angle) && std::fabs(angle - tw::kPi / 2) < tw::kPointTolerance;
      // The taper changes the side face of the first body, so it runs only when the dihedral angle
      // is not already a right angle.
      if (square || TWSMTaperFaceSquare(la, sa, 0)) {
        pairs->emplace_back(sa, sb);
        // One pair is enough, because the join widens a single face.
        return true;
      }
    }
  }
  return false;
}

// Side faces of edges that a temporary index attribute names as partners.
void PairAtIndexedEdges(int bodyB, std::vector<std::pair<int, int>> *pairs) {
  // Normals this far from opposite still belong to partners cut apart by the unfold.
  constexpr double kPartnerOpposition = 0.01;
  // Reads the partner edge's tag from the first integer of each temporary index attribute on the
  // second body's edges. Without the attribute definition no pair is added.
  const int def = TWGetTemporarySMIndexAttributeDef();
  TAG_LIST edges;
  if (!def || !query_topology(bodyB, TWEdgeClass, &edges)) return;
  for (int eb : edges.to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attributes;
    if (QZ_ENTITY_ask_attribs(eb, def, &n, attributes.out()) != QZ_ERROR_no_errors) continue;
    for (int i = 0; i < n; ++i) {
      int partner = 0;
      QZ_class_t klass = 0;
      int sa = 0, la = 0, sb = 0, lb = 0;
      // The stored tag may no longer name a live edge, so its class is asked before it is used,
      // and an edge naming itself is passed over.
      if (QZ_ATTRIB_ask_nth_int(attributes[i], 0, 0, &partner) != QZ_ERROR_no_errors || partner == eb ||
          QZ_ENTITY_ask_class(partner, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_edge)
        continue;
      // The limit of 0.01 allows the two side faces to be about 8 degrees from opposite, far
      // looser than the geometric tests, since here the attribute already says that the edges
      // belong together.
      if (SideAndLayerFaces(partner, &sa, &la) && SideAndLayerFaces(eb, &sb, &lb) &&
          Opposition(sa, sb) < kPartnerOpposition)
        pairs->emplace_back(sa, sb);
    }
  }
}

}  // namespace

// Looks for side faces that meet, from the strictest test to the loosest: coincident faces,
// opposite touching faces, identical edges, then indexed edges. A looser test runs only when the
// ones before it found nothing. One face is then grown over the gap so that the kernel union
// yields a single body.
int TWSMJoinTwoUnfoldedPieces(int bodyA, int bodyB) {
  TAG_LIST facesA, facesB;
  if (!query_topology(bodyA, TWFaceClass, &facesA) || !query_topology(bodyB, TWFaceClass, &facesB)) return TW_E_FAIL;
  // The two sheet layers never join pieces: only the faces across the thickness do.
  std::vector<int> a, b;
  for (int f : facesA.to_vector())
    if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) a.push_back(f);
  for (int f : facesB.to_vector())
    if (!TWSMHasSMLayerFaceAttribute(f, nullptr)) b.push_back(f);
  std::vector<std::pair<int, int>> pairs;
  const QZ_FACE_is_coincident_o_t coincident{2, {0, 0}};
  for (int fa : a)
    for (int fb : b) {
      int result = 0;
      if (TWFaceCoincidence(fa, fb, tw::kLinearTolerance, &coincident, &result) == QZ_ERROR_no_errors &&
          result != QZ_FACE_coi_no_c)
        pairs.emplace_back(fa, fb);
    }
  if (pairs.empty())
    for (int fa : a)
      for (int fb : b)
        if (TWSMAreFacesOppositeAndTouching(fa, fb)) pairs.emplace_back(fa, fb);
  double tolerance = tw::kLinearTolerance;
  if (pairs.empty()) PairAtIdenticalThicknessEdges(bodyA, bodyB, &pairs);
  if (pairs.empty()) {
    PairAtIndexedEdges(bodyB, &pairs);
    // Partners found by attribute may fit less exactly, so the offset below works with the point
    // tolerance.
    tolerance = tw::kPointTolerance;
  }
  std::vector<int> sideA, sideB;
  // Reduces the pairs to distinct faces on each side, since one face may meet several others.
  for (const auto &[fa, fb] : pairs) {
    if (std::find(sideA.begin(), sideA.end(), fa) == sideA.end()) sideA.push_back(fa);
    if (std::find(sideB.begin(), sideB.end(), fb) == sideB.end()) sideB.push_back(fb);
  }
  // At least one side must come down to a single face, as only one face is offset. Pairs (a1,b1)
  // and (a1,b2) pass and a1 is grown; (a1,b1) and (a2,b2) are refused.
  if (pairs.empty() || (sideA.size() != 1 && sideB.size() != 1)) return TW_E_INVALIDARG;
  double gap = TWGetMinimumDistance(pairs[0].first, pairs[0].second);
  // Touching faces measure a gap of 0, and an offset of 0 would change nothing; the minimum of
  // twice the tolerance makes the bodies overlap a little so that they can fuse.
  if (gap < 2 * tolerance) gap = 2 * tolerance;
  const int face = sideB.size() == 1 ? sideB[0] : sideA[0];
  if (QZ_FACE_offset(1, &face, &gap, tolerance, QZ_LOGICAL_false) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  if (QZ_BODY_unite_bodies(bodyA, 1, &bodyB, &n, bodies.out()) != QZ_ERROR_no_errors || n != 1) return TW_E_FAIL;
  return TW_OK;
}

// ---- the pass ---------------------------------------------------------------------------------

PartOutcome TWSMUnfoldPass(int *body, int stationaryFace, double thickness, TAG_LIST *bends, int namingFeatureId,
                           int featureType, int namingOwner, int namingFlag, int allInOne, int *resultSlot,
                           unsigned computeVersion, int *clashOut, int unionFlag, int faceMapFlag, int faceMap) {
  // Forwards the long parameter list as a request. Members not named here, such as deferred, take
  // the defaults of the request type.
  return TWSMUnfoldPass(TWSMUnfoldPassRequest{.body = body,
                                              .stationaryFace = stationaryFace,
                                              .thickness = thickness,
                                              .bends = bends,
                                              .namingFeatureId = namingFeatureId,
                                              .featureType = featureType,
                                              .namingOwner = namingOwner,
                                              .namingFlag = namingFlag,
                                              .allInOne = allInOne,
                                              .resultSlot = resultSlot,
                                              .computeVersion = computeVersion,
                                              .clashOut = clashOut,
                                              .unionFlag = unionFlag,
                                              .faceMapFlag = faceMapFlag,
                                              .faceMap = faceMap});
}

PartOutcome TWSMUnfoldPass(const TWSMUnfoldPassRequest &request) {
  int *const body = request.body;
  const int stationaryFace = request.stationaryFace;
  const double thickness = request.thickness;
  TAG_LIST *const bends = request.bends;
  const int namingFeatureId = request.namingFeatureId, featureType = request.featureType;
  const int namingOwner = request.namingOwner, namingFlag = request.namingFlag, allInOne = request.allInOne;
  int *const resultSlot = request.resultSlot;
  const unsigned computeVersion = request.computeVersion;
  int *const clashOut = request.clashOut;
  const int unionFlag = request.unionFlag, faceMapFlag = request.faceMapFlag, faceMap = request.faceMap;
  TWSMDeferredPieces *const deferred = request.deferred;
  // Cleared for every pass, so that imprints of an earlier pass cannot switch off the fallback
  // naming of this one.
  TWSMFallbackImprintDone = 0;
  // The negated comparison also refuses a thickness that is not a number.
  if (!body || !bends || bends->valid_count() == 0 || !(thickness >= tw::kLinearTolerance))
    return KrMSetOutcome(TW_E_INVALIDARG);
  const unsigned V = computeVersion;
  // The newer path needs both a recent version and the all-in-one request; either alone keeps the
  // bend-by-bend path.
  const bool newer = V >= kTWSMNewerUnfoldVersion && allInOne;

  int hasRefThk = 0;
  if (!TWSMHasRefThkFaceAttribute(stationaryFace, &hasRefThk)) return KrMSetOutcome(TW_E_FAIL);
  TAG_LIST K;
  if (TWSMGetStationaryFaceGroup(stationaryFace, hasRefThk, &K, nullptr) < 0) return KrMSetOutcome(TW_E_FAIL);
  // A bend that is itself stationary is about to be cut out of the part, so its face cannot serve
  // to find the piece that stays.
  for (int bend : bends->to_vector()) K.remove(bend);

  TWSMIDArray A, D;
  // Both Id lists are read before the detach changes the part. A is used again at the very end,
  // when the bend faces have to be found on the joined body.
  if (!TWSMGetSMIdsOfBends(&A, bends) || !TWSMCollectDeformedBendIds(bends, &D)) return KrMSetOutcome(TW_E_FAIL);

  TAG_LIST detached;
  TWSMPieceToBendMap pieceMap;
  const PartOutcome detach =
      newer ? TWSMDetachBendRegionsWithPieceMap(bends, thickness, &detached, namingFeatureId, featureType, *body,
                                                namingOwner, namingFlag, V, &pieceMap, faceMapFlag, faceMap)
            : TWSMDetachBendRegions(bends, thickness, &detached, namingFeatureId, featureType, *body, namingOwner,
                                    namingFlag, V, faceMapFlag, faceMap);
  if (!detach.Success()) return detach;

  TAG_LIST deformed;
  // Deformed bends are developed into bodies of their own, which stay out of the piece union and
  // join the part in the last step.
  if (D.size > 0) {
    const int status = TWSMDevelopDeformedBends(*body, thickness, bends, &detached, &D, namingFeatureId, featureType,
                                                allInOne, V, namingOwner, &deformed);
    if (status < 0) return KrMSetOutcome(status);
  }

  CTWScratchBody transform;  // the last piece's move

  bool united = false;
  // A single bend with no sheet metal beside it has nothing to be cut from or moved against, so
  // its developed slab goes straight into the part's body and the cut, move and join are skipped.
  if (bends->valid_count() == 1) {
    int isolated = 0;
    if (!TWSMIsIsolatedBend(FirstOf(*bends), *body, &isolated)) return KrMSetOutcome(TW_E_FAIL);
    if (isolated) {
      int slab = FirstOf(detached);
      if (!slab || !TWCombineBodyIntoVoidRegion(*body, &slab)) return KrMSetOutcome(TW_E_FAIL);
      united = true;
    }
  }

  std::vector<std::pair<int, int>> movedSurfaces;
  if (!united) {
    TAG_LIST U;
    if (newer) {
      // The cut works on a copy, so detached still lists the developed pieces when the join needs
      // them.
      TAG_LIST scratch = detached;
      const PartOutcome cut = TWSMUnbendAllBends(nullptr, bends, thickness, 0, featureType, V, &U, &scratch,
                                                 resultSlot, nullptr);
      if (!cut.Success()) return cut;
    } else {
      for (int bend : bends->to_vector()) {
        if (!TWSMHasSMBendAttribute(bend, nullptr)) return KrMSetOutcome(TW_E_INVALIDARG);
        const PartOutcome cut = TWSMUnbendOneBend(nullptr, bend, thickness, featureType, V, &U, resultSlot, nullptr);
        if (!cut.Success()) return cut;
      }
    }

    // Every piece holding part of the stationary face group stays where it is.
    TAG_LIST Q = U, W, L4;
    for (int face : K.to_vector()) {
      const int piece = BodyOf(face);
      if (!piece) return KrMSetOutcome(TW_E_FAIL);
      // Q ends as the pieces to move and W as those that stay. With U holding P1, P2, P3 and the
      // stationary faces on P1, Q is P2, P3 and W is P1.
      Q.remove(piece);
      W.add(piece);
    }
    // Strike lines on the pieces: their points go with the piece they lie on.
    TAG_LIST all = U;
    // The part body may carry strike points even when it is not among the cut pieces.
    if (all.find(*body) < 0) all.add(*body);
    // The order matters: points are collected from all pieces before any moves, each move is noted
    // with its fold matrix, and the points are applied only after the last piece is in place.
    TWSMStrikePointMoves strikePoints;
    for (int piece : all.to_vector())
      if (strikePoints.Collect(piece)) return KrMSetOutcome(TW_E_FAIL);
    for (int piece : Q.to_vector()) {
      TWTmat fold;
      const int status = MovePiece(piece, *body, &transform, &movedSurfaces, &fold);
      if (status < 0) return KrMSetOutcome(status);
      if (strikePoints.NotePiece(piece, fold)) return KrMSetOutcome(TW_E_FAIL);
      if (clashOut) L4.add(piece);
      if (!faceMapFlag) {
        const int copied = TWSMCopyMonikerAttribsOnBodyFaces(piece, namingFeatureId, *body, namingOwner);
        if (copied < 0) return KrMSetOutcome(copied);
      }
    }

    for (int piece : all.to_vector())
      if (strikePoints.Apply(piece)) return KrMSetOutcome(TW_E_FAIL);

    // The part's own body is preferred as base, so that the result keeps the caller's tag. Next
    // comes a cut piece, then on the newer path the piece of a stationary bend, and last any
    // developed piece. The base is taken out of its list, since a body cannot be both target and
    // tool.
    int base = 0;
    if (U.find(*body) >= 0) {
      base = *body;
      U.remove(base);
    } else if ((base = TakeFirst(&U)) == 0) {
      if (newer) base = PieceOfBend(pieceMap, stationaryFace);
      if (base) detached.remove(base);
      else base = TakeFirst(&detached);
    }
    // A cut piece counts as unmoved when it is missing from L4, which was filled during the moves
    // for this test alone.
    if (clashOut) {
      TAG_LIST unmoved;
      if (L4.find(base) < 0) unmoved.add(base);
      for (int piece : U.to_vector())
        if (L4.find(piece) < 0) unmoved.add(piece);
      // A clash report is advice to the caller; the unfold itself stands either way.
      (void)TWSMDoMovedPiecesClash(&unmoved, &L4, clashOut);
    }

    // Laid aside, the pieces wait for the run's one union; only a plain pass that moved no
    // construction surface, named nothing by its imprints and kept its base still (the part the
    // next pass cuts) can leave its pieces so.
    const bool defer = deferred && deferred->hold && V >= 1 && !newer && !clashOut && !faceMapFlag &&
                       movedSurfaces.empty() && !TWSMFallbackImprintDone && D.size == 0 && W.find(base) >= 0;
    // A plain pass that does not lay its pieces aside takes back those of earlier passes here, so
    // its own join covers them too. A pass on the newer path leaves the record as it is.
    if (defer || (deferred && V >= 1 && !newer)) GatherDeferred(deferred, defer, &U, &detached);
    if (defer) {
      *body = base;
      // Nothing has been joined yet; the flag only keeps the fallback union below from running.
      united = true;
    } else if (V >= 1 && !newer) {
      const int status = JoinPieces(body, base, &U, &detached, unionFlag, namingFeatureId, namingOwner);
      if (status < 0) return KrMSetOutcome(status);
      united = true;
    } else if (newer && TWSMUniteUnfoldedPieces(&base, &U, &detached) == 0) {
      // When the union grew from another base, its result is put into the part's body, so the
      // caller's tag stays valid.
      if (base != *body && !TWCombineBodyIntoVoidRegion(*body, &base)) return KrMSetOutcome(TW_E_FAIL);
      united = true;
    }
    // Reached for version 0, and on the newer path when the union by faces did not succeed.
    if (!united) {
      const int status = UniteWithFallbackNaming(body, base, U, detached, namingFeatureId, namingOwner);
      if (status < 0) return KrMSetOutcome(status);
    }

    // The ids are remapped only now, because they are looked up on the joined body, which does not
    // exist before the union.
    if (!movedSurfaces.empty() && !TWSMRemapNeutralDRSGeomIds(*body, &movedSurfaces)) return KrMSetOutcome(TW_E_FAIL);
    // Surfaces the laid-aside pieces still use are not yet the part's: they are sorted after the union.
    if (!defer && !TWSMDeleteUnusedDRSSurfaces(*body)) return KrMSetOutcome(TW_E_FAIL);
    // The naming of imprinted faces only improves names; the unfold stands without it.
    if (TWSMFallbackImprintDone) (void)TWSMNameImprintedBendFaces(*body, &A, namingOwner, namingFeatureId);
  }

  TW_BODY_save_to_file(*body, "finalflat");
  if (!TWSMRenewMoldEdgeAttributes(*body, &A)) return KrMSetOutcome(TW_E_FAIL);
  int marked = 0;
  // The part attribute is placed only where it is missing, so an existing one keeps its values.
  if (!TWSMIsSheetMetalPart(*body, &marked) || (!marked && !TWSMPlaceSMPartAttribute(*body, thickness)))
    return KrMSetOutcome(TW_E_FAIL);

  if (deformed.valid_count() > 0) {
    // On the newer path the deformed bodies are first aligned with the flattened part; the union
    // below joins them where they stand.
    if (newer) {
      const int aligned = TWSMAlignPiecesToBody(*body, &deformed);
      if (aligned < 0) return KrMSetOutcome(aligned);
    }
    if (TWSMUniteDeformedBendBodies(*body, deformed) != 0) return KrMSetOutcome(TW_E_FAIL);
  }
  return KrMSetOutcome(TW_OK);
}

// Joins the bodies under a partition mark and accepts the result only if the volume adds up, so
// the part is either fully united or as before.
int TWSMUniteDeformedBendBodies(int body, const TAG_LIST &bodies) {
  const std::vector<int> tools = bodies.to_vector();
  // A deformed bend that runs into the part would be fused into a part that is not the one
  // developed or folded, one clear of it would be left out of the part as a body of its own;
  // bodies that only touch the part keep their summed volume in it.
  std::vector<QZ_tag_t> separate{static_cast<QZ_tag_t>(body)};
  for (int tool : tools) separate.push_back(tool);
  // Measured before the union, because the union uses up the separate bodies whose volumes are to
  // be compared.
  const CTWUnionVolume volume(separate);
  // Every return before Commit lets the mark roll the part back, which is why the commit has to
  // come last.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> united;
  if (QZ_BODY_unite_bodies(body, static_cast<int>(tools.size()), tools.data(), &n, united.out()) !=
      QZ_ERROR_no_errors)
    return TW_E_FAIL;
  if (volume.Lost(body, kTWSMPiecesVolumesAddUp)) return TW_E_FAIL;  // the mark takes the union back
  return mark.Commit() == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}

int TWSMUniteDeferredPieces(int *body, TWSMDeferredPieces *deferred, int namingFeatureId, int namingOwner,
                            int unionFlag) {
  if (!body || !deferred) return TW_E_INVALIDARG;
  // Nothing laid aside is a success, so this can be called after a run whether or not a pass
  // deferred its pieces.
  if (deferred->Empty()) return TW_OK;
  // The record is emptied before the join, so that a failed join cannot leave it naming bodies
  // that the attempt has used up.
  TAG_LIST pieces = deferred->cut, developed = deferred->developed;
  deferred->cut.purge();
  deferred->developed.purge();
  const int status = JoinPieces(body, *body, &pieces, &developed, unionFlag, namingFeatureId, namingOwner);
  if (status < 0) return status;
  // The deferring passes skipped this clean-up because their pieces still used the surfaces; after
  // the join it can be made up for.
  return TWSMDeleteUnusedDRSSurfaces(*body) ? TW_OK : TW_E_FAIL;
}
