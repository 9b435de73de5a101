// Kernel-private: a closed-form check of a plane face bounded by lines and circle arcs.
#pragma once

#include "check_room.h"

#include <BRepTopAdaptor_FClass2d.hxx>
#include <TopAbs_State.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>
#include <gp_XY.hxx>

#include <optional>
#include <vector>

namespace qzk {

// True only when the face is shown sound without the analyser: a plane bounded by lines and arcs
// lying on it, each loop a closed chain of distinct edges meeting at shared vertices within their
// tolerances, no two edges meeting anywhere but at a vertex they share, one outer loop running
// counter-clockwise round holes that run clockwise, lie inside it and outside each other. Every
// condition keeps a margin to the analyser's own limits, so what it passes the analyser passes.
// False says nothing: the face may still be sound, and the analyser must judge it.
bool plane_face_surely_valid(const TopoDS_Face &face);

// The same for a cylinder face bounded by lines along the axis and circles square to it, each with
// its stored curve a line on the parameters: one loop, counter-clockwise on them, less than a turn
// round (a bend as it is made, or a piece of one) or a whole turn between the two sides of a seam
// (a hole's wall).
bool cylinder_face_surely_valid(const TopoDS_Face &face);

// `plane_face_surely_valid` or `cylinder_face_surely_valid`, unless a test has the general paths forced.
bool face_shown_valid(const TopoDS_Face &face);

// ---- a plane face's loops in closed form, for the check and for the imprint ----

// One edge as its loop runs it, on the plane's parameters (lengths, so 2-D distances are 3-D ones).
struct PlanePiece {
  bool arc = false;
  gp_XY a, b;                       // start and end
  gp_XY c;                          // arc: centre
  double r = 0, t0 = 0, sweep = 0;  // arc: radius, start angle, signed sweep
  int va = 0, vb = 0;               // start and end vertex numbers, equal where pieces meet
  double tol_a = 0, tol_b = 0;      // their tolerances
  double lo[2], hi[2];              // box
  int loop = 0;
  bool internal = false;  // an edge inside the face, bounding nothing
};

// A plane's parameters: lengths along its placed x and y.
struct PlaneFrame {
  gp_XYZ o, x, y;
  explicit PlaneFrame(const gp_Ax3 &ax);
  gp_XY uv(const gp_Pnt &p) const;
  gp_Pnt at(const gp_XY &uv) const;
  gp_XYZ normal() const { return x.Crossed(y); }  // the one the parameters turn about
  // The circle over [first, last] as an arc: centre, radius, start angle and signed sweep (not its ends).
  void arc(const gp_Circ &c, double first, double last, PlanePiece *p) const;
};

struct PlaneLoops {
  gp_Ax3 plane;  // placed: the parameters are lengths along its x and y
  std::vector<PlanePiece> pieces;  // loop after loop
  std::vector<size_t> loop_start;  // and one past the last loop
  double margin = 0;  // nearer than this, two curves may touch
  void clear() {
    clear_kept(pieces);
    clear_kept(loop_start);
  }
};

// The face's loops as lines and arcs, when it is a plane bounded by lines and arcs lying on it, with
// its edges' ends on their vertices and every curve on the plane and stored curve on its edge
// within a fraction of the tolerances. False for any other face, and for one with edges inside it
// unless `with_internal`.
bool read_plane_face(const TopoDS_Face &face, PlaneLoops *out, bool with_internal = false);

// Whether the point lies on the piece or within `margin` of its ends (inside them, for a negative one).
bool on_piece(const PlanePiece &p, const gp_XY &x, double margin);

// The points where the pieces' lines or circles meet or come within `margin` (one point where they
// touch); false when they run together (one line, or one circle) and overlap.
bool crossings(const PlanePiece &p, const PlanePiece &q, double margin, std::vector<gp_XY> *out);

// Whether the point lies inside the loop of pieces [from, to) (edges inside the face left out): 1
// or 0, or -1 when the ray the count follows passes too near an end or grazes an arc to tell.
int inside(const std::vector<PlanePiece> &pieces, size_t from, size_t to, const gp_XY &x, double margin);

// Twice the signed area the pieces [from, to) of one loop enclose (positive counter-clockwise).
double twice_area(const std::vector<PlanePiece> &pieces, size_t from, size_t to);

// The piece's middle: half way along a line, half its sweep round an arc.
gp_XY middle(const PlanePiece &p);

// Whether the point lies inside the one loop of `read`, as a face's classifier would place it: 1 or
// 0, or -1 when that takes the classifier (more than one loop, a loop not run counter-clockwise,
// a point within the margin of the loop, or a ray too near an end or grazing an arc).
int inside_lone_loop(const PlaneLoops &read, const gp_XY &x);

// A plane face's loops as read, each with its box and sense, for placing many points on the face.
struct PlaneRegion {
  struct Loop {
    double lo[2], hi[2];  // the box of its pieces, widened by the margin
    int sense;            // 1 counter-clockwise, -1 clockwise, 0 too thin to tell
  };
  PlaneLoops read;
  std::vector<Loop> loops;
  double margin = 0;  // the read's, or the classifier's tolerance where that is more
  bool thin = false;  // some loop too thin to tell its sense
  void clear() {
    read.clear();
    clear_kept(loops);
  }
};

// The face's loops read as `read_plane_face` reads them, with each loop's box and sense; false
// when that reader refuses the face.
bool read_plane_region(const TopoDS_Face &face, PlaneRegion *out);

// Each loop's box and sense, and the margin, for loops already in `out->read`.
void region_loops(PlaneRegion *out);

// Where the point lies against the face read, as the face classifier to the confusion tolerance
// places it: 1 in (inside every counter-clockwise loop and outside every clockwise one), 0 out of
// the face (which the classifier calls out, or on where the point is near an edge of another
// loop), or -1 when that takes the classifier (a loop too thin to tell its sense, a point within
// the margin of a loop it reaches, or a ray too near an end or grazing an arc).
int inside_region(const PlaneRegion &region, const gp_XY &x);

// Where points of a face's parameters lie against it, as the face classifier to the confusion
// tolerance places them: counted in closed form on the face's loops where that answers, by the
// classifier where not. The classifier samples every loop into a polygon of its own when built,
// which on a face of many holes costs more than all the counts, so it is built only for the first
// point the count cannot place.
class LazyClassifier {
 public:
  LazyClassifier() = default;
  // For a plane face, its loops read here (unless a test has the general paths forced).
  explicit LazyClassifier(const TopoDS_Face &face);
  LazyClassifier(const LazyClassifier &) = delete;
  LazyClassifier &operator=(const LazyClassifier &) = delete;
  // For `face`, counted on `region().read` when `read` says that holds the face's loops.
  void reset(const TopoDS_Face &face, bool read);
  PlaneRegion &region() { return region_; }
  TopAbs_State state(const gp_XY &uv) const;
  void clear();  // holding no shape, its lists' room kept

 private:
  TopoDS_Face face_;
  PlaneRegion region_;
  bool counted_ = false;
  mutable std::optional<BRepTopAdaptor_FClass2d> classifier_;
};

// The analyser's verdict on the face, reached in closed form where `plane_face_surely_valid`
// can give it (unless a test has the general paths forced).
bool face_is_valid(const TopoDS_Face &face);

// The same, leaving the face's loops as its check read them in `read` (`*was_read` true) when it is
// a plane face of lines and arcs its closed form follows, for a caller that goes on to use them.
bool face_is_valid(const TopoDS_Face &face, PlaneLoops *read, bool *was_read);

}  // namespace qzk
