/*
 * Provides marker attributes, segment ids, face queries by layer or feature, and the start point
 * of a profile. The definitions made here are found by name or created on first use, so functions
 * fetch theirs each time and treat 0 as failure. Segment ids are stored as a pair of words, of
 * which the readers return the first. For profiles, TWGetProfileGeometry must run first: it fills
 * the structure from a wire or a sheet, and the start-point getter only copies from it, refusing
 * one whose profile is 0.
 */
#include "moniker/material_services.h"
#include "moniker/feature_ids.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;

// With no fields the attribute is a pure marker: its presence on an entity is all it says.
int FindOrCreate(const char *name, int nFields, const int *fieldTypes) {
  return TWFindOrCreateAttributeDef(name, QZ_ATTDEF_class_01_c, nFields, fieldTypes);
}

const int kIntField[] = {QZ_ATTRIB_field_integer_c};

// The single integer field takes an array, so both words sit in field 0: the segment id at index
// 0, the owner id at index 1.
int SegmentIdDef() { return FindOrCreate("Tinsmith/SegmentId", 1, kIntField); }

// Takes over a kernel array: the tags are copied and the array is freed at once, so callers can
// leave their loops early without leaking. Call it only after the query that filled the array has
// succeeded.
std::vector<int> Owned(int n, QZ_tag_t *tags) {
  std::vector<int> out(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

// Replaces the entity's single integer attribute of the definition.
int SetInts(int entity, int def, int n, const int *values) {
  QZ_tag_t old = 0;
  // A failed lookup is not reported here; the creation that follows gives its own code.
  if (QZ_ENTITY_ask_first_attrib(entity, def, &old) == QZ_ERROR_no_errors && old) QZ_ENTITY_delete(1, &old);
  QZ_tag_t attrib = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &attrib);
  if (err) return err;
  err = QZ_ATTRIB_set_ints(attrib, 0, n, values);
  // An attribute that got no values is removed, so readers do not meet an empty one. The earlier
  // value is already gone by then.
  if (err) QZ_ENTITY_delete(1, &attrib);
  return err;
}

bool Point(QZ_tag_t vertex, double out[3]) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  // Kernel codes are non-zero on failure, so the chain stops at the first failed call and out is
  // written only when all succeed.
  if (QZ_VERTEX_ask_point(vertex, &point) || !point || QZ_POINT_ask(point, &sf)) return false;
  for (int i = 0; i < 3; ++i) out[i] = sf.position.coord[i];
  return true;
}

// Unit tangent of the edge at the vertex, pointing into the edge when `away`, else along its
// direction of travel arriving there.
bool TangentAt(QZ_tag_t edge, const double p[3], bool forward, double out[3]) {
  QZ_tag_t curve = 0;
  QZ_logical_t sameSense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_oriented_curve(edge, &curve, &sameSense) || !curve) return false;
  QZ_VECTOR_t position{};
  for (int i = 0; i < 3; ++i) position.coord[i] = p[i];
  double t = 0;
  // Turns the position into the curve parameter t; the evaluation then puts the point in values[0]
  // and the first derivative in values[1].
  if (QZ_CURVE_parameterise_vector(curve, &position, &t)) return false;
  QZ_VECTOR_t values[2]{};
  if (QZ_CURVE_eval(curve, t, 1, values)) return false;
  const double length = std::sqrt(values[1].coord[0] * values[1].coord[0] + values[1].coord[1] * values[1].coord[1] +
                                  values[1].coord[2] * values[1].coord[2]);
  // A derivative this short gives no usable direction, and dividing by it would blow up the
  // result.
  if (length <= 1e-8) return false;
  // Two reversals cancel. The derivative keeps its sign when the curve sense and forward are both
  // true or both false, and is flipped when just one of them is false.
  const double sign = ((sameSense != QZ_LOGICAL_false) == forward) ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) out[i] = sign * values[1].coord[i] / length;
  return true;
}

// A ring edge has no vertex: its start is where its interval begins along the fin.
bool RingStart(QZ_tag_t edge, bool forward, double out[3]) {
  QZ_tag_t curve = 0;
  QZ_logical_t sameSense = QZ_LOGICAL_true;
  QZ_INTERVAL_t interval{};
  if (QZ_EDGE_ask_oriented_curve(edge, &curve, &sameSense) || !curve || QZ_EDGE_find_interval(edge, &interval))
    return false;
  // Same parity as in TangentAt. For an interval of 2 to 5 with the curve along the edge, a
  // forward walk starts at 2 and a backward one at 5.
  const bool low = (sameSense != QZ_LOGICAL_false) == forward;
  QZ_VECTOR_t p{};
  if (QZ_CURVE_eval(curve, low ? interval.value[0] : interval.value[1], 0, &p)) return false;
  for (int i = 0; i < 3; ++i) out[i] = p.coord[i];
  return true;
}

// The start of a sheet: the first fin of the first face's outer loop.
int SheetStart(int profile, KrMProfileGeometry *g) {
  int nFaces = 0;
  QZ_tag_t *faces = nullptr;
  if (QZ_BODY_ask_faces(profile, &nFaces, &faces) || nFaces < 1) {
    QZ_MEMORY_free(faces);
    return 4;
  }
  const QZ_tag_t face = faces[0];
  QZ_MEMORY_free(faces);
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  QZ_class_t surfClass = 0;
  // A curved face or a failed query here is no error: planar and normal keep the values they came
  // in with, and the start is still searched.
  if (QZ_FACE_ask_oriented_surf(face, &surf, &orientation) == 0 && surf && QZ_ENTITY_ask_class(surf, &surfClass) == 0 &&
      surfClass == QZ_CLASS_plane) {
    QZ_PLANE_sf_t plane{};
    if (QZ_PLANE_ask(surf, &plane) == 0) {
      // A face oriented against its surface has the opposite normal, so the plane's axis is
      // flipped to give the face's own.
      const double sign = orientation != QZ_LOGICAL_false ? 1.0 : -1.0;
      for (int i = 0; i < 3; ++i) g->normal[i] = sign * plane.basis_set.axis.coord[i];
      g->planar = 1;
    }
  }
  int nLoops = 0;
  QZ_tag_t *loops = nullptr;
  if (QZ_FACE_ask_loops(face, &nLoops, &loops) || nLoops < 1) {
    QZ_MEMORY_free(loops);
    return 4;
  }
  // The first loop serves as the fallback when none is reported as outer or likely outer.
  QZ_tag_t loop = loops[0];
  for (int i = 0; i < nLoops; ++i) {
    int type = 0;
    if (QZ_LOOP_ask_type(loops[i], &type) == 0 &&
        (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_likely_outer_c)) {
      loop = loops[i];
      break;
    }
  }
  QZ_MEMORY_free(loops);
  int nFins = 0;
  QZ_tag_t *fins = nullptr;
  if (QZ_LOOP_ask_fins(loop, &nFins, &fins) || nFins < 1) {
    QZ_MEMORY_free(fins);
    return 4;
  }
  const QZ_tag_t fin = fins[0];
  QZ_MEMORY_free(fins);
  QZ_tag_t edge = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_FIN_ask_edge(fin, &edge) || QZ_FIN_is_positive(fin, &positive) || QZ_EDGE_ask_vertices(edge, vertices))
    return 4;
  const bool forward = positive != QZ_LOGICAL_false;
  // A fin that runs against its edge starts at the edge's second vertex.
  const QZ_tag_t start = forward ? vertices[0] : vertices[1];
  // No vertex means a ring edge, whose start comes from its interval. The start must be set before
  // TangentAt, which evaluates the curve at that point.
  if (start ? !Point(start, g->start) : !RingStart(edge, forward, g->start)) return 4;
  return TangentAt(edge, g->start, forward, g->tangent) ? 0 : 4;
}

// The start of a wire: an end vertex of an open wire (else the first edge's first vertex),
// with the tangent leading into the wire.
int WireStart(int profile, KrMProfileGeometry *g) {
  int nEdges = 0;
  QZ_tag_t *edges = nullptr;
  if (QZ_BODY_ask_edges(profile, &nEdges, &edges) || nEdges < 1) {
    QZ_MEMORY_free(edges);
    return 4;
  }
  const std::vector<int> all = Owned(nEdges, edges);
  for (int e : all) {
    QZ_tag_t vertices[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, vertices)) return 4;
    for (int k = 0; k < 2; ++k) {
      int n = 0;
      QZ_tag_t *around = nullptr;
      QZ_logical_t *orients = nullptr;
      // Only the number of edges at the vertex matters, so both arrays are dropped right away.
      // Ring edges have no vertices and are skipped.
      if (!vertices[k] || QZ_VERTEX_ask_oriented_edges(vertices[k], &n, &around, &orients)) continue;
      QZ_MEMORY_free(around);
      QZ_MEMORY_free(orients);
      // A vertex with a single edge is an open end. From the edge's first vertex the tangent
      // follows the edge, from its second it runs against it, so it leads into the wire either
      // way. If the point or tangent cannot be had, the search goes on to the next end.
      if (n == 1 && Point(vertices[k], g->start) && TangentAt(e, g->start, k == 0, g->tangent)) return 0;
    }
  }
  // Reached when no open end was usable, as in a closed wire; the first edge is then taken in its
  // own direction.
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(all[0], vertices)) return 4;
  if (vertices[0] ? !Point(vertices[0], g->start) : !RingStart(all[0], true, g->start)) return 4;
  return TangentAt(all[0], g->start, true, g->tangent) ? 0 : 4;
}

}  // namespace

int TW_get_temp_storage_attribute_definition() { return FindOrCreate("Tinsmith/WorkTempStorage", 0, nullptr); }
int TW_get_merge_attribute_definition() { return FindOrCreate("Tinsmith/WorkMerge", 0, nullptr); }
int KrMGetThickenTrackAttdef() { return FindOrCreate("Tinsmith/ThickenTrack", 1, kIntField); }
int TWGetSMMoldEdgeTagAttributeDef() { return FindOrCreate("Tinsmith/SMMoldEdgeTag", 0, nullptr); }

// An untagged edge is a success with *tagged 0; a non-zero result means the question could not be
// answered.
int TWSMIsTaggedMoldEdge(int edge, int *tagged) {
  if (!tagged) return QZ_ERROR_bad_argument;
  *tagged = 0;
  const int def = TWGetSMMoldEdgeTagAttributeDef();
  if (!def) return kFailed;
  QZ_tag_t attrib = 0;
  const int err = QZ_ENTITY_ask_first_attrib(edge, def, &attrib);
  if (err) return err;
  *tagged = attrib != 0;
  return 0;
}

int TWSMPutMoldEdgeAttribute(int edge) {
  int tagged = 0;
  const int err = TWSMIsTaggedMoldEdge(edge, &tagged);
  // An edge already tagged returns 0 here, so repeated calls leave one tag. Passing this line also
  // proves that the definition exists.
  if (err || tagged) return err;
  QZ_tag_t attrib = 0;
  return QZ_ATTRIB_create_empty(edge, TWGetSMMoldEdgeTagAttributeDef(), &attrib);
}

int KrMGetFacesOnLayer(int body, int layer, TAG_LIST *faces) {
  if (!faces) return kFailed;
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(body, layer, &faceAttributes, &bendAttributes)) return kFailed;
  // Owners of face attributes are added before owners of bend attributes. An attribute whose owner
  // cannot be had is left out without failing the call.
  for (const TAG_LIST *list : {&faceAttributes, &bendAttributes}) {
    for (int attribute : list->to_vector()) {
      QZ_tag_t owner = 0;
      if (QZ_ATTRIB_ask_owner(attribute, &owner) == 0 && owner) faces->add(owner);
    }
  }
  return 0;
}

int TWSMStripSMBendAndFaceAttributes(int body) {
  const int def = TWGetSMFABAttributeDef();
  if (!def) return kFailed;
  int n = 0;
  QZ_tag_t *faces = nullptr;
  const int err = QZ_BODY_ask_faces(body, &n, &faces);
  if (err) return err;
  // Only faces are visited, so attributes of this definition on edges stay. A failed delete ends
  // the walk with the earlier faces already stripped.
  for (int face : Owned(n, faces)) {
    int count = 0;
    QZ_tag_t *attribs = nullptr;
    if (QZ_ENTITY_ask_attribs(face, def, &count, &attribs) == 0 && count > 0) {
      const int status = QZ_ENTITY_delete(count, attribs);
      QZ_MEMORY_free(attribs);
      if (status) return status;
    } else {
      QZ_MEMORY_free(attribs);
    }
  }
  return 0;
}

int KrMMNKRSetSegmentId(int, int entity, int segmentId, int ownerId) {
  const int def = SegmentIdDef();
  if (!def) return kFailed;
  const int values[2] = {segmentId, ownerId};
  // SetInts replaces the first segment attribute, and whatever kernel code it returns becomes -1.
  return SetInts(entity, def, 2, values) ? kFailed : 0;
}

// Creates a further attribute beside those the entity has, unlike KrMMNKRSetSegmentId. After
// adding 4 and then 9, KrMMNKRGetSegmentIds lists both, while KrMGetEdgeSegmentId reports just the
// first attribute's id.
int KrMMNKRAddSegmentId(int, int entity, int segmentId, int ownerId) {
  const int def = SegmentIdDef();
  if (!def || !entity) return kFailed;
  const int values[2] = {segmentId, ownerId};
  QZ_tag_t attrib = 0;
  if (QZ_ATTRIB_create_empty(entity, def, &attrib)) return kFailed;
  if (QZ_ATTRIB_set_ints(attrib, 0, 2, values) == QZ_ERROR_no_errors) return 0;
  QZ_ENTITY_delete(1, &attrib);
  return kFailed;
}

int KrMMNKRGetSegmentIds(int entity, std::vector<int> *ids) {
  const int def = SegmentIdDef();
  if (!def || !ids) return kFailed;
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  if (QZ_ENTITY_ask_attribs(entity, def, &n, &attribs)) return kFailed;
  int result = 0;
  for (QZ_tag_t attrib : Owned(n, attribs)) {
    int id = 0;
    // Reads index 0 of field 0, the segment id, and ignores the owner word. Ids are appended to
    // what the caller's vector holds, and those read before a failure remain.
    if (QZ_ATTRIB_ask_nth_int(attrib, 0, 0, &id)) {
      result = kFailed;
      break;
    }
    ids->push_back(id);
  }
  return result;
}

// Writes at most one id whatever the capacity. An edge without a segment is a success with ids[0]
// and *found both 0.
int KrMGetEdgeSegmentId(int edge, int *ids, int capacity, int *found) {
  if (!ids || capacity < 1 || !found) return kFailed;
  *found = 0;
  ids[0] = 0;
  const int def = SegmentIdDef();
  if (!def) return kFailed;
  QZ_tag_t attrib = 0;
  if (QZ_ENTITY_ask_first_attrib(edge, def, &attrib)) return kFailed;
  if (!attrib) return 0;
  int n = 0;
  int *values = nullptr;
  if (QZ_ATTRIB_ask_ints(attrib, 0, &n, &values)) return kFailed;
  if (n > 0) {
    ids[0] = values[0];
    *found = 1;
  }
  QZ_MEMORY_free(values);
  return 0;
}

int KrMMNKRGetSegmentId(int entity, int *segmentId) {
  int found = 0;
  // The found flag is dropped, so a result of 0 can mean no segment or a stored 0. A null
  // segmentId is refused by the callee.
  return KrMGetEdgeSegmentId(entity, segmentId, 1, &found);
}

int KrMMNKRRelateEntityToEdge(int sourceEdge, int entity, int flag) {
  if (!sourceEdge || !entity) return kFailed;
  // A source edge without a name is no error; its segment id is still passed on.
  if (KrMHasMoniker(sourceEdge) && KrMMNKRCopyMonikerAttribsFromEntityToEntity(sourceEdge, entity, flag) < 0)
    return kFailed;
  int segment = 0;
  if (KrMMNKRGetSegmentId(sourceEdge, &segment) < 0) return kFailed;
  // A segment of 0 leaves the entity's own segment attribute as it is; otherwise the id is written
  // with owner 0.
  return segment ? KrMMNKRSetSegmentId(0, entity, segment, 0) : 0;
}

int KrMMNKRNameSideFaceFromEdge(int, int face, int edge, int id) {
  if (!face || !edge) return kFailed;
  // The edge tag becomes the name's value and the id its extra word, which is the word
  // KrMMNKRGetAllFacesOfFeatureWithOid compares.
  return KrMReplaceMonikerName(face, KrMMonikerLateral, edge, id) < 0 ? kFailed : 0;
}

int KrMMNKRGetAllFacesOfFeatureWithOid(int body, int oid, TAG_LIST *faces) {
  if (!faces) return kFailed;
  int n = 0;
  QZ_tag_t *all = nullptr;
  if (QZ_BODY_ask_faces(body, &n, &all)) return kFailed;
  for (int face : Owned(n, all)) {
    KrMMonikerName name{};
    // Only the name is consulted, so a face tied to the feature by association alone is not
    // listed.
    if (KrMGetMoniker(face, &name) == 0 && name.extra == oid) faces->add(face);
  }
  return 0;
}

// Removes the feature association; a feature given in the face's name stays.
int KrMMNKRDeleteCIDAttribOnEntity(int face) { return KrMMNKRClearFaceFeatureAssociation(face); }

int KrMMNKRCheckFeatureFaces(int body, int oid, TAG_LIST *faces) {
  return KrMMNKRGetAllFacesOfFeatureWithOid(body, oid, faces);
}

int TWGetProfileGeometry(int profile, KrMProfileGeometry *geometry) {
  if (!geometry) return 4;
  *geometry = KrMProfileGeometry{};
  int type = 0;
  if (QZ_BODY_ask_type(profile, &type)) return 4;
  geometry->profile = profile;
  // Every body type other than a wire takes the sheet path and so needs at least one face.
  const int status = type == QZ_BODY_type_wire_c ? WireStart(profile, geometry) : SheetStart(profile, geometry);
  // The start may be partly filled after a failure, so the profile is set back to 0 to mark the
  // structure as unusable.
  if (status) geometry->profile = 0;
  return status;
}

int TWGetStartPointAndTangentOnProfileGeometry(const KrMProfileGeometry *geometry, double point[3], double tangent[3],
                                               int) {
  // The profile test turns away a structure whose filling failed, before either output is written.
  if (!geometry || !geometry->profile || !point || !tangent) return kFailed;
  for (int i = 0; i < 3; ++i) {
    point[i] = geometry->start[i];
    tangent[i] = geometry->tangent[i];
  }
  return 0;
}
