// rasterexport_docs: writes rasterexport's man page and bash completion from
// the option table that its --help shows. Run by the build, not installed.
//   rasterexport_docs man VERSION > rasterexport.1
//   rasterexport_docs bash-completion > rasterexport

#include <cstdio>
#include <cstring>
#include <string>

#include "BashCompletion.h"
#include "ManPage.h"

int main(int argc, char** argv) {
  std::string text;
  if (argc == 3 && std::strcmp(argv[1], "man") == 0) {
    text = ManPage(argv[2]);
  } else if (argc == 2 && std::strcmp(argv[1], "bash-completion") == 0) {
    text = BashCompletion();
  } else {
    std::fputs("usage: rasterexport_docs man VERSION | bash-completion\n", stderr);
    return 2;
  }
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
