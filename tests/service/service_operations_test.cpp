// What an operator relies on: files only the service's user can read, a line
// per request and the cause of every failure in the log, a warning for plain
// HTTP beyond loopback, and TLS of forward-secret AEAD suites only.

#include "service/service_fixture.h"

#include <gtest/gtest.h>

#include <openssl/rsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace borvik::service::test {
namespace {

unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The SQLite store is a file: the service keeps it, and its other files, to its own user.
TEST(ServiceFiles, keepsItsFilesToItsUserAndLogsEachRequest) {
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString() + "/data", mail = dir.path().toStdString() + "/mail";
    const std::string log = dir.path().toStdString() + "/stderr.txt";
    {
        ServiceProcess service(data, {"--mail-dir", mail}, log);
        const Account a = registerShop(service, 1, "hunter22");
        ASSERT_EQ(service.call("POST", "/api/v1/auth/email/attach/request", json{{"email", "a@mail.uz"}}, a.access).status, 200);
        EXPECT_EQ(service.call("POST", "/api/v1/auth/login", json{{"phone", a.phone}, {"password", "wrong!!"}}).status, 401);
        const QStringList messages = QDir(QString::fromStdString(mail)).entryList({"*.eml"}, QDir::Files);
        ASSERT_EQ(messages.size(), 1);

        EXPECT_EQ(modeOf(data), 0700u);
        EXPECT_EQ(modeOf(data + "/borvik-service.sqlite"), 0600u);
        EXPECT_EQ(modeOf(mail), 0700u);
        EXPECT_EQ(modeOf(mail + "/" + messages[0].toStdString()), 0600u);
    }
    const std::string lines = readAll(log);
    EXPECT_NE(lines.find("POST /api/v1/auth/register 201"), std::string::npos) << lines;
    EXPECT_NE(lines.find("POST /api/v1/auth/login 401"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("hunter22"), std::string::npos) << "a password in the log";
    EXPECT_EQ(lines.find("Bearer"), std::string::npos) << "a token in the log";
    EXPECT_EQ(lines.find("without TLS"), std::string::npos) << "a warning on loopback";

    // Beyond loopback without a certificate it starts, and says what that means.
    const std::string open = dir.path().toStdString() + "/open.txt";
    { ServiceProcess exposed(dir.path().toStdString() + "/data2", {"--bind", "0.0.0.0"}, open); }
    EXPECT_NE(readAll(open).find("without TLS"), std::string::npos) << readAll(open);
}

class ServiceOperations : public OnEveryStore {};

TEST_P(ServiceOperations, logsTheCauseOfAFailure) {
    QTemporaryDir dir;
    const std::string notADir = dir.path().toStdString() + "/mail";
    std::ofstream(notADir) << "a file where the mail folder should be";
    ServiceConfig config;
    config.mailDir = notADir;
    InProcessService service(config);
    const Account a = registerShop(service, 1);
    const Reply r = service.call("POST", "/api/v1/auth/email/attach/request", json{{"email", "a@mail.uz"}}, a.access);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.code(), "INTERNAL");
    EXPECT_TRUE(service.waitForLog({"failed POST /api/v1/auth/email/attach/request: ", "mail"}, 5'000));
    EXPECT_TRUE(service.waitForLog({"POST /api/v1/auth/email/attach/request 500"}, 5'000));
}

// A self-signed RSA certificate and its key, written as PEM files: with an
// RSA key the weak suites refused here could otherwise be agreed.
void writeCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_sign(cert, key, EVP_sha256());
    FILE* c = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(c, cert);
    std::fclose(c);
    FILE* k = std::fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// Whether a client offering only `suites` (TLS 1.2) or TLS 1.3 completes a
// handshake and gets an answer.
bool handshakes(const ServiceClient& service, const char* suites, bool tls13) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    if (tls13) {
        SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    } else {
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(ctx, suites);
    }
    RawConnection connection(service);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, connection.fd());
    bool answered = false;
    if (SSL_connect(ssl) == 1) {
        const std::string request = "GET /api/v1/auth/me HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        SSL_write(ssl, request.data(), int(request.size()));
        char buffer[64] = {};
        answered = SSL_read(ssl, buffer, sizeof buffer - 1) > 0 && std::string(buffer).rfind("HTTP/1.1 401", 0) == 0;
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return answered;
}

TEST_P(ServiceOperations, speaksOnlyForwardSecretAeadTls) {
    QTemporaryDir dir;
    const std::string cert = dir.path().toStdString() + "/cert.pem", key = dir.path().toStdString() + "/key.pem";
    writeCertificate(cert, key);
    std::string error;
    SSL_CTX* tls = GuardedServer::newTlsContext(cert, key, error);
    ASSERT_TRUE(tls) << error;
    InProcessService service({}, {}, tls);

    struct Case {
        const char* suites;
        bool tls13;
        bool taken;
    };
    const Case cases[] = {
        {"", true, true},
        {"ECDHE-RSA-AES128-GCM-SHA256", false, true},
        {"ECDHE-RSA-CHACHA20-POLY1305", false, true},
        {"ECDHE-RSA-AES128-SHA", false, false},     // CBC
        {"ECDHE-RSA-AES256-SHA384", false, false},  // CBC
        {"AES128-GCM-SHA256", false, false},          // RSA key exchange
        {"AES256-SHA", false, false},                 // RSA key exchange, CBC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tls13 ? "TLS 1.3" : c.suites);
        EXPECT_EQ(handshakes(service, c.suites, c.tls13), c.taken);
    }
}

BORVIK_ON_EVERY_STORE(ServiceOperations);

}  // namespace
}  // namespace borvik::service::test
