// progress.cpp -- the progress line: percent, bytes done of total, MB/s and time
// left, drawn only for work that lasts, at most a few times per second, and
// cleared at the end so that the terminal keeps no trace of it.
#include "progress.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "platform.h"
#include "translation.h"

#include <cstdio>
#include <cstdlib>

// Work shorter than this shows no line at all; EON_PROGRESS_DELAY_MS overrides it
// (the tests set 0 so that they need no large, slow inputs).
constexpr long DEFAULT_DELAY_MS = 1000;
constexpr double REDRAW_INTERVAL = 0.25;  // seconds: at most four updates per second
constexpr std::size_t NAME_WIDTH = 32;    // longer names are shortened from the left

namespace {

double delay_seconds() {
    static double delay = -1;
    if (delay < 0) {
        const char* text = std::getenv("EON_PROGRESS_DELAY_MS");
        char* end = nullptr;
        long ms = text != nullptr ? std::strtol(text, &end, 10) : DEFAULT_DELAY_MS;
        if (text != nullptr && (end == text || *end != '\0' || ms < 0)) ms = DEFAULT_DELAY_MS;
        delay = static_cast<double>(ms) / 1000.0;
    }
    return delay;
}

}  // namespace

std::string human_size(double bytes) {
    static const char* const UNITS[] = {"kB", "MB", "GB", "TB"};
    char text[32];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
        return text;
    }
    int unit = 0;
    bytes /= 1000;
    while (bytes >= 1000 && unit < 3) {
        bytes /= 1000;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", bytes, UNITS[unit]);
    return text;
}

namespace {

std::string clock_text(double seconds) {
    long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

bool progress_wanted(bool forced, bool off, bool quiet) {
    if (forced || off) return forced;
    return !quiet && is_terminal(standard_stream::error);
}

void progress_begin(progress_line* line, bool enabled, const std::string& name,
                    std::int64_t shown_total) {
    line->enabled = enabled;
    line->name = name;
    if (name.size() > NAME_WIDTH) {
        // Cut where a character begins: half a UTF-8 sequence shows as garbage.
        std::size_t cut = name.size() - NAME_WIDTH + 3;
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
        line->name = "..." + name.substr(cut);
    }
    line->shown_total = shown_total;
    line->started = monotonic_seconds();
    line->last_drawn = 0;
    line->drawn_width = 0;
}

namespace {

void draw(progress_line* line, double done, double total, double elapsed) {
    double fraction = total > 0 ? done / total : 1.0;
    double rate = elapsed > 0 ? done / elapsed : 0;
    std::string left = fraction > 0 ? clock_text(elapsed * (1 - fraction) / fraction) : "--:--";
    std::string text = formatted(translate("%s: %3d%%  %s of %s  %.1f MB/s  %s left"),
                                 line->name.c_str(), static_cast<int>(fraction * 100),
                                 human_size(done).c_str(), human_size(total).c_str(), rate / 1e6,
                                 left.c_str());
    // Columns, not bytes: a Japanese character takes two, and three or four bytes.
    int width = static_cast<int>(display_width(text));
    // Pad over the rest of a longer previous line rather than rely on terminal codes.
    print_text(stderr, "\r%s%*s", text.c_str(),
               line->drawn_width > width ? line->drawn_width - width : 0, "");
    std::fflush(stderr);
    if (width > line->drawn_width) line->drawn_width = width;
}

}  // namespace

void progress_report(void* context, std::int64_t bytes_done, std::int64_t bytes_total) {
    progress_line* line = static_cast<progress_line*>(context);
    if (interrupt_requested()) {
        progress_end(line);
        exit_if_interrupted();
    }
    if (!line->enabled || bytes_done >= bytes_total) {
        return;  // the final report needs no drawing: progress_end clears the line
    }
    double now = monotonic_seconds();
    double elapsed = now - line->started;
    if (elapsed < delay_seconds() || now - line->last_drawn < REDRAW_INTERVAL) return;
    line->last_drawn = now;
    double done = static_cast<double>(bytes_done);
    double total = static_cast<double>(bytes_total);
    if (line->shown_total > 0 && bytes_total > 0) {
        done = done * static_cast<double>(line->shown_total) / total;
        total = static_cast<double>(line->shown_total);
    }
    draw(line, done, total, elapsed);
}

void progress_end(progress_line* line) {
    if (line->drawn_width > 0) {
        print_text(stderr, "\r%*s\r", line->drawn_width, "");
        std::fflush(stderr);
        line->drawn_width = 0;
    }
}
