// Quillane's key read.
#include "keys.h"

#include "console.h"

// The second wait overwrites the 0, which then survives only as Extended.
KeyRead ReadKey() {
    KeyRead key;
    key.Code = con::WaitKey();
    if (key.Code == 0) {
        key.Extended = true;
        key.Code = con::WaitKey();
    }
    return key;
}
