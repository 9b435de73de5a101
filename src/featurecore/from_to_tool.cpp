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
#include "base/tw_vectors.h"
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
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace {

bool Alive(int tag) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return tag != 0 && QZ_ENTITY_is(tag, &is) == QZ_ERROR_no_errors && is;
}

void Delete(int *tag) {
  // A body the kernel will not delete stays behind as a stray body; the tool is not affected.
  if (Alive(*tag)) TWDeleteScratch(*tag);
  *tag = 0;
}

void DeleteAllBut(const std::vector<int> &bodies, int kept) {
  for (int b : bodies)
    if (b != kept) Delete(&b);
}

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
  const QZ_logical_t prune = newer ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return QZ_BODY_section_o_t{.o_t_version = 4,
                             .fence = QZ_section_keep_both_c,
                             .prune_front = prune,
                             .prune_back = prune,
                             .merge_imprinted = QZ_LOGICAL_false,
                             .check_fa = 21811,
                             .tolerance = tw::kPointTolerance,
                             .max_tol = 0.0,
                             .tracking = QZ_LOGICAL_false,
                             .reserved = QZ_LOGICAL_false};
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
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> r;
  int err = 0;
  if (newer) {
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    err = TW_QZ_BODY_section_with_sheet_2(body, sheet, &options, tracking.Out(), r.Out());
  } else {
    err = TW_QZ_BODY_section_with_sheet(body, sheet, &options, r.Out());
  }
  *cut = Cut{};
  if (err == QZ_ERROR_sheet_not_through) {
    cut->front.push_back(body);
    return 0;
  }
  if (err == 0 && !(newer && r->status == QZ_section_result_failed_c)) {
    cut->front.assign(r->front, r->front + r->n_front);
    cut->back.assign(r->back, r->back + r->n_back);
    cut->faces.assign(r->section_faces, r->section_faces + r->n_section_faces);
  }
  return err;
}

void PostOnAll(int idDef, int id, const std::vector<int> &entities) {
  for (int e : entities) TWPostIdOnEntity(idDef, id, e);
}

void MarkAll(int def, const std::vector<int> &entities) {
  // An entity the kernel will not mark is only not told apart by the mark later.
  for (int e : entities) TWPutHintMarker(e, def);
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
      TWDropEntityAttribs(f, idDef);
    } else if (top) {
      KrMSetTopCapAttribute(monikerContext, f, id, featureBody);
    } else {
      KrMSetBottomCapAttribute(monikerContext, f, id, featureBody);
    }
  }
}

// The point of the topology nearest the position and its distance; false when none is found.
bool NearestPoint(int topol, const TWPoint3 &at, TWPoint3 *point, double *distance) {
  double position[3], nearest[3];
  TWWrite(at, position);
  int found = 0;
  if (TWRangeTopologyToPosition(topol, position, &found, nearest, nullptr, distance, nullptr) || !found) return false;
  *point = TWPointFrom(nearest);
  return true;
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

// A position on a bounding entity and the normal of its face there.
struct FacePoint {
  TWPoint3 point{};
  TWVector3 normal{};
};

// Position and normal of the face's surface at uv, the normal turned with the face.
int EvalFace(int face, const QZ_UV_t &uv, FacePoint *at) {
  QZ_tag_t surf = 0;
  QZ_logical_t sameSense = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &sameSense);
  if (err) return err;
  QZ_VECTOR_t p, n;
  err = QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (err) return err;
  at->point = TWPointFrom(p);
  at->normal = sameSense ? TWVectorFrom(n) : -TWVectorFrom(n);
  return 0;
}

// The mid point and normal of a face.
int MidPointOf(int face, FacePoint *at) {
  double point[3], normal[3];
  const int err = TWGetFaceMidPointAndNormal(face, point, normal);
  if (err) return err;
  *at = {TWPointFrom(point), TWVectorFrom(normal)};
  return 0;
}

// The probe answers 9999 when it cannot place the tool; the caller then falls back.
constexpr int kProbeMissed = 9999;

int ProbeProfilePoint(int profile, TWPoint3 *point) {
  QZ_tag_t face = 0;
  int err = QZ_BODY_ask_first_face(profile, &face);
  if (err) return err;
  FacePoint mid;
  if (MidPointOf(face, &mid) == 0) {
    *point = mid.point;
    return 0;
  }
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  err = QZ_FACE_ask_vertices(face, &n, vertices.out());
  if (err) return err;
  if (n < 1) return kProbeMissed;
  double xyz[3];
  err = TWGetVertexPoint(vertices[0], xyz);
  if (!err) *point = TWPointFrom(xyz);
  return err;
}

int ProbeHits(int line, const QZ_INTERVAL_t &interval, int fromFace, const std::vector<int> &toFaces,
              FacePoint *fromHit, FacePoint *toHit) {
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
  const int nearest = TWSelectNearestHit(0, from.n, from.params.get());
  const int side = from.params[nearest] >= 0.0 ? 1 : 2;
  int err = EvalFace(fromFace, from.uvs[nearest], fromHit);
  if (err) return err;

  // A to entity that meets the from face leaves no piece between them.
  for (int f : toFaces) {
    int n = 0;
    TWKernelArray<QZ_tag_t> curves;
    err = QZ_FACE_intersect_face(f, fromFace, nullptr, &n, curves.out(), nullptr, nullptr);
    if (err) return err;
    if (n > 0) {
      TWDeleteScratch(n, curves.get());  // the curves only answered whether the two meet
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
      return EvalFace(f, to.uvs[hit], toHit);
    }
  }
  return kProbeMissed;
}

// The state of one tool build, handed from step to step. The driver's caller owns the tags
// behind the pointers of the request; the job owns the pieces and the scratch bodies.
struct FromToJob {
  explicit FromToJob(const TWCsg2CFParams &params) : p(params) {}
  const TWCsg2CFParams &p;
  int idDef = 0;
  bool newer = false;
  int featureBody = 0;
  bool toIsBody = true;
  std::vector<int> fromFaces, toFaces;
  int fromRegions = 0, toRegions = 0;
  int fromFace = 0, toFace = 0;
  bool probe = false;
  TWPoint3 profilePoint{};
  FacePoint from, to;
  TWDirection3 w{};  // from the from side towards the to side
  bool placeDeleteKeep = false;
  int keep = 0, mark = 0;
  std::vector<int> firstPieces, secondPieces;
  Cut last;  // the last second cut that divided a piece
  int chosen = 0;
  CTWScratchBody translation;
  int cutter = 0;
};

// The faces of a body; TW_FROM_TO_NO_FACE for a body without one.
int FacesOf(int body, std::vector<int> *faces, int *regions) {
  TWKernelArray<int> tags;
  const int status = QZ_BODY_ask_faces(body, tags.count_out(), tags.out());
  if (status) return status;
  *faces = tags.take();
  if (faces->empty()) return TW_FROM_TO_NO_FACE;
  *regions = RegionCount(body);
  return 0;
}

// The from sheet's faces and the to entity: a face, or a body and its faces.
int ReadLimits(FromToJob &j) {
  QZ_class_t toClass = 0;
  int status = QZ_ENTITY_ask_class(*j.p.toEntity, &toClass);
  if (status) return status;
  j.toIsBody = toClass != QZ_CLASS_face;
  status = FacesOf(*j.p.fromSheet, &j.fromFaces, &j.fromRegions);
  if (status) return status;
  j.fromFace = j.fromFaces[0];
  j.toFace = *j.p.toEntity;
  if (!j.toIsBody) return 0;
  status = FacesOf(*j.p.toEntity, &j.toFaces, &j.toRegions);
  if (!status) j.toFace = j.toFaces[0];
  return status;
}

// Points and normals on the two limits. The probe measures along the extrusion line; a from
// sheet of several faces, or a probe that misses, leaves the mid points of the two faces.
int PlaceLimits(FromToJob &j) {
  j.probe = j.newer && j.fromFaces.size() == 1;
  if (j.probe) {
    double profilePoint[3] = {0, 0, 0}, fromPoint[3], fromNormal[3], toPoint[3], toNormal[3];
    j.probe = TWCsg2CFProbe(profilePoint, *j.p.tool, j.p.direction, j.fromFace, *j.p.toEntity, fromPoint,
                            fromNormal, toPoint, toNormal) == 0;
    j.profilePoint = TWPointFrom(profilePoint);
    if (j.probe) {
      j.from = {TWPointFrom(fromPoint), TWVectorFrom(fromNormal)};
      j.to = {TWPointFrom(toPoint), TWVectorFrom(toNormal)};
      return 0;
    }
  }
  int status = MidPointOf(j.fromFace, &j.from);
  if (!status) status = MidPointOf(j.toFace, &j.to);
  if (status) return status;
  TWPoint3 nearest{};
  double distance = 0;
  if (j.toIsBody && NearestPoint(*j.p.toEntity, j.from.point, &nearest, &distance)) j.to.point = nearest;
  return 0;
}

// The extrusion direction, turned to point from the from side to the to side.
void TurnTowardsTo(FromToJob &j) {
  TWVector3 w = TWVectorFrom(j.p.direction);
  if (TWDot(j.to.point - j.from.point, w) <= tw::kParallelTolerance) w = -w;
  const double length = TWLength(w);
  j.w = {w.x / length, w.y / length, w.z / length};
}

// Extends the profile when asked, moves it back by half the tool length and sweeps it over the
// whole length, so that the extrusion is centred on the profile plane.
int ExtrudeThroughLimits(FromToJob &j) {
  const TWCsg2CFParams &p = j.p;
  double w[3];
  TWWrite(j.w, w);
  if (!p.skip && p.extensionMode != 4) {
    int replaced = 0;
    const int status = TWExtendProfileSheetIfNeeded(j.featureBody, p.tool, p.extensionMode, p.point, p.direction, w,
                                                    p.monikerContext, p.id, &replaced);
    if (status) return status;
  }
  const double length =
      ToolLength(p.featureType, p.computeVersion, {j.featureBody, *p.tool, *p.fromSheet, *p.toEntity});
  const QZ_VECTOR_t back = TWToKernel(-0.5 * length * j.w);
  int status = QZ_TRANSF_create_translation(&back, j.translation.Out());
  if (!status) status = TW_QZ_BODY_transform(*p.tool, j.translation.Get(), tw::kLinearTolerance);
  if (status) return status;

  j.placeDeleteKeep = TypeOneOrThreeFrom16(p.featureType, p.computeVersion) || !j.toIsBody;
  TWKernelArray<int> laterals, bases;
  status = TW_SHEET_sweep(*p.tool, w, length, p.monikerContext, p.id, j.featureBody, nullptr, nullptr,
                          laterals.count_out(), laterals.out(), bases.out(), nullptr, j.placeDeleteKeep, false,
                          p.sweepFlags, false);
  if (status) return status;
  if (p.callback) PostOnAll(j.idDef, kTWFromToLateralId, laterals.take());
  return 0;
}

// Names the caps, marks the from sheet's faces and turns the from sheet to face the tool.
int NameAndMarkLimits(FromToJob &j) {
  const TWCsg2CFParams &p = j.p;
  NameCaps(j.idDef, j.fromFaces, true, p.monikerContext, p.id, j.featureBody);
  NameCaps(j.idDef, j.toFaces, false, p.monikerContext, p.id, j.featureBody);
  j.keep = TW_get_keep_attribute_definition();
  j.mark = TW_get_mark_attribute_definition();
  if (!j.keep || !j.mark) return TW_WORKING_ATTDEF_MISSING;
  if (!p.skip) MarkAll(j.keep, j.fromFaces);
  MarkAll(j.mark, j.fromFaces);
  if (TWDot(j.w, j.from.normal) < -tw::kParallelTolerance && j.fromRegions == 1)
    return QZ_BODY_reverse_orientation(*p.fromSheet);
  return 0;
}

// Cuts the extrusion with the from sheet, which goes with the cut.
int CutWithFromSheet(FromToJob &j) {
  Cut first;
  const int status = Section(*j.p.tool, *j.p.fromSheet, j.newer, &first);
  Delete(j.p.fromSheet);
  if (status) return status;
  j.firstPieces = first.Pieces();
  if (j.firstPieces.empty()) {
    *j.p.errorOut = TW_FROM_TO_FIRST_CUT;
    return TW_FROM_TO_NO_PIECE;
  }
  if (j.firstPieces.size() == 1) *j.p.errorOut = TW_FROM_TO_FIRST_CUT;
  PostOnAll(j.idDef, kTWFromToCutFaceId, first.faces);
  // The faces the from sheet leaves on the pieces carry the mark: they tell the piece between
  // the two entities from the one beyond the to entity.
  MarkAll(j.mark, first.faces);
  return 0;
}

// Cuts every piece of the first cut with a copy of the to entity and chooses the piece that
// lies between the two entities: with the probe, the front piece nearest the profile.
int CutWithToEntity(FromToJob &j) {
  const TWCsg2CFParams &p = j.p;
  if (j.toIsBody && TWDot(j.w, j.to.normal) > tw::kParallelTolerance && j.toRegions == 1) {
    const int status = QZ_BODY_reverse_orientation(*p.toEntity);
    if (status) return status;
  }
  double nearest = HUGE_VAL;
  for (int piece : j.firstPieces) {
    int status = j.toIsBody ? QZ_ENTITY_copy(*p.toEntity, &j.cutter) : TW_QZ_FACE_make_sheet_body(1, &j.toFace, &j.cutter);
    if (status) return status;
    Cut second;
    status = Section(piece, j.cutter, j.newer, &second);
    Delete(&j.cutter);
    if (status) return status;
    PostOnAll(j.idDef, kTWFromToCutFaceId, second.faces);
    const std::vector<int> made = second.Pieces();
    if (made.size() < 2) continue;
    j.secondPieces.insert(j.secondPieces.end(), made.begin(), made.end());
    j.last = second;
    if (!j.probe || second.front.empty()) {
      j.chosen = piece;
      break;
    }
    const size_t look = TypeOneOrThreeFrom16(p.featureType, p.computeVersion) ? second.front.size() : 1;
    for (size_t i = 0; i < look; ++i) {
      TWPoint3 point{};
      double distance = 0;
      if (!NearestPoint(second.front[i], j.profilePoint, &point, &distance)) {
        if (!j.chosen) j.chosen = second.front[i];
        break;
      }
      if (distance < nearest) {
        j.chosen = second.front[i];
        nearest = distance;
      }
    }
  }
  if (j.chosen) return 0;
  *p.errorOut = TW_FROM_TO_NOT_DIVIDED;
  return TW_FROM_TO_NO_PIECE;
}

// A piece of the last second cut that carries the from sheet's mark overrides the choice.
void ChooseByMark(FromToJob &j) {
  int marked = 0;
  for (int piece : j.last.front)
    if (!marked && HasAttribs(piece, j.mark)) marked = piece;
  for (int piece : j.last.back)
    if (!marked && HasAttribs(piece, j.mark)) marked = piece;
  if (marked) {
    PostOnAll(j.idDef, kTWFromToCutFaceId, j.last.faces);
    j.chosen = marked;
  }
  *j.p.tool = j.chosen;
}

// Takes the operation's own markers off the tool and deletes the other pieces.
int CleanTool(FromToJob &j) {
  TWKernelArray<int> tags;
  const int status = QZ_BODY_ask_faces(j.chosen, tags.count_out(), tags.out());
  if (status) return status;
  const std::vector<int> toolFaces = tags.take();
  if (j.placeDeleteKeep) {
    int kept = 0;
    // A failed or empty search leaves nothing to take off.
    if (TWFindFirstEntityWithAttribute(static_cast<int>(toolFaces.size()), toolFaces.data(), j.keep, &kept) == 0 &&
        kept)
      TWDropEntityAttribs(kept, j.keep);
  }
  TWDropPartAttribs(j.chosen, j.mark);
  DeleteAllBut(j.firstPieces, j.chosen);
  DeleteAllBut(j.secondPieces, j.chosen);
  return 0;
}

// Hands the tool's lateral faces to the caller for naming; its answer fails the build.
int HandOverLaterals(FromToJob &j) {
  const TWCsg2CFParams &p = j.p;
  if (!p.callback) return 0;
  TAG_LIST withId;
  TWGetEntityWithId(j.idDef, j.chosen, kTWFromToLateralId, &withId);
  const std::vector<int> faces = withId.to_vector();
  const int answer = p.callback(p.callbackContext, j.chosen, static_cast<int>(faces.size()), faces.data());
  if (answer) {
    *p.errorOut = answer;
    return answer;
  }
  const int ids[1] = {kTWFromToLateralId};
  TWCleanIdsOffBody(j.idDef, j.chosen, 1, ids);
  return 0;
}

// Removes the faces the cuts made, so that the tool is open where the limits cut it.
int OpenCutFaces(FromToJob &j) {
  if (j.p.keepCutFaces) return 0;
  TAG_LIST cutFaces, allFaces;
  TWGetEntityWithId(j.idDef, j.chosen, kTWFromToCutFaceId, &cutFaces);
  if (cutFaces.valid_count() == 0) return 0;
  // A failed query lists fewer faces, or none.
  const std::vector<int> faces = TWTopologyOf(j.chosen, TWFaceClass);
  allFaces.add(faces.data(), static_cast<int>(faces.size()));
  int pmark = 0;
  const int status = KrMDeleteFacesNoHeal(j.p.tool, &allFaces, &cutFaces, &pmark, j.p.errorOut);
  TWDropMark(pmark);  // nothing goes back to it
  return status;
}

// The steps of the build in order, up to the first failure.
int BuildTool(FromToJob &j) {
  const TWCsg2CFParams &p = j.p;
  int status = ReadLimits(j);
  if (!status) status = TWAttachMissingFaceSurfaces(*p.tool);
  if (!status) status = PlaceLimits(j);
  if (status) return status;
  TurnTowardsTo(j);
  status = ExtrudeThroughLimits(j);
  if (!status) status = NameAndMarkLimits(j);
  if (status) return status;
  TW_BODY_save_to_file(*p.tool, "TWCsg2CFTool");
  TW_BODY_save_to_file(*p.fromSheet, "TWCsg2CFFromSheet");
  TW_BODY_save_to_file(*p.toEntity, "TWCsg2CFToEntity");
  status = CutWithFromSheet(j);
  if (!status) status = CutWithToEntity(j);
  if (status) return status;
  ChooseByMark(j);
  status = CleanTool(j);
  if (!status) status = HandOverLaterals(j);
  if (!status) status = OpenCutFaces(j);
  return status;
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
  TWPoint3 start{};
  int err = ProbeProfilePoint(profile, &start);
  if (err) return err;
  TWWrite(start, profilePoint);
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
  CTWScratchBody line;
  QZ_INTERVAL_t interval;
  err = TW_LINE_create(profilePoint, direction, line.Out(), &interval);
  if (err) return err;
  FacePoint fromHit, toHit;
  err = ProbeHits(line.Get(), interval, fromFace, toFaces, &fromHit, &toHit);
  if (err) return err;
  TWWrite(fromHit.point, fromPoint);
  TWWrite(fromHit.normal, fromNormal);
  TWWrite(toHit.point, toPoint);
  TWWrite(toHit.normal, toNormal);
  return 0;
}

int TWCsg2CF(TWCsg2CFParams p) {
  if (!p.tool || !p.fromSheet || !p.toEntity || !p.direction || !p.errorOut) return TW_E_INVALIDARG;
  FromToJob job(p);
  TW_get_int_storage_class7_attribute_definition(&job.idDef);
  if (p.doneFlag) *p.doneFlag = 1;
  job.newer = NewerMethod(p.featureType, p.computeVersion);
  job.featureBody = p.featureBody ? *p.featureBody : 0;

  const int status = BuildTool(job);
  if (status) {
    // The pieces of a failed operation are not handed out.
    DeleteAllBut(job.firstPieces, *p.tool);
    DeleteAllBut(job.secondPieces, *p.tool);
  }
  Delete(&job.cutter);
  if (job.toIsBody) Delete(p.toEntity);
  Delete(p.fromSheet);
  return status;
}
