#pragma once
// Salted password hashes made by libsodium (Argon2id, crypto_pwhash_str).
#include <QString>

namespace r5::edb {

enum class HashStrength {
    // libsodium's interactive limits (64 MiB, 2 passes): the setting for real databases.
    Interactive,
    // libsodium's minimum limits: for throw-away test databases only, where each logon would
    // otherwise spend ~0.1 s and 64 MiB; the hash format is the same.
    MinimalForTests
};

QString hashPassword(const QString& password, HashStrength strength);
bool verifyPassword(const QString& hash, const QString& password);
// A random password of upper-case letters and digits.
QString generatePassword(int length);

}  // namespace r5::edb
