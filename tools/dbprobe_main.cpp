// The command-line host: hands its argument vector to the library's dbprobe
// entry point and exits with the status it returns.
extern "C" int dbprobe(int count, char** args);

int main(int argc, char** argv) { return dbprobe(argc, argv) & 0xff; }
