/*
 * Holds the one window registry, made on first use and handed out by reference to be filled in
 * place.
 */
#include "windows/ToolWindows.h"

WindowRegistry& RegisteredWindows()
{
    static WindowRegistry windows;
    return windows;
}
