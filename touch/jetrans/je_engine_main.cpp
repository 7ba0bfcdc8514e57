// The Japanese-to-English stand-in engine: everything lives in its server library beside it.

extern "C" int JETransEngineProgramMain(int argc, char** argv);

int main(int argc, char** argv) { return JETransEngineProgramMain(argc, argv); }
