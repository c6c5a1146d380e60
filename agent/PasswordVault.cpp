/*
 * Seals and opens the stored password with libsodium secretbox, under a key read from a key file
 * in the vault's directory or first created there. Protect loads the key, creating it when there
 * is none, and seals under a fresh random nonce. It stores the marker followed by base64 of the
 * nonce, MAC and ciphertext. Reveal undoes this, but only loads an existing key and never creates
 * one. A field without the marker passes through as the plain password. Protect and Reveal zero
 * their key buffers after use.
 */
#include "agent/PasswordVault.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/FileSystem.h"

const char* const PasswordVault::Marker = "HXSB1:";
const char* const PasswordVault::KeyFileName = "QMS_HX.key";

namespace {

const size_t kKeySize = crypto_secretbox_KEYBYTES;

// An empty directory gives the bare name, and a trailing slash is not doubled: "/home/u/" gives
// "/home/u/QMS_HX.key".
std::string Join(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

PasswordVault::PasswordVault(std::string directory) : directory_(std::move(directory)) {}

std::string PasswordVault::KeyFilePath() const { return Join(directory_, KeyFileName); }

int PasswordVault::IsProtected(const std::string& stored) {
    // A stored string shorter than the marker compares unequal and gives 0.
    return stored.compare(0, std::strlen(Marker), Marker) == 0 ? 1 : 0;
}

int PasswordVault::LoadKey(unsigned char* key, int create) {
    if (sodium_init() < 0) return 0;
    // The key file's directory must be this user's alone, else the key could
    // be swapped.
    if (!platform::IsPrivateDirectory(directory_)) return 0;
    switch (platform::ReadPrivateFile(KeyFilePath(), key, kKeySize)) {
    case platform::PrivateRead::Read: return 1;
    case platform::PrivateRead::Missing: return create ? CreateKey(key) : 0;
    case platform::PrivateRead::Refused: break;
    }
    // A refused read may have left bytes in the buffer, so it is zeroed before the failure is
    // reported.
    sodium_memzero(key, kKeySize);
    return 0;
}

int PasswordVault::CreateKey(unsigned char* key) {
    randombytes_buf(key, kKeySize);
    if (platform::SaveWholeFile(KeyFilePath(), key, kKeySize, {.mode = 0600, .replace = false}))
        return 1;
    // errno is captured before sodium_memzero, so the zeroing call cannot change which case is
    // taken; LoadKey with create 0 cannot come back here.
    const bool taken = errno == EEXIST;
    sodium_memzero(key, kKeySize);
    // Never replaced: when another process made the key first, use theirs.
    return taken ? LoadKey(key, 0) : 0;
}

int PasswordVault::Protect(const std::string& plain, std::string& sealed) {
    sealed.clear();
    unsigned char key[kKeySize];
    if (!LoadKey(key, 1)) return 0;

    // The layout is nonce, then MAC and ciphertext: with 24-byte nonces and 16-byte MACs, an
    // 8-byte password gives 48 bytes.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   plain.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          box.data(), key);
    sodium_memzero(key, sizeof key);

    const int variant = sodium_base64_VARIANT_ORIGINAL;
    // ENCODED_LEN counts the terminating NUL, so text.data() is a complete C string for the append
    // below.
    std::vector<char> text(sodium_base64_ENCODED_LEN(box.size(), variant));
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), variant);
    sealed = Marker;
    sealed += text.data();
    return 1;
}

int PasswordVault::Reveal(const std::string& stored, std::string& plain) {
    plain.clear();
    if (!IsProtected(stored)) {
        plain = stored;
        return 1;
    }
    if (sodium_init() < 0) return 0;
    const char* b64 = stored.c_str() + std::strlen(Marker);
    size_t b64len = stored.size() - std::strlen(Marker);
    // This is an upper bound on the decoded size: 64 base64 characters get 51 bytes of room for at
    // most 48.
    std::vector<unsigned char> box(b64len / 4 * 3 + 3);
    size_t boxlen = 0;
    if (sodium_base642bin(box.data(), box.size(), b64, b64len, nullptr, &boxlen, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return 0;
    const size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter than nonce plus MAC cannot be a box, so it is rejected before the key file
    // is touched.
    if (boxlen < overhead) return 0;

    unsigned char key[kKeySize];
    if (!LoadKey(key, 0)) return 0;
    // The extra byte keeps the buffer non-empty when the sealed password was empty (boxlen equal
    // to overhead); that byte is never copied into plain.
    std::vector<unsigned char> out(boxlen - crypto_secretbox_NONCEBYTES -
                                   crypto_secretbox_MACBYTES + 1);
    // Opening checks the MAC first, so a wrong key or altered text gives a nonzero rc and no
    // plaintext.
    int rc = crypto_secretbox_open_easy(out.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                        boxlen - crypto_secretbox_NONCEBYTES, box.data(), key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) return 0;
    size_t n = boxlen - overhead;
    plain.assign(reinterpret_cast<const char*>(out.data()), n);
    sodium_memzero(out.data(), out.size());
    // A password with a NUL byte cannot come from a text field; treat as damage.
    if (plain.find('\0') != std::string::npos) {
        plain.clear();
        return 0;
    }
    return 1;
}
