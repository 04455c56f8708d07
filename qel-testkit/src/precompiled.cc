// The unit that carries the shared precompiled headers (cmake/QelComponent.cmake).
