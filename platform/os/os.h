// Operating-system services the library needs: a private temporary folder for debug files,
// file existence and deletion, the debugger-output sink, UTF-16 <-> narrow text conversion and
// length-prefixed system strings. Truth values are 1 (success) and 0 (failure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Temporary folder -----------------------------------------------------------------------

// Longest file name (in bytes) that may be joined onto the temporary folder.
inline constexpr std::size_t kTWOsMaxTempFileNameLength = 255;

// The process's private debug folder with a trailing '/': created mode 0700 under $TMPDIR (when
// it names an absolute directory) or /tmp, named with the pid and a random part. Made again when
// it has vanished or after a fork. Null when it cannot be created. Call it only when a file is
// about to be written there: a process that writes nothing leaves no folder behind, and an empty
// folder is removed when the process exits.
const char *TWOsGetTempFolder();
// The same folder's path without making it, for names built long before anything is written
// (a journal named for every wrapped kernel call). Null when no name can be had.
const char *TWOsGetTempFolderName();

// 1 when `name` may become a file inside the temporary folder: not empty, not longer than
// kTWOsMaxTempFileNameLength, no '/' or '\\', no "..", no NUL or other control character.
int TWOsIsSafeTempFileName(std::string_view name);

// Joins a library-built file name onto the temporary folder into *path. 0 (and *path left
// untouched) when the name is refused or the folder cannot be had.
int TWOsMakeTempFilePath(std::string_view name, std::string *path);

int TWOsFileExists(const char *path);  // 1 for an existing regular file or folder
int TWOsDeleteFile(const char *path);  // 1 when the file was removed

// ---- Debugger output ------------------------------------------------------------------------

typedef void (*TWOsDebuggerOutputHook)(const char *text, void *context);

// Text sent to the debugger output goes to the installed hook (none by default: the text is
// dropped) and, when routed there, to stderr. Installing a null hook removes it.
void TWOsSetDebuggerOutputHook(TWOsDebuggerOutputHook hook, void *context);
void TWOsGetDebuggerOutputHook(TWOsDebuggerOutputHook *hook, void **context);
void TWOsRouteDebuggerOutputToStderr(int on);
void TWOsDebuggerOutput(const char *text);

// ---- Text conversion ------------------------------------------------------------------------

// Narrow text is UTF-8; the system default code page (0) is UTF-8 as well. Other code pages
// are not supported and make the conversions fail.
inline constexpr unsigned kTWOsCodePageDefault = 0;
inline constexpr unsigned kTWOsCodePageUtf8 = 65001;

// Both conversions follow one contract: `count` is the number of input units, or -1 for the
// whole 0-terminated text with its terminator. With out_size 0 they return the number of
// output units needed; otherwise they write at most out_size units and return the number
// written, or 0 when the output does not fit, the code page is unknown or the text is null.
// Malformed input (unpaired surrogates, invalid UTF-8) becomes U+FFFD.
int TWOsWideToNarrow(unsigned code_page, const char16_t *text, int count, char *out, int out_size);
int TWOsNarrowToWide(unsigned code_page, const char *text, int count, char16_t *out, int out_size);

// The next character of UTF-8 text (the terminator stays where it is).
const char *TWOsNextNarrowChar(const char *p);

// ---- System strings -------------------------------------------------------------------------

// A 0-terminated UTF-16 text with its length stored in front of it, owned by whoever holds it
// and released with TWOsSysFreeString.
typedef char16_t *TWOsSysString;

TWOsSysString TWOsSysAllocString(const char16_t *text);  // null text gives an empty string
TWOsSysString TWOsSysAllocStringLen(const char16_t *text, uint32_t length);
uint32_t TWOsSysStringLength(TWOsSysString s);  // 0 for null
void TWOsSysFreeString(TWOsSysString s);        // null is ignored
