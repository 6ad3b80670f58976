// WebGL has no contexts that share objects with another, and a worker cannot
// draw on the page's canvas: every helper's context is refused, so whatever
// would be made on helper threads is made on the main context.
#include "platform/shared_context.h"

SharedContext CreateSharedContext() {
    return nullptr;
}

bool MakeSharedContextCurrent(SharedContext context) {
    return context == nullptr;
}

void DeleteSharedContext(SharedContext) {}

// Refused or not, there is no sharing here.
void RefuseSharedContexts(bool) {}
