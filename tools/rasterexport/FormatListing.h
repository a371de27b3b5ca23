#pragma once
#include <cstdio>

// Prints each format with its keywords and parameter definitions, as the module reports them.
void PrintFormats(FILE* out);
