#pragma once
// Text for an 80-column terminal: words wrapped under a hanging indent.

#include <string>

// The help lines' width: one column short of 80, so no terminal wraps them.
const size_t kHelpWidth = 79;

// head, then text's words, wrapped at kHelpWidth; the words start at column
// indent (on the next line when head reaches it), and so do the lines that
// follow. Ends with a newline.
std::string HangingLines(const std::string& head, const std::string& text, size_t indent);
