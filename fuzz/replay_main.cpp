// replay_main.cpp -- runs one fuzz target on saved inputs, without libFuzzer: every
// argument is a corpus file (or a folder of them) handed to LLVMFuzzerTestOneInput
// once. ctest runs it on each corpus file, so every saved input is checked each run.
#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

int replay_file(const std::string& path) {
    bool exists = false;
    std::vector<std::uint8_t> data = fuzz_read_file(path, &exists);
    if (!exists) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) {
            DIR* dir = opendir(argv[i]);
            while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
                if (entry->d_name[0] == '.') continue;
                failures += replay_file(std::string(argv[i]) + "/" + entry->d_name);
                ++replayed;
            }
            if (dir != nullptr) closedir(dir);
        } else {
            failures += replay_file(argv[i]);
            ++replayed;
        }
    }
    std::printf("replayed %d input%s\n", replayed, replayed == 1 ? "" : "s");
    return failures == 0 ? 0 : 1;
}
