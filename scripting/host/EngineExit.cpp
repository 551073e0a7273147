#include "scripting/host/EngineExit.h"

#include "scripting/host/ScriptWatchdog.h"

#include <pthread.h>

#include "scripting/host/ZendApi.h"

namespace {

volatile std::sig_atomic_t guardDepth = 0;
volatile std::sig_atomic_t programDepth = 0;
volatile std::sig_atomic_t abandoned = 0;
volatile std::sig_atomic_t takenOut = 0;

}  // namespace

ProgramSection::ProgramSection()
{
    programDepth = programDepth + 1;
}

ProgramSection::~ProgramSection()
{
    programDepth = programDepth - 1;
}

GuardedCallScope::GuardedCallScope() : programDepth_(programDepth)
{
    programDepth = 0;
    guardDepth = guardDepth + 1;
}

GuardedCallScope::~GuardedCallScope()
{
    guardDepth = guardDepth - 1;
    programDepth = programDepth_;
    if (takenOut) {
        takenOut = 0;
        // The jump left the knock's handler with its signal blocked.
        sigset_t knock;
        sigemptyset(&knock);
        sigaddset(&knock, ScriptWatchdog::kKnockSignal);
        pthread_sigmask(SIG_UNBLOCK, &knock, nullptr);
    }
}

bool GuardedCallScope::TakenOut() const
{
    return takenOut != 0;
}

void TakeThreadOutOfTheEngine()
{
    if (guardDepth == 0 || programDepth != 0 || abandoned)
        return;
    abandoned = 1;
    takenOut = 1;
    zend_bailout();
}

bool EngineAbandoned()
{
    return abandoned != 0;
}
