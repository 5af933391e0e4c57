#include "app/Main.hpp"

#include <cstdio>

namespace korvel {

int korvelMain(int, char**) {
    std::fputs("korvel: the editor is not built yet\n", stderr);
    return 1;
}

} // namespace korvel
