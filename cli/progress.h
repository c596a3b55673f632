// progress.h -- the self-updating progress line on standard error, fed by the
// engine's progress callback.
#ifndef EON_CLI_PROGRESS_H
#define EON_CLI_PROGRESS_H

#include <cstdint>
#include <string>

struct progress_line {
    bool enabled;              // draw at all (decided per run, see progress_wanted)
    std::string name;          // the file, as the user named it
    std::int64_t shown_total;  // bytes the line counts in; 0: the engine's own units
    double started;            // monotonic seconds at progress_begin
    double last_drawn;         // when the line was last drawn; 0: not yet
    int drawn_width;           // characters of the line on screen; 0: none
    std::int64_t done;         // the engine's units reported last
};

// Whether the line is wanted: forced by --progress, refused by --no-progress,
// otherwise when standard error is a terminal and -q was not given.
bool progress_wanted(bool forced, bool off, bool quiet);

// Starts a line for one engine call. shown_total scales the engine's units into
// bytes the user knows (compression counts its two passes over the input: pass the
// input size); 0 shows the engine's units as they are (restored bytes).
void progress_begin(progress_line* line, bool enabled, const std::string& name,
                    std::int64_t shown_total);

// The engine's progress_fn; context is a progress_line. It is also the point where
// an interrupt that arrived during the engine call is acted upon.
void progress_report(void* context, std::int64_t bytes_done, std::int64_t bytes_total);

// Clears the line if one is on screen.
void progress_end(progress_line* line);

// "812 B", "12.3 kB", "4.0 MB", "1.2 GB" (powers of 1000, like the MB/s figures).
std::string human_size(double bytes);

#endif  // EON_CLI_PROGRESS_H
