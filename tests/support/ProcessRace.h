// Processes racing for one resource: forked children held at one gate and
// let go together.
#pragma once

#include <functional>

// Forks count children that wait at a gate, then all run body(id) at once;
// a child exits 0 when its body gives true. True when every child did.
bool RaceChildren(int count, const std::function<bool(int id)>& body);
