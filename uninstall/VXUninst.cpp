// VXUninst.exe: the console uninstaller. It takes no arguments.
#include "Uninst.h"

int main(int, char**) { return RunUninstall(stdin, stdout); }
