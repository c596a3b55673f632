// path_cp932.h -- byte-string helpers for code page 932 (Shift_JIS) paths, with no
// Windows dependency so that they are built and tested natively as well.
//
// A double-byte character is a lead byte (0x81-0x9F or 0xE0-0xFC) and any trail
// byte; the trail byte may be 0x5C, the backslash (表 is 95 5C). Every walk here
// goes forward from the first byte and steps over whole characters, so such a
// trail byte is never taken for a path separator.
#ifndef EON_UI_PATH_CP932_H
#define EON_UI_PATH_CP932_H

#include <cstddef>

// True for a byte that starts a double-byte character in code page 932.
bool cp932_is_lead_byte(unsigned char byte);

// The file-name part of `path`: the bytes after its last backslash that is a
// character of its own, or the whole path when it has none. Returns a pointer into
// `path` (never null for a non-null path; empty when the path ends in a separator).
// A lead byte followed by the terminator is taken as one character that ends there.
const char* cp932_file_title(const char* path);

// Cuts the last extension off `title` in place: from its last "." to the end
// becomes zero bytes ("a.txt.eon" becomes "a.txt", ".eon" becomes ""). A title
// without any "." is left unchanged. No trail byte in code page 932 is 0x2E, but
// the walk is forward anyway, like every other walk here.
void cp932_cut_extension(char* title);

// Writes `folder` + "\" + `name` + `extension` (extension may be null or empty)
// into out[0..out_size). Returns true when the whole text and its terminator fit.
// When they do not, returns false and leaves `out` untouched: a cut path could name
// a different file, so a caller never uses a partial one. `out` must not overlap
// the inputs.
bool cp932_join_path(char* out, std::size_t out_size, const char* folder, const char* name,
                     const char* extension);

// Copies `text` into out[0..out_size) if it fits with its terminator; returns false
// and leaves `out` untouched otherwise.
bool cp932_copy_if_fits(char* out, std::size_t out_size, const char* text);

#endif
