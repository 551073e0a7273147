#include "windows/ToolWindows.h"

LaterWindows& RegisteredWindows()
{
    static LaterWindows windows;
    return windows;
}
