#pragma once
// Settings of the deployment that the host does not pass: the password of the
// database role KORVA_USER and the password of the offline point-of-sale user.
// Read from the environment (KORVA_ROLE_PASSWORD, KORVA_PDV_PASSWORD) or, when a
// variable is unset, from the name=value file named by KORVA_SETTINGS_FILE, which
// must be owned by the current user and readable by nobody else.
// The values are never put into a message.
#include <QString>

namespace r5::session {

// The role password; fails when missing or not a letter followed by letters and digits
// (it is written into the role statement's text).
QString rolePassword();
// The offline point-of-sale password; fails when missing.
QString pdvPassword();

bool isRolePasswordText(const QString& text);

}  // namespace r5::session

namespace r5::session {
// The message with every occurrence of the secret masked.
QString redacted(QString message, const QString& secret);
}  // namespace r5::session
