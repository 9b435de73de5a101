#include "bendedit/break_corner.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "bendedit/break_corner_tab_bend.h"
#include "bendedit/edge_blend_attributes.h"
#include "featurecore/round_completion.h"
#include "kernelaccess/face_normals.h"
#include "moniker/break_validity.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "diagnostics/services.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Version gates of the break corner.
constexpr unsigned kNewerValidityVersion = 1;
constexpr unsigned kCornerAngleChamferVersion = 9;
constexpr unsigned kTabAndBendVersion = 10;
constexpr unsigned kCompletedRoundVersion = 12;
constexpr unsigned kCliffEdgeVersion = 17;

void SetStatus(int *status, int value) {
  if (status) *status = value;
}

int Failed(const char *what, int code) {
  TWPrintMessage("KrMBreakCornerFunction: %s\n", what);
  return code;
}

int AskValidity(int edge, unsigned version, int *valid) {
  return version >= kNewerValidityVersion ? KrMIsEdgeValidForBreakVersion2(edge, valid)
                                          : KrMIsEdgeValidForBreak(edge, valid);
}

// Sorts the edge: deferred to the treatment in the flat (between a tab and a bend, from version 10
// on), or asked for its validity. 0, or the validity query's negative code.
int Sort(int edge, unsigned version, TAG_LIST *deferred, bool *valid) {
  *valid = false;
  if (version >= kTabAndBendVersion && TWSMBreakCornerEdgeFindTabAndBend(edge, nullptr, nullptr)) {
    deferred->add(edge);
    return 0;
  }
  int answer = 0;
  const int code = AskValidity(edge, version, &answer);
  if (code < 0) return Failed("Failed in KrMIsEdgeValidForBreak.", code);
  *valid = answer != 0;
  return 0;
}

// The chamfer of one edge with the setback its corner angle asks for.
int ChamferByCornerAngle(int edge, double value, TAG_LIST *blended, int *status) {
  int first = 0, second = 0;
  int code = TWSMFindThicknessFaces(edge, &first, &second);
  if (code != 0) return code < 0 ? code : TW_E_FAIL;
  if (!first || !second) return 0;
  double theta = 0, setback = 0;
  if ((code = TWSMBreakCornerAngle(edge, first, second, &theta)) < 0) return code;
  if (!TWSMBreakCornerSetback(value, theta, &setback)) {
    // The corner has no angle to chamfer: it keeps its edge and the host hears of it.
    SetStatus(status, kTWSMBreakCornerWarning);
    return 0;
  }
  TAG_LIST one;
  one.add(edge);
  if ((code = TWSMSetEdgeChamferAttributes(&one, setback, blended)) < 0) {
    SetStatus(status, kTWSMBreakCornerWarning);
    return Failed("Failed while KrMCallKernelApi", code);
  }
  return 0;
}

}  // namespace

bool TWSMBreakCornerSetback(double value, double theta, double *setback) {
  // Corners whose faces are closer than this to parallel or opposed have no chamfer.
  if (theta < tw::kPointTolerance || std::fabs(theta - kPi) < tw::kPointTolerance) return false;
  if (setback) *setback = value / std::tan(theta / 2);
  return true;
}

int TWSMBreakCornerAngle(int edge, int faceA, int faceB, double *theta) {
  double mid[3], a[3], b[3];
  const int code = TWSMGetEdgeMidPoint(edge, mid);
  if (code != 0) return code < 0 ? code : TW_E_FAIL;
  if (!TWGetFaceNormalAtPoint(faceA, mid, a) || !TWGetFaceNormalAtPoint(faceB, mid, b)) return TW_E_FAIL;
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (la == 0 || lb == 0) return TW_E_FAIL;
  const double dot = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  *theta = std::acos(std::fmax(-1.0, std::fmin(1.0, dot)));
  return 0;
}

int KrMBreakCornerFunction(int namingOwner, TAG_LIST *edges, int body, double value, int type, int namingContext,
                           unsigned version, int *status) {
  if (!edges) return TW_E_INVALIDARG;
  TAG_LIST toBlend, blended, deferred;
  bool completionFlag = version >= kCompletedRoundVersion;
  int result = 0;
  const std::vector<int> input = edges->to_vector();
  if (version >= kCornerAngleChamferVersion && type == kTWSMTreatmentChamfer) {
    // Each corner gets the setback its own angle asks for, so the chamfer's legs have the value.
    completionFlag = false;
    for (int edge : input) {
      bool valid = false;
      if ((result = Sort(edge, version, &deferred, &valid)) < 0) return result;
      if (valid && (result = ChamferByCornerAngle(edge, value, &blended, status)) < 0) return result;
    }
  } else {
    for (int edge : input) {
      bool valid = false;
      if ((result = Sort(edge, version, &deferred, &valid)) < 0) return result;
      if (valid) toBlend.add(edge);
    }
    if (type == kTWSMTreatmentChamfer) {
      completionFlag = false;
      result = TWSMSetEdgeChamferAttributes(&toBlend, value, &blended);
    } else if (type == kTWSMTreatmentRound) {
      result = TWSMSetEdgeRoundAttributes(&toBlend, value, &blended);
    }
    if (result < 0) {
      SetStatus(status, kTWSMBreakCornerWarning);
      return Failed("Failed while KrMCallKernelApi", result);
    }
  }
  if (blended.valid_count()) {
    result = KrMCompleteRound(namingOwner, &blended, body, namingContext, version, completionFlag);
    if (result < 0) {
      SetStatus(status, kTWSMBreakCornerWarning);
      return Failed("Chamfer feature ComputeBlend failed", result);
    }
  }
  // The treatment in the flat unbends and rebends a whole bend, so every edge of that bend must
  // be known to the first call; a later one finds its edge gone and has nothing to do.
  TAG_LIST allDeferred = deferred;
  for (int edge : deferred.to_vector()) {
    result = TWSMBreakCornerBetweenTabAndBend(body, edge, &allDeferred, namingOwner, namingContext,
                                              kTWSMBreakCornerFeatureType, version, value, type, status);
    if (result < 0) return Failed("Failed in TWSMBreakCornerBetweenTabAndBend.", result);
  }
  return result;
}

int KrMCompleteRound(int namingOwner, TAG_LIST *blended, int body, int namingContext, unsigned version,
                     bool completionFlag) {
  TAG_LIST cliff;
  if (version >= kCliffEdgeVersion) {
    const int code = TWSMGetBreakCornerCliffEdges(blended, &cliff);
    if (code < 0) return code;
  }
  int namingStatus = 0;
  if (KrMFixBlendsAndNameRoundFaces(namingOwner, blended, body, namingContext, &namingStatus, 0, 0, 0, 0, version,
                                    kTWSMBreakCornerFeatureType, completionFlag ? 1 : 0, 0, 0, 0, &cliff) != 0) {
    TWPrintMessage("KrMCompleteRound: Failed in KrMCompleteRound.\n");
    return TW_E_FAIL;
  }
  return 0;
}

namespace {

int CliffFailed() {
  TWPrintMessage("TWSMGetBreakCornerCliffEdges.\n");
  return TW_E_FAIL;
}

// True when a face at either vertex of the edge is a bend lying unfolded; a negative code when
// the bend cannot tell.
int TouchesUnfoldedBend(int edge, bool *touches) {
  *touches = false;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices)) return CliffFailed();
  for (QZ_tag_t vertex : vertices) {
    TAG_LIST faces;
    if (!vertex || !query_topology(vertex, TWFaceClass, &faces)) continue;
    for (int face : faces.to_vector()) {
      if (!TWSMHasSMBendAttribute(face, nullptr)) continue;
      int unfolded = 0;
      const int code = TWSMIsBendUnfolded(face, &unfolded);
      if (code < 0) return code;
      if (unfolded) {
        *touches = true;
        return 0;
      }
    }
  }
  return 0;
}

}  // namespace

int TWSMGetBreakCornerCliffEdges(TAG_LIST *blended, TAG_LIST *cliff) {
  if (!cliff) return TW_E_INVALIDARG;
  *cliff = TAG_LIST();
  if (!blended) return 0;
  for (int edge : blended->to_vector()) {
    if (TWSMFindSheetMetalFace(edge)) continue;
    int first = 0, second = 0;
    const int code = TWSMFindThicknessFaces(edge, &first, &second);
    if (code != 0) return code < 0 ? code : TW_E_FAIL;
    std::vector<int> around;
    for (int face : {first, second}) {
      if (!face) continue;
      TWKernelArray<QZ_tag_t> faceEdges;
      if (QZ_FACE_ask_edges(face, faceEdges.count_out(), faceEdges.out())) return CliffFailed();
      around.insert(around.end(), faceEdges.get(), faceEdges.get() + faceEdges.count());
    }
    for (int candidate : around) {
      if (TWSMIsThicknessEdge(candidate)) continue;
      bool touches = false;
      const int asked = TouchesUnfoldedBend(candidate, &touches);
      if (asked < 0) return asked;
      if (touches) cliff->add(candidate);
    }
  }
  return 0;
}
