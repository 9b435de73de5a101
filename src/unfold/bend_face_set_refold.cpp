#include "unfold/bend_face_set_refold.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"
#include "unfold/cylinder_refold.h"
#include "unfold/kernel_transform.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/cone_development.h"
#include "unfold/cone_refold.h"
#include "unfold/developed_refold.h"
#include "unfold/developed_walls.h"
#include "unfold/drs_frame_sequence.h"
#include "unfold/frame_sequence.h"
#include "unfold/refold_sheets.h"

namespace {

// From this compute version on, faces lying on a cylindrical bend are refolded with it.
constexpr unsigned kFacesOnBendVersion = 3;
// Points of the flat this close in the refold frame are one.
constexpr double kFrameTolerance = 1e-7;

// What the call makes for itself and releases on every exit.
struct RefoldResources {
  CTWScratchBody transform, inverse, surface;
  TWFrameSequence *formed = nullptr, *flat = nullptr;
  ~RefoldResources() {
    delete formed;
    delete flat;
  }
};

// A loop that is a rectangle square to the bend axis in the refold frame (x across the bend, y
// along it, the flat bend face in z = 0), its sides possibly in several edges (a cut imprinted
// on them): its extent, its height and its edges along y.
struct FrameRectangle {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0, z = 0;
  std::vector<int> alongAxis;
};

bool RectangleInFrame(int loop, const TWTmat &frame, FrameRectangle *r) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_LOOP_ask_edges, loop, &edges) || edges.size() < 4) return false;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  std::vector<int> acrossAxis;
  std::vector<double> alongX, acrossY;
  r->alongAxis.clear();
  for (int edge : edges) {
    double s[3], t[3], m[3];
    if (TW_EDGE_ask_end_points(edge, s, t) != 1 || TWSMGetEdgeMidPoint(edge, m)) return false;
    const TWPoint3 a = TWMathTransformPoint(frame, TWPoint3{s[0], s[1], s[2]});
    const TWPoint3 b = TWMathTransformPoint(frame, TWPoint3{t[0], t[1], t[2]});
    const TWPoint3 c = TWMathTransformPoint(frame, TWPoint3{m[0], m[1], m[2]});
    // A straight edge: its middle halfway between its ends.
    if (std::fabs(c.x - (a.x + b.x) / 2) + std::fabs(c.y - (a.y + b.y) / 2) + std::fabs(c.z - (a.z + b.z) / 2) >
        kFrameTolerance)
      return false;
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y), dz = std::fabs(a.z - b.z);
    if (dz > kFrameTolerance) return false;
    if (dx <= kFrameTolerance && dy > kFrameTolerance) {
      r->alongAxis.push_back(edge);
      alongX.push_back(a.x);
    } else if (dy <= kFrameTolerance && dx > kFrameTolerance) {
      acrossAxis.push_back(edge);
      acrossY.push_back(a.y);
    } else {
      return false;
    }
    for (const TWPoint3 &p : {a, b}) {
      const double q[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
    }
  }
  // Every edge on a side of the box: a closed loop of them is the rectangle.
  const auto onSide = [](double v, double a, double b) {
    return std::fabs(v - a) <= kFrameTolerance || std::fabs(v - b) <= kFrameTolerance;
  };
  if (r->alongAxis.size() < 2 || acrossAxis.size() < 2 || hi[2] - lo[2] > kFrameTolerance) return false;
  for (double x : alongX)
    if (!onSide(x, lo[0], hi[0])) return false;
  for (double y : acrossY)
    if (!onSide(y, lo[1], hi[1])) return false;
  *r = FrameRectangle{lo[0], hi[0], lo[1], hi[1], (lo[2] + hi[2]) / 2, r->alongAxis};
  return true;
}

// The material between a pocket's leaning wall and the radial plane through its floor edge, which
// the refold of the opening and of the floor (square to the layers) get wrong: between the radial
// plane through the refolded rim line, the wall (the plane through the rim line and the refolded
// floor edge below it) and the radial plane through that floor edge, outside the inner layer's
// cylinder. In a pocket of this layer the refold leaves it out (a filler to unite); in one of the
// other layer it leaves it in (a cutter to subtract). Refold-frame values: rim and floor edge
// across the bend, the heights of the rim's layer and of the floor, extent along the axis.
struct WallFiller {
  double rim = 0, floorEdge = 0, rimZ = 0, floorZ = 0, y0 = 0, y1 = 0;
};

// The fillers of the pockets of the face, which lies at height layerZ in the refold frame. False
// when the face meets a leaning wall that is not such a pocket's (a rectangular opening square to
// the axis over a floor lying on the bend with the same extent along it, its walls along the axis
// leaning, its end walls square): the refold cannot give that wall back, and refusing beats a
// part with slots through the bend or walls standing square. The rim edges along the axis go to
// rims (when given): the refold must leave them square, as the fillers take their walls.
bool PocketWallFillers(int face, const TWTmat &frame, double thickness, double layerZ, std::vector<WallFiller> *out,
                       std::vector<int> *rims = nullptr) {
  std::vector<int> loops;
  if (TWAskKernelList(QZ_FACE_ask_loops, face, &loops)) return false;
  TAG_LIST lying;
  bool lyingAsked = false;
  for (int loop : loops) {
    std::vector<int> edges;
    if (TWAskKernelList(QZ_LOOP_ask_edges, loop, &edges)) return false;
    bool leans = false;
    for (int edge : edges) {
      const int l = TWSMWallLeansAcross(edge, face);
      if (l < 0) return false;
      leans = leans || l == 1;
    }
    if (!leans) continue;
    int outer = 0;
    FrameRectangle rim;
    if (!TWSMIsOuterBoundaryLoop(loop, &outer) || outer || !RectangleInFrame(loop, frame, &rim) ||
        std::fabs(rim.z - layerZ) > kFrameTolerance)
      return false;
    for (int edge : edges)
      if (std::find(rim.alongAxis.begin(), rim.alongAxis.end(), edge) == rim.alongAxis.end() &&
          TWSMWallLeansAcross(edge, face) != 0)
        return false;
    if (!lyingAsked && TWSMFindFacesLyingOnBendFace(face, &lying) < 0) return false;
    lyingAsked = true;
    bool found = false;
    for (int floor : lying.to_vector()) {
      std::vector<int> floorLoops;
      FrameRectangle f;
      if (TWAskKernelList(QZ_FACE_ask_loops, floor, &floorLoops) || floorLoops.size() != 1 ||
          !RectangleInFrame(floorLoops.front(), frame, &f))
        continue;
      // The material lies on the negative side of the flat face in the refold frame.
      const double depth = -f.z;
      if (std::fabs(f.y0 - rim.y0) > kFrameTolerance || std::fabs(f.y1 - rim.y1) > kFrameTolerance ||
          f.x0 < rim.x0 - kFrameTolerance || f.x1 > rim.x1 + kFrameTolerance || depth <= kFrameTolerance ||
          depth >= thickness - kFrameTolerance)
        continue;
      if (f.x0 - rim.x0 > kFrameTolerance) out->push_back(WallFiller{rim.x0, f.x0, layerZ, f.z, rim.y0, rim.y1});
      if (rim.x1 - f.x1 > kFrameTolerance) out->push_back(WallFiller{rim.x1, f.x1, layerZ, f.z, rim.y0, rim.y1});
      if (rims) rims->insert(rims->end(), rim.alongAxis.begin(), rim.alongAxis.end());
      found = true;
      break;
    }
    if (!found) return false;
  }
  return true;
}

// The filler as a solid where the refold puts the bend's pieces (the flat's coordinates); 0 or
// TW_E_FAIL. Built in the refold frame, where the bend's axis runs along y through (0, 0, -R):
// the triangle of rim point, floor-edge point and axis point swept along the pocket, less the
// inside of the inner layer.
int BuildWallFiller(const WallFiller &w, const TWTmat &frame, double R, double rho, double thickness, int *filler) {
  *filler = 0;
  const double a = w.rim / rho, f = w.floorEdge / rho, ra = R + w.rimZ, r = R + w.floorZ;
  const double A[3] = {ra * std::sin(a), w.y0, ra * std::cos(a) - R};
  const double B[3] = {r * std::sin(f), w.y0, r * std::cos(f) - R};
  const double O[3] = {0, w.y0, -R};
  // The plane's normal must agree with the order of the corners.
  const double u[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]}, v[3] = {O[0] - A[0], O[1] - A[1], O[2] - A[2]};
  const double ny = u[2] * v[0] - u[0] * v[2];
  QZ_BODY_sheet_planar_o_t planar{};
  planar.o_t_version = 1;
  planar.plane = QZ_AXIS1_sf_t{{{A[0], A[1], A[2]}}, {{0, ny > 0 ? 1.0 : -1.0, 0}}};
  const QZ_VECTOR_t corners[3] = {{{A[0], A[1], A[2]}}, {{B[0], B[1], B[2]}}, {{O[0], O[1], O[2]}}};
  CTWScratchBody sheet, inside;  // the profile and the bend's inside, neither part of the filler
  const auto fail = [&] {
    TWDeleteScratch(*filler);
    *filler = 0;
    return TW_E_FAIL;
  };
  if (QZ_BODY_create_sheet_planar(3, corners, &planar, sheet.Out()) || !sheet) return fail();
  QZ_BODY_extrude_o_t extrude{};
  extrude.o_t_version = 1;
  extrude.start_bound = {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0};
  extrude.end_bound = {QZ_bound_type_distance_c, QZ_LOGICAL_true, w.y1 - w.y0};
  const QZ_VECTOR_t along{{0, 1, 0}};
  if (QZ_BODY_extrude(sheet.Get(), &along, &extrude, filler, nullptr, nullptr) || !*filler) return fail();
  sheet.Reset();
  const QZ_AXIS2_sf_t axis{{{0, w.y0 - 1, -R}}, {{0, 1, 0}}, {{1, 0, 0}}};
  if (QZ_BODY_create_solid_cyl(R - thickness, w.y1 - w.y0 + 2, &axis, inside.Out()) || !inside) return fail();
  const QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_subtract_c);
  int n = 0;
  TWKernelArray<int> bodies;
  const QZ_tag_t tool = inside.Get();
  if (QZ_BODY_boolean(*filler, 1, &tool, &options, &n, bodies.out())) return fail();
  inside.Release();  // the boolean consumed the tool
  if (n > 1) TWDeleteScratch(n - 1, bodies.get() + 1);  // a filler is one piece or none
  *filler = n > 0 ? bodies[0] : 0;
  if (n != 1) return fail();
  TWTmat back;
  if (TWMathTmatInverse(frame, &back) || TWTransformBodyByTmat(*filler, back)) return fail();
  return TW_OK;
}

}  // namespace

PartOutcome TWSMRefoldBendFaceSet(TAG_LIST *bendFaces, TAG_LIST *adjoiningFaces, double R, double K, double angle,
                                  double thickness, int namingFeatureId, int featureType, unsigned computeVersion,
                                  int body, int namingOwner, int plugContext, TAG_LIST *out, int faceMapFlag,
                                  int faceMap) {
  const PartOutcome failed = KrMSetOutcome(TW_E_FAIL);
  const std::vector<int> faces = bendFaces ? bendFaces->to_vector() : std::vector<int>{};
  if (faces.empty() || !out) return failed;
  RefoldResources held;
  TWTmat refoldFrame = TWMathIdentityTmat(), placement = TWMathIdentityTmat();
  int reference = faces.front(), referenceEdge = 0;
  if (!adjoiningFaces || adjoiningFaces->valid_count() == 0) {
    if (!TWSMGetBendAxisFrame(reference, &refoldFrame)) return failed;
  } else {
    TAG_LIST common;
    if (TWSMFindCommonEdgesBetweenTagLists(*bendFaces, *adjoiningFaces, &common) < 0 || common.valid_count() == 0 ||
        !TWSMPickReferenceEdgeAndFace(common, *bendFaces, &referenceEdge, &reference) || !referenceEdge)
      return failed;
    QZ_TRANSF_sf_t sf;
    if (!TWSMCreateEdgeFrameTransforms(reference, referenceEdge, held.transform.Out(), held.inverse.Out()) ||
        QZ_TRANSF_ask(held.transform.Get(), &sf) != QZ_ERROR_no_errors || TWToMerrowTransf(&sf, &refoldFrame) != 0)
      return failed;
  }
  int kind = 0;
  if (!TWSMGetBendSurfaceKind(reference, &kind)) return failed;
  const double rho = R - thickness + K * thickness;
  QZ_CONE_sf_t cone{};
  TWPoint3 apex{0, 0, 0};
  double point[3] = {0, 0, 0}, direction[3] = {0, 0, 0};
  if (kind == TWSMBendConical && !TWSMSetupConicalBendRefold(reference, &refoldFrame, &cone, &apex)) return failed;
  if (kind == TWSMBendDeveloped &&
      !TWSMSetupDevelopedBendRefold(&held.formed, reference, referenceEdge, thickness, K, &held.flat, held.surface.Out(),
                                    point, direction, &placement, computeVersion))
    return failed;

  // A developed bend is thickened square to its surface and has no fillers: its piece's walls
  // lean back only where the flat's wall reaches the other layer; any other leaning wall would
  // come back square, so it is refused.
  if (kind == TWSMBendDeveloped)
    for (int face : faces)
      if (TWSMWallsTheRefoldCannotLean(face)) return failed;

  const bool later = computeVersion >= kFacesOnBendVersion;
  // A pocket's leaning walls come back through fillers; any other leaning wall is refused rather
  // than refolded into a solid that is not the part.
  std::vector<WallFiller> fillers;
  std::vector<int> rims;
  if (later && kind == TWSMBendCylindrical)
    for (int face : faces)
      if (!PocketWallFillers(face, refoldFrame, thickness, 0, &fillers, &rims)) return failed;
  TAG_LIST P;
  for (int face : faces) {
    int piece = 0;
    PartOutcome refolded;
    if (kind == TWSMBendCylindrical)
      refolded = TWSMRefoldCylindricalBendFace(face, &refoldFrame, R, rho, angle, thickness, namingFeatureId,
                                               featureType, computeVersion, body, namingOwner, plugContext, &piece,
                                               faceMapFlag, faceMap, rims);
    else if (kind == TWSMBendConical)
      refolded = TWSMRefoldConicalBendFace(face, &refoldFrame, &cone, apex, thickness, K, namingFeatureId, featureType,
                                           computeVersion, body, namingOwner, &piece);
    else
      refolded = TWSMRefoldDevelopedBendFace(face, &placement, held.formed, held.flat, held.surface.Get(), thickness, K,
                                             point, direction, namingFeatureId, featureType, computeVersion, body,
                                             namingOwner, &piece);
    if (!refolded.Success()) return failed;
    (later ? P : *out).add(piece);
  }

  if (later && kind == TWSMBendCylindrical) {
    const int first = faces.front();
    auto refoldLyingFaces = [&](const std::vector<int> &layerFaces, TAG_LIST *bodies) {
      TAG_LIST lying;
      for (int f : layerFaces) {
        TAG_LIST found;
        if (TWSMFindFacesLyingOnBendFace(f, &found) >= 0) lying.add(found);
      }
      for (int f : lying.to_vector()) {
        TAG_LIST made;
        if (!TWSMRefoldFaceLyingOnBend(f, first, 1, &refoldFrame, R, rho, angle, thickness, namingFeatureId,
                                       featureType, computeVersion, body, namingOwner, &made)
                 .Success())
          return false;
        bodies->add(made);
      }
      return true;
    };
    TWSMID id{}, otherId{};
    TAG_LIST D;
    // A failed lookup only means that no other-layer face lies on the bend.
    if (TWSMGetSMID(first, &id) == 0 && TWSMGetOtherLayerSMID(first, &otherId) == 0)
      TWSMConvertIDtoFace(body, otherId, &D);
    const unsigned version = computeVersion;
    const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);

    TAG_LIST B;
    if (!refoldLyingFaces(faces, &B)) return failed;
    for (int b : B.to_vector()) {
      std::vector<int> tools;
      const std::vector<int> pieces = P.to_vector();
      if (pieces.size() <= 1) tools.assign(pieces.begin(), pieces.end());
      else
        for (int c : pieces)
          if (TWSMDoBodiesOverlap(c, b)) tools.push_back(c);
      if (tools.empty()) continue;
      for (int t : tools) P.remove(t);
      int united = 0;
      if (TWSMMergeBodiesOnBend(b, tools, QZ_boolean_unite_c, booleanVersion, &united) != 0) return failed;
      if (united) P.add(united);
    }
    for (const WallFiller &w : fillers) {
      int filler = 0, united = 0;
      if (BuildWallFiller(w, refoldFrame, R, rho, thickness, &filler)) return failed;
      std::vector<int> tools;
      for (int c : P.to_vector())
        if (P.valid_count() == 1 || TWSMDoBodiesOverlap(c, filler)) tools.push_back(c);
      if (tools.empty()) return failed;
      for (int t : tools) P.remove(t);
      if (TWSMMergeBodiesOnBend(filler, tools, QZ_boolean_unite_c, booleanVersion, &united) != 0 || !united)
        return failed;
      P.add(united);
    }
    // The other layer's pockets: their leaning walls are cut after their floors.
    std::vector<WallFiller> cutters;
    for (int d : D.to_vector())
      if (!PocketWallFillers(d, refoldFrame, thickness, -thickness, &cutters)) return failed;
    TAG_LIST F;
    if (!refoldLyingFaces(D.to_vector(), &F)) return failed;
    for (const WallFiller &w : cutters) {
      int cutter = 0;
      if (BuildWallFiller(w, refoldFrame, R, rho, thickness, &cutter)) return failed;
      F.add(cutter);
    }
    for (int f : F.to_vector()) {
      for (int c : P.to_vector()) {
        if (!TWSMDoBodiesClash(c, f)) continue;
        int cut = 0;
        if (TWSMMergeBodiesOnBend(c, {f}, QZ_boolean_subtract_c, booleanVersion, &cut) != 0) return failed;
        break;
      }
    }
  }
  if (later) out->add(P);
  out->reset();
  return KrMSetOutcome(TW_OK);
}
