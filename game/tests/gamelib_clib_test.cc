#include "gamelib_fixture.h"
