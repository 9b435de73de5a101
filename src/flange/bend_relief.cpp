/*
 * Turns a bend line and the edge beside it into a cutting tool: a closed outline in the base
 * face's plane, covering the strip between line and edge and reaching past ends that are not at a
 * corner, becomes a sheet and is swept through the thickness. The work is a fixed chain of member
 * functions that pass points, normals, tags and the growing tool on through shared members, so a
 * step may read only what an earlier one has set. The tool joins the caller's list after the last
 * step, so a failed build adds nothing to it.
 */
#include "flange/bend_relief.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "flange/bend_relief_wire.h"
#include "base/build_steps.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "flange/flange_edge_pick.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/section_solid.h"
#include "base/tw_vectors.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/moniker_table.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"


namespace {

// The relief tool in its steps; each hands on what it finds through members. A step answers 0,
// or the status that ends the build; last_ keeps the last callee's own status for the result.
class ReliefBuild {
 public:
  // Copies the two points to work on and keeps the caller's pointers for the write-back. P1 and P2
  // are dereferenced here, so the null checks of TWSMCreateBendRelief must come first, and the
  // pointers must outlive the build.
  explicit ReliefBuild(const TWSMBendReliefRequest &r)
      : body_(r.body), sideFace_(r.sideFace), baseFace_(r.baseFace), P1_(r.P1), P2_(r.P2), thickness_(r.thickness),
        C1_(r.C1), C2_(r.C2), reliefType_(r.reliefType), width_(r.width), depth_(r.depth), p1_(*r.P1), p2_(*r.P2) {}

  // What the naming, the sweep and the extension need besides the geometry.
  struct Naming {
    int secondNamingTag, featureType;
    unsigned computeVersion;
    int sideCode, syncFlag, firstNamingTag, sourceEntity, endOverride, segmentId1, segmentId2, extendFlag;
  };

  // The result is last_, which can be a positive status of a late callee. A caller detects failure
  // by a negative value, not by a value other than 0.
  int Run(const Naming &naming, TAG_LIST *reliefs) {
    naming_ = naming;
    using Step = int (ReliefBuild::*)();
    // The order is a chain of dependencies: the end classes need the ordered neighbours, the
    // profile needs the edge's ends and both normals, and the edges must carry their indices
    // before the sweep, because MarkSideFace looks for the bend-line edge by index on the swept
    // solid.
    static constexpr Step kSteps[] = {
        &ReliefBuild::FindReliefEdge,    &ReliefBuild::TakeNormals,      &ReliefBuild::OrderNeighbours,
        &ReliefBuild::ClassifyEnds,      &ReliefBuild::LayOutProfile,    &ReliefBuild::RoundEnds,
        &ReliefBuild::BuildProfileBody,  &ReliefBuild::MarkProfileEdges, &ReliefBuild::Sweep,
        &ReliefBuild::MarkSideFace,      &ReliefBuild::NameFaces,        &ReliefBuild::MarkRip,
        &ReliefBuild::Extend};
    if (const int status = TWRunBuildSteps(*this, kSteps); status != 0) return status;
    reliefs->add(tool_.Release());
    return last_;
  }

 private:
  // 1-2: the relief edge and its ends, A at P1's end.
  int FindReliefEdge() {
    d_ = flangetools::Snap(p2_ - p1_);
    if (TWSMFindBendReliefEdge(baseFace_, sideFace_, p1_, p2_, &E_) != TW_OK) return TW_E_FAIL;
    double ends[6];
    if (!TWSMGetEdgeEndPoints(E_, ends)) return TW_E_FAIL;
    A_ = TWPointFrom(ends);
    B_ = TWPointFrom(ends + 3);
    // The edge's stored direction is independent of the bend line's. With d_ along +x and an edge
    // running from x = 10 to x = 0 the product is negative and the ends change places; otherwise a
    // corner layout would join P1 to the far end and cross itself.
    if (TWDot(flangetools::Snap(B_ - A_), d_) < 0) std::swap(A_, B_);
    t_ = flangetools::Unit(B_ - A_);
    return 0;
  }

  // 3
  int TakeNormals() {
    // Both normals are read at P1 and used for the whole bend line, so the later steps treat the
    // two faces as planar. Minus nS_ leads from the edge into the base face, minus nB_ into the
    // material.
    double at[3], ns[3], nb[3];
    TWWrite(*P1_, at);
    if (!TWGetFaceNormalAtPoint(sideFace_, at, ns) || !TWGetFaceNormalAtPoint(baseFace_, at, nb)) return TW_E_FAIL;
    nS_ = TWVectorFrom(ns);
    nB_ = TWVectorFrom(nb);
    return 0;
  }

  // 4: the edge's neighbours in the base face's loop, the first at P1's end.
  int OrderNeighbours() {
    // The loop can run either way along the bend line. The vertices shared with E_ settle the
    // order, so that ClassifyEnds tests P1 against the neighbour on its own side and P2 against
    // the other.
    if (TWGetAdjacentEdgesInFaceLoop(E_, baseFace_, &previous_, &next_) < 0) return TW_E_FAIL;
    double xp[3], xn[3];
    if (!TWGetSharedVertexPoint(previous_, E_, xp) || !TWGetSharedVertexPoint(next_, E_, xn)) return TW_E_FAIL;
    if (TWDot(d_, flangetools::Snap(TWPointFrom(xn) - TWPointFrom(xp))) < 0) std::swap(previous_, next_);
    return 0;
  }

  // 5-6: an end not yet classed is classed against its neighbour; an end at a corner moves onto
  // it. A rip relief has no depth and the least width.
  int ClassifyEnds() {
    double out[3];
    // A class the caller has already set is kept and its point stays put. When the test gives no
    // answer the end counts as inside, which makes the profile reach past it by the width. The
    // class found goes straight into the caller's variable.
    if (*C1_ == kTWSMReliefEndUnknown) {
      if (!TWSMClassifySegmentEdgeIntersection(p1_, p2_, previous_, E_, out, C1_, 0, 1)) *C1_ = kTWSMReliefEndInside;
      if (*C1_ == kTWSMReliefEndAtCorner) p1_ = TWPointFrom(out);
    }
    if (*C2_ == kTWSMReliefEndUnknown) {
      if (!TWSMClassifySegmentEdgeIntersection(p1_, p2_, next_, E_, out, C2_, 0, 1)) *C2_ = kTWSMReliefEndInside;
      if (*C2_ == kTWSMReliefEndAtCorner) p2_ = TWPointFrom(out);
    }
    if (reliefType_ == kTWSMReliefRip) depth_ = 0.0, width_ = kTWSMRipReliefWidth;
    return 0;
  }

  TWPoint3 Foot(const TWPoint3 &x) const { return flangetools::Foot(x, A_, t_); }

  // 7-8: the profile by the two end classes; the bend-line edge runs between bendStart_ and
  // bendEnd_. Ends that moved go back to the caller.
  int LayOutProfile() {
    // Worked case with both ends inside: P1 (0,0), P2 (10,0), nS (0,1), the edge at y = 2, width
    // 1, depth 3. The points are (0,0), (0,-3), (-1,-3), (-1,2), (11,2), (11,-3), (10,-3), (10,0)
    // and (0,0) again: the strip up to the edge plus two notches, 1 wide, that go 3 past the bend
    // line. Every layout repeats its first point at the end, and its last segment is the bend
    // line.
    const TWPoint3 p1 = p1_, p2 = p2_;
    const TWVector3 d = d_, nS = nS_;
    const double width = width_, depth = depth_;
    deep_ = depth > tw::kLinearTolerance;
    // The override acts on c1_ and c2_ and leaves the caller's classes alone, which is why the
    // write-back at the end asks *C1_ and *C2_ instead.
    c1_ = naming_.endOverride ? kTWSMReliefEndAtCorner : *C1_;
    c2_ = naming_.endOverride ? kTWSMReliefEndAtCorner : *C2_;
    bendStart_ = p1, bendEnd_ = p2;
    const bool in1 = c1_ == kTWSMReliefEndInside, in2 = c2_ == kTWSMReliefEndInside;
    const bool at1 = c1_ == kTWSMReliefEndAtCorner, at2 = c2_ == kTWSMReliefEndAtCorner;
    if (in1 && in2 && deep_) {
      const TWPoint3 q2 = p1 - depth * nS - width * d, q5 = p2 - depth * nS + width * d;
      Q_ = {p1, p1 - depth * nS, q2, Foot(q2), Foot(q5), q5, p2 - depth * nS, p2, p1};
    } else if (in1 && in2) {
      // Without depth the notches become a wider strip and the bend line grows with it: in the
      // numbers above it runs from (-1,0) to (11,0). bendStart_ and bendEnd_ must follow, because
      // MarkProfileEdges finds the edge by these points.
      bendStart_ = p1 - width * d, bendEnd_ = p2 + width * d;
      Q_ = {bendStart_, Foot(bendStart_), Foot(bendEnd_), bendEnd_, bendStart_};
    } else if (at1 && in2 && deep_) {
      const TWPoint3 q3 = p2 - depth * nS + width * d;
      Q_ = {p1, A_, Foot(q3), q3, p2 - depth * nS, p2, p1};
    } else if (at1 && in2) {
      // The bend line ends at the relief's far side, as it starts there in the mirrored case.
      const TWPoint3 p2w = p2 + width * d;
      bendEnd_ = p2w;
      Q_ = {p1, A_, Foot(p2w), p2w, p1};
    } else if (in1 && at2 && deep_) {
      const TWPoint3 q2 = p1 - depth * nS - width * d;
      Q_ = {p1, p1 - depth * nS, q2, Foot(q2), B_, p2, p1};
    } else if (in1 && at2) {
      const TWPoint3 p1w = p1 - width * d;
      bendStart_ = p1w;
      Q_ = {p1w, Foot(p1w), B_, p2, p1w};
    } else if (at1 && at2) {
      Q_ = {p1, A_, B_, p2, p1};
    } else {
      return TW_E_FAIL;
    }
    // An end that did not move gets its old value back. This happens before the body is built, so
    // the caller's points can change even if a later step fails.
    if (deep_ || *C1_ == kTWSMReliefEndAtCorner) *P1_ = p1;
    if (deep_ || *C2_ == kTWSMReliefEndAtCorner) *P2_ = p2;
    n_ = static_cast<int>(Q_.size());
    return 0;
  }

  // 9: round ends belong to the notches of a deep relief; without depth the segments they
  // would bend are the edge and the bend line themselves, which stay straight.
  int RoundEnds() {
    // bulges_[i] belongs to the segment from Q_[i] to Q_[i + 1]: 0 keeps it straight, 1 or -1
    // makes it a half circle. The indices set below pick the notch segment farthest from the edge.
    bulges_.assign(static_cast<size_t>(n_), 0.0);
    if (reliefType_ != kTWSMReliefRound) return 0;
    if (c1_ == kTWSMReliefEndInside && c2_ == kTWSMReliefEndInside && n_ == 9) {
      // The sign depends on the handedness of the normals. In the example of LayOutProfile with nB
      // along +z, Q_[1] to Q_[2] runs along -x, the product is 1 and b is -1. One value serves
      // both notches because segments 1 and 5 run in the same direction.
      const double b = TWDot(nS_, TWCross(flangetools::Unit(Q_[2] - Q_[1]), nB_)) >= tw::kLinearTolerance ? -1.0 : 1.0;
      bulges_[1] = bulges_[5] = b;
    } else if (c1_ == kTWSMReliefEndAtCorner && c2_ == kTWSMReliefEndInside && n_ == 7) {
      bulges_[3] = 1.0;
    } else if (c1_ == kTWSMReliefEndInside && c2_ == kTWSMReliefEndAtCorner && n_ == 7) {
      bulges_[1] = 1.0;
    }
    return 0;
  }

  // 10: the planar profile, facing away from the base face's normal.
  int BuildProfileBody() {
    if (n_ == 5 && reliefType_ != kTWSMReliefRound) {
      if (TWCreatePlanarSheetFromPoints(4, Q_.data(), tool_.Out()) != 0) return TW_E_FAIL;
      QZ_tag_t face = 0;
      double normal[3];
      if (QZ_BODY_ask_first_face(tool_.Get(), &face) || !TWGetFaceNormalAtPoint(face, nullptr, normal))
        return TW_E_FAIL;
      // The sheet's normal depends on the order of its points, so it is measured and the body
      // turned if it looks along nB_. The polyline call below takes the wanted side as an argument
      // instead.
      if (TWDot(TWVectorFrom(normal), nB_) > 0 && QZ_BODY_reverse_orientation(tool_.Get()) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
    } else {
      const double facing[3] = {-nB_.x, -nB_.y, -nB_.z};
      if (TWImprintBulgePolylineOnBody(nB_, n_, Q_.data(), bulges_.data(), facing, tool_.Out(), nullptr,
                                       baseFace_) != 0)
        return TW_E_FAIL;
    }
    TW_BODY_save_to_file(tool_.Get(), "brwire");
    return 0;
  }

  // 11: each profile edge carries its index, so that the sweep's side faces can be told apart.
  int MarkProfileEdges() {
    // The bend line is looked up first so that its index can be caught while the marks are placed.
    // By the layouts that index is n_ - 2: 7 for nine points, 5 for seven, 3 for five.
    int bendLine = 0;
    if (TWFindEdgeByEndPoints(tool_.Get(), &bendStart_, &bendEnd_, &bendLine) < 0 || !bendLine) return TW_E_FAIL;
    for (int i = 0; i + 1 < n_; ++i) {
      int edge = 0;
      const size_t at = static_cast<size_t>(i);
      if (TWFindEdgeByEndPoints(tool_.Get(), &Q_[at], &Q_[at + 1], &edge) < 0 || !edge) return TW_E_FAIL;
      if ((last_ = KrMSMPutAttribute(edge, i)) < 0) return last_;
      if (edge == bendLine) bendIndex_ = i;
    }
    return 0;
  }

  // 12: the profile swept through the thickness into the material.
  int Sweep() {
    TAG_LIST startCaps, endCaps;
    const TWVector3 inward = -nB_;
    if (TWSweepSheetToSectionSolid(naming_.firstNamingTag, tool_.Get(), &inward, thickness_, &startCaps, &endCaps, 0,
                                   nullptr, 0, nullptr, nullptr, nullptr, nullptr) != 0)
      return TW_E_FAIL;
    TW_BODY_save_to_file(tool_.Get(), "brsweep");
    cap1_ = startCaps[0];
    cap2_ = endCaps[0];
    return 0;
  }

  // 13: the side face swept from the bend-line edge is the tool's reference face.
  int MarkSideFace() {
    TAG_LIST marked;
    // The marked edge borders one cap and one side face. The loop below drops the caps by their
    // tags, and the face that remains is the one swept from the bend line.
    if (KrMSMFindEdgesWithAttributeValue(tool_.Get(), bendIndex_, &marked) < 0 || marked.valid_count() == 0)
      return TW_E_FAIL;
    marked.reset();
    int count = 0;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(marked.next(), &count, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    int side = 0;
    for (int i = 0; i < count; ++i)
      if (faces[i] != cap1_ && faces[i] != cap2_) side = faces[i];
    if (!side || KrMSMPutAttribute(side, kTWSMFlangeReferenceMarker) < 0) return TW_E_FAIL;
    if (!naming_.sourceEntity) return 0;
    int value = 0;
    if ((last_ = KrMGetMonikerTableAttribute(naming_.sourceEntity, &value, nullptr)) < 0) return last_;
    if ((last_ = TWSMPutTemporarySMIndexAttribute(side, value)) < 0) return last_;
    return 0;
  }

  // 14
  int NameFaces() {
    // A negative status is reported as TW_E_FAIL, while a non-negative one stays in last_ and
    // becomes the result of Run unless Extend overwrites it.
    last_ = KrMBindFlangeSweepFaces(tool_.Get(), naming_.secondNamingTag, body_, cap1_, cap2_, naming_.sideCode,
                                    naming_.firstNamingTag, naming_.sourceEntity);
    return last_ < 0 ? TW_E_FAIL : 0;
  }

  // 15
  int MarkRip() {
    if (reliefType_ != kTWSMReliefRip) return 0;
    int all = 0;
    TWKernelArray<QZ_tag_t> toolFaces;
    if (QZ_BODY_ask_faces(tool_.Get(), &all, toolFaces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < all; ++i)
      if (TWSMPlaceRipReliefAttribute(&toolFaces[i]) != 0) return TW_E_FAIL;
    return 0;
  }

  // 16: at each relieved end whose corner calls for it, the relief runs on past the corner.
  int Extend() {
    if (!naming_.extendFlag) return 0;
    const int version = TWGetBooleanVersionForFeature(&naming_.featureType, &naming_.computeVersion, 0);
    if (KrMSMRemoveAttribute(E_) < 0) return TW_E_FAIL;
    if ((last_ = KrMSMPutAttribute(E_, kTWSMBaseEdgeMarker)) < 0) return last_;
    struct End {
      int cls, neighbour, code;
      TWPoint3 inner, bendPoint;
    };
    // The inner corner of the profile at each end and that end's bend-line point.
    const TWPoint3 startInner = n_ == 5 ? Q_[0] : Q_[2], endInner = n_ == 9 ? Q_[5] : Q_[3];
    const End relieved[2] = {{c1_, previous_, kTWSMReliefExtensionStart, startInner, bendStart_},
                             {c2_, next_, kTWSMReliefExtensionEnd, endInner, bendEnd_}};
    for (const End &e : relieved) {
      if (e.cls != kTWSMReliefEndInside) continue;
      int kind = 0;
      if (!TWSMGetReliefCornerKind(E_, e.neighbour, &kind)) return TW_E_FAIL;
      if (kind != 3) continue;
      CTWScratchBody extension;  // a refused extension goes
      if (TWSMExtendAndImprintBendRelief(naming_.firstNamingTag, naming_.secondNamingTag, naming_.featureType,
                                         static_cast<int>(naming_.computeVersion), body_, 1, naming_.sideCode, e.code,
                                         naming_.segmentId1, naming_.segmentId2, naming_.sourceEntity, baseFace_,
                                         Foot(e.inner), Foot(e.bendPoint), nB_, nS_,
                                         thickness_, 0, E_, e.neighbour, naming_.syncFlag, extension.Out()) < 0)
        return TW_E_FAIL;
      // The call can succeed without giving a body, and then there is nothing to unite. tool_ is
      // updated in place, so an extension at the second end joins a tool that already holds the
      // first.
      if (extension &&
          TW_BODY_boolean(extension.InPlace(), tool_.InPlace(), QZ_boolean_unite_c, nullptr, version, nullptr) != 0)
        return TW_E_FAIL;
    }
    return 0;
  }

  const int body_, sideFace_, baseFace_;
  TWPoint3 *const P1_, *const P2_;
  const double thickness_;
  int *const C1_, *const C2_;
  const int reliefType_;
  double width_, depth_;
  Naming naming_{};
  TWPoint3 p1_, p2_, A_, B_;
  TWVector3 d_, t_, nS_, nB_;
  int E_ = 0, previous_ = 0, next_ = 0;
  bool deep_ = false;
  // c1_ and c2_ are the classes the layout used, with the override applied. n_ counts the repeated
  // closing point of Q_, so it is 5, 7 or 9 and the outline has n_ - 1 edges.
  int c1_ = 0, c2_ = 0, n_ = 0;
  std::vector<TWPoint3> Q_;
  TWPoint3 bendStart_, bendEnd_;
  std::vector<double> bulges_;
  CTWScratchBody tool_;  // appended to the relief list once whole
  int bendIndex_ = -1, cap1_ = 0, cap2_ = 0;
  int last_ = TW_OK;
};

}  // namespace

// Thickness must exceed the tolerance because it is the length of the sweep. Width and depth need
// only be finite here: a depth of 0 is a valid request for a relief without notches.
int TWSMCreateBendRelief(const TWSMBendReliefRequest &r, TAG_LIST *reliefs) {
  if (!r.P1 || !r.P2 || !r.C1 || !r.C2 || !reliefs) return TW_E_INVALIDARG;
  if (!TWIsFinite(*r.P1) || !TWIsFinite(*r.P2)) return TW_E_INVALIDARG;
  if (!std::isfinite(r.thickness) || r.thickness <= tw::kLinearTolerance || !std::isfinite(r.width) ||
      !std::isfinite(r.depth))
    return TW_E_INVALIDARG;
  ReliefBuild build(r);
  return build.Run(ReliefBuild::Naming{.secondNamingTag = r.secondNamingTag,
                                       .featureType = r.featureType,
                                       .computeVersion = r.computeVersion,
                                       .sideCode = r.sideCode,
                                       .syncFlag = r.syncFlag,
                                       .firstNamingTag = r.firstNamingTag,
                                       .sourceEntity = r.sourceEntity,
                                       .endOverride = r.endOverride,
                                       .segmentId1 = r.segmentId1,
                                       .segmentId2 = r.segmentId2,
                                       .extendFlag = r.extendFlag},
                   reliefs);
}

// Works on local copies of the points and writes both back whatever the status, so a moved end
// reaches the host even after a failure. P1 and P2 are checked here because they are read at once;
// the other pointers are checked by the request form.
int TWSMCreateBendRelief(int body, int sideFace, int baseFace, double P1[3], double P2[3], double thickness, int *C1,
                         int *C2, int reliefType, double width, double depth, int secondNamingTag, int featureType,
                         unsigned computeVersion, int sideCode, TAG_LIST *reliefs, double bendAngle, int syncFlag,
                         int firstNamingTag, int sourceEntity, int endOverride, int segmentId1, int segmentId2,
                         int extendFlag) {
  if (!P1 || !P2) return TW_E_INVALIDARG;
  TWPoint3 p1 = TWPointFrom(P1), p2 = TWPointFrom(P2);
  const int status = TWSMCreateBendRelief(TWSMBendReliefRequest{.body = body,
                                                                .sideFace = sideFace,
                                                                .baseFace = baseFace,
                                                                .P1 = &p1,
                                                                .P2 = &p2,
                                                                .thickness = thickness,
                                                                .C1 = C1,
                                                                .C2 = C2,
                                                                .reliefType = reliefType,
                                                                .width = width,
                                                                .depth = depth,
                                                                .secondNamingTag = secondNamingTag,
                                                                .featureType = featureType,
                                                                .computeVersion = computeVersion,
                                                                .sideCode = sideCode,
                                                                .bendAngle = bendAngle,
                                                                .syncFlag = syncFlag,
                                                                .firstNamingTag = firstNamingTag,
                                                                .sourceEntity = sourceEntity,
                                                                .endOverride = endOverride,
                                                                .segmentId1 = segmentId1,
                                                                .segmentId2 = segmentId2,
                                                                .extendFlag = extendFlag},
                                          reliefs);
  TWWrite(p1, P1);
  TWWrite(p2, P2);
  return status;
}
