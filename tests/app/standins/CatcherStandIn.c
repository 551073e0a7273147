/* Stands in for the crash catcher: writes its arguments, one a line, to the
   file VELKO_CATCHER_LOG names, and ends. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const char* log = getenv("VELKO_CATCHER_LOG");
    FILE* out = log ? fopen(log, "w") : NULL;
    if (!out)
        return 3;
    for (int i = 0; i < argc; ++i)
        fprintf(out, "%s\n", argv[i]);
    fclose(out);
    return 0;
}
