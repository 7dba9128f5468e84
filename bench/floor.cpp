// The floor of the one-shot figure: a C++ program that does nothing, built
// with the program's own compiler, flags and libraries, so that its start-up
// is what any process costs here (exec, dynamic loader, C++ runtime).
// Owns no state.
int main() { return 0; }
