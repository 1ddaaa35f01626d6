// Compatibility: FaultEnv now lives with the other shared test doubles in
// tests/support/fault_env.h. This header goes once nothing includes it.
#pragma once

#include "tests/support/fault_env.h"
