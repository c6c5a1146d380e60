// Keeps the news-server password out of the settings file in the clear: it is
// sealed with a random per-user key kept in a private key file beside the
// settings.
#pragma once

#include <string>

class PasswordVault {
public:
    // `directory` holds the key file (the settings file's directory).
    explicit PasswordVault(std::string directory);

    // The sealed form of `plain` (marker, then base64 of nonce and box).
    // Creates the key file when there is none. Returns 0 and leaves `sealed`
    // empty when no usable key can be had.
    int Protect(const std::string& plain, std::string& sealed);

    // The password held by a stored field. A field without the marker is the
    // plain password itself (1). A sealed field that cannot be opened (no key,
    // wrong key, damaged text) gives an empty password and 0.
    int Reveal(const std::string& stored, std::string& plain);

    // 1 when the stored field carries the sealed form's marker.
    static int IsProtected(const std::string& stored);

    std::string KeyFilePath() const;

    static const char* const Marker;
    static const char* const KeyFileName;

private:
    // Reads the key; with `create`, makes a new key file when there is none.
    int LoadKey(unsigned char* key, int create);
    int CreateKey(unsigned char* key);

    std::string directory_;
};
