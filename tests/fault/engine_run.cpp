// engine_run.cpp -- one engine operation on real files for the fault-injection
// script: prints the result code on standard output and exits 0.
//
//   engine_run compress|decompress IN OUT [CHANGE [THREADS]]
//
// THREADS is the engine's thread count (default 0: every processor). CHANGE "-"
// changes nothing (a run that only chooses THREADS, as the benchmarks do). CHANGE alters
// IN once the second pass of compression is under way (after its first read block;
// with THREADS other than 1, once the first pass has counted every chunk: workers
// read the chunks of the second pass ahead of its first report), as another
// program might: shrink (cut to three quarters),
// grow (one byte more), other (one byte replaced by a value the count never saw),
// reorder (a stretch reversed: the same counts, so a consistent file).
// SIGXFSZ is ignored, as a host program would, so that writing beyond a file-size
// limit fails with an error instead of ending the process. The program is also
// cross-built for Windows, so that the engine as shipped meets the same faults.
#include "engine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct change_request {
    const char* path;
    std::string kind;
    bool done;
    bool after_first_pass;
};

void change_input(void* context, std::int64_t done, std::int64_t total) {
    auto* change = static_cast<change_request*>(context);
    if (change->done || done * 2 < total || (done * 2 == total && !change->after_first_pass)) {
        return;
    }
    change->done = true;
    std::vector<char> content;
    {
        std::ifstream in(change->path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::size_t far = content.size() - content.size() / 8;  // beyond the first block coded
    if (change->kind == "shrink") {
        content.resize(content.size() * 3 / 4);
    } else if (change->kind == "grow") {
        content.push_back(content[0]);
    } else if (change->kind == "other") {
        bool seen[256] = {false};
        for (char c : content) seen[static_cast<unsigned char>(c)] = true;
        int unseen = 0;
        while (unseen < 255 && seen[unseen]) ++unseen;
        content[far] = static_cast<char>(unseen);
    } else if (change->kind == "reorder") {
        std::reverse(content.begin() + static_cast<std::ptrdiff_t>(far),
                     content.begin() + static_cast<std::ptrdiff_t>(far + 1000));
    }
    std::ofstream out(change->path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: engine_run compress|decompress IN OUT [CHANGE [THREADS]]\n");
        return 2;
    }
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    int type = std::strcmp(argv[1], "compress") == 0 ? OP_HUFFMAN_COMPRESS : OP_HUFFMAN_DECOMPRESS;
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    options.threads = argc == 6 ? std::atoi(argv[5]) : 0;
    change_request change = {argv[2], argc >= 5 ? argv[4] : "", false, options.threads != 1};
    if (argc >= 5 && change.kind != "-") {
        options.progress = change_input;
        options.progress_context = &change;
    }
    std::printf("%d\n", run_operation_ex(argv[2], argv[3], type, &options));
    return 0;
}
