// What terminfo tells of the terminal before the back end takes it over.
#include "terminal.h"

#include <unistd.h>

// terminfo's header defines a macro for every capability name, so it comes last.
#include <curses.h>
#include <term.h>

namespace platform {

int TerminalColours() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return 0;
    int colours = tigetnum("colors");
    del_curterm(cur_term);
    return colours > 0 ? colours : 1;
}

}  // namespace platform
