/*
 * Chooses the base directory for the platform's sockets: ZELK_SOCKET_DIR, else HOME, else /tmp,
 * taking an environment value only when present and valid UTF-8. default_socket_path caches its
 * answer on first call, so later environment changes don't move it.
 */
#include "zelk_brevan/socket_dir.hpp"

#include <cstdlib>

#include "json/utf8.hpp"

namespace zelk_brevan {
namespace {

bool usable(const char* value) { return value != nullptr && json::utf8::valid(value); }

}  // namespace

std::string socket_base_dir_from(const char* zelk_socket_dir, const char* home) {
    if (usable(zelk_socket_dir)) return zelk_socket_dir;
    std::string base = usable(home) ? home : "/tmp";
    base += "/zelk/var/sockets";
    return base;
}

bool socket_dir_named() { return usable(std::getenv("ZELK_SOCKET_DIR")); }

std::string socket_base_dir() { return socket_base_dir_from(std::getenv("ZELK_SOCKET_DIR"), std::getenv("HOME")); }

std::string_view default_socket_path() {
    // A function-local static: computed once, safely, on first use.
    static const std::string path = socket_base_dir() + "/zelk_brevan/rpc.sock";
    return path;
}

}  // namespace zelk_brevan
