// A DLL as someone would plant it beside a program: it only says who it is.
extern "C" __declspec(dllexport) int PlantedMarker() { return 42; }
