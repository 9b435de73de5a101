#include "flange/new_bend_split.h"

#include <qz/qz.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/working_attributes.h"
#include "sheetmetal/flange_bind_data.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

constexpr char kNoMergeDefinition[] = "RMB/ZIRA_EDGE_NO_MERGE";
// New-bend-relief names of the slab's end walls: kind 1, variant 2, end 110 (against the bend
// line) or 111 (along it), position 114.
constexpr int kReliefKind = 1, kReliefVariant = 2, kStartEnd = 110, kFinishEnd = 111, kReliefPosition = 114;
constexpr double kAgainstTolerance = tw::kParallelTolerance;

QZ_BODY_boolean_o_t SplitOptions(int function, bool allowDisjoint) {
  return TWBooleanOptions(function, true, allowDisjoint, tw::kPointTolerance);
}

bool Normal(int face, double n[3]) { return TWGetFaceNormalAtPoint(face, nullptr, n) != 0; }


bool IsEdge(int entity) {
  QZ_class_t klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge;
}

// The two strips of the part copied into one sheet and merged across their common edge: the one
// face their copies' union would give, without the union. 0 when they do not merge into one.
QZ_tag_t JoinedStrips(int bendFace, int cutFace) {
  const QZ_tag_t faces[2] = {static_cast<QZ_tag_t>(bendFace), static_cast<QZ_tag_t>(cutFace)};
  CTWScratchBody sheet;
  int n = 0;
  if (TW_QZ_FACE_make_sheet_body(2, faces, sheet.Out()) != 0 || QZ_TOPOL_delete_redundant(sheet.Get()) != 0 ||
      QZ_BODY_ask_faces(sheet.Get(), &n, nullptr) != QZ_ERROR_no_errors || n != 1)
    return 0;
  return sheet.Release();
}

}  // namespace

bool TWSMFaceHasNonLinearEdge(int face) {
  if (!face) return false;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, &n, edges.out()) != QZ_ERROR_no_errors) return false;
  for (int i = 0; i < n; ++i)
    if (!TWVYIsLinearEdge(edges[i])) return true;
  return false;
}

void TWSMMarkNoMergeEdgesAtFace(int body, int face) {
  if (!body || !face) return;
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(kNoMergeDefinition, &definition) != QZ_ERROR_no_errors || !definition) return;
  int nEdges = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, &nEdges, edges.out()) != QZ_ERROR_no_errors || nEdges == 0) return;
  QZ_EDGE_make_wire_body_o_t wireOptions{1, QZ_LOGICAL_false, tw::kPointTolerance};
  CTWScratchBody wireBody;  // a probe only
  int nNew = 0;
  TWKernelArray<QZ_tag_t> newEdges;
  if (QZ_EDGE_make_wire_body(nEdges, edges.get(), &wireOptions, wireBody.Out(), &nNew, newEdges.out()) !=
      QZ_ERROR_no_errors)
    return;
  const QZ_tag_t wire = wireBody.Get();
  // This kernel reports a body against a wire as one clash of the whole body, so the body's edges
  // are clashed one by one; an edge counts when it runs along the wire (its middle lies on it).
  int nBodyEdges = 0;
  TWKernelArray<QZ_tag_t> bodyEdges;
  if (QZ_BODY_ask_edges(body, &nBodyEdges, bodyEdges.out()) == QZ_ERROR_no_errors && nBodyEdges > 0) {
    QZ_TOPOL_clash_o_t clashOptions{};
    clashOptions.o_t_version = 2;
    clashOptions.find_all = QZ_LOGICAL_true;
    clashOptions.report_touch = QZ_LOGICAL_true;
    int nClashes = 0;
    TWKernelArray<QZ_clash_t> clashes;
    const QZ_tag_t second[1] = {wire};
    if (TW_QZ_TOPOL_clash(nBodyEdges, bodyEdges.get(), 1, second, &clashOptions, &nClashes, clashes.out()) == 0) {
      std::set<int> handled;
      for (int i = 0; i < nClashes; ++i) {
        const QZ_clash_t &c = clashes[i];
        const int edge = c.topol_1;
        if (handled.count(edge) || !IsEdge(edge) || (c.type != QZ_clash_abut_c && c.type != QZ_clash_cross_c)) continue;
        double mid[3];
        if (TWSMGetEdgeMidPoint(edge, mid) != 0 ||
            TWSMGetDistanceFromPointToTopol(TWPoint3{mid[0], mid[1], mid[2]}, wire) > tw::kPointTolerance)
          continue;
        int nFins = 0;
        TWKernelArray<QZ_tag_t> fins;
        if (QZ_EDGE_ask_fins(edge, &nFins, fins.out()) != QZ_ERROR_no_errors || nFins != 2) continue;
        for (int k = 0; k < 2; ++k) {
          if (!TWSMFaceHasNonLinearEdge(TWSMFindFaceOwningCoedge(fins[k]))) continue;
          TWPutHintMarker(edge, definition);  // an edge left unmarked may merge later
          handled.insert(edge);
          break;
        }
      }
    }
  }
}

int TWSMSplitBodyAtNewBend(const TWSMSplitArgs &a) {
  if (!a.body) return TW_E_INVALIDARG;
  QZ_tag_t start = 0;
  if (QZ_FACE_ask_body(a.sideFace, &start) != QZ_ERROR_no_errors) return TW_E_FAIL;
  double nS[3] = {0, 0, 0};
  if (a.wantSyncData && !Normal(a.sideFace, nS)) nS[0] = nS[1] = nS[2] = 0;
  double nF[3];
  if (!Normal(a.bendFace, nF)) return TW_E_FAIL;
  QZ_tag_t cutBody = 0;
  if (a.cutFace && QZ_FACE_ask_body(a.cutFace, &cutBody) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The sheet and then the slab are deleted on failure; the subtraction consumes the slab.
  CTWScratchBody slab(a.cutFace && cutBody == start ? JoinedStrips(a.bendFace, a.cutFace) : 0);
  const int version = TWGetBooleanVersionForFeature(&a.featureType, &a.computeVersion, 0);
  if (!slab.Get()) {
    if (TW_QZ_FACE_make_sheet_body(1, &a.bendFace, slab.Out()) != 0) return TW_E_FAIL;
    if (a.cutFace) {
      QZ_tag_t cutSheet = cutBody;
      CTWScratchBody cutCopy;  // only a copy is ours to remove
      if (cutBody == start) {
        if (TW_QZ_FACE_make_sheet_body(1, &a.cutFace, cutCopy.Out()) != 0) return TW_E_FAIL;
        cutSheet = cutCopy.Get();
      }
      const QZ_BODY_boolean_o_t unite = SplitOptions(QZ_boolean_unite_c, false);
      int n = 0;
      int *bodies = nullptr;
      const int tools[1] = {static_cast<int>(cutSheet)};
      const int status = TW_QZ_BODY_boolean_by_version(slab.Get(), 1, tools, &unite, version, &n, &bodies);
      TWKernelArray<int> owned(bodies);
      if (status != 0) return TW_E_FAIL;
      cutCopy.Release();  // united into the sheet
    }
  }
  const QZ_tag_t sheet = slab.Get();
  const QZ_VECTOR_t path{{-a.thickness * nF[0], -a.thickness * nF[1], -a.thickness * nF[2]}};
  int nLaterals = 0, localCheck = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (TW_QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, &nLaterals, laterals.out(), bases.out(), &localCheck) != 0)
    return TW_E_FAIL;
  const double base[3] = {a.baseDirection.x, a.baseDirection.y, a.baseDirection.z};
  int farFace = 0;
  for (int i = 0; i < nLaterals; ++i) {
    const int face = laterals[i];
    if (!face || !TWVYIsPlanar(face)) continue;
    double n[3];
    if (!Normal(face, n)) return TW_E_FAIL;
    if (a.wantSyncData && (nS[0] || nS[1] || nS[2]) && std::fabs(TWDotProductXYZ(n, nS) + 1) < kAgainstTolerance) farFace = face;
    const double along = TWDotProductXYZ(n, base);
    if (std::fabs(along) < tw::kLinearTolerance) continue;  // a wall along the bend line
    const bool before = along < 0;
    const int status = KrMRegisterNewBRBindData(face, a.secondNamingTag, a.partBody, kReliefKind, kReliefVariant,
                                                before ? kStartEnd : kFinishEnd, kReliefPosition, a.firstNamingTag,
                                                before ? a.segmentId1 : a.segmentId2, 0);
    if (status < 0) return status;
  }
  if (a.wantSyncData && *a.body && farFace) TWSMMarkNoMergeEdgesAtFace(*a.body, farFace);
  const QZ_BODY_boolean_o_t subtract = SplitOptions(QZ_boolean_subtract_c, true);
  int n = 0;
  int *bodies = nullptr;
  const int tools[1] = {static_cast<int>(sheet)};
  const int status = TW_QZ_BODY_boolean_by_version(*a.body, 1, tools, &subtract, version, &n, &bodies);
  TWKernelArray<int> results(bodies);
  if (status != 0) return TW_E_FAIL;
  slab.Release();  // consumed by the subtraction
  if (n == 0) {
    // Nothing left of the part is no split: the caller must not go on with a dead tag.
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(*a.body, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_body) return TW_E_FAIL;
  } else if (n == 1) {
    *a.body = results[0];
  } else if (n == 2) {
    const int doomed = results[0] == static_cast<int>(start) ? 0 : 1;
    const CTWScratchBody cutOff(results[doomed]);  // not wanted either way
    *a.body = results[1 - doomed];
    TW_BODY_save_to_file(*a.body, "splitbody");
  } else if (n > 2) {
    return TW_E_FAIL;
  }
  return TW_OK;
}
