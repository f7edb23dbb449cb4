/*
 * Writes a file in one step through a uniquely named temporary file beside the target. commit()
 * fsyncs the temporary, closes it and renames it over the target. AtomicFile is an unbuffered
 * QIODevice that writes straight to a POSIX descriptor and keeps the first write error for
 * commit() to report. A fixed process-wide table of slots holds each open temporary's path, so a
 * handler installed for termination signals can unlink them. create() registers a name before
 * opening it; commit(), discard(), a failure or the destructor unregisters it.
 */
#include "reportengine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "reportengine/report_error.h"

namespace r5::engine {

namespace {

// Temporaries being written, for the signal handler; fixed storage, no allocation there.
struct UnfinishedSlot {
    std::atomic<bool> used{false};
    char path[4096] = {};
};
// Sixteen temporaries can be tracked at once; registerUnfinished hands out the index of the first
// free slot.
std::array<UnfinishedSlot, 16> unfinished;
std::mutex unfinishedMutex;

int registerUnfinished(const QByteArray& path) {
    std::lock_guard lock(unfinishedMutex);
    // The path and its terminating zero must fit the 4096-byte buffer: a 4095-byte name fits, but
    // a 4096-byte one gets -1.
    if (path.size() >= static_cast<qsizetype>(sizeof(UnfinishedSlot::path))) return -1;
    for (std::size_t i = 0; i < unfinished.size(); ++i) {
        if (unfinished[i].used.load()) continue;
        // The path, zero included, is copied before the slot is marked used, so a signal arriving
        // in between never sees a half-written path.
        std::memcpy(unfinished[i].path, path.constData(), path.size() + 1);
        unfinished[i].used.store(true);
        return static_cast<int>(i);
    }
    return -1;
}

void unregisterUnfinished(int slot) {
    if (slot < 0) return;
    std::lock_guard lock(unfinishedMutex);
    unfinished[slot].used.store(false);
}

extern "C" void removeOnSignal(int sig) {
    removeUnfinishedFiles();
    // SA_RESETHAND restored the default action: the signal ends the process as it would have.
    raise(sig);
}

// Only where the host left the default action: a host's own handler is never replaced.
void installSignalCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction old {};
            // A signal set to SIG_IGN also differs from SIG_DFL, so an ignored signal stays
            // ignored.
            if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = removeOnSignal;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            sigaction(sig, &action, nullptr);
        }
    });
}

// Reads the umask from /proc, because umask() can only report it by changing it. A line "Umask:"
// followed by a tab and 0022 gives 0022 read in base 8, with stoul skipping the tab. With no such
// file or line, 022 is assumed.
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

QByteArray randomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, '\0');
    for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(62)];
    return suffix;
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

// Takes no lock, because the signal may arrive while unfinishedMutex is held; it only loads the
// flags and calls unlink.
void removeUnfinishedFiles() noexcept {
    for (auto& slot : unfinished)
        if (slot.used.load()) ::unlink(slot.path);
}

AtomicFile::AtomicFile(QString path, std::optional<mode_t> mode)
    : path_(std::move(path)), mode_(mode) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) closeAndRemove();
}

void AtomicFile::create() {
    if (fd_ >= 0) throw ReportError(QStringLiteral("%1 is already open").arg(path_));
    const QFileInfo target(path_);
    if (path_.isEmpty() || target.fileName().isEmpty())
        throw ReportError(QStringLiteral("No file name given"));
    // Only a regular file or a symbolic link is replaced: never a folder or a device.
    struct stat existing {};
    if (::lstat(QFile::encodeName(path_).constData(), &existing) == 0 &&
        !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
        throw ReportError(QStringLiteral("Cannot write %1: it is not a regular file").arg(path_));
    // For "/out/r.pdf" the prefix is "/out/.r.pdf.", and a name looks like "/out/.r.pdf.aB3xQ9".
    // Staying in the target's folder keeps the final rename within one file system.
    const QByteArray prefix = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") +
                                                target.fileName() + QStringLiteral("."));
    installSignalCleanup();
    // The name is known to the signal cleanup before the file exists, so a signal at any
    // moment after it appears removes it. O_EXCL never opens an existing name or symbolic
    // link; a name already taken is given up for another.
    for (int attempt = 0;; ++attempt) {
        const QByteArray name = prefix + randomSuffix();
        slot_ = registerUnfinished(name);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = QFile::decodeName(name);
            break;
        }
        const int error = errno;
        unregisterUnfinished(slot_);
        slot_ = -1;
        // Only a name collision is retried, up to 100 names in all; any other error throws at
        // once.
        if (error != EEXIST || attempt == 99)
            fail(QStringLiteral("Cannot create a file beside %1").arg(path_), error);
    }
    mode_t mode = 0;
    if (mode_) {
        mode = *mode_;
    } else {
        struct stat st {};
        const QByteArray targetName = QFile::encodeName(path_);
        // stat follows a symbolic link, so a linked target lends the mode of the file it points
        // to. With umask 022 the fallback is 0644.
        mode = (::stat(targetName.constData(), &st) == 0 && S_ISREG(st.st_mode))
                   ? (st.st_mode & 07777)
                   : (0666 & ~processUmask());
    }
    // fchmod is not masked by the umask, unlike the mode given to open, so the chosen mode applies
    // exactly.
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        closeAndRemove();
        fail(QStringLiteral("Cannot set the permissions of %1").arg(path_), error);
    }
    writeErrno_ = 0;
    size_ = 0;
    // Unbuffered sends every write straight to writeData, so failures reach writeErrno_ at once;
    // opening also resets pos() to 0.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::writeData(const char* data, qint64 size) {
    // After one failure every later write fails too, so commit() reports the first error.
    if (fd_ < 0 || writeErrno_) return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns nothing for a nonzero count is taken as EIO, which also ends
            // the loop.
            writeErrno_ = n < 0 ? errno : EIO;
            setErrorString(errorText(writeErrno_));
            return -1;
        }
        done += n;
    }
    // QIODevice moves pos() only after writeData returns, so pos() + done is the end of this
    // write. Writing 100 bytes, seeking to 10 and writing 5 leaves size_ at 100.
    size_ = std::max(size_, pos() + done);
    return done;
}

qint64 AtomicFile::readData(char*, qint64) { return -1; }

bool AtomicFile::seek(qint64 pos) {
    if (fd_ < 0 || ::lseek(fd_, pos, SEEK_SET) < 0) return false;
    return QIODevice::seek(pos);
}

qint64 AtomicFile::size() const { return size_; }

void AtomicFile::commit() {
    if (fd_ < 0) throw ReportError(QStringLiteral("%1 is not open").arg(path_));
    const QString failed = QStringLiteral("Cannot write %1").arg(path_);
    if (writeErrno_) {
        const int error = writeErrno_;
        closeAndRemove();
        fail(failed, error);
    }
    // The data reaches the disk before the target's name points at it.
    if (::fsync(fd_) != 0) {
        const int error = errno;
        closeAndRemove();
        fail(failed, error);
    }
    const int fd = fd_;
    // fd_ is cleared before closing, so a throw below leaves the destructor nothing to close
    // again.
    fd_ = -1;
    QIODevice::close();
    const QByteArray temporary = QFile::encodeName(temporary_);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        unregisterUnfinished(slot_);
        fail(failed, error);
    }
    // rename() replaces a symbolic link at the target, never the file it points to.
    if (::rename(temporary.constData(), QFile::encodeName(path_).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        unregisterUnfinished(slot_);
        fail(failed, error);
    }
    unregisterUnfinished(slot_);
    slot_ = -1;
}

void AtomicFile::discard() {
    if (fd_ >= 0) closeAndRemove();
}

void AtomicFile::closeAndRemove() {
    ::close(fd_);
    fd_ = -1;
    ::unlink(QFile::encodeName(temporary_).constData());
    unregisterUnfinished(slot_);
    slot_ = -1;
    // create() can fail at fchmod before QIODevice::open, so the device may not be open yet.
    if (isOpen()) QIODevice::close();
}

void AtomicFile::fail(const QString& what, int error) {
    throw ReportError(QStringLiteral("%1: %2").arg(what, errorText(error)));
}

}  // namespace r5::engine
