#include "sprite_tasks_fixture.h"
