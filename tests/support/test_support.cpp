// test_support.cpp -- the helpers the test and benchmark programs share.
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

// The random number keeps names apart between processes and the serial between objects of one
// process. Both matter, since create_directories accepts a folder that already exists and would
// not report a clash.
scratch_folder::scratch_folder() {
    static std::atomic<int> serial{0};
    std::random_device device;
    fs::path base = fs::temp_directory_path() /
                    ("eon-test-" + std::to_string(device()) + "-" + std::to_string(serial++));
    fs::create_directories(base);
    root_ = base.string();
}

scratch_folder::~scratch_folder() {
    // With an error_code, a failed removal is reported there instead of thrown; an exception
    // leaving a destructor would end the process.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string scratch_folder::path(const std::string& name) const {
    // Not fs::path: on Windows it would read the name as UTF-8 and turn code page
    // 932 bytes into other characters.
    return root_ + static_cast<char>(fs::path::preferred_separator) + name;
}

void write_file(const std::string& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    return fs::exists(path);
}

std::vector<std::string> folder_listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting lets callers compare listings
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

bytes to_bytes(const std::string& text) {
    return bytes(text.begin(), text.end());
}

bytes stream_contents(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    bytes content;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(stream)) != EOF) content.push_back(static_cast<unsigned char>(c));
    return content;
}

// Values run from 0 to alphabet - 1, so alphabet must be 1 to 256; 0 would divide by zero.
bytes random_bytes(std::size_t length, std::uint32_t seed, int alphabet) {
    std::mt19937 generator(seed);
    bytes out(length);
    for (auto& b : out) b = static_cast<unsigned char>(generator() % alphabet);
    return out;
}

bytes skewed_bytes(std::size_t length, std::uint32_t seed) {
    std::mt19937 generator(seed);
    // Value 0 has probability 0.2, 1 has 0.16, 2 has 0.128 and so on; the rare values above 255
    // are clamped to fit a byte.
    std::geometric_distribution<int> geometric(0.2);
    bytes out(length);
    for (auto& b : out) b = static_cast<unsigned char>(std::min(geometric(generator), 255));
    return out;
}

bytes text_like_bytes(std::size_t length, std::uint32_t seed) {
    static const char* words[] = {"the ",       "engine ",  "reads ", "a ",   "file ",
                                  "twice, ",    "counts ",  "bytes ", "and ", "writes ",
                                  "codes.\r\n", "Huffman ", "tree ",  "of ",  "eon; ",
                                  "'quoted' ",  "42 "};
    std::mt19937 generator(seed);
    bytes out;
    // The last word may overrun length by up to 8 bytes (the longest has 9), so the spare 16 avoid
    // a reallocation; the final resize cuts that word short.
    out.reserve(length + 16);
    while (out.size() < length) {
        const char* w = words[generator() % (sizeof words / sizeof *words)];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(length);
    return out;
}

bytes fibonacci_bytes(int values, std::uint32_t seed) {
    bytes out;
    // a is the count for the current value, b for the next: 5 values give 1 + 1 + 2 + 3 + 5 = 12
    // bytes. The size grows about 1.6 times with each further value.
    std::uint64_t a = 1, b = 1;
    for (int v = 0; v < values; ++v) {
        out.insert(out.end(), static_cast<std::size_t>(a), static_cast<unsigned char>(v));
        std::uint64_t next = a + b;
        a = b;
        b = next;
    }
    std::mt19937 generator(seed);
    std::shuffle(out.begin(), out.end(), generator);
    return out;
}
