/*
 * Holds forked children on a blocking read from one pipe, releases them together by closing its
 * writing end, and folds their exit codes into one bool.
 */
#include "tests/support/ProcessRace.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

bool RaceChildren(int count, const std::function<bool(int id)>& body)
{
    int gate[2];
    if (pipe(gate) != 0)
        return false;
    std::vector<pid_t> children;
    bool forked = true;
    for (int id = 0; id < count && forked; ++id) {
        const pid_t child = fork();
        if (child == 0) {
            // The child must drop its own copy of the writing end, or its read would never reach
            // end of file.
            close(gate[1]);
            char go;
            if (read(gate[0], &go, 1) < 0)
                _exit(2);
            _exit(body(id) ? 0 : 1);
        }
        forked = child > 0;
        if (forked)
            children.push_back(child);
    }
    // Closing the gate's writing end lets every child go.
    close(gate[0]);
    close(gate[1]);
    bool allPassed = forked;
    for (const pid_t child : children) {
        int status = 0;
        // waitpid stands first in the chain, so a child is reaped even after an earlier one
        // failed.
        allPassed = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && allPassed;
    }
    return allPassed;
}
