/* The least a process that does the stored run's work can cost: start, copy the bytes
   the run writes (the count given, a framebuffer at a time) and exit. The whole
   headless process and `retrace --version` are measured beside it.
     copy_process BYTES */
#include <stdlib.h>
#include <string.h>

enum { kFramebuffer = 64000 };

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    unsigned long long total = strtoull(argv[1], NULL, 10);
    static unsigned char from[kFramebuffer] = {1}, to[kFramebuffer];
    for (unsigned long long done = 0; done < total; done += kFramebuffer) {
        size_t count = total - done < kFramebuffer ? (size_t)(total - done) : kFramebuffer;
        memcpy(to, from, count);
        /* Keeps the copies: each could be seen. */
        __asm__ volatile("" : : "r"(to) : "memory");
    }
    return to[0] == 1 ? 0 : 1;
}
