// A sheet face made from a wire gets its surface and is then made sound: the face check, a
// surface attached the wrong way round, edges too tight for the new surface, and the kernel's
// mend for anything else.
#pragma once

#include <qz/qz.h>

#include "base/kernel_array.h"

struct TWTagPairArray;

// The faults of one face check, released with the record.
struct TWSheetFaceFaults {
  TWKernelArray<QZ_check_fault_t> list;
  [[nodiscard]] bool Empty() const { return list.count() == 0; }
  [[nodiscard]] bool Has(int state) const;
  // Exactly one fault, of that state.
  [[nodiscard]] bool Only(int state) const;
};

// Checks the face as the sheet repairs need it (at most 5 faults); the kernel's code.
[[nodiscard]] int TWSMCheckSheetFace(int face, TWSheetFaceFaults *faults);
// Mends the body with the kernel's repair; 0, or 0x80004005 when the mend fails or leaves faults.
[[nodiscard]] int TWSMMendSheetBody(int body);

struct TWSMAttachSurfaceArgs {
  int sheet;                // its first face is treated
  int surface;              // attached to it
  TWTagPairArray *edgeMap;  // may be null: {model edge, edge of the face}, the precision to reach
  int *reattached;          // may be null: 1 when the surface went on again the other way round
  // The sense tried first; the check still turns it when the face's loops want the other.
  QZ_logical_t firstSense = QZ_LOGICAL_true;
};
// Attaches the surface to the sheet's face unless the face has one already (then nothing is
// done), and repairs what the face check finds, in at most three rounds. 1, or 0 on failure;
// nothing is rolled back here.
[[nodiscard]] int TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs args);
