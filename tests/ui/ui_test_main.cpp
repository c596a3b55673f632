// ui_test_main.cpp -- entry of the Wine test program: keeps the shell's state as the
// process starts (for shell_reset), then runs the cases. stdout is binary so that
// lines reach ctest without CR LF.
#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include <gtest/gtest.h>

#include "ui_harness.h"

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    snapshot_initial_state();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
