// A failed check of the layer's: one line on standard error, then abort.
#include "layercheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errline.h"

namespace layercheck {

void Failed(const char* file, int line, const char* condition) {
    const char* slash = std::strrchr(file, '/');
    char text[512];  // on the stack: a check may fail for want of memory
    std::snprintf(text, sizeof text, "check failed: %s:%d: %s", slash ? slash + 1 : file, line,
                  condition);
    errline::Write(text);
    std::abort();
}

}  // namespace layercheck
