#pragma once
// The board library's DSM-51 as the debugger's target.

#include <memory>

#include "debugger/debug_target.h"

std::unique_ptr<TDebugTarget> MakeBoardTarget();
