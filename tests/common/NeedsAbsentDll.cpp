// A program that imports a DLL which is not beside it: Windows refuses to start it.
extern "C" __declspec(dllimport) int VxAbsent();
int main() { return VxAbsent(); }
