/*
 * Instantiates both templates for FakeModule, compiling even members nothing calls.
 */
#include "session_fakes.h"

template class qel_core::runtime::Runtime<qel_core::runtime::testing::FakeModule>;
template class qel_core::control::Session<qel_core::runtime::testing::FakeModule>;
