// system_files.cpp -- what the engine's files do alike on every system: the name of
// a temporary file beside a target, random and new, which the system's part then
// creates exclusively (system_files_posix.cpp, system_files_windows.cpp).
#include "system_files.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

constexpr int TEMP_NAME_MAX = 12;  // "~" and up to 11 random characters
constexpr int TEMP_ATTEMPTS = 64;

unsigned next_random(unsigned* state) {
    unsigned x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

}  // namespace

std::FILE* create_temp_beside(const system_path& target, system_path* temp) {
    if (!path_usable(target)) return nullptr;
    int folder = path_folder_length(target.name);
    int length = 0;
    while (target.name[length] != 0) ++length;
    int name_length = length - folder;
    // The temporary name is no longer than the target's own name (when that is short),
    // so a target path that fits the platform's path limit gives a temporary that fits.
    if (name_length > TEMP_NAME_MAX) name_length = TEMP_NAME_MAX;
    if (name_length < 1) name_length = 1;
    if (folder + name_length + 1 > SYSTEM_PATH_CHARS) return nullptr;

    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned calls = 0;
    unsigned state = static_cast<unsigned>(std::time(nullptr)) ^
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(temp)) ^
                     (++calls * 2654435761u) ^ static_cast<unsigned>(std::clock());
    if (state == 0) state = 1;

    temp->error = 0;
    for (int i = 0; i < folder; ++i) temp->name[i] = target.name[i];
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        temp->name[folder] = '~';
        for (int i = 1; i < name_length; ++i) {
            temp->name[folder + i] = alphabet[next_random(&state) % (sizeof alphabet - 1)];
        }
        temp->name[folder + name_length] = 0;
        int descriptor = create_new_file(*temp);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) return nullptr;
        std::FILE* stream = stream_of(descriptor);
        if (stream == nullptr) remove_file(*temp);
        return stream;
    }
    return nullptr;
}
