// The engine's own interface, for the code that talks to it directly.
#pragma once

#include <sapi/embed/php_embed.h>
#include <zend_exceptions.h>

// The engine renames these C library functions to its own; the program's
// code (and the C++ headers included after this one) mean the originals.
#undef snprintf
#undef vsnprintf
#undef asprintf
#undef vasprintf
#undef strlcpy
#undef strlcat
#undef explicit_bzero
