// Its executable holds the precompiled headers every test executable
// shares in the sanitizer builds.
int main() { return 0; }
