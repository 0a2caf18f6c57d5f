// One entry of a storage as the directory listing reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spreadsheet {

struct TMsOleDirInfo
{
    std::u16string Name;
    std::int32_t DirType = 0; // 1 storage, 2 stream
    std::uint64_t Size = 0;   // bytes of a stream, 0 for a storage
};

using TMsOleDirInfoArray = std::vector<TMsOleDirInfo>;

} // namespace spreadsheet
