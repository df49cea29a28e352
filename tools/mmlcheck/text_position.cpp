/*
 * Turns byte offsets in a text into line and column numbers, both counted from 1: one scan records
 * where each line starts, and a binary search finds the last start not beyond the offset.
 */
#include "text_position.h"

#include <algorithm>

namespace mmlcheck {

LineIndex IndexLines(const uint8_t *text, std::size_t length) {
    LineIndex index;
    index.lineStarts.push_back(0);
    for (std::size_t i = 0; i < length; ++i) {
        // Stepping onto the LF makes a CR LF pair one break, with the next line starting after
        // both.
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') index.lineStarts.push_back(static_cast<int32_t>(i + 1));
    }
    return index;
}

void Locate(const LineIndex &index, int32_t offset, int32_t &line, int32_t &column) {
    const auto after = std::upper_bound(index.lineStarts.begin(), index.lineStarts.end(), offset);
    const auto lineIndex = static_cast<int32_t>(after - index.lineStarts.begin()) - 1;
    line = lineIndex + 1;
    column = offset - index.lineStarts[static_cast<std::size_t>(lineIndex)] + 1;
}

std::string PositionText(const uint8_t *text, std::size_t length, int32_t offset) {
    int32_t line = 0, column = 0;
    Locate(IndexLines(text, length), offset, line, column);
    return std::to_string(line) + ":" + std::to_string(column);
}

} // namespace mmlcheck
