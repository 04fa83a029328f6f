/*
 * Program entry: runs start-up with the default StartupSteps.
 */
#include "src/lib.h"

int main() { run_app(); }
