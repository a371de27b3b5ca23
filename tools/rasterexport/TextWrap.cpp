#include "TextWrap.h"

#include <sstream>

std::string HangingLines(const std::string& head, const std::string& text, size_t indent) {
  std::string lines;
  std::string line = head;
  if (!head.empty() && line.size() + 1 > indent && !text.empty()) {
    lines += line + "\n";
    line.clear();
  }
  line.resize(indent, ' ');
  bool lineHasWords = false;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
      lines += line + "\n";
      line = std::string(indent, ' ');
      lineHasWords = false;
    }
    if (lineHasWords) line += ' ';
    line += word;
    lineHasWords = true;
  }
  lines += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  return lines;
}
