#include "app/demo_entry.h"

// The demo takes no options: whatever is on the command line is ignored.
int main(int, char**) {
    return RunDemo();
}
