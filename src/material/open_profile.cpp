/*
 * Turns a profile sheet whose ends are extended to the target into a solid tool, by extrusion or
 * revolution, and unites it with the target or subtracts it. Both routes mark the profile edges,
 * extend the profile, sweep it, imprint tool and target, choose face sets and run a face boolean
 * on the choice. The marks link these steps: they are set before the profile changes and consulted
 * when a subtraction picks its face sets. Target and tool travel by pointer in the build record,
 * so a step can replace the body that later steps use. Sheet-metal cuts and profiles lying on a
 * target face leave this path early for their own builders.
 */
#include "material/open_profile.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/debug_switches.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/face_sets.h"
#include "material/imprint_boolean.h"
#include "material/kernel_lists.h"
#include "material/open_profile_sweep.h"
#include "material/thickness_cut.h"
#include "material/treatments.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/temp_index_attribute.h"
#include "diagnostics/services.h"

namespace {

// The extrusion writes these indices on the tool's caps, and TWSMExtendMoldEdgesOnCapFaces looks
// for the same two values among the chosen faces, so writer and reader must change together.
constexpr int kStartCapIndex = 101, kEndCapIndex = 102;
constexpr int kPlanarFaceFound = 4;
// Status of the axis trim when deleting a face leaves a body count other than one, because the
// caller can go on with one sheet only.
constexpr int kTrimLeftPieces = 73;
constexpr int kFaceBooleanVersion = 16;

// Both the return value and the flag have to be nonzero, so a query that fails counts as "not
// sheet metal" and the ordinary boolean route is taken.
bool IsSheetMetalPart(int body) {
  int flag = 0;
  return TWSMIsSheetMetalPart(body, &flag) && flag;
}

}  // namespace

// The first face that passes wins. Finding none is not an error: *found stays 0 and the return
// value only tells whether the face query worked.
int KrMFindPlanarFaceContainingPoints(int body, int count, const double (*points)[3], const double direction[3],
                                      int *found, int *face) {
  *found = 0;
  *face = 0;
  int status = 0;
  std::vector<QZ_VECTOR_t> at;
  for (int i = 0; i < count; ++i) at.push_back({{points[i][0], points[i][1], points[i][2]}});
  for (int f : KrMAskTags(QZ_BODY_ask_faces, body, &status)) {
    bool planar = true;
    TWDirection3 n{};
    TWGetPlanarFaceNormal(&n, f, &planar);
    const double dot = n.x * direction[0] + n.y * direction[1] + n.z * direction[2];
    // The normal may point either way: a dot product of -1 gives |1 - 1| = 0 and passes, while a
    // perpendicular face gives 1 and is skipped. The direction must have unit length, since with
    // length 2 a parallel face would give |1 - 2| = 1 and fail.
    if (!planar || std::fabs(1.0 - std::fabs(dot)) >= tw::kParallelTolerance) continue;
    TWKernelArray<QZ_tag_t> topols;
    // A face whose containment query fails is passed over like one that misses the points; the
    // search goes on with the next face.
    if (QZ_FACE_contains_vectors(f, nullptr, count, at.data(), topols.out())) continue;
    bool all = true;
    // A zero entry means that the point is not on the face, so a single such point rules the face
    // out.
    for (int i = 0; i < count; ++i) all = all && topols[i] != 0;
    if (all) {
      *found = 1;
      *face = f;
      return 0;
    }
  }
  return status;
}

// Splits the sheet along the axis line, then keeps the faces that have a marked edge away from the
// axis and removes the rest, including faces with no marked edge. Kept faces get monikers for
// their edges. *sheet may hold a different body on return.
int KrMTrimSheetByAxisLine(int *sheet, const double axisPoint[3], const double axisDirection[3], int context, int id,
                           int featureType, unsigned computeVersion) {
  const QZ_LINE_sf_t sf{{{{axisPoint[0], axisPoint[1], axisPoint[2]}},
                         {{axisDirection[0], axisDirection[1], axisDirection[2]}}}};
  QZ_tag_t line = 0;
  int status = QZ_LINE_create(&sf, &line);
  if (status) return status;
  double box[6], diagonal = 0;
  QZ_BOX_t b{};
  if (QZ_TOPOL_find_box(*sheet, &b) == 0) {
    for (int k = 0; k < 6; ++k) box[k] = b.coord[k];
    diagonal = std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                         (box[5] - box[2]) * (box[5] - box[2]));
  }
  // The line's parameter counts length from axisPoint, so the imprint range runs this far both
  // ways from it. With a box diagonal of 10 and an axis point (3, 4, 0), reach is 2 * 10 + 2 * 5 =
  // 30.
  const double reach = 2 * diagonal + 2 * std::sqrt(axisPoint[0] * axisPoint[0] + axisPoint[1] * axisPoint[1] +
                                                    axisPoint[2] * axisPoint[2]);
  for (int face : KrMAskTags(QZ_BODY_ask_faces, *sheet, &status)) {
    int n = 0, nf = 0;
    TWKernelArray<QZ_tag_t> edges, faces;
    const int imprint = TW_QZ_FACE_imprint_curve(face, line, -reach, reach, &n, edges.out(), &nf, faces.out());
    // The axis need not meet every face, so "missed" and "not on surface" are normal answers.
    // Other errors end the trim, after the scratch line is deleted.
    if (imprint && imprint != QZ_ERROR_missed_face && imprint != QZ_ERROR_not_on_surface) {
      TWDeleteScratch(line);
      return imprint;
    }
  }
  TWDeleteScratch(line);
  const int mark = TW_get_mark_attribute_definition();
  // The version gates keep older features computing as before: type 2 takes the whole-body
  // deletion from version 8 on, types 4 and 34 from version 7. Type 2 at version 7 still goes
  // through TWDeleteSheetFaces.
  const bool keepWhole = (featureType == 2 && computeVersion >= 8) ||
                         ((featureType == 4 || featureType == 34) && computeVersion >= 7);
  // The faces are asked for again because the imprint may have split them; the list from the first
  // loop would lack the new pieces.
  for (int face : KrMAskTags(QZ_BODY_ask_faces, *sheet, &status)) {
    bool offAxisMark = false;
    int es = 0;
    for (int e : KrMAskTags(QZ_FACE_ask_edges, face, &es)) {
      QZ_tag_t attrib = 0;
      if (QZ_ENTITY_ask_first_attrib(e, mark, &attrib) || !attrib) continue;
      QZ_tag_t vs[2] = {0, 0};
      QZ_tag_t curve = 0;
      QZ_class_t cls = 0;
      // Only a straight edge can lie on the axis. A curved edge, or one whose curve or vertices
      // cannot be read, counts as off the axis, which keeps its face.
      bool onAxis = QZ_EDGE_ask_curve(e, &curve) == 0 && QZ_ENTITY_ask_class(curve, &cls) == 0 &&
                    cls == QZ_CLASS_line && QZ_EDGE_ask_vertices(e, vs) == 0;
      for (QZ_tag_t v : vs) {
        double p[3];
        if (!onAxis || !v || TWGetVertexPoint(v, p)) continue;
        const double d[3] = {p[0] - axisPoint[0], p[1] - axisPoint[1], p[2] - axisPoint[2]};
        // The length of this cross product is the vertex's distance from the axis, given a unit
        // direction. For the z axis through the origin and a vertex (3, 4, 7) it is (4, -3, 0),
        // length 5; the height 7 drops out.
        const double c[3] = {d[1] * axisDirection[2] - d[2] * axisDirection[1],
                             d[2] * axisDirection[0] - d[0] * axisDirection[2],
                             d[0] * axisDirection[1] - d[1] * axisDirection[0]};
        onAxis = std::sqrt(TWDotProductXYZ(c, c)) < tw::kLinearTolerance;
      }
      offAxisMark = offAxisMark || !onAxis;
    }
    if (offAxisMark) {
      status = TWCreateEdgeMonikersOfFace(face, context, id);
    } else if (keepWhole) {
      int count = 0;
      TWKernelArray<QZ_tag_t> bodies;
      // This deletion hands back the resulting bodies, so the sheet's tag is taken from them.
      // Exactly one must be left; the loop then continues on the face list asked for before.
      status = QZ_FACE_delete(1, &face, QZ_FACE_heal_no_c, QZ_LOGICAL_false, QZ_LOGICAL_false, &count, bodies.out());
      if (!status && count != 1) status = kTrimLeftPieces;
      if (!status) *sheet = bodies[0];
    } else {
      status = TWDeleteSheetFaces(1, &face, false);  // the pieces left stay in the sheet
    }
    if (status) return status;
  }
  return 0;
}

// Carries bend lines across the caps of an added wall: where both ends of a tagged mold edge lie
// on a cap, the edge's line is imprinted on that cap and the new edges are tagged too. Without any
// cap among the faces it returns 0 and changes nothing.
int TWSMExtendMoldEdgesOnCapFaces(int part, int faceCount, const int *faces, unsigned char *changed) {
  if (changed) *changed = 0;
  int status = 0;
  std::vector<int> caps;
  for (int i = 0; i < faceCount; ++i)
    if (TWSMHasTemporarySMIndexAttributeValue(faces[i], kStartCapIndex) ||
        TWSMHasTemporarySMIndexAttributeValue(faces[i], kEndCapIndex))
      caps.push_back(faces[i]);
  if (caps.empty()) return 0;
  for (int edge : KrMAskTags(QZ_BODY_ask_edges, part, &status)) {
    int tagged = 0;
    if (TWSMIsTaggedMoldEdge(edge, &tagged) || !tagged) continue;
    int fs = 0;
    const std::vector<int> sides = KrMAskTags(QZ_EDGE_ask_faces, edge, &fs);
    if (sides.size() != 2) continue;
    TWSMID a{}, b{};
    bool planarA = true, planarB = true;
    TWDirection3 na{}, nb{};
    TWGetPlanarFaceNormal(&na, sides[0], &planarA);
    TWGetPlanarFaceNormal(&nb, sides[1], &planarB);
    // Only an edge between two planar faces with different ids is carried on. A face without a
    // readable id makes the edge be skipped, not the whole step fail.
    if (!planarA || !planarB || TWSMGetSMID(sides[0], &a) || TWSMGetSMID(sides[1], &b) || TWSMIsSameSMID(&a, &b))
      continue;
    TWPoint3 p0{}, p1{};
    if (!KrMGetEdgeEndPoints(&p0, &p1, edge)) return KrMNotSheetMetal;
    const TWVector3 d = p1 - p0;
    const double len = TWLength(d);
    for (int cap : caps) {
      const QZ_VECTOR_t ends[2] = {TWToKernel(p0), TWToKernel(p1)};
      TWKernelArray<QZ_tag_t> topols;
      if (QZ_FACE_contains_vectors(cap, nullptr, 2, ends, topols.out())) return KrMNotSheetMetal;
      const bool holds = topols[0] && topols[1];
      // Both ends must lie on the cap, one is not enough. The length test also protects the
      // division by len when the line's direction is made.
      if (!holds || len <= tw::kLinearTolerance) continue;
      const QZ_LINE_sf_t sf{{TWToKernel(p0), TWToKernel(d / len)}};
      QZ_tag_t line = 0;
      if (QZ_LINE_create(&sf, &line)) return KrMNotSheetMetal;
      int n = 0, nf = 0;
      TWKernelArray<QZ_tag_t> edges, newFaces;
      // The direction is of unit length, so the range covers 1000 model units either way from p0;
      // the imprint itself stays within the cap's bounds.
      const int imprint = QZ_FACE_imprint_curve(cap, line, -1000, 1000, &n, edges.out(), &nf, newFaces.out());
      for (int i = 0; i < n && !imprint; ++i) (void)TWSMPutMoldEdgeAttribute(edges[i]);  // tags only
      if (imprint) TWDeleteScratch(line);  // the line was not taken over
      // No new edge arises when, for example, the line already runs along an edge of the cap. The
      // cap's own edges parallel to the mold edge are then tagged instead; direction alone is
      // compared, not position.
      if (n == 0) {
        int es = 0;
        for (int e : KrMAskTags(QZ_FACE_ask_edges, cap, &es)) {
          TWPoint3 q0{}, q1{};
          if (!KrMGetEdgeEndPoints(&q0, &q1, e)) continue;
          const TWVector3 f = q1 - q0;
          const double fl = TWLength(f);
          // An edge of no length gets cosine 0, which fails the test below and avoids a division
          // by zero. Cosines of 1 and -1 both pass, so edge sense does not matter.
          const double cosine = fl > 0 ? TWDot(f, d) / (fl * len) : 0;
          if (std::fabs(1 - std::fabs(cosine)) < tw::kLinearTolerance) (void)TWSMPutMoldEdgeAttribute(e);  // tag only
        }
      }
      if (changed) *changed = 1;
    }
  }
  return status ? KrMNotSheetMetal : 0;
}

// Kept sets come first and dropped ones follow, so the position tells the kind: with 2 kept and 3
// dropped sets, the first dropped one is at index 2.
KrMFaceSetList KrMFaceSetListOf(const QZ_BODY_identify_facesets_r_t &sets) {
  KrMFaceSetList list;
  for (const auto &[n, group] : {std::pair{sets.n_target_kept, sets.target_kept},
                                 std::pair{sets.n_target_dropped, sets.target_dropped}})
    for (int i = 0; i < n; ++i) list.emplace_back(group[i].faces, group[i].faces + group[i].n_faces);
  return list;
}

// Extrudes the profile along r.direction and applies the result to *r.target. r.operation 1 unites
// and 0 subtracts; the extent decides how the profile is extended and which face sets are chosen.
int KrMExtrudeOpenProfile(const KrMBuildRecord &r) {
  if (!r.target || !r.tool || !r.direction || !r.plane || !r.start) return TW_E_INVALIDARG;
  const bool sheetMetalTarget = *r.target && IsSheetMetalPart(*r.target);
  int profileCopy = 0, backup = 0;
  // The copy has to be taken here, before marking, extension and sweep change the tool, because
  // the sheet-metal cut needs the profile as it was drawn. A failed copy leaves tag 0.
  if (r.sheetMetalMode && sheetMetalTarget && QZ_ENTITY_copy(*r.tool, &profileCopy)) profileCopy = 0;
  if (QZ_ENTITY_copy(*r.tool, &backup)) backup = 0;
  // Once the copies exist, every return goes through here so that none is left in the session.
  // Setting a tag to 0 beforehand hands that copy to someone else.
  auto finish = [&](int status) {
    for (int *tag : {&profileCopy, &backup})
      if (*tag) TWDeleteScratch(*tag);  // copies the step no longer needs
    return status;
  };
  int status = KrMMarkProfileEdges(*r.tool, nullptr);
  if (status) return finish(status);
  // Where the profile lies before its ends are extended: the profile-face step looks for it.
  std::vector<TWPoint3> profileMids;
  if (r.operation == 1 && r.extent == KrMExtentFinite) {
    const std::vector<int> profileEdges = KrMAskTags(QZ_BODY_ask_edges, *r.tool, &status);
    if (!status) status = KrMGetEdgeMidPoints(static_cast<int>(profileEdges.size()), profileEdges.data(), &profileMids);
    if (status) return finish(status);
  }

  int joined = 0, reversed = 0, through = 0, crownCopy = 0;
  const bool crown = (r.startTreatment && r.startTreatment->type == KrMTreatmentCrown) ||
                     (r.endTreatment && r.endTreatment->type == KrMTreatmentCrown);
  KrMOpenExtension x = KrMExtensionOf(r, r.firstEnd, r.secondEnd, r.plane->normal, r.start,
                                      r.extent != KrMExtentFinite, &joined, &reversed, &through);
  x.profileCopy = crown ? &crownCopy : nullptr;
  status = KrMExtendOpenProfileToBody(x);
  if (status) return finish(status);
  // Both treatments share the one crown copy. It lives until TWAddTreatment has used it, after
  // which the two references are cleared so that no deleted tag stays in the caller's data.
  for (KrMTreatmentData *t : {r.startTreatment, r.endTreatment})
    if (crown && t) t->alternativeProfile = crownCopy;
  // Sized for the case that every edge is marked, then cut to the real number: 5 edges with 3
  // marked end as a list of 3. Collected after the extension, since that step can change the
  // edges.
  std::vector<int> marked(KrMAskTags(QZ_BODY_ask_edges, *r.tool, &status).size(), 0);
  int markedCount = 0;
  if (!status) status = KrMCollectMarkedEdges(*r.tool, static_cast<int>(marked.size()), marked.data(), &markedCount);
  if (status) return finish(status);
  marked.resize(static_cast<std::size_t>(markedCount));

  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  int endCap = 0, startCap = 0, nLaterals = 0;
  TWKernelArray<int> laterals, bases;
  status = TW_SHEET_sweep(*r.tool, r.direction, r.distance, r.namingId, r.oid, *r.target, &endCap, &startCap,
                          &nLaterals, laterals.out(), bases.out(), nullptr, r.extent != KrMExtentFinite, true, flags, false);
  // Passes the marks on from the profile edges to the sweep's result. It must come before the
  // imprint, as the choice by marked edges later depends on them.
  if (!status)
    status = KrMMarkTrackedEdges(static_cast<int>(marked.size()), marked.data(), nLaterals, laterals.get(), bases.get());
  if (!status && r.startTreatment && r.endTreatment) {
    TAG_LIST sides;
    sides.add(laterals.get(), nLaterals);
    status = TWAddTreatment(*r.tool, &sides, r.plane, r.side, r.startTreatment, r.endTreatment, r.start);
    if (crownCopy) TWDeleteScratch(crownCopy);  // the crown is done with it
    r.startTreatment->alternativeProfile = r.endTreatment->alternativeProfile = 0;
  }
  if (status) return finish(status);
  // Only a wall added to a sheet-metal part needs its caps recognised again after the imprint; the
  // temporary indices make that possible when the mold edges are extended.
  if (r.operation == 1 && r.sheetMetalMode && sheetMetalTarget) {
    if (startCap) status = TWSMPutTemporarySMIndexAttribute(startCap, kStartCapIndex);
    if (!status && endCap) status = TWSMPutTemporarySMIndexAttribute(endCap, kEndCapIndex);
    if (status) return finish(status);
  }
  TW_BODY_save_to_file(*r.tool, "body2");

  if (r.operation == 0 && r.sheetMetalMode) {
    if (!sheetMetalTarget) return finish(KrMTargetGoneStatus(*r.target) ? KrMNoBodyLeft : KrMNotSheetMetal);
    const int copy = profileCopy;
    profileCopy = 0;  // the thickness cut deletes it
    // The cut is always told "finite"; a through extent is passed as the separate flag, and only
    // for a one-sided cut. Through on both sides therefore passes false.
    return finish(KrMCutSheetMetalByTool(r, copy, KrMExtentFinite,
                                         r.extent == KrMExtentThrough && r.side != KrMSideBoth,
                                         static_cast<int>(r.computeVersion), true));
  }

  const int function = r.operation == 1 ? QZ_boolean_unite_c : QZ_boolean_subtract_c;
  KrMImprint imprinted;
  bool noCommon = false;
  status = KrMImprintToolOnTarget(*r.target, *r.tool, &imprinted, &noCommon);
  const QZ_imprint_r_t &imprint = *imprinted;
  // Tested before status, so that bodies that do not meet get an answer of their own: no result
  // for a unite or for a sheet target, and KrMSubtractUntouchedTool for a subtraction from any
  // other target.
  if (noCommon) {
    if (r.operation == 1) return finish(KrMUniteNoResult);
    int type = 0;
    if (QZ_BODY_ask_type(*r.target, &type) == 0 && type == QZ_BODY_type_sheet_c) return finish(KrMSubtractNoResult);
    return finish(KrMSubtractUntouchedTool(r));
  }
  if (status) return finish(status);
  KrMFaceSets sets;
  status = KrMFaceSetsAfterImprint(r, imprint, function, true, &sets);
  if (status) return finish(status);

  int count = 0;
  TWKernelArray<int> selected;
  const bool keepCheck = through != 0;
  // A subtraction chooses sets by the marked edges, a unite by the sets to keep. Only a finite
  // unite first tries to grow the profile out of a target face.
  if (r.extent == KrMExtentFinite && r.operation == 0) {
    status = KrMSelectFaceSetsByMarkedEdges(&sets.Get(), KrMExtentFinite, keepCheck, &count, selected.out(), false);
  } else if (r.extent == KrMExtentFinite) {
    // A profile drawn on a face of the target grows out of that face; any other goes by the
    // ordinary selection.
    TAG_LIST neighbours;
    KrMProfileFacePair pair;
    // The midpoints date from before the extension, so they show where the profile was drawn. A
    // failed search, no face or no neighbours is no error here; the ordinary selection follows.
    const int found = KrMFindProfileFaceAndNeighbours(KrMFaceSetListOf(*sets), profileMids, &neighbours, &pair);
    if (found == 0 && pair.face && neighbours.valid_count() > 0) {
      // This builds the complete result, so the face boolean below must not run as well.
      const int built = KrMBuildOpenProfileOnFace(r, imprint, neighbours, pair);
      return finish(built ? built : KrMTargetGoneStatus(*r.target));
    }
    status = KrMSelectFaceSetsToKeep(&sets.Get(), KrMExtentFinite, keepCheck, &count, selected.out());
  } else if (r.operation == 1) {
    status = KrMSelectFaceSetsToKeep(&sets.Get(), r.extent, keepCheck, &count, selected.out());
  } else {
    status = KrMSelectFaceSetsByMarkedEdges(&sets.Get(), r.extent, keepCheck, &count, selected.out(), false);
  }
  const std::vector<int> chosen(selected.get(), selected.get() + count);
  if (status) return finish(status);
  // A unite without a chosen set would add nothing and ends here; a subtraction goes on to the
  // boolean even with an empty choice.
  if (r.operation == 1 && chosen.empty()) return finish(KrMUniteNoResult);
  if (r.operation == 1 && r.sheetMetalMode && sheetMetalTarget) {
    unsigned char changed = 0;
    status = TWSMExtendMoldEdgesOnCapFaces(*r.target, static_cast<int>(chosen.size()), chosen.data(), &changed);
    if (status) return finish(status);
  }
  // A failed face boolean is run once more without the matched topology, whatever the failure.
  return finish(KrMFinishImprintBoolean(r, function, imprint, {true, QZ_boolean_include_c, chosen, true},
                                        sheetMetalTarget));
}

// Revolves the profile about the axis and applies it to *r.target. When a unite finds a planar
// target face holding the whole profile, the profile is trimmed by that face and a whole-body
// boolean replaces the imprint and face-set choice.
int KrMRevolveOpenProfile(const KrMRevolveExtent &v, int firstEnd, int secondEnd) {
  const KrMBuildRecord &r = v.build;
  if (!r.target || !r.tool) return TW_E_INVALIDARG;
  std::vector<int> edges;
  int status = KrMMarkProfileEdges(*r.tool, &edges);
  if (status) return status;
  int found = 0, planarFace = 0;
  if (r.operation == 1) {
    std::vector<double> points;
    // Collects the end points of all marked edges as a flat list of coordinates: two edges with
    // two vertices each give 12 numbers, passed on as 4 points. A vertex shared by edges appears
    // twice, which only repeats its test.
    for (int e : edges) {
      QZ_tag_t vs[2] = {0, 0};
      double p[3];
      if (QZ_EDGE_ask_vertices(e, vs)) return KrMNotSheetMetal;
      for (QZ_tag_t vtx : vs)
        if (vtx && TWGetVertexPoint(vtx, p) == 0) points.insert(points.end(), p, p + 3);
    }
    status = KrMFindPlanarFaceContainingPoints(*r.target, static_cast<int>(points.size() / 3),
                                               reinterpret_cast<const double(*)[3]>(points.data()), v.axisDirection,
                                               &found, &planarFace);
    if (status) return status;
  }
  int joined = 0, reversed = 0, through = 0;
  // A local copy, so a record without a start is accepted here, unlike in the extrusion, and the
  // extension works on this copy rather than on the caller's start.
  KrMProfileStart start = r.start ? *r.start : KrMProfileStart{};
  const KrMOpenExtension x =
      KrMExtensionOf(r, firstEnd, secondEnd, v.normal, &start, 0, &joined, &reversed, &through);
  status = KrMExtendOpenProfileToBody(x);
  // The order matters: the faces need surfaces before the axis line can be imprinted on them, and
  // the axis trim comes last before the spin because a profile reaching across the axis would
  // sweep through itself.
  if (!status) status = TWAttachMissingFaceSurfaces(*r.tool);
  if (!status && found) status = KrMTrimProfileSheetByFace(*r.tool, planarFace, r.namingId, r.oid);
  if (!status)
    status = KrMTrimSheetByAxisLine(r.tool, v.axisPoint, v.axisDirection, r.namingId, r.oid,
                                    r.featureType ? *r.featureType : 0, r.computeVersion);
  if (status) return status;
  int endCap = 0, startCap = 0, nLaterals = 0;
  TWKernelArray<int> laterals, bases;
  status = TW_SHEET_spin(*r.tool, v.axisPoint, v.axisDirection, v.angle, r.namingId, r.oid, *r.target, &endCap,
                         &startCap, &nLaterals, laterals.out(), bases.out(), nullptr, true, nullptr);
  if (status) {
    TWPrintMessage("Error in QZ_BODY_spin : revolve\n");
    return status;
  }
  // The marks serve only the choice of face sets, which the planar-face route skips.
  if (!found) status = KrMMarkTrackedEdges(static_cast<int>(edges.size()), edges.data(), nLaterals, laterals.get(), bases.get());
  if (status) return status;
  TW_BODY_save_to_file(*r.tool, "body2");
  const int function = r.operation == 1 ? QZ_boolean_unite_c : QZ_boolean_subtract_c;
  const int version = KrMBooleanVersion(r.featureType, r.computeVersion);
  if (found) {
    TWDropWorkingMarkers(*r.tool);
    return TW_BODY_boolean(r.tool, r.target, function, nullptr, version, nullptr);
  }
  KrMImprint imprinted;
  bool noCommon = false;
  status = KrMImprintToolOnTarget(*r.target, *r.tool, &imprinted, &noCommon);
  const QZ_imprint_r_t &imprint = *imprinted;
  // Bodies that do not meet go to the whole-body boolean, whose status is the answer; the
  // extrusion instead returns its own codes for this case.
  if (noCommon)
    return TW_BODY_boolean(r.tool, r.target, function, nullptr, version, nullptr);
  if (status) return status;
  KrMFaceSets sets;
  status = KrMIdentifyImprintedFaceSets(*r.target, *r.tool, imprint, function, &sets);
  if (status) return status;
  int count = 0;
  TWKernelArray<int> selected;
  // The extent is always finite and the extra check is off here, because the angle alone limits a
  // revolution. Unite and subtraction choose by the same two rules as in the extrusion.
  status = r.operation == 1 ? KrMSelectFaceSetsToKeep(&sets.Get(), KrMExtentFinite, false, &count, selected.out())
                            : KrMSelectFaceSetsByMarkedEdges(&sets.Get(), KrMExtentFinite, false, &count, selected.out(), false);
  const std::vector<int> chosen(selected.get(), selected.get() + count);
  if (status) return status;
  if (r.operation == 1 && chosen.empty()) return KrMNoFaceSet;
  // Asked before the boolean, which receives the target by pointer and changes it.
  const bool sheetMetal = IsSheetMetalPart(*r.target);
  return KrMFaceBooleanWithSelection(r.target, r.tool, function, imprint, {true, QZ_boolean_include_c, chosen},
                                     r.pmarkSlot, r.computeVersion, r.modified, sheetMetal);
}
