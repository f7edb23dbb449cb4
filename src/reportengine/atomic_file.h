#pragma once
// A file written whole or not at all: the bytes go to a new temporary file in the target's
// folder, which replaces the target only when every write, the flush and the close succeeded.
// Until then, and after any failure, the file at the target stays as it was.
#include <sys/types.h>

#include <QIODevice>
#include <QString>
#include <optional>

namespace r5::engine {

class AtomicFile : public QIODevice {
    Q_OBJECT
  public:
    // `mode`: the permissions of the new file; by default those of the file it replaces,
    // or 0666 less the process's umask.
    explicit AtomicFile(QString path, std::optional<mode_t> mode = std::nullopt);
    ~AtomicFile() override;  // an uncommitted file's temporary is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary (exclusively, never through a symbolic link) for writing.
    // Throws ReportError naming the target when it cannot.
    void create();
    // Flushes, closes and renames the temporary over the target. Throws ReportError on the
    // first write, flush, close or rename failure, after removing the temporary.
    void commit();
    // Drops the temporary and leaves the target as it was.
    void discard();

    const QString& path() const { return path_; }
    const QString& temporaryPath() const { return temporary_; }

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    [[noreturn]] void fail(const QString& what, int error);
    void closeAndRemove();

    QString path_;
    QString temporary_;
    std::optional<mode_t> mode_;
    int fd_ = -1;
    int slot_ = -1;       // its place among the unfinished files, -1 when none
    int writeErrno_ = 0;  // the first failed write's error, reported by commit()
    qint64 size_ = 0;
};

// Removes the temporaries of files still being written; safe inside a signal handler.
// The library installs it for SIGTERM, SIGINT and SIGHUP while such a file is open and the
// host keeps those signals at their default action.
void removeUnfinishedFiles() noexcept;

}  // namespace r5::engine
