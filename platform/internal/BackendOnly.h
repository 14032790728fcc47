#pragma once

// platform/desktop/ and platform/internal/ belong to the backends, the
// program's entry and their tests, which the build marks with
// ZUB_BACKEND_INTERNALS; the core reaches the desktop through platform/'s
// public headers only.
#ifndef ZUB_BACKEND_INTERNALS
#error "platform/desktop/ and platform/internal/ are the backends' own: include platform/'s public headers instead"
#endif
