// Distances between points, topologies and geometry.
#pragma once

// The Euclidean distance of the two points; it cannot fail.
double TWGetDistanceBetweenPoints(double x1, double y1, double z1, double x2, double y2, double z2);
// The minimum distance between two topological entities, unbounded; 0.0 when the range cannot
// be had.
double TWGetMinimumDistance(int entityA, int entityB);
// The point of the geometry nearest to (x, y, z) in out; 0, the kernel's code, or 0x80004005
// when the range was not found (out is then untouched).
int TWGetClosestPointOnGeom(int geometry, double x, double y, double z, double out[3]);
