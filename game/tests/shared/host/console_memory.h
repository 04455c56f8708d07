// Moved to the test kit: include "qel_testkit/console_memory.h".
#pragma once

#include "qel_testkit/console_memory.h"
