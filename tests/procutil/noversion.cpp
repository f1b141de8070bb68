// A DLL without a version resource, for the version-reader tests.
extern "C" __declspec(dllexport) int VxNoVersion() { return 1; }
