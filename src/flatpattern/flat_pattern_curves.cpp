/*
 * Turns a sheet-metal body and one of its faces into a list of 2-D flat-pattern curves. The work
 * runs in a fixed order: the face's SM id is read, the body is unbent if asked, and the outward
 * planes of the face and its opposite are taken. Bend and gusset centre lines are packed next, and
 * then the body is rendered and its classified edges appended. The id ties the steps together,
 * because face tags may not survive the unbend. The body is modified along the way under a
 * partition mark, which is committed only when the caller wanted the flat itself.
 */
#include "flatpattern/flat_pattern_curves.h"

#include <qz/qz.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "flatpattern/centre_lines.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "flatpattern/rendered_line_classes.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/kernel_error_report.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// Fills a local plane and assigns it at the end, so *out keeps its old value when either query
// fails. The x direction is the surface's reference direction as stored; only the normal is
// normalised here.
bool PlaneOfFace(int face, TWSMLayerPlane *out) {
  QZ_PLANE_sf_t sf{};
  if (!TWGetFacePlane(face, &sf)) return false;
  double normal[3];
  // The plane's own normal may point into the body; the layer planes face outward.
  if (!TWGetFaceNormalAtPoint(face, nullptr, normal)) return false;
  TWSMLayerPlane p{};
  std::memcpy(p.origin, sf.basis_set.location.coord, sizeof p.origin);
  TWNormaliseVector(p.normal, normal);
  std::memcpy(p.xdir, sf.basis_set.ref_direction.coord, sizeof p.xdir);
  *out = p;
  return true;
}

// The duplicate test's view of an 's' or 't' record: its leading 2-D point and vector, the double
// after them and, for arcs, the end of the range.
struct DuplicateKey {
  char type = 0;
  // Borrowed from the record's curve: the key is valid only while that curve's memory lives, so
  // replacing a record's curve means replacing its key too.
  const double *d = nullptr;
  bool Same(const DuplicateKey &o) const {
    if (type != o.type) return false;
    if (type == TWG_2D_ARC && d[7] != o.d[7]) return false;
    for (int i = 0; i < 4; ++i)
      if (std::fabs(d[i] - o.d[i]) >= tw::kLinearTolerance) return false;
    // Has to stay exact: the index hashes this double, so two values differing in the last bit are
    // normally filed apart and a tolerance here would not bring them together.
    return d[4] == o.d[4];
  }
};

// Other curve types and records without a curve get no key; they skip the duplicate test and are
// appended as they come.
bool KeyOf(const TWSMTypedCurve &c, DuplicateKey *key) {
  if (!c.curve || (c.type != TWG_2D_LINE && c.type != TWG_2D_ARC)) return false;
  key->type = c.type;
  key->d = static_cast<const double *>(c.curve);
  return true;
}

// Records filed by their double after point and vector (compared exactly) and the point's cell of
// the tolerance grid; a lookup also visits the neighbouring cells, so points closer than the
// tolerance always meet. Each entry names its record's position in the vector.
class DuplicateIndex {
 public:
  struct Entry {
    DuplicateKey key;
    // An index rather than a pointer, since the vector may reallocate while pieces are being
    // appended.
    size_t record;
  };
  // The first entry the key repeats, null when none.
  Entry *Find(const DuplicateKey &k) {
    const long cx = Cell(k.d[0]), cy = Cell(k.d[1]);
    Entry *first = nullptr;
    // With tolerance t, points at x = 0.9t and 1.1t are only 0.2t apart but fall in cells 0 and 1,
    // so looking in the key's own cell alone would miss the match.
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy) {
        // The map is keyed by the bare hash, so unrelated records can share a slot; Same decides.
        // Taking the lowest record number keeps the result independent of the map's iteration
        // order.
        auto range = map_.equal_range(Hash(k.d[4], cx + dx, cy + dy));
        for (auto it = range.first; it != range.second; ++it)
          if (it->second.key.Same(k) && (!first || it->second.record < first->record)) first = &it->second;
      }
    return first;
  }
  void Reserve(size_t n) { map_.reserve(n); }
  void Add(const DuplicateKey &k, size_t record) { map_.emplace(Hash(k.d[4], Cell(k.d[0]), Cell(k.d[1])), Entry{k, record}); }

 private:
  static long Cell(double v) { return static_cast<long>(std::floor(v / tw::kLinearTolerance)); }
  static size_t Hash(double s, long cx, long cy) {
    return std::hash<double>()(s) ^ (std::hash<long>()(cx) * 1000003u) ^ (std::hash<long>()(cy) * 998244353u);
  }
  std::unordered_multimap<size_t, Entry> map_;
};

// The first face of the SM id in the body, 0 when none.
int FirstFaceOfId(int body, const TWSMID &id) {
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces) || faces.valid_count() == 0) return 0;
  faces.reset();
  return faces.next();
}

// True when the face-and-bend attribute is a face attribute (not a bend's or another kind).
bool TWSMIsFaceAttribute(int attribute) {
  int type = 0;
  // A failed query also gives false, and KeepFirstFaceAttribute then deletes that attribute like
  // one of another kind.
  return TWSMFABAttrGetAttribType(&attribute, &type) == 0 && type == TWSMFABFace;
}

// Deletes every face-and-bend attribute of the face but its first face attribute, which goes to
// *kept (0 when there is none). False when the face has no such attribute or a delete fails.
bool KeepFirstFaceAttribute(int face, int def, int *kept) {
  *kept = 0;
  TWKernelArray<QZ_tag_t> attributes;
  if (QZ_ENTITY_ask_attribs(face, def, attributes.count_out(), attributes.out()) != QZ_ERROR_no_errors ||
      attributes.count() == 0)
    return false;
  for (QZ_tag_t a : attributes) {
    // Once one face attribute is kept, later ones fall through to the delete. A face with none
    // loses its whole set and still returns true, with *kept at 0.
    if (!*kept && TWSMIsFaceAttribute(a)) {
      *kept = a;
      continue;
    }
    if (const int err = QZ_ENTITY_delete(1, &a)) {
      TW_REPORT_VY_ERROR(err);
      return false;
    }
  }
  return true;
}

}  // namespace

// Cleans the face found by the id, then the face on the other side, reached through the other id
// stored in the attribute just kept. A false return can leave some attributes already deleted.
bool TWSMCleanFlatFaceAttributes(int body, const TWSMID *smid) {
  const int def = TWGetSMFABAttributeDef();
  const int face = def && smid ? FirstFaceOfId(body, *smid) : 0;
  int kept = 0;
  if (!face || !KeepFirstFaceAttribute(face, def, &kept)) return false;
  // Without a kept attribute there is no other id to follow, so the opposite face is left
  // untouched and the call still succeeds.
  if (!kept) return true;
  TWSMID other{};
  if (const int err = TWSMFABAttrGetOtherId(&kept, &other)) {
    TW_REPORT_VY_ERROR(err);
    return false;
  }
  const int twin = FirstFaceOfId(body, other);
  return twin && KeepFirstFaceAttribute(twin, def, &kept);
}

// The side matters only for formed pieces: side 2 gives 3, any other side 4. An unknown class
// gives -1, which makes TWSMAppendClassifiedPieces fail.
int TWSMFlatCurveCode(int pieceClass, int side) {
  switch (pieceClass) {
    case TWSM_CLASS_PLAIN: return 0;
    case TWSM_CLASS_FORMED: return side == 2 ? 3 : 4;
    case TWSM_CLASS_INNER_LOOP: return 6;
    case TWSM_CLASS_OUTER_LOOP: return 5;
    default: return -1;
  }
}

// Appends owned copies of the pieces, merging repeats. A false return does not undo earlier
// pieces, so *curves may have grown by then.
bool TWSMAppendClassifiedPieces(const TWSMClassifiedPieces &pieces, TWSMFlatPatternCurveVector *curves) {
  if (!curves) return false;
  DuplicateIndex seen;
  seen.Reserve(curves->size() + pieces.pieces.size());
  // Curves already in the list, such as centre lines, take part in the test, so a rendered piece
  // that repeats one is merged into it instead of being added.
  for (size_t i = 0; i < curves->size(); ++i) {
    DuplicateKey key;
    if ((*curves)[i].curve && KeyOf(*(*curves)[i].curve, &key)) seen.Add(key, i);
  }
  for (const TWSMClassifiedPiece &piece : pieces.pieces) {
    if (!piece.curve || !piece.segment) return false;
    const int code = TWSMFlatCurveCode(piece.pieceClass, piece.side);
    if (code < 0) return false;
    // The visible flag wins when both are set, and a segment with neither flag counts as visible.
    const int kind = (piece.segment->flags & TWVHL_SEG_VISIBLE) ? TWSM_LINE_VISIBLE
                     : (piece.segment->flags & TWVHL_SEG_HIDDEN) ? TWSM_LINE_HIDDEN
                                                                 : TWSM_LINE_VISIBLE;
    // Each record owns its own copy: pieces of one line share their curve.
    TWG2DCurveHolder copy{};
    if (TWGCopy2DCurve(*piece.curve, &copy) != TWG_OK) return false;
    auto typed = std::make_unique<TWSMTypedCurve>();
    if (!TWSMCopyCurveRecord(&copy, typed.get())) {
      TWGRelease2DCurve(&copy);
      return false;
    }
    DuplicateKey key;
    const bool keyed = KeyOf(*typed, &key);
    if (DuplicateIndex::Entry *kept = keyed ? seen.Find(key) : nullptr) {
      // Bottom and top outlines coincide in the view, and either may be rendered first: the
      // line is kept once, and visible when its visible copy comes second.
      TWSMFlatPatternCurve &record = (*curves)[kept->record];
      // Only hidden followed by visible changes the record; for the other combinations the first
      // copy stays. The record keeps its position and its code, taking just the curve and kind of
      // the newcomer.
      if (record.kind == TWSM_LINE_HIDDEN && kind == TWSM_LINE_VISIBLE) {
        // The old geometry is released before the record is overwritten, as the record holds the
        // only pointer to it used here.
        TWG2DCurveHolder hidden{record.curve->curve, record.curve->type};
        TWGRelease2DCurve(&hidden);
        *record.curve = *typed;
        record.kind = kind;
        // The old key still points into the curve just released; the next lookup would read freed
        // memory without this.
        kept->key = key;
      } else {
        // The newcomer is not kept, so its geometry is released here; the typed struct itself goes
        // with its unique_ptr.
        TWGRelease2DCurve(&copy);
      }
      continue;
    }
    // The size before push_back is the index the new record will get.
    if (keyed) seen.Add(key, curves->size());
    TWSMFlatPatternCurve record;
    record.kind = kind;
    record.code = code;
    record.curve = typed.release();
    curves->push_back(std::move(record));
  }
  return true;
}

// Accepts a face, or an edge that is first mapped to its sheet-metal face or bend. An id whose
// first two words are both zero counts as no id and fails, even when the query itself succeeded.
int TWSMGetSMIDOfEntity(int entity, TWSMID *out) {
  QZ_class_t cls = 0;
  if (!out || QZ_ENTITY_ask_class(entity, &cls) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int face = entity;
  if (cls != QZ_CLASS_face && (!TWSMGetSMFaceOrBendOfEdge(entity, &face) || !face)) return TW_E_FAIL;
  const int err = TWSMGetSMID(face, out);
  return err != 0 || (out->word0 == 0 && out->word1 == 0) ? TW_E_FAIL : 0;
}

// *flatFace is both input and output: it becomes the first face now carrying the id, and keeps the
// caller's tag when the id finds none. The bottom plane comes from the first face on the other
// layer.
bool TWSMGetFlatFacePlanes(int *flatFace, int body, const TWSMID *smid, TWSMLayerPlane *top, TWSMLayerPlane *bottom) {
  if (!flatFace || !smid || !top || !bottom) return false;
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, *smid, &faces)) return false;
  if (faces.valid_count() > 0) {
    faces.reset();
    *flatFace = faces.next();
  }
  TAG_LIST other;
  if (TWSMGetOtherLayerFaces(*flatFace, &other).GetStatus() != 0 || other.valid_count() == 0) return false;
  other.reset();
  return PlaneOfFace(*flatFace, top) && PlaneOfFace(other.next(), bottom);
}

void TWSMFlatPlaneTransform(const TWSMLayerPlane &top, TWTmat *out) {
  double x[3], z[3];
  TWNormaliseVector(x, top.xdir);
  TWNormaliseVector(z, top.normal);
  const TWVector3 X{x[0], x[1], x[2]}, Z{z[0], z[1], z[2]};
  // Z cross X makes the frame right-handed: Z = (0,0,1) and X = (1,0,0) give Y = (0,1,0), while Z
  // = (0,0,-1) with the same X gives Y = (0,-1,0).
  const TWVector3 Y = TWCross(Z, X);
  *out = TWMathMakeTmat(TWMathMakeMatrix3(X, Y, Z, 1), TWVector3{top.origin[0], top.origin[1], top.origin[2]}, 1.0, 1,
                        0, 0);
}

bool TWSMRenderFlatBody(int body, const TWSMLayerPlane *top, CVHLRenderer *renderer) {
  if (!top || !renderer || renderer->Reset(1) != 0) return false;
  if (renderer->AddEntity(body, 0, nullptr, nullptr, 0, 0, 0, 0) < 0) return false;
  // The plane and its matrix must describe the same view, so both are set from top before
  // rendering.
  renderer->view = *top;
  TWSMFlatPlaneTransform(*top, &renderer->viewTransform);
  return renderer->Render(0, 1, 1, 1, 0, 0, nullptr, 0, 0.0, 0.0) >= 0;
}

// Finds the face's counterpart by a marker attribute that travels with the copy. The marker stays
// on the original face, and *copy is already set if the search then fails, so the caller must deal
// with that body even on false.
bool TWSMCopyBodyWithMarkedFace(int body, int face, int *copy, int *faceInCopy) {
  if (!copy || !faceInCopy) return false;
  *copy = *faceInCopy = 0;
  if (KrMSMRemoveAttribute(face) != 0 || KrMSMPutAttribute(face, kTWSMCopiedFlatFaceMarker) != 0) return false;
  QZ_tag_t made = 0;
  if (QZ_ENTITY_copy(body, &made) != QZ_ERROR_no_errors || !made) return false;
  *copy = made;
  TAG_LIST found;
  if (KrMSMFindAttributeWithThisId(made, kTWSMCopiedFlatFaceMarker, &found) != 0) return false;
  // The marked entity may be an edge, so edges are searched when the first search comes back
  // empty.
  if (!found.valid_count() && KrMSMFindEdgesWithAttributeValue(made, kTWSMCopiedFlatFaceMarker, &found) != 0)
    return false;
  *faceInCopy = found.next();
  return *faceInCopy != 0;
}

int TWSMMakeFlatPatternForCurves(int body, int referenceEdge, int referenceVertex, const TWSMFlatPlacement *placement,
                                 int *bodyOut, TWSMID *smid, int makeFlat, int flatFace, int *errorCell) {
  if (!bodyOut || !smid) return TW_E_FAIL;
  // The id must be read before the unbend, which may replace the face it is read from.
  if (const int status = TWSMGetSMIDOfEntity(flatFace, smid); status != 0) return status < 0 ? status : TW_E_FAIL;
  int flat = body;
  // Both reference tags are needed for the reference-edge route; with either at 0 the flat is made
  // about flatFace. The version -1u is 4294967295 as unsigned, so it falls in the highest range,
  // from 13 up.
  const int result = referenceEdge && referenceVertex
                         ? TWSMCreateFlatPatternByReferenceEdge(&flat, referenceEdge, referenceVertex, placement, -1, 0,
                                                                0, 0, 0, errorCell, -1u, makeFlat)
                         : TWSMCreateFlatPatternByStationaryEntity(&flat, flatFace, placement, -1, 0, -1u, 0, 0, 0,
                                                                   errorCell);
  if (result >= 0) *bodyOut = flat;
  return result;
}

// On false, *curves may already hold centre lines or pieces, and *statusCell is written only when
// no flat could be made, so the caller should initialise it.
bool TWSMExtractFlatPatternCurves(int body, int flatFace, const TWSMFlatPlacement *placement,
                                  TWSMFlatPatternCurveVector *curves, int *statusCell, int *flatPatternErrorCell,
                                  TWSMBendTable table, TWWideString material, int referenceEdge, int referenceVertex,
                                  int makeFlat, TWTmat *transformOut) {
  if (!placement || !curves || !statusCell || !flatPatternErrorCell || !transformOut) return false;
  const bool byReference = referenceEdge && referenceVertex;
  if (byReference) {
    // The values read here are not used later; the queries reject a bad edge, vertex or face
    // before the body is touched.
    QZ_tag_t vertices[2] = {0, 0};
    double normal[3];
    QZ_POINT_sf_t at{};
    QZ_tag_t point = 0;
    const bool ok = QZ_EDGE_ask_vertices(referenceEdge, vertices) == QZ_ERROR_no_errors;
    if (!ok || QZ_VERTEX_ask_point(referenceVertex, &point) != QZ_ERROR_no_errors ||
        QZ_POINT_ask(point, &at) != QZ_ERROR_no_errors || !TWGetFaceNormalAtPoint(flatFace, at.position.coord, normal))
      return false;
  }
  int isSheetMetal = 0, bodyType = 0;
  if (!TWSMIsSheetMetalPart(body, &isSheetMetal) || QZ_BODY_ask_type(body, &bodyType) != QZ_ERROR_no_errors)
    return false;
  // Everything below changes the body; a failure takes it back to here.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return false;
  TWSMID smid{};
  if (makeFlat) {
    if (!isSheetMetal || bodyType == QZ_BODY_type_sheet_c) {
      *statusCell = TWSM_FLAT_CURVES_NO_FLAT;
      return false;
    }
    // On success body becomes the flat, and the steps below work on that.
    if (TWSMMakeFlatPatternForCurves(body, referenceEdge, referenceVertex, placement, &body, &smid, makeFlat, flatFace,
                                     flatPatternErrorCell) < 0) {
      *statusCell = TWSM_FLAT_CURVES_NO_FLAT;
      return false;
    }
  } else if (TWSMGetSMIDOfEntity(flatFace, &smid) != 0) {
    return false;
  }
  TWSMLayerPlane top{}, bottom{};
  if (!TWSMGetFlatFacePlanes(&flatFace, body, &smid, &top, &bottom)) return false;
  // When the top faces +Z and the bottom -Z, the x axis is set to world X, so the curves do not
  // depend on the reference direction stored in the face's surface.
  if (std::fabs(1.0 - top.normal[2]) < tw::kLinearTolerance && std::fabs(bottom.normal[2] + 1.0) < tw::kLinearTolerance) {
    for (TWSMLayerPlane *p : {&top, &bottom}) {
      p->xdir[0] = 1;
      p->xdir[1] = p->xdir[2] = 0;
    }
  }
  // Computed before the placement below can replace top, so the caller receives the plane as found
  // on the face.
  TWSMFlatPlaneTransform(top, transformOut);
  // Reached only with makeFlat off, since the branch above has already refused such bodies when a
  // flat was asked for.
  if (byReference && (!isSheetMetal || bodyType == QZ_BODY_type_sheet_c)) {
    TWSMID again{};
    (void)TWSMGetSMIDOfEntity(flatFace, &again);  // the placement finds the face by its marks
    if (TWSMPlaceFlatByReferenceEdge(body, placement, &again) == 0) {
      top = TWSMLayerPlane{};
      top.normal[2] = -1;
      top.xdir[0] = 1;
    }
  }
  // Packing centre lines first puts them ahead of the rendered pieces and into the duplicate test
  // of TWSMAppendClassifiedPieces.
  if (!TWSMGenerateAndPackBendCenterlineInformation(body, flatFace, &top, table, material, curves) ||
      !TWSMGenerateAndPackGussetCenterlineInformation(body, flatFace, &top, curves))
    return false;
  if (QZ_TOPOL_delete_redundant(body) != QZ_ERROR_no_errors) return false;
  (void)TWSMCleanFlatFaceAttributes(body, &smid);  // what it leaves is only tidier, not needed
  auto renderer = std::unique_ptr<CVHLRenderer>(new (std::nothrow) CVHLRenderer);
  // One body was added, so anything but exactly one rendered item is a failure; a failed nothrow
  // allocation is caught here as well.
  if (!renderer || !TWSMRenderFlatBody(body, &top, renderer.get()) || renderer->GetItemCount() != 1 ||
      !renderer->GetItem(0))
    return false;
  TWSMClassifiedPieces pieces;
  if (!TWSMClassifyRenderedEdges(renderer->GetItem(0), &top, &bottom, &pieces)) return false;
  if (!TWSMAppendClassifiedPieces(pieces, curves)) return false;
  // Asked for curves only, the part is read, not changed: the tidy-up made for the rendering
  // (redundant topology merged, extra attributes dropped) is taken back.
  if (!makeFlat) return mark.RollBack() == QZ_ERROR_no_errors;
  (void)mark.Commit();  // a mark that cannot be dropped leaves the flat as it is
  return true;
}

int TWSMGetFlatPatternCurves(int entity, int flatFace, TWSMFlatPatternCurveVector *curves, int *statusCell,
                             TWWideString material, int referenceEdge, int referenceVertex, int makeFlat,
                             TWTmat *transformOut) {
  int body = entity;
  // A given face decides the body, and entity is then ignored.
  if (flatFace) {
    QZ_tag_t owner = 0;
    if (QZ_FACE_ask_body(flatFace, &owner) != QZ_ERROR_no_errors || !owner) return TW_E_FAIL;
    body = owner;
  }
  // The flat is laid on the world XY plane: root at the origin, normal +Z, first axis +X.
  TWSMFlatPlacement placement{};
  placement.normal = TWDirection3{0, 0, 1};
  placement.u_direction = TWDirection3{1, 0, 0};
  // The unbend's error detail ends here; the caller sees only the return code and *statusCell.
  int errorCell = 0;
  return TWSMExtractFlatPatternCurves(body, flatFace, &placement, curves, statusCell, &errorCell, TWSMBendTable(),
                                      std::move(material), referenceEdge, referenceVertex, makeFlat, transformOut)
             ? 0
             : TW_E_FAIL;
}
