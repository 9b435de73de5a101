// Readers of the host's panel markers on the faces of a flat, and the host's error code for a
// flat pattern that could not be made.
#pragma once

// 1 when the face carries the marker, else 0 (also for a face that cannot be asked).
int TWSMFaceHasPanelRectReliefAttribute(int face);
int TWSMFaceHasPanelCornerAttribute(int face);
int TWSMFaceHasPanelCornerDoglegAttribute(int face);

// Stores in *error the host's code of a failed unfold status: the code word of the status (its
// low 16 bits). 0, or -1 for a null cell.
int GetMappedUnfoldPartError(int status, int *error);
