// Brindle Zevuvid Udevova: reads no arguments, environment or settings of its own.
#include "shell/gtk/host.hpp"

int main() {
    return brindle::runHost({});
}
