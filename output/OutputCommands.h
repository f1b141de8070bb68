// Puts the output list's commands (configure, save, print) and the stored configuration into
// the main window's hooks; the program entry calls it before making the main window.
#pragma once
void InstallOutputCommands();
