/* The floor for one call: what `zelk_brevan health` does, in plain system
 * calls and nothing else. Connects once and closes (the probe), connects
 * again, sends the same POST, reads the reply up to its content-length and
 * prints the body with a newline.
 *
 *   floor SOCKET_PATH */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int connect_to(const struct sockaddr_un* addr) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (const struct sockaddr*)addr, sizeof *addr) < 0) {
        perror("connect");
        exit(1);
    }
    return fd;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SOCKET_PATH\n", argv[0]);
        return 2;
    }
    struct sockaddr_un addr = {.sun_family = AF_UNIX};
    if (strlen(argv[1]) >= sizeof addr.sun_path) return 2;
    strcpy(addr.sun_path, argv[1]);

    close(connect_to(&addr));
    int fd = connect_to(&addr);

    static const char body[] = "{\"jsonrpc\":\"2.0\",\"method\":\"rpc.health\",\"params\":{},\"id\":1}";
    char request[512];
    int n = snprintf(request, sizeof request,
                     "POST /rpc HTTP/1.1\r\ncontent-type: application/json\r\nhost: localhost\r\n"
                     "content-length: %zu\r\n\r\n%s",
                     sizeof body - 1, body);
    if (write(fd, request, (size_t)n) != n) return 1;

    static char reply[65536];
    size_t have = 0;
    size_t want = 0; /* head plus body, once the head is in */
    while (want == 0 || have < want) {
        if (have == sizeof reply) return 1;
        ssize_t got = read(fd, reply + have, sizeof reply - have);
        if (got <= 0) return 1;
        have += (size_t)got;
        char* end = want ? NULL : memmem(reply, have, "\r\n\r\n", 4);
        if (end) {
            size_t length = 0;
            for (char* line = reply; line < end; line = strstr(line, "\r\n") + 2)
                if (strncasecmp(line, "content-length:", 15) == 0) length = strtoul(line + 15, NULL, 10);
            want = (size_t)(end - reply) + 4 + length;
            if (want >= sizeof reply) return 1;
        }
    }
    close(fd);
    char* start = (char*)memmem(reply, have, "\r\n\r\n", 4) + 4;
    reply[want] = '\n';
    return write(STDOUT_FILENO, start, (size_t)(reply + want + 1 - start)) < 0;
}
