#include "field_actor_moves_fixture.h"
