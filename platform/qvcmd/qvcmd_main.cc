// qvcmd: the command interpreter of the host.
int main() { return 0; }
