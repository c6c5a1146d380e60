// OS calls as weak and versioned references, and the families of library
// loading, raw system calls, process starts and file-system set-up, all
// through bare declarations.
extern "C" {
// Weak: the link works without the function, whose address is then null.
long syscall(long number, ...) __attribute__((weak));
extern char** environ __attribute__((weak));
// Versioned: one version of the C library's function, named so in the object.
int PlantedUnlinkOld(const char* path);
__asm__(".symver PlantedUnlinkOld, unlink@GLIBC_2.2.5");

void* dlopen(const char* file, int mode);
void* dlsym(void* handle, const char* name);
int execveat(int dir, const char* path, char* const* argv, char* const* envp, int flags);
int posix_spawn_file_actions_init(void* actions);
int memfd_create(const char* name, unsigned int flags);
int shm_open(const char* name, int flags, unsigned int mode);
void* fts_open(char* const* paths, int options, void* compare);
int chroot(const char* path);
int mount(const char* source, const char* target, const char* type, unsigned long flags,
          const void* data);
}

// Makes the type of `environ` an object, so nm shows its reference as v.
__asm__(".type environ, STT_OBJECT");

long PlantedWeak() { return syscall ? syscall(39) : environ != nullptr; }

int PlantedVersioned(const char* path) { return PlantedUnlinkOld(path); }

void* PlantedLoad() { return dlsym(dlopen("libm.so.6", 1), "cos"); }

int PlantedStart(char* const* argv) {
    char actions[80];
    posix_spawn_file_actions_init(actions);
    return execveat(-100, argv[0], argv, nullptr, 0);
}

int PlantedFileSystem(char* const* paths) {
    if (!fts_open(paths, 0, nullptr)) return -1;
    if (chroot("/") != 0) return -1;
    if (mount("none", "/mnt", "tmpfs", 0, nullptr) != 0) return -1;
    return memfd_create("x", 0) + shm_open("/x", 0, 0600);
}
