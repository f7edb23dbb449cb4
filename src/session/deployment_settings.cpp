/*
 * Reads deployment secrets. requiredSetting looks first in the environment and, when that is
 * empty, in a settings file named by KORVA_SETTINGS_FILE, and its errors name the setting but
 * never its value. Before the file is read it must exist, be a regular file owned by the current
 * user with no group or other permission bits, and be at most 64 KiB. rolePassword further limits
 * its value to a letter followed by letters and digits, and redacted masks a secret in message
 * text.
 */
#include "session/deployment_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

#include "session/session_error.h"

namespace r5::session {

namespace {

constexpr char kSettingsFileVar[] = "KORVA_SETTINGS_FILE";

// The value of `name` in the protected settings file, or none.
std::optional<QString> fromSettingsFile(const char* name) {
    const QString path = qEnvironmentVariable(kSettingsFileVar);
    // With no file variable the file is simply not consulted, which is not an error.
    if (path.isEmpty()) return std::nullopt;
    struct stat st {};
    // stat follows symbolic links, so the checks below apply to the link's target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw SessionError(
            QString("Arquivo de configuração %1 (KORVA_SETTINGS_FILE) não encontrado.").arg(path));
    if (!S_ISREG(st.st_mode))
        throw SessionError(
            QString("Arquivo de configuração %1 (KORVA_SETTINGS_FILE) não é um arquivo comum.")
                .arg(path));
    // Any group or other bit, even execute, fails; modes 600 and 400 pass.
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw SessionError(
            QString(
                "Arquivo de configuração %1 (KORVA_SETTINGS_FILE) deve pertencer ao usuário e ser "
                "legível apenas por ele (chmod 600).")
                .arg(path));
    // The size comes from stat, so an oversized file is refused before any read.
    if (st.st_size > 64 * 1024)
        throw SessionError(
            QString("Arquivo de configuração %1 (KORVA_SETTINGS_FILE) maior que 64 KiB.")
                .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SessionError(QString("Arquivo de configuração %1 não pode ser lido.").arg(path));
    static const QRegularExpression lineEnd("\r\n|\r|\n");
    const QString key = QString::fromLatin1(name);
    for (const QString& line : QString::fromUtf8(file.readAll()).split(lineEnd)) {
        const qsizetype eq = line.indexOf('=');
        // Names are trimmed and matched with case; eq > 0 skips lines starting with '='. The first
        // matching line wins and its value is trimmed.
        if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

QString requiredSetting(const char* name, const QString& meaning) {
    QString value = qEnvironmentVariable(name);
    // An environment variable set to an empty value counts as unset and falls through to the file.
    if (value.isEmpty()) value = fromSettingsFile(name).value_or(QString());
    if (value.isEmpty())
        throw SessionError(
            QString("Configuração %1 (%2) não definida: informe-a na variável de ambiente "
                    "%1 ou no arquivo indicado por %3.")
                .arg(QString::fromLatin1(name), meaning, QString::fromLatin1(kSettingsFileVar)));
    return value;
}

}  // namespace

bool isRolePasswordText(const QString& text) {
    // Unquoted in the role statement, so the server reads it as a name: a letter first.
    static const QRegularExpression allowed("^[A-Za-z][A-Za-z0-9]*$");
    // Empty text fails the match, as do underscores and non-ASCII letters.
    return allowed.match(text).hasMatch();
}

QString rolePassword() {
    QString value = requiredSetting("KORVA_ROLE_PASSWORD", "senha do papel KORVA_USER");
    if (!isRolePasswordText(value))
        throw SessionError(
            "Configuração KORVA_ROLE_PASSWORD inválida: a senha do papel deve começar por uma "
            "letra "
            "e conter apenas letras e dígitos.");
    return value;
}

QString pdvPassword() {
    return requiredSetting("KORVA_PDV_PASSWORD", "senha do usuário KORVA$PDV");
}

}  // namespace r5::session

namespace r5::session {
QString redacted(QString message, const QString& secret) {
    // With a non-empty secret, every case-sensitive occurrence becomes "****".
    if (!secret.isEmpty()) message.replace(secret, "****");
    return message;
}
}  // namespace r5::session
