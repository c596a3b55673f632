// write_times.cpp -- when a program writes, without changing it: a library preloaded
// into the program (LD_PRELOAD) that times its write, pwrite and fwrite calls of a
// page or more to files other than the standard streams, and prints at its exit when
// the first such write began, when the last one ended, the time spent inside them and
// how they were counted, each in milliseconds from the program's start.
// Usage: LD_PRELOAD=build/native/bin/libeon_write_times.so eon -d FILE.eon -o OUT
//   -> "writes: first at 4.1 ms, last ended 40.5 ms, inside 33.0 ms (96 calls),
//       exit at 42.9 ms" on standard error.
// The figures show a file-to-file run's three parts: what comes before its output
// can start, the writing itself, and what follows the last write.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double start_ms = now_ms();  // when the library was loaded, before main
double first_ms = -1;
double last_ms = 0;
double inside_ms = 0;
long calls = 0;

constexpr size_t PAGE_BYTES = 4096;

void note(double began, size_t bytes) {
    double ended = now_ms();
    if (bytes < PAGE_BYTES) return;
    if (first_ms < 0) first_ms = began - start_ms;
    last_ms = ended - start_ms;
    inside_ms += ended - began;
    ++calls;
}

template <typename Call>
Call next_of(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

struct report_at_exit {
    ~report_at_exit() {
        std::fprintf(stderr,
                     "writes: first at %.1f ms, last ended %.1f ms, inside %.1f ms (%ld calls), "
                     "exit at %.1f ms\n",
                     first_ms, last_ms, inside_ms, calls, now_ms() - start_ms);
    }
} reporter;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t n) {
    static auto real = next_of<ssize_t (*)(int, const void*, size_t)>("write");
    double began = now_ms();
    ssize_t done = real(fd, bytes, n);
    if (fd > 2) note(began, n);
    return done;
}

// Both names, whichever the program was built to call (with 64-bit file offsets the
// headers turn pwrite into pwrite64): given by their symbols, so that the headers'
// renaming does not make them one.
ssize_t timed_pwrite64(int fd, const void* bytes, size_t n, long long at) __asm__("pwrite64");
ssize_t timed_pwrite64(int fd, const void* bytes, size_t n, long long at) {
    static auto real = next_of<ssize_t (*)(int, const void*, size_t, long long)>("pwrite64");
    double began = now_ms();
    ssize_t done = real(fd, bytes, n, at);
    if (fd > 2) note(began, n);
    return done;
}

ssize_t timed_pwrite(int fd, const void* bytes, size_t n, long at) __asm__("pwrite");
ssize_t timed_pwrite(int fd, const void* bytes, size_t n, long at) {
    return timed_pwrite64(fd, bytes, n, at);
}

// stdio writes large blocks with the C library's own internal write, which no
// preloaded write replaces.
size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
    static auto real = next_of<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    double began = now_ms();
    size_t done = real(bytes, size, count, stream);
    if (stream != stdout && stream != stderr) note(began, size * count);
    return done;
}

}  // extern "C"
