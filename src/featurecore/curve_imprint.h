// Wire frames and profiles grow edge by edge: a bounded piece of a curve, or the curve of an
// existing edge, is imprinted on a wire or general body (or a minimum body) and the one new edge
// comes back. A piece that closes an open wire is imprinted so that the kernel may close the
// wire into a sheet; the session's general-topology switch is set for the call and always put
// back.
#pragma once

// true on success with *newEdge (optional, starts at 0) the new edge; false otherwise, with a
// message on standard output. Solids and sheets are refused without any change.
[[nodiscard]] bool TWImprintCurveOnBody(int body, int curve, double start, double end, bool closeWire, int *newEdge);
// The edge's curve over the edge's interval; with followSense an edge that runs against its
// curve is imprinted as a reversed copy of the curve, so that the new edge runs with it.
[[nodiscard]] bool TWImprintEdgeOnBody(int body, int edge, bool followSense, bool closeWire, int *newEdge);
