/*
 * Hands the arguments to run and exits with its status.
 */
#include "own_window.h"
#include "run.h"

int main(int argc, char** argv) {
    const int status = tabwerk::run(argc, argv);
    tabwerk::hold_own_window();
    return status;
}
