#include "tests/battle_objects_fixture.h"
