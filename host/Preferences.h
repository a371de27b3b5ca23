/*
 * Declares C-linkage lookups that read a number or a boolean setting by category and key, with a
 * caller-supplied default.
 */
#pragma once
// Host preference service.

#include "TerrException.h"

extern "C" {
double tpmg_GetNumberPreference(const wchar_t* category, const wchar_t* key, double defaultValue,
                                TerrErrorReportHandle error);
int tpmg_GetBooleanPreference(const wchar_t* category, const wchar_t* key, int defaultValue,
                              TerrErrorReportHandle error);
}
