// Keeps the core library non-empty while the tree is being filled.
