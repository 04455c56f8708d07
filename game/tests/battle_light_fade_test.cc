// The screen burst.
#include "tests/battle_shatter_fixture.h"
