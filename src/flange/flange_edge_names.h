// The names the completion hands the edges a flange leaves unnamed, given in an order fixed by
// the model rather than by the order in which the kernel lists the body's edges.
#pragma once

// Gives every unnamed edge of the body a completion name, ordered by the names of the faces it
// runs between and then by where it lies, so that two builds of the same flange name the same
// edge alike whatever order their booleans leave the topology in. 0, or -1 when a query fails.
int TWSMNameUnnamedEdgesByFaces(int body);
