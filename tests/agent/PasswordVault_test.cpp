/*
 * Checks that settings files never hold the logon password in the clear: saving seals it with a
 * key file kept in the user's configuration directory, and loading opens it again. A plain
 * password field from an older file is read, then sealed on the next save, while damaged sealed
 * text or a missing key loads an empty password without shifting the fields after it. The vault
 * refuses key files with loose permissions, symlinked ones, ones of the wrong size, and ones in a
 * directory others can write. Settings then save an empty password field while keeping the
 * password in memory.
 */
#include "agent/PasswordVault.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "agent/ioSetupInfo.h"
#include "tests/support/TestHome.h"

namespace {

const char* const kSecret = "s3cr3t-Pa55word";

bool Holds(const std::string& bytes, const std::string& part) {
    return bytes.find(part) != std::string::npos;
}

// Settings with a password, saved, and the file's bytes.
std::string SaveWithPassword(ioSetupInfo& s, const char* password) {
    // Fields on both sides of the password are set so that later tests can see a damaged password
    // field leaves them intact.
    s.logonUser = "joe";
    s.logonPassword = password;
    s.logonOptions = "1+-";
    s.resultExtension = ".NWS";
    EXPECT_EQ(s.Save(), 1);
    return ReadFileBytes(s.settingsPath.c_str());
}

// The same settings file with a plain password field in place of the sealed one.
std::string WithPlainPassword(const std::string& bytes, const std::string& plain) {
    // Each field is stored as its length, a space, then its text, with no gap between fields, so
    // the password's length starts right after "3 joe". That length and text are swapped for
    // plain's, so hunter2 gives "7 hunter2".
    const size_t user = bytes.find("3 joe");
    const size_t start = user + 5;
    const size_t blank = bytes.find(' ', start);
    const size_t length = std::stoul(bytes.substr(start, blank - start));
    return bytes.substr(0, start) + std::to_string(plain.size()) + " " + plain +
           bytes.substr(blank + 1 + length);
}

}  // namespace

TEST(PasswordVault, SettingsNeverHoldThePasswordInTheClear) {
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    const std::string bytes = SaveWithPassword(s, kSecret);
    EXPECT_FALSE(Holds(bytes, kSecret));
    // Neither the whole secret nor a piece of it appears, while the vault's marker does.
    EXPECT_FALSE(Holds(bytes, "Pa55"));
    EXPECT_TRUE(Holds(bytes, PasswordVault::Marker));

    ioSetupInfo back("Quenbarrow Edition", 1.0);
    ASSERT_EQ(back.Load(), 1);
    EXPECT_STREQ(back.logonPassword.c_str(), kSecret);
    EXPECT_STREQ(back.logonOptions.c_str(), "1+-");

    // The key file is private to the user.
    struct stat st;
    // lstat is used rather than stat, so a symlink in place of the key file would fail the S_ISREG
    // check.
    ASSERT_EQ(lstat(PasswordVault(home.config() + "/harvox").KeyFilePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PasswordVault, PlainPasswordIsReadAndSavedSealed) {
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    const std::string plainFile = WithPlainPassword(SaveWithPassword(s, "x"), "hunter2");
    ASSERT_TRUE(Holds(plainFile, "7 hunter2"));
    ASSERT_TRUE(WriteFileBytes(s.settingsPath.c_str(), plainFile));

    ioSetupInfo older("Quenbarrow Edition", 1.0);
    ASSERT_EQ(older.Load(), 1);
    EXPECT_STREQ(older.logonPassword.c_str(), "hunter2");
    // The extension after the rewritten field still loads, so the new length kept the fields in
    // step.
    EXPECT_STREQ(older.resultExtension.c_str(), ".NWS");  // the fields after it follow
    ASSERT_EQ(older.Save(), 1);
    EXPECT_FALSE(Holds(ReadFileBytes(s.settingsPath.c_str()), "hunter2"));

    ioSetupInfo again("Quenbarrow Edition", 1.0);
    ASSERT_EQ(again.Load(), 1);
    EXPECT_STREQ(again.logonPassword.c_str(), "hunter2");
}

TEST(PasswordVault, UnreadableSealedPasswordReadsEmptyAndLosesNothingElse) {
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    const std::string bytes = SaveWithPassword(s, kSecret);
    const std::string keyFile = PasswordVault(home.config() + "/harvox").KeyFilePath();
    // A position 10 bytes past the marker's start, taken as a character inside the sealed text.
    const size_t sealed = bytes.find(PasswordVault::Marker) + 10;

    std::string damaged = bytes;
    // Swapping between A and B keeps the text decodable but no longer matching; '*' is not a
    // base64 character at all.
    damaged[sealed] = damaged[sealed] == 'A' ? 'B' : 'A';
    std::string notBase64 = bytes;
    notBase64[sealed] = '*';
    const struct {
        const char* what;
        std::string bytes;
        bool removeKey;
    } cases[] = {
        {"damaged text", damaged, false},
        {"not base64", notBase64, false},
        {"key file gone", bytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(s.settingsPath.c_str(), c.bytes));
        if (c.removeKey) {
            ASSERT_EQ(unlink(keyFile.c_str()), 0);
        }
        ioSetupInfo back("Quenbarrow Edition", 1.0);
        // Preset so the check below shows that Load clears the field rather than leaving an older
        // value.
        back.logonPassword = "stale";
        EXPECT_EQ(back.Load(), 1);
        EXPECT_TRUE(back.logonPassword.is_null());
        EXPECT_STREQ(back.logonUser.c_str(), "joe");
        EXPECT_STREQ(back.logonOptions.c_str(), "1+-");
        EXPECT_STREQ(back.resultExtension.c_str(), ".NWS");
    }
    // With the key gone, the next save makes a new key and seals again.
    ioSetupInfo fresh("Quenbarrow Edition", 1.0);
    EXPECT_FALSE(Holds(SaveWithPassword(fresh, kSecret), kSecret));
    ioSetupInfo back("Quenbarrow Edition", 1.0);
    ASSERT_EQ(back.Load(), 1);
    EXPECT_STREQ(back.logonPassword.c_str(), kSecret);
}

TEST(PasswordVault, UnsafeKeyFilesAreRefused) {
    TestHome home;
    const std::string dir = home.config() + "/harvox";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    PasswordVault vault(dir);
    std::string sealed, plain;
    // Protect and Reveal return 1 on success and 0 on refusal, and a refusal leaves the output
    // empty, as the checks below show.
    ASSERT_EQ(vault.Protect(kSecret, sealed), 1);
    ASSERT_EQ(vault.Reveal(sealed, plain), 1);
    EXPECT_EQ(plain, kSecret);
    const std::string key = vault.KeyFilePath();

    // Readable by others.
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    EXPECT_EQ(vault.Reveal(sealed, plain), 0);
    EXPECT_TRUE(plain.empty());
    std::string again;
    EXPECT_EQ(vault.Protect(kSecret, again), 0);
    EXPECT_TRUE(again.empty());
    // Back at 0600 the same key opens again, so the mode is checked at each call.
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    EXPECT_EQ(vault.Reveal(sealed, plain), 1);

    // A symlink to a key elsewhere.
    const std::string elsewhere = home.path("stolen.key");
    ASSERT_EQ(rename(key.c_str(), elsewhere.c_str()), 0);
    // The key is moved elsewhere and a symlink is put at its path; both operations are then
    // refused.
    ASSERT_EQ(symlink(elsewhere.c_str(), key.c_str()), 0);
    EXPECT_EQ(vault.Reveal(sealed, plain), 0);
    EXPECT_EQ(vault.Protect(kSecret, again), 0);
    ASSERT_EQ(unlink(key.c_str()), 0);

    // A key of the wrong size.
    ASSERT_TRUE(WriteFileBytes(key, "short"));
    // Mode 0600 so that only the size is wrong.
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    EXPECT_EQ(vault.Reveal(sealed, plain), 0);
    ASSERT_EQ(unlink(key.c_str()), 0);

    // A directory others can write into.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    EXPECT_EQ(vault.Protect(kSecret, again), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    // With the directory private again and no key file present, Protect succeeds.
    EXPECT_EQ(vault.Protect(kSecret, again), 1);
}

TEST(PasswordVault, SettingsLeaveThePasswordOutWhenTheyCannotSealIt) {
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    const std::string dir = home.config() + "/harvox";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // the key is refused here
    s.logonUser = "joe";
    s.logonPassword = kSecret;
    // Save returns 0 yet still writes the file, with the password field empty.
    EXPECT_EQ(s.Save(), 0);
    const std::string bytes = ReadFileBytes(s.settingsPath.c_str());
    EXPECT_FALSE(Holds(bytes, kSecret));
    EXPECT_TRUE(Holds(bytes, "3 joe0 "));            // an empty password field
    EXPECT_STREQ(s.logonPassword.c_str(), kSecret);  // still in memory
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
}

TEST(PasswordVault, SealedFormsDiffer) {
    TestHome home;
    PasswordVault vault(home.config());
    std::string a, b, plain;
    ASSERT_EQ(vault.Protect(kSecret, a), 1);
    ASSERT_EQ(vault.Protect(kSecret, b), 1);
    EXPECT_NE(a, b);  // a fresh nonce each time
    EXPECT_EQ(PasswordVault::IsProtected(a), 1);
    // IsProtected gives 1 for sealed text and 0 for plain text.
    EXPECT_EQ(PasswordVault::IsProtected(kSecret), 0);
    ASSERT_EQ(vault.Reveal(b, plain), 1);
    EXPECT_EQ(plain, kSecret);
    // Not sealed: the text is the password itself.
    ASSERT_EQ(vault.Reveal("plain one", plain), 1);
    EXPECT_EQ(plain, "plain one");
    // An empty password seals and opens too.
    ASSERT_EQ(vault.Protect("", a), 1);
    ASSERT_EQ(vault.Reveal(a, plain), 1);
    EXPECT_EQ(plain, "");
    // The marker with nothing after it does not open.
    EXPECT_EQ(vault.Reveal(PasswordVault::Marker, plain), 0);
}
