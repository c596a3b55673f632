// path_cp932.cpp -- see path_cp932.h. Plain byte loops over zero-terminated code
// page 932 strings; nothing here reads a locale or calls the platform.
#include "path_cp932.h"

#include <cstring>

bool cp932_is_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

namespace {

// Steps from the character at `p` to the next one. A lead byte whose trail is the
// terminator is a broken character: stop at the terminator rather than run past it.
const char* next_char(const char* p) {
    if (cp932_is_lead_byte((unsigned char)p[0]) && p[1] != '\0') return p + 2;
    return p + 1;
}

}  // namespace

const char* cp932_file_title(const char* path) {
    const char* title = path;
    for (const char* p = path; *p != '\0'; p = next_char(p)) {
        if (*p == '\\') title = p + 1;  // only a one-byte character can be the separator
    }
    return title;
}

void cp932_cut_extension(char* title) {
    char* last_dot = nullptr;
    char* p = title;
    for (; *p != '\0'; p = (char*)next_char(p)) {
        if (*p == '.') last_dot = p;
    }
    if (last_dot != nullptr) {
        // Every byte from the dot to the old terminator, not just the dot.
        std::memset(last_dot, 0, (std::size_t)(p - last_dot));
    }
}

bool cp932_join_path(char* out, std::size_t out_size, const char* folder, const char* name,
                     const char* extension) {
    if (extension == nullptr) extension = "";
    std::size_t folder_bytes = std::strlen(folder);
    std::size_t name_bytes = std::strlen(name);
    std::size_t extension_bytes = std::strlen(extension);
    std::size_t total = folder_bytes + 1 + name_bytes + extension_bytes;  // 1: the backslash
    if (total + 1 > out_size) {                                           // + 1: the terminator
        return false;
    }
    std::memcpy(out, folder, folder_bytes);
    out[folder_bytes] = '\\';
    std::memcpy(out + folder_bytes + 1, name, name_bytes);
    std::memcpy(out + folder_bytes + 1 + name_bytes, extension, extension_bytes);
    out[total] = '\0';
    return true;
}

bool cp932_copy_if_fits(char* out, std::size_t out_size, const char* text) {
    std::size_t bytes = std::strlen(text);
    if (bytes + 1 > out_size) return false;
    std::memcpy(out, text, bytes + 1);
    return true;
}
