// TWWideString: the library's UTF-16 string with a cached narrow (UTF-8) copy. Growth is exact,
// and every change of the text drops the cached copies. Kernel call names, feature names, report
// and debug file names are values of this type.
#pragma once

#include <cstdint>
#include <cwchar>
#include <vector>

#include "os/os.h"

struct TWWideString {
  char16_t *text;           // never null while alive; empty strings share one empty text
  char *narrow;             // cached narrow copy or null
  TWOsSysString system_string;  // cached system-string copy or null; owned
  int32_t length;           // characters before the terminator
  int32_t capacity;         // characters the buffer holds, terminator not counted
  char16_t *fixed_buffer;   // caller's buffer that growth may use, or null
  int32_t fixed_buffer_size;  // its size in characters, terminator included

  TWWideString();
  TWWideString(const TWWideString &other);
  explicit TWWideString(const char16_t *text);
  explicit TWWideString(const char *narrow);
  TWWideString &operator=(const TWWideString &other);
  ~TWWideString();
};

using TWCharTest = int (*)(wint_t);
using TWCharMapping = wint_t (*)(wint_t);

// Construction on raw storage (the C++ constructors call these) and destruction.
void TWWideString_construct(TWWideString *s);
void TWWideString_construct_copy(TWWideString *s, const TWWideString *other);
void TWWideString_construct_narrow(TWWideString *s, const char *text, int reserve, unsigned code_page);
void TWWideString_construct_text(TWWideString *s, const char16_t *text, int reserve, int count);
void TWWideString_destroy(TWWideString *s);
// Releases the string; with bit 0 of the flags also deletes the record (made with new).
void TWWideString_delete_object(TWWideString *s, unsigned flags);
void TWWideString_init_empty(TWWideString *s);
void TWWideString_init_empty_all(TWWideString *s);
void TWWideString_release(TWWideString *s);
void TWWideString_clear(TWWideString *s);
void TWWideString_set_fixed_buffer(TWWideString *s, char16_t *buffer, int size);
void TWWideString_drop_caches(TWWideString *s);

// Basic access.
[[nodiscard]] int TWWideString_length(const TWWideString *s);
[[nodiscard]] int TWWideString_byte_size(const TWWideString *s);
char16_t *TWWideString_end(const TWWideString *s);
[[nodiscard]] int TWWideString_char_at(const TWWideString *s, int index, char16_t *out);
// A narrow character is one UTF-8 character of at most two bytes; out gets 0 after a single byte.
[[nodiscard]] int TWWideString_narrow_char_at(const TWWideString *s, int index, char out[2], unsigned code_page);
const char *TWWideString_narrow_c_str(TWWideString *s);
[[nodiscard]] int TWWideString_required_narrow_length(const TWWideString *s, unsigned code_page);
[[nodiscard]] int TWWideString_copy_narrow_to(const TWWideString *s, char *buffer, int size, unsigned code_page);
[[nodiscard]] int TWWideString_copy_to(const TWWideString *s, char16_t *buffer, int size_bytes);

// Assignment and growth.
[[nodiscard]] int TWWideString_reserve(TWWideString *s, int n);
void TWWideString_assign_string(TWWideString *s, const TWWideString *other);
void TWWideString_assign_text(TWWideString *s, const char16_t *text);
void TWWideString_assign_narrow(TWWideString *s, const char *text);
void TWWideString_set_text(TWWideString *s, const char16_t *text, int reserve, int count);
void TWWideString_set_narrow(TWWideString *s, const char *text, int reserve, unsigned code_page);
[[nodiscard]] int TWIsWidePointerInside(const char16_t *text, const char16_t *p);
[[nodiscard]] int TWIsNarrowPointerInside(const char *text, const char *p);

// Appending and building.
void TWWideString_append_string(TWWideString *s, const TWWideString *other);
void TWWideString_append_text(TWWideString *s, const char16_t *text);
void TWWideString_append_text_count(TWWideString *s, const char16_t *text, int count);
void TWWideString_append_narrow(TWWideString *s, const char *text);
void TWWideString_append_strings(TWWideString *s, int n, const TWWideString *const *strings);
void TWWideString_append_texts(TWWideString *s, int n, const char16_t *const *texts);
void TWWideString_append_narrows(TWWideString *s, int n, const char *const *texts);
TWWideString TWWideString_concat(const TWWideString *a, const TWWideString *b);
TWWideString TWWideString_concat_narrow(const TWWideString *a, const char *b);
TWWideString TWWideString_concat_narrow_first(const char *a, const TWWideString *b);
// printf-style with wide format text: %s and %ls take UTF-16 text, %hs and %S narrow text.
void TWWideString_format(TWWideString *s, const char16_t *format, ...);

// Editing; index operations return 1, or 0 when the index is out of range.
[[nodiscard]] int TWWideString_insert(TWWideString *s, int index, const TWWideString *other);
[[nodiscard]] int TWWideString_delete(TWWideString *s, int index, int count);
[[nodiscard]] int TWWideString_set_char_at(TWWideString *s, int index, char16_t c);
[[nodiscard]] int TWWideString_set_narrow_char_at(TWWideString *s, int index, const char *narrow_char, unsigned code_page);
[[nodiscard]] int TWWideString_map_chars(TWWideString *s, int index, TWCharMapping mapping);
[[nodiscard]] int TWWideString_make_upper(TWWideString *s, int index);
[[nodiscard]] int TWWideString_make_lower(TWWideString *s, int index);
int TWWideString_replace_char(TWWideString *s, char16_t old_char, char16_t new_char);
int TWWideString_replace_string(TWWideString *s, const char16_t *old_text, const char16_t *new_text);
void TWWideString_trim_left(TWWideString *s);
void TWWideString_trim_right(TWWideString *s);
void TWWideString_truncate_narrow_size(TWWideString *s, int n, unsigned code_page);

// Sub-strings into a caller's string; each returns `out`.
TWWideString *TWWideString_left(const TWWideString *s, int n, TWWideString *out);
TWWideString *TWWideString_right(const TWWideString *s, int n, TWWideString *out);
TWWideString *TWWideString_mid(const TWWideString *s, int index, int count, TWWideString *out);

// Searches; -1 means not found.
[[nodiscard]] int TWWideString_find_char(const TWWideString *s, char16_t c, int start);
[[nodiscard]] int TWWideString_find_narrow_char(const TWWideString *s, const char *narrow_char, int start, unsigned code_page);
[[nodiscard]] int TWWideString_find_string(const TWWideString *s, const TWWideString *other, int start);
[[nodiscard]] int TWWideString_reverse_find_char(const TWWideString *s, char16_t c);
[[nodiscard]] int TWWideString_reverse_find_narrow_char(const TWWideString *s, const char *narrow_char, unsigned code_page);
[[nodiscard]] int TWWideString_reverse_find_string(const TWWideString *s, const TWWideString *pattern);
[[nodiscard]] int TWWideString_span_excluding(const TWWideString *s, const TWWideString *set, int start);
[[nodiscard]] int TWWideString_span_including(const TWWideString *s, const TWWideString *set, int start);
[[nodiscard]] int TWWideString_starts_with(const TWWideString *s, const char16_t *text, int ignore_case);
[[nodiscard]] int TWWideString_ends_with(const TWWideString *s, const char16_t *text, int ignore_case);
// Whole-text wildcard match: 0 match, -1 text too short (or a star's literal run missing), 1
// mismatch or text left over. '*' any run, '?' one character, '#' one digit, "[set]" and
// "[!set]" one character in or outside the set (no ranges), '\' makes the next one literal.
[[nodiscard]] int TWWideString_match(const TWWideString *s, const char16_t *pattern);
// Position from `start` on where the pattern matches a prefix of the rest, or -1; `out`
// (optional) receives the matched text.
[[nodiscard]] int TWWideString_find_match(const TWWideString *s, const char16_t *pattern, int start, TWWideString *out);

// Character classes: the test on one character, or with index -1 on every character.
[[nodiscard]] int TWWideString_test_chars(const TWWideString *s, int index, TWCharTest test);
[[nodiscard]] int TWWideString_is_alnum(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_ascii(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_alpha(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_cntrl(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_digit(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_graph(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_lower(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_print(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_punct(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_space(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_upper(const TWWideString *s, int index);
[[nodiscard]] int TWWideString_is_xdigit(const TWWideString *s, int index);

// Comparisons through the locale's collation.
[[nodiscard]] int TWWideString_equals(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_equals_text(const TWWideString *a, const char16_t *b);
[[nodiscard]] int TWWideString_differs(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_less(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_less_equal(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_greater(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_greater_equal(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_collate(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_collate_nocase(const TWWideString *a, const TWWideString *b);
[[nodiscard]] int TWWideString_collate_prefix(const TWWideString *a, const TWWideString *b, int n);
[[nodiscard]] int TWWideString_collate_nocase_prefix(const TWWideString *a, const TWWideString *b, int n);
// Without the flag: -1, 0 or 1 by unsigned code unit; with it: case-insensitive.
[[nodiscard]] int TWWideString_compare_text(const TWWideString *s, const char16_t *text, int ignore_case);

// Splitting.
void TWWideString_next_token(const TWWideString *s, TWWideString *out, const char16_t *delimiters, int *position);
[[nodiscard]] int TWWideString_split(const TWWideString *s, const char16_t *delimiters, std::vector<TWWideString> *out);

// Forwarders of the C runtime's wide searches for UTF-16 text.
const char16_t *TWWideStrChr(const char16_t *text, char16_t c);
const char16_t *TWWideStrRChr(const char16_t *text, char16_t c);
const char16_t *TWWideStrStr(const char16_t *text, const char16_t *find);

// Orders strings for maps keyed by them.
struct TWWideStringLess {
  bool operator()(const TWWideString &a, const TWWideString &b) const { return TWWideString_less(&a, &b) != 0; }
};
