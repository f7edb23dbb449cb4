#include "session/runtime_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace r5::session {

namespace {

QString userName(uid_t uid) {
    if (const passwd* entry = getpwuid(uid); entry && entry->pw_name && *entry->pw_name)
        return QFile::decodeName(entry->pw_name);
    return QString::number(uid);
}

// The folder exists (created now or before), is a real folder owned by `uid` and has mode 0700.
bool makePrivateFolder(const QByteArray& path, uid_t uid) {
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    // Opened without following a link, so the checks and the mode change hit the same folder.
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool ours = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
                      ((info.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    return ours;
}

}  // namespace

void providePrivateRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const uid_t uid = geteuid();
    const QByteArray path = QFile::encodeName(QDir::tempPath() + "/runtime-" + userName(uid));
    if (makePrivateFolder(path, uid)) qputenv("XDG_RUNTIME_DIR", path);
}

}  // namespace r5::session
