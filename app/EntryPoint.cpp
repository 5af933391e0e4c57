// The program's entry point, apart from the main module so that tests can link the rest.
#include "app/Main.hpp"

int main(int argc, char** argv) { return korvel::korvelMain(argc, argv); }
