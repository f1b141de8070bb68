// Context help: opens topics of Vextrace.chm in the system's HTML Help viewer.
//
// The viewer is HHCTRL.OCX, found through its COM class registration and loaded on the first
// topic request. All state is process-wide and belongs to the user-interface thread.
#pragma once
#include <windows.h>

// The help file's name, and the folder inside it that holds every topic.
constexpr const char* kHelpFileName = "Vextrace.chm";
constexpr const char* kHelpTopicFolder = "HTML_Files";
// Room for a topic target, terminator included.
constexpr int kHelpTargetSize = 360;

// The topic operation as handed to editor plug-ins: (owner window, window title, topic).
typedef HWND(__stdcall* TShowHelpTopic)(HWND window, const char* title, const char* topic);

// Finds the viewer and the help file; reports what is missing. Returns whether help is available.
// Called once at start-up, before the main window exists.
bool InitHelp();

// Opens `topic` (a file name inside HTML_Files, possibly with a subfolder such as
// "Misc\\Specifying_file_specs_and_search_directories.htm"), or the default page when `topic` is
// null, in a help window owned by `window`. `title` names the calling window in the error report.
// Returns the help window, or 0 when nothing was shown (the failure has been reported).
extern "C" HWND __stdcall ShowHelpTopic(HWND window, const char* title, const char* topic);

// Unloads the viewer and forgets both paths. Called once at exit.
void ReleaseHelp();

// What the module found, for callers that want to know without opening a topic.
bool HelpAvailable();
const char* HelpFilePath();     // full path of the help file, or null
const char* HelpControlPath();  // the registered HHCTRL.OCX path, or null

// Builds the viewer's target for `topic` into `target` (kHelpTargetSize bytes): the help file path,
// "::/HTML_Files\\" and the topic, or the help file path alone for a null topic. Returns false
// (target emptied) when help is unavailable or the text does not fit.
bool MakeHelpTarget(const char* topic, char* target, int size);

// For tests only: reads the control's registration from another key (a root index of the registry
// store and a path below it) instead of the system's; null puts the system's key back.
void HelpControlKeyForTests(short rootIndex, const char* key);
