// TLS for tests, with nothing on disk but what a test writes itself: a
// certificate authority made when the test runs, the certificates it issues,
// and a server on 127.0.0.1 that answers one request over TLS.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zelk_test {

// A certificate and its private key, both PEM.
struct Identity {
    std::string certificate;
    std::string key;
};

// A fresh key and a self-signed CA certificate, valid from an hour ago for a
// day.
class TestAuthority {
public:
    explicit TestAuthority(std::string_view common_name = "zelk test authority");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's own certificate, PEM: what a client is told to trust.
    std::string certificate() const;
    // A server certificate for `host`, an IP address or a DNS name, signed
    // by this authority.
    Identity issue(std::string_view host) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Listens on a free port of 127.0.0.1 at once and serves one connection on
// a thread of its own: a TLS handshake as `identity`, one HTTP/1.1 request
// read whole, then `reply` sent as it is and the connection shut down.
class TlsServer {
public:
    TlsServer(Identity identity, std::string reply);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    unsigned short port() const noexcept;
    // "https://127.0.0.1:PORT" followed by `target`.
    std::string url(std::string_view target = "/rpc") const;
    // The request's bytes, once the server has ended (empty when the
    // handshake failed). Waits for the server's thread.
    std::string request();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An HTTP/1.1 200 reply carrying `body` as application/json.
std::string json_reply(std::string_view body);

}  // namespace zelk_test
