// write_limit.cpp -- the machine's own limit on writing a file: writes SIZE bytes from
// one buffer in memory into a new file at PATH and closes it, doing nothing else, so
// that bench/compare can set eon's file-to-file time beside the time that writing its
// output alone takes (and `cat IN > /dev/null` beside it for reading the input).
// Usage: eon_write_limit SIZE PATH     (exit 0, or 1 with a message on any failure)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One block written over and over, small enough to stay in the processor's own
// cache, so that the figure is what the kernel's copy into the page cache and the
// file system cost, and nothing of producing the data.
// Why: blocks of 2 MiB and more miss the cache on every copy and run at half the
// speed or less; 256 KiB is as fast as any smaller one with fewer system calls. The
// same loop in Python (os.write) reached 0.15x of this at 100 MB, 0.65x at 1 GB.
// Measured: 100 MB and 1 GB to ext4 through the page cache, medians of 9 interleaved
// runs (load 4 to 5), MB/s: 128 KiB 3231 / 4461, 256 KiB 3459 / 4876, 1 MiB 3351 /
// 4214, 8 MiB 2123 / 1016.
constexpr size_t BLOCK_BYTES = 256 << 10;

bool write_all(int fd, const unsigned char* data, size_t bytes) {
    while (bytes > 0) {
        ssize_t written = write(fd, data, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: eon_write_limit SIZE PATH\n");
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long size = std::strtoull(argv[1], &end, 10);
    if (errno != 0 || argv[1][0] < '0' || argv[1][0] > '9' || *end != '\0') {
        std::fprintf(stderr, "eon_write_limit: not a size: %s\n", argv[1]);
        return 1;
    }
    // Bytes of every value, as compressed output and restored text both have: a
    // file system that stores zeros specially must not be measured.
    std::vector<unsigned char> block(BLOCK_BYTES);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);

    int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "eon_write_limit: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    int status = 0;
    while (size > 0 && status == 0) {
        size_t bytes = size < block.size() ? static_cast<size_t>(size) : block.size();
        if (!write_all(fd, block.data(), bytes)) status = 1;
        size -= bytes;
    }
    if (status != 0) {
        std::fprintf(stderr, "eon_write_limit: %s: %s\n", argv[2], std::strerror(errno));
    }
    if (close(fd) != 0 && status == 0) {
        std::fprintf(stderr, "eon_write_limit: %s: %s\n", argv[2], std::strerror(errno));
        status = 1;
    }
    return status;
}
