// Lines and columns of byte offsets, as editors count them: LF, CR LF and a
// lone CR each end a line; columns count bytes from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mmlcheck {

struct LineIndex {
    std::vector<int32_t> lineStarts; // offset of the first byte of each line
};

LineIndex IndexLines(const uint8_t *text, std::size_t length);
void Locate(const LineIndex &index, int32_t offset, int32_t &line, int32_t &column);
// "LINE:COLUMN" of one offset.
std::string PositionText(const uint8_t *text, std::size_t length, int32_t offset);

} // namespace mmlcheck
