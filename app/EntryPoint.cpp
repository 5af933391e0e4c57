/*
 * Passes the process arguments to korvelMain and returns its exit status.
 */
#include "app/Main.hpp"

int main(int argc, char** argv) { return korvel::korvelMain(argc, argv); }
