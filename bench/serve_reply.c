/* A minimal HTTP/1.1 server on a Unix-domain socket that answers every
 * request with one fixed JSON body read from a file, for benchmarks whose
 * replies are too large for the test server to prepare quickly:
 *
 *   serve_reply [FRAMING] SOCKET_PATH BODY_FILE
 *
 * FRAMING is how the body is delimited:
 *   (none)            a content-length header
 *   --chunked SIZE    transfer-encoding: chunked, in chunks of SIZE bytes
 *   --close           no length: the connection's close ends the body
 *   --declare N       a content-length header of N, whatever the body's
 *                     size (a peer that promises more than it sends)
 *
 * The reply (head and body) is built once; each connection reads one
 * request (head, then content-length bytes of body), gets the reply in one
 * writev and is closed. A connection closed before a byte is a probe and is
 * just closed. Runs until killed; prints "listening on PATH" once ready. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

static void die(const char* what) {
    perror(what);
    exit(1);
}

static char* read_file(const char* path, size_t* size) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) die(path);
    struct stat st;
    if (fstat(fd, &st) < 0) die("fstat");
    char* data = malloc((size_t)st.st_size + 1);
    if (!data) die("malloc");
    size_t got = 0;
    while (got < (size_t)st.st_size) {
        ssize_t n = read(fd, data + got, (size_t)st.st_size - got);
        if (n <= 0) die("read");
        got += (size_t)n;
    }
    close(fd);
    *size = got;
    return data;
}

/* Reads one request; returns 0 when it was read whole, -1 otherwise. */
static int read_request(int fd) {
    char buf[65536];
    size_t have = 0;
    char* end = NULL;
    while (!end) {
        if (have == sizeof buf) return -1;
        ssize_t n = read(fd, buf + have, sizeof buf - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        have += (size_t)n;
        end = memmem(buf, have, "\r\n\r\n", 4);
    }
    size_t head = (size_t)(end - buf) + 4;
    size_t length = 0;
    for (char* line = buf; line < end; line = strstr(line, "\r\n") + 2)
        if (strncasecmp(line, "content-length:", 15) == 0) length = strtoul(line + 15, NULL, 10);
    size_t body = have - head;
    while (body < length) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        body += (size_t)n;
    }
    return 0;
}

static void write_all(int fd, struct iovec* iov, int count) {
    while (count > 0) {
        ssize_t n = writev(fd, iov, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return; /* the client went away */
        while (count > 0 && (size_t)n >= iov->iov_len) {
            n -= (ssize_t)iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = (char*)iov->iov_base + n;
            iov->iov_len -= (size_t)n;
        }
    }
}

/* The body in chunks of `chunk` bytes, with the last chunk after them. */
static char* chunked(const char* body, size_t size, size_t chunk, size_t* out_size) {
    size_t chunks = size / chunk + 1;
    char* out = malloc(size + chunks * 24 + 8);
    if (!out) die("malloc");
    size_t at = 0;
    for (size_t done = 0; done < size; done += chunk) {
        size_t n = size - done < chunk ? size - done : chunk;
        at += (size_t)sprintf(out + at, "%zx\r\n", n);
        memcpy(out + at, body + done, n);
        at += n;
        memcpy(out + at, "\r\n", 2);
        at += 2;
    }
    memcpy(out + at, "0\r\n\r\n", 5);
    *out_size = at + 5;
    return out;
}

static void usage(const char* self) {
    fprintf(stderr, "usage: %s [--chunked SIZE | --close | --declare N] SOCKET_PATH BODY_FILE\n", self);
    exit(2);
}

int main(int argc, char** argv) {
    const char* self = argv[0];
    const char* framing = NULL;
    size_t framing_value = 0;
    if (argc > 1 && strncmp(argv[1], "--", 2) == 0) {
        framing = argv[1];
        int takes_value = strcmp(framing, "--close") != 0;
        if (takes_value) {
            if (argc < 3) usage(self);
            framing_value = strtoul(argv[2], NULL, 10);
        }
        argv += 1 + takes_value;
        argc -= 1 + takes_value;
    }
    if (argc != 3) usage(self);
    /* A client that goes away in the middle of a reply must not end the server. */
    signal(SIGPIPE, SIG_IGN);
    size_t body_size;
    char* body = read_file(argv[2], &body_size);
    char head[256];
    int head_size = 0;
    const char* start = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n";
    if (!framing) {
        head_size = snprintf(head, sizeof head, "%scontent-length: %zu\r\n\r\n", start, body_size);
    } else if (strcmp(framing, "--chunked") == 0 && framing_value > 0) {
        head_size = snprintf(head, sizeof head, "%stransfer-encoding: chunked\r\n\r\n", start);
        char* framed = chunked(body, body_size, framing_value, &body_size);
        free(body);
        body = framed;
    } else if (strcmp(framing, "--close") == 0) {
        head_size = snprintf(head, sizeof head, "%s\r\n", start);
    } else if (strcmp(framing, "--declare") == 0) {
        head_size = snprintf(head, sizeof head, "%scontent-length: %zu\r\n\r\n", start, framing_value);
    } else {
        usage(self);
    }

    struct sockaddr_un addr = {.sun_family = AF_UNIX};
    if (strlen(argv[1]) >= sizeof addr.sun_path) {
        fprintf(stderr, "socket path too long\n");
        return 2;
    }
    strcpy(addr.sun_path, argv[1]);
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) die("socket");
    unlink(argv[1]);
    if (bind(listener, (struct sockaddr*)&addr, sizeof addr) < 0) die("bind");
    if (listen(listener, 64) < 0) die("listen");
    printf("listening on %s\n", argv[1]);
    fflush(stdout);

    for (;;) {
        int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            die("accept");
        }
        if (read_request(fd) == 0) {
            struct iovec iov[2] = {{head, (size_t)head_size}, {body, body_size}};
            write_all(fd, iov, 2);
        }
        close(fd);
    }
}
