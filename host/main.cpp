/*
 * Hands the process straight to hostMain and returns its exit code.
 */
#include "host_main.h"

int main(int argc, char** argv) {
    return borvik::hostMain(argc, argv);
}
