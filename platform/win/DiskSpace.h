#pragma once
// Free space of the file system that holds a folder.

#include <QString>
#include <cstdint>
#include <optional>

// The total number of free bytes of the file system (not limited to what the caller may
// use); empty when the query fails.
std::optional<std::uint64_t> GetDiskFreeBytes(const QString& folder);
