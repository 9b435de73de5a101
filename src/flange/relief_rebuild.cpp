// Tiny gaps and tiny reliefs between coplanar faces beside a bend of a history-free edit.
#include "flange/relief_rebuild.h"

#include <qz/qz.h>

#include <array>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "flange/relief_recognition.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"

namespace {

// The size of a tiny gap or relief: wide enough for an edge, small enough to change nothing.
constexpr double kTinySize = 1e-6;
constexpr int kSubtract = QZ_boolean_subtract_c;
// The tiny cuts go through the boolean without its gap tolerance: at the point tolerance (ten
// times the relief) the kernel either refuses the cut or closes it and merges the very faces it
// is there to keep apart.
constexpr int kExactBoolean = 2;

std::array<QZ_tag_t, 2> Vertices(int edge, bool *ok) {
  std::array<QZ_tag_t, 2> v{};
  *ok = QZ_EDGE_ask_vertices(edge, v.data()) == QZ_ERROR_no_errors;
  return v;
}

// The end of the edge that lies on the face (0 when neither does); false when the kernel cannot
// say.
bool EndOnFace(int edge, int face, int *vertex) {
  bool ok = false;
  const std::array<QZ_tag_t, 2> ends = Vertices(edge, &ok);
  *vertex = 0;
  for (QZ_tag_t v : ends)
    if (ok && v && !*vertex && TWSMEntityHasFace(v, face)) *vertex = v;
  return ok;
}

// The relief tool at the vertex end of the edge, subtracted from the body. 0 or 0x80004005.
int CutTinyRelief(int edge, int vertex, int body, bool ripRelief) {
  int tool = 0;
  if (TWSMMakeReliefTool(edge, vertex, TWSMReliefRectangular, kTinySize, kTinySize, &tool) < 0 || !tool)
    return TW_E_FAIL;
  CTWScratchBody owner(tool);
  if (ripRelief)
    for (int f : TWAskKernelList(QZ_BODY_ask_faces, tool))
      if (TWSMPlaceRipReliefAttribute(&f)) return TW_E_FAIL;
  int toolTag = owner.Get(), target = body;
  bool hasResult = false;
  if (TW_BODY_boolean(&toolTag, &target, kSubtract, nullptr, kExactBoolean, &hasResult)) return TW_E_FAIL;
  owner.Release();  // consumed
  return TW_OK;
}

}  // namespace

int TWSMCreateTinyGapBetweenCoplanarFaces(int edge, int face) {
  int body = 0;
  if (QZ_FACE_ask_body(face, &body) || !body) return TW_E_FAIL;
  CTWCurrentPartition partition;
  if (partition.SwitchTo(body)) return TW_E_FAIL;
  int vertex = 0;
  if (!EndOnFace(edge, face, &vertex)) return TW_E_FAIL;
  if (!vertex) return TW_OK;
  for (int e : TWTopologyOf(vertex, TWEdgeClass)) {
    int other = 0;
    if (!TWSMIsFaceOfEdge(e, face) || !TWSMFindOtherFaceAcrossEdge(face, e, &other) ||
        TWSMHasSMLayerFaceAttribute(other, nullptr))
      continue;
    QZ_tag_t def = 0;
    if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) || !def) {
      TWTraceError(0, 0, TW_E_FAIL, "no-merge definition missing", __FILE__, __LINE__, __func__);
      return TW_OK;
    }
    QZ_tag_t attribute = 0;
    if (QZ_ENTITY_ask_first_attrib(e, def, &attribute) == QZ_ERROR_no_errors && !attribute &&
        QZ_ATTRIB_create_empty(e, def, &attribute))
      return TW_E_FAIL;
    break;
  }
  return CutTinyRelief(edge, vertex, body, true);
}

namespace {

// The tiny relief at the vertex, then the planar face moved back by its depth, level with the
// notch's bottom; the face the notch leaves at the vertex is the side face handed back and marked.
int CutAndOffset(int edge, int vertex, int body, int planarFace, int *sideFace) {
  if (CutTinyRelief(edge, vertex, body, false)) return TW_E_FAIL;
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.offset_step = 22150;
  options.self_int = 22310;
  options.update = 22640;
  options.allow_disjoint = 24120;
  options.tracking_style = 24280;
  options.blend_style = 24320;
  options.report = 24330;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t faces[1] = {planarFace};
  const double offsets[1] = {-kTinySize};
  if (TW_QZ_FACE_offset_2(1, faces, offsets, tw::kLinearTolerance, &options, nullptr, results.Out()) ||
      (results->status != QZ_local_status_ok_c && results->status != QZ_local_status_nocheck_c))
    return TW_E_FAIL;
  bool ok = false;
  const std::array<QZ_tag_t, 2> ends = Vertices(edge, &ok);
  if (!ok) return TW_E_FAIL;
  // The notch's bottom now lies in the face's plane but stays a face of its own: the side face
  // at the vertex is a neighbour of the face or of that bottom.
  std::vector<int> around = TWTopologyOf(planarFace, TWFaceClass, &ok);
  if (!ok) return TW_E_FAIL;
  for (size_t i = 0, n = around.size(); i < n; ++i)
    if (TWVYIsPlanar(around[i]) && TWSMArePlanarFacesCoplanar(around[i], planarFace))
      for (int f : TWTopologyOf(around[i], TWFaceClass))
        if (f != planarFace) around.push_back(f);
  *sideFace = 0;
  for (int n : around) {
    if (TWSMHasSMLayerFaceAttribute(n, nullptr) || TWSMIsSTSMBendReliefEntity(n, 0) ||
        (TWVYIsPlanar(n) && TWSMArePlanarFacesCoplanar(n, planarFace)))
      continue;
    if ((ends[0] && TWSMEntityHasFace(ends[0], n)) || (ends[1] && TWSMEntityHasFace(ends[1], n))) {
      *sideFace = n;
      break;
    }
  }
  return *sideFace ? TWSMPutTemporarySMIndexAttribute(*sideFace, kTWSMTinyGapMarker) : TW_OK;
}

}  // namespace

int TWSMCutTinyReliefAndOffsetFace(int face, int planarFace, int *sideFace) {
  if (!TWVYIsPlanar(planarFace)) return TW_OK;
  int neighbour = 0;
  for (int n : TWTopologyOf(face, TWFaceClass))
    if (!neighbour && TWSMHasSMFaceAttribute(n, nullptr) && TWSMIsFaceOfEntity(n, planarFace)) neighbour = n;
  int edge = 0;
  if (const int s = TWSMFindCommonEdgeOfFaces(neighbour, face, &edge); s) return s;
  int vertex = 0;
  if (!EndOnFace(edge, planarFace, &vertex)) return TW_E_FAIL;
  if (!vertex) return TW_OK;
  int body = 0;
  if (QZ_FACE_ask_body(face, &body) || !body) return TW_E_FAIL;
  // A notch cut and its face left where it was is no relief: any failure gives the part back.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  const int status = CutAndOffset(edge, vertex, body, planarFace, sideFace);
  if (status < 0) {
    (void)mark.RollBack();
    *sideFace = 0;
    return status;
  }
  (void)mark.Commit();  // a mark left behind changes nothing in the part
  return status;
}

int TWSMHasAdjacentReliefFace(int entity) {
  for (int f : TWTopologyOf(entity, TWFaceClass)) {
    if (TWSMHasSMLayerFaceAttribute(f, nullptr)) continue;
    for (int n : TWTopologyOf(f, TWFaceClass))
      if (TWSMIsSTSMBendReliefEntity(n, 0) || SMSMFaceHasRipReliefAttribute(n)) return 1;
  }
  return 0;
}
