// Holds an fcntl write lock on a file, as dpkg and apt hold theirs, until killed: the other
// install that the set-up's tests make it wait for.
// Usage: hold_lock FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_lock FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_CREAT, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    for (;;) pause();
}
