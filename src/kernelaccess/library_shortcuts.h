// The library's own shortcuts past kernel work whose answer it can already tell (from surfaces,
// boxes or vertices). On by default; tests turn them off to compare each shortcut with the
// general path, and read how often one answered to know that a case takes it.
#pragma once

void TWSetLibraryShortcuts(bool on);
[[nodiscard]] bool TWLibraryShortcutsOn();
// Called by a shortcut each time it answers in place of the kernel.
void TWNoteLibraryShortcutTaken();
// How many times a shortcut answered in this process.
[[nodiscard]] long TWLibraryShortcutsTaken();
