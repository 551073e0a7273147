// The file of one DCC transfer: read by a send, written by a receive. It
// opens without blocking on a FIFO or a device and only ever holds a
// regular file.
#pragma once

#include <QFuture>

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TransferFile {
public:
    enum class Opened { Yes, NotRegular, Failed };

    TransferFile() = default;
    ~TransferFile();
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    // Read-only, advised to be read in order. An open file is closed first.
    Opened OpenToRead(const std::string& path);
    // Created when missing, never through a link; then emptied, or placed
    // at resume when that is not 0. An open file is closed first.
    Opened OpenToWrite(const std::string& path, std::uint64_t resume);
    bool IsOpen() const { return fd_ >= 0; }
    bool Seek(std::uint64_t position);
    // Up to length bytes: 0 at the end, below 0 on an error.
    ssize_t Read(char* data, std::size_t length);
    // Writes everything or fails.
    bool Write(const char* data, std::size_t length);
    // Starts the write-back of what was written up to end, off this thread,
    // once enough waits, so that the flush at the end finds little left to do.
    void WriteBack(std::uint64_t end);
    // False when a late write error shows.
    bool Close();
    // Flushes the data to the disk and closes the file on a worker thread;
    // the result is whether both worked. The file counts as closed at once.
    QFuture<bool> CloseSynced();
    // A receive created the file or wrote into it.
    bool Touched() const { return touched_; }

private:
    int fd_ = -1;
    bool touched_ = false;
    std::uint64_t writtenBack_ = 0;  // bytes whose write-back has started
    std::shared_ptr<std::atomic<bool>> writingBack_ = std::make_shared<std::atomic<bool>>(false);
};

// Notes on a received file the program that saved it and where it came from.
void WriteReceivedFileProperties(const std::string& path, const std::string& nick, const std::string& server);
