/*
 * Holds a process-wide switch and one atomic tally per shortcut; noting an answer counts it
 * whether or not the switch is on.
 */
#include "kernelaccess/library_shortcuts.h"

#include <atomic>
#include <cstddef>

namespace {

std::atomic<bool> shortcutsOn{true};
// Count must stay the last enumerator, since it sizes this array.
std::atomic<long> taken[static_cast<std::size_t>(TWLibraryShortcut::Count)]{};

}  // namespace

void TWSetLibraryShortcuts(bool on) { shortcutsOn = on; }

bool TWLibraryShortcutsOn() { return shortcutsOn; }

void TWNoteLibraryShortcutTaken(TWLibraryShortcut which) { ++taken[static_cast<std::size_t>(which)]; }

long TWLibraryShortcutsTaken() {
  long all = 0;
  for (const std::atomic<long> &n : taken) all += n;
  return all;
}

long TWLibraryShortcutsTaken(TWLibraryShortcut which) { return taken[static_cast<std::size_t>(which)]; }
