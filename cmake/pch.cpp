// Compiled only to carry the shared precompiled headers.
