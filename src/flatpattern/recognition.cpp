#include "flatpattern/recognition.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/sweep_output.h"
#include "flatpattern/recognised_flat.h"
#include "flatpattern/recognition_layers.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/drs_surfaces.h"

namespace {

// The recognition solid is thickened to a tenth of the point tolerance.
constexpr double kThickenTolerance = tw::kPointTolerance / 10;
// How exactly the distance between the two layers' surfaces is searched for: the thickness read
// is good to this.
constexpr double kThicknessRangeTolerance = tw::kKernelFitTolerance;
constexpr int kDRSMoveFailed = 900;

bool HasLayerAttribute(int entity) { return TWSMHasSMLayerFaceAttribute(entity, nullptr) != 0; }

// The minimum distance between the surfaces of the face and of its opposite face, when the kernel
// finds one; false when a surface cannot be had.
bool MeasureThickness(int face, int opposite, double *thickness) {
  QZ_tag_t a = 0, b = 0;
  if (!opposite || QZ_FACE_ask_surf(face, &a) != QZ_ERROR_no_errors ||
      QZ_FACE_ask_surf(opposite, &b) != QZ_ERROR_no_errors || !a || !b)
    return false;
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.tolerance = kThicknessRangeTolerance;
  options.have_tolerance = QZ_LOGICAL_true;
  QZ_range_r_t range{};
  if (QZ_GEOM_range(a, b, &options, &range) == QZ_ERROR_no_errors && range.result == QZ_range_result_found_c)
    *thickness = range.distance;
  return true;
}

// One face of the walk: entered (paired, its side faces marked, its neighbours listed) and then
// worked through neighbour by neighbour. The faces to continue from the current neighbour are
// walked one after the other, each finished before the next neighbour is taken.
struct WalkFrame {
  int face = 0;
  int opposite = 0;
  bool planar = false;
  TWSMID ownId{};
  std::vector<int> neighbours;
  std::size_t nextNeighbour = 0;
  TAG_LIST visited;
  std::vector<int> continued;
  std::size_t nextContinued = 0;
  TWSMID continuedParent{};
  bool regionIdsKnown = false;
  TWSMID regionId{}, regionOtherId{};
  int status = 0;
};

struct WalkContext {
  int body;
  double *thickness;
  double bendRadius;
  double nf;
};

// Steps on entering a face. True with the frame filled when the walk goes on from the face;
// false with *status when the face ends its own call (0 for a face without an opposite face or a
// closed loop, else the failure).
bool EnterFace(const WalkContext &c, int face, bool top, WalkFrame *frame, int *status) {
  *status = TW_E_FAIL;
  int opposite = 0;
  double distance = 0;
  if (!TWSMFindOppositeFaceByPicking(c.body, face, &opposite, &distance)) return false;
  if (top && !MeasureThickness(face, opposite, c.thickness)) return false;
  if (!opposite) {
    *status = TW_OK;
    return false;
  }
  const bool planar = TWVYIsPlanar(face);
  if (HasLayerAttribute(face)) {
    // Reached along a second way: the walk has come round a closed loop.
    if (!TWSMUnifyIdsAfterClosedWalk(face)) return false;
    *status = TWSMRemoveAllTemporarySMIndexAttributes(c.body) == TW_OK ? TW_OK : TW_E_FAIL;
    return false;
  }
  if (planar) {
    if (TWSMPairLayerFaces(face, opposite) != TW_OK) return false;
  } else {
    TAG_LIST one, other;
    one.add(face);
    other.add(opposite);
    if (!TWSMPlaceSMBendAttrsOnBothLayers(&one, &other, *c.thickness, c.nf)) return false;
  }
  TAG_LIST neighbours;
  if (!TWSMMarkThicknessFacesBetweenLayers(face, opposite) || !TWSMGetUnmarkedNeighbourFaces(face, &neighbours))
    return false;
  const int idStatus = TWSMGetSMID(face, &frame->ownId);
  if (idStatus < 0) {
    *status = idStatus;
    return false;
  }
  frame->face = face;
  frame->opposite = opposite;
  frame->planar = planar;
  frame->neighbours = neighbours.to_vector();
  return true;
}

// Sets up the continuation for the frame's next neighbour; false with *status when the frame's
// call ends with a failure.
bool TakeNeighbour(const WalkContext &c, WalkFrame *f, int neighbour, int *status) {
  *status = TW_E_FAIL;
  f->continued.clear();
  f->nextContinued = 0;
  f->regionIdsKnown = false;
  if (f->visited.find(neighbour) >= 0 || HasLayerAttribute(neighbour)) return true;
  const bool planarNeighbour = TWVYIsPlanar(neighbour);
  if (planarNeighbour && f->planar) {
    TAG_LIST layer1, layer2;
    int isBend = 0;
    if (!TWSMFindSharpBendEdges(c.body, f->face, f->opposite, neighbour, &layer1, &layer2, &isBend)) return false;
    if (!isBend) return true;
    if (!TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(&layer1, &layer2, c.nf, c.bendRadius, *c.thickness)) return false;
    f->continued = {neighbour};
    f->continuedParent = f->ownId;
  } else if (planarNeighbour) {
    f->continued = {neighbour};
    f->continuedParent = f->ownId;
  } else {
    TAG_LIST nearSide, bendFaces, otherLayer, farSide;
    int isBend = 0;
    if (!TWSMFindBendFacesFromFace(f->face, neighbour, &isBend, &nearSide, &bendFaces, &otherLayer, &farSide))
      return false;
    for (int b : bendFaces.to_vector())
      if (b != neighbour) f->visited.add(b);
    if (bendFaces.valid_count() >= 2 && farSide.valid_count() >= 2) return false;
    if (!isBend) return true;
    if (!TWSMPlaceSMBendAttrsOnBothLayers(&bendFaces, &otherLayer, *c.thickness, c.nf)) return false;
    const int idStatus = TWSMGetSMID(bendFaces.to_vector().front(), &f->continuedParent);
    if (idStatus < 0) {
      *status = idStatus;
      return false;
    }
    f->continued = farSide.to_vector();
  }
  return true;
}

// After a continued face's walk: the faces reached across one bend form one region with the
// first one's ids. False with *status when the frame's call ends here.
bool FinishContinued(const WalkContext &c, WalkFrame *f, int continued, int *status) {
  int opposite = 0;
  double distance = 0;
  if (!TWSMFindOppositeFaceByPicking(c.body, continued, &opposite, &distance)) {
    *status = f->status;
    return false;
  }
  if (const int s = TWSMJoinRegionAcrossBend(continued, opposite, &f->regionIdsKnown, &f->regionId, &f->regionOtherId)) {
    *status = s;
    return false;
  }
  return true;
}

int WalkFaces(const WalkContext &c, int start, bool top) {
  std::vector<WalkFrame> stack(1);
  int status = 0;
  if (!EnterFace(c, start, top, &stack.back(), &status)) return status;
  // A child's result, when a child walk just ended and its parent has to take it.
  bool childDone = false;
  int childStatus = 0;
  while (!stack.empty()) {
    WalkFrame &f = stack.back();
    int ended = 0;
    bool ends = false;
    if (childDone) {
      childDone = false;
      if (childStatus < 0) {
        ends = true;
        ended = childStatus;
      } else {
        f.status = childStatus;
        ends = !FinishContinued(c, &f, f.continued[f.nextContinued], &ended);
        ++f.nextContinued;
      }
    } else if (f.nextContinued < f.continued.size()) {
      WalkFrame child;
      int s = 0;
      if (EnterFace(c, f.continued[f.nextContinued], false, &child, &s)) {
        stack.push_back(std::move(child));
      } else {
        childDone = true;
        childStatus = s;
      }
      continue;
    } else if (f.nextNeighbour < f.neighbours.size()) {
      ends = !TakeNeighbour(c, &f, f.neighbours[f.nextNeighbour++], &ended);
    } else {
      TW_BODY_save_to_file(c.body, "loaded");
      ends = true;
      ended = f.status;
    }
    if (ends) {
      stack.pop_back();
      childDone = true;
      childStatus = ended;
    }
  }
  return childStatus;
}

// Each face whose partner id names no face of the body takes the id of the nearest face of the
// other layer; this repair is best effort and never fails the recognition once the ids are read.
int RepairPartners(int body) {
  bool ok = true;
  for (int face : TWAskKernelList(QZ_BODY_ask_faces, body, &ok)) {
    int attribute = 0;
    if (!TWSMGetFABAttributeTag(face, &attribute)) continue;
    TWSMID other{};
    if (TWSMFABAttrGetOtherId(&attribute, &other) != 0) return TW_E_FAIL;
    TAG_LIST named;
    if (TWSMConvertIDtoFace(body, other, &named) && named.valid_count() > 0) continue;
    int twin = 0;
    TWSMID twinId{};
    if (TWSMFindCorrespondingFaceOnOtherLayerByDistance(face, &twin) != TW_OK || !twin ||
        TWSMGetSMID(twin, &twinId) < 0)
      continue;
    // An OtherId that cannot be written leaves the face as it was: the flat still builds.
    TWSMFABAttrSetOtherId(&attribute, &twinId, 1);
  }
  return ok ? TW_OK : TW_E_FAIL;
}

int Recognize(TWSMRecognitionArgs *a, double *thickness, int *flat) {
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP)) TW_BODY_save_to_file(a->body, "inbody");
  int flagged = 0;
  if (!TWSMIsSheetMetalPart(a->body, &flagged)) return TW_E_FAIL;

  int reference = a->entity;
  if (TWIsEntityOfClass(a->entity, QZ_CLASS_edge)) {
    reference = 0;
    if (!TWSMPlaceRefThkFaceFromEdge(flagged, &reference, a->entity)) return TW_E_FAIL;
  } else if (flagged && !TWSMIsSheetMetalFace(reference) && TWSMPlaceRefThkFaceAttribute(reference) != 0) {
    // A reference face that can carry neither role leaves nothing to flatten from.
    return TW_E_FAIL;
  }

  int type = 0;
  if (QZ_BODY_ask_type(a->body, &type) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (type == QZ_BODY_type_sheet_c &&
      !TWSMThickenSheetForRecognition(a->side, *thickness, a->featureType, a->computeVersion, a))
    return TW_E_FAIL;

  bool keptPoint = false;
  QZ_VECTOR_t kept{};
  if (TWIsEntityOfClass(a->entity, QZ_CLASS_face)) {
    double mid[3], normal[3];
    if (TWGetFaceMidPointAndNormal(a->entity, mid, normal) != 0) return TW_E_FAIL;
    const QZ_VECTOR_t v{{mid[0], mid[1], mid[2]}};
    QZ_range_r_t range{};
    if (QZ_TOPOL_range_vector(a->entity, &v, nullptr, &range) == QZ_ERROR_no_errors &&
        range.result == QZ_range_result_found_c) {
      kept = range.end[0].vector;
      keptPoint = true;
    }
  }
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> simplified;
    if (QZ_TOPOL_delete_redundant(a->body) != QZ_ERROR_no_errors ||
        QZ_BODY_simplify_geom(a->body, QZ_LOGICAL_true, &n, simplified.out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
  }
  if (keptPoint && !TWEntityExists(a->entity)) {
    bool ok = true;
    for (int face : TWAskKernelList(QZ_BODY_ask_faces, a->body, &ok)) {
      TWKernelArray<QZ_tag_t> topols;
      QZ_FACE_contains_vectors_o_t options{};
      options.o_t_version = 2;
      if (QZ_FACE_contains_vectors(face, &options, 1, &kept, topols.out()) == QZ_ERROR_no_errors && topols[0]) {
        a->entity = face;
        reference = face;
        break;
      }
    }
    if (!ok) return TW_E_FAIL;
  }

  if (flagged) {
    if (!TWSMDeleteMultipleFABAttrib(a->body) || TWSMGetPartThickness(a->body, thickness) != TW_OK) return TW_E_FAIL;
  } else {
    if (TWSMStripSMBendAndFaceAttributes(a->body) != 0) return TW_E_FAIL;
    const int walked = TWSMRecognizeLayersAndBendsFromFace(a->body, TWSMID{}, reference, thickness, a->bendRadius,
                                                           a->nf, a->reserved);
    if (walked < 0) return walked;
    if (walked != TW_OK) return TW_E_FAIL;
  }
  if (RepairPartners(a->body) != TW_OK) return TW_E_FAIL;

  int body = a->body;
  if (!TWSMBuildFlatBodyOfRecognizedPart(nullptr, &body, a->entity, *thickness, a->featureType, a->computeVersion,
                                         flat)
           .Success())
    return TW_E_FAIL;
  if (!TWSMPlaceSMPartAttribute(*flat, *thickness)) return TW_E_FAIL;
  // Construction surfaces stay with the recognised part when they cannot be moved: the flat's
  // bends then name none, which they tolerate.
  (void)TWSMMoveDRSConstructionSurfacesToBody(a->body, *flat);
  return TW_OK;
}

}  // namespace

int TWSMRecognizeLayersAndBendsFromFace(int body, TWSMID parentId, int face, double *thickness, double bendRadius,
                                        double nf, void * /*reserved: handed down, never read*/) {
  if (!thickness) return TW_E_FAIL;
  const WalkContext c{body, thickness, bendRadius, nf};
  // The parent id only tells the first face of the walk, which measures the thickness, from a
  // continued one.
  return WalkFaces(c, face, parentId.word0 == 0 && parentId.word1 == 0);
}

int TWSMFindSharpBendEdges(int body, int face, int oppositeFace, int neighbour, TAG_LIST *layer1Edges,
                           TAG_LIST *layer2Edges, int *isBend) {
  if (!layer1Edges || !layer2Edges || !isBend) return 0;
  *isBend = 1;
  if (!TWSMGetCommonEdgesOfFaces(face, neighbour, layer1Edges) || layer1Edges->valid_count() == 0) return 0;
  int neighbourOpposite = 0;
  double distance = 0;
  if (!TWSMFindOppositeFaceByPicking(body, neighbour, &neighbourOpposite, &distance)) return 0;
  if (!neighbourOpposite) {
    *isBend = 0;
    return 1;
  }
  if (!TWSMGetCommonEdgesOfFaces(oppositeFace, neighbourOpposite, layer2Edges)) return 0;
  if (layer2Edges->valid_count() == 0) *isBend = 0;
  return 1;
}

int TWSMFindBendFacesFromFace(int face, int curvedNeighbour, int *isBend, TAG_LIST *nearSide, TAG_LIST *bendFaces,
                              TAG_LIST *otherLayerBendFaces, TAG_LIST *farSide) {
  if (!isBend || !nearSide || !bendFaces || !otherLayerBendFaces || !farSide) return 0;
  *isBend = 1;
  const int B = curvedNeighbour;
  TAG_LIST edges;
  int kind = 0;
  if (!TWSMGetOuterLinearEdgesOfFace(B, &edges) || !TWSMGetBendSurfaceKind(B, &kind)) return 0;
  for (int edge : edges.to_vector()) {
    const int X = TWSMGetOtherFaceOfEdge(edge, B);
    if (!X) return 0;
    int tangent = 0;
    if (!TWSMAreFacesTangentAlongEdge(X, B, edge, &tangent)) return 0;
    if (TWVYIsPlanar(X)) {
      if (tangent) {
        int coincide = 0;
        if (!TWSMFaceNormalsCoincide(X, face, &coincide)) return 0;
        (coincide ? nearSide : farSide)->add(X);
      } else if (!TWSMMarkThicknessFace(X)) {
        return 0;
      }
    } else if (tangent) {
      farSide->add(X);
    }
  }
  bendFaces->add(B);
  for (int far : farSide->to_vector()) {
    TAG_LIST around;
    if (!TWSMGetUnmarkedNeighbourFaces(far, &around)) return 0;
    for (int candidate : around.to_vector()) {
      if (candidate == B || TWVYIsPlanar(candidate)) continue;
      TAG_LIST beyond;
      if (!TWSMGetUnmarkedNeighbourFaces(candidate, &beyond)) return 0;
      for (int n : nearSide->to_vector())
        if (beyond.find(n) >= 0) {
          bendFaces->add(candidate);
          break;
        }
    }
  }
  if (nearSide->valid_count() >= 2 && bendFaces->valid_count() >= 2) return 0;
  TAG_LIST common;
  if (TWSMFindCommonEdgesBetweenTagLists(*nearSide, *bendFaces, &common) != 0) return 0;
  for (int edge : common.to_vector()) {
    int opposite = 0;
    if (!TWSMFindOppositeLinearEdgeByPicking(edge, &opposite)) return 0;
    if (!opposite) {
      *isBend = 0;
      return 1;
    }
    bool ok = true;
    int other = 0;
    for (int f : TWAskKernelList(QZ_EDGE_ask_faces, opposite, &ok))
      if (!HasLayerAttribute(f)) other = f;
    if (!ok || !other) return 0;
    otherLayerBendFaces->add(other);
  }
  return 1;
}

int TWSMThickenSheetForRecognition(int side, double thickness, int featureType, int computeVersion,
                                   TWSMRecognitionArgs *args) {
  if (!args) return 0;
  const double front = side == 2 ? thickness : 0.0, back = side == 2 ? 0.0 : thickness;
  const unsigned version = static_cast<unsigned>(computeVersion);
  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &version, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(args->body, front, back, kThickenTolerance, 0, thickenVersion) != 0)
    return 0;
  TW_BODY_save_to_file(args->body, "thicken");
  return 1;
}

int TWSMPlaceRefThkFaceFromEdge(int isSheetMetal, int *face, int edge) {
  if (!face) return 0;
  if (isSheetMetal) {
    int layerFace = 0;
    if (!TWSMGetSMFaceOrBendOfEdge(edge, &layerFace) || !layerFace) return 0;
    const int across = TWSMGetOtherFaceOfEdge(edge, layerFace);
    return across && TWSMPlaceRefThkFaceAttribute(across) == 0 ? 1 : 0;
  }
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok) return 0;
  for (int f : faces) {
    if (TWVYIsPlanar(f)) continue;
    *face = f;
    const int across = TWSMGetOtherFaceOfEdge(edge, f);
    return across && TWVYIsPlanar(across) && TWSMPlaceRefThkFaceAttribute(across) == 0 ? 1 : 0;
  }
  return 1;
}

int TWSMDeleteMultipleFABAttrib(int body) {
  const int def = TWGetSMFABAttributeDef();
  if (!def) return 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return 0;
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return 0;
  for (int face : faces) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attributes;
    if (QZ_ENTITY_ask_attribs(face, def, &n, attributes.out()) != QZ_ERROR_no_errors) return 0;
    for (int i = 0; i + 1 < n; ++i) {
      const QZ_tag_t attribute = attributes[i];
      if (TWEntityExists(attribute) && QZ_ENTITY_delete(1, &attribute) != QZ_ERROR_no_errors) return 0;
    }
  }
  return mark.Commit() == QZ_ERROR_no_errors ? 1 : 0;
}

int TWSMMoveDRSConstructionSurfacesToBody(int oldBody, int newBody) {
  TAG_LIST surfaces;
  if (!TWSMGetDRSConstructionSurfaces(oldBody, &surfaces)) return kDRSMoveFailed;
  std::vector<QZ_tag_t> tags;
  for (int s : surfaces.to_vector()) tags.push_back(s);
  if (tags.empty()) return TW_OK;
  struct Noted {
    int identifier;
    int value;
  };
  std::vector<Noted> noted;
  for (QZ_tag_t s : tags) {
    Noted n{};
    int has = 0;
    if (const int err = QZ_ENTITY_ask_identifier(s, &n.identifier)) return err;
    if (!TWSMGetDRSGeomAttribute(s, &has, &n.value)) return kDRSMoveFailed;
    noted.push_back(n);
  }
  const int count = static_cast<int>(tags.size());
  if (const int err = QZ_PART_remove_geoms(oldBody, count, tags.data())) return err;
  if (const int err = QZ_PART_add_geoms(newBody, count, tags.data())) return err;
  TWSMMovedSurfaceIds moved;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    int identifier = 0, has = 0, value = 0;
    if (const int err = QZ_ENTITY_ask_identifier(tags[i], &identifier)) return err;
    if (!TWSMGetDRSGeomAttribute(tags[i], &has, &value)) return kDRSMoveFailed;
    if (!has)
      if (const int err = TWSMPutDRSGeomAttribute(tags[i], noted[i].value)) return err;
    moved.emplace_back(noted[i].identifier, identifier);
  }
  return TWSMRemapNeutralDRSGeomIds(newBody, &moved) ? TW_OK : kDRSMoveFailed;
}

int TWSMRecognizeSheetMetalBody(TWSMRecognitionArgs *args) {
  if (!args || !args->thickness || !args->flatBody || !args->body) return TW_E_FAIL;
  // The walk and the flat body write attributes as they go; a failure takes them all back.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(args->body);
  if (!mark.Valid()) return TW_E_FAIL;
  TWSMRecognitionArgs work = *args;
  double thickness = *args->thickness;
  int flat = 0;
  const int status = Recognize(&work, &thickness, &flat);
  if (status != TW_OK) return status;  // the mark goes back on leaving
  if (mark.Commit() != QZ_ERROR_no_errors) return TW_E_FAIL;
  args->entity = work.entity;
  *args->thickness = thickness;
  *args->flatBody = flat;
  return TW_OK;
}
