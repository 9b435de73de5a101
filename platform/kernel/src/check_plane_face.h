// Kernel-private: a closed-form check of a plane face bounded by lines and circle arcs.
#pragma once

#include <TopoDS_Face.hxx>

namespace qzk {

// True only when the face is shown sound without the analyser: a plane bounded by lines and arcs
// lying on it, each loop a closed chain of distinct edges meeting at shared vertices within their
// tolerances, no two edges meeting anywhere but at a vertex they share, one outer loop running
// counter-clockwise round holes that run clockwise, lie inside it and outside each other. Every
// condition keeps a margin to the analyser's own limits, so what it passes the analyser passes.
// False says nothing: the face may still be sound, and the analyser must judge it.
bool plane_face_surely_valid(const TopoDS_Face &face);

// `plane_face_surely_valid`, unless a test has the general paths forced.
bool face_shown_valid(const TopoDS_Face &face);

// The analyser's verdict on the face, reached in closed form where `plane_face_surely_valid`
// can give it (unless a test has the general paths forced).
bool face_is_valid(const TopoDS_Face &face);

}  // namespace qzk
