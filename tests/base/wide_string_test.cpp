/*
 * Pins down the behaviour of TWWideString through its functions and its public fields. The string
 * keeps a counted, terminated UTF-16 text, plus a narrow copy and a system string that are dropped
 * when the text changes. Growth is exact and may use a buffer lent by the caller before the heap
 * takes over. Many tests therefore check pointers and capacity as well as text, and pass sources
 * that lie inside the string being changed.
 */
#include "base/wide_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace wide_string_test {

namespace {

// Builds the copy from the stored length rather than up to a terminator, so a wrong length shows
// up in the comparison.
std::u16string Text(const TWWideString &s) { return std::u16string(s.text, s.length); }

struct MatchCase {
  const char16_t *text;
  const char16_t *pattern;
  int expected;
};

// The result is 0 for a match, 1 when the text does not fit, and -1 when it runs out before the
// pattern is satisfied. A set has no ranges: [!0-9] excludes the three characters 0, - and 9, so 5
// matches and - does not. An empty set takes no character, so a[]b fits ab. A star stops at the
// first place where the next character fits: *bd takes the first bd of abdxbd, and the leftover
// xbd gives 1.
TEST(WideStringMatch, PatternTable) {
  const MatchCase cases[] = {
      {u"a", u"a*", 0},          {u"", u"*", -1},           {u"", u"", 0},
      {u"x", u"", 1},            {u"ab", u"a?c", -1},       {u"abcd", u"abc", 1},
      {u"7x", u"#x", 0},         {u"ax", u"#x", 1},         {u"5", u"[!0-9]", 0},
      {u"-", u"[!0-9]", 1},      {u"9", u"[!0-9]", 1},      {u"7", u"[!0-9]", 0},
      {u"b", u"[abc]", 0},       {u"d", u"[abc]", 1},       {u"abcbd", u"*b*d", 0},
      {u"abdxbd", u"*bd", 1},    {u"*", u"\\*", 0},         {u"a", u"\\*", 1},
      {u"abc", u"a*?#", 0},      {u"ab", u"a[]b", 0},       {u"abc", u"ab[", 1},
      {u"ab", u"ab[", 0},        {u"ab", u"ab\\", 0},       {u"ABC", u"abc", 1},
      {u"abxyz", u"ab*q", -1},   {u"abc", u"a*[c]", 1},     {u"a1b", u"a#b", 0},
      {u"ab", u"ab?", -1},       {u"az", u"a[!xy]", 0},     {u"ax", u"a[!xy]", 1},
      {u"a]", u"a[]]", 0},       {u"hello.txt", u"*.txt", 0},
  };
  for (const MatchCase &c : cases) {
    TWWideString s(c.text);
    EXPECT_EQ(TWWideString_match(&s, c.pattern), c.expected)
        << "text '" << TWWideString_narrow_c_str(&s) << "' pattern index " << (&c - cases);
  }
  TWWideString s(u"abc");
  EXPECT_EQ(TWWideString_match(&s, nullptr), 1);
}

// Unlike a full match, a find may end before the text does: *.t finds ab.t in ab.txt. The start
// has to lie inside the text, so 3 in abc fails just like -1. Presetting out to stale shows that a
// failed find clears it.
TEST(WideStringMatch, FindMatchTable) {
  struct Case {
    const char16_t *text, *pattern;
    int start, expected;
    const char16_t *matched;
  } cases[] = {
      {u"abc", u"b?", 0, 1, u"bc"},     {u"abc", u"x", 0, -1, u""},      {u"abc", u"", 2, 2, u""},
      {u"abc", u"a", 3, -1, u""},        {u"abc", u"a", -1, -1, u""},     {u"xxab12", u"ab##", 0, 2, u"ab12"},
      {u"ab.txt", u"*.t", 0, 0, u"ab.t"}, {u"abcdef", u"c*", 1, 2, u"cdef"}, {u"a7", u"[!a]", 0, 1, u"7"},
      {u"abc", u"bcd", 0, -1, u""},
  };
  for (const Case &c : cases) {
    TWWideString s(c.text), out(u"stale");
    EXPECT_EQ(TWWideString_find_match(&s, c.pattern, c.start, &out), c.expected) << (&c - cases);
    EXPECT_EQ(Text(out), std::u16string(c.matched)) << (&c - cases);
  }
  TWWideString empty;
  // Even an empty pattern is not found in an empty text, since no start is inside it. A null
  // output is accepted.
  EXPECT_EQ(TWWideString_find_match(&empty, u"", 0, nullptr), -1);
}

// Each character of delims separates on its own. Empty tokens at the front and in the middle are
// kept, but a delimiter at the very end adds none, so a,,b, gives three tokens.
TEST(WideStringSplit, TokensTable) {
  struct Case {
    const char16_t *text, *delims;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"a,,b,", u",", {u"a", u"", u"b"}},
      {u",a", u",", {u"", u"a"}},
      {u"", u",", {}},
      {u"a b;c", u" ;", {u"a", u"b", u"c"}},
      {u"abc", u",", {u"abc"}},
  };
  for (const Case &c : cases) {
    TWWideString s(c.text);
    std::vector<TWWideString> out;
    EXPECT_EQ(TWWideString_split(&s, c.delims, &out), (int)c.tokens.size());
    ASSERT_EQ(out.size(), c.tokens.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(Text(out[i]), c.tokens[i]);
  }
  // Without delimiters nothing is split and the vector is left alone; otherwise it is appended to.
  TWWideString s(u"a,b");
  std::vector<TWWideString> out(1);
  EXPECT_EQ(TWWideString_split(&s, nullptr, &out), 0);
  EXPECT_EQ(TWWideString_split(&s, u"", &out), 0);
  // The result is the size of the vector afterwards: the one element already there plus a and b
  // make 3.
  EXPECT_EQ(TWWideString_split(&s, u",", &out), 3);

  // next_token without delimiters hands out the rest and keeps the position.
  TWWideString token;
  int pos = 1;
  TWWideString_next_token(&s, &token, nullptr, &pos);
  EXPECT_EQ(Text(token), u",b");
  EXPECT_EQ(pos, 1);
  // A position equal to the length means that no text is left. The token comes back empty and the
  // position turns to -1, which ends a loop over the tokens.
  pos = 3;
  TWWideString_next_token(&s, &token, u",", &pos);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(token.length, 0);
}

TEST(WideStringEdit, InsertAndDeleteAtBothEnds) {
  TWWideString s(u"cd"), front(u"ab"), back(u"ef");
  EXPECT_EQ(TWWideString_insert(&s, 0, &front), 1);
  EXPECT_EQ(TWWideString_insert(&s, s.length, &back), 1);
  EXPECT_EQ(Text(s), u"abcdef");
  // Positions from 0 to the length are valid for an insert, so 6 would append here and 7 is
  // refused.
  EXPECT_EQ(TWWideString_insert(&s, 7, &back), 0);
  EXPECT_EQ(TWWideString_insert(&s, -1, &back), 0);
  // The source is the string being changed, so its old text must stay readable until the copy is
  // done. The whole abcdef goes in between abc and def.
  EXPECT_EQ(TWWideString_insert(&s, 3, &s), 1);  // a string into itself
  EXPECT_EQ(Text(s), u"abcabcdefdef");

  TWWideString d(u"abcdef");
  EXPECT_EQ(TWWideString_delete(&d, 0, 2), 1);
  EXPECT_EQ(Text(d), u"cdef");
  EXPECT_EQ(TWWideString_delete(&d, 3, 1), 1);
  EXPECT_EQ(Text(d), u"cde");
  // The text is now cde, so index 3 is its end. An insert may go there, but a delete finds no
  // character and is refused.
  EXPECT_EQ(TWWideString_delete(&d, 3, 1), 0);
  // A negative count is treated as nothing to delete, which succeeds without a change.
  EXPECT_EQ(TWWideString_delete(&d, 0, -4), 1);
  EXPECT_EQ(Text(d), u"cde");
  TWWideString e(u"abcdef");
  // A count that reaches past the end is cut to what is left, here 4 characters, and the
  // terminator is moved up.
  EXPECT_EQ(TWWideString_delete(&e, 2, 10), 1);
  EXPECT_EQ(Text(e), u"ab");
  EXPECT_EQ(e.text[e.length], 0);
}

TEST(WideStringEdit, ReplaceAndTrim) {
  TWWideString s(u"a\\b/c");
  EXPECT_STREQ(TWWideString_narrow_c_str(&s), "a\\b/c");
  EXPECT_EQ(TWWideString_replace_char(&s, u'_', u'_'), 0);
  EXPECT_NE(s.narrow, nullptr);  // equal characters change nothing
  EXPECT_EQ(TWWideString_replace_char(&s, u'\\', u'_'), 1);
  EXPECT_EQ(s.narrow, nullptr);
  EXPECT_EQ(Text(s), u"a_b/c");

  TWWideString r(u"abab ab");
  // The search goes on after the inserted text. The ab inside each new xaby would otherwise match
  // again without end.
  EXPECT_EQ(TWWideString_replace_string(&r, u"ab", u"xaby"), 3);  // not replaced again
  EXPECT_EQ(Text(r), u"xabyxaby xaby");
  // A null replacement deletes each occurrence, leaving just the space. An empty search text,
  // tried next, matches nothing.
  EXPECT_EQ(TWWideString_replace_string(&r, u"xaby", nullptr), 3);
  EXPECT_EQ(Text(r), u" ");
  EXPECT_EQ(TWWideString_replace_string(&r, u"", u"q"), 0);
  EXPECT_EQ(TWWideString_replace_string(&r, u"zz", u"q"), 0);

  TWWideString t(u" \t ab c \n");
  TWWideString_trim_left(&t);
  TWWideString_trim_right(&t);
  EXPECT_EQ(Text(t), u"ab c");
  (void)TWWideString_make_upper(&t, -1);
  EXPECT_EQ(Text(t), u"AB C");
  (void)TWWideString_make_lower(&t, 1);
  // An index changes that one character, while -1 above covered the whole text. An index outside
  // the text returns 0.
  EXPECT_EQ(Text(t), u"Ab C");
  EXPECT_EQ(TWWideString_make_lower(&t, 9), 0);
}

TEST(WideStringCache, DroppedAfterEveryChange) {
  TWWideString s(u"abc");
  const char *n1 = TWWideString_narrow_c_str(&s);
  EXPECT_STREQ(n1, "abc");
  // Getting the same pointer back shows that the second call reused the stored copy instead of
  // converting again.
  EXPECT_EQ(TWWideString_narrow_c_str(&s), n1);  // converted once per state

  TWWideString empty;
  TWWideString_append_string(&s, &empty);  // no change keeps the cache
  TWWideString_append_text(&s, u"");
  EXPECT_EQ(s.narrow, n1);

  // The system string is set by hand so that the append has a second cached form to drop. It comes
  // from the system allocator, as the string takes over its release.
  s.system_string = TWOsSysAllocString(u"abc");
  TWWideString_append_text(&s, u"d");
  EXPECT_EQ(s.narrow, nullptr);
  EXPECT_EQ(s.system_string, nullptr);
  EXPECT_STREQ(TWWideString_narrow_c_str(&s), "abcd");

  // Each changing operation leaves no stale narrow copy.
  using Change = void (*)(TWWideString *);
  // Each change has to really alter abcd, because an operation that leaves the text alone may keep
  // its cached copy.
  const Change changes[] = {
      [](TWWideString *x) { (void)TWWideString_set_char_at(x, 0, u'z'); },
      [](TWWideString *x) { (void)TWWideString_delete(x, 0, 1); },
      [](TWWideString *x) { TWWideString_assign_narrow(x, "q"); },
      [](TWWideString *x) { (void)TWWideString_make_upper(x, -1); },
      [](TWWideString *x) { TWWideString_replace_string(x, u"b", u"B"); },
      [](TWWideString *x) { TWWideString_format(x, u"%d", 42); },
  };
  for (Change change : changes) {
    TWWideString x(u"abcd");
    TWWideString_narrow_c_str(&x);
    change(&x);
    // Narrowing character by character is enough here because each resulting text is plain ASCII.
    // The expected value then does not depend on the conversion under test.
    std::string expect;
    for (int i = 0; i < x.length; ++i) expect += static_cast<char>(x.text[i]);
    EXPECT_EQ(x.narrow, nullptr);
    EXPECT_EQ(TWWideString_narrow_c_str(&x), expect);
  }
}

TEST(WideStringNarrow, RoundTripOfNonAsciiText) {
  const char *utf8 = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Grüß € 😀"
  TWWideString s(utf8);
  EXPECT_EQ(Text(s), u"Gr\u00FC\u00DF \u20AC \U0001F600");
  EXPECT_EQ(s.length, 9);  // the emoji takes a surrogate pair
  EXPECT_STREQ(TWWideString_narrow_c_str(&s), utf8);
  // The text takes 2 + 2 + 2 + 1 + 3 + 1 + 4 = 15 bytes, and the terminator makes 16.
  EXPECT_EQ(TWWideString_required_narrow_length(&s, 0), (int)std::strlen(utf8) + 1);

  char buf[64];
  EXPECT_EQ(TWWideString_copy_narrow_to(&s, buf, sizeof buf, 0), 1);
  EXPECT_STREQ(buf, utf8);
  // When the buffer is too small the result is an empty string rather than a partial one, so no
  // character is cut in the middle.
  EXPECT_EQ(TWWideString_copy_narrow_to(&s, buf, 5, 0), 0);
  EXPECT_STREQ(buf, "");
  char guard = 'x';
  EXPECT_EQ(TWWideString_copy_narrow_to(&s, &guard, 0, 0), 0);  // no room, nothing written
  EXPECT_EQ(guard, 'x');

  char nc[2];
  // The two bytes are written without a terminator, so the buffer has to be compared by length and
  // not as a C string.
  EXPECT_EQ(TWWideString_narrow_char_at(&s, 2, nc, 0), 1);  // ü is two bytes
  EXPECT_EQ(std::string(nc, 2), "\xC3\xBC");
  EXPECT_EQ(TWWideString_narrow_char_at(&s, 5, nc, 0), 0);  // € needs three
  EXPECT_EQ(TWWideString_set_narrow_char_at(&s, 0, "\xC3\xA9", 0), 1);
  EXPECT_EQ(s.text[0], u'\u00E9');
  // These are the first two bytes of a three-byte character, and an incomplete sequence is
  // refused.
  EXPECT_EQ(TWWideString_set_narrow_char_at(&s, 0, "\xE2\x82", 0), 0);
  // The result counts UTF-16 units, not bytes: the two-byte letters before it take one position
  // each.
  EXPECT_EQ(TWWideString_find_narrow_char(&s, "\xC3\x9F", 0, 0), 3);
  EXPECT_EQ(TWWideString_reverse_find_narrow_char(&s, " ", 0), 6);

  // Concatenations from narrow text.
  TWWideString tail(u"!");
  TWWideString c = TWWideString_concat_narrow_first("\xC3\xA4", &tail);
  EXPECT_EQ(Text(c), u"\u00E4!");
  // The length is 2, but capacity is reserved from the byte count, 2 + 1, before the narrow text
  // is converted.
  EXPECT_EQ(c.capacity, 3);  // byte length of the narrow text plus the other's length
}

// The budget is in bytes and includes the terminator, but it is not always filled: 4 keeps ab,
// which takes 3 bytes, while 5 keeps two two-byte letters and is used up.
TEST(WideStringNarrow, TruncationKeepsWholeCharactersWithinBudget) {
  struct Case {
    const char *text;
    int budget;
    const char *kept;
  } cases[] = {
      {"abcdef", 4, "ab"},
      {"abcdef", 100, "abcdef"},
      {"a\xE2\x82\xAC" "b", 4, "a"},  // the euro sign would end past the budget
      {"a\xE2\x82\xAC" "b", 6, "a\xE2\x82\xAC"},
      {"\xC3\xBC\xC3\xBC\xC3\xBC", 5, "\xC3\xBC\xC3\xBC"},
      {"abc", 0, ""},
  };
  for (const Case &c : cases) {
    TWWideString s(c.text);
    TWWideString_truncate_narrow_size(&s, c.budget, 0);
    // The function itself leaves a narrow copy of the shortened text, so the field is read without
    // converting first.
    EXPECT_STREQ(s.narrow, c.kept) << c.text << " " << c.budget;
    TWWideString back(c.kept);
    EXPECT_EQ(Text(s), Text(back));
    // With a budget of 0 the stored copy still needs its terminator, hence the lower limit of 1.
    EXPECT_LE((int)std::strlen(s.narrow) + 1, std::max(c.budget, 1));
  }
}

TEST(WideStringGrowth, ExactAndFixedBuffer) {
  TWWideString s, other_empty;
  EXPECT_EQ(s.capacity, 0);
  EXPECT_EQ(s.text, other_empty.text);  // one shared empty text, never null
  EXPECT_EQ(s.text[0], 0);
  EXPECT_EQ(TWWideString_narrow_c_str(&s), TWWideString_narrow_c_str(&other_empty));
  EXPECT_STREQ(s.narrow, "");
  TWWideString_append_text(&s, u"abc");
  EXPECT_EQ(s.capacity, 3);
  TWWideString_append_text(&s, u"de");
  EXPECT_EQ(s.capacity, 5);
  TWWideString x(u"x"), y(u"yy");
  const TWWideString *both[] = {&x, &s, &y};
  // The string is also one of the pieces, so its 5 old characters must survive the growth: 1 + 5 +
  // 2 more make 13. Capacity does not count the terminator.
  TWWideString_append_strings(&s, 3, both);  // itself among the pieces
  EXPECT_EQ(Text(s), u"abcdexabcdeyy");
  EXPECT_EQ(s.capacity, 13);

  char16_t fixed[8];
  TWWideString f;
  TWWideString_set_fixed_buffer(&f, fixed, 8);
  EXPECT_NE(f.text, fixed);  // nothing moves before the next growth
  TWWideString_append_text(&f, u"abc");
  EXPECT_EQ(f.text, fixed);
  // One of the 8 units is kept for the terminator. The next append fills the remaining 7 exactly,
  // and the eighth character moves the text out.
  EXPECT_EQ(f.capacity, 7);
  TWWideString_append_text(&f, u"defg");
  EXPECT_EQ(f.text, fixed);
  TWWideString_append_text(&f, u"h");  // past the buffer: the heap takes over
  EXPECT_NE(f.text, fixed);
  EXPECT_EQ(Text(f), u"abcdefgh");
  EXPECT_EQ(f.capacity, 8);

  // Forgetting the buffer while the text lives in it moves the text to owned memory, so a
  // later growth never frees the caller's buffer.
  char16_t a[16], b[4];
  // The lent buffers are declared before the string, so they are still alive when it is destroyed.
  TWWideString g;
  TWWideString_set_fixed_buffer(&g, a, 16);
  TWWideString_assign_text(&g, u"inside");
  ASSERT_EQ(g.text, a);
  TWWideString_set_fixed_buffer(&g, b, 4);
  EXPECT_NE(g.text, a);
  TWWideString_append_text(&g, u" and more text");
  EXPECT_EQ(Text(g), u"inside and more text");
  TWWideString_set_fixed_buffer(&g, nullptr, 0);
  EXPECT_EQ(g.fixed_buffer, nullptr);

  // Copies and constructors forget the fixed buffer.
  TWWideString h(f);
  EXPECT_EQ(h.fixed_buffer, nullptr);
  // A copy allocates just what its own text needs, whatever room the source has.
  EXPECT_EQ(h.capacity, h.length);
}

TEST(WideStringAssign, SourcesInsideOwnBuffers) {
  TWWideString s(u"hello world");
  TWWideString_assign_string(&s, &s);
  EXPECT_EQ(Text(s), u"hello world");
  // The source lies in the text that is being overwritten, so it has to be read before that
  // storage is changed or released.
  TWWideString_assign_text(&s, s.text + 6);
  EXPECT_EQ(Text(s), u"world");
  TWWideString_narrow_c_str(&s);
  // Here the source lies in the narrow copy, which the assignment drops. Skipping 2 bytes of world
  // leaves rld, and it must be converted before the copy goes.
  TWWideString_assign_narrow(&s, s.narrow + 2);
  EXPECT_EQ(Text(s), u"rld");
  TWWideString_narrow_c_str(&s);
  TWWideString_append_narrow(&s, s.narrow);
  EXPECT_EQ(Text(s), u"rldrld");
  TWWideString_append_string(&s, &s);
  EXPECT_EQ(Text(s), u"rldrldrldrld");
  s.system_string = TWOsSysAllocString(u"from system");
  // The same holds for the system string: its tail is taken over first, and then the field is
  // cleared.
  TWWideString_assign_text(&s, s.system_string + 5);
  EXPECT_EQ(Text(s), u"system");
  EXPECT_EQ(s.system_string, nullptr);
  TWWideString_left(&s, 3, &s);
  EXPECT_EQ(Text(s), u"sys");
  // Null counts as empty text, and the text pointer stays usable.
  TWWideString_assign_text(&s, nullptr);
  EXPECT_EQ(s.length, 0);
  EXPECT_NE(s.text, nullptr);
}

TEST(WideStringQueries, SubstringsSearchesAndComparisons) {
  TWWideString s(u"abcabc"), out;
  // Counts are cut to the range that exists: a negative one gives nothing, 99 gives the whole
  // text, and a start at the very end is still valid but empty.
  EXPECT_EQ(Text(*TWWideString_left(&s, -3, &out)), u"");
  EXPECT_EQ(Text(*TWWideString_right(&s, 0, &out)), u"");
  EXPECT_EQ(Text(*TWWideString_right(&s, 99, &out)), u"abcabc");
  EXPECT_EQ(Text(*TWWideString_mid(&s, 4, 9, &out)), u"bc");
  EXPECT_EQ(Text(*TWWideString_mid(&s, 6, 1, &out)), u"");

  TWWideString bc(u"bc"), empty, set(u"cb");
  EXPECT_EQ(TWWideString_find_string(&s, &bc, 2), 4);
  EXPECT_EQ(TWWideString_find_string(&s, &bc, 6), -1);
  EXPECT_EQ(TWWideString_reverse_find_string(&s, &bc), 4);
  EXPECT_EQ(TWWideString_reverse_find_string(&s, &empty), -1);
  EXPECT_EQ(TWWideString_find_char(&s, u'a', 1), 3);
  EXPECT_EQ(TWWideString_reverse_find_char(&s, u'a'), 3);
  EXPECT_EQ(TWWideString_span_excluding(&s, &set, 0), 1);
  // The result is a number of characters, not an end index: from position 1, b and c are in the
  // set and the following a is not.
  EXPECT_EQ(TWWideString_span_including(&s, &set, 1), 2);
  EXPECT_EQ(TWWideString_span_including(&s, &set, 9), 6);
  EXPECT_EQ(TWWideString_starts_with(&s, u"ABC", 1), 1);
  // The low byte of 0x100 is 0, so case matters and ABC does not fit abcabc.
  EXPECT_EQ(TWWideString_starts_with(&s, u"ABC", 0x100), 0);  // only the low byte counts
  EXPECT_EQ(TWWideString_ends_with(&s, u"cabc", 0), 1);
  EXPECT_EQ(TWWideString_starts_with(&s, u"", 0), 1);
  EXPECT_EQ(TWWideString_starts_with(&s, nullptr, 0), 0);

  TWWideString upper_b(u"B");
  // Without the ignore flag the code units decide, and B (0x42) comes before a (0x61). Any text
  // ranks above null, as the third comparison shows.
  EXPECT_EQ(TWWideString_compare_text(&upper_b, u"a", 0), -1);
  EXPECT_EQ(TWWideString_compare_text(&upper_b, u"b", 1), 0);
  EXPECT_EQ(TWWideString_compare_text(&upper_b, nullptr, 0), 1);
  TWWideString abd(u"abd"), abc(u"abc");
  EXPECT_TRUE(TWWideString_less(&abc, &abd));
  EXPECT_TRUE(TWWideString_equals_text(&abc, u"abc"));
  // Just the first 2 characters are compared, ab with ab; at 3 the c and d make the difference.
  EXPECT_EQ(TWWideString_collate_prefix(&abc, &abd, 2), 0);
  EXPECT_EQ(TWWideString_collate_prefix(&abc, &abd, -1), 0);
  EXPECT_NE(TWWideString_collate_prefix(&abc, &abd, 3), 0);
  EXPECT_EQ(Text(abc), u"abc");  // the prefix comparison leaves both strings as they were

  TWWideString digits(u"0129"), mixed(u"12a");
  // Index -1 asks about the whole text, and other values about one character. The checks test for
  // non-zero because the result need not be 1. An empty text is not all digits.
  EXPECT_NE(TWWideString_is_digit(&digits, -1), 0);
  EXPECT_EQ(TWWideString_is_digit(&mixed, -1), 0);
  EXPECT_NE(TWWideString_is_alpha(&mixed, 2), 0);
  EXPECT_EQ(TWWideString_is_alpha(&mixed, 3), 0);
  EXPECT_EQ(TWWideString_is_digit(&empty, -1), 0);

  TWWideString f;
  // In this wide format %s takes wide text and %hs narrow text.
  TWWideString_format(&f, u"%s_%03d_%hs_%.2f%%", u"body", 7, "n", 1.5);
  EXPECT_EQ(Text(f), u"body_007_n_1.50%");
  char16_t small[4];
  // The 16 characters do not fit into the 8 bytes offered, so the copy fails and leaves an empty
  // text.
  EXPECT_EQ(TWWideString_copy_to(&f, small, sizeof small), 0);
  EXPECT_EQ(small[0], 0);
}

}  // namespace

}  // namespace wide_string_test
