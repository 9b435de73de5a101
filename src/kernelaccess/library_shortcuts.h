// The library's own shortcuts past kernel work whose answer it can already tell (from surfaces,
// boxes or vertices). On by default; tests turn them off to compare each shortcut with the
// general path, and read how often one answered to know that a case takes it.
#pragma once

void TWSetLibraryShortcuts(bool on);
[[nodiscard]] bool TWLibraryShortcutsOn();

// Each shortcut, counted apart.
enum class TWLibraryShortcut {
  FaceCoincidence,  // two faces told apart by their surfaces
  InnerPoint,       // a plane face's inner point from its middle line's crossings
  FarSideImprintedFirst,  // a jog's cut imprinted on the other layer first, so the kernel splits the part directly
  ReliefSlabAsFaceMove,   // a flange relief taking a slab off the plate's end cut by moving the end face
  BodiesClash,      // a clash told by boxes or a shared vertex
  TagTakeover,      // a kept piece takes a body's tag over without a boolean
  FaceReach,        // faces told apart by their planes, or together by a corner, unmeasured
  SidesUnitedOnce,  // a corner's two sides united with the rest of the part in one boolean
  PolygonWireAtOnce,  // a convex polygon's closed wire made in one call, not side by side
  PlaneFillRoundedPrecision,  // a wire's sheet made on its plane kept at a precision only rounded up
  StraightThroughByBoxes,  // a tool told to pass straight through a sheet by boxes, without an imprint
  DevelopedFacesAsPlanes,     // a developed piece's free-form faces that lie in a plane put onto it
  SidesGluedAtTouchingFaces,  // a corner's sides united with the part in the modeller's glued mode
  CutLeavesOnePiece,  // a corner tool's cut kept as it leaves the body one solid, with no trial cut on copies
  EndFacesByVerticesAndBoxes,  // a face beside a bend end told in or out of the end by its vertices and box
  CoplanarOverlapByMeasure,    // plane faces told lying on one another by their corners and shared area
  RebendInOnePass,             // plain bends folded back together: one union and one volume check
  CornerPiecesUnitedAtOnce,    // a corner's base, bend pieces and sides in one glued union
  CornerFarEndLinesLeftToTheCut,  // a bend's far-end lines left to the cut that slices the bend off
  ClosedCornersRebentInOnePass,  // bends whose corners the rebend cuts again folded back together too
  WrappedFaceTrimmedOnCylinder,  // a relief tool's wrapped face trimmed out of its cylinder at once
  StraightThroughSeenInTheCut,  // a tool's pass straight through the sheet read off its cut, undone when not
  PartBoxKeptFromItsLastCut,    // a part's box read before its last cut through all, kept while its stamp holds
  MitredStripEndSquared,  // a bend strip's end beyond a mitre made square to the run, refolding to arcs and a plane
  CornerGlueCheckedByTheKernel,  // a corner's glued union asked of the kernel alone, its volume left unmeasured
  IdentityMoveSkipped,    // a body or part moved by the exact identity left where it is
  BendLoopDevelopedAsWire,  // a bend face's loop of lines and arcs developed from its wire, no face made on the cylinder
  PlainUnionWhereNotGlue,  // a corner's sides the kernel will not glue united plainly, not measured as a glue
  HelixAsOneBezier,  // a corner patch's helical arc made one Bezier through the helix, not the kernel's fit
  Count
};
// Called by a shortcut each time it answers in place of the kernel.
void TWNoteLibraryShortcutTaken(TWLibraryShortcut which);
// How many times a shortcut (any, or the one named) answered in this process.
[[nodiscard]] long TWLibraryShortcutsTaken();
[[nodiscard]] long TWLibraryShortcutsTaken(TWLibraryShortcut which);
