#include "phone/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pivra {
namespace {

[[noreturn]] void openssl_failed(const char* what) {
    char reason[256] = "no detail";
    if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
    std::fprintf(stderr, "[pivra] OpenSSL %s failed: %s\n", what, reason);
    std::abort();
}

void require(int ok, const char* what) {
    if (ok != 1) openssl_failed(what);
}

// OpenSSL 3 looks algorithms up by name on every implicit use; fetching them
// once keeps that search out of every sealed frame.
const EVP_CIPHER* chacha20_poly1305() {
    static EVP_CIPHER* cipher = [] {
        EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
        if (!fetched) openssl_failed("ChaCha20-Poly1305 lookup");
        return fetched;
    }();
    return cipher;
}

EVP_MAC* hmac() {
    static EVP_MAC* mac = [] {
        EVP_MAC* fetched = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!fetched) openssl_failed("HMAC lookup");
        return fetched;
    }();
    return mac;
}

EVP_KDF* hkdf() {
    static EVP_KDF* kdf = [] {
        EVP_KDF* fetched = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
        if (!fetched) openssl_failed("HKDF lookup");
        return fetched;
    }();
    return kdf;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// One context per thread, bound to ChaCha20-Poly1305 once, so that sealing a
// frame neither allocates a context nor sets the algorithm up again; each use
// only sets the key, the nonce and the direction.
EVP_CIPHER_CTX* cipher_context() {
    thread_local CipherContext ctx = [] {
        CipherContext made{EVP_CIPHER_CTX_new()};
        if (!made) openssl_failed("cipher context allocation");
        require(EVP_CipherInit_ex2(made.get(), chacha20_poly1305(), nullptr, nullptr, 1, nullptr), "cipher setup");
        return made;
    }();
    return ctx.get();
}

int int_size(std::size_t size, const char* what) {
    if (size > static_cast<std::size_t>(INT_MAX)) openssl_failed(what);
    return static_cast<int>(size);
}

// OpenSSL runs the cipher over all the data it is given and then the MAC over
// the same bytes. Pieces of 8 KiB keep each piece in the first-level cache
// between the two passes; a 46 KiB frame in one call is about a quarter slower.
constexpr std::size_t aead_piece_size = 8192;

// Runs `update` (EVP_EncryptUpdate or EVP_DecryptUpdate) over `in` into `out`
// piece by piece; the stream is the same as in one call.
template <class Update>
void update_in_pieces(EVP_CIPHER_CTX* ctx, Update update, std::span<const std::uint8_t> in, std::uint8_t* out,
                      const char* what) {
    std::size_t done = 0;
    while (done < in.size()) {
        std::size_t piece = std::min(aead_piece_size, in.size() - done);
        int written = 0;
        require(update(ctx, out + done, &written, in.data() + done, static_cast<int>(piece)), what);
        if (static_cast<std::size_t>(written) != piece) openssl_failed(what);
        done += piece;
    }
}

void* octets(std::span<const std::uint8_t> bytes) {
    // OSSL_PARAM takes non-const pointers for input octet strings.
    return const_cast<std::uint8_t*>(bytes.data());
}

} // namespace

Sha256Digest sha256(std::span<const std::uint8_t> message) {
    Sha256Digest out{};
    unsigned int written = 0;
    require(EVP_Digest(message.data(), message.size(), out.data(), &written, EVP_sha256(), nullptr), "SHA-256");
    if (written != out.size()) openssl_failed("SHA-256 length");
    return out;
}

Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx{EVP_MAC_CTX_new(hmac()), EVP_MAC_CTX_free};
    if (!ctx) openssl_failed("HMAC context allocation");
    char digest_name[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
        OSSL_PARAM_construct_end(),
    };
    // A zero-length key is valid HMAC; OpenSSL wants a non-null pointer for it.
    static const std::uint8_t empty_key = 0;
    const std::uint8_t* key_data = key.empty() ? &empty_key : key.data();
    require(EVP_MAC_init(ctx.get(), key_data, key.size(), params), "HMAC init");
    require(EVP_MAC_update(ctx.get(), message.data(), message.size()), "HMAC update");
    Sha256Digest out{};
    std::size_t written = 0;
    require(EVP_MAC_final(ctx.get(), out.data(), &written, out.size()), "HMAC final");
    if (written != out.size()) openssl_failed("HMAC length");
    return out;
}

void hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> key_material,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx{EVP_KDF_CTX_new(hkdf()), EVP_KDF_CTX_free};
    if (!ctx) openssl_failed("HKDF context allocation");
    char digest_name[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest_name, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, octets(key_material), key_material.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, octets(salt), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, octets(info), info.size()),
        OSSL_PARAM_construct_end(),
    };
    require(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) > 0 ? 1 : 0, "HKDF derive");
}

void chacha20_poly1305_seal(const SymmetricKey& key, const AeadNonce& nonce,
                            std::span<const std::uint8_t> associated_data,
                            std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out) {
    if (out.size() != plaintext.size() + aead_tag_size) openssl_failed("sealing (output size)");
    EVP_CIPHER_CTX* ctx = cipher_context();
    require(EVP_EncryptInit_ex2(ctx, nullptr, key.data(), nonce.data(), nullptr), "sealing init");
    int written = 0;
    if (!associated_data.empty())
        require(EVP_EncryptUpdate(ctx, nullptr, &written, associated_data.data(),
                                  int_size(associated_data.size(), "sealing (data size)")),
                "sealing associated data");
    update_in_pieces(ctx, EVP_EncryptUpdate, plaintext, out.data(), "sealing");
    require(EVP_EncryptFinal_ex(ctx, out.data() + plaintext.size(), &written), "sealing final");
    if (written != 0) openssl_failed("sealing (length)");
    require(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(aead_tag_size),
                                out.data() + plaintext.size()),
            "sealing tag");
}

bool chacha20_poly1305_open(const SymmetricKey& key, const AeadNonce& nonce,
                            std::span<const std::uint8_t> associated_data,
                            std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out) {
    if (sealed.size() < aead_tag_size) return false;
    std::size_t text_size = sealed.size() - aead_tag_size;
    if (out.size() != text_size) openssl_failed("opening (output size)");
    EVP_CIPHER_CTX* ctx = cipher_context();
    require(EVP_DecryptInit_ex2(ctx, nullptr, key.data(), nonce.data(), nullptr), "opening init");
    std::array<std::uint8_t, aead_tag_size> tag{};
    std::copy(sealed.end() - aead_tag_size, sealed.end(), tag.begin());
    require(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(aead_tag_size), tag.data()),
            "opening tag");
    int written = 0;
    if (!associated_data.empty())
        require(EVP_DecryptUpdate(ctx, nullptr, &written, associated_data.data(),
                                  int_size(associated_data.size(), "opening (data size)")),
                "opening associated data");
    update_in_pieces(ctx, EVP_DecryptUpdate, sealed.first(text_size), out.data(), "opening");
    // The tag is checked here, with OpenSSL's constant-time comparison.
    if (EVP_DecryptFinal_ex(ctx, out.data() + text_size, &written) != 1) {
        ERR_clear_error();
        return false;
    }
    return true;
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool fill_random(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        int chunk = static_cast<int>(std::min<std::size_t>(out.size(), INT_MAX));
        if (RAND_bytes(out.data(), chunk) != 1) {
            ERR_clear_error();
            return false;
        }
        out = out.subspan(static_cast<std::size_t>(chunk));
    }
    return true;
}

void wipe_secret(std::span<std::uint8_t> bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

} // namespace pivra
