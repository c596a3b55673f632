// fuzz_support.cpp -- the scratch folder and file helpers of the fuzz targets.
#include "fuzz_support.h"

#include "restore_check.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string scratch_root;

// Removes the folder at root and the files in it.
void remove_folder(const std::string& root) {
    DIR* dir = opendir(root.c_str());
    if (dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((root + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(root.c_str());
}

// Folders of processes that ended without their exit handlers (libFuzzer ends a
// worker with _Exit on an interrupt or a finding) are removed by the next process.
void remove_orphans(const std::string& base) {
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) return;
    const std::string prefix = "eon-fuzz-";
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            remove_folder(base + "/" + name);
        }
    }
    closedir(dir);
}

void remove_scratch() {
    if (!scratch_root.empty()) remove_folder(scratch_root);
}

const std::string& scratch() {
    if (scratch_root.empty()) {
        struct stat st;
        const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : nullptr;
        if (base == nullptr) base = std::getenv("TMPDIR");
        if (base == nullptr) base = "/tmp";
        remove_orphans(base);
        std::string root = std::string(base) + "/eon-fuzz-" + std::to_string(getpid());
        FUZZ_CHECK(mkdir(root.c_str(), 0700) == 0 || errno == EEXIST);
        scratch_root = root;
        remove_scratch();  // a folder of an earlier process with this id, killed
        FUZZ_CHECK(mkdir(root.c_str(), 0700) == 0);
        std::atexit(remove_scratch);
    }
    return scratch_root;
}

}  // namespace

std::string fuzz_path(const char* name) {
    return scratch() + "/" + name;
}

void fuzz_write_file(const std::string& path, const std::uint8_t* data, std::size_t length) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(length == 0 || std::fwrite(data, 1, length, out) == length);
    FUZZ_CHECK(std::fclose(out) == 0);
}

std::vector<std::uint8_t> fuzz_read_file(const std::string& path, bool* exists) {
    std::vector<std::uint8_t> content;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    *exists = in != nullptr;
    if (in == nullptr) return content;
    std::uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        content.insert(content.end(), block, block + got);
    }
    std::fclose(in);
    return content;
}

std::vector<std::string> fuzz_folder_listing() {
    std::vector<std::string> names;
    DIR* dir = opendir(scratch().c_str());
    FUZZ_CHECK(dir != nullptr);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

decoded decode_in_memory(const std::uint8_t* data, std::size_t size, const decode_node* root,
                         std::int32_t count, bool plain_only) {
    // fmemopen refuses a buffer of length 0: an empty stream is one byte, read away.
    std::vector<std::uint8_t> stream(data, data + size);
    if (size == 0) stream.push_back(0);
    std::FILE* in = fmemopen(stream.data(), stream.size(), "rb");
    FUZZ_CHECK(in != nullptr);
    if (size == 0) FUZZ_CHECK(std::fgetc(in) == 0);
    char* out_text = nullptr;
    std::size_t out_bytes = 0;
    std::FILE* out = open_memstream(&out_text, &out_bytes);
    FUZZ_CHECK(out != nullptr);
    decoded d;
    // Counting alone: an empty list expects nothing, and the verdict is not asked for.
    static restore_check check;
    static const freq_entry no_list[SYMBOL_COUNT] = {};
    begin_restore_check(&check, nullptr, no_list, root, count);
    d.status = decode_bits(in, root, out, count, nullptr, plain_only, &check);
    std::fclose(out);
    std::fclose(in);
    d.bytes.assign(out_text, out_text + out_bytes);
    std::free(out_text);
    for (int v = 0; v < SYMBOL_COUNT; ++v) d.counted.push_back(restored_count(&check, v));
    return d;
}

unsigned fuzz_selector(const std::uint8_t* data, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    return sum & 0xFF;
}
