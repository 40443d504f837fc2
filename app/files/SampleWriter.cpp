#include "SampleWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "RecordingCsv.h"
#include "SigrokSession.h"
#include "WavFile.h"

namespace vireo {

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// The file a replacement takes the place of: the target of a symbolic link, so that the link stays.
std::string ReplacedFile(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// `path` with ".tmp" and six random letters before its extension.
std::string TemporaryName(const std::string& path, std::mt19937_64& random) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot <= slash + 1)) dot = path.size();
    std::string letters = ".tmp";
    for (int i = 0; i < 6; ++i) letters += LETTERS[random() % (sizeof LETTERS - 1)];
    return path.substr(0, dot) + letters + path.substr(dot);
}

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

}  // namespace

std::unique_ptr<SampleWriter> MakeSampleWriter(const std::string& path, ExistingFile existing,
                                               std::string& error) {
    const std::string extension = LowerExtension(path);
    if (extension == ".csv") return std::make_unique<CsvRecordingWriter>(path, existing);
    if (extension == ".sr") return std::make_unique<SigrokSessionWriter>(path, existing);
    if (extension == ".wav") return std::make_unique<WavFileWriter>(path, existing);
    error = "the name must end in .csv (a recording CSV), .sr (a sigrok session) or .wav (a WAV file)";
    return nullptr;
}

bool WholeSampleRate(double sampleInterval, int64_t& hertz, std::string& error) {
    if (!(sampleInterval > 0.0) || !std::isfinite(sampleInterval))
        return Fail(error,
                    "the rows are not evenly spaced (each carries its own time), and sigrok sessions "
                    "and WAV files hold only samples at one fixed rate");
    const double rate = 1.0 / sampleInterval;
    const double whole = std::round(rate);
    // The interval is a division of a timebase, or the spacing of times read back from nine digits:
    // a part in a million is their rounding. The writers hold every row to the whole rate, so a
    // drift that rounding would hide over a long file is refused there.
    if (whole < 1.0 || std::abs(rate - whole) > whole * 1e-6) {
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", rate);
        return Fail(error, "the sample rate is " + std::string(text) +
                               " Hz, and sigrok sessions and WAV files store only a whole number of hertz");
    }
    if (whole > 1e15)
        return Fail(error, "the sample rate is beyond what sigrok sessions and WAV files store");
    hertz = static_cast<int64_t>(whole);
    return true;
}

bool EvenRows::Continue(const SampleChunk& chunk, std::string& error) {
    if (chunk.Rows() == 0) return true;
    const double first = count_ == 0 ? chunk.times.front() : firstTime_;
    for (size_t i = 0; i < chunk.Rows(); ++i) {
        const double expected = first + static_cast<double>(count_ + static_cast<int64_t>(i)) * interval_;
        // Times as a CSV keeps them (nine digits) stay well inside a tenth of an interval.
        if (!(std::abs(chunk.times[i] - expected) <= interval_ * 0.1 + std::abs(expected) * 1e-8)) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "row %lld is at %.9g s where the sample rate puts it at %.9g s, and sigrok "
                          "sessions and WAV files cannot hold rows that are not evenly spaced",
                          static_cast<long long>(count_) + static_cast<long long>(i) + 1, chunk.times[i],
                          expected);
            return Fail(error, text);
        }
    }
    firstTime_ = first;
    count_ += static_cast<int64_t>(chunk.Rows());
    return true;
}

bool PendingFile::Create(const std::string& path, ExistingFile existing, std::string& error) {
    Discard();
    existing_ = existing;
    target_ = existing == ExistingFile::Replace ? ReplacedFile(path) : path;
    struct stat there {};
    const bool exists = lstat(target_.c_str(), &there) == 0;
    if (exists && existing == ExistingFile::Refuse) return Fail(error, std::strerror(EEXIST));
    if (exists) {
        if (S_ISDIR(there.st_mode)) return Fail(error, std::strerror(EISDIR));
        if (!S_ISREG(there.st_mode)) return Fail(error, "not a regular file");
        // Renaming would replace even a write-protected file; writing over it must fail as
        // writing into it would.
        if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return Fail(error, std::strerror(errno));
    }
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(target_, random);
        // 0666 under the umask: a new file gets the usual permissions, a replaced one its own.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Fail(error, std::strerror(errno));
        }
        struct stat created {};
        fstat(fd, &created);
        mode_ = exists ? there.st_mode & 07777 : created.st_mode & 07777;
        close(fd);
        temporary_ = name;
        return true;
    }
    return Fail(error, "no free temporary name beside the file");
}

bool PendingFile::Commit(std::string& error) {
    if (temporary_.empty()) return Fail(error, "nothing was written");
    // The libraries that write the containers may have put a file of their own in its place.
    const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && fchmod(fd, mode_) == 0 && fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    if (fd >= 0) close(fd);
    if (ok && existing_ == ExistingFile::Replace && rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && existing_ == ExistingFile::Refuse &&
        renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without the no-replace rename: a hard link fails as well where a file is.
        ok = (errno == EINVAL || errno == ENOSYS) && link(temporary_.c_str(), target_.c_str()) == 0;
        if (!ok) error = std::strerror(errno);
        if (ok) unlink(temporary_.c_str());
    }
    if (!ok) {
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void PendingFile::Discard() {
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace vireo
