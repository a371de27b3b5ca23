#pragma once
// Marks the classes the module exports; everything else stays hidden.

#if defined(_WIN32)
#if defined(EXPORTFORMATS_BUILD)
#define EXPORTFORMATS_API __declspec(dllexport)
#else
#define EXPORTFORMATS_API __declspec(dllimport)
#endif
#else
#define EXPORTFORMATS_API __attribute__((visibility("default")))
#endif
