/*
 * Hashes, verifies and generates passwords with libsodium. Each entry point first makes sure the
 * library is initialised. Hashes are ASCII strings that carry their own salt and limits, so
 * verifying one needs no strength argument.
 */
#include "embeddeddb/password_hash.h"

#include <sodium.h>

#include "dataaccess/db_error.h"

namespace r5::edb {

namespace {
// sodium_init returns 1 when the library is already initialised, so only a negative result is a
// failure and repeated calls are harmless.
void ensureSodium() {
    if (sodium_init() < 0) throw r5::data::DatabaseError("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString& password, HashStrength strength) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool interactive = strength == HashStrength::Interactive;
    const auto ops = interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const auto mem = interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    // A non-zero return is reported as memory exhaustion; on success out holds a NUL-terminated
    // string.
    if (crypto_pwhash_str(out, utf8.constData(), utf8.size(), ops, mem) != 0) {
        throw r5::data::DatabaseError("password hashing ran out of memory");
    }
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password) {
    ensureSodium();
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    // The limits are read back from the stored string, so hashes of either strength verify here.
    return crypto_pwhash_str_verify(h.constData(), p.constData(), p.size()) == 0;
}

QString generatePassword(int length) {
    ensureSodium();
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QChar(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

}  // namespace r5::edb
