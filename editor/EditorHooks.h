// Connects the editor integration to the main window: list clicks, the editor selection
// command, and the close query and release at exit.
#pragma once
void InstallEditorHooks();
