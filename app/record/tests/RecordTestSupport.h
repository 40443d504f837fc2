// Small disks mounted for a test and the volts as the CSV keeps them, for the recorder's tests;
// temporary folders and whole files as the file tests have them.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FileTestSupport.h"

namespace vireo::test {

// A value as the CSV export and the recording write it (six significant digits), read back.
inline double ExportedVolts(double volts) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, volts, std::chars_format::general, 6).ptr;
    double value = 0.0;
    std::from_chars(text, end, value);
    return value;
}

// Runs a shell command; its output is kept for the failure message.
inline bool Run(const std::string& command, std::string* output = nullptr) {
    const std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int status = pclose(pipe);
    if (output) *output = text;
    return status == 0;
}

// A small file system of its own mounted in a temporary folder for as long as the object lives:
// a tmpfs of a given size, or an ext4 image on a loop device that turns read-only on an error.
// Whatever happens in the test, it is thawed, unmounted and its loop device detached.
class MountedDisk {
public:
    static MountedDisk Tmpfs(const std::string& size) {
        MountedDisk disk;
        if (geteuid() != 0) {
            disk.why_ = "mounting needs root";
            return disk;
        }
        if (!Run("mount -t tmpfs -o size=" + size + " vireo-test '" + disk.folder_.path() + "'", &disk.why_))
            return disk;
        disk.mounted_ = true;
        return disk;
    }
    static MountedDisk Ext4(const std::string& size) {
        MountedDisk disk;
        if (geteuid() != 0) {
            disk.why_ = "mounting needs root";
            return disk;
        }
        disk.image_ = disk.folder_.path() + ".img";
        std::string loop;
        if (!Run("truncate -s " + size + " '" + disk.image_ + "' && mkfs.ext4 -q '" + disk.image_ + "'",
                 &disk.why_) ||
            !Run("losetup --find --show '" + disk.image_ + "'", &loop))
            return disk;
        while (!loop.empty() && (loop.back() == '\n' || loop.back() == ' ')) loop.pop_back();
        disk.loop_ = loop;
        if (!Run("mount -o errors=remount-ro '" + loop + "' '" + disk.folder_.path() + "'", &disk.why_))
            return disk;
        disk.mounted_ = true;
        return disk;
    }
    MountedDisk(MountedDisk&& other) noexcept
        : folder_(std::move(other.folder_)),
          image_(std::move(other.image_)),
          loop_(std::move(other.loop_)),
          mounted_(other.mounted_),
          frozen_(other.frozen_),
          why_(std::move(other.why_)) {
        other.mounted_ = other.frozen_ = false;
        other.loop_.clear();
        other.image_.clear();
    }
    ~MountedDisk() {
        if (frozen_) Run("fsfreeze -u '" + folder_.path() + "'");
        if (mounted_) Unmount();
        if (!loop_.empty()) Run("losetup -d '" + loop_ + "'");
        if (!image_.empty()) std::filesystem::remove(image_);
    }

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }
    std::string operator/(const std::string& name) const { return folder_.path() + "/" + name; }
    const std::string& Loop() const { return loop_; }

    bool Freeze() { return frozen_ = Run("fsfreeze -f '" + folder_.path() + "'"); }
    bool Thaw() {
        const bool thawed = Run("fsfreeze -u '" + folder_.path() + "'");
        frozen_ = frozen_ && !thawed;
        return thawed;
    }
    // Turns the file system read-only as a failing disk does: the next write fails with EROFS.
    bool FailDisk() {
        const std::string name = loop_.substr(loop_.rfind('/') + 1);
        return Run("echo 1 > /sys/fs/ext4/" + name + "/trigger_fs_error");
    }
    // Mounts it again after an unmount (the read-only one is mended by its journal).
    bool Remount() {
        if (mounted_) Unmount();
        mounted_ = Run("mount '" + loop_ + "' '" + folder_.path() + "'", &why_);
        return mounted_;
    }

private:
    MountedDisk() = default;
    void Unmount() {
        // A file the recorder still holds keeps the mount busy only until it is closed.
        for (int attempt = 0; attempt < 100 && umount2(folder_.path().c_str(), 0) != 0; ++attempt)
            usleep(50000);
        umount2(folder_.path().c_str(), MNT_DETACH);
        mounted_ = false;
    }

    class Folder {
    public:
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "vireo-disk-XXXXXX").string();
            path_ = mkdtemp(pattern.data()) ? pattern : std::string();
        }
        Folder(Folder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
        ~Folder() {
            if (!path_.empty()) rmdir(path_.c_str());
        }
        const std::string& path() const { return path_; }

    private:
        std::string path_;
    };

    Folder folder_;
    std::string image_, loop_;
    bool mounted_ = false, frozen_ = false;
    std::string why_;
};

}  // namespace vireo::test
