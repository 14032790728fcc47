// Compiled as the core is, this must not build: the platform's internals are
// not the core's.
#include "platform/internal/ImageAccess.h"
