#include "session/Lumiko.h"

namespace {

Lumiko* installed = nullptr;

}  // namespace

Lumiko& Lumiko::Instance()
{
    static Lumiko absent;
    return installed ? *installed : absent;
}

void Lumiko::Install(Lumiko* bridge)
{
    installed = bridge;
}
