/*
 * Keeps what is known about the faces of a thin body in kernel attributes on the faces: an offset,
 * the tags of the faces they came from, and marks for offset, gap and cap faces. These attributes
 * are the state the functions share, so they must be set before the boundary, smoothness and
 * matching queries run and be deleted only afterwards. Faces that arrive without them get them
 * back from a source face that coincides with them. The later functions combine marks with
 * topology and normals to find open edges, sort gap faces and list the face pairs a boolean should
 * match.
 */
#include "surfacing/thin_attributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/thin_feature_defs.h"

namespace {

// Smoothness of a gap face against a wall: 100 times the angular tolerance.
constexpr double kGapSmoothAngle = 100.0 * tw::kParallelTolerance;

// A definition of 0 is reported as a missing value and never reaches the kernel.
int CreateEmpty(int entity, int definition, int *attrib) {
  if (!definition) return KrMThinfeatValueMissing;
  return QZ_ATTRIB_create_empty(entity, definition, attrib);
}

// A mark has no fields filled in; its presence on the entity is all that the Has functions test.
int SetMark(int entity, int definition) {
  int a = 0;
  return CreateEmpty(entity, definition, &a);
}

// A missing definition or a failing query reads as unmarked, so callers get no error from here.
bool HasAttrib(int entity, int definition) {
  int a = 0;
  return definition && QZ_ENTITY_ask_first_attrib(entity, definition, &a) == QZ_ERROR_no_errors && a != 0;
}

// The one double or integer of an attribute's field 0; 3 for another count.
int ReadOneDouble(int attrib, double *value) {
  TWKernelArray<double> values;
  const int err = QZ_ATTRIB_ask_doubles(attrib, 0, values.count_out(), values.out());
  if (err) return err;
  // On another count the caller's value is left as it was.
  if (values.count() != 1) return KrMThinfeatValueMissing;
  *value = values[0];
  return 0;
}

int ReadOneInt(int attrib, int *value) {
  TWKernelArray<int> values;
  const int err = QZ_ATTRIB_ask_ints(attrib, 0, values.count_out(), values.out());
  if (err) return err;
  if (values.count() != 1) return KrMThinfeatValueMissing;
  *value = values[0];
  return 0;
}

// The value of the entity's first attribute of the definition; 3 when it has none.
template <class T>
int ReadFirst(int entity, int definition, T *value, int (*read)(int, T *)) {
  // The reader is passed in so that one lookup serves both doubles and integers. With several
  // attributes of the definition on the entity, only the first is read.
  int a = 0;
  if (!definition) return KrMThinfeatValueMissing;
  const int err = QZ_ENTITY_ask_first_attrib(entity, definition, &a);
  if (err) return err;
  return a ? read(a, value) : KrMThinfeatValueMissing;
}

// The result is 0 whatever happens, so that callers can return it directly.
int DeleteOf(int entity, int definition) {
  int n = 0;
  if (definition) (void)QZ_ENTITY_delete_attribs(entity, definition, &n);  // a clean-up: nothing reads it
  return 0;
}

bool IsIn(const std::vector<int> &tags, int tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

// Kernel memory for n values, released by the owner unless handed on.
template <class T>
int AllocArray(int n, TWKernelArray<T> *out) {
  void *memory = nullptr;
  // Room for at least one element is requested, so an empty result still has a block of memory
  // behind it.
  const int err = QZ_MEMORY_alloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1), &memory);
  if (err) return err;
  *out = TWKernelArray<T>(static_cast<T *>(memory));
  return 0;
}

}  // namespace

int KrMSetThinfeatOffset(int entity, double value) {
  int a = 0;
  const int err = CreateEmpty(entity, KrMGetThinfeatOffsetAttDef(), &a);
  return err ? err : QZ_ATTRIB_set_doubles(a, 0, 1, &value);
}

// The tag is stored as a plain integer, and later calls compare it with face tags by value.
int KrMSetThinfeatTrack(int entity, int tag) {
  int a = 0;
  const int err = CreateEmpty(entity, KrMGetThinfeatTrackAttDef(), &a);
  return err ? err : QZ_ATTRIB_set_ints(a, 0, 1, &tag);
}

int KrMSetThinfeatOffsetMark(int entity) { return SetMark(entity, KrMGetThinfeatOffsetMarkAttDef()); }
int KrMSetThinfeatGap(int entity) { return SetMark(entity, KrMGetThinfeatGapAttDef()); }
int KrMSetThinfeatCapFace(int entity) { return SetMark(entity, KrMGetThinfeatCapFaceAttDef()); }

int KrMGetThinfeatOffset(int entity, double *value) {
  return ReadFirst(entity, KrMGetThinfeatOffsetAttDef(), value, ReadOneDouble);
}

int KrMGetThinfeatTrack(int entity, int *tag) { return ReadFirst(entity, KrMGetThinfeatTrackAttDef(), tag, ReadOneInt); }

// Unlike KrMGetThinfeatTrack this reads each track attribute of the entity, as one face may stand
// for several source faces. A failure part way leaves the tags already added in the list.
int KrMCollectThinfeatTracks(int entity, TAG_LIST *out) {
  const int def = KrMGetThinfeatTrackAttDef();
  if (!def) return KrMThinfeatValueMissing;
  TWKernelArray<QZ_tag_t> attribs;
  const int err = QZ_ENTITY_ask_attribs(entity, def, attribs.count_out(), attribs.out());
  if (err) return err;
  for (int a : attribs) {
    int tag = 0;
    const int e = ReadOneInt(a, &tag);
    if (e) return e;
    out->add(tag);
  }
  return 0;
}

int KrMHasThinfeatOffsetMark(int entity) { return HasAttrib(entity, KrMGetThinfeatOffsetMarkAttDef()) ? 1 : 0; }
int KrMHasThinfeatGap(int entity) { return HasAttrib(entity, KrMGetThinfeatGapAttDef()) ? 1 : 0; }
int KrMHasThinfeatCapFace(int entity) { return HasAttrib(entity, KrMGetThinfeatCapFaceAttDef()) ? 1 : 0; }

// Called with null owners it only counts. An attribute whose owner cannot be read is left out of
// the count as well as the array, and an owner bearing two such attributes appears twice. The
// array is kernel memory that passes to the caller.
int KrMGetAttributeOwners(int definition, int **owners, int *count, int part) {
  *count = 0;
  if (owners) *owners = nullptr;
  TWKernelArray<QZ_tag_t> attribs;
  const int err = QZ_PART_ask_all_attribs(part, definition, attribs.count_out(), attribs.out());
  if (err) return err;
  if (!owners || attribs.count() == 0) {
    for (int a : attribs) {
      int owner = 0;
      if (QZ_ATTRIB_ask_owner(a, &owner) == QZ_ERROR_no_errors) ++*count;
    }
    return 0;
  }
  // The array is sized for the attributes found, so it can have more room than the count returned.
  TWKernelArray<int> out;
  const int e = AllocArray(attribs.count(), &out);
  if (e) return e;
  for (int a : attribs) {
    int owner = 0;
    if (QZ_ATTRIB_ask_owner(a, &owner) == QZ_ERROR_no_errors) out[static_cast<size_t>((*count)++)] = owner;
  }
  *owners = out.release();
  return 0;
}

int KrMGetThinfeatGapFaces(int part, int *count, int **owners) {
  return KrMGetAttributeOwners(KrMGetThinfeatGapAttDef(), owners, count, part);
}

int KrMGetCapFaceOwners(int part, int *count, int **owners) {
  return KrMGetAttributeOwners(KrMGetThinfeatCapFaceAttDef(), owners, count, part);
}

// Returns owners and their offsets as parallel arrays, either of which may be declined with null.
// Both arrays pass to the caller, who must release them even when the count is 0 or an error is
// returned.
int KrMGetThinfeatOwnersWithOffsets(int part, int definition, int *count, int **owners, double **offsets) {
  *count = 0;
  if (owners) *owners = nullptr;
  if (offsets) *offsets = nullptr;
  TWKernelArray<QZ_tag_t> attribs;
  int err = QZ_PART_ask_all_attribs(part, definition, attribs.count_out(), attribs.out());
  if (err) return err;
  TWKernelArray<int> ownerArray;
  TWKernelArray<double> offsetArray;
  if (owners && (err = AllocArray(attribs.count(), &ownerArray))) return err;
  if (offsets && (err = AllocArray(attribs.count(), &offsetArray))) return err;
  for (int a : attribs) {
    int owner = 0;
    err = QZ_ATTRIB_ask_owner(a, &owner);
    // An unreadable owner stops the loop, but the pairs read so far are still handed over along
    // with the error.
    if (err) break;
    double value = 0.0;
    // An owner without a readable offset is skipped before anything is stored, which keeps the
    // arrays in step. With three marked faces and no offset on the second, the count is 2 and the
    // third face sits at index 1.
    if (KrMGetThinfeatOffset(owner, &value) != 0) continue;
    if (owners) ownerArray[static_cast<size_t>(*count)] = owner;
    if (offsets) offsetArray[static_cast<size_t>(*count)] = value;
    ++*count;
  }
  if (owners) *owners = ownerArray.release();
  if (offsets) *offsets = offsetArray.release();
  return err;
}

int KrMGetOffsetMarkedFaces(int part, int *count, int **faces, double **offsets) {
  return KrMGetThinfeatOwnersWithOffsets(part, KrMGetThinfeatOffsetMarkAttDef(), count, faces, offsets);
}

int KrMGetCapFaces(int part, int *count, int **faces, double **offsets) {
  return KrMGetThinfeatOwnersWithOffsets(part, KrMGetThinfeatCapFaceAttDef(), count, faces, offsets);
}

// Copies the kernel arrays into vectors, replacing what they held, and lets the kernel memory go
// on return. caps chooses between the cap mark and the offset mark.
int KrMReadMarkedFacesWithOffsets(int part, bool caps, std::vector<int> *faces, std::vector<double> *offsets) {
  TWKernelArray<int> f;
  TWKernelArray<double> o;
  int n = 0;
  const int err = caps ? KrMGetCapFaces(part, &n, f.out(), o.out()) : KrMGetOffsetMarkedFaces(part, &n, f.out(), o.out());
  faces->assign(f.get(), f.get() + (f ? n : 0));
  offsets->assign(o.get(), o.get() + (o ? n : 0));
  return err;
}

int KrMGetZeroOffsetFaces(int body, int *count, int **faces) {
  *count = 0;
  std::vector<int> marked;
  std::vector<double> offsets;
  const int err = KrMReadMarkedFacesWithOffsets(body, false, &marked, &offsets);
  if (err) return err;
  std::vector<int> zero;
  // An offset counts as zero when its size, whatever its sign, is below the linear tolerance. A
  // face is taken once even if it was listed more than once.
  for (size_t i = 0; i < marked.size(); ++i)
    if (std::fabs(offsets[i]) < tw::kLinearTolerance && !IsIn(zero, marked[i])) zero.push_back(marked[i]);
  *count = static_cast<int>(zero.size());
  // With null faces the call ends here, the count already being set.
  if (!faces) return 0;
  *faces = nullptr;
  if (zero.empty()) return 0;
  TWKernelArray<int> out;
  const int e = AllocArray(*count, &out);
  if (e) return e;
  std::copy(zero.begin(), zero.end(), out.get());
  *faces = out.release();
  return 0;
}

int KrMDeleteThinfeatAttributesOfEntity(int entity) {
  for (int def : {KrMGetThinfeatOffsetAttDef(), KrMGetThinfeatTrackAttDef(), KrMGetThinfeatOffsetMarkAttDef(),
                  KrMGetThinfeatGapAttDef(), KrMGetThinfeatCapFaceAttDef()})
    DeleteOf(entity, def);
  return 0;
}

// Works on the whole part and also removes the mark, keep and delete attributes, which
// KrMDeleteThinfeatAttributesOfEntity leaves in place.
int KrMDeleteThinFeatureAttributes(int part) {
  for (int def : {KrMGetThinfeatOffsetAttDef(), KrMGetThinfeatTrackAttDef(), KrMGetThinfeatOffsetMarkAttDef(),
                  KrMGetThinfeatGapAttDef(), KrMGetThinfeatCapFaceAttDef(), TW_get_mark_attribute_definition(),
                  TW_get_keep_attribute_definition(), TW_get_delete_attribute_definition()}) {
    int n = 0;
    // A clean-up at the end of every path: an attribute that will not go only stays behind.
    if (def) (void)QZ_PART_delete_attribs(part, def, &n);
  }
  return 0;
}

int KrMDeleteThinfeatOffsetAttributes(int entity) {
  DeleteOf(entity, KrMGetThinfeatOffsetAttDef());
  return DeleteOf(entity, KrMGetThinfeatOffsetMarkAttDef());
}

int KrMDeleteThinfeatGapAttributes(int entity) { return DeleteOf(entity, KrMGetThinfeatGapAttDef()); }

// Copies what the source has and skips what it lacks, without clearing anything from the target.
// Of several tracks only the first is carried over. An error stops the copying, with the earlier
// attributes already on the target.
int KrMCopyThinfeatAttributes(int target, int source) {
  int tag = 0;
  int err = 0;
  if (KrMGetThinfeatTrack(source, &tag) == 0 && (err = KrMSetThinfeatTrack(target, tag))) return err;
  double offset = 0.0;
  if (KrMGetThinfeatOffset(source, &offset) == 0 && (err = KrMSetThinfeatOffset(target, offset))) return err;
  if (KrMHasThinfeatOffsetMark(source) && (err = KrMSetThinfeatOffsetMark(target))) return err;
  if (KrMHasThinfeatGap(source) && (err = KrMSetThinfeatGap(target))) return err;
  if (KrMHasThinfeatCapFace(source) && (err = KrMSetThinfeatCapFace(target))) return err;
  return 0;
}

// Works in two passes. The first strikes out the walls and gaps that some face of the body already
// tracks; the second matches the untracked faces by geometry against those left. With walls 11 and
// 12, gap 21 and faces tracking 11 and 21, an untracked face is compared with 12 alone.
int KrMTransferThinfeatAttributesByGeometry(int body, TAG_LIST *wallFaces, TAG_LIST *gapFaces) {
  std::vector<int> walls = wallFaces ? wallFaces->to_vector() : std::vector<int>();
  std::vector<int> gaps = gapFaces ? gapFaces->to_vector() : std::vector<int>();
  std::vector<int> faces;
  const int err = TWAskKernelList(QZ_BODY_ask_faces, body, &faces);
  if (err) return err;
  std::vector<int> untracked;
  for (int face : faces) {
    int source = 0;
    if (KrMGetThinfeatTrack(face, &source) != 0) {
      untracked.push_back(face);
      continue;
    }
    // Struck entries become 0 and are not erased, since KrMFindCoincidentFace passes over zeros.
    // The local vectors are changed, not the caller's lists.
    auto wall = std::find(walls.begin(), walls.end(), source);
    if (wall != walls.end()) {
      *wall = 0;
      continue;
    }
    std::replace(gaps.begin(), gaps.end(), source, 0);
  }
  for (int face : untracked) {
    int match = 0;
    int e = KrMFindCoincidentFace(face, &match, walls.data(), static_cast<int>(walls.size()));
    if (e) return e;
    // Gaps are tried only when no wall coincides, so a wall wins over a gap in the same place.
    if (!match && (e = KrMFindCoincidentFace(face, &match, gaps.data(), static_cast<int>(gaps.size())))) return e;
    if (match && (e = KrMCopyThinfeatAttributes(face, match))) return e;
  }
  return 0;
}

// Makes a sheet body from the faces and sees that its faces carry the attributes of their
// originals. An error after the sheet is made leaves the body in place with its tag in *sheet, so
// the caller must deal with it.
int KrMMakeThinSheet(const std::vector<int> &faces, int *sheet) {
  TWSetCurrentFeatureName(TWWideString("_QZ_FACE_make_sheet_body"));
  int err = QZ_FACE_make_sheet_body(static_cast<int>(faces.size()), faces.data(), sheet);
  TWClearCurrentFeatureName();
  if (err) return err;
  std::vector<int> copies;
  if ((err = TWAskKernelList(QZ_BODY_ask_faces, *sheet, &copies))) return err;
  for (int copy : copies) {
    int track = 0, source = 0;
    // A copy that has a track, an offset mark or a cap mark is taken to have kept its attributes,
    // which spares the geometric search and a second set of the same attributes.
    if (KrMGetThinfeatTrack(copy, &track) == 0 || KrMHasThinfeatOffsetMark(copy) || KrMHasThinfeatCapFace(copy)) continue;
    if ((err = KrMFindCoincidentFace(copy, &source, faces.data(), static_cast<int>(faces.size())))) return err;
    if (source && (err = KrMCopyThinfeatAttributes(copy, source))) return err;
  }
  return 0;
}

// A border edge, an edge of more than two faces and a failed query all give 0.
int KrMIsEdgeBetweenOffsetFaces(int edge) {
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  return ok && faces.size() == 2 && KrMHasThinfeatOffsetMark(faces[0]) && KrMHasThinfeatOffsetMark(faces[1]) ? 1 : 0;
}

int KrMIsVertexBetweenOffsetFaces(int vertex) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), orients.out()) != QZ_ERROR_no_errors)
    return 0;
  // One edge that fails the test settles the answer. A vertex without edges passes, as there is
  // nothing to fail.
  for (int edge : edges)
    if (!KrMIsEdgeBetweenOffsetFaces(edge)) return 0;
  return 1;
}

// On a border edge the single face must carry the offset mark. Between two faces one must be
// marked and the other a gap face, in either order.
int KrMIsOpenOffsetEdge(int edge) {
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok) return 0;
  if (faces.size() == 1) return KrMHasThinfeatOffsetMark(faces[0]);
  if (faces.size() != 2) return 0;
  const bool a = KrMHasThinfeatOffsetMark(faces[0]), b = KrMHasThinfeatOffsetMark(faces[1]);
  return (a && KrMHasThinfeatGap(faces[1])) || (b && KrMHasThinfeatGap(faces[0])) ? 1 : 0;
}

int KrMAreFacesCoincident(int a, int b) {
  const QZ_FACE_is_coincident_o_t options{.o_t_version = 2, .reserved = {0, 0}};
  int result = QZ_FACE_coi_no_c;
  if (TWFaceCoincidence(a, b, tw::kLinearTolerance, &options, &result) != QZ_ERROR_no_errors) return 0;
  // Partial overlap does not count: only the kernel's answer that the faces are the same gives 1,
  // and a failed comparison gives 0.
  return result == QZ_FACE_coi_same_c ? 1 : 0;
}

// Takes the first coinciding face in list order. Zeros in the list are skipped, which
// KrMTransferThinfeatAttributesByGeometry relies on. Finding none is not an error; *out is then 0.
int KrMFindCoincidentFace(int face, int *out, const int *faces, int count) {
  *out = 0;
  for (int i = 0; i < count; ++i)
    if (faces[i] && KrMAreFacesCoincident(face, faces[i])) {
      *out = faces[i];
      break;
    }
  return 0;
}

// The list is emptied first. A face that meets this one along two edges is passed to the list
// twice.
int KrMGetAdjacentFaces(int face, TAG_LIST *out) {
  *out = TAG_LIST();
  std::vector<int> edges;
  int err = TWAskKernelList(QZ_FACE_ask_edges, face, &edges);
  if (err) return err;
  for (int edge : edges) {
    std::vector<int> faces;
    if ((err = TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces))) return err;
    for (int f : faces)
      if (f != face) out->add_no_check(f);
  }
  return 0;
}

// Gives the ring of faces around the set, leaving out members that neighbour each other. Unlike
// KrMGetAdjacentFaces it adds to what out already holds.
int KrMCollectNeighbourFaces(TAG_LIST *faces, TAG_LIST *out) {
  for (int face : faces->to_vector()) {
    TAG_LIST adjacent;
    const int err = KrMGetAdjacentFaces(face, &adjacent);
    if (err) return err;
    for (int f : adjacent.to_vector())
      if (faces->find(f) < 0) out->add(f);
  }
  return 0;
}

int KrMCollectCommonEdges(TAG_LIST *a, TAG_LIST *b, TAG_LIST *out) {
  for (int fa : a->to_vector()) {
    bool ok = false;
    const std::vector<int> edgesA = TWAskKernelList(QZ_FACE_ask_edges, fa, &ok);
    for (int fb : b->to_vector()) {
      // A face present in both lists would share all its edges with itself, so that pairing is
      // left out.
      if (fb == fa) continue;
      const std::vector<int> edgesB = TWAskKernelList(QZ_FACE_ask_edges, fb);
      for (int e : edgesA)
        if (IsIn(edgesB, e)) out->add(e);
    }
  }
  return 0;
}

// Prefers the edges where offset-marked faces meet gap faces. If there are no gap faces, or they
// add no edge, it falls back to the free border of the sheet.
int KrMGetOpenBoundaryEdges(int body, TAG_LIST *out) {
  std::vector<int> marked, gaps;
  int err = 0;
  {
    TWKernelArray<int> g;
    int n = 0;
    if ((err = KrMGetThinfeatGapFaces(body, &n, g.out()))) return err;
    gaps.assign(g.get(), g.get() + (g ? n : 0));
  }
  // Every marked face bounds, whether or not its offset can be read.
  {
    TWKernelArray<int> m;
    int n = 0;
    if ((err = KrMGetAttributeOwners(KrMGetThinfeatOffsetMarkAttDef(), m.out(), &n, body))) return err;
    marked.assign(m.get(), m.get() + (m ? n : 0));
  }
  if (!gaps.empty()) {
    TAG_LIST walls, gapList;
    walls.add(marked.data(), static_cast<int>(marked.size()));
    gapList.add(gaps.data(), static_cast<int>(gaps.size()));
    // The list may arrive with edges in it, so success is judged by its growth and not by its
    // being non-empty.
    const int before = out->valid_count();
    if ((err = KrMCollectCommonEdges(&walls, &gapList, out))) return err;
    if (out->valid_count() > before) return 0;
  }
  std::vector<int> edges;
  if ((err = TWAskKernelList(QZ_BODY_ask_edges, body, &edges))) return err;
  for (int edge : edges) {
    bool ok = false;
    // An edge with a single fin has a face on one side only, which makes it a border of the sheet.
    if (TWAskKernelList(QZ_EDGE_ask_fins, edge, &ok).size() == 1 && ok) out->add(edge);
  }
  return 0;
}

// Measures the angle between the two face normals at the middle of the edge. It returns -1 when
// the edge does not have two faces or something cannot be measured, so callers must compare with 1
// and not test for non-zero.
int KrMIsEdgeSmoothWithin(int edge, double angle) {
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok || faces.size() != 2) return -1;
  double mid[3], n0[3], n1[3];
  if (TWGetEdgeMidPoint(edge, mid) != 0) return -1;
  if (TWGetFaceNormalAtPosition(faces[0], mid, n0) != 0 || TWGetFaceNormalAtPosition(faces[1], mid, n1) != 0) return -1;
  double c[3];
  TWCrossProductXYZ(c, n0, n1);
  const double sine = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const double cosine = n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2];
  // Using both sine and cosine tells parallel normals from opposed ones, whose sine is also 0.
  // Normals (0,0,1) and (0,1,0) give sine 1 and cosine 0, an angle of pi/2; opposed normals give
  // pi. The length of the normals cancels out.
  return std::atan2(sine, cosine) <= angle ? 1 : 0;
}

int KrMHasSmoothOpenBoundaryEdge(int body) {
  TAG_LIST open;
  if (KrMGetOpenBoundaryEdges(body, &open) != 0) return 0;
  for (int edge : open.to_vector())
    if (KrMIsEdgeSmoothWithin(edge, tw::kParallelTolerance) == 1) return 1;
  return 0;
}

// Collects the tracks of the gap faces, meaning the tags of their source faces, not the gap faces
// of this body. An edge whose convexity cannot be found is skipped and does not fail the call.
int KrMFindConcaveGapFaces(int body, TAG_LIST *out) {
  TAG_LIST open;
  int err = KrMGetOpenBoundaryEdges(body, &open);
  if (err) return err;
  for (int edge : open.to_vector()) {
    int kind = 0;
    if (TWFindEdgeConvexity(edge, &kind) != 0 || kind != TWConvexityConcave) continue;
    std::vector<int> faces;
    if ((err = TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces))) return err;
    if (faces.size() != 2) continue;
    for (int f : faces)
      if (KrMHasThinfeatGap(f)) {
        int tag = 0;
        if (KrMGetThinfeatTrack(f, &tag) == 0) out->add(tag);
        // The first gap face of the edge decides, even when it has no readable track.
        break;
      }
  }
  return 0;
}

// Removes from the list each gap face that runs smoothly into an offset-marked face along at least
// one edge. Only edges shared with such a face are looked at.
int KrMPruneSmoothGapFaces(TAG_LIST *gapFaces) {
  for (int gap : gapFaces->to_vector()) {
    std::vector<int> edges;
    int err = TWAskKernelList(QZ_FACE_ask_edges, gap, &edges);
    if (err) return err;
    for (int edge : edges) {
      std::vector<int> faces;
      if ((err = TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces))) return err;
      bool besideWall = false;
      for (int f : faces) besideWall = besideWall || (f != gap && KrMHasThinfeatOffsetMark(f));
      if (!besideWall) continue;
      if (KrMIsEdgeSmoothWithin(edge, kGapSmoothAngle) == 1) {
        gapFaces->remove(gap);
        break;
      }
      // Reached for wall edges that are not smooth, including those that could not be measured.
      // Edges handled before a smooth one is found have already been reset when the gap face is
      // dropped.
      int state = 0;
      if ((err = QZ_EDGE_reset_precision(edge, &state))) return err;
    }
  }
  return 0;
}

int KrMDeleteUnmarkedSheetFaces(int sheet) {
  std::vector<int> faces;
  int err = TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces);
  if (err) return err;
  std::vector<int> unmarked;
  for (int face : faces)
    if (!KrMHasThinfeatOffsetMark(face)) unmarked.push_back(face);
  return TWDeleteSheetFaces(static_cast<int>(unmarked.size()), unmarked.data(), false);
}

// Pairs each zero-offset face of the thin body with the base faces it tracks, as overlap regions
// for a boolean. A face tracking two sources gives two regions.
int KrMCollectThinBodyMatches(int baseBody, int thinBody, QZ_boolean_matched_region_t *record,
                              std::vector<QZ_boolean_match_region_t> *entries) {
  std::vector<int> walls, caps;
  std::vector<double> offsets;
  int err = KrMReadMarkedFacesWithOffsets(baseBody, false, &walls, &offsets);
  if (err) return err;
  if ((err = KrMReadMarkedFacesWithOffsets(baseBody, true, &caps, &offsets))) return err;
  // The marked walls and caps of the base body serve only to limit the number of regions; two
  // walls and one cap allow three.
  const size_t room = walls.size() + caps.size();
  TWKernelArray<int> zero;
  int n = 0;
  if ((err = KrMGetZeroOffsetFaces(thinBody, &n, zero.out()))) return err;
  entries->clear();
  for (int i = 0; i < n; ++i) {
    TAG_LIST tracks;
    if ((err = KrMCollectThinfeatTracks(zero[static_cast<size_t>(i)], &tracks))) return err;
    for (int source : tracks.to_vector()) {
      // This leaves the inner loop only; later faces still have their tracks read but add nothing.
      if (entries->size() >= room) break;
      entries->push_back({.o_t_version = 1,
                          .regions = {source, zero[static_cast<size_t>(i)]},
                          .match_type = QZ_boolean_match_overlap_c,
                          .tolerance = tw::kLinearTolerance});
    }
  }
  // Without zero-offset faces the record is left as the caller set it up, and entries is empty.
  if (n == 0) return 0;
  record->n_match_regions = static_cast<int>(entries->size());
  // The record points into the vector's storage, so entries must outlive the record's use and must
  // not grow or be cleared before then.
  record->match_regions = entries->data();
  record->match_style = QZ_boolean_match_style_relax_c;
  return 0;
}
