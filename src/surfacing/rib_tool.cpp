/*
 * Turns a profile and a direction into the bodies a rib or web is made from: one solid tool, or
 * two caps and a side sheet when an open rib has no depth. KrMBuildRibOrWebTool copies the
 * profile, marks the copy's edges, finds the extent, centres and extends the copy, then picks one
 * of three builders. A map from copied edges to the given ones goes along, because side faces are
 * named after the given edges. Keep, mark and delete attributes put on the faces decide later
 * which material stays. Bodies are held as scratch until their builder succeeds.
 */
#include "surfacing/rib_tool.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/crown_arc.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/thin_feature_defs.h"
#include "os/os.h"
#include "sheetmetal/edge_face_geometry.h"
#include "surfacing/rib_driver.h"
#include "surfacing/rib_profile_extension.h"
#include "surfacing/rib_state.h"

// An edge copied straight from the given profile is in the map. Another edge is traced through the
// first integer of its first linking attribute, taken as the tag of a mapped edge. The result is 0
// when neither way leads to a given edge, and NameSide then fails.
int KrMRibToolNaming::BaseOf(int edge) const {
  if (auto it = profileEdge.find(edge); it != profileEdge.end()) return it->second;
  TWKernelArray<QZ_tag_t> links;
  int n = 0;
  if (QZ_ENTITY_ask_attribs(edge, KrMGetPTDAttributeDef(), &n, links.out()) || n < 1) return 0;
  TWKernelArray<int> values;
  int count = 0;
  if (QZ_ATTRIB_ask_ints(links[0], 0, &count, values.out()) || count < 1) return 0;
  auto it = profileEdge.find(values[0]);
  return it == profileEdge.end() ? 0 : it->second;
}

bool KrMRibToolNaming::NameSide(int face, int edge) const {
  const int base = BaseOf(edge);
  return base && KrMSetLateralFaceAttributes(owner, 1, &face, &base, id) == 0;
}

// The caps carry the request's id so that the faces of the feature can be found by it.
bool KrMRibToolNaming::NameCap(int face, bool top) const {
  return KrMReplaceMonikerName(face, top ? KrMMonikerTopCap : KrMMonikerBottomCap, 0, id) == 0;
}

namespace {

// The bind data of a web's end face: version 1, the end flag of the profile edge, four zero bytes.
constexpr const char *kWebEndFaceBindFunction = "KrMWebNetworkEndFaceBindFunction";
constexpr int kWebEndFaceRecordLength = 6;
// Each side of the cap sheets' box grows by this share of the box's size along its axis.
constexpr double kCapBoxGrowth = 0.025;
// The cap square reaches this multiple of the distance to the box's farthest corner.
constexpr double kCapReach = 1.1;

void Say(const char *message) { TWOsDebuggerOutput(message); }

// A definition of 0 counts as not present here but as a failure in PutAttribute, so a missing
// definition stops the build at the first attribute to be put.
bool HasAttribute(int entity, int def) {
  int n = 0;
  TWKernelArray<QZ_tag_t> found;
  return def && QZ_ENTITY_ask_attribs(entity, def, &n, found.out()) == QZ_ERROR_no_errors && n > 0;
}

bool PutAttribute(int entity, int def) {
  QZ_tag_t a = 0;
  return def && QZ_ATTRIB_create_empty(entity, def, &a) == QZ_ERROR_no_errors;
}

std::vector<int> EdgesOf(int body) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, body, &edges) != QZ_ERROR_no_errors) edges.clear();
  return edges;
}

std::vector<int> FacesOf(int body) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &faces) != QZ_ERROR_no_errors) faces.clear();
  return faces;
}

bool Translate(int body, const TWVector3 &by) {
  const QZ_VECTOR_t v = TWToKernel(by);
  CTWScratchEntity transform;
  return QZ_TRANSF_create_translation(&v, transform.Out()) == QZ_ERROR_no_errors &&
         QZ_BODY_transform(body, transform.Get(), tw::kPointTolerance) == QZ_ERROR_no_errors;
}

void AddTo(TAG_LIST *list, int face) {
  if (list) list->add(face);
}

// Every edge of the working profile carries a mark: faces swept from them are kept.
int KrMMarkProfileEdges(int profile) {
  const int mark = TW_get_mark_attribute_definition();
  for (int e : EdgesOf(profile))
    if (!PutAttribute(e, mark)) return false;
  return true;
}

// The two ends of the body's first edge; for an edge without vertices, the middles of its box's
// far and near sides along x (a reach origin, not a point of the curve).
bool FirstEdgePoints(int profile, TWPoint3 *p, TWPoint3 *q) {
  const std::vector<int> edges = EdgesOf(profile);
  if (edges.empty()) return false;
  if (TWSMGetEdgeVertexPoints(edges.front(), p, q)) return true;
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(edges.front(), &box)) return false;
  *p = TWPoint3{box.coord[3], 0.5 * (box.coord[1] + box.coord[4]), 0.5 * (box.coord[2] + box.coord[5])};
  *q = TWPoint3{box.coord[0], p->y, p->z};
  return true;
}

// A wire copy of the working profile swept along the extent: its lateral faces and the profile
// edges they come from.
struct SweptSheet {
  // Starts as the wire copy, becomes the sheet by the sweep and the solid tool by the thickening,
  // all under one tag. The lists below run in step: faces[i] was swept from bases[i], which was
  // copied from working[i].
  CTWScratchBody body;
  std::vector<int> faces, bases;
  std::vector<int> working;  // the edge of the working profile each base edge was copied from
};
int KrMSweepProfileToSheet(int profile, const TWVector3 &extent, SweptSheet *out) {
  if (QZ_ENTITY_copy(profile, out->body.Out()) != QZ_ERROR_no_errors) return false;
  // A copy lists its edges in the order of the body it was copied from.
  const std::vector<int> from = EdgesOf(profile), copied = EdgesOf(out->body.Get());
  if (from.size() != copied.size()) return false;
  // The pairing is made before the wire conversion and the sweep, while the two lists still match;
  // the sweep adds edges. Marks and names are later looked up on the working edge by way of this
  // map.
  std::map<int, int> toWorking;
  for (size_t i = 0; i < from.size(); ++i) toWorking[copied[i]] = from[i];
  (void)TWConvertSheetToWireBody(out->body.Get());  // says nothing of a face that stayed
  // Swept, a copy that kept a face would make a solid of the sheet.
  int type = 0;
  if (QZ_BODY_ask_type(out->body.Get(), &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_wire_c) return false;
  // The laterals face one way only when every edge runs on from the one before it.
  if (copied.size() > 1 && QZ_EDGE_propagate_orientation(copied.front()) != QZ_ERROR_no_errors) return false;
  TW_BODY_save_to_file(out->body.Get(), "wire_pre_sweep");
  const QZ_VECTOR_t path = TWToKernel(extent);
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (QZ_BODY_sweep(out->body.Get(), &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check) !=
          QZ_ERROR_no_errors ||
      check == QZ_local_check_failed_c || n < 1)
    return false;
  TW_BODY_save_to_file(out->body.Get(), "wire_post_sweep");
  for (int i = 0; i < n; ++i) {
    out->faces.push_back(laterals[i]);
    out->bases.push_back(bases[i]);
    auto it = toWorking.find(bases[i]);
    if (it == toWorking.end()) return false;
    out->working.push_back(it->second);
  }
  return true;
}

// The swept sheet turned over by the rib's rule, so that its front faces the material.
int KrMReverseRibSheet(int sheet, int materialSide, int thicknessSide) {
  // Has to run before any thickening, since the offsets are measured from the sheet's front and
  // back: a sheet facing the other way would grow on the other side of the profile.
  if (KrMRibSheetIsReversed(materialSide, thicknessSide) &&
      QZ_BODY_reverse_orientation(sheet) != QZ_ERROR_no_errors) {
    Say("Could not reverse body");
    return false;
  }
  return true;
}

// The lateral faces of a sheet are named after their profile edges: kept when the edge is an
// edge of the profile as given (it carries a mark), marked when it continues one.
int KrMNameRibSideFaces(const KrMRibToolNaming &naming, const SweptSheet &sheet, TAG_LIST *sideFaces) {
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  for (size_t i = 0; i < sheet.faces.size(); ++i) {
    const int face = sheet.faces[i], edge = sheet.working[i];
    if (!naming.NameSide(face, edge)) {
      Say("Failed to craeate attribute on face");
      return false;
    }
    // The mark changes meaning between edge and face. On a working edge it says the edge was
    // given, and the face gets keep; an edge without it was added by the extension, and its face
    // gets mark, which lets the completion drop it.
    const bool kept = HasAttribute(edge, mark);
    if (!PutAttribute(face, kept ? keep : mark)) {
      Say(kept ? "Could not create KEEP attribute on face" : "Could not create MARK attribute on face");
      return false;
    }
    AddTo(sideFaces, face);
  }
  return true;
}

// ---- rib to next from an open profile: three sheets ------------------------------------------

int KrMOrientRibTopCap(const KrMRibRequest &r, int cap) {
  const std::vector<int> faces = FacesOf(cap);
  if (faces.size() != 1) {
    Say("Failed to get face of top cap");
    return false;
  }
  QZ_tag_t surf = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(faces[0], &surf, &sense) != QZ_ERROR_no_errors || !surf) {
    Say("Failed to get surface of face");
    return false;
  }
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_plane) {
    Say("Failed to get class surface");
    return false;
  }
  QZ_PLANE_sf_t sf{};
  if (QZ_PLANE_ask(surf, &sf) != QZ_ERROR_no_errors) {
    Say("Failed to get plane definition");
    return false;
  }
  const bool against = TWDot(TWVectorFrom(sf.basis_set.axis), r.direction) < 0.0;
  const bool reversedFace = sense == QZ_LOGICAL_false;
  const bool side = r.kind == KrMWebKind ? r.materialSide == 0 : r.thicknessSide == 1;
  // An even sum of the first two means the face looks along the direction. With the side added, an
  // odd sum means the cap looks away from the extent, because the same side test turns the extent
  // round in KrMGetRibExtentVector. Example: axis along the direction, sense true and a rib of
  // thickness side 2 give 0, so the cap is reversed to look against the direction while the extent
  // runs along it.
  const int count = (against ? 1 : 0) + (reversedFace ? 1 : 0) + (side ? 1 : 0);
  if (count % 2 == 1) return true;
  if (QZ_BODY_reverse_orientation(cap) != QZ_ERROR_no_errors) {
    Say("Could not reverse top cap");
    return false;
  }
  return true;
}

int KrMMakeBottomCap(int top, const TWVector3 &extent, int *bottom) {
  CTWScratchBody copy;
  if (QZ_ENTITY_copy(top, copy.Out()) != QZ_ERROR_no_errors) {
    Say("Could not copy body");
    return false;
  }
  if (!Translate(copy.Get(), extent)) {
    Say("Could not transform body");
    return false;
  }
  // The top cap looks away from the extent, so its moved copy is reversed to look along it; the
  // two then face outward from the space between them.
  if (QZ_BODY_reverse_orientation(copy.Get()) != QZ_ERROR_no_errors) {
    Say("Could not reverse bottom cap");
    return false;
  }
  *bottom = copy.Release();
  return true;
}

bool BoxOf(int entity, double box[6]) {
  QZ_BOX_t b{};
  if (QZ_TOPOL_find_box(entity, &b) != QZ_ERROR_no_errors) return false;
  for (int k = 0; k < 6; ++k) box[k] = b.coord[k];
  return true;
}

int KrMBuildRibSheets(const KrMRibRequest &r, const KrMRibToolNaming &naming, int profile, const TWVector3 &extent,
                      int *top, int *bottom, int *side) {
  if (!KrMBuildRibCapSheets(r, profile, extent, top, bottom)) {
    Say("Failed to get top and bottom sheets of web");
    return false;
  }
  const int mark = TW_get_mark_attribute_definition();
  for (const int cap : {*top, *bottom}) {
    const bool isTop = cap == *top;
    for (int f : FacesOf(cap)) {
      // Cap faces get mark and not keep: the completion encloses material behind kept faces, and
      // treats the caps as faces that may go.
      if (!naming.NameCap(f, isTop) || !PutAttribute(f, mark)) {
        Say("Failed to attach top attribute to top cap faces");
        return false;
      }
      AddTo(isTop ? r.topCapFaces : r.bottomCapFaces, f);
    }
  }
  SweptSheet sheet;
  if (!KrMSweepProfileToSheet(profile, extent, &sheet) ||
      !KrMReverseRibSheet(sheet.body.Get(), r.materialSide, r.thicknessSide))
    return false;
  TW_BODY_save_to_file(sheet.body.Get(), "side_sheet");
  if (!KrMNameRibSideFaces(naming, sheet, r.sideFaces)) return false;
  *side = sheet.body.Release();
  return true;
}

// ---- finite rib or web: the profile swept and thickened ---------------------------------------

int KrMNameThickenedRibFaces(const KrMRibRequest &r, const KrMRibToolNaming &naming, const SweptSheet &sheet, int tool,
                             int count, const int *sources, const int *products) {
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition(),
            del = TW_get_delete_attribute_definition();
  const bool web = r.kind == KrMWebKind;
  // The far edges: the edges of each lateral face that neither are its profile edge nor touch it.
  std::vector<int> farEdges;
  // A lateral swept from a straight profile edge has four edges. Two of them start at the profile
  // edge's end vertices and so touch it; the opposite one is the far edge.
  for (size_t i = 0; i < sheet.faces.size(); ++i) {
    const std::vector<int> baseVertices = TWTopologyOf(sheet.bases[i], TWVertexClass);
    for (int e : TWTopologyOf(sheet.faces[i], TWEdgeClass)) {
      if (e == sheet.bases[i]) continue;
      bool touches = false;
      for (int v : TWTopologyOf(e, TWVertexClass))
        touches = touches || std::find(baseVertices.begin(), baseVertices.end(), v) != baseVertices.end();
      if (!touches) farEdges.push_back(e);
    }
  }
  const std::vector<int> faces = FacesOf(tool);
  for (int i = 0; i < count; ++i) {
    const int source = sources[i], made = products[i];
    if (std::find(faces.begin(), faces.end(), made) == faces.end()) continue;
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(source, &klass) != QZ_ERROR_no_errors) return false;
    if (klass == QZ_CLASS_face) {
      // A lateral that stayed in place is its own source and keeps its name. An offset face first
      // loses whatever name it carries, then takes one that relates it to its source; this is why
      // the laterals are named before the thickening.
      if (source != made && KrMHasMoniker(source) &&
          (KrMRemoveMoniker(made, 0) < 0 || KrMRelateFaceMonikers(naming.owner, made, source, naming.id, 0, naming.target) < 0))
        return false;
      continue;
    }
    if (klass != QZ_CLASS_edge) return false;
    const auto base = std::find(sheet.bases.begin(), sheet.bases.end(), source);
    const bool fromProfile = base != sheet.bases.end();
    const bool fromFar = std::find(farEdges.begin(), farEdges.end(), source) != farEdges.end();
    if (fromProfile) {
      if (!naming.NameCap(made, true)) {
        Say("Failed to attach top cap attribute to top cap face");
        return false;
      }
      AddTo(r.topCapFaces, made);
      // For a web, the face grown from a given profile edge takes keep; for a rib the lateral
      // itself does, further down. An edge added by the extension has no mark, so its face gets
      // nothing here.
      if (web && HasAttribute(sheet.working[static_cast<size_t>(base - sheet.bases.begin())], mark) &&
          !PutAttribute(made, keep)) return false;
    } else if (fromFar) {
      // A web without a depth was swept by a reach measured on the target's box, so its far face
      // is only a provisional end and is tagged for deletion instead of being named. A rib that
      // gets here has a depth.
      if (!web || r.depth) {
        if (!naming.NameCap(made, false)) {
          Say("Failed to attach bottom cap attribute to bottom cap face");
          return false;
        }
        AddTo(r.bottomCapFaces, made);
      } else if (!PutAttribute(made, del)) {
        return false;
      }
    } else {
      // An end line of an open profile.
      if (r.extend) {
        if (!PutAttribute(made, del)) return false;
      } else if (r.endFaceNaming) {
        int n = 0, flag = 0;
        if (KrMMNKRGetProfileEdgeEndFlag(source, &n, &flag) < 0 || n != 1) {
          Say("QZ_EDGE_ask_faces failed");
          return false;
        }
        if (flag != 0 && flag != 1) {
          Say("Invalid end flag value");
          return false;
        }
        const unsigned char record[kWebEndFaceRecordLength] = {1, static_cast<unsigned char>(flag), 0, 0, 0, 0};
        const unsigned char identifier[16] = {};
        if (KrMMNKRCreateUnknownEntityAttribute(naming.owner, made, kWebEndFaceBindFunction, identifier, naming.id,
                                                kWebEndFaceRecordLength, record, 0, naming.target) < 0) {
          Say("Failed to create end face attribute on face");
          return false;
        }
      } else {
        if (KrMMNKRNameSideFaceFromEdge(naming.owner, made, source, naming.id) < 0) {
          Say("Failed to create side face attribute on face");
          return false;
        }
        AddTo(r.sideFaces, made);
      }
    }
  }
  if (!web)
    for (size_t i = 0; i < sheet.faces.size(); ++i) {
      const int f = sheet.faces[i];
      if (std::find(faces.begin(), faces.end(), f) == faces.end()) continue;
      // The test for keep prevents a second attribute on one face: KrMDeleteRibWorkingAttributes
      // fails on an owner that loses more than one of a definition.
      if (HasAttribute(sheet.working[i], mark) && !HasAttribute(f, keep) && !PutAttribute(f, keep)) return false;
    }
  // Comes last, because the loop above still passes source edges to the naming calls.
  for (int e : EdgesOf(tool))
    if (KrMRemoveMoniker(e, 0) < 0) {
      Say("Failed to delete moniker attributes on edges");
      return false;
    }
  return true;
}

// The swept sheet thickened by the offsets at the feature's thicken version, then its faces named.
int KrMThickenRibSheet(const KrMRibRequest &r, const KrMRibToolNaming &naming, const SweptSheet &sheet, double front,
                       double back) {
  const int featureType = r.featureType;
  const unsigned version = static_cast<unsigned>(r.computeVersion);
  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &version, 0);
  int count = 0;
  TWKernelArray<int> sources, products;
  // Thickens in place: the sheet's own tag is the solid afterwards, which is why the same body is
  // passed on as the tool. sources[i] and products[i] pair an entity of the sheet with what grew
  // from it, and the naming tells caps, end faces and offset faces apart by the source.
  if (TW_QZ_BODY_thicken_by_version(sheet.body.Get(), front, back, tw::kPointTolerance, 0, thickenVersion, &count,
                                    sources.out(), products.out()) != 0)
    return false;
  return KrMNameThickenedRibFaces(r, naming, sheet, sheet.body.Get(), count, sources.get(), products.get());
}

// ---- rib to next from a closed profile: the sheet swept to a solid ----------------------------

// The top cap sheet swept along the extent to the closed tool: the first new face that is neither
// the sheet's own nor a lateral is the top cap, the sheet's own face the bottom cap, the laterals
// named and marked as a side sheet's; the tool's edges then lose their names.
int KrMNameClosedRibFaces(const KrMRibRequest &r, const KrMRibToolNaming &naming, int body,
                          const std::map<int, int> &toWorking, const TWVector3 &extent) {
  const std::vector<int> own = FacesOf(body);
  const QZ_VECTOR_t path = TWToKernel(extent);
  int n = 0, check = 0;
  TWKernelArray<QZ_tag_t> laterals, bases;
  if (QZ_BODY_sweep(body, &path, QZ_LOGICAL_true, &n, laterals.out(), bases.out(), &check) !=
          QZ_ERROR_no_errors ||
      check == QZ_local_check_failed_c)
    return false;
  const int keep = TW_get_keep_attribute_definition(), mark = TW_get_mark_attribute_definition();
  std::vector<int> lateral(laterals.get(), laterals.get() + n);
  for (int f : FacesOf(body)) {
    const bool isOwn = std::find(own.begin(), own.end(), f) != own.end();
    if (isOwn || std::find(lateral.begin(), lateral.end(), f) != lateral.end()) continue;
    if (!naming.NameCap(f, true)) return false;
    AddTo(r.topCapFaces, f);
    break;
  }
  for (int f : own) {
    if (!naming.NameCap(f, false)) return false;
    AddTo(r.bottomCapFaces, f);
  }
  for (int i = 0; i < n; ++i) {
    auto working = toWorking.find(bases[i]);
    if (working == toWorking.end() || !naming.NameSide(laterals[i], working->second)) {
      Say("Failed to craeate attribute on face");
      return false;
    }
    // As on a side sheet, the working edge's mark becomes keep on the face. A profile that closed
    // through the extension thus has kept walls along its given edges and marked walls along the
    // added ones.
    const bool kept = HasAttribute(working->second, mark);
    if (!PutAttribute(laterals[i], kept ? keep : mark)) return false;
    AddTo(r.sideFaces, laterals[i]);
  }
  for (int e : EdgesOf(body))
    if (KrMRemoveMoniker(e, 0) < 0) return false;
  return true;
}

int KrMBuildClosedRibTool(const KrMRibRequest &r, const KrMRibToolNaming &naming, int profile, const TWVector3 &extent,
                          int *tool) {
  int type = 0;
  if (QZ_BODY_ask_type(profile, &type) != QZ_ERROR_no_errors || type != QZ_BODY_type_sheet_c) return false;
  CTWScratchBody body;
  if (QZ_ENTITY_copy(profile, body.Out()) != QZ_ERROR_no_errors) return false;
  const std::vector<int> from = EdgesOf(profile), copied = EdgesOf(body.Get());
  if (from.size() != copied.size()) return false;
  std::map<int, int> toWorking;
  for (size_t i = 0; i < from.size(); ++i) toWorking[copied[i]] = from[i];
  // The orientation below reads the plane of the copy's single face and refuses a face without a
  // surface, so surfaces are attached first.
  if (TWAttachMissingFaceSurfaces(body.Get()) != 0) return false;
  if (!KrMOrientRibTopCap(r, body.Get())) {
    Say("Failed to orient top cap of web");
    return false;
  }
  TW_BODY_save_to_file(body.Get(), "topcap");
  if (!KrMNameClosedRibFaces(r, naming, body.Get(), toWorking, extent)) return false;
  *tool = body.Release();
  return true;
}

// A symmetric rib (thickness side 0) straddles its profile: the working copy moves back by half
// the thickness along the direction.
int KrMCentreRibProfile(const KrMRibRequest &r, int profile) {
  // Example: a thickness of 6 moves the profile by -3 along the direction, and the extent of 6
  // then carries it to +3, so the given profile lies midway. A symmetric web is not moved; its
  // thickening is split in halves instead.
  if (r.kind != KrMRibKind || r.thicknessSide != 0) return true;
  return Translate(profile, -0.5 * r.thickness * TWUnitVector(r.direction));
}

}  // namespace

int KrMBuildFiniteRibOrWebTool(const KrMRibRequest &r, const KrMRibToolNaming &naming, int profile, TWVector3 extent,
                               int *tool) {
  *tool = 0;
  if (r.kind != KrMWebKind && !r.depth) return 0;
  SweptSheet sheet;
  if (!KrMSweepProfileToSheet(profile, extent, &sheet) ||
      !KrMReverseRibSheet(sheet.body.Get(), r.materialSide, r.thicknessSide))
    return 0;
  // Faces swept from a profile edge are named after it (so the thickened faces relate to them).
  for (size_t i = 0; i < sheet.faces.size(); ++i)
    if (!naming.NameSide(sheet.faces[i], sheet.working[i])) {
      Say("Failed to get attribute from face");
      return 0;
    }
  for (size_t i = 0; i < sheet.faces.size(); ++i) AddTo(r.sideFaces, sheet.faces[i]);
  // The two kinds use their sizes the other way round. A rib of thickness 4 and depth 20 is swept
  // by 4 and thickened by 20, so it cannot be built here without a depth; a web with the same
  // numbers is swept by 20 and thickened by 4.
  const double distance = r.kind == KrMWebKind ? r.thickness : *r.depth;
  double front = 0.0, back = 0.0;
  KrMGetRibThickenOffsets(r.kind, r.thicknessSide, distance, &front, &back);
  if (!KrMThickenRibSheet(r, naming, sheet, front, back)) return 0;
  TW_BODY_save_to_file(sheet.body.Get(), "tool");
  *tool = sheet.body.Release();
  return 1;
}

bool KrMRibSheetIsReversed(int materialSide, int thicknessSide) {
  // True when exactly one of these holds: material side not 0, thickness side 1. The pairs (1, 2)
  // and (0, 1) reverse, (1, 1) and (0, 2) do not. For a rib, thickness side 1 also sweeps the
  // profile the opposite way, which turns the laterals over; the rule makes up for that, so the
  // front follows the material side alone.
  return (materialSide != 0 && thicknessSide != 1) || (materialSide == 0 && thicknessSide == 1);
}

void KrMGetRibThickenOffsets(int kind, int thicknessSide, double distance, double *front, double *back) {
  *front = distance;
  *back = 0.0;
  // A symmetric web of thickness 6 gets 3 and 3. A symmetric rib still has everything in front, as
  // its distance is the depth and KrMCentreRibProfile has already shared out its thickness.
  if (kind == KrMWebKind && thicknessSide == 0) *front = *back = 0.5 * distance;
}

int KrMGetRibExtentVector(const KrMRibRequest &r, int profile, TWVector3 *extent) {
  const double length = TWLength(r.direction);
  if (!(length > tw::kLinearTolerance) || !TWIsFinite(r.direction)) return 0;
  TWVector3 d = r.direction / length;
  // This turn and the side test in KrMOrientRibTopCap use the same conditions and have to change
  // together, or the caps would face into the space between them.
  if ((r.kind == KrMRibKind && r.thicknessSide == 1) || (r.kind == KrMWebKind && r.materialSide == 0)) d = -d;
  if (r.kind == KrMRibKind) {
    *extent = r.thickness * d;
    return 1;
  }
  if (r.depth) {
    *extent = *r.depth * d;
    return 1;
  }
  TWPoint3 p{}, q{};
  if (!FirstEdgePoints(profile, &p, &q)) return 0;
  double origin[3], along[3], reach[3];
  TWWrite(p, origin);
  TWWrite(d, along);
  const TWBoxExtentArgs args{r.target, origin, along, 100.0, reach};
  if (!TWGetBoxExtentAlongDirection(&args)) return 0;
  *extent = TWVectorFrom(reach);
  return 1;
}

int KrMBuildRibCapSheets(const KrMRibRequest &r, int profile, TWVector3 extent, int *top, int *bottom) {
  *top = *bottom = 0;
  TWPoint3 p{}, q{};
  // The first edge supplies the in-plane direction of the cap, so an edge whose ends coincide is
  // refused. So is one parallel to the rib's direction, further on, since nothing is left of it
  // after projection.
  if (!FirstEdgePoints(profile, &p, &q) || TWDistance(p, q) < tw::kLinearTolerance) return 0;
  double box[6], other[6];
  if (!BoxOf(r.target, box) || !BoxOf(profile, other)) return 0;
  for (int k = 0; k < 3; ++k) {
    box[k] = std::min(box[k], other[k]);
    box[k + 3] = std::max(box[k + 3], other[k + 3]);
    // The step is worked out before either side moves, so both move equally: 0 to 100 becomes -2.5
    // to 102.5. An axis along which the joint box is flat does not grow.
    const double grow = kCapBoxGrowth * (box[k + 3] - box[k]);
    box[k] -= grow;
    box[k + 3] += grow;
  }
  const TWDirection3 normal = TWUnit(r.direction);
  TWVector3 along = q - p;
  along = along - TWDot(normal, along) * normal;
  if (TWLength(along) < tw::kLinearTolerance) return 0;
  TWPlaneFrame frame{};
  TWWrite(p, frame.origin);
  TWWrite(normal, frame.normal);
  TWWrite(TWUnit(along), frame.xdir);
  CTWScratchBody cap;
  if (TWMakePlanarSheetCoveringBox(frame, box, kCapReach, cap.Out()) != 0) {
    Say("Could not create plane body");
    return 0;
  }
  if (!KrMOrientRibTopCap(r, cap.Get())) {
    Say("Could not orient top cap");
    return 0;
  }
  // The bottom is written only once its copy is moved and reversed, and the top right after it, so
  // the caller gets both caps or two zeros.
  if (!KrMMakeBottomCap(cap.Get(), extent, bottom)) {
    Say("Could not create bottom plane");
    return 0;
  }
  *top = cap.Release();
  return 1;
}

int KrMBuildRibOrWebTool(const KrMRibRequest &r, int *topSheet, int *bottomSheet, int *sideSheet, int *tool) {
  *topSheet = *bottomSheet = *sideSheet = *tool = 0;
  int open = 0;
  if (TWisOpenWire(r.profile, &open, nullptr, nullptr) != 0) return 0;
  if (r.kind == KrMRibKind && open && !r.extend) return 0;
  const std::vector<int> given = EdgesOf(r.profile);
  if (given.empty()) return 0;
  CTWScratchBody profile;
  if (QZ_ENTITY_copy(r.profile, profile.Out()) != QZ_ERROR_no_errors) return 0;
  KrMRibToolNaming naming{r.namingOwner, r.namingId, r.target, {}};
  const std::vector<int> copied = EdgesOf(profile.Get());
  if (copied.size() != given.size()) return 0;
  for (size_t i = 0; i < copied.size(); ++i) naming.profileEdge[copied[i]] = given[i];
  // Has to come before the extension, so that the mark tells the given edges from those the
  // extension adds; the choice between keep and mark on the side faces rests on it.
  if (!KrMMarkProfileEdges(profile.Get())) return 0;
  TWVector3 extent{};
  if (!KrMGetRibExtentVector(r, profile.Get(), &extent)) return 0;
  if (!KrMCentreRibProfile(r, profile.Get())) return 0;
  if (r.extend) {
    int closed = 0;
    // The side walls of the tool are placed by the rib's depth or the web's thickness.
    const double *distance = r.kind == KrMRibKind ? r.depth : &r.thickness;
    // Runs after the centring, so a symmetric rib is extended where its sweep starts. The distance
    // is null for a rib without a depth. If the extended profile comes back closed, such a rib is
    // built as a solid instead of three sheets.
    if (!KrMExtendProfileWire(profile.InPlace(), r.target, &closed, distance, extent, r.extensionOption,
                              r.computeVersion))
      return 0;
    open = closed ? 0 : 1;
  }
  CTWScratchBody top, bottom, side, made;
  bool built = false;
  // A web, or a rib with a depth, is thickened from a swept sheet whether or not the profile is
  // open; only a rib without a depth is split by that test.
  if (r.kind == KrMWebKind || r.depth) {
    built = KrMBuildFiniteRibOrWebTool(r, naming, profile.Get(), extent, made.Out()) != 0;
  } else if (open) {
    built = KrMBuildRibSheets(r, naming, profile.Get(), extent, top.Out(), bottom.Out(), side.Out());
    if (built) {
      TW_BODY_save_to_file(top.Get(), "top_sheet");
      TW_BODY_save_to_file(bottom.Get(), "bottom_sheet");
    }
  } else {
    built = KrMBuildClosedRibTool(r, naming, profile.Get(), extent, made.Out());
    if (built) TW_BODY_save_to_file(made.Get(), "tool");
  }
  // Up to here the outputs are still 0 and the scratch bodies hold what was made, so a failure
  // hands nothing over. On success the caller owns either the tool alone or the three sheets, with
  // 0 for the rest.
  if (!built) return 0;
  *topSheet = top.Release();
  *bottomSheet = bottom.Release();
  *sideSheet = side.Release();
  *tool = made.Release();
  return 1;
}
