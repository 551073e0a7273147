/*
 * Holds one file descriptor through a transfer: an open call sets it, reads or writes move its
 * position, and one of the two closing calls gives it up. Writes stay on the calling thread, while
 * starting the write-back and the final flush go to the global thread pool. The workers get their
 * own descriptor or take over this one, so they never touch the object itself.
 */
#include "dcc/TransferFile.h"

#include "file-properties/Attrix.h"
#include "platform/DisplayText.h"
#include "settings/VersionInfo.h"

#include <QByteArray>
#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <memory>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write-back starts for every this many bytes written.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;

// Opens without blocking on a FIFO or a device; a handle only for a regular
// file. notRegular tells a file of another kind from one that cannot be opened.
int OpenRegular(const std::string& path, int flags, bool& notRegular, bool* created = nullptr)
{
    notRegular = false;
    int fd = -1;
    if (created) {
        // O_EXCL shows whether this call made the file. EEXIST is no failure: the second open
        // below then takes the existing file without O_CREAT.
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0644);
        *created = fd >= 0;
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENXIO: a FIFO without a reader.
        notRegular = errno == ENXIO;
        return -1;
    }
    struct stat info {};
    // Checked on the open descriptor, not the path, so the answer is about the very file that will
    // be used.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notRegular = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TransferFile::~TransferFile()
{
    Close();
}

TransferFile::Opened TransferFile::OpenToRead(const std::string& path)
{
    Close();
    bool notRegular = false;
    fd_ = OpenRegular(path, O_RDONLY, notRegular);
    if (notRegular)
        return Opened::NotRegular;
    if (fd_ < 0)
        return Opened::Failed;
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return Opened::Yes;
}

TransferFile::Opened TransferFile::OpenToWrite(const std::string& path, std::uint64_t resume)
{
    Close();
    bool notRegular = false;
    bool created = false;
    fd_ = OpenRegular(path, O_WRONLY | O_NOFOLLOW, notRegular, &created);
    // Stays true once set, even if a later step of the open fails.
    touched_ = touched_ || created;
    if (notRegular)
        return Opened::NotRegular;
    bool placed = fd_ >= 0;
    if (placed && resume != 0) {
        // A resume keeps the existing content and goes on at the offset; only a start from 0
        // empties the file.
        placed = ::lseek(fd_, static_cast<off_t>(resume), SEEK_SET) >= 0;
    } else if (placed) {
        placed = ::ftruncate(fd_, 0) == 0;
        touched_ = true;
    }
    if (!placed)
        return Opened::Failed;
    // The bytes before resume were there already, so write-back counts from that point.
    writtenBack_ = resume;
    return Opened::Yes;
}

bool TransferFile::Seek(std::uint64_t position)
{
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

ssize_t TransferFile::Read(char* data, std::size_t length)
{
    ssize_t got;
    do
        got = ::read(fd_, data, length);
    while (got < 0 && errno == EINTR);
    return got;
}

bool TransferFile::Write(const char* data, std::size_t length)
{
    touched_ = true;
    // One write may take only part of the data, so the loop goes on with the rest; an interrupted
    // call is repeated.
    while (length > 0) {
        const ssize_t written = ::write(fd_, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// With writtenBack_ at 0, an end of 8388607 does nothing and 8388608 starts a range of 8 MiB.
// While a worker is busy, writtenBack_ stays put, so the next range also covers what was skipped.
// The end must not lie below writtenBack_, since the unsigned difference would wrap.
void TransferFile::WriteBack(std::uint64_t end)
{
    // Starting a write-back blocks while the disk is behind: a worker starts
    // it, one at a time, on its own handle of the file.
    if (end - writtenBack_ < kWriteBackBytes || writingBack_->exchange(true))
        return;
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        writingBack_->store(false);
        return;
    }
    const auto from = static_cast<off_t>(writtenBack_);
    const auto length = static_cast<off_t>(end - writtenBack_);
    writtenBack_ = end;
    // The lambda shares ownership of the flag, so it can still clear it after the TransferFile is
    // gone.
    QThreadPool::globalInstance()->start([fd, from, length, busy = writingBack_] {
        ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
        busy->store(false);
    });
}

bool TransferFile::Close()
{
    if (fd_ < 0)
        return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

QFuture<bool> TransferFile::CloseSynced()
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> result = promise->future();
    promise->start();
    // From here the worker owns the descriptor, and Close or the destructor finds nothing to
    // close. With no file open, the result is true at once.
    const int fd = std::exchange(fd_, -1);
    const auto work = [promise, fd] {
        const bool synced = fd < 0 || ::fdatasync(fd) == 0;
        // Closes even after a failed flush, so that the descriptor does not leak.
        const bool closed = fd < 0 || ::close(fd) == 0;
        promise->addResult(synced && closed);
        promise->finish();
    };
    if (fd < 0)
        work();
    else
        QThreadPool::globalInstance()->start(work);
    return result;
}

void WriteReceivedFileProperties(const std::string& path, const std::string& nick, const std::string& server)
{
    const QByteArray comment = DecodeForDisplay("Received from " + nick + " on " + server).toUtf8();
    const std::string product = TheVersionInfo().GetProductName();
    AX_WriteProperties(path.c_str(), product.c_str(), comment.constData());
}
