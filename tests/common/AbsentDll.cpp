// A DLL that is built away from the programs that import it, so that they cannot start.
extern "C" __declspec(dllexport) int VxAbsent() { return 0; }
