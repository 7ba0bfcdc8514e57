// Code of a static library that carries resources of its own.
int MvWin32TestLibraryAnswer() { return 42; }
