// Opening the driver's INF file and finding the device it installs.
#pragma once

#include <string>

#include "SetupInterface.h"

namespace drvwiz {

inline constexpr char MANUFACTURER_SECTION[] = "Manufacturer";

struct InfFile {
    std::string path;  // as opened: quotes removed, ".\" put in front of a bare file name
    std::string className;
    Guid classGuid;
    InfHandle handle = InfHandle::Invalid;
};

struct DeviceSearch {
    std::string hardwareId;  // the id wanted; on success the id found in the INF
    std::string manufacturer;
    std::string description;
    bool found = false;
};

// Opens the INF at path and reads its setup class into inf. Returns 0 or the system's error code;
// on failure after the open, inf.handle is still open and the caller closes it.
SetupError OpenInf(SetupInterface& setup, const std::string& path, InfFile& inf);

// Searches the models of the INF's first manufacturer for search.hardwareId (an empty id takes the
// first id of the first model line). Returns 0 when found, 259 when the models section lacks the id,
// or the error of the INF read that failed.
SetupError SearchInf(SetupInterface& setup, const InfFile& inf, DeviceSearch& search);

}  // namespace drvwiz
