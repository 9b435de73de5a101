#include "kernelaccess/library_shortcuts.h"

#include <atomic>

namespace {

std::atomic<bool> shortcutsOn{true};
std::atomic<long> taken{0};

}  // namespace

void TWSetLibraryShortcuts(bool on) { shortcutsOn = on; }

bool TWLibraryShortcutsOn() { return shortcutsOn; }

void TWNoteLibraryShortcutTaken() { ++taken; }

long TWLibraryShortcutsTaken() { return taken; }
