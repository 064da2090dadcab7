#include "run.h"

int main(int argc, char** argv) { return tabwerk::run(argc, argv); }
