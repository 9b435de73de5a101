#include "featurecore/from_to_tool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_range.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/face_delete_retry.h"
#include "featurecore/profile_extension.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace {

bool Alive(int tag) {
  QZ_logical_t is = QZ_LOGICAL_false;
  (void)QZ_ENTITY_is(tag, &is);  // a failed query leaves the default in place
  return tag != 0 && is;
}

void Delete(int *tag) {
  if (Alive(*tag)) (void)QZ_ENTITY_delete(1, tag);  // clean-up: a failure leaves only a stray entity
  *tag = 0;
}

void DeleteAllBut(const std::vector<int> &bodies, int kept) {
  for (int b : bodies)
    if (b != kept) Delete(&b);
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int RegionCount(int body) {
  int n = 0;
  return QZ_BODY_ask_regions(body, &n, nullptr) == 0 ? n : 0;
}

bool NewerMethod(int type, unsigned version) {
  switch (type) {
    case 1:
    case 3: return version >= 12;
    case 5: return version >= 6;
    case 2:
    case 33: return version >= 7;
    case 4:
    case 34: return version >= 6;
    default: return false;
  }
}

bool TypeOneOrThreeFrom16(int type, unsigned version) { return (type == 1 || type == 3) && version >= 16; }

// Half the extrusion that reaches every point of the box around the profile and the entities.
double ToolLength(int type, unsigned version, const std::vector<int> &entities) {
  const double fixed = tw::kFromToToolLength;
  const unsigned from = TWFromToBoxSizedVersion(type);
  if (from == 0 || version < from) return fixed;
  double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (int e : entities) {
    QZ_BOX_t b;
    if (!e || QZ_TOPOL_find_box(e, &b) != 0) continue;
    for (int k = 0; k < 3; ++k) {
      box[k] = std::min(box[k], b.coord[k]);
      box[k + 3] = std::max(box[k + 3], b.coord[k + 3]);
    }
  }
  if (box[0] > box[3]) return fixed;
  const double dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
  // Every point of the box lies within its diagonal of the profile; a margin keeps the ends
  // clear of the bounding entities.
  return std::max(fixed, 2.02 * std::sqrt(dx * dx + dy * dy + dz * dz));
}

QZ_BODY_section_o_t SectionOptions(bool newer) {
  QZ_BODY_section_o_t o{};
  o.o_t_version = 4;
  o.fence = QZ_section_keep_both_c;
  o.prune_front = newer ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.prune_back = newer ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.merge_imprinted = QZ_LOGICAL_false;
  o.check_fa = 21811;
  o.tolerance = tw::kPointTolerance;
  o.max_tol = 0.0;
  return o;
}

struct Cut {
  std::vector<int> front, back, faces;
  std::vector<int> Pieces() const {
    std::vector<int> all = front;
    all.insert(all.end(), back.begin(), back.end());
    return all;
  }
};

// Sections the body with the sheet; a sheet that does not divide the body leaves one piece.
int Section(int body, int sheet, bool newer, Cut *cut) {
  const QZ_BODY_section_o_t options = SectionOptions(newer);
  QZ_section_r_t r{};
  int err = 0;
  if (newer) {
    QZ_TOPOL_track_r_t tracking{};
    err = TW_QZ_BODY_section_with_sheet_2(body, sheet, &options, &tracking, &r);
    (void)QZ_TOPOL_track_r_f(&tracking);  // releasing a result record: nothing to act on
  } else {
    err = TW_QZ_BODY_section_with_sheet(body, sheet, &options, &r);
  }
  *cut = Cut{};
  if (err == QZ_ERROR_sheet_not_through) {
    cut->front.push_back(body);
    return 0;
  }
  if (err == 0 && !(newer && r.status == QZ_section_result_failed_c)) {
    cut->front.assign(r.front, r.front + r.n_front);
    cut->back.assign(r.back, r.back + r.n_back);
    cut->faces.assign(r.section_faces, r.section_faces + r.n_section_faces);
  }
  (void)QZ_section_r_f(&r);  // releasing a result record: nothing to act on
  return err;
}

void PostOnAll(int idDef, int id, const std::vector<int> &entities) {
  for (int e : entities) TWPostIdOnEntity(idDef, id, e);
}

void MarkAll(int def, const std::vector<int> &entities) {
  for (int e : entities) {
    int a = 0;
    (void)QZ_ATTRIB_create_empty(e, def, &a);  // best effort: a missing mark is not a failure of this step
  }
}

bool HasAttribs(int body, int def) {
  int n = 0;
  return QZ_PART_ask_all_attribs(body, def, &n, nullptr) == 0 && n > 0;
}

// Faces of the bounding entities become the caps of the tool, except faces whose name the host
// already holds, which only lose their identifiers.
void NameCaps(int idDef, const std::vector<int> &faces, bool top, int monikerContext, int id, int featureBody) {
  for (int f : faces) {
    if (TWDoesEntityHaveTheGivenId(idDef, f, kTWFromToNamedFaceId)) {
      int n = 0;
      (void)QZ_ENTITY_delete_attribs(f, idDef, &n);  // clean-up: a failure leaves only a stray entity
    } else if (top) {
      KrMSetTopCapAttribute(monikerContext, f, id, featureBody);
    } else {
      KrMSetBottomCapAttribute(monikerContext, f, id, featureBody);
    }
  }
}

// The kernel's nearest-point question between a topology and a position.
bool NearestPoint(int topol, const double at[3], QZ_range_r_t *range) {
  QZ_range_o_t ro{};
  ro.o_t_version = 2;
  ro.opt_level = QZ_range_opt_minimum_c;
  ro.result_kind = QZ_range_report_entities_c;
  const QZ_VECTOR_t v{{at[0], at[1], at[2]}};
  return QZ_TOPOL_range_vector(topol, &v, &ro, range) == 0 && range->result == QZ_range_result_found_c;
}

// Where the line meets a face (or, with onSurface, the face's surface).
struct LineHits {
  int n = 0;
  TWKernelArray<QZ_UV_t> uvs;
  TWKernelArray<double> params;
};

int HitsOfLine(int face, bool onSurface, int line, const QZ_INTERVAL_t &interval, LineHits *hits) {
  if (!onSurface)
    return QZ_FACE_intersect_curve(face, line, &interval, nullptr, &hits->n, nullptr, hits->uvs.out(),
                                   hits->params.out(), nullptr);
  QZ_tag_t surf = 0;
  const int err = QZ_FACE_ask_surf(face, &surf);
  if (err) return err;
  return QZ_SURF_intersect_curve(surf, line, &interval, nullptr, &hits->n, nullptr, hits->uvs.out(),
                                 hits->params.out(), nullptr);
}

// Position and normal of the face's surface at uv, the normal turned with the face.
int EvalFace(int face, const QZ_UV_t &uv, double point[3], double normal[3]) {
  QZ_tag_t surf = 0;
  QZ_logical_t sameSense = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &sameSense);
  if (err) return err;
  QZ_VECTOR_t p, n;
  err = QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (err) return err;
  for (int k = 0; k < 3; ++k) {
    point[k] = p.coord[k];
    normal[k] = sameSense ? n.coord[k] : -n.coord[k];
  }
  return 0;
}

// The probe answers 9999 when it cannot place the tool; the caller then falls back.
constexpr int kProbeMissed = 9999;

int ProbeProfilePoint(int profile, double point[3]) {
  QZ_tag_t face = 0;
  int err = QZ_BODY_ask_first_face(profile, &face);
  if (err) return err;
  double normal[3];
  if (TWGetFaceMidPointAndNormal(face, point, normal) == 0) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  err = QZ_FACE_ask_vertices(face, &n, vertices.out());
  if (err) return err;
  return n > 0 ? TWGetVertexPoint(vertices[0], point) : kProbeMissed;
}

int ProbeHits(int line, const QZ_INTERVAL_t &interval, int fromFace, const std::vector<int> &toFaces,
              double fromPoint[3], double fromNormal[3], double toPoint[3], double toNormal[3]) {
  // From hit: the face itself first, then its surface; the hit nearest the profile point.
  LineHits onFace, onSurface;
  const LineHits *hits = &onFace;
  if (HitsOfLine(fromFace, false, line, interval, &onFace) != 0 || onFace.n == 0) {
    const int err = HitsOfLine(fromFace, true, line, interval, &onSurface);
    if (err) return err;
    hits = &onSurface;
  }
  const LineHits &from = *hits;
  if (from.n == 0) return kProbeMissed;
  const int fromHit = TWSelectNearestHit(0, from.n, from.params.get());
  const int side = from.params[fromHit] >= 0.0 ? 1 : 2;
  int err = EvalFace(fromFace, from.uvs[fromHit], fromPoint, fromNormal);
  if (err) return err;

  // A to entity that meets the from face leaves no piece between them.
  for (int f : toFaces) {
    int n = 0;
    TWKernelArray<QZ_tag_t> curves;
    err = QZ_FACE_intersect_face(f, fromFace, nullptr, &n, curves.out(), nullptr, nullptr);
    if (err) return err;
    if (n > 0) {
      (void)QZ_ENTITY_delete(n, curves.get());  // clean-up: a failure leaves only a stray entity
      return kProbeMissed;
    }
  }

  // To hit: the first face that the line meets, on the side of the from hit when it meets it
  // more than once; the surfaces only when no face is met.
  for (bool onSurface : {false, true}) {
    for (int f : toFaces) {
      LineHits to;
      if (HitsOfLine(f, onSurface, line, interval, &to) != 0 || to.n == 0) continue;
      const int hit = to.n == 1 ? 0 : TWSelectNearestHit(side, to.n, to.params.get());
      if (hit < 0) continue;
      return EvalFace(f, to.uvs[hit], toPoint, toNormal);
    }
  }
  return kProbeMissed;
}

}  // namespace

unsigned TWFromToBoxSizedVersion(int featureType) {
  // One past the newest version each feature type knows above.
  switch (featureType) {
    case 1:
    case 3: return 17;
    case 5: return 7;
    case 2:
    case 33: return 8;
    case 4:
    case 34: return 7;
    default: return 0;
  }
}

int TWSelectNearestHit(int side, int count, const double *parameters) {
  int best = -1;
  for (int i = 0; i < count && parameters; ++i) {
    const double t = parameters[i];
    if ((side == 1 && t < 0.0) || (side == 2 && t > 0.0)) continue;
    if (best < 0 || std::fabs(t) < std::fabs(parameters[best])) best = i;
  }
  return best;
}

bool TWPartHasDeleteOrKeepAttributes(int part) {
  const int del = TW_get_delete_attribute_definition();
  const int keep = TW_get_keep_attribute_definition();
  if (!del || !keep) return false;
  int nDelete = 0, nKeep = 0;
  if (QZ_PART_ask_all_attribs(part, del, &nDelete, nullptr) != 0) return false;
  if (QZ_PART_ask_all_attribs(part, keep, &nKeep, nullptr) != 0) return false;
  return nDelete != 0 || nKeep != 0;
}

int TWFindFirstEntityWithAttribute(int count, const int *entities, int definition, int *entity) {
  if (entity) *entity = 0;
  for (int i = 0; i < count && entities; ++i) {
    int a = 0;
    const int err = QZ_ENTITY_ask_first_attrib(entities[i], definition, &a);
    if (err) return err;
    if (a) {
      if (entity) *entity = entities[i];
      return 0;
    }
  }
  return 0;
}

int TWPartAskAttribsOfDefinition(int part, int (*getter)(), int *count, int **attribs) {
  if (!getter) return 0;
  const int def = getter();
  if (!def) return TW_WORKING_ATTDEF_MISSING;
  return QZ_PART_ask_all_attribs(part, def, count, attribs);
}

int TWCsg2CFProbe(double profilePoint[3], int profile, const double direction[3], int fromFace, int toEntity,
                  double fromPoint[3], double fromNormal[3], double toPoint[3], double toNormal[3]) {
  if (!profilePoint || !direction || !fromPoint || !fromNormal || !toPoint || !toNormal) return TW_E_INVALIDARG;
  int err = ProbeProfilePoint(profile, profilePoint);
  if (err) return err;
  QZ_class_t cls = 0;
  err = QZ_ENTITY_ask_class(toEntity, &cls);
  if (err) return err;
  std::vector<int> toFaces{toEntity};
  if (cls != QZ_CLASS_face) {
    TWKernelArray<int> tags;
    err = QZ_BODY_ask_faces(toEntity, tags.count_out(), tags.out());
    if (err) return err;
    toFaces = tags.take();
  }
  int line = 0;
  QZ_INTERVAL_t interval;
  err = TW_LINE_create(profilePoint, direction, &line, &interval);
  if (err) return err;
  err = ProbeHits(line, interval, fromFace, toFaces, fromPoint, fromNormal, toPoint, toNormal);
  (void)QZ_ENTITY_delete(1, &line);  // clean-up: a failure leaves only a stray entity
  return err;
}

int TWCsg2CF(TWCsg2CFParams p) {
  if (!p.tool || !p.fromSheet || !p.toEntity || !p.direction || !p.errorOut) return TW_E_INVALIDARG;
  int idDef = 0;
  TW_get_int_storage_class7_attribute_definition(&idDef);
  if (p.doneFlag) *p.doneFlag = 1;
  const bool newer = NewerMethod(p.featureType, p.computeVersion);
  const int featureBody = p.featureBody ? *p.featureBody : 0;

  int status = 0;
  QZ_tag_t translation = 0;
  int cutter = 0;
  QZ_class_t toClass = 0;
  bool toIsBody = true;
  std::vector<int> firstPieces, secondPieces;
  do {
    status = QZ_ENTITY_ask_class(*p.toEntity, &toClass);
    if (status) break;
    toIsBody = toClass != QZ_CLASS_face;

    std::vector<int> fromFaces, toFaces;
    int n = 0;
    TWKernelArray<int> tags;
    status = QZ_BODY_ask_faces(*p.fromSheet, tags.count_out(), tags.out());
    if (status) break;
    fromFaces = tags.take();
    if (fromFaces.empty()) {
      status = TW_FROM_TO_NO_FACE;
      break;
    }
    const int fromRegions = RegionCount(*p.fromSheet);
    const int fromFace = fromFaces[0];
    int toFace = *p.toEntity, toRegions = 0;
    if (toIsBody) {
      status = QZ_BODY_ask_faces(*p.toEntity, tags.count_out(), tags.out());
      if (status) break;
      toFaces = tags.take();
      if (toFaces.empty()) {
        status = TW_FROM_TO_NO_FACE;
        break;
      }
      toRegions = RegionCount(*p.toEntity);
      toFace = toFaces[0];
    }

    status = TWAttachMissingFaceSurfaces(*p.tool);
    if (status) break;

    // The probe measures along the extrusion line; a from sheet of several faces, or a probe
    // that misses, leaves the mid points of the two faces to place the tool.
    bool probe = newer && fromFaces.size() == 1;
    double profilePoint[3] = {0, 0, 0}, fromPoint[3], fromNormal[3], toPoint[3], toNormal[3];
    if (probe && TWCsg2CFProbe(profilePoint, *p.tool, p.direction, fromFace, *p.toEntity, fromPoint, fromNormal,
                               toPoint, toNormal) != 0)
      probe = false;
    if (!probe) {
      status = TWGetFaceMidPointAndNormal(fromFace, fromPoint, fromNormal);
      if (!status) status = TWGetFaceMidPointAndNormal(toFace, toPoint, toNormal);
      if (status) break;
      QZ_range_r_t range{};
      if (toIsBody && NearestPoint(*p.toEntity, fromPoint, &range))
        std::copy(range.end[0].vector.coord, range.end[0].vector.coord + 3, toPoint);
    }

    double w[3] = {p.direction[0], p.direction[1], p.direction[2]};
    const double gap[3] = {toPoint[0] - fromPoint[0], toPoint[1] - fromPoint[1], toPoint[2] - fromPoint[2]};
    if (Dot(gap, w) <= tw::kParallelTolerance)
      for (double &c : w) c = -c;
    const double wl = std::sqrt(Dot(w, w));
    for (double &c : w) c /= wl;

    if (!p.skip && p.extensionMode != 4) {
      int replaced = 0;
      status = TWExtendProfileSheetIfNeeded(featureBody, p.tool, p.extensionMode, p.point, p.direction, w,
                                            p.monikerContext, p.id, &replaced);
      if (status) break;
    }

    const double length =
        ToolLength(p.featureType, p.computeVersion, {featureBody, *p.tool, *p.fromSheet, *p.toEntity});
    const QZ_VECTOR_t back{{-0.5 * length * w[0], -0.5 * length * w[1], -0.5 * length * w[2]}};
    status = QZ_TRANSF_create_translation(&back, &translation);
    if (!status) status = TW_QZ_BODY_transform(*p.tool, translation, tw::kLinearTolerance);
    if (status) break;

    const bool placeDeleteKeep = TypeOneOrThreeFrom16(p.featureType, p.computeVersion) || !toIsBody;
    TWKernelArray<int> laterals, bases;
    status =
        TW_SHEET_sweep(*p.tool, w, length, p.monikerContext, p.id, featureBody, nullptr, nullptr, laterals.count_out(),
                       laterals.out(), bases.out(), nullptr, placeDeleteKeep, false, p.sweepFlags, false);
    if (status) break;
    const std::vector<int> lateral = laterals.take();
    if (p.callback) PostOnAll(idDef, kTWFromToLateralId, lateral);

    NameCaps(idDef, fromFaces, true, p.monikerContext, p.id, featureBody);
    NameCaps(idDef, toFaces, false, p.monikerContext, p.id, featureBody);
    const int keep = TW_get_keep_attribute_definition();
    const int mark = TW_get_mark_attribute_definition();
    if (!keep || !mark) {
      status = TW_WORKING_ATTDEF_MISSING;
      break;
    }
    if (!p.skip) MarkAll(keep, fromFaces);
    MarkAll(mark, fromFaces);

    if (Dot(w, fromNormal) < -tw::kParallelTolerance && fromRegions == 1) {
      status = QZ_BODY_reverse_orientation(*p.fromSheet);
      if (status) break;
    }
    TW_BODY_save_to_file(*p.tool, "TWCsg2CFTool");
    TW_BODY_save_to_file(*p.fromSheet, "TWCsg2CFFromSheet");
    TW_BODY_save_to_file(*p.toEntity, "TWCsg2CFToEntity");

    Cut first;
    status = Section(*p.tool, *p.fromSheet, newer, &first);
    Delete(p.fromSheet);
    if (status) break;
    firstPieces = first.Pieces();
    if (firstPieces.empty()) {
      *p.errorOut = TW_FROM_TO_FIRST_CUT;
      status = TW_FROM_TO_NO_PIECE;
      break;
    }
    if (firstPieces.size() == 1) *p.errorOut = TW_FROM_TO_FIRST_CUT;
    PostOnAll(idDef, kTWFromToCutFaceId, first.faces);
    // The faces the from sheet leaves on the pieces carry the mark: they tell the piece between
    // the two entities from the one beyond the to entity.
    MarkAll(mark, first.faces);

    if (toIsBody && Dot(w, toNormal) > tw::kParallelTolerance && toRegions == 1) {
      status = QZ_BODY_reverse_orientation(*p.toEntity);
      if (status) break;
    }

    int chosen = 0;
    double nearest = HUGE_VAL;
    Cut last;
    for (int piece : firstPieces) {
      if (toIsBody)
        status = QZ_ENTITY_copy(*p.toEntity, &cutter);
      else
        status = TW_QZ_FACE_make_sheet_body(1, &toFace, &cutter);
      if (status) break;
      Cut second;
      status = Section(piece, cutter, newer, &second);
      Delete(&cutter);
      if (status) break;
      PostOnAll(idDef, kTWFromToCutFaceId, second.faces);
      const std::vector<int> made = second.Pieces();
      if (made.size() < 2) continue;
      secondPieces.insert(secondPieces.end(), made.begin(), made.end());
      last = second;
      if (!probe || second.front.empty()) {
        chosen = piece;
        break;
      }
      // The front piece nearest the profile lies between the two entities.
      const size_t look = TypeOneOrThreeFrom16(p.featureType, p.computeVersion) ? second.front.size() : 1;
      for (size_t i = 0; i < look; ++i) {
        QZ_range_r_t range{};
        if (!NearestPoint(second.front[i], profilePoint, &range)) {
          if (!chosen) chosen = second.front[i];
          break;
        }
        if (range.distance < nearest) {
          chosen = second.front[i];
          nearest = range.distance;
        }
      }
    }
    if (status) break;
    if (!chosen) {
      *p.errorOut = TW_FROM_TO_NOT_DIVIDED;
      status = TW_FROM_TO_NO_PIECE;
      break;
    }

    int marked = 0;
    for (int piece : last.front)
      if (!marked && HasAttribs(piece, mark)) marked = piece;
    for (int piece : last.back)
      if (!marked && HasAttribs(piece, mark)) marked = piece;
    if (marked) {
      PostOnAll(idDef, kTWFromToCutFaceId, last.faces);
      chosen = marked;
    }
    *p.tool = chosen;

    std::vector<int> toolFaces;
    status = QZ_BODY_ask_faces(chosen, tags.count_out(), tags.out());
    if (status) break;
    toolFaces = tags.take();
    if (placeDeleteKeep) {
      int kept = 0;
      // No kept face found leaves kept 0.
      (void)TWFindFirstEntityWithAttribute(static_cast<int>(toolFaces.size()), toolFaces.data(), keep, &kept);
      if (kept) (void)QZ_ENTITY_delete_attribs(kept, keep, &n);  // clean-up: a failure leaves only a stray entity
    }
    (void)QZ_PART_delete_attribs(chosen, mark, &n);  // clean-up: a failure leaves only a stray entity
    DeleteAllBut(firstPieces, chosen);
    DeleteAllBut(secondPieces, chosen);

    if (p.callback) {
      TAG_LIST withId;
      TWGetEntityWithId(idDef, chosen, kTWFromToLateralId, &withId);
      const std::vector<int> faces = withId.to_vector();
      const int answer = p.callback(p.callbackContext, chosen, static_cast<int>(faces.size()), faces.data());
      if (answer) {
        *p.errorOut = answer;
        status = answer;
        break;
      }
      const int ids[1] = {kTWFromToLateralId};
      TWCleanIdsOffBody(idDef, chosen, 1, ids);
    }

    if (!p.keepCutFaces) {
      TAG_LIST cutFaces, allFaces;
      TWGetEntityWithId(idDef, chosen, kTWFromToCutFaceId, &cutFaces);
      // A failed query leaves the list empty and nothing is deleted.
      (void)query_topology(chosen, TWFaceClass, &allFaces);
      if (cutFaces.valid_count() > 0) {
        int pmark = 0;
        status = KrMDeleteFacesNoHeal(p.tool, &allFaces, &cutFaces, &pmark, p.errorOut);
        if (status) break;
      }
    }
  } while (false);

  if (status) {
    // The pieces of a failed operation are not handed out.
    DeleteAllBut(firstPieces, *p.tool);
    DeleteAllBut(secondPieces, *p.tool);
  }
  if (translation) (void)QZ_ENTITY_delete(1, &translation);  // clean-up: a failure leaves only a stray entity
  Delete(&cutter);
  if (toIsBody) Delete(p.toEntity);
  Delete(p.fromSheet);
  return status;
}
