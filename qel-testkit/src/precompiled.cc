// The unit that carries the test programs' precompiled header (cmake/QelComponent.cmake).
