// test_support.h -- small helpers the test and benchmark programs share: a scratch
// folder per test, whole-file reads and writes, folder listings, byte-vector
// literals and generated inputs.
#ifndef EON_TEST_SUPPORT_H
#define EON_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

// A fresh, empty folder for one test under the system's temporary folder, removed
// with everything in it at the end.
class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    // The folder itself.
    const std::string& path() const { return root_; }
    // Path of name inside the folder, joined as text with the system's separator:
    // names pass through byte for byte (code page 932 names on Windows too).
    std::string path(const std::string& name) const;

private:
    std::string root_;
};

void write_file(const std::string& path, const bytes& content);
bytes read_file(const std::string& path);
bool file_exists(const std::string& path);
// Names in a folder, hidden ones included, sorted.
std::vector<std::string> folder_listing(const std::string& folder);
bytes to_bytes(const std::string& text);

// Everything written to a stream opened by tmpfile(), from its start.
bytes stream_contents(std::FILE* stream);

// Deterministic generated inputs.
bytes random_bytes(std::size_t length, std::uint32_t seed, int alphabet = 256);
bytes skewed_bytes(std::size_t length, std::uint32_t seed);  // geometric distribution
bytes text_like_bytes(std::size_t length, std::uint32_t seed);
// Byte value i occurs Fibonacci(i + 1) times (1, 1, 2, 3, 5, ...), in a mixed order:
// the rarest values get codes of about `values` - 1 bits.
bytes fibonacci_bytes(int values, std::uint32_t seed);

#endif  // EON_TEST_SUPPORT_H
