// OS calls through bare declarations, without any header.
extern "C" int socket(int, int, int);
// Declared with C linkage and no header, so the object refers to the bare symbol names.
extern "C" int execvp(const char*, char* const*);
extern "C" int pthread_create(void*, const void*, void* (*)(void*), void*);

int PlantedSocket() { return socket(2, 1, 0); }

int PlantedExec(char* const* argv) { return execvp(argv[0], argv); }

int PlantedThread(void* (*body)(void*)) {
    // pthread_create gets the id's address as a void pointer, so a plain unsigned long holds it.
    unsigned long id = 0;
    return pthread_create(&id, nullptr, body, nullptr);
}
