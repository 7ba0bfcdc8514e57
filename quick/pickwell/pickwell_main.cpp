// TZPickwell: everything lives in its server library beside it.

extern "C" int PickwellProgramMain(int argc, char** argv);

int main(int argc, char** argv) { return PickwellProgramMain(argc, argv); }
