/*
 * Makes throwaway certificates in memory with OpenSSL and runs a one-shot TLS server for tests.
 * make_certificate does the X509 work shared by the authority and its issued certificates, and
 * pem_of turns certificates and keys into PEM text. TestAuthority keeps its key and self-signed
 * certificate in Impl and signs a certificate per host in issue. TlsServer binds a loopback
 * acceptor when it is constructed, then serves one connection on its own thread: handshake, read
 * the request by its content-length, write the reply, shut down. Both request() and the destructor
 * join that thread.
 */
#include "support/tls_server.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

namespace zelk_test {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using Tcp = asio::ip::tcp;

namespace {

// Adapts an OpenSSL free function to unique_ptr, so each handle is freed on scope exit, even when
// require throws.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void require(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + step + " failed");
}

Key new_key() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "EVP_EC_gen");
    return key;
}

// The context names both issuer and subject, so "hash" and "keyid:always" can compute key
// identifiers from the certificates. X509_add_ext stores a copy, which is why the extension is
// freed afterwards.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    require(ext != nullptr, "X509V3_EXT_conf_nid");
    require(X509_add_ext(cert, ext, -1) == 1, "X509_add_ext");
    X509_EXTENSION_free(ext);
}

using Extensions = std::vector<std::pair<int, std::string>>;

// A certificate for `subject_key` named `common_name` with `extensions`;
// self-signed when `issuer` is null, else signed with `issuer_key`.
Certificate make_certificate(EVP_PKEY* subject_key, std::string_view common_name, X509* issuer, EVP_PKEY* issuer_key,
                             const Extensions& extensions) {
    // Shared across all certificates and threads, so each certificate this process makes gets a
    // distinct serial number, starting at 1.
    static std::atomic<long> serial{1};
    Certificate cert(X509_new());
    require(cert != nullptr, "X509_new");
    // Version value 2 is X.509 v3, which is needed for extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Starting an hour back keeps small clock differences from making the certificate not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    require(X509_set_pubkey(cert.get(), subject_key) == 1, "X509_set_pubkey");
    X509_NAME* name = X509_get_subject_name(cert.get());
    std::string cn(common_name);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The subject key identifier is always added. That gives the authority one, which the
    // "keyid:always" authority key identifier in issue copies.
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    for (const auto& [nid, value] : extensions) add_extension(cert.get(), signer, nid, value);
    require(X509_sign(cert.get(), issuer ? issuer_key : subject_key, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

std::string pem_of(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM_write_bio_X509");
    char* data = nullptr;
    // The PEM text is not null-terminated and belongs to the BIO, so it is copied by length before
    // the BIO is freed.
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // A null cipher writes the key unencrypted.
    require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "PEM_write_bio_PrivateKey");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

struct TestAuthority::Impl {
    Key key;
    Certificate certificate;
};

TestAuthority::TestAuthority(std::string_view common_name) : impl_(std::make_unique<Impl>()) {
    impl_->key = new_key();
    impl_->certificate = make_certificate(
        impl_->key.get(), common_name, nullptr, nullptr,
        {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"}});
}

TestAuthority::~TestAuthority() = default;

std::string TestAuthority::certificate() const { return pem_of(impl_->certificate.get()); }

Identity TestAuthority::issue(std::string_view host) const {
    Key key = new_key();
    boost::system::error_code not_an_address;
    asio::ip::make_address(std::string(host), not_an_address);
    std::string alt_name = (not_an_address ? "DNS:" : "IP:") + std::string(host);
    Certificate cert = make_certificate(key.get(), host, impl_->certificate.get(), impl_->key.get(),
                                        {{NID_basic_constraints, "CA:FALSE"},
                                         {NID_authority_key_identifier, "keyid:always"},
                                         {NID_subject_alt_name, alt_name},
                                         {NID_ext_key_usage, "serverAuth"}});
    return Identity{pem_of(cert.get()), pem_of(key.get())};
}

struct TlsServer::Impl {
    asio::io_context context;
    ssl::context tls{ssl::context::tls_server};
    // Port 0 lets the system pick a free port. Because binding happens at construction, port() is
    // valid before any client connects.
    Tcp::acceptor acceptor{context, {asio::ip::address_v4::loopback(), 0}};
    std::string reply;
    std::string request;
    std::atomic<bool> accepted{false};
    std::thread thread;

    // Every error simply ends the exchange, which leaves `request` empty.
    void serve() {
        boost::system::error_code ec;
        Tcp::socket peer(context);
        acceptor.accept(peer, ec);
        // Set before the error check, so the destructor never connects after an accept has already
        // returned.
        accepted = true;
        if (ec) return;
        ssl::stream<Tcp::socket> stream(std::move(peer), tls);
        stream.handshake(ssl::stream_base::server, ec);
        if (ec) return;
        // The head, then as much body as it declares.
        asio::streambuf in;
        // `head` counts through the blank line. The streambuf may already hold body bytes past it.
        std::size_t head = asio::read_until(stream, in, "\r\n\r\n", ec);
        if (ec) return;
        std::string received(asio::buffers_begin(in.data()), asio::buffers_end(in.data()));
        // The head is lowercased so the header matches in any case. 17 is the length of
        // "\r\ncontent-length:", and stoul skips the space after it. Example: head 95, length 65
        // and 120 bytes received means 40 more are read.
        std::string lower = received.substr(0, head);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t length = 0;
        if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
            length = std::stoul(lower.substr(at + 17));
        if (received.size() < head + length)
            asio::read(stream, in, asio::transfer_exactly(head + length - received.size()), ec);
        // Holds the head and the body as received.
        request.assign(asio::buffers_begin(in.data()), asio::buffers_end(in.data()));
        // The reply is sent whatever the request said, and write and shutdown errors are ignored.
        asio::write(stream, asio::buffer(reply), ec);
        stream.shutdown(ec);
    }
};

// The certificate and key are loaded before the thread starts. The thread keeps a raw Impl
// pointer, which stays valid because the destructor joins the thread before impl_ goes away.
TlsServer::TlsServer(Identity identity, std::string reply) : impl_(std::make_unique<Impl>()) {
    impl_->tls.use_certificate_chain(asio::buffer(identity.certificate));
    impl_->tls.use_private_key(asio::buffer(identity.key), ssl::context::pem);
    impl_->reply = std::move(reply);
    impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
}

TlsServer::~TlsServer() {
    // A server nobody reached is still waiting to accept: reach it, so that
    // its handshake fails and its thread ends.
    if (!impl_->accepted) {
        boost::system::error_code ec;
        asio::io_context context;
        Tcp::socket knock(context);
        knock.connect({asio::ip::address_v4::loopback(), port()}, ec);
    }
    // Joining last ensures serve has returned before Impl and its io_context are destroyed.
    if (impl_->thread.joinable()) impl_->thread.join();
}

unsigned short TlsServer::port() const noexcept { return impl_->acceptor.local_endpoint().port(); }

std::string TlsServer::url(std::string_view target) const {
    return "https://127.0.0.1:" + std::to_string(port()) + std::string(target);
}

std::string TlsServer::request() {
    // Blocks until the one exchange ends. After the join the thread is no longer joinable, so the
    // destructor does not join it again.
    if (impl_->thread.joinable()) impl_->thread.join();
    return impl_->request;
}

std::string json_reply(std::string_view body) {
    // The content-length counts the bytes of `body`.
    return "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " + std::to_string(body.size()) +
           "\r\n\r\n" + std::string(body);
}

}  // namespace zelk_test
