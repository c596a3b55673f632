// screen_results_test.cpp -- the nine result and error screens.
#include "ui_harness.h"
