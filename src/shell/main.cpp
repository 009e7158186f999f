// The quib program: everything happens in quib_main.
int quib_main(int argc, char **argv);

int main(int argc, char **argv) { return quib_main(argc, argv); }
