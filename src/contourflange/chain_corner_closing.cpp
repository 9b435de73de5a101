#include "contourflange/chain_corner_closing.h"

#include <cmath>

#include "base/common.h"
#include "closecorner/services.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/sync_mode.h"
#include "taglist/tag_list.h"

namespace {

constexpr int kMitredCorners = 177, kReliefCorners = 178;
constexpr double kOlderGap = 2e-5;           // versions before 6 leave the corner this open
constexpr double kSmallestReliefSize = 1e-6;  // a relief below it is no relief: the corner is mitred
constexpr int kOuterBendProps = 4;

// The bend attribute's props of the edge's layer face, or -1 when that face is no bend.
int LayerBendProps(int edge) {
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  int attribute = 0, props = 0;
  if (!layer || !TWSMHasSMBendAttribute(layer, &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0) return -1;
  return props;
}

// Linear corner edges stay; when some curved one lies on a bend, only the curved ones on an outer
// bend join them.
TAG_LIST FilterCurvedCornerEdges(const TAG_LIST &edges) {
  bool curvedOnBend = false;
  for (int e : edges.to_vector())
    if (e && !TWVYIsLinearEdge(e) && LayerBendProps(e) >= 0) curvedOnBend = true;
  if (!curvedOnBend) return edges;
  TAG_LIST kept;
  for (int e : edges.to_vector()) {
    if (!e) continue;
    const int props = TWVYIsLinearEdge(e) ? 0 : LayerBendProps(e);
    if (TWVYIsLinearEdge(e) || (props > 0 && (props & kOuterBendProps))) kept.add(e);
  }
  return kept;
}

}  // namespace

int TWSMChainCornerTreatment(int dataModelCode, double cornerSize) {
  if (dataModelCode == kMitredCorners) return TWSMCornerClosedBends;
  if (dataModelCode == kReliefCorners)
    return cornerSize < kSmallestReliefSize ? TWSMCornerClosedBends : TWSMCornerCircularRelief;
  return TWSMCornerTrimmedBends;
}

int TWSMCloseChainCorners(int namingContext, int *body, double thickness, int dataModelCode, const double *cornerSize,
                          int recomputeContext, int featureType, unsigned computeVersion) {
  if (!body || !*body || !cornerSize || !std::isfinite(*cornerSize)) return TW_E_INVALIDARG;
  TAG_LIST faces, corners;
  if (KrMSMFindAttributeWithThisId(*body, kTWSMFillLayerMarker2, &faces) != TW_OK) return TW_E_FAIL;
  // Flanges that already meet (mitred joints) leave no corner edge between them.
  if (faces.valid_count() < 2 || TWSMFindCornerEdgesBetweenFaces(&faces, &corners) != 0) return TW_OK;
  if (computeVersion >= 8) corners = FilterCurvedCornerEdges(corners);
  if (corners.valid_count() == 0) return TW_OK;
  int status = 0;
  TWSMCloseCornerParams params;
  params.ClosureCode = TWSMCornerGap;
  params.Thickness = thickness;
  params.TreatmentCode = TWSMChainCornerTreatment(dataModelCode, *cornerSize);
  params.Diameter = cornerSize;
  params.Gap = computeVersion < 6 ? kOlderGap : 0.0;
  params.SpareInt1 = recomputeContext;
  params.Status = &status;
  params.SpareInt2 = featureType;
  params.Version = computeVersion;
  params.SyncMode = TWSMIsSyncMode();
  return TWSMCloseCorners(namingContext, *body, &corners, params) < 0 ? TW_E_FAIL : TW_OK;
}
