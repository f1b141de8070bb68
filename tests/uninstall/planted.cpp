// A DLL that someone left beside the uninstaller under the name of a system DLL. It has none of
// the system DLL's functions, so a program that loads it by mistake cannot find what it needs.
extern "C" __declspec(dllexport) int PlantedMarker() { return 0x504C4E54; }
