#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "diagnostics/debug_body_save.h"
#include "flatpattern/recognition_layers.h"
#include "formed/sheet_conversion.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/recognition_checks.h"
#include "sheetmetal/recognition_pairing.h"
#include "sheetmetal/sync_mode.h"

namespace {

bool HasFace(int e) { return TWSMHasSMFaceAttribute(e, nullptr) != 0; }
bool HasBend(int e) { return TWSMHasSMBendAttribute(e, nullptr) != 0; }

// One face of the walk: entered (paired, its side faces marked, its layer neighbours listed), then
// worked through neighbour by neighbour; the faces to go on to from the current neighbour are
// walked one after the other, each finished before the next neighbour is taken.
struct Frame {
  int face = 0;
  int opposite = 0;
  bool planar = false;
  TWSMID ownId{};
  std::vector<int> neighbours;
  std::size_t next = 0;
  TAG_LIST treatedBends;
  std::vector<int> far;
  std::size_t nextFar = 0;
  bool regionKnown = false;
  TWSMID regionId{}, regionOtherId{};
  int status = 0;
  int childRecognised = 1;
  int *recognisedHere = nullptr;
  bool walkEnded = false;
};

enum class Entered { Walk, Done };

// Steps on entering a face; Done with *status when the face ends its own call.
Entered Enter(const KrMRecognitionArgs &a, int face, bool first, Frame *f, int *status) {
  *status = TW_OK;
  if (TWSMHasSMDeformFaceAttribute(face, nullptr)) return Entered::Done;
  int opposite = 0;
  double distance = 0;
  const bool planar = TWVYIsPlanar(face);
  if (!TWSMPickOtherLayerFaceNew(a.body, face, &opposite, &distance) || !opposite) {
    if (planar && a.warningCode && *a.warningCode == 0) *a.warningCode = kKrMWarnPlanarWithoutPartner;
    if (!planar && TWSMFaceIsCylinder(face) && a.warningCode) *a.warningCode = kKrMWarnCylinderWithoutPartner;
    *status = TW_E_INVALIDARG;
    return Entered::Done;
  }
  if (first) *a.thickness = distance;
  const double t = *a.thickness;
  const bool known = planar ? HasFace(face) : HasBend(face);
  if (known) {
    if (!TWSMIsSyncMode()) return Entered::Done;
    if (f->recognisedHere) *f->recognisedHere = 0;
  } else if (planar) {
    if (TWSMPairLayerFacesAroundPair(face, opposite) < 0) {
      *status = TW_E_FAIL;
      return Entered::Done;
    }
  } else {
    TAG_LIST one, other;
    one.add(face);
    other.add(opposite);
    if (!TWSMPlaceSMBendAttrsOnBothLayers(&one, &other, t, a.neutralFactor)) {
      *status = TW_E_FAIL;
      return Entered::Done;
    }
  }
  TAG_LIST layer;
  if (!TWSMMarkThinCommonNeighbours(a.body, t, face, opposite) ||
      !TWSMCollectLayerFacesAroundFace(face, opposite, t, &layer)) {
    *status = TW_E_FAIL;
    return Entered::Done;
  }
  const int idStatus = TWSMGetSMID(face, &f->ownId);
  if (idStatus < 0) {
    *status = idStatus;
    return Entered::Done;
  }
  f->face = face;
  f->opposite = opposite;
  f->planar = planar;
  f->neighbours = layer.to_vector();
  return Entered::Walk;
}

// The sharp bend between two flat faces of the walk, as the attributed-neighbour check and the
// plain case both take it. False with *status when the frame's call ends.
bool TakeSharpBend(const KrMRecognitionArgs &a, Frame *f, int n, int *status) {
  TAG_LIST edges1, edges2;
  int ok = 1, repaired = 0;
  if (TWSMRepairLayerPairAtBend(a.body, f->face, f->opposite, n, &edges1, &edges2, &ok, &repaired) < 0) {
    *status = TW_E_FAIL;
    return false;
  }
  if (repaired) {
    if (a.warningCode) *a.warningCode = kKrMWarnBendConflict;
    if (a.stoppedAtConflict) *a.stoppedAtConflict = 1;
    TW_BODY_save_to_file(a.body, "loaded");
    *status = f->status;
    return false;
  }
  if (!ok) return true;
  if (!TWSMPairBendFaceLists(&edges1, &edges2, a.neutralFactor, a.bendRadius, *a.thickness)) {
    *status = TW_E_FAIL;
    return false;
  }
  f->far = {n};
  f->regionId = f->ownId;
  return true;
}

// Sets up what to walk next from the neighbour; false with *status when the frame's call ends.
bool TakeNeighbour(const KrMRecognitionArgs &a, Frame *f, int n, int *status) {
  f->far.clear();
  f->nextFar = 0;
  f->regionKnown = false;
  if (f->treatedBends.find(n) >= 0) return true;
  const bool planarN = TWVYIsPlanar(n);
  if (HasFace(n) || HasBend(n)) {
    int e = 0;
    if (!f->planar || !planarN || TWSMFindCommonEdgeOfFaces(f->face, n, &e) != TW_OK || !e || HasBend(e)) return true;
    if (TWSMIsEdgeAtBendEdge(a.body, e)) return TakeSharpBend(a, f, n, status);
    if (a.warningCode) *a.warningCode = kKrMWarnBendConflict;
    return true;
  }
  if (planarN && !f->planar) {
    TAG_LIST common;
    if (TWSMFindCommonEdgesBetweenEntities(f->face, n, &common) < 0) {
      *status = TW_E_FAIL;
      return false;
    }
    for (int c : common.to_vector()) {
      int opposite = 0;
      // A straight edge whose line cannot be repaired keeps its geometry; the walk goes on.
      if (TWSMFindOppositeLinearEdgeByPicking(c, &opposite) && opposite)
        (void)(TWSMRepairLinearEdgeGeometry(c) && TWSMRepairLinearEdgeGeometry(opposite));
    }
    f->far = {n};
    f->regionId = f->ownId;
    return true;
  }
  if (planarN) {
    int coincide = 0;
    if (!TWSMFaceNormalsCoincide(f->face, n, &coincide)) {
      *status = TW_E_FAIL;
      return false;
    }
    if (coincide) return true;
    return TakeSharpBend(a, f, n, status);
  }
  TAG_LIST nearSide, bends1, bends2, farSide;
  int ok = 1;
  if (!TWSMCollectBendRegionSides(f->face, n, &ok, &nearSide, &bends1, &bends2, &farSide, a.oldRecognition)) {
    *status = TW_E_FAIL;
    return false;
  }
  for (int b : bends1.to_vector())
    if (b != n) f->treatedBends.add(b);
  if (bends1.valid_count() > 1 && farSide.valid_count() > 1) {
    *status = TW_E_FAIL;
    return false;
  }
  if (!ok || !TWSMPlaceSMBendAttrsOnBothLayers(&bends1, &bends2, *a.thickness, a.neutralFactor)) return true;
  const int idStatus = TWSMGetSMID(bends1.to_vector().front(), &f->regionId);
  if (idStatus < 0) {
    *status = idStatus;
    return false;
  }
  f->far = farSide.to_vector();
  return true;
}

// After a far-side face's walk: the faces reached across one bend take the first one's ids. False
// with *status when the frame's call ends.
bool FinishFar(const KrMRecognitionArgs &a, Frame *f, int w, int *status) {
  int opposite = 0;
  double t = 0;
  if (!TWSMPickOtherLayerFaceNew(a.body, w, &opposite, &t) || !opposite) {
    f->walkEnded = true;
    return true;
  }
  if (const int s = TWSMJoinRegionAcrossBend(w, opposite, &f->regionKnown, &f->regionId, &f->regionOtherId)) {
    *status = s;
    return false;
  }
  return true;
}

}  // namespace

int KrMRecognizeSheetLayers(const KrMRecognitionArgs &args, int parentIdWord0, int parentIdWord1, int face,
                            int *recognisedHere) {
  if (!args.thickness) return TW_E_FAIL;
  // The walk runs from an explicit stack: a part of many faces walked face by face would nest as
  // deep as its longest chain of flanges.
  std::vector<Frame> stack(1);
  stack.back().recognisedHere = recognisedHere;
  int status = 0;
  if (Enter(args, face, parentIdWord0 == 0 && parentIdWord1 == 0, &stack.back(), &status) == Entered::Done)
    return status;
  bool childDone = false;
  int childStatus = 0;
  while (!stack.empty()) {
    Frame &f = stack.back();
    int ended = 0;
    bool ends = false;
    if (childDone) {
      childDone = false;
      const int w = f.far[f.nextFar++];
      if (childStatus < 0 || !f.childRecognised) {
        f.status = 0;
      } else {
        f.status = childStatus;
        ends = !FinishFar(args, &f, w, &ended);
      }
    } else if (!f.walkEnded && f.nextFar < f.far.size()) {
      Frame child;
      f.childRecognised = 1;
      child.recognisedHere = &f.childRecognised;
      int s = 0;
      if (Enter(args, f.far[f.nextFar], false, &child, &s) == Entered::Walk) {
        stack.push_back(std::move(child));
      } else {
        childDone = true;
        childStatus = s;
      }
      continue;
    } else if (!f.walkEnded && f.next < f.neighbours.size()) {
      ends = !TakeNeighbour(args, &f, f.neighbours[f.next++], &ended);
    } else {
      TW_BODY_save_to_file(args.body, "loaded");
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
