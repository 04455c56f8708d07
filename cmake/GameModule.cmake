# Game-program pipeline: filled in with the module boundary.
